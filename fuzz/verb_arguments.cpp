// Each verb's own command line, parsed and nothing run: program, monitor, mail, db, harvex,
// stats, graph, report, excursions and mapping. Any words give either the parsed options, each
// within what the verb says it takes, or a refusal with its reason; never a crash.
//
// Input: byte 0 picks the verb, the rest are its words separated by NUL bytes.
#include "cli/cli_analysis.h"
#include "cli/cli_db.h"
#include "cli/cli_excursions.h"
#include "cli/cli_graph.h"
#include "cli/cli_harvex.h"
#include "cli/cli_mail.h"
#include "cli/cli_mapping.h"
#include "cli/cli_monitor.h"
#include "cli/cli_program.h"
#include "cli/cli_report.h"
#include "cli/cli_stats.h"
#include "core/date_time.h"
#include "fuzz_pieces.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void checkTime(const std::optional<double>& t) {
    if (t) check(std::isfinite(*t) && fw::decodeDateTime(*t).has_value());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No user settings: the analysis verbs start from the user's options.
    fw::fuzz::useOwnFolder("/tmp/frostwick-fuzz-verbs-XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fw::cli;
    if (size == 0) return 0;
    std::vector<std::string> words(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    std::ostringstream err;
    std::string error;
    bool ok = false;
    switch (data[0] % 10) {
    case 0: {
        ProgramArgs a;
        ok = parseProgramArgs(words, a, error);
        err << error;
        if (!ok) break;
        check(!a.unit || *a.unit == "minute" || *a.unit == "second");
        check(!a.resolution || *a.resolution == 8 || *a.resolution == 11);
        check(int(a.delay.has_value()) + int(a.startMoment.has_value()) +
                  int(a.onAlarm.has_value()) <=
              1);
        checkTime(a.startMoment);
        check(a.limits.has_value());
        check((!a.low || std::isfinite(*a.low)) && (!a.high || std::isfinite(*a.high)));
        break;
    }
    case 1: {
        MonitorArgs a;
        std::vector<std::string> rest;
        ok = takeMonitorArgs(words, a, rest, error);
        err << error;
        if (!ok) break;
        check(a.intervalSeconds >= 1 && a.intervalSeconds <= 65535);
        check(!a.downloadEveryHours ||
              (std::isfinite(*a.downloadEveryHours) && *a.downloadEveryHours >= 0 &&
               *a.downloadEveryHours <= 255));
        check(a.downloadEveryHours.has_value() == !a.folder.empty());
        break;
    }
    case 2: {
        MailArgs a;
        ok = parseMailArgs(words, a, err);
        if (!ok) break;
        check(!a.file.empty() && !a.message.to.empty() && !a.smtp.url.empty());
        check(!fw::smtpAddressHoldsPassword(a.smtp.url));
        break;
    }
    case 3: {
        DbArgs a;
        ok = parseDbArgs(words, a, err);
        if (!ok) break;
        check(a.what == "import" || a.what == "usages");
        check(!a.address.empty());
        check(a.what != "import" || !a.files.empty());
        break;
    }
    case 4: {
        HarvexArgs a;
        ok = parseHarvexArgs(words, a, err);
        if (!ok) break;
        check(!a.port.empty());
        check(a.action == "list" || a.action == "download" || a.action == "clear" ||
              a.action == "clock");
        check((a.action == "download") == !a.folder.empty());
        check(!a.json || a.action == "list" || a.action == "download");
        check(!a.setClock || a.action == "clock");
        break;
    }
    case 5: {
        const auto a = parseStatsArgs(words, err);
        ok = a.has_value();
        if (!ok) break;
        check(a->product >= 0 && a->product <= 5);
        checkTime(a->from);
        checkTime(a->to);
        break;
    }
    case 6: {
        const auto a = parseGraphArgs(words, err);
        ok = a.has_value();
        if (!ok) break;
        check(a->outFile.has_value());
        check(a->width >= 100 && a->width <= 10000 && a->height >= 100 && a->height <= 10000);
        check((!a->low || std::isfinite(*a->low)) && (!a->high || std::isfinite(*a->high)));
        break;
    }
    case 8: {
        const auto a = parseExcursionsArgs(words, err);
        ok = a.has_value();
        if (!ok) break;
        const ExcursionOptions& o = a->excursion;
        check(!(o.preset && o.config));
        check(!o.preset || fw::builtInProfile(*o.preset).has_value());
        check((!o.low || std::isfinite(*o.low)) && (!o.high || std::isfinite(*o.high)));
        check(!o.low || !o.high || *o.low <= *o.high);
        check(std::isfinite(o.activationEnergy) && o.activationEnergy > 0);
        for (const fw::AlarmRule& rule : o.rules)
            check(fw::parseAlarmRule(fw::alarmRuleText(rule)) == rule);
        checkTime(o.from);
        checkTime(o.to);
        break;
    }
    case 9: {
        const auto a = parseMappingArgs(words, err);
        ok = a.has_value();
        if (!ok) break;
        check(!a->files.empty());
        check(!a->out || endsWithNoCase(*a->out, ".pdf"));
        break;
    }
    default: {
        const auto a = parseReportArgs(words, err);
        ok = a.has_value();
        if (!ok) break;
        check(endsWithNoCase(a->request.out.string(), ".pdf"));
        break;
    }
    }
    // A refusal always says why.
    check(ok || !err.str().empty());
    return 0;
}
