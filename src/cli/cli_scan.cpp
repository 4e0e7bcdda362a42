#include "cli/cli_scan.h"

#include "cli/cli_device.h"
#include "cli/json_text.h"
#include "core/display_text.h"
#include "reader/online_scanner.h"
#include "thermochron/ds1921_registers.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <optional>
#include <ostream>

namespace fw::cli {

namespace {

struct LoggerInfo {
    std::string registration;
    int family = 0;
    int modelCode = 0;
    std::string description;
    bool running = false;
    int32_t samples = 0;
    std::optional<double> temperatureC;
    std::string state; // "Logging", "Stopped", the temperature, or "??" when unread
    bool read = false;
};

// The description at the start of user memory: the text up to the first pad byte.
std::string descriptionOf(std::span<const uint8_t, 32> page) {
    std::size_t end = 0;
    while (end < page.size() && page[end] != 0x00 && page[end] != 0x01 && page[end] != 0xFF)
        ++end;
    const std::span<const uint8_t> text = std::span<const uint8_t>(page).first(end);
    return end == page.size() ? displayTextStart(text) : displayText(text);
}

} // namespace

int runScan(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    DeviceArgs a;
    auto session = openVerbSession({.name = "scan", .json = true, .device = false}, args, a, err);
    if (!session) return ExitUsage;
    ReaderEngine& engine = *session->engine;
    if (!session->start()) {
        err << "frostwick-cli: " << session->failureText() << '\n';
        return ExitDevice;
    }

    const std::vector<std::string> registrations = session->listLoggers();
    if (session->searchFailed) {
        // A part of the network is no list of it: no logger is listed.
        std::string failure = session->adapterFailure();
        if (failure.empty()) failure = session->searchFailure();
        engine.stopCommunicating(true);
        err << "frostwick-cli: " << failure << '\n';
        return ExitDevice;
    }

    std::vector<LoggerInfo> loggers;
    for (const std::string& reg : registrations) {
        LoggerInfo info;
        info.registration = reg;
        bool done = false, failed = false;
        Subscriptions handlers;
        handlers.on(engine.events.onCheckMissionComplete, [&] { done = true; });
        handlers.on(engine.events.onReadError, [&](DeviceStatus) { failed = true; });
        engine.onlyLogger = reg;
        engine.resumeCommunicating();
        session->runUntil([&] { return done || failed; }, WaitForLoggerMs);
        engine.pauseCommunicating();
        if (done) {
            info.read = true;
            info.family = engine.familyCode;
            info.modelCode = engine.getType();
            const DecodedStatus st = summarizeStatus(engine.images);
            info.running = st.missionRunning;
            info.samples = st.missionCount;
            std::array<uint8_t, 32> page{};
            auto rom = std::span<int16_t, 9>(engine.images.ds1921.rom).first<8>();
            if (engine.readPage(0, page, rom) == DeviceStatus::Success)
                info.description = descriptionOf(page);
            if (info.family == FamilyDS1921) {
                if (info.running) {
                    // The latest sample the mission logged, as the online list shows it.
                    info.state = "Logging";
                    const bool rollover =
                        (engine.images.registerPage1[ds1921::pageOffset(ds1921::RegControl)] &
                         ds1921::RO) != 0;
                    std::array<uint8_t, 32> log{};
                    if (const auto sample = ds1921LatestSample(st, rollover);
                        sample &&
                        engine.readPage(sample->address / 32, log, rom) == DeviceStatus::Success)
                        info.temperatureC = countToC(log[std::size_t(sample->address % 32)],
                                                     info.modelCode, 0, 0, 0, 0, false);
                } else if (engine.forceConversion() == DeviceStatus::Success) {
                    session->time->sleep(OnlineScanner::ConversionWaitMs);
                    std::array<uint8_t, 32> regs{};
                    if (engine.readPage(16, regs, rom) == DeviceStatus::Success)
                        info.temperatureC = countToC(regs[0x11], info.modelCode, 0, 0, 0, 0, false);
                }
            } else if (info.running) {
                info.temperatureC = countToC(engine.images.ds1922.lastTemperature, info.modelCode,
                                             0, 0, 0, 0, engine.images.ds1922.conversion12Bit);
            } else {
                info.state = "Stopped";
            }
            if (info.temperatureC) info.state = formatNumber3(*info.temperatureC);
        } else {
            info.state = "??";
        }
        loggers.push_back(info);
    }
    // An adapter that stopped answering lists no logger: that is no empty network.
    const std::string adapterFailure = session->adapterFailure();
    engine.stopCommunicating(true);
    if (!adapterFailure.empty()) {
        err << "frostwick-cli: " << adapterFailure << '\n';
        return ExitDevice;
    }

    for (const LoggerInfo& l : loggers) {
        if (a.json) {
            JsonObject o;
            o.text("registration", l.registration)
                .number("family", l.family)
                .number("model_code", l.modelCode)
                .text("part_number", l.read ? partNumber(l.modelCode) : "")
                .text("description", l.description)
                .boolean("read", l.read)
                .boolean("mission_running", l.running)
                .number("samples", l.samples)
                .raw("temperature_c", l.temperatureC ? formatNumber3(*l.temperatureC) : "null")
                .text("state", l.state);
            out << o.str() << '\n';
        } else {
            out << l.registration << "  " << (l.read ? partNumber(l.modelCode) : "?") << "  "
                << (l.running ? "running" : "stopped") << "  " << l.samples << " samples  "
                << l.state << "  " << l.description << '\n';
        }
    }
    return ExitOk;
}

} // namespace fw::cli
