// Report templates are HTML files a user may edit (the edited copies), filled with texts from
// loggers: any bytes in both. Whatever they hold, filling ends, the body is the rows' parts
// put together, and a logger's text never adds a placeholder.
//
// Input: byte 0 the table's shape and limits; then pieces separated by 0x00: the template, the
// title, the details, the status and the table's cells (one per line).

#include "report/report_template.h"

#include "fuzz_pieces.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t bits = data[0];
    const std::vector<std::string> pieces = fw::fuzz::pieces(data + 1, size - 1, 5);

    fw::ReportTexts texts;
    texts.title = pieces[1];
    texts.app = pieces[1];
    texts.web = pieces[2];
    texts.details = pieces[2];
    texts.status = pieces[3];
    // Five columns of the table's rows from the cells' lines, in turn.
    fw::TextTable table(5);
    std::size_t cell = 0;
    for (std::size_t at = 0; at <= pieces[4].size() && cell < 200; ++cell) {
        const std::size_t end = std::min(pieces[4].find('\n', at), pieces[4].size());
        table[cell % 5].push_back(pieces[4].substr(at, end - at));
        at = end + 1;
    }
    const std::size_t rows = table[4].size();
    for (auto& column : table)
        column.resize(rows);
    fw::ReportRows reportRows;
    reportRows.table = &table;
    reportRows.low = bits & 1 ? -5 : 2;
    reportRows.high = bits & 2 ? 30 : 8;
    reportRows.col2Visible = (bits & 4) != 0;
    reportRows.type = bits & 8 ? fw::ReportShape::AllReadings : fw::ReportShape::Daily;
    const std::optional<fw::LogoSize> logo =
        bits & 16 ? std::optional(fw::reportLogoSize(bits, 40)) : std::nullopt;

    const fw::FilledReport f = fw::fillReportTemplate(pieces[0], texts, reportRows, logo);
    if (f.hasRows) {
        std::string joined = f.rowsBefore;
        for (const std::string& r : f.rows)
            joined += r;
        joined += f.rowsAfter;
        if (joined != f.body || f.rows.size() != rows) __builtin_trap();
    }
    // Logger text is escaped: none of its braces reach the result.
    if (pieces[0].find('{') == std::string::npos &&
        (f.body + f.pageHeader + f.pageFooter).find('{') != std::string::npos)
        __builtin_trap();
    return 0;
}
