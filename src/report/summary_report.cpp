/*
 * Builds the HTML templates for the Summary and Mapping reports and loads them into a
 * ReportDocument. summaryReportHtml and mappingReportHtml assemble markup with {{PageHeader}},
 * {{PageFooter}}, {{Logo}}, {{Chart1}}, {{Page}} and {{Pages}} placeholders that
 * fillReportTemplate resolves later. buildSummaryReport and buildMappingReport add the current
 * local time and decide on the chart slot from whether a chart pointer is given. They then pass
 * the template to appendPage, which clears the document before appending. loggerIdentity,
 * missionSetup and summaryTime produce the strings a SummaryPage carries into the summary.
 */
#include "report/summary_report.h"

#include "analysis/statistics.h"
#include "chart/multigraph_chart.h"
#include "core/date_time.h"
#include "core/translate.h"
#include "report/report_template.h"

#include <QDateTime>
#include <QLocale>

namespace fw::chart {

namespace {

// Every cell's text is HTML-escaped here, so callers pass plain text. `header` picks a th cell
// over a td cell.
std::string cell(std::string_view text, bool header = false) {
    const char* tag = header ? "th" : "td";
    return std::string("<") + tag + " align=\"left\">" + htmlEscaped(text) + "</" + tag + ">";
}

std::string cells(std::initializer_list<std::string> texts, bool header = false) {
    std::string html;
    for (const std::string& c : texts)
        html += cell(c, header);
    return html;
}

std::string row(std::initializer_list<std::string> texts, bool header = false) {
    return "<tr>" + cells(texts, header) + "</tr>";
}

// Closes body and html, so it must be the last thing appended. The web column is left out when
// `web` is empty, and the evidence paragraph is left out when `evidence` is empty.
// {{Page}}/{{Pages}} are left for the template filler.
std::string footer(std::string_view left, std::string_view web, std::string_view dateTime,
                   std::string_view evidence = {}) {
    std::string html = "{{#PageFooter}}<table width=\"100%\" style=\"font-size: 8pt\"><tr><td>" +
                       htmlEscaped(left) + "</td>";
    if (!web.empty()) html += "<td>" + htmlEscaped(web) + "</td>";
    html += "<td align=\"right\">" + htmlEscaped(dateTime) +
            " &#8212; {{Page}}/{{Pages}}</td></tr></table>";
    if (!evidence.empty())
        html += "<p style=\"font-size:7pt\">" + htmlEscaped(evidence, true) + "</p>";
    html += "{{/PageFooter}}</body></html>";
    return html;
}

// The document is cleared first, so each build leaves it holding exactly one report. A null logo
// leaves logoSize empty instead of sizing a missing image.
void appendPage(ReportDocument& document, const std::string& title, const std::string& html,
                const QImage& logo, QCustomPlot* chart) {
    document.clear();
    document.setTitle(title);
    std::optional<LogoSize> logoSize;
    if (!logo.isNull()) logoSize = reportLogoSize(logo.width(), logo.height());
    document.append(fillReportTemplate(html, {}, {}, logoSize), chart, logo);
}

// Uses the default locale's short format, so the footer stamp follows the user's locale, unlike
// the fixed ISO form of summaryTime.
std::string now() {
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
}

// The opening shared by every table in both reports: full width, bordered, with no cell spacing.
const char* TableOpen = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">";

} // namespace

// With registration "1F00000012345621", an empty model and description "Fridge 3", this gives
// "Logger 1F00000012345621, Fridge 3". The parentheses appear only with a model.
std::string loggerIdentity(std::string_view registration, std::string_view model,
                           std::string_view description) {
    std::string text = "Logger " + std::string(registration);
    if (!model.empty()) text += " (" + std::string(model) + ")";
    if (!description.empty()) text += ", " + std::string(description);
    return text;
}

// The limits come from the record's own alarm settings, not from the evaluation profile shown
// elsewhere on the page.
std::vector<std::pair<std::string, std::string>> missionSetup(const ResultsRecord& record) {
    const LoggerLimits limits = loggerAlarmLimits(record);
    const MissionSummary& m = record.mission;
    return {
        {"Sample rate", "one reading every " + durationWords(sampleIntervalSeconds(m))},
        {"Logger's alarm limits", thresholdText(limits.low) + " to " + thresholdText(limits.high) +
                                      " " + std::string(DegreesCelsius)},
        {"Mission start", summaryTime(m.missionStart)},
        {"Time basis", "the logger's own clock, as set when the mission was programmed (no "
                       "time zone is stored)"},
        {"Rollover", m.rolloverOccurred  ? "yes: the earliest readings were overwritten"
                     : m.rolloverEnabled ? "enabled, not reached"
                                         : "disabled"},
        {"Readings kept", std::to_string(record.entries)},
    };
}

// The "nn" in the pattern is minutes, which keeps it apart from the "mm" of months.
std::string summaryTime(double value) {
    return formatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

std::string summaryReportHtml(const SummaryPage& page, std::string_view web,
                              std::string_view dateTime, bool withChart) {
    const ExcursionReport& r = page.report;
    const ExcursionSummary& s = r.summary;
    std::string html = "<html><body style=\"font-family: sans-serif; font-size: 10pt\">";
    html += "{{#PageHeader}}<table width=\"100%\" style=\"font-size: 8pt\"><tr><td>" +
            htmlEscaped(page.identity) + "</td></tr></table>{{/PageHeader}}";
    html += "<p>{{Logo}}</p><h1 align=\"center\">" +
            htmlEscaped(translate("Summary", "RSSummaryReport")) + "</h1>";
    // The verdict headline is red when any alarm was raised and green otherwise.
    const bool alarm = r.alarm();
    html += std::string("<h2 align=\"center\" style=\"color: ") + (alarm ? "#c00000" : "#007a1f") +
            "\">" + htmlEscaped(verdictHeadline(r)) + "</h2>";
    html +=
        "<p align=\"center\">" +
        htmlEscaped("Profile " + page.profile.name + ": range " + thresholdText(page.profile.low) +
                    " to " + thresholdText(page.profile.high) + " " + std::string(DegreesCelsius)) +
        "</p>";

    html += TableOpen;
    html += row({"Readings",
                 std::to_string(s.readings) + ", one every " + durationWords(r.intervalSeconds)});
    // Minimum, maximum, mean and MKT are printed only when there are readings, since with none
    // their values have no meaning. The time rows below are printed either way.
    if (s.readings > 0) {
        html += row({"Minimum", celsiusText(s.min) + " at " + summaryTime(s.minAt)});
        html += row({"Maximum", celsiusText(s.max) + " at " + summaryTime(s.maxAt)});
        html += row({"Mean", celsiusText(s.mean)});
        html += row({"MKT", celsiusText(s.mkt) + " (activation energy " +
                                thresholdText(page.activationEnergy) + " kJ/mol)"});
    }
    html += row({"Time in range", durationWords(s.inRangeSeconds)});
    html += row({"Time above", durationWords(s.aboveSeconds)});
    html += row({"Time below", durationWords(s.belowSeconds)});
    html += "</table>";

    // The chart slot sits between the statistics table and the excursion table only when a chart
    // will fill it.
    if (withChart) html += "<p>{{Chart1}}</p>";

    html +=
        "<h3>" + htmlEscaped("Excursions (" + std::to_string(r.excursions.size()) + ")") + "</h3>";
    if (r.excursions.empty()) {
        html += "<p>" + htmlEscaped("No reading left the range.") + "</p>";
    } else {
        html += TableOpen;
        html += row({"Limit", "Start", "End", "Duration", "Readings", "Peak", "Peak at"}, true);
        for (const Excursion& e : r.excursions)
            html += row({std::string(e.side == ExcursionSide::High ? "above " : "below ") +
                             thresholdText(e.threshold),
                         summaryTime(e.start), summaryTime(e.end), durationWords(e.durationSeconds),
                         std::to_string(e.readings), celsiusText(e.peak), summaryTime(e.peakAt)});
        html += "</table>";
    }

    html += "<h3>" + htmlEscaped("Rules") + "</h3>";
    html += TableOpen;
    html += row({"Rule", "Result", "Time beyond"}, true);
    // One row per evaluated rule: its words with its formal text in brackets, the time it
    // triggered or "not triggered", and the total time beyond.
    for (const RuleOutcome& o : r.alarms)
        html += row({alarmRuleWords(o.rule) + " (" + alarmRuleText(o.rule) + ")",
                     o.triggered ? "TRIGGERED at " + summaryTime(o.at) : "not triggered",
                     durationWords(o.totalSeconds)});
    html += "</table><p style=\"font-size: 8pt\">";
    // These notes on how excursions are counted are also printed under the mapping table, so both
    // reports explain the same figures.
    for (const std::string& line : excursionCountingText())
        html += htmlEscaped(line) + "<br>";
    html += "</p>";

    html += "<h3>" + htmlEscaped("Mission set-up") + "</h3>";
    html += TableOpen;
    for (const auto& [label, value] : page.setup)
        html += row({label, value});
    html += "</table>";

    // The footer carries the logger's identity and the file's evidence lines, so they repeat on
    // every page.
    return html + footer(page.identity, web, dateTime, page.evidence);
}

void buildSummaryReport(ReportDocument& document, const SummaryPage& page, const std::string& web,
                        const QImage& logo, QCustomPlot* chart) {
    // Whether `chart` is null decides whether the {{Chart1}} placeholder is emitted, so the
    // template never asks for a chart that is not there.
    appendPage(document, translate("Summary", "RSSummaryReport") + " " + page.identity,
               summaryReportHtml(page, web, now(), chart != nullptr), logo, chart);
}

std::string mappingReportHtml(const Mapping& mapping, std::string_view web,
                              std::string_view dateTime, bool withChart) {
    const std::string title = translate("Mapping", "RSMappingReport");
    std::string html = "<html><body style=\"font-family: sans-serif; font-size: 10pt\">";
    html += "<p>{{Logo}}</p><h1 align=\"center\">" + htmlEscaped(title) + "</h1>";
    // A negative index prints "none"; a non-negative one must lie inside mapping.rows.
    auto named = [&](int index) {
        if (index < 0) return std::string("none");
        const MappingRow& r = mapping.rows[static_cast<std::size_t>(index)];
        return r.file + " (" + r.registration + ")";
    };
    // A non-negative `hottest` is taken to mean that `coldest` is a valid row as well, since
    // `coldest` is indexed without a check of its own.
    if (mapping.hottest >= 0) {
        const auto& hot = mapping.rows[static_cast<std::size_t>(mapping.hottest)].summary;
        const auto& cold = mapping.rows[static_cast<std::size_t>(mapping.coldest)].summary;
        html += TableOpen;
        html += row({"Hottest", named(mapping.hottest) + ": " + celsiusText(hot.max) + " at " +
                                    summaryTime(hot.maxAt)});
        html += row({"Coldest", named(mapping.coldest) + ": " + celsiusText(cold.min) + " at " +
                                    summaryTime(cold.minAt)});
        html += row({"Spread of the means", celsiusText(mapping.spread)});
        html += "</table>";
    }
    if (withChart) html += "<p>{{Chart1}}</p>";
    html += "<h3>" + htmlEscaped("Loggers (" + std::to_string(mapping.rows.size()) + ")") + "</h3>";
    html += TableOpen;
    html += row({"File", "Logger", "Min", "Max", "Mean", "MKT", "In range", "Excursions"}, true);
    for (std::size_t i = 0; i < mapping.rows.size(); ++i) {
        const MappingRow& r = mapping.rows[i];
        const ExcursionSummary& s = r.summary;
        // Loggers without readings show "-" for the statistics, but still show time in range and
        // their excursion count.
        const bool any = s.readings > 0;
        // The file, with its colour in the overlay graph.
        std::string file = htmlEscaped(r.file);
        // A colour swatch is drawn only for the first SeriesCount files, the ones the overlay
        // chart colours. Row i takes the colour of series i.
        if (withChart && i < static_cast<std::size_t>(MultigraphChart::SeriesCount))
            file = "<font color=\"" +
                   MultigraphChart::seriesColour(static_cast<int>(i)).name().toStdString() +
                   "\">&#9632;</font> " + file;
        // The file cell is built by hand because it may hold the font markup of the swatch, which
        // cells() would escape.
        html += "<tr><td align=\"left\">" + file + "</td>" +
                cells({r.registration + (r.description.empty() ? "" : ", " + r.description),
                       any ? celsiusText(s.min) + " at " + summaryTime(s.minAt) : "-",
                       any ? celsiusText(s.max) + " at " + summaryTime(s.maxAt) : "-",
                       any ? celsiusText(s.mean) : "-", any ? celsiusText(s.mkt) : "-",
                       durationWords(s.inRangeSeconds), std::to_string(r.excursions)}) +
                "</tr>";
    }
    html += "</table><p style=\"font-size: 8pt\">";
    for (const std::string& line : excursionCountingText())
        html += htmlEscaped(line) + "<br>";
    html += "</p>";
    // The mapping footer shows the report title on the left and carries no evidence lines.
    return html + footer(title, web, dateTime);
}

void buildMappingReport(ReportDocument& document, const Mapping& mapping, const std::string& web,
                        const QImage& logo, QCustomPlot* chart) {
    // As in buildSummaryReport, the chart pointer alone decides whether the chart slot is emitted.
    appendPage(document, translate("Mapping", "RSMappingReport"),
               mappingReportHtml(mapping, web, now(), chart != nullptr), logo, chart);
}

} // namespace fw::chart
