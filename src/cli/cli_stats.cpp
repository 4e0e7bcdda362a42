#include "cli/cli_stats.h"

#include "analysis/statistics.h"
#include "cli/cli_analysis.h"
#include "cli/json_text.h"
#include "core/date_time.h"

#include <ostream>

namespace fw::cli {

namespace {

constexpr std::string_view TimePattern = "dd/mm/yyyy hh:nn:ss";

} // namespace

std::optional<StatsArgs> parseStatsArgs(std::span<const std::string> args, std::ostream& err) {
    StatsArgs parsed;
    auto &from = parsed.from, &to = parsed.to;
    int& product = parsed.product;
    auto option = [&](std::span<const std::string> a, std::size_t& i) {
        const std::string_view flag = a[i];
        if (flag == "--from" || flag == "--to") {
            const auto v = optionValue("stats", a, i, err);
            if (!v) return false;
            const auto t = parseDateTime(*v, TimePattern);
            if (!t) {
                err << "frostwick-cli stats: " << flag << " takes a time as \"" << TimePattern
                    << "\", not \"" << *v << "\"\n";
                return false;
            }
            (flag == "--from" ? from : to) = *t;
            return true;
        }
        if (flag == "--product") {
            const auto v = optionValue("stats", a, i, err);
            if (!v) return false;
            if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] >= '0' + RiProductTypeCount) {
                err << "frostwick-cli stats: --product takes 0 to " << RiProductTypeCount - 1
                    << '\n';
                return false;
            }
            product = (*v)[0] - '0';
            return true;
        }
        err << "frostwick-cli stats: unknown option " << flag << '\n';
        return false;
    };
    auto taken = parseAnalysisCommand("stats", args, err, option);
    if (!taken) return std::nullopt;
    parsed.command = std::move(*taken);
    return parsed;
}

int runStats(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseStatsArgs(args, err);
    if (!parsed) return ExitUsage;
    const AnalysisCommand* command = &parsed->command;
    const auto &from = parsed->from, &to = parsed->to;
    const int product = parsed->product;
    const auto loaded = loadForAnalysis(*command, err);
    if (!loaded) return ExitBadFile;

    // The rows from..to: every row whose time lies within them (both included).
    const ReadingsTable& table = loaded->table();
    const DateTimePattern pattern(command->options.absoluteTimeFormat);
    int first = 0, last = lastAnalysableRow(table);
    if (from || to) {
        first = -1;
        int end = -1;
        for (int r = 0; r <= last; ++r) {
            const auto t = pattern.parse(table.cell(r, 0));
            if (!t || (from && *t < *from) || (to && *t > *to)) continue;
            if (first < 0) first = r;
            end = r;
        }
        last = end;
    }
    Statistics s;
    if (first >= 0 && last >= first)
        s = tableStatistics(table, command->options, first, last, product);

    if (command->json) {
        const bool any = s.count > 0;
        out << JsonObject()
                   .number("count", s.count)
                   .raw("min", any ? jsonNumber(s.min) : "null")
                   .raw("max", any ? jsonNumber(s.max) : "null")
                   .raw("mean", any ? jsonNumber(s.mean) : "null")
                   .raw("mkt", any ? jsonNumber(s.mkt) : "null")
                   .raw("ri", jsonNumber(s.ri))
                   .raw("ice_days", jsonNumber(s.iceDays))
                   .text("from", jsonDateTime(s.fromText, command->options.absoluteTimeFormat))
                   .text("to", jsonDateTime(s.toText, command->options.absoluteTimeFormat))
                   .number("skipped", s.skipped)
                   .text("unit", command->options.tempFormat == TempFormat::Fahrenheit ? "f" : "c")
                   .number("product", product)
                   .str()
            << '\n';
        return ExitOk;
    }
    out << "Count: " << s.count << '\n';
    if (s.count > 0) {
        out << "Min: " << formatStatistic(s.min) << '\n'
            << "Max: " << formatStatistic(s.max) << '\n'
            << "Avg: " << formatStatistic(s.mean) << '\n'
            << "MKT: " << formatStatistic(s.mkt) << '\n';
    }
    out << "RI: " << formatStatistic(s.ri) << '\n'
        << "Icedays: " << formatIceDays(s.iceDays) << '\n'
        << "From: " << s.fromText << '\n'
        << "To: " << s.toText << '\n';
    if (s.skipped > 0) out << s.skipped << (s.skipped == 1 ? " cell" : " cells") << " skipped\n";
    return ExitOk;
}

} // namespace fw::cli
