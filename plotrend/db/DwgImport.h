#pragma once
// Fills the drawing database from a DWG drawing: plotrend's own DWG reader gives the drawing's
// objects keyed by handle, and this adapter puts them into the same tables, blocks and layouts as
// the DXF reader does, so that nothing after the open needs to know which format the file was.
#include "plotrend/db/Database.h"
#include "plotrend/db/DxfReader.h"
#include "plotrend/db/HostServices.h"
#include "plotrend/dwg/DwgFile.h"

#include <string>
#include <string_view>

namespace plotrend::db {

// True when the bytes start like a DWG drawing ("AC10..." release magic).
bool looksLikeDwg(std::string_view bytes);

// The $DWGCODEPAGE name of the code-page number a DWG file header stores ("ANSI_1252" for 30);
// "ANSI_1252" for a number of no known code page.
std::string dwgCodePageName(unsigned number);

// Builds the database of a drawing the DWG reader has read. Texts are decoded from the drawing's
// code page (R13 to 2004) or taken as UTF-8 (2007 and later). Entities the database does not
// know are counted in `report`, and so are the reader's notes on objects it could not read.
Database importDwg(const dwg::DwgFile& file, const std::string& fileName, const ReadOptions& options = {},
                   ReadReport* report = nullptr);

// Reads a DWG drawing from its bytes. A file the reader cannot read raises DatabaseError with the
// reader's description. A password-protected drawing asks `host` for one password after another
// until one opens it. The drawing being opened raises PasswordMissingError when the host has no
// passwords at all; PasswordRefusedError follows the host's own report when none fits (2001) or,
// for an external reference, when there are none (2000).
Database readDwg(std::string_view bytes, const std::string& fileName, HostServices* host, bool isXref = false,
                 const ReadOptions& options = {}, ReadReport* report = nullptr);

// Reads a DXF or DWG drawing, chosen by the file's first bytes, not by its extension. Anything
// else raises DatabaseError.
Database readDrawing(std::string_view bytes, const std::string& fileName, HostServices* host, bool isXref = false,
                     const ReadOptions& options = {}, ReadReport* report = nullptr);
Database readDrawingFile(const std::string& path, HostServices* host, bool isXref = false,
                         const ReadOptions& options = {}, ReadReport* report = nullptr);

}  // namespace plotrend::db
