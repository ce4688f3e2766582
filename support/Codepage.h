#pragma once
// The system's texts (layout files, exchange files, stroke-font codes, text files) are in the
// Windows-1252 code page, one byte per character. The core keeps them that way; the graphical
// programs and the command-line tools convert at their edges with these functions.
#include <filesystem>
#include <string>
#include <string_view>

namespace ferolin {

// Windows-1252 bytes to UTF-8. The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// C1 control characters of the same value, as Windows does.
std::string cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252. Characters the code page does not have become '?'; malformed UTF-8
// sequences are taken byte by byte as Windows-1252 (so an ANSI text passed by mistake survives).
std::string utf8ToCp1252(std::string_view text);

// One UTF-16 code unit to Windows-1252 ('?' when the code page has no such character).
char utf16ToCp1252(char16_t unit);

// File names kept in the system's texts (a graphic, a font, a text file named in a layout) are
// Windows-1252, the file system's names are UTF-8. Every file opened or written by a stored name
// goes through pathFromCp1252; a name from the file system is stored through cp1252FromPath.
std::filesystem::path pathFromCp1252(std::string_view name);
std::string cp1252FromPath(const std::filesystem::path& path);

}  // namespace ferolin
