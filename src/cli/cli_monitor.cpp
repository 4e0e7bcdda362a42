/*
 * Runs the monitor verb, which watches every logger on a 1-Wire network in repeated scans.
 * takeMonitorArgs takes the monitor's own options out of the argument list and leaves the rest to
 * the shared device session parser. runMonitor starts the session and pauses the engine between
 * scans. Each pass scans, updates one OnlineWatch, prints the result, optionally writes Prometheus
 * metrics, and downloads the loggers that are due. The same watch is kept from scan to scan, so
 * the missing state and per-logger download times build up across passes.
 */
#include "cli/cli_monitor.h"

#include "cli/cli_analysis.h"
#include "cli/cli_device.h"
#include "cli/cli_evidence.h"
#include "cli/cli_interrupt.h"
#include "cli/json_text.h"
#include "core/atomic_file.h"
#include "core/date_time.h"
#include "core/registry_store.h"
#include "reader/online_scanner.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <thread>

namespace fw::cli {

namespace {

// A started download may take up to 30 minutes (1,800,000 ms) before it is cancelled.
constexpr uint64_t DownloadLimitMs = 30ULL * 60 * 1000;
// With the default interval of 100 s, the wait between scans is 500 steps of 200 ms, so a signal
// is noticed within about 200 ms.
constexpr int WaitStepMs = 200;
constexpr double SecondsPerDay = 86400.0;
// Together with SecondsPerDay, this turns Unix seconds into a day count; for example, 86400 s
// gives 25570.0, which is 2 January 1970.
constexpr double UnixEpochDay = 25569.0; // 1 January 1970 in days since 30 December 1899

} // namespace

bool takeMonitorArgs(std::span<const std::string> args, MonitorArgs& m,
                     std::vector<std::string>& rest, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as this option's value by moving i past it, so a value is
        // never read again as an option.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        auto number = [&](double low, double high) -> std::optional<double> {
            const std::string* v = value();
            if (!v) return std::nullopt;
            char* end = nullptr;
            const double d = std::strtod(v->c_str(), &end);
            // The whole text must parse as a finite number within the range: "12x", an empty value
            // and "inf" are refused, while "1e3" is accepted.
            if (v->empty() || *end != '\0' || !std::isfinite(d) || d < low || d > high) {
                error =
                    a + " takes a number from " + formatNumber3(low) + " to " + formatNumber3(high);
                return std::nullopt;
            }
            return d;
        };
        if (a == "--interval") {
            const auto d = number(1, 65535);
            if (!d) return false;
            // A fraction is truncated, so "--interval 2.5" gives 2 seconds.
            m.intervalSeconds = int(*d);
        } else if (a == "--once") {
            m.once = true;
        } else if (a == "--download-every") {
            m.downloadEveryHours = number(0, 255);
            if (!m.downloadEveryHours) return false;
        } else if (a == "-o" || a == "--metrics") {
            const std::string* v = value();
            if (!v) return false;
            (a == "-o" ? m.folder : m.metrics) = *v;
        } else {
            // Everything else, unknown options included, keeps its order and is left for the
            // device verbs' parser to accept or refuse.
            rest.push_back(a);
        }
    }
    // Both must be present or both absent; an empty "-o" value counts as absent.
    if (m.downloadEveryHours.has_value() != !m.folder.empty()) {
        error = "--download-every and -o FOLDER go together";
        return false;
    }
    return true;
}

namespace {

std::string stateOf(const OnlineEntry& e) {
    // The checks run in this order: a logger not seen is missing even if it was read before, and
    // one seen but not read is unread whatever its running flag says.
    if (!e.seen) return "missing";
    if (!e.reading.read) return "unread";
    return e.reading.running ? "running" : "stopped";
}

std::string modelOf(const OnlineEntry& e) {
    // The model stays empty only while the code is zero and the logger was never read, so that an
    // unknown logger is not given a part number for code zero.
    return e.reading.modelCode || e.reading.read ? std::string(partNumber(e.reading.modelCode))
                                                 : std::string();
}

// A Prometheus label value: backslash, double quote and line feed escaped.
std::string labelValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        // For example, a"b becomes a\"b, and a line feed becomes the two characters \n rather than
        // breaking the metrics line.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

void printScan(const OnlineWatch& watch, double now, bool json, std::ostream& out) {
    if (json) {
        JsonArray list;
        for (const OnlineEntry& e : watch.entries()) {
            const std::string_view alarm = onlineAlarmName(e.alarm);
            list.raw(JsonObject{}
                         .text("registration", e.reading.registration)
                         .text("description", e.reading.description)
                         .text("model", modelOf(e))
                         .text("state", stateOf(e))
                         .raw("temperature_c", e.seen && e.reading.temperatureC
                                                   ? formatNumber3(*e.reading.temperatureC)
                                                   : "null")
                         .raw("temperature_time",
                              e.seen && e.reading.temperatureC && e.reading.temperatureTime
                                  ? jsonString(jsonDateTime(*e.reading.temperatureTime))
                                  : "null")
                         .raw("alarm", alarm.empty() ? "null" : jsonString(alarm))
                         .str());
        }
        out << JsonObject{}.text("time", jsonDateTime(now)).raw("loggers", list.str()).str()
            << '\n';
        return;
    }
    for (const OnlineEntry& e : watch.entries()) {
        // Each text line has registration, model ("?" when unknown), state, temperature, its time,
        // alarm and description, separated by two spaces, with "-" for a missing value.
        out << e.reading.registration << "  " << (modelOf(e).empty() ? "?" : modelOf(e)) << "  "
            << stateOf(e) << "  "
            << (e.seen && e.reading.temperatureC ? formatNumber3(*e.reading.temperatureC) : "-")
            << "  "
            << (e.seen && e.reading.temperatureC && e.reading.temperatureTime
                    ? jsonDateTime(*e.reading.temperatureTime)
                    : "-")
            << "  ";
        switch (e.alarm) {
        case OnlineAlarm::None:
            out << "ok";
            break;
        case OnlineAlarm::Missing:
            // A missing logger shows text built from when it was last seen instead of an alarm
            // name.
            out << OnlineWatch::missingText(e.lastSeen);
            break;
        default:
            out << onlineAlarmName(e.alarm) << " alarm";
        }
        out << "  " << e.reading.description << '\n';
    }
    out << '\n' << std::flush; // a blank line after each scan
}

// Downloads `registration` through the engine into `file`; false with `why` set on failure.
bool downloadInto(DeviceSession& session, const std::string& registration, const std::string& file,
                  std::string& why) {
    ReaderEngine& engine = *session.engine;
    // The session's own hooks (status line, bus time) stay; this download's come on top.
    Subscriptions handlers;
    bool started = false, complete = false, ended = false, failed = false;
    // The download starts once the mission check completes; the started flag keeps it from being
    // started a second time if the event fires again.
    handlers.on(engine.events.onCheckMissionComplete, [&] {
        if (started) return;
        started = true;
        engine.download();
    });
    handlers.on(engine.events.onReadError, [&](DeviceStatus) { failed = true; });
    handlers.on(engine.events.onLogReadComplete, [&] { complete = true; });
    // Either completion event counts as a finished read.
    handlers.on(engine.events.onReadBigComplete, [&] { complete = true; });
    handlers.on(engine.events.onDownloadEnded, [&](DownloadEnd) { ended = true; });
    engine.onlyLogger = registration;
    engine.resumeCommunicating();
    session.runUntil([&] { return started || failed; }, WaitForLoggerMs);
    // The long wait runs only when the download really started; a read error or a logger that
    // never answered skips it.
    if (started && !failed) session.runUntil([&] { return ended; }, DownloadLimitMs);
    // A download that started but never ended in time is cancelled, and the engine is paused on
    // every path so that the next scan finds it idle.
    if (started && !ended) engine.cancelDownload();
    engine.pauseCommunicating();
    // Success depends on a completion event, not on the end event, since the end also comes after
    // a failed or cancelled download.
    if (!complete) {
        why = session.failureText();
        return false;
    }
    ResultsFile results;
    const SaveResult saved = results.save(engine.images, file);
    if (!saved.written()) why = saved.message;
    return saved.written();
}

// The desktop program's per-machine store, so that both keep one last-download time per logger.
void useProgramRegistry() {
    const std::filesystem::path file = machineStoreFile();
    // With no store file, the registry is left as it was.
    if (file.empty()) return;
    setRegistryStore(RegistryStore(file, "frostwick"));
    registryStore().makePrivate();
}

} // namespace

std::string monitorMetrics(const OnlineWatch& watch) {
    std::string temps =
        "# HELP frostwick_logger_temperature_celsius Current temperature of a logger.\n"
        "# TYPE frostwick_logger_temperature_celsius gauge\n";
    std::string up = "# HELP frostwick_logger_up 1 when the logger answered the last scan.\n"
                     "# TYPE frostwick_logger_up gauge\n";
    std::string alarms =
        "# HELP frostwick_logger_alarm 1 while the logger is in alarm of the kind given.\n"
        "# TYPE frostwick_logger_alarm gauge\n";
    // Each logger always gets an up line and three alarm lines (high, low, missing), of which at
    // most one is 1; a temperature line appears only for a logger seen with a temperature. Two
    // loggers therefore give two up lines and six alarm lines.
    for (const OnlineEntry& e : watch.entries()) {
        std::string labels = "registration=\"";
        labels += labelValue(e.reading.registration);
        labels += "\",description=\"";
        labels += labelValue(e.reading.description);
        labels += "\",model=\"";
        labels += labelValue(modelOf(e));
        labels += '"';
        if (e.seen && e.reading.temperatureC)
            temps += "frostwick_logger_temperature_celsius{" + labels + "} " +
                     formatNumber3(*e.reading.temperatureC) + '\n';
        up += "frostwick_logger_up{" + labels + "} " + (e.seen ? "1" : "0") + '\n';
        for (const OnlineAlarm kind : {OnlineAlarm::High, OnlineAlarm::Low, OnlineAlarm::Missing}) {
            alarms += "frostwick_logger_alarm{" + labels + ",kind=\"" +
                      std::string(onlineAlarmName(kind)) + "\"} " + (e.alarm == kind ? "1" : "0") +
                      '\n';
        }
    }
    // The three families are gathered apart and joined at the end, so that each family's HELP and
    // TYPE lines come before all of its samples.
    return temps + up + alarms;
}

int runMonitor(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    MonitorArgs m;
    std::vector<std::string> rest;
    std::string error;
    if (!takeMonitorArgs(args, m, rest, error)) {
        err << "frostwick-cli monitor: " << error << '\n';
        return ExitUsage;
    }
    DeviceArgs a;
    // The session accepts --json and is opened without a device option; the remaining arguments,
    // such as the port, are parsed from rest.
    auto session =
        openVerbSession({.name = "monitor", .json = true, .device = false}, rest, a, err);
    if (!session) return ExitUsage;
    if (!m.folder.empty()) {
        std::error_code ec;
        // Any error from creating the folder is ignored; whether a folder is there afterwards
        // decides.
        std::filesystem::create_directories(m.folder, ec);
        if (!std::filesystem::is_directory(m.folder)) {
            err << "frostwick-cli monitor: cannot use the folder " << m.folder << '\n';
            return ExitBadFile;
        }
    }
    if (m.downloadEveryHours) useProgramRegistry();
    // Set up before the session starts, so that a signal while starting ends the verb with exit 0
    // rather than a device error.
    const InterruptScope interruptible;
    if (!session->start()) {
        if (interruptSignal() != 0) return ExitOk;
        err << "frostwick-cli: " << session->failureText() << '\n';
        return ExitDevice;
    }
    ReaderEngine& engine = *session->engine;
    engine.pauseCommunicating();
    auto now = [&] {
        // On a network that has its own clock, its time is used, so that scan times follow it.
        return session->network ? session->network->now() / SecondsPerDay + UnixEpochDay
                                : nowLocal();
    };
    OnlineScanner scanner(engine, [&](int ms) { session->time->sleep(uint64_t(ms)); });
    OnlineWatch watch(OnlineWatch::registryStore());
    for (;;) {
        const auto readings = scanner.scan();
        const double at = now();
        watch.update(readings, at);
        printScan(watch, at, a.json, out);
        // A failed metrics write stops the monitor, because later scans would fail in the same
        // way.
        if (!m.metrics.empty() && !writeFileAtomically(m.metrics, monitorMetrics(watch), &error)) {
            err << "frostwick-cli monitor: " << m.metrics << ": " << error << '\n';
            engine.stopCommunicating(true);
            return ExitBadFile;
        }
        if (m.downloadEveryHours) {
            // Walks through the due loggers by passing the last index back into nextDue, beginning
            // with -1, until it returns a negative index.
            for (int i = watch.nextDue(-1, at, *m.downloadEveryHours, true); i >= 0;
                 i = watch.nextDue(i, at, *m.downloadEveryHours, true)) {
                const std::string reg = watch.entries()[size_t(i)].reading.registration;
                std::string name = reg;
                name += '_';
                // The name uses the scan time, so a logger downloaded in this pass gets a file
                // such as REG_20240101-120000.sav, and the registration keeps the names of one
                // pass apart.
                name += formatDateTime("yyyymmdd-hhnnss", at);
                name += ".sav";
                const std::string file = (std::filesystem::path(m.folder) / name).string();
                std::string why;
                // The wall clock is read just before the download, and this time goes with the
                // file to sealDownload.
                const std::time_t clockReadAt = std::time(nullptr);
                if (downloadInto(*session, reg, file, why)) {
                    sealDownload(file, reg, a.port, err, {}, clockReadAt);
                    // The download is recorded with the time it finished, not the scan time, so
                    // that the next due time counts from then.
                    watch.downloaded(i, now());
                    if (!a.json) out << "Downloaded " << reg << " to " << file << '\n';
                } else {
                    // A failed download is only reported; the loop goes on, and the monitor keeps
                    // running.
                    err << "frostwick-cli monitor: " << reg << " not downloaded: " << why << '\n';
                }
            }
        }
        if (m.once) break;
        // The wait in short steps, so that a signal ends it soon; a simulated network's clock
        // moves with the wall clock here, as the loggers on a real one would.
        for (int waited = 0; waited < m.intervalSeconds * 1000 && interruptSignal() == 0;
             waited += WaitStepMs) {
            session->time->sleep(WaitStepMs);
            if (session->network)
                std::this_thread::sleep_for(std::chrono::milliseconds(WaitStepMs));
        }
        // The interrupt is checked again here, so that a signal during the wait ends the loop
        // before another scan.
        if (interruptSignal() != 0) break;
    }
    engine.stopCommunicating(true);
    // Exit 1 for an alarm: nothing was wrong with the command line, so no usage text follows.
    if (m.once) return watch.anyAlarm() ? ExitRefused : ExitOk;
    return ExitOk;
}

} // namespace fw::cli
