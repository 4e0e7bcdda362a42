#include "cli/cli_download.h"

#include "cli/cli_db.h"
#include "cli/cli_device.h"
#include "cli/cli_interrupt.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"

#include <cstdio>
#include <iostream>
#include <ostream>
#include <unistd.h>
#include <vector>

namespace fw::cli {

namespace {

constexpr uint64_t DownloadLimitMs = 10 * 60 * 1000; // engine time for one download

} // namespace

int runDownload(std::span<const std::string> allArgs, std::ostream& out, std::ostream& err) {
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
    DeviceArgs a;
    auto session = openVerbSession({.name = "download", .output = true}, args, a, err);
    if (!session) return ExitUsage;
    ReaderEngine& engine = *session->engine;
    engine.onlyLogger = a.device;
    const InterruptScope interruptible;

    // Not beside the log lines of --verbose and --trace.
    const bool showProgress = &err == &std::cerr && isatty(STDERR_FILENO) && !a.verbose && !a.trace;
    bool started = false, complete = false, ended = false, removed = false, readError = false;
    std::string failure;
    engine.events.onCheckMissionComplete = [&] {
        if (started) return;
        started = true;
        engine.readAlarm();
    };
    engine.events.onReadError = [&](DeviceStatus) {
        readError = true;
        failure = session->lastStatus;
    };
    engine.events.onLogReadComplete = [&] { complete = true; };
    engine.events.onReadBigComplete = [&] { complete = true; };
    engine.events.onThermochronDisconnected = [&] {
        if (started && !complete) removed = true;
    };
    engine.events.onDownloadEnded = [&](DownloadEnd how) {
        ended = true;
        if (how == DownloadEnd::DeviceGone) removed = true;
        if (how != DownloadEnd::Complete && failure.empty()) failure = session->lastStatus;
    };
    engine.events.onDownloadProgress = [&](int done, int total) {
        // The engine reads many pages in one go: stop at the next one.
        if (interruptSignal() != 0) engine.cancelDownload();
        if (showProgress)
            err << "\rDownloading: " << done << " of " << total << " pages" << std::flush;
    };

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
        err << "frostwick-cli: " << session->lastStatus << '\n';
        return ExitDevice;
    }
    const bool found = session->runUntil([&] { return started || readError; }, WaitForLoggerMs);
    if (interrupted()) return interruptExitStatus();
    if (!found || readError) {
        err << "frostwick-cli: " << (readError ? failure : session->lastStatus) << '\n';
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
            << (failure.empty() ? session->lastStatus : failure) << '\n';
        return ExitDevice;
    }
    const std::string id = engine.thermochronId();
    const int code = engine.getType();
    const double busMs = engine.downloadBusMicros() / 1000.0;
    const int pages = engine.pagesDone();
    engine.stopCommunicating(true);

    ResultsFile file;
    const SaveResult saved = file.save(engine.images, a.output);
    if (!saved.written()) {
        err << "frostwick-cli: " << saved.message << '\n';
        return ExitBadFile;
    }
    char bus[32];
    std::snprintf(bus, sizeof bus, "%.1f", busMs);
    out << "Downloaded " << id << " (" << partNumber(code) << ") to " << a.output << ": " << pages
        << " pages, bus time " << bus << " ms\n";
    if (!database.empty()) return importIntoDatabase(database, {&a.output, 1}, out, err);
    return ExitOk;
}

} // namespace fw::cli
