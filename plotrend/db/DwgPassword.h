#pragma once
// Opening password-protected DWG drawings: a password is turned into the drawing's key with the
// decryption service and checked against the block the drawing's security section carries.
#include "plotrend/db/Crypt.h"
#include "plotrend/dwg/DwgFile.h"

#include <string>

namespace plotrend::db {

// The capitals the authoring program turns a password into before deriving the key, so that
// passwords do not depend on case: Latin (with Latin-1 and Latin Extended-A), Greek and Cyrillic
// letters; everything else as it is.
std::u16string capitalisedPassword(std::u16string password);

// True when `password` (UTF-8) opens a drawing of `security`; `crypt` then holds its key. The
// capitalised form is tried first, then the password exactly as given, for drawings written by
// programs that keep the case.
bool unlockDrawing(const dwg::DwgSecurity& security, const std::string& password, Crypt& crypt);

}  // namespace plotrend::db
