#pragma once
// What the device verbs (scan, download, stop) share: the port named by --port opened for
// the reader engine, and the engine's clock.
//
// Clock: the engine always runs on VirtualTimers. On a simulated port nothing waits: the
// clock jumps straight to the next timer expiry and the simulated network's time follows it,
// so a download runs as fast as the work allows and the loggers still see the time pass that
// the engine's waits (conversion delays, timer intervals) stand for. On a real adapter every
// step of the clock is slept for real, so the adapter sees the very pacing the desktop
// program gives it.

#include "core/log.h"
#include "onewire/port_name.h"
#include "reader/engine_timer.h"
#include "reader/reader_engine.h"
#include "sim/sim_network.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::cli {

struct DeviceSession {
    // --verbose/--trace: the log on standard error while the session lasts (first, so that it
    // goes last).
    std::unique_ptr<log::ScopedSink> logToErr;
    onewire::PortSpec spec;
    std::shared_ptr<onewire::PortProvider> provider;
    std::shared_ptr<sim::SimNetwork> network; // set for a simulated port
    std::shared_ptr<VirtualTimers> time;
    std::unique_ptr<ReaderEngine> engine;
    std::string lastStatus; // the engine's last status text
    Subscriptions handlers; // the session's own: lastStatus and the log

    // Starts the engine and runs it until it waits for a logger; false (with the engine's
    // status in lastStatus) when no reader answers.
    bool start();
    // Runs the engine until `done` holds, the engine stops, `limitMs` of engine time pass or
    // a signal arrives within an InterruptScope (cli_interrupt.h).
    bool runUntil(const std::function<bool()>& done, uint64_t limitMs);
    // Registration texts of every logger on the network (DS1921 family first). When a search
    // pass failed part way, searchFailed is set and the list holds only the loggers found
    // before the failure.
    std::vector<std::string> listLoggers();
    bool searchFailed = false; // the last listLoggers ended on a failed search
    // A sentence naming the adapter when it stopped answering; else empty.
    std::string adapterFailure() const;
    // A sentence naming the port when the last listLoggers ended on a failed search; else
    // empty.
    std::string searchFailure() const;
    // What went wrong, for the last line: adapterFailure() when there is one, else what to do
    // about a USB adapter this user may not open, else lastStatus.
    std::string failureText() const;
};

// Opens the port `portName`; null with `error` set when the name or its network file is bad.
std::unique_ptr<DeviceSession> openDeviceSession(const std::string& portName, std::string& error);

// Common arguments of the device verbs: --port P (required), --device R, --verbose, --trace,
// and the extra options a verb accepts.
struct DeviceArgs {
    std::string port;
    std::string device;
    std::string output;
    bool json = false;
    bool verbose = false; // the engine's status lines (and sessions opened) on standard error
    bool trace = false;   // every adapter exchange on standard error
};
// Returns false with `error` set on a bad command line. `allowOutput`: -o FILE is accepted,
// `allowJson`: --json is.
bool parseDeviceArgs(std::span<const std::string> args, DeviceArgs& parsed, bool allowOutput,
                     bool allowJson, std::string& error);

// What a device verb accepts beyond --port.
struct DeviceVerb {
    std::string_view name; // as typed: "scan", "download", ...
    bool output = false;   // -o FILE (then required)
    bool json = false;     // --json
    bool device = true;    // --device R
};
// Parses a device verb's command line into `parsed` and opens its port. Null when either
// fails, with the message written to `err`; the verb then exits with ExitUsage. With --verbose
// or --trace the session's log goes to `err` (the standard output is left as it is).
std::unique_ptr<DeviceSession> openVerbSession(const DeviceVerb& verb,
                                               std::span<const std::string> args,
                                               DeviceArgs& parsed, std::ostream& err);

// An engine-time limit for waiting for a logger to appear.
inline constexpr uint64_t WaitForLoggerMs = 5000;

} // namespace fw::cli
