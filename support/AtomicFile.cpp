#include "support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ferolin {
namespace {

std::string describe(const char* what, const std::filesystem::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::filesystem::path& target) : target_(target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    temporary_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) error_ = describe("cannot create a temporary file for", target, errno);
}

AtomicOutput::~AtomicOutput() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

WriteResult AtomicOutput::commit(bool sync) {
    if (fd_ < 0) return {false, error_.empty() ? describe("cannot write", target_, EBADF) : error_};
    const int fd = fd_;
    fd_ = -1;
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(temporary_.c_str());
        return WriteResult{false, describe(what, target_, err)};
    };
    if (sync && ::fsync(fd) != 0) return fail("cannot flush");
    // Keep the permissions of the file being replaced; a new file is readable by all, not
    // mkstemp's owner-only 0600.
    struct stat existing {};
    ::fchmod(fd, ::stat(target_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temporary_.c_str());
        return {false, describe("cannot write", target_, err)};
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        ::unlink(temporary_.c_str());
        return {false, describe("cannot replace", target_, err)};
    }
    if (sync) {
        std::filesystem::path folder = target_.parent_path();
        if (folder.empty()) folder = ".";
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return {};
}

WriteResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool sync) {
    AtomicOutput out(path);
    if (out.fd() < 0) return {false, out.error()};
    if (!writeAll(out.fd(), bytes)) return {false, describe("cannot write", path, errno)};
    return out.commit(sync);
}

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = describe("cannot open", path, errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        if (error) *error = describe("cannot read", path, errno);
        return false;
    }
    bytes = std::move(buffer).str();
    return true;
}

}  // namespace ferolin
