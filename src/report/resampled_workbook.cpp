/*
 * Writes a ResampledTable to an .xlsx workbook with libxlsxwriter, as one sheet with a bold header
 * row and one row per grid time. writeTable fills the workbook at whatever path it is handed and
 * returns an empty text on success or the first library error message. writeResampledWorkbook
 * passes it to writeWorkbookFile, which supplies a temporary path and puts the file in place of
 * the target only when that text is empty.
 */
#include "report/resampled_workbook.h"

#include "report/workbook_writer.h"

#include <xlsxwriter.h>

#include <algorithm>

namespace fw {

namespace {

std::string writeTable(const std::string& path, const ResampledTable& table) {
    lxw_workbook_options options{};
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book) return "cannot create the workbook";
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mmm/yyyy hh:mm:ss");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Multigraph");
    std::string error;
    // Keeps only the first failing call's message, so the reason names the earliest problem while
    // writing carries on to the close.
    auto note = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && error.empty()) error = lxw_strerror(e);
    };
    note(worksheet_write_string(sheet, 0, 0, "Date/Time", bold));
    for (std::size_t c = 0; c < table.columns(); ++c) {
        note(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c + 1),
                                    table.titles[c].c_str(), bold));
        // Each series column is as wide as its title, with a floor of 8 characters, plus 2 of
        // margin. A 3-character title gives 10; a 20-character title gives 22.
        const double width = static_cast<double>(std::max<std::size_t>(table.titles[c].size(), 8));
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c + 1), static_cast<lxw_col_t>(c + 1),
                             width + 2, nullptr);
    }
    // Column 0 holds the date-time cells; 22 characters fits the "dd/mmm/yyyy hh:mm:ss" format.
    worksheet_set_column(sheet, 0, 0, 22, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    for (std::size_t r = 0; r < table.rows(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        // Day numbers from 30/12/1899 are the spreadsheet's own date-time serials.
        note(worksheet_write_number(sheet, row, 0, table.times[r], dateTime));
        for (std::size_t c = 0; c < table.columns(); ++c) {
            const double v = table.value(r, c);
            // A NoReading value leaves its cell unwritten, so the spreadsheet shows an empty cell
            // instead of the marker value.
            if (v != NoReading)
                note(worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c + 1), v, nullptr));
        }
    }
    // libxlsxwriter writes the file out when the workbook is closed, so a failure here is recorded
    // too, but only when no earlier call failed.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR && error.empty()) error = lxw_strerror(closed);
    return error;
}

} // namespace

ExportResult writeResampledWorkbook(const std::filesystem::path& file,
                                    const ResampledTable& table) {
    return writeWorkbookFile(
        file, [&](const std::string& temporary) { return writeTable(temporary, table); });
}

} // namespace fw
