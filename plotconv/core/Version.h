#pragma once
// The program's version, as its about box and `--version` show it.
namespace plotconv {
inline constexpr const char* kVersion = "02.01.00";
}
