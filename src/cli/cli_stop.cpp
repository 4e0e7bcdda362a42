#include "cli/cli_stop.h"

#include "cli/cli_device.h"
#include "cli/cli_evidence.h"
#include "cli/cli_interrupt.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <ostream>

namespace fw::cli {

int runStop(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const InterruptScope interruptible; // before anything else, the port's opening included
    DeviceArgs a;
    auto session = openVerbSession({.name = "stop"}, args, a, err);
    if (!session) return interruptSignal() != 0 ? interruptExitStatus() : ExitUsage;
    ReaderEngine& engine = *session->engine;
    engine.onlyLogger = a.device;

    enum class Phase { Waiting, Stopping, ReadingBack, Done, Failed } phase = Phase::Waiting;
    bool wasRunning = false;
    std::string failure;
    // Beside the session's own (lastStatus, the status line of --verbose), heard first.
    Subscriptions handlers;
    handlers.on(engine.events.onCheckMissionComplete, [&] {
        const DecodedStatus st = summarizeStatus(engine.images);
        if (phase == Phase::Waiting) {
            wasRunning = st.missionRunning;
            if (!wasRunning) {
                phase = Phase::Done;
                return;
            }
            phase = Phase::Stopping;
            engine.stopCurrentMission(); // runs at once
        } else if (phase == Phase::ReadingBack) {
            phase = st.missionRunning ? Phase::Failed : Phase::Done;
            if (st.missionRunning) failure = "the mission is still running";
        }
    });
    handlers.on(engine.events.onStopMissionComplete, [&] {
        phase = Phase::ReadingBack;
        engine.checkMission();
    });
    handlers.on(engine.events.onCommsStatus, [&](const std::string& text) {
        if (phase == Phase::Stopping && text.rfind("Error stopping mission", 0) == 0) {
            phase = Phase::Failed;
            failure = text;
        }
    });
    handlers.on(engine.events.onReadError, [&](DeviceStatus) {
        phase = Phase::Failed;
        failure = session->failureText();
    });
    handlers.on(engine.events.onThermochronDisconnected, [&] {
        if (phase != Phase::Waiting && phase != Phase::Done) {
            phase = Phase::Failed;
            failure = "logger removed: " + session->failureText();
        }
    });

    if (!session->start()) {
        err << "frostwick-cli: " << session->failureText() << '\n';
        return ExitDevice;
    }
    const bool found = session->runUntil([&] { return phase != Phase::Waiting; }, WaitForLoggerMs);
    if (found)
        session->runUntil([&] { return phase == Phase::Done || phase == Phase::Failed; }, 60000);
    const std::string id = engine.thermochronId();
    const DecodedStatus st = summarizeStatus(engine.images);
    engine.stopCommunicating(true);
    if (interruptSignal() != 0) {
        err << "frostwick-cli: stop interrupted"
            << (phase == Phase::Waiting ? "" : " (the mission may have stopped)") << '\n';
        return interruptExitStatus();
    }
    if (phase != Phase::Done) {
        err << "frostwick-cli: stop failed: "
            << (failure.empty() ? session->failureText() : failure) << '\n';
        return ExitDevice;
    }
    out << id << " (" << partNumber(engine.getType())
        << "): " << (wasRunning ? "mission stopped" : "no mission running") << ", "
        << st.missionCount << " samples\n";
    if (wasRunning) recordLoggerAction("stop", id, {}, err);
    return ExitOk;
}

} // namespace fw::cli
