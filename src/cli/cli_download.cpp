#include "cli/cli_download.h"
#include "cli/cli_db.h"

#include "cli/cli_device.h"
#include "cli/cli_evidence.h"
#include "cli/cli_interrupt.h"
#include "cli/json_text.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <ostream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fw::cli {

namespace {

constexpr uint64_t DownloadLimitMs = 10 * 60 * 1000; // engine time for one download

// Takes --speed standard|overdrive|auto out of `args` (the rest into `rest`); false with
// `error` set on a bad or repeated value.
bool takeSpeed(std::span<const std::string> args, std::vector<std::string>& rest,
               DownloadSpeed& speed, std::string& error) {
    bool given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--speed") {
            rest.push_back(args[i]);
            continue;
        }
        if (given || i + 1 >= args.size()) {
            error = given ? "--speed given twice" : "--speed needs a value";
            return false;
        }
        given = true;
        const std::string& v = args[++i];
        if (v == "standard") {
            speed = DownloadSpeed::Standard;
        } else if (v == "overdrive") {
            speed = DownloadSpeed::Overdrive;
        } else if (v == "auto") {
            speed = DownloadSpeed::Auto;
        } else {
            error = "--speed is standard, overdrive or auto, not " + v;
            return false;
        }
    }
    return true;
}

} // namespace

int runDownload(std::span<const std::string> allArgs, std::ostream& out, std::ostream& err) {
    // Before anything else: a signal while the port opens is noted as well.
    const InterruptScope interruptible;
    // --db ADDRESS: the file written is registered in the results database too.
    std::string database;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < allArgs.size(); ++i) {
        if (allArgs[i] == "--") {
            args.insert(args.end(), allArgs.begin() + std::ptrdiff_t(i), allArgs.end());
            break;
        }
        if (allArgs[i] != "--db") {
            args.push_back(allArgs[i]);
        } else if (i + 1 < allArgs.size()) {
            database = allArgs[++i];
        } else {
            err << "frostwick-cli download: --db needs a value\n";
            return ExitUsage;
        }
    }
    std::vector<std::string> rest;
    DownloadSpeed speed = DownloadSpeed::Auto;
    std::string speedError;
    if (!takeSpeed(args, rest, speed, speedError)) {
        err << "frostwick-cli download: " << speedError << '\n';
        return ExitUsage;
    }
    DeviceArgs a;
    auto session =
        openVerbSession({.name = "download", .output = true, .json = true}, rest, a, err);
    if (!session) return interruptSignal() != 0 ? interruptExitStatus() : ExitUsage;
    ReaderEngine& engine = *session->engine;
    engine.onlyLogger = a.device;
    engine.addressDirectly = !a.device.empty(); // Match ROM, no search
    // Auto: overdrive when every device on the network takes it (with --device when the
    // logger does: nothing is searched).
    engine.setOverdriveAllowed(speed != DownloadSpeed::Standard);
    engine.downloadSpeed = speed;
    std::chrono::steady_clock::time_point began;
    std::time_t clockReadAt = 0; // when the download read the logger's clock

    // Not beside the log lines of --verbose and --trace.
    const bool showProgress = &err == &std::cerr && isatty(STDERR_FILENO) && !a.verbose && !a.trace;
    bool started = false, complete = false, ended = false, removed = false, readError = false;
    std::string failure;
    Subscriptions handlers;
    const auto startDownload = [&] {
        if (started) return;
        started = true;
        began = std::chrono::steady_clock::now();
        clockReadAt = std::time(nullptr);
        engine.download();
    };
    // A DS1922/DS1923 download starts as the logger is found: its first stretch reads the
    // registers the rest of it is planned from. A DS1921's plan needs its registers first.
    handlers.on(engine.events.onThermochronConnected, [&] {
        if (engine.familyCode == FamilyDS1922)
            startDownload();
        else
            engine.checkMission();
    });
    handlers.on(engine.events.onCheckMissionComplete, startDownload);
    handlers.on(engine.events.onReadError, [&](DeviceStatus) {
        readError = true;
        failure = session->failureText();
    });
    handlers.on(engine.events.onLogReadComplete, [&] { complete = true; });
    handlers.on(engine.events.onReadBigComplete, [&] { complete = true; });
    handlers.on(engine.events.onThermochronDisconnected, [&] {
        if (started && !complete) removed = true;
    });
    handlers.on(engine.events.onDownloadEnded, [&](DownloadEnd how) {
        // Addressed directly and silent from the first page: the logger is not there.
        if (how == DownloadEnd::DeviceGone && engine.pagesDone() == 0 && engine.addressDirectly) {
            readError = true;
            failure = session->failureText();
        }
        ended = true;
        if (how == DownloadEnd::DeviceGone) removed = true;
        if (how != DownloadEnd::Complete && failure.empty()) failure = session->failureText();
    });
    handlers.on(engine.events.onDownloadProgress, [&](int done, int total) {
        // The engine reads many pages in one go: stop at the next one.
        if (interruptSignal() != 0) engine.cancelDownload();
        if (showProgress)
            err << "\rDownloading: " << done << " of " << total << " pages" << std::flush;
    });

    // Interrupted: the download put back, the port closed, nothing written.
    auto interrupted = [&] {
        if (interruptSignal() == 0) return false;
        if (engine.downloadInProgress()) engine.cancelDownload();
        engine.stopCommunicating(true);
        if (showProgress) err << '\n';
        err << "frostwick-cli: download interrupted";
        if (started)
            err << " after " << engine.pagesDone() << " of " << engine.pagesTotal() << " pages";
        err << '\n';
        return true;
    };
    if (!session->start()) {
        if (interrupted()) return interruptExitStatus();
        err << "frostwick-cli: " << session->failureText() << '\n';
        return ExitDevice;
    }
    const bool found = session->runUntil([&] { return started || readError; }, WaitForLoggerMs);
    if (interrupted()) return interruptExitStatus();
    if (!found || readError) {
        err << "frostwick-cli: " << (readError ? failure : session->failureText()) << '\n';
        engine.stopCommunicating(true);
        return ExitDevice;
    }
    session->runUntil([&] { return ended; }, DownloadLimitMs);
    if (interrupted()) return interruptExitStatus();
    if (showProgress) err << '\n';
    if (!complete) {
        if (!ended) engine.cancelDownload();
        engine.stopCommunicating(true);
        err << "frostwick-cli: download incomplete" << (removed ? " (logger removed)" : "") << ": "
            << (failure.empty() ? session->failureText() : failure) << '\n';
        return ExitDevice;
    }
    const std::string id = engine.thermochronId();
    const int code = engine.getType();
    const int pages = engine.pagesDone();
    // Every page that came over the bus, the register reads and pages read again included.
    const OneWireSession::PageTraffic traffic = engine.pageTraffic();
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - began)
                            .count();
    engine.stopCommunicating(true);
    // The whole command's bus, counted once the port is closed: opening it, the search, every
    // reset, ROM command and time slot (the session's provider opened every link it used).
    const onewire::BusStats& bus = session->provider->busStats();
    const double busMs = double(bus.nanos) / 1e6;
    const long long busBytes = bus.bytes;

    ResultsFile file;
    const SaveResult saved = file.save(engine.images, a.output);
    if (!saved.written()) {
        err << "frostwick-cli: " << saved.message << '\n';
        return ExitBadFile;
    }
    const std::optional<std::string> sha256 =
        sealDownload(a.output, id, a.port, err, {}, clockReadAt);
    char busText[32];
    std::snprintf(busText, sizeof busText, "%.1f", busMs);
    if (a.json) {
        out << JsonObject{}
                   .raw("bus_time_ms", busText)
                   .number("pages_read", traffic.pages)
                   .number("bytes", busBytes)
                   .number("retries", traffic.repeats)
                   .text("speed", engine.downloadOverdrive() ? "overdrive" : "standard")
                   .number("wall_ms", wallMs)
                   .text("sha256", sha256.value_or(""))
                   .str()
            << '\n';
        // Standard output holds the one JSON object; what the import says is not needed there.
        std::ostringstream imported;
        if (!database.empty()) return importIntoDatabase(database, {&a.output, 1}, imported, err);
        return ExitOk;
    }
    out << "Downloaded " << id << " (" << partNumber(code) << ") to " << a.output << ": " << pages
        << " pages, bus time " << busText << " ms\n";
    if (!database.empty()) return importIntoDatabase(database, {&a.output, 1}, out, err);
    return ExitOk;
}

} // namespace fw::cli
