#pragma once
// Files the suite writes for the user (layouts, fonts, plot files, FNUMMER.DAT, converted drawings)
// are written to a temporary file beside the target and renamed over it, so a crash or a full disk
// never leaves half a file and never destroys the previous version.
#include <filesystem>
#include <string>
#include <string_view>

namespace ferolin {

struct WriteResult {
    bool ok = true;
    std::string error;  // human-readable reason when !ok (errno text and path)
    explicit operator bool() const { return ok; }
};

// A file written in pieces and put in place whole: the data go to a temporary file beside the
// target (created by mkstemp, so no name another user could plant), and commit() renames it over
// the target. Until then the target keeps its old content; without commit() the temporary file
// is removed.
class AtomicOutput {
public:
    explicit AtomicOutput(const std::filesystem::path& target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // The temporary file's descriptor (-1 when it could not be created; error() says why).
    int fd() const { return fd_; }
    const std::string& error() const { return error_; }
    // Closes the file and renames it over the target; with `sync` the data and the folder entry
    // reach the disk first.
    WriteResult commit(bool sync = false);

private:
    std::filesystem::path target_;
    std::string temporary_;
    int fd_ = -1;
    std::string error_;
};

// Writes `bytes` to `path` atomically. With `sync` the data and the folder entry are flushed to the
// disk before the call returns (used for the sequential number, which must survive a power cut).
WriteResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                bool sync = false);

// Reads a whole file; returns false (and leaves `bytes` empty) when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error = nullptr);

}  // namespace ferolin
