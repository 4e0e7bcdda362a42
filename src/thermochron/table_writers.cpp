/*
 * Writes a readings table as CSV, XML, HTML or tab-separated text, with the writer picked by
 * tableFileText() from the kind that the file name's last three characters give. CSV and text walk
 * the grid rows, which carry the header. XML and HTML walk the reading rows and either write the
 * headers themselves or leave them out. Each text placed in XML or HTML goes through xmlEscape().
 * Each CSV cell goes through appendCsvCell(), which quotes cells holding separators and marks
 * cells a spreadsheet would evaluate.
 */
#include "thermochron/table_writers.h"

#include <charconv>
#include <system_error>

namespace fw {

namespace {

char upper(char c) {
    // ASCII only; other bytes, UTF-8 sequences included, pass unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Element names by column position; tableToXml() writes at most this many columns.
constexpr const char* xmlFields[] = {"DateTime", "Temperature", "Humidity"};

// A cell a spreadsheet would run as a formula: one starting with = + - @ (or a tab or carriage
// return, which some strip first); in a table, a reading is not one: a number such as "-4.5",
// perhaps with its unit ("-4.5°C", "-4.5 %RH").
bool startsFormula(std::string_view cell, CsvCell kind) {
    // An empty cell or a single character such as "-" is never taken for a formula.
    if (cell.size() < 2 || std::string_view("=+-@\t\r").find(cell[0]) == std::string_view::npos)
        return false;
    if (kind == CsvCell::Text) return true;
    double value = 0;
    // from_chars does not accept a leading '+', so that sign is skipped before parsing.
    const std::string_view digits = cell[0] == '+' ? cell.substr(1) : cell;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Text that does not start with a number, such as "=SUM(A1)" or "@x", counts as a formula.
    if (ec != std::errc()) return true;
    // Whatever follows the number must be unit characters: letters, space, '%' or bytes at 0x80
    // and above, such as the UTF-8 bytes of "°". So "-4.5°C" stays as it is, while "-4.5+1" is a
    // formula because of the '+'.
    for (const char* c = end; c != digits.data() + digits.size(); ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        const bool unit =
            u >= 0x80 || u == ' ' || u == '%' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!unit) return true;
    }
    return false;
}

} // namespace

TableFileKind tableFileKind(std::string_view fileName) {
    // Too short for an extension. Otherwise "report.html" yields "TML" and so Html, while ".htm"
    // yields "HTM" and Unknown.
    if (fileName.size() < 3) return TableFileKind::Unknown;
    std::string tail;
    for (char c : fileName.substr(fileName.size() - 3))
        tail += upper(c);
    if (tail == "CSV") return TableFileKind::Csv;
    if (tail == "XML") return TableFileKind::Xml;
    if (tail == "XLS") return TableFileKind::Xls;
    if (tail == "DOC") return TableFileKind::Doc;
    if (tail == "TML") return TableFileKind::Html;
    if (tail == "TXT") return TableFileKind::Txt;
    return TableFileKind::Unknown;
}

void appendCsvCell(std::string& out, std::string_view cell, CsvCell kind) {
    const bool formula = startsFormula(cell, kind);
    // Plain cells go out unquoted. A formula such as "=1+2" is written as '=1+2 inside double
    // quotes.
    if (!formula && cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += cell;
        return;
    }
    out += '"';
    if (formula) out += '\''; // shown as text, the quote mark hidden
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string xmlEscape(std::string_view text) {
    std::string out;
    // The input length is only a floor, since escapes make the output longer.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Control characters other than tab and line breaks are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

std::string tableToCsv(const ReadingsTable& table) {
    std::string out;
    // csvSize() sizes the buffer ahead of time, with 64 bytes of slack.
    out.reserve(table.csvSize() + 64);
    for (int r = 0; r < table.gridRowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c) out += ',';
            // Cells use the default TableCell kind, so a reading like "-4.5" is written unquoted.
            appendCsvCell(out, table.gridCell(r, c));
        }
        // Every row ends with CR LF, the last one too.
        out += "\r\n";
    }
    return out;
}

std::string tableToXml(const ReadingsTable& table, std::string_view description) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Log header=\"" +
                      xmlEscape(description) + "\">\r\n";
    // Columns past the third have no element name and are dropped.
    const int columns = table.columnCount() < 3 ? table.columnCount() : 3;
    for (int r = 0; r < table.rowCount(); ++r) {
        out += "  <Reading>";
        for (int c = 0; c < columns; ++c) {
            out += '<';
            out += xmlFields[c];
            out += '>';
            out += xmlEscape(table.cell(r, c));
            out += "</";
            out += xmlFields[c];
            out += '>';
        }
        out += "</Reading>\r\n";
    }
    out += "</Log>\r\n";
    return out;
}

std::string tableToHtml(const ReadingsTable& table, std::string_view description) {
    const std::string title = xmlEscape(description);
    std::string out = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" +
                      title + "</title>\r\n</head>\r\n<body>\r\n";
    // An empty description gives an empty title and no heading.
    if (!title.empty()) out += "<h1>" + title + "</h1>\r\n";
    out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n<tr>";
    for (int c = 0; c < table.columnCount(); ++c)
        out += "<th>" + xmlEscape(table.headerText(c)) + "</th>";
    out += "</tr>\r\n";
    for (int r = 0; r < table.rowCount(); ++r) {
        out += "<tr>";
        for (int c = 0; c < table.columnCount(); ++c)
            out += "<td>" + xmlEscape(table.cell(r, c)) + "</td>";
        out += "</tr>\r\n";
    }
    out += "</table>\r\n</body>\r\n</html>\r\n";
    return out;
}

std::string tableToText(const ReadingsTable& table) {
    std::string out;
    out.reserve(table.csvSize() + 64);
    for (int r = 0; r < table.gridRowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c) out += '\t';
            // Cells are written without quoting or escaping.
            out += table.gridCell(r, c);
        }
        out += "\r\n";
    }
    return out;
}

bool tableFileText(TableFileKind kind, const ReadingsTable& table, std::string_view description,
                   std::string& out) {
    switch (kind) {
    case TableFileKind::Csv:
        out = tableToCsv(table);
        return true;
    case TableFileKind::Xml:
        out = tableToXml(table, description);
        return true;
    case TableFileKind::Html:
        out = tableToHtml(table, description);
        return true;
    case TableFileKind::Txt:
        out = tableToText(table);
        return true;
    default:
        // out is left unchanged for Xls, Doc and Unknown.
        return false;
    }
}

} // namespace fw
