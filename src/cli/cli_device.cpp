#include "cli/cli_device.h"

#include "cli/cli_interrupt.h"
#include "core/log_sinks.h"
#include "core/translate.h"
#include "onewire/adapter_access.h"
#include "onewire/port_setup.h"
#include "sim/sim_port.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace fw::cli {

std::unique_ptr<DeviceSession> openDeviceSession(const std::string& portName, std::string& error) {
    auto spec = onewire::parsePortName(portName, &error);
    if (!spec) return nullptr;
    auto s = std::make_unique<DeviceSession>();
    s->spec = *spec;
    s->provider = std::make_shared<onewire::PortProvider>();
    s->network = sim::preparePort(*s->provider, *spec, error);
    if (!error.empty()) return nullptr;
    s->time = std::make_shared<VirtualTimers>();
    if (s->network) {
        // The network's clock stands still and moves with the engine's clock.
        s->network->followWallClock(false);
        auto net = s->network;
        s->time->onTimePassed = [net](uint64_t ms) { net->advance(double(ms) / 1000.0); };
    } else {
        s->time->onTimePassed = [](uint64_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
    }
    s->engine = std::make_unique<ReaderEngine>(s->provider, s->time);
    auto* session = s.get();
    s->handlers.on(s->engine->events.onCommsStatus, [session](const std::string& text) {
        session->lastStatus = text;
        FW_LOG(log::Tag::Reader, log::Level::Info, text);
    });
    if (s->network) {
        auto net = s->network;
        s->engine->events.busTimeSource = [net] { return net->busTimeMicros(); };
    }
    s->engine->bindDriver();
    onewire::selectPort(*s->engine, *spec);
    return s;
}

bool DeviceSession::start() {
    if (!engine->startCommunicating()) return false;
    runUntil([&] { return engine->engineMode != EngineMode::OpenPort; }, 2000);
    return engine->isRunning();
}

bool DeviceSession::runUntil(const std::function<bool()>& done, uint64_t limitMs) {
    // A signal noted by an InterruptScope ends the wait too (done() is then false).
    return time->runUntil([&] { return done() || !engine->isRunning() || interruptSignal() != 0; },
                          limitMs) &&
           done();
}

std::vector<std::string> DeviceSession::listLoggers() {
    std::vector<std::string> found;
    searchFailed = false;
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        std::string rom;
        DeviceStatus status = engine->findFirstFamily(family, rom);
        while (status == DeviceStatus::Success) {
            found.push_back(rom);
            status = engine->findNextFamily(family, rom);
        }
        if (engine->lastSearchFailed()) {
            searchFailed = true;
            break;
        }
    }
    return found;
}

std::string DeviceSession::searchFailure() const {
    if (!searchFailed) return {};
    onewire::PortSpec port = spec;
    if (port.kind == onewire::PortKind::Usb) { // the adapter the scan found
        port.scanUsb = false;
        port.portNum = engine->portNum;
    }
    return translate("The search of the 1-Wire network failed part way; the list of loggers is "
                     "not complete. Port: ",
                     "RSSearchFailedPartWay") +
           onewire::portName(port);
}

std::string DeviceSession::adapterFailure() const {
    if (engine->portType != onewire::PortTypeUsb ||
        !engine->layer().stoppedAnswering(engine->portType, engine->portNum))
        return {};
    return translate("The USB 1-Wire adapter stopped answering; unplug it and plug it in again. "
                     "Port: ",
                     "RSAdapterUsbNoAnswer") +
           "usb:" + std::to_string(engine->portNum);
}

std::string DeviceSession::failureText() const {
    std::string failure = adapterFailure();
    if (failure.empty() && engine->portType == onewire::PortTypeUsb) {
        // A USB adapter this user may not open: what to do about it, not "not found".
        const auto nodes = onewire::listAdapterNodes();
        for (const auto& n : nodes)
            if (n.kind == onewire::AdapterNode::Kind::Usb && !n.mayOpen)
                return onewire::checkAdapterAccess(onewire::PortTypeUsb,
                                                   static_cast<int16_t>(n.usbPort))
                           .message +
                       "\n" + onewire::adapterReport(nodes);
    }
    return failure.empty() ? lastStatus : failure;
}

bool parseDeviceArgs(std::span<const std::string> args, DeviceArgs& parsed, bool allowOutput,
                     bool allowJson, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& slot) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            if (!slot.empty()) {
                error = a + " given twice";
                return false;
            }
            slot = args[++i];
            return true;
        };
        if (a == "--port") {
            if (!value(parsed.port)) return false;
        } else if (a == "--device") {
            if (!value(parsed.device)) return false;
        } else if (allowOutput && a == "-o") {
            if (!value(parsed.output)) return false;
        } else if (allowJson && a == "--json") {
            parsed.json = true;
        } else if (a == "--verbose") {
            parsed.verbose = true;
        } else if (a == "--trace") {
            parsed.trace = true;
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    if (parsed.port.empty()) {
        error = "--port is required";
        return false;
    }
    if (allowOutput && parsed.output.empty()) {
        error = "-o FILE is required";
        return false;
    }
    return true;
}

std::unique_ptr<DeviceSession> openVerbSession(const DeviceVerb& verb,
                                               std::span<const std::string> args,
                                               DeviceArgs& parsed, std::ostream& err) {
    std::string error;
    if (!parseDeviceArgs(args, parsed, verb.output, verb.json, error)) {
        err << "frostwick-cli " << verb.name << ": " << error << '\n';
        return nullptr;
    }
    if (!verb.device && !parsed.device.empty()) {
        err << "frostwick-cli " << verb.name << ": --device is not used by " << verb.name << '\n';
        return nullptr;
    }
    std::unique_ptr<log::ScopedSink> logToErr;
    if (parsed.verbose || parsed.trace) {
        logToErr = std::make_unique<log::ScopedSink>(std::make_shared<log::StreamSink>(err));
        log::setLevel(parsed.verbose ? log::Level::Verbose : log::Level::Off);
        if (parsed.trace) log::setLevel(log::Tag::Wire, log::Level::Trace);
        log::writef(log::Tag::Cli, log::Level::Verbose, "%.*s on port %s", int(verb.name.size()),
                    verb.name.data(), parsed.port.c_str());
    }
    auto session = openDeviceSession(parsed.port, error);
    if (!session) {
        err << "frostwick-cli: " << error << '\n';
        return nullptr;
    }
    session->logToErr = std::move(logToErr);
    return session;
}

} // namespace fw::cli
