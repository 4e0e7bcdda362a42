#pragma once
// Printed reports: which template file a report loads, the edited copies the user makes of
// them, the values a template's placeholders take, and the logo's size. Plain C++; the pages
// are laid out and painted by the chart library (chart/report_document.h).
//
// A template is HTML (what QTextDocument renders) with placeholders in double braces:
//
//   {{Title}} {{App}} {{Web}}     the header, printed-by and web texts (escaped)
//   {{Rich1}} {{Rich2}}           the details and status texts, one line per line
//   {{Logo}}                      the logo picture (nothing when there is none)
//   {{Chart1}}                    the log chart, drawn as vector graphics
//   {{Page}} {{Pages}}            the page number and page count (page header and footer)
//   {{TempUnit}}                  the table's temperature unit, for column headings
//                                 ("°C", "°F", or "counts" in raw display)
//   {{#Rows}}...{{/Rows}}         repeated once per table row; inside it the row variables
//                                 {{DateTime}}, {{Temperature}}, {{Color}}, {{Alarm}}, ...
//   {{#Temperature2}}...{{/Temperature2}}, {{#Humidity2}}...{{/Humidity2}}
//                                 kept only for the daily tables (second value columns)
//   {{#AllData}}...{{/AllData}}, {{#Daily}}...{{/Daily}}
//                                 kept for the all-readings table, or for the daily tables
//   {{#PageHeader}}...{{/PageHeader}}, {{#PageFooter}}...{{/PageFooter}}
//                                 painted at the top and the bottom of every page
//
// Names are matched without regard to case; a placeholder the program does not know is
// replaced by nothing, and a template without one of the named objects simply lacks it.

#include "thermochron/models.h"
#include "thermochron/readings_table.h"
#include "thermochron/report_tables.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

enum class ReportTemplateKind {
    Readings,
    ReadingsHumidity,
    Graph,
    GraphHumidity,
    Alarms,
    AlarmsDetail
};

struct ReportTemplateFiles {
    std::string base;   // beside the program: "Report_Readings.html"
    std::string edited; // in the user's folder: "Report_Readings_Mod.html"
};
ReportTemplateFiles reportTemplateFiles(ReportTemplateKind kind);

// The graph or readings template for a table: the humidity one when the table has three
// columns.
ReportTemplateKind graphTemplateFor(std::size_t columnCount);
ReportTemplateKind readingsTemplateFor(std::size_t columnCount);

// Where the templates are: the base templates beside the program, the edited copies in the
// user's folder.
struct ReportFolders {
    std::filesystem::path program;
    std::filesystem::path user;
};

// The template a report loads: the edited copy when it exists, else the base template.
// When neither exists `error` holds "Report file not found: " and the base template's path.
struct TemplateChoice {
    std::filesystem::path path;
    std::string error;
};
TemplateChoice chooseReportTemplate(ReportTemplateKind kind, const ReportFolders& folders);

// Before editing: the edited copy is made from the base template when it does not exist yet
// (never overwriting). `message` is set when the copy could not be made (a read-only folder,
// or no base template); `path` is the edited copy either way.
struct EditedCopy {
    std::filesystem::path path;
    std::string message;
    bool ready = false; // the edited copy exists
};
EditedCopy prepareEditedCopy(ReportTemplateKind kind, const ReportFolders& folders);

// The texts placed into a report's named objects.
struct ReportTexts {
    std::string title;   // "Title": the heading and the logger's description
    std::string app;     // "App": "Printed by " and the product name
    std::string web;     // "Web": the company web address
    std::string details; // "Rich1": the details pane
    std::string status;  // "Rich2": the status pane
    // Below every page's footer, whatever the template: the file's SHA-256 and seal, each
    // signature's manifestation, the basis of the times (lines of plain text; "" for none).
    std::string evidence;
};

// "Printed by " and the product name.
std::string printedByText(std::string_view product);

// The rows a template's {{#Rows}} section repeats, and the limits its variables compare with
// (both in the table's unit).
struct ReportRows {
    const TextTable* table = nullptr;
    double low = 0, high = 0;
    bool col2Visible = false; // the daily tables: second value columns shown
    ReportShape type = ReportShape::AllReadings;
    TempFormat unit = TempFormat::Celsius; // the temperature columns' unit ({{TempUnit}})
};

// The unit a temperature column heading names: "°C", "°F", or "counts" for raw counts.
std::string temperatureUnitText(TempFormat unit);

// The value of a row variable, by name (any case); empty for a name it does not know.
std::string reportVariable(std::string_view name, const ReportRows& rows, std::size_t row);
// "Color": 0x0000FF (red) above the high limit, 0xFF0000 (blue) below the low one, else
// 0x00FF00 (green), as colour values 0x00BBGGRR. Written into templates as "#rrggbb".
uint32_t reportRowColour(const ReportRows& rows, std::size_t row);
// "Alarm": 1 above the high limit, -1 below the low one, else 0 (column 1's number, or
// column 3's when column 1 is empty; 0 when both are empty).
int reportRowAlarm(const ReportRows& rows, std::size_t row);

// The logo's size in report units (pixels at 96 dpi), keeping its proportions: wider than
// twice its height -> 200 wide; wider than high -> 120 wide; otherwise 120 high.
struct LogoSize {
    double width = 0, height = 0;
};
LogoSize reportLogoSize(int width, int height);

// The logo files looked for beside the program, in order.
std::optional<std::filesystem::path> findReportLogo(const std::filesystem::path& programFolder);

// A template with its texts and rows filled. {{Chart1}}, {{Page}} and {{Pages}} stay for the
// painter; {{Logo}} becomes an <img src="report-logo"> of `logo`'s size (nothing without one).
struct FilledReport {
    std::string body;
    std::string pageHeader;
    std::string pageFooter;
    // With a {{#Rows}} section: the body in three parts (body = rowsBefore + rows + rowsAfter),
    // so that long tables can be laid out a page at a time; rowsTableOpen is the text from the
    // table's opening tag to its first row (its header rows), empty when the rows are not
    // inside a table.
    bool hasRows = false;
    std::string rowsBefore, rowsAfter, rowsTableOpen;
    std::vector<std::string> rows;
};
FilledReport fillReportTemplate(std::string_view html, const ReportTexts& texts,
                                const ReportRows& rows, std::optional<LogoSize> logo);

// Every {{name}} in `html` replaced by what `value` answers for the name, in one pass: a
// replacement is never read again for placeholders. A name answered with nullopt stays as it is.
using PlaceholderValue = std::function<std::optional<std::string>(std::string_view name)>;
std::string fillPlaceholders(std::string_view html, const PlaceholderValue& value);

// `text` escaped for HTML; with `lines` each line ends in <br>.
std::string htmlEscaped(std::string_view text, bool lines = false);

// The built-in layouts of the analysis report and the calibration certificate.
std::string analysisReportHtml(std::string_view description, std::string_view comments,
                               std::string_view web, std::string_view dateTime);
std::string calibrationCertificateHtml(std::string_view lines, std::string_view web,
                                       std::string_view dateTime);

} // namespace fw
