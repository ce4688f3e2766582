#pragma once
// The host's answers to the drawing database: font files, external references, TrueType fonts,
// passwords of encrypted drawings. One object lives as long as the library; the interface
// setters (font path, xref path, default font, passwords) write into it.
#include "plotrend/db/DxfGroups.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plotrend::db {

// The drawing being opened is encrypted and no password was given (error 2000 at the interface).
class PasswordMissingError : public DatabaseError {
public:
    explicit PasswordMissingError(std::string file)
        : DatabaseError("the drawing is encrypted and no password was given"), fileName(std::move(file)) {}
    std::string fileName;
};

// None of the host's passwords opened the encrypted drawing; the host has said so already (2001, or
// 2000 for an external reference when no passwords were given).
class PasswordRefusedError : public DatabaseError {
public:
    explicit PasswordRefusedError(std::string file)
        : DatabaseError("none of the given passwords opens the drawing"), fileName(std::move(file)) {}
    std::string fileName;
};

class HostServices {
public:
    // Warnings and errors go to the interface's error callback: code and first text.
    using Reporter = std::function<void(int code, const std::string& text)>;
    static constexpr int kFontNotFound = 1;
    static constexpr int kXrefNotFound = 2;
    static constexpr int kEncryptedNoPassword = 2000;
    static constexpr int kWrongPassword = 2001;

    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

    // "|"-separated directory lists: entries trimmed, empty ones dropped, later duplicates
    // (compared without regard to case) dropped, and a "\" appended to entries that end with
    // neither "\" nor "/". Setting a list empties its cache.
    void setFontPath(const std::string& list);
    void setXrefPath(const std::string& list);
    const std::vector<std::string>& fontSearchList() const { return fontDirectories_; }
    const std::vector<std::string>& xrefSearchList() const { return xrefDirectories_; }
    static std::vector<std::string> parseSearchList(const std::string& list);

    void setDefaultFont(const std::string& name) { defaultFont_ = name; }
    const std::string& defaultFont() const { return defaultFont_; }

    // Font file search (shape fonts, compiled shapes, TrueType files). `drawingFile` is the file
    // of the drawing that asks. Returns the path found, a substitute, or the request unchanged.
    std::string findFont(const std::string& request, const std::string& drawingFile);
    // External reference search; the request unchanged (after warning 2) when nothing is found.
    std::string findXref(const std::string& request, const std::string& drawingFile);

    // The TrueType font file for a font description, through fontconfig: the typeface's own face,
    // else the substitute fontconfig names for it; empty when there is neither.
    std::string trueTypeFontFile(const std::string& typeface, int characterSet, bool bold, bool italic) const;

    // Passwords of encrypted drawings, tried in order from the cursor.
    void setPasswords(std::vector<std::string> passwords);
    void resetPasswordCursor() { cursor_ = 0; }
    bool hasPasswords() const { return !passwords_.empty(); }
    // The next password to try for `fileName`; nothing when there is none left (the database
    // then gives up). Throws PasswordMissingError for the drawing being opened when no
    // passwords were given at all.
    std::optional<std::string> nextPassword(const std::string& fileName, bool isXref);

    // Where the program and its "default.shx" are looked for; the running program's folder by
    // default.
    void setProgramDirectory(std::string directory) { programDirectory_ = std::move(directory); }
    std::string programDirectory() const;

private:
    void report(int code, const std::string& text) const
    {
        if (reporter_)
            reporter_(code, text);
    }

    Reporter reporter_;
    std::vector<std::string> fontDirectories_, xrefDirectories_;
    std::map<std::string, std::string> fontCache_, xrefCache_;
    std::string defaultFont_;
    std::vector<std::string> passwords_;
    std::size_t cursor_ = 0;
    std::string programDirectory_;
};

// A directory entry of a search list joined with a file name. The lists keep the "\" that ends an
// entry; on this system it separates like "/".
std::string joinSearchPath(const std::string& directory, const std::string& fileName);
// The existing file at `path`, matched without regard to the case of its last component (fonts
// and xrefs are named in drawings as Windows spells them); empty when none exists.
std::string existingFile(const std::string& path);

}  // namespace plotrend::db
