#pragma once
// What a printed report is made of, gathered by the window or the command line, and the
// report built from it: the details-and-graph report, the readings table report, or both one
// after the other; and the fixed analysis report and calibration certificate.

#include "report/report_document.h"
#include "report/report_template.h"
#include "thermochron/readings_table.h"
#include "thermochron/thermochron_options.h"

#include <string>
#include <vector>

class QCustomPlot;

namespace fw {
class IniFile;
}

namespace fw::chart {

// "Display report": 0 details and graph, 1 readings only, 2 both.
enum class ReportContent { Graph = 0, Table = 1, Both = 2 };

struct ReportJob {
    ReportContent content = ReportContent::Graph;
    ReportShape tableType = ReportShape::AllReadings;
    ReportTexts texts;
    const ReadingsTable* table = nullptr;
    ThermochronOptions options;
    double low = 0, high = 0; // the limits in the display unit
    ReportFolders folders;
    QImage logo;
};

// Builds the job's pages into `document` (cleared first), the chart drawn from `chart`.
// False with `error` set ("Report file not found: ..." or an unreadable template).
bool buildReport(const ReportJob& job, QCustomPlot* chart, ReportDocument& document,
                 std::string& error);
// The same with the chart recorded beforehand (recordChart; null for none): no widget is
// touched, so it may run on any thread.
bool buildRecordedReport(const ReportJob& job, const QPicture* chart, ReportDocument& document,
                         std::string& error);

// The fixed reports, with the web address and the date and time in their footers.
void buildAnalysisReport(ReportDocument& document, const std::string& description,
                         const std::string& comments, const std::string& web, const QImage& logo);
void buildCalibrationCertificate(ReportDocument& document, const std::vector<std::string>& lines,
                                 const std::string& web, const QImage& logo);
// The analysis report's description: the logger's details text up to the word "Model".
std::string analysisDescription(std::string detailsText);

// The printed-by text ("Printed by " and the product name) and the web text from the
// settings (section Global: ProductName, WEB), with their defaults when `settings` is null.
void setSettingsTexts(ReportTexts& texts, const IniFile* settings);

// The folders of the reports for a program in `programFolder`: the base templates and the
// logo beside it (or, installed, in <prefix>/share/frostwick/reports), the edited copies in
// the user's folder (the folder of the user settings file).
ReportFolders reportFoldersFor(const std::filesystem::path& programFolder);

// The heading to print: today's date (short format) when it reads exactly "<DATE>".
std::string printedHeading(const std::string& heading);

} // namespace fw::chart
