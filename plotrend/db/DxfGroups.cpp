/*
 * Turns ASCII or binary DXF bytes into groups, each a code with its value, read in file order from
 * one shared cursor. The constructor finds the format (binary sentinel, or a UTF-8 byte-order mark
 * to skip) and where reading starts. next() then sends each read to the ASCII or the binary
 * reader, and both use groupType to decide how to parse the value. Every failure goes through
 * fail, which throws DatabaseError naming the current line or byte offset; failCutShort also marks
 * a file that ends in the middle of a group.
 */
#include "plotrend/db/DxfGroups.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plotrend::db {

namespace {
// Counted as 22 bytes: the explicit length keeps the final NUL, which building the view from the
// literal alone would drop at the first zero byte.
constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Only spaces and tabs are stripped at the front, but a carriage return is also stripped at the
// back, so CRLF line ends do not break number parsing.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}
}  // namespace

// Tests run in order and the first match wins; any code not matched, including the negative codes
// the ASCII reader accepts and gaps such as 80 to 89, falls through to String.
GroupType groupType(int code)
{
    if (code >= 0 && code <= 9) return GroupType::String;
    if (code == 5 || code == 105) return GroupType::HandleText;
    if (code >= 10 && code <= 59) return GroupType::Double;
    if (code >= 60 && code <= 79) return GroupType::Int16;
    if (code >= 90 && code <= 99) return GroupType::Int32;
    if (code >= 110 && code <= 149) return GroupType::Double;
    if (code >= 160 && code <= 169) return GroupType::Int64;
    if (code >= 170 && code <= 179) return GroupType::Int16;
    if (code >= 210 && code <= 239) return GroupType::Double;
    if (code >= 270 && code <= 289) return GroupType::Int16;
    if (code >= 290 && code <= 299) return GroupType::Bool;
    if (code >= 310 && code <= 319) return GroupType::Binary;
    if ((code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481)
        return GroupType::HandleText;
    if (code >= 370 && code <= 389) return GroupType::Int16;
    if (code >= 400 && code <= 409) return GroupType::Int16;
    if (code >= 420 && code <= 429) return GroupType::Int32;
    if (code >= 440 && code <= 459) return GroupType::Int32;
    if (code >= 460 && code <= 469) return GroupType::Double;
    if (code == 1004) return GroupType::Binary;
    if (code == 1005) return GroupType::HandleText;
    if (code >= 1010 && code <= 1059) return GroupType::Double;
    if (code >= 1060 && code <= 1070) return GroupType::Int16;
    if (code == 1071) return GroupType::Int32;
    return GroupType::String;
}

// Surrounding blanks are trimmed, then the whole text must be hexadecimal: "1A" gives 26, while
// "1G", "" or 17 digits (too many for 64 bits) give 0.
std::uint64_t parseHandle(std::string_view text)
{
    text = trim(text);
    std::uint64_t value = 0;
    if (text.empty() || text.size() > 16)
        return 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return 0;
    return value;
}

DxfGroupReader::DxfGroupReader(std::string_view bytes) : bytes_(bytes)
{
    if (bytes_.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        binary_ = true;
        offset_ = kBinarySentinel.size();
        // The first group is (0, "SECTION"): with two-byte codes the byte after the first code
        // byte is another zero, with one-byte codes it is already the 'S'.
        oneByteCodes_ = offset_ + 1 < bytes_.size() && bytes_[offset_ + 1] == 'S';
    } else if (bytes_.size() >= 3 && static_cast<unsigned char>(bytes_[0]) == 0xEF &&
               static_cast<unsigned char>(bytes_[1]) == 0xBB && static_cast<unsigned char>(bytes_[2]) == 0xBF) {
        offset_ = 3;  // a UTF-8 byte-order mark written by some programs
    }
}

// Binary files have no lines, so their errors report the byte offset instead.
std::string DxfGroupReader::position() const
{
    return binary_ ? "byte offset " + std::to_string(offset_) : "line " + std::to_string(line_);
}

void DxfGroupReader::fail(const std::string& what) const
{
    throw DatabaseError("DXF read error at " + position() + ": " + what);
}

// The flag is set before throwing so that cutShort() can later tell a truncated file from a
// malformed one.
void DxfGroupReader::failCutShort(const std::string& what)
{
    cutShort_ = true;
    fail(what);
}

bool DxfGroupReader::next(Group& group)
{
    // Comments (group code 999) may stand anywhere in a file and carry nothing of the drawing.
    bool have = false;
    // Each skipped 999 comment has consumed a whole group, code and value, before the next group
    // is read.
    do
        have = binary_ ? nextBinary(group) : nextAscii(group);
    while (have && group.code == 999);
    return have;
}

// Returns the line without its newline or trailing carriage return; a last line with no newline is
// still returned, and line_ counts every line handed out.
bool DxfGroupReader::readLine(std::string_view& line)
{
    if (offset_ >= bytes_.size())
        return false;
    const char* begin = bytes_.data() + offset_;
    const void* newline = std::memchr(begin, '\n', bytes_.size() - offset_);
    std::size_t length = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin)
                                 : bytes_.size() - offset_;
    line = std::string_view(begin, length);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    offset_ += length + (newline ? 1 : 0);
    ++line_;
    return true;
}

bool DxfGroupReader::nextAscii(Group& group)
{
    std::string_view codeLine;
    // Blank code lines are skipped only at the very end of the data, so trailing empty lines end
    // the file cleanly; a blank line in the middle fails as an invalid code.
    do {
        if (!readLine(codeLine))
            return false;
    } while (trim(codeLine).empty() && offset_ >= bytes_.size());
    codeLine = trim(codeLine);
    int code = 0;
    auto [ptr, ec] = std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
    if (ec != std::errc() || ptr != codeLine.data() + codeLine.size() || code < -5 || code > 1071)
        fail("invalid group code '" + std::string(codeLine.substr(0, 40)) + "'");
    std::string_view value;
    // A code line with no value line after it is a file cut short, not a malformed group.
    if (!readLine(value))
        failCutShort("file ends after group code " + std::to_string(code));
    // All value fields are reset, so a Group reused across calls never keeps a value from an
    // earlier group.
    group.code = code;
    group.number = 0;
    group.integer = 0;
    switch (groupType(code)) {
    case GroupType::Double: {
        std::string_view v = trim(value);
        auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), group.number);
        if (e != std::errc() || p != v.data() + v.size())
            fail("invalid number '" + std::string(v.substr(0, 40)) + "' for group code " + std::to_string(code));
        group.text = {};
        break;
    }
    case GroupType::Int16:
    case GroupType::Int32:
    case GroupType::Int64:
    case GroupType::Bool: {
        std::string_view v = trim(value);
        auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), group.integer);
        if (e != std::errc() || p != v.data() + v.size()) {
            // Some writers put a decimal point into integer groups ("1.0"); take the whole part.
            double d = 0;
            auto [p2, e2] = std::from_chars(v.data(), v.data() + v.size(), d);
            if (e2 != std::errc() || p2 != v.data() + v.size() || d > 9.2e18 || d < -9.2e18)
                fail("invalid integer '" + std::string(v.substr(0, 40)) + "' for group code " + std::to_string(code));
            group.integer = static_cast<std::int64_t>(d);
        }
        group.text = {};
        break;
    }
    default:
        group.text = value;
        break;
    }
    return true;
}

bool DxfGroupReader::nextBinary(Group& group)
{
    // Checks the bytes left before each read, so no read ever runs past the buffer.
    auto need = [&](std::size_t count, const char* what) {
        if (bytes_.size() - offset_ < count)
            failCutShort(std::string("file ends inside ") + what);
    };
    if (offset_ >= bytes_.size())
        return false;
    int code = 0;
    auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes_[at]); };
    if (oneByteCodes_) {
        code = byteAt(offset_++);
        // In one-byte mode the byte 255 escapes to a two-byte code that follows, stored
        // little-endian.
        if (code == 255) {
            need(2, "a group code");
            code = byteAt(offset_) | (byteAt(offset_ + 1) << 8);
            offset_ += 2;
        }
    } else {
        need(2, "a group code");
        // Little-endian: the bytes E8 03 give code 1000.
        code = byteAt(offset_) | (byteAt(offset_ + 1) << 8);
        offset_ += 2;
    }
    // Codes are built from unsigned bytes, so they are never negative and only the upper bound
    // needs checking.
    if (code > 1071)
        fail("invalid group code " + std::to_string(code));
    group.code = code;
    group.number = 0;
    group.integer = 0;
    group.text = {};
    auto littleEndian = [&](std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(byteAt(offset_ + i)) << (8 * i);
        offset_ += count;
        return value;
    };
    switch (groupType(code)) {
    case GroupType::Double: {
        need(8, "a number");
        std::uint64_t bits = littleEndian(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        group.number = value;
        break;
    }
    case GroupType::Int16:
        need(2, "an integer");
        // The cast sign-extends, so the bytes FF FF give -1, not 65535.
        group.integer = static_cast<std::int16_t>(littleEndian(2));
        break;
    case GroupType::Int32:
        need(4, "an integer");
        group.integer = static_cast<std::int32_t>(littleEndian(4));
        break;
    case GroupType::Int64:
        need(8, "an integer");
        group.integer = static_cast<std::int64_t>(littleEndian(8));
        break;
    case GroupType::Bool:
        need(1, "a flag");
        group.integer = byteAt(offset_++);
        break;
    case GroupType::Binary: {
        need(1, "a binary chunk");
        // A binary chunk carries a one-byte length, so it holds at most 255 bytes.
        std::size_t length = byteAt(offset_++);
        need(length, "a binary chunk");
        group.text = bytes_.substr(offset_, length);
        offset_ += length;
        break;
    }
    default: {
        const char* begin = bytes_.data() + offset_;
        // Text runs up to a NUL byte; the cursor then moves past the NUL so the next group starts
        // right after it.
        const void* end = std::memchr(begin, '\0', bytes_.size() - offset_);
        if (!end)
            failCutShort("unterminated text");
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - begin);
        group.text = bytes_.substr(offset_, length);
        offset_ += length + 1;
        break;
    }
    }
    return true;
}

}  // namespace plotrend::db
