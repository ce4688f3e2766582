#pragma once
// The group reader of DXF files: turns ASCII or binary DXF bytes into (group code, value) pairs.
// Nothing read from the file is trusted: every length and offset is checked against the buffer,
// and a malformed file ends in a DatabaseError that says where the file went wrong.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plotrend::db {

// An error of the drawing database (a file that cannot be read, a broken structure). Its text is
// the description the library passes on as error -1.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class GroupType { String, Double, Int16, Int32, Int64, Bool, Binary, HandleText };

// The value type a group code carries (DXF reference: group value types).
GroupType groupType(int code);

struct Group {
    int code = 0;
    std::string_view text;    // strings, handles and binary chunks (raw bytes, not yet decoded)
    double number = 0;        // double codes
    std::int64_t integer = 0; // integer and boolean codes
    double asDouble() const { return number; }
    int asInt() const { return static_cast<int>(integer); }
};

class DxfGroupReader {
public:
    // `bytes` must outlive the reader. Binary DXF is recognised by its sentinel.
    explicit DxfGroupReader(std::string_view bytes);

    // Reads the next group; false at the end of the data. Throws DatabaseError when the data is
    // not a well-formed group.
    bool next(Group& group);
    bool isBinary() const { return binary_; }
    // Where the reader stands, for error texts: "line N" or "byte offset N".
    std::string position() const;
    // True after next() failed because the data ended inside a group (a file cut short), not
    // because a group was malformed.
    bool cutShort() const { return cutShort_; }
    double fraction() const { return bytes_.empty() ? 1.0 : static_cast<double>(offset_) / static_cast<double>(bytes_.size()); }

private:
    bool nextAscii(Group& group);
    bool nextBinary(Group& group);
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failCutShort(const std::string& what);
    bool readLine(std::string_view& line);

    std::string_view bytes_;
    std::size_t offset_ = 0;
    std::size_t line_ = 0;
    bool binary_ = false;
    bool oneByteCodes_ = false;
    bool cutShort_ = false;  // binary R12 writes one-byte group codes (255 escapes to two)
};

// The handle value of a hexadecimal handle text; 0 for an empty or malformed one.
std::uint64_t parseHandle(std::string_view text);

}  // namespace plotrend::db
