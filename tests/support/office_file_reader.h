#pragma once
// Reads back what the export writers produce, from the files' own XML: an entry of a zip
// package (through the unzip tool), and the cells of an .xlsx worksheet.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fw::test {

// The bytes of `entry` in the zip package `file`; nullopt when it is not there.
std::optional<std::string> zipEntry(const std::filesystem::path& file, const std::string& entry);
// The names of the package's entries, one per line as unzip lists them.
std::string zipEntryNames(const std::filesystem::path& file);

struct SheetCell {
    bool isNumber = false;    // a number cell (dates are numbers with a date format)
    std::string text;         // the string, or the number as written
    std::string numberFormat; // the cell's number format code ("" for General)
    std::string formula;      // the formula, when the cell holds one
};

// Every cell of a worksheet ("xl/worksheets/sheet1.xml"), keyed by reference ("A1").
std::map<std::string, SheetCell> worksheetCells(const std::filesystem::path& file,
                                                const std::string& sheetEntry);

} // namespace fw::test
