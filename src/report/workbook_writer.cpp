/*
 * Writes reading reports as .xlsx workbooks with libxlsxwriter. writeWorkbookFile creates a
 * temporary file beside the target, runs the given writer on its path, and commits it over the
 * target only when the writer returns no reason. WorkbookBuilder owns one lxw_workbook. Its
 * write() adds the formats and the "Log" sheet of readings and details, then the hidden limits
 * sheet, the chart sheet and the histogram sheet when they apply, and closes the book. Its helpers
 * keep the first library error in error_ and record each column's widest content in widths_, so
 * fitColumns can size the columns once a sheet is filled.
 */
#include "report/workbook_writer.h"

#include "core/atomic_file.h"
#include "core/translate.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace fw {

namespace {

constexpr const char* LogSheet = "Log";
constexpr const char* GraphSheet = "Graph";
constexpr const char* LimitsSheet = "Limits";
constexpr const char* HistogramSheet = "Histogram";
// The details block starts at column G, one column past the widest reading layout.
constexpr lxw_col_t DetailsColumn = 6; // column G, beside the widest shape (five columns)

// Swaps the lowest and third bytes, turning a BGR colour into the RGB that libxlsxwriter takes:
// 0x112233 becomes 0x332211.
lxw_color_t rgbOf(uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Empty parts are kept, so cells stay in their columns: "a\t\tb" gives "a", "" and "b", and an
// empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Writes one workbook; every call records the first failure.
class WorkbookBuilder {
public:
    // The book may be null if creation failed; write() reports that instead of writing.
    WorkbookBuilder(const std::string& path, const ReportSource& source, ReportShape shape)
        : source_(source), shape_(shape), pattern_(source.options.absoluteTimeFormat) {
        lxw_workbook_options options{};
        book_ = workbook_new_opt(path.c_str(), &options);
    }
    ~WorkbookBuilder() {
        // Closing frees the workbook even when nothing could be written.
        if (book_) workbook_close(book_);
    }
    // Copies are deleted because two builders would close the same workbook twice.
    WorkbookBuilder(const WorkbookBuilder&) = delete;
    WorkbookBuilder& operator=(const WorkbookBuilder&) = delete;

    // Builds and writes the file; an empty text on success, else the reason.
    std::string write() {
        if (!book_) return "cannot create the workbook";
        dateTime_ = workbook_add_format(book_);
        // Seconds are shown only when the source samples at a seconds rate.
        format_set_num_format(dateTime_,
                              source_.secondsRate ? "dd/mmm/yyyy hh:mm:ss" : "dd/mmm/yyyy hh:mm");
        day_ = workbook_add_format(book_);
        format_set_num_format(day_, "dd/mmm/yy");
        timeOfDay_ = workbook_add_format(book_);
        // The two quoted spaces indent a time of day the way the daily layouts' time rows are
        // indented (see the "  " test in writeReadings).
        format_set_num_format(timeOfDay_, "\"  \"hh:mm:ss");
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);

        lxw_worksheet* log = workbook_add_worksheet(book_, LogSheet);
        writeReadings(log);
        if (source_.thermochron) writeDetails(log);
        fitColumns(log);
        // The chart is drawn only for the all-readings layout, and only when writeReadings found
        // every time and every first value numeric.
        if (shape_ == ReportShape::AllReadings && chartRows_ > 0) writeChart();
        if (source_.thermochron && source_.histogram) writeHistogram();
        const lxw_error closed = workbook_close(book_);
        // Nulling book_ stops the destructor from closing the book a second time.
        book_ = nullptr;
        if (closed != LXW_NO_ERROR) note(lxw_strerror(closed));
        return error_;
    }

private:
    void note(std::string_view reason) {
        if (error_.empty()) error_ = reason;
    }
    void check(lxw_error e) {
        if (e != LXW_NO_ERROR) note(lxw_strerror(e));
    }
    // The vector grows lazily to the highest column used; each column keeps its widest content.
    void widen(lxw_col_t column, std::size_t chars) {
        if (widths_.size() <= column) widths_.resize(column + 1, 0);
        widths_[column] = std::max(widths_[column], chars);
    }
    void text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view value,
              lxw_format* format = nullptr) {
        // Empty text writes nothing and leaves the column width alone.
        if (value.empty()) return;
        check(worksheet_write_string(sheet, row, column, std::string(value).c_str(), format));
        widen(column, value.size());
    }
    void number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                std::size_t shownChars, lxw_format* format = nullptr) {
        check(worksheet_write_number(sheet, row, column, value, format));
        widen(column, shownChars);
    }
    // A cell of numbers: a number when one leads the text, else the text itself.
    void numberOrText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                      std::string_view cell) {
        if (cell.empty()) return;
        // "5.5" is stored as the number 5.5, with the text's length as its width; text that is not
        // a number stays as text.
        if (const auto value = numberFromText(temperatureSpreadsheetText(cell, source_.options)))
            number(sheet, row, column, *value, cell.size());
        else
            text(sheet, row, column, cell);
    }

    void writeReadings(lxw_worksheet* sheet) {
        const auto header = spreadsheetHeader(shape_, source_.hasHumidity());
        for (std::size_t c = 0; c < header.size(); ++c)
            text(sheet, 0, static_cast<lxw_col_t>(c), header[c], bold_);
        worksheet_freeze_panes(sheet, 1, 0);
        const TextTable table = reportTableOf(source_, shape_);
        // The table is column-major (table[column][row]), so the row count is the first column's
        // length.
        const std::size_t rows = table.empty() ? 0 : table[0].size();
        // The daily shapes' columns in the spreadsheet's order: date, min, max, humidity.
        std::vector<std::size_t> order;
        if (shape_ == ReportShape::AllReadings) {
            for (std::size_t c = 0; c < table.size(); ++c)
                order.push_back(c);
        } else {
            // Spreadsheet column k takes table column order[k], so with {0, 3, 1} column 1 shows
            // table column 3 and column 2 shows table column 1.
            order = {0, 3, 1};
            if (source_.hasHumidity()) order.insert(order.end(), {2, 4});
        }
        const DateTimePattern dayPattern("dd/mmm/yy");
        const DateTimePattern timePattern("hh:nn:ss");
        bool numericTimes = true, numericValues = true;
        for (std::size_t r = 0; r < rows; ++r) {
            const auto row = static_cast<lxw_row_t>(r + 1);
            const std::string_view when = table[0][r];
            std::optional<double> t;
            lxw_format* format = dateTime_;
            if (shape_ == ReportShape::AllReadings) {
                // Relative times are written as plain numbers without the date-time format.
                if (source_.options.timeFormat == TimeFormat::Absolute) {
                    t = pattern_.parse(when);
                } else {
                    t = numberFromText(when);
                    format = nullptr;
                }
            } else if (when.starts_with("  ")) {
                t = timePattern.parse(when);
                format = timeOfDay_;
            } else {
                t = dayPattern.parse(when);
                format = day_;
            }
            if (t)
                number(sheet, row, 0, *t, format == dateTime_ ? 17 : when.size(), format);
            else
                text(sheet, row, 0, when);
            numericTimes = numericTimes && t.has_value();
            // The axis starts at the first row's time but ends at the latest time seen, whatever
            // its row.
            if (t && r == 0) firstTime_ = *t;
            if (t) lastTime_ = std::max(lastTime_, *t);
            for (std::size_t k = 1; k < order.size(); ++k) {
                // Table columns the source lacks, such as humidity, are skipped.
                if (order[k] >= table.size()) continue;
                const std::string_view cell = table[order[k]][r];
                numberOrText(sheet, row, static_cast<lxw_col_t>(k), cell);
                // Only the first value column decides whether the readings can be charted.
                if (k == 1)
                    numericValues =
                        numericValues &&
                        numberFromText(temperatureSpreadsheetText(cell, source_.options));
            }
        }
        if (numericTimes && numericValues) chartRows_ = rows;
    }

    void writeDetails(lxw_worksheet* sheet) {
        lxw_row_t row = 0;
        std::string_view details = source_.detailsText;
        // Trailing line ends are trimmed so the details gain no empty rows at the end; a '\r' is
        // also stripped from each line.
        while (!details.empty() && (details.back() == '\n' || details.back() == '\r'))
            details.remove_suffix(1);
        for (std::string_view line : split(details, '\n')) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lxw_col_t column = DetailsColumn;
            for (const std::string_view cell : split(line, '\t'))
                text(sheet, row, column++, cell);
            ++row;
        }
    }

    void fitColumns(lxw_worksheet* sheet) {
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            if (widths_[c] == 0) continue;
            // Width is the content plus 2, clamped to 8..80: 3 characters give 8, 20 give 22 and
            // 100 give 80.
            const double width = std::clamp(static_cast<double>(widths_[c]) + 2, 8.0, 80.0);
            check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                       width, nullptr));
        }
    }

    void writeChart() {
        // The limit lines: two points each, across the readings' time span, on a hidden sheet.
        lxw_worksheet* limits = workbook_add_worksheet(book_, LimitsSheet);
        // Data rows run from 1 to chartRows_ under the header, so chartRows_ is also the last
        // row's index.
        const auto last = static_cast<lxw_row_t>(chartRows_);
        check(worksheet_write_number(limits, 0, 0, firstTime_, dateTime_));
        check(worksheet_write_number(limits, 1, 0, lastTime_, dateTime_));
        // Both rows carry the same high and low values, so each limit plots as a flat line across
        // the time span.
        for (lxw_row_t r = 0; r < 2; ++r) {
            check(worksheet_write_number(limits, r, 1, source_.highLimit, nullptr));
            check(worksheet_write_number(limits, r, 2, source_.lowLimit, nullptr));
        }
        worksheet_hide(limits);

        lxw_chart* chart = workbook_add_chart(book_, LXW_CHART_SCATTER_STRAIGHT);
        auto addSeries = [&](const char* sheet, lxw_row_t lastRow, lxw_col_t xColumn,
                             lxw_row_t firstRow, lxw_col_t yColumn, const std::string& name,
                             uint32_t colour) {
            lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_categories(series, sheet, firstRow, xColumn, lastRow, xColumn);
            chart_series_set_values(series, sheet, firstRow, yColumn, lastRow, yColumn);
            chart_series_set_name(series, name.c_str());
            lxw_chart_line line{};
            line.color = rgbOf(colour);
            line.width = 1.5F;
            chart_series_set_line(series, &line);
            chart_series_set_marker_type(series, LXW_CHART_MARKER_NONE);
        };
        // The readings series takes its times from Log column 0 and its values from column 1, rows
        // 1 to last; the limit series use the two rows of the hidden sheet.
        addSeries(LogSheet, last, 0, 1, 1, translate("Values", "RSValue"),
                  source_.colours.normalLine());
        addSeries(LimitsSheet, 1, 0, 0, 1, "High limit", source_.colours.highLine());
        addSeries(LimitsSheet, 1, 0, 0, 2, "Low limit", source_.colours.lowLine());
        // Fixing the axis to the readings' span stops the limit lines from stretching it.
        chart_axis_set_min(chart->x_axis, firstTime_);
        chart_axis_set_max(chart->x_axis, lastTime_);
        if (source_.options.timeFormat == TimeFormat::Absolute)
            chart_axis_set_num_format(chart->x_axis, "dd/mm hh:mm");
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);

        lxw_chartsheet* graph = workbook_add_chartsheet(book_, GraphSheet);
        check(chartsheet_set_chart(graph, chart));
    }

    void writeHistogram() {
        lxw_worksheet* sheet = workbook_add_worksheet(book_, HistogramSheet);
        // Widths are cleared so the histogram sheet is sized from its own cells, not the Log
        // sheet's.
        widths_.clear();
        text(sheet, 0, 0, translate("Reading", "RSReading"), bold_);
        text(sheet, 0, 1, translate("Values", "RSValue"), bold_);
        worksheet_freeze_panes(sheet, 1, 0);
        lxw_row_t row = 1;
        for (const auto& [label, value] : *source_.histogram) {
            text(sheet, row, 0, label);
            numberOrText(sheet, row, 1, value);
            ++row;
        }
        fitColumns(sheet);
    }

    const ReportSource& source_;
    ReportShape shape_;
    DateTimePattern pattern_;
    lxw_workbook* book_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* day_ = nullptr;
    lxw_format* timeOfDay_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::vector<std::size_t> widths_;
    std::size_t chartRows_ = 0;
    double firstTime_ = 0, lastTime_ = 0; // the readings' time span (the chart's axis)
    std::string error_;
};

} // namespace

ExportResult writeWorkbookFile(const std::filesystem::path& file,
                               const std::function<std::string(const std::string&)>& write) {
    ExportResult result;
    // The library opens the temporary file by its name; it exists by then, made by us.
    TemporaryFile temporary(file);
    // If the temporary file could not be made, its error becomes the reason and the writer is
    // never run.
    std::string reason = temporary.created() ? write(temporary.path().string()) : temporary.error();
    // commit is tried only when writing succeeded, and it may fill `reason` with its own failure.
    if (!reason.empty() || !temporary.commit(&reason)) {
        result.message = failedWriteMessage();
        result.reason = reason;
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult writeWorkbook(const std::filesystem::path& file, const ReportSource& source,
                           ReportShape shape) {
    return writeWorkbookFile(file, [&](const std::string& temporary) {
        return WorkbookBuilder(temporary, source, shape).write();
    });
}

} // namespace fw
