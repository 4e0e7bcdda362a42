/*
 * Resolves which HTML report template to load, makes the user's editable copy of it, and fills its
 * double-brace placeholders. fillReportTemplate first strips comments and keeps or drops the
 * conditional sections. It then pulls out the page header and footer and expands the Rows section
 * once per table row, using reportVariable, reportRowColour and reportRowAlarm. What is left is
 * filled with the fixed texts. The analysis report and calibration certificate are built-in
 * layouts that use the same placeholder and section markers.
 */
#include "report/report_template.h"

#include "core/translate.h"
#include "thermochron/report_tables.h"
#include "thermochron/table_writers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace fw {

namespace fs = std::filesystem;

ReportTemplateFiles reportTemplateFiles(ReportTemplateKind kind) {
    std::string stem;
    switch (kind) {
    case ReportTemplateKind::Readings:
        stem = "Report_Readings";
        break;
    case ReportTemplateKind::ReadingsHumidity:
        stem = "Report_Readings_Hum";
        break;
    case ReportTemplateKind::Graph:
        stem = "Report_Graph";
        break;
    case ReportTemplateKind::GraphHumidity:
        stem = "Report_Graph_Hum";
        break;
    case ReportTemplateKind::Alarms:
        stem = "Report_Alarms";
        break;
    case ReportTemplateKind::AlarmsDetail:
        stem = "Report_Alarms_Detail";
        break;
    }
    // The edited copy's name is the base name with "_Mod" before the extension; for Graph this
    // gives "Report_Graph.html" and "Report_Graph_Mod.html".
    return {stem + ".html", stem + "_Mod.html"};
}

ReportTemplateKind graphTemplateFor(std::size_t columnCount) {
    // A third column is the humidity column, so only a count of exactly 3 picks the humidity
    // template.
    return columnCount == 3 ? ReportTemplateKind::GraphHumidity : ReportTemplateKind::Graph;
}

ReportTemplateKind readingsTemplateFor(std::size_t columnCount) {
    return columnCount == 3 ? ReportTemplateKind::ReadingsHumidity : ReportTemplateKind::Readings;
}

namespace {

// A translated lead-in followed by one space (a language file's value loses its last blank).
std::string leadIn(std::string_view text, std::string_view key) {
    std::string t = translate(text, key);
    // A space is added only when it is missing, and an empty translation stays empty.
    if (!t.empty() && t.back() != ' ') t += ' ';
    return t;
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    // The error_code overload makes a missing file or a failed status check return false instead
    // of throwing.
    return fs::is_regular_file(path, ec);
}

} // namespace

TemplateChoice chooseReportTemplate(ReportTemplateKind kind, const ReportFolders& folders) {
    const ReportTemplateFiles files = reportTemplateFiles(kind);
    const fs::path edited = folders.user / files.edited;
    // The edited copy wins, but only when a user folder is set; with an empty user folder,
    // files.edited alone would be looked up relative to the working directory.
    if (!folders.user.empty() && isFile(edited)) return {edited, {}};
    const fs::path base = folders.program / files.base;
    if (isFile(base)) return {base, {}};
    return {{}, leadIn("Report file not found: ", "RSReportNotFound") + base.string()};
}

EditedCopy prepareEditedCopy(ReportTemplateKind kind, const ReportFolders& folders) {
    const ReportTemplateFiles files = reportTemplateFiles(kind);
    EditedCopy result;
    result.path = folders.user / files.edited;
    // An existing edited copy is returned untouched, so the user's edits are never replaced.
    if (isFile(result.path)) {
        result.ready = true;
        return result;
    }
    const fs::path base = folders.program / files.base;
    std::error_code ec;
    // Errors from creating the folder and from copying are ignored here. Success is judged
    // afterwards by whether the copy exists.
    if (!folders.user.empty()) fs::create_directories(folders.user, ec);
    fs::copy_file(base, result.path, fs::copy_options::skip_existing, ec);
    result.ready = isFile(result.path);
    if (result.ready) return result;
    // The two failures are told apart by checking whether the base template exists.
    if (!isFile(base))
        result.message = translate("Unable to duplicate the file for editing. Source file not "
                                   "found. Source file name was to be:",
                                   "RSTemplateNoSource") +
                         "\n" + base.string();
    else
        result.message = translate("Unable to duplicate the file for editing. Directory is "
                                   "likely to be readonly. Destination file name was to be:",
                                   "RSTemplateReadOnly") +
                         "\n" + result.path.string();
    return result;
}

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. Case folding never
    // changes the length, so offsets found in a lowered copy are also valid in the original.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The table is stored by column: (*table)[column][row]. A missing table, column or row gives a
// reference to a static empty string, so callers can return the result by reference.
const std::string& cellOf(const ReportRows& rows, std::size_t column, std::size_t row) {
    static const std::string empty;
    if (!rows.table || column >= rows.table->size()) return empty;
    const auto& cells = (*rows.table)[column];
    return row < cells.size() ? cells[row] : empty;
}

// A cell's number as text (the cell's leading numeric part).
std::string numberText(const ReportRows& rows, std::size_t column, std::size_t row) {
    return isFloat(cellOf(rows, column, row));
}

} // namespace

// The row variables map to fixed columns: 0 is the date and time, 1 and 2 are temperature and
// humidity, and 3 and 4 are the second columns, which are read only when col2Visible is set.
// Columns 5 to 11 are the alarm fields; for example "Sensor" lowers to "sensor", which is index 1
// and therefore column 6.
std::string reportVariable(std::string_view name, const ReportRows& rows, std::size_t row) {
    const std::string n = lowered(name);
    if (n == "datetime") return cellOf(rows, 0, row);
    if (n == "temperature") return numberText(rows, 1, row);
    if (n == "humidity") return numberText(rows, 2, row);
    if (n == "temperature2") return rows.col2Visible ? numberText(rows, 3, row) : std::string();
    if (n == "humidity2") return rows.col2Visible ? numberText(rows, 4, row) : std::string();
    static constexpr std::array<std::string_view, 7> Alarms = {
        "alarm_id", "sensor", "start", "end", "type", "minimum", "maximum"};
    for (std::size_t i = 0; i < Alarms.size(); ++i)
        if (n == Alarms[i]) return cellOf(rows, 5 + i, row);
    if (n == "color") {
        // The colour is 0x00BBGGRR, so its low byte is red and is printed first. For example,
        // 0x0000FF becomes "#ff0000". The buffer holds '#', six hex digits and the terminator.
        const uint32_t bgr = reportRowColour(rows, row);
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF,
                      (bgr >> 16) & 0xFF);
        return text;
    }
    if (n == "alarm") return std::to_string(reportRowAlarm(rows, row));
    return {};
}

uint32_t reportRowColour(const ReportRows& rows, std::size_t row) {
    // A cell that does not parse as a number counts as within the limits, so its row is green.
    const auto value = numberFromText(cellOf(rows, 1, row));
    if (value && *value > rows.high) return 0x0000FF;
    if (value && *value < rows.low) return 0xFF0000;
    return 0x00FF00;
}

int reportRowAlarm(const ReportRows& rows, std::size_t row) {
    std::optional<double> value;
    // Column 3 is read only when column 1 is empty. If neither cell parses, the row counts as no
    // alarm.
    if (!cellOf(rows, 1, row).empty())
        value = numberFromText(cellOf(rows, 1, row));
    else if (!cellOf(rows, 3, row).empty())
        value = numberFromText(cellOf(rows, 3, row));
    if (!value) return 0;
    if (*value > rows.high) return 1;
    if (*value < rows.low) return -1;
    return 0;
}

std::string temperatureUnitText(TempFormat unit) {
    switch (unit) {
    case TempFormat::Fahrenheit:
        return "°F";
    case TempFormat::Raw:
        return translate("counts", "RSUnitCounts");
    case TempFormat::Celsius:
        // Celsius, and any value outside the switch, ends up as "°C".
        break;
    }
    return "°C";
}

std::string printedByText(std::string_view product) {
    return leadIn("Printed by ", "RSPrintedBy") + std::string(product);
}

LogoSize reportLogoSize(int width, int height) {
    // A non-positive size gives a 0 by 0 logo, which fillReportTemplate treats as no logo. For
    // example, 400x100 is wider than twice its height and becomes 200x50; 300x200 becomes 120x80;
    // 100x200 becomes 60x120.
    if (width <= 0 || height <= 0) return {};
    const double w = width, h = height;
    if (w > 2 * h) return {200, 200 * h / w};
    if (w > h) return {120, 120 * h / w};
    return {120 * w / h, 120};
}

std::optional<fs::path> findReportLogo(const fs::path& programFolder) {
    // The names are tried in this order, and the first one that exists is used.
    for (const char* name : {"report.jpg", "logo.jpg", "nortessa.jpg"})
        if (isFile(programFolder / name)) return programFolder / name;
    return std::nullopt;
}

std::string htmlEscaped(std::string_view text, bool lines) {
    // The markup characters as in any XML text; beyond them, a brace so that a text never
    // reads as a placeholder, and with `lines` the line breaks and tabs laid out in HTML.
    std::string out;
    out.reserve(text.size() + 16);
    // Unchanged runs are passed to xmlEscape in pieces, with the substitutes put between them. For
    // example, "a{b" becomes xmlEscape("a") + "&#123;" + xmlEscape("b"). With `lines`, a CR is
    // dropped, so CR LF yields a single <br>.
    std::size_t plain = 0; // the start of the run not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* instead = nullptr;
        if (c == '{')
            instead = "&#123;";
        else if (lines && c == '\r')
            instead = "";
        else if (lines && c == '\n')
            instead = "<br>";
        else if (lines && c == '\t')
            instead = "&nbsp;&nbsp;&nbsp;&nbsp;";
        if (!instead) continue;
        out += xmlEscape(text.substr(plain, i - plain));
        out += instead;
        plain = i + 1;
    }
    out += xmlEscape(text.substr(plain));
    return out;
}

std::string fillPlaceholders(std::string_view html, const PlaceholderValue& value) {
    std::string out;
    out.reserve(html.size());
    std::size_t at = 0;
    while (at < html.size()) {
        const std::size_t open = html.find("{{", at);
        // A "{{" with no "}}" after it ends the scan, and the rest of the text is copied
        // unchanged.
        if (open == std::string_view::npos) break;
        const std::size_t close = html.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        out.append(html, at, open - at);
        const std::string_view name = html.substr(open + 2, close - open - 2);
        if (const std::optional<std::string> v = value(name)) {
            out += *v;
            at = close + 2;
        } else {
            // For example, "{{Page}}" answered with nullopt emits '{' and resumes at index 1. No
            // "{{" follows, so the tail "{Page}}" is appended and the text stays "{{Page}}".
            out += '{'; // not a placeholder here: a placeholder may still start at the next brace
            at = open + 1;
        }
    }
    out.append(html, at, std::string_view::npos);
    return out;
}

namespace {

// These are offsets into the text that was searched: begin and end include both markers, and
// innerBegin and innerEnd exclude them.
struct Section {
    std::size_t begin = 0, end = 0;           // the whole "{{#x}}...{{/x}}"
    std::size_t innerBegin = 0, innerEnd = 0; // between the markers
};

// The first section named `name` (any case) in `html`, if both its markers are there.
std::optional<Section> findSection(std::string_view html, std::string_view name) {
    const std::string lower = lowered(html);
    const std::string open = "{{#" + lowered(name) + "}}";
    const std::string close = "{{/" + lowered(name) + "}}";
    const std::size_t b = lower.find(open);
    if (b == std::string::npos) return std::nullopt;
    // The closing marker is looked for only after the opening one, and the first closing marker
    // found is taken.
    const std::size_t e = lower.find(close, b + open.size());
    if (e == std::string::npos) return std::nullopt;
    return Section{b, e + close.size(), b + open.size(), e};
}

// Takes every section named `name` out of `html`; `keep` keeps their insides.
void applySections(std::string& html, std::string_view name, bool keep) {
    // Each pass removes both markers of one section, so the loop ends even when the kept inside
    // holds another section of the same name.
    while (const auto s = findSection(html, name)) {
        const std::string inner = html.substr(s->innerBegin, s->innerEnd - s->innerBegin);
        html.replace(s->begin, s->end - s->begin, keep ? inner : std::string());
    }
}

// Takes the section named `name` out of `html` and returns its inside ("" without one).
std::string extractSection(std::string& html, std::string_view name) {
    const auto s = findSection(html, name);
    if (!s) return {};
    std::string inner = html.substr(s->innerBegin, s->innerEnd - s->innerBegin);
    html.erase(s->begin, s->end - s->begin);
    return inner;
}

std::size_t rowCount(const ReportRows& rows) {
    // The row count is the length of column 0. Shorter columns read as empty through cellOf.
    return rows.table && !rows.table->empty() ? rows.table->front().size() : 0;
}

} // namespace

FilledReport fillReportTemplate(std::string_view html, const ReportTexts& texts,
                                const ReportRows& rows, std::optional<LogoSize> logo) {
    // Comments go first: they may describe the placeholders.
    std::string doc;
    doc.reserve(html.size());
    for (std::size_t at = 0; at < html.size();) {
        const std::size_t open = html.find("<!--", at);
        // Comment text is skipped. An unclosed "<!--" drops everything after it.
        doc.append(html, at, open == std::string_view::npos ? std::string_view::npos : open - at);
        if (open == std::string_view::npos) break;
        const std::size_t close = html.find("-->", open + 4);
        at = close == std::string_view::npos ? html.size() : close + 3;
    }
    // Sections are resolved before the header, footer and rows are split out, so conditional
    // sections also work inside them.
    applySections(doc, "Temperature2", rows.col2Visible);
    applySections(doc, "Humidity2", rows.col2Visible);
    applySections(doc, "AllData", rows.type == ReportShape::AllReadings);
    applySections(doc, "Daily", rows.type != ReportShape::AllReadings);

    const auto named = [&](std::string_view name) -> std::optional<std::string> {
        const std::string n = lowered(name);
        // Chart1, Page and Pages answer nullopt so they stay in the text for the painter. Any
        // other unknown name becomes an empty string.
        if (n == "chart1" || n == "page" || n == "pages") return std::nullopt;
        if (n == "title") return htmlEscaped(texts.title);
        if (n == "app") return htmlEscaped(texts.app);
        if (n == "web") return htmlEscaped(texts.web);
        if (n == "rich1") return htmlEscaped(texts.details, true);
        if (n == "rich2") return htmlEscaped(texts.status, true);
        if (n == "tempunit") return htmlEscaped(temperatureUnitText(rows.unit));
        if (n == "logo") {
            if (!logo || logo->width <= 0) return std::string();
            char img[96];
            // Sizes are rounded to the nearest pixel; for example, 59.6 gives 60.
            std::snprintf(img, sizeof img, "<img src=\"report-logo\" width=\"%d\" height=\"%d\">",
                          static_cast<int>(logo->width + 0.5),
                          static_cast<int>(logo->height + 0.5));
            return std::string(img);
        }
        return std::string();
    };
    FilledReport out;
    out.pageHeader = fillPlaceholders(extractSection(doc, "PageHeader"), named);
    out.pageFooter = fillPlaceholders(extractSection(doc, "PageFooter"), named);
    // The evidence is appended after filling, so it is never scanned for placeholders, and it
    // appears on every page whatever the template holds.
    if (!texts.evidence.empty())
        out.pageFooter +=
            "<p style=\"font-size:7pt\">" + htmlEscaped(texts.evidence, true) + "</p>";

    // The repeated rows: their variables are answered per row.
    const auto s = findSection(doc, "Rows");
    if (!s) {
        // Without a Rows section, the whole document is filled in one pass and hasRows stays
        // false.
        out.body = fillPlaceholders(doc, named);
        return out;
    }
    const std::string_view row =
        std::string_view(doc).substr(s->innerBegin, s->innerEnd - s->innerBegin);
    const std::size_t count = rowCount(rows);
    out.rows.reserve(count);
    for (std::size_t r = 0; r < count; ++r)
        out.rows.push_back(
            fillPlaceholders(row, [&](std::string_view name) -> std::optional<std::string> {
                // Inside a row, only reportVariable answers. Names such as Title or Chart1
                // therefore become empty there instead of keeping their usual value.
                return htmlEscaped(reportVariable(name, rows, r));
            }));
    std::string after = doc.substr(s->end);
    // Only the first Rows section is repeated. Any later Rows section is dropped together with its
    // contents.
    applySections(after, "Rows", false);
    out.rowsBefore = fillPlaceholders(std::string_view(doc).substr(0, s->begin), named);
    out.rowsAfter = fillPlaceholders(after, named);
    // The table the rows are in, opened again where its rows go on after a page break.
    const std::string lower = lowered(out.rowsBefore);
    const std::size_t table = lower.rfind("<table");
    // If the last "<table" before the rows has no closing tag after it, the rows are inside that
    // table. Its opening text is then kept for reopening the table after a page break.
    if (table != std::string::npos && lower.find("</table", table) == std::string::npos)
        out.rowsTableOpen = out.rowsBefore.substr(table);
    out.hasRows = true;
    std::size_t size = out.rowsBefore.size() + out.rowsAfter.size();
    for (const std::string& r : out.rows)
        size += r.size();
    out.body.reserve(size);
    // The body is the three parts joined, so it matches what a page-by-page layout would produce.
    out.body = out.rowsBefore;
    for (const std::string& r : out.rows)
        out.body += r;
    out.body += out.rowsAfter;
    return out;
}

namespace {

// CR, LF or CR LF ends a line; a last line without one counts too.
std::string memoLines(std::string_view text) {
    std::string out;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The LF of a CR LF is skipped because the CR already ended the line; for example,
        // "a\r\nb" becomes "a<br>b<br>".
        if (c == '\n' && i > 0 && text[i - 1] == '\r') continue; // CR LF: one line end
        if (c == '\r' || c == '\n') {
            out += htmlEscaped(line) + "<br>";
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out += htmlEscaped(line) + "<br>";
    return out;
}

std::string fixedReport(std::string_view title, std::string_view body, std::string_view web,
                        std::string_view dateTime) {
    std::string html = "<html><body style=\"font-family: sans-serif; font-size: 10pt\">"
                       "<p>{{Logo}}</p><h1 align=\"center\">";
    html += htmlEscaped(title);
    html += "</h1>";
    html += body;
    html += "{{#PageFooter}}<table width=\"100%\" style=\"font-size: 8pt\"><tr>";
    if (!web.empty()) html += "<td>" + htmlEscaped(web) + "</td>";
    html += "<td align=\"right\">";
    html += htmlEscaped(dateTime);
    html += "</td></tr></table>{{/PageFooter}}</body></html>";
    return html;
}

} // namespace

std::string analysisReportHtml(std::string_view description, std::string_view comments,
                               std::string_view web, std::string_view dateTime) {
    std::string body = "<p><b>";
    body += htmlEscaped(translate("Description", "RSDescriptionCaption"));
    // The description and comments go through memoLines, so each of their lines is escaped and
    // ends in <br>.
    body += "</b></p><p>" + memoLines(description) + "</p><p><b>";
    body += htmlEscaped(translate("Results", "RSResults"));
    // The results are shown monospaced with whitespace preserved, so the columns in the comments
    // stay aligned.
    body += "</b></p><p style=\"font-family: monospace; white-space: pre\">" + memoLines(comments) +
            "</p>";
    return fixedReport(translate("Analysis Report", "RSAnalysisReport"), body, web, dateTime);
}

std::string calibrationCertificateHtml(std::string_view lines, std::string_view web,
                                       std::string_view dateTime) {
    std::string body = "<p>";
    body += htmlEscaped(translate(
        "This part was tested according to the chip maker's standard test procedures and "
        "individually certified in a NIST-traceable chamber. The calibration results have been "
        "programmed into the part's non-volatile memory.",
        "RSCalibrationStatement"));
    body +=
        "</p><p style=\"font-family: monospace; white-space: pre\">" + memoLines(lines) + "</p>";
    return fixedReport(translate("Calibration Certificate", "RSCalibrationCertificate"), body, web,
                       dateTime);
}

} // namespace fw
