#include "cli/cli_download.h"

#include "cli/cli_device.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"

#include <cstdio>
#include <iostream>
#include <ostream>
#include <unistd.h>

namespace fw::cli {

namespace {

constexpr uint64_t DownloadLimitMs = 10 * 60 * 1000; // engine time for one download

} // namespace

int runDownload(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    DeviceArgs a;
    auto session = openVerbSession({.name = "download", .output = true}, args, a, err);
    if (!session) return ExitUsage;
    ReaderEngine& engine = *session->engine;
    engine.OnlyLogger = a.device;

    const bool showProgress = &err == &std::cerr && isatty(STDERR_FILENO);
    bool started = false, complete = false, ended = false, removed = false, readError = false;
    std::string failure;
    engine.OnCheckMissionComplete = [&] {
        if (started) return;
        started = true;
        engine.ReadAlarm();
    };
    engine.OnReadError = [&](int16_t) {
        readError = true;
        failure = session->lastStatus;
    };
    engine.OnLogReadComplete = [&] { complete = true; };
    engine.OnReadBigComplete = [&] { complete = true; };
    engine.OnThermochronDisconnected = [&] {
        if (started && !complete) removed = true;
    };
    engine.OnDownloadEnded = [&](DownloadEnd how) {
        ended = true;
        if (how == DownloadEnd::DeviceGone) removed = true;
        if (how != DownloadEnd::Complete && failure.empty()) failure = session->lastStatus;
    };
    engine.OnDownloadProgress = [&](int done, int total) {
        if (showProgress)
            err << "\rDownloading: " << done << " of " << total << " pages" << std::flush;
    };

    if (!session->start()) {
        err << "frostwick-cli: " << session->lastStatus << '\n';
        return ExitDevice;
    }
    const bool found = session->runUntil([&] { return started || readError; }, WaitForLoggerMs);
    if (!found || readError) {
        err << "frostwick-cli: " << (readError ? failure : session->lastStatus) << '\n';
        engine.StopCommunicating(true);
        return ExitDevice;
    }
    session->runUntil([&] { return ended; }, DownloadLimitMs);
    if (showProgress) err << '\n';
    if (!complete) {
        if (!ended) engine.CancelDownload();
        engine.StopCommunicating(true);
        err << "frostwick-cli: download incomplete" << (removed ? " (logger removed)" : "") << ": "
            << (failure.empty() ? session->lastStatus : failure) << '\n';
        return ExitDevice;
    }
    const std::string id = engine.thermochronId();
    const int code = engine.GetType();
    const double busMs = engine.DownloadBusMicros() / 1000.0;
    const int pages = engine.PagesDone();
    engine.StopCommunicating(true);

    ResultsFile file;
    const SaveResult saved = file.save(engine.Images, a.output);
    if (!saved.written()) {
        err << "frostwick-cli: " << saved.message << '\n';
        return ExitBadFile;
    }
    char bus[32];
    std::snprintf(bus, sizeof bus, "%.1f", busMs);
    out << "Downloaded " << id << " (" << partNumber(code) << ") to " << a.output << ": " << pages
        << " pages, bus time " << bus << " ms\n";
    return ExitOk;
}

} // namespace fw::cli
