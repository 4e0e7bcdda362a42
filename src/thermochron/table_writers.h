#pragma once
// "Table to file": the readings table written as CSV, XML, HTML or plain text. The kind is
// chosen by the last three characters of the file name in upper case ("CSV", "XML", "TML" for
// ".html", "TXT"); "XLS" and "DOC" are the spreadsheet and word-processor kinds, which are not
// written here.

#include "thermochron/readings_table.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace fw {

enum class TableFileKind { Csv, Xml, Xls, Doc, Html, Txt, Unknown };

TableFileKind tableFileKind(std::string_view fileName);

// CSV: the header row, then one row per reading; a cell holding a comma, a quote or a line
// break is quoted (quotes doubled). Lines end with CR LF.
std::string tableToCsv(const ReadingsTable& table);
// XML: root "Log" with the description as its "header" attribute; one "Reading" element per
// row with "DateTime", "Temperature" and (three columns) "Humidity".
std::string tableToXml(const ReadingsTable& table, std::string_view description);
// HTML: a page with the description as title and heading and one table.
std::string tableToHtml(const ReadingsTable& table, std::string_view description);
// Plain text: cells separated by tabs, header first, CR LF line ends.
std::string tableToText(const ReadingsTable& table);

// The table in the file's kind; false for the kinds not written here (Xls, Doc, Unknown).
bool tableFileText(TableFileKind kind, const ReadingsTable& table, std::string_view description,
                   std::string& out);

// Escapes &, <, >, " and ' for XML and HTML text.
std::string xmlEscape(std::string_view text);
// What a CSV cell holds: a table's cell (a reading, perhaps with its unit, or a heading), or a
// text from outside (a file name, a description).
enum class CsvCell { TableCell, Text };
// Appends one CSV cell, quoted (quotes doubled) when it holds a comma, quote or line break. A
// cell a spreadsheet would take for a formula (starting with = + - or @) is quoted with a '
// before it, so that it shows as the text it is; a table's reading such as "-4.5" stays.
void appendCsvCell(std::string& out, std::string_view cell, CsvCell kind = CsvCell::TableCell);

} // namespace fw
