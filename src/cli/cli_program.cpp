/*
 * Runs the program, restart and set-offset verbs. Each verb splits its own options from the device
 * arguments with splitOptions and checks what it can before touching a device. It then opens a
 * session and finds the logger with findLogger. program and restart refuse a logger on a mission.
 * Writes go through a MissionWriter, and every verb ends in report, which stops communication,
 * prints the outcome and records the action, its old and new values and the reason in the audit
 * trail. program lays the given options over the saved mission settings and checks them against
 * the found logger's model before anything is written.
 */
#include "cli/cli_program.h"

#include "cli/cli_device.h"
#include "cli/cli_evidence.h"
#include "cli/cli_interrupt.h"
#include "cli/json_text.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "evidence/workstation.h"
#include "reader/mission_request.h"
#include "reader/mission_writer.h"
#include "thermochron/description_slots.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"
#include "thermochron/status_decoding.h"
#include "thermochron/thermochron_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace fw::cli {

namespace {

// The bound applies on both sides of zero. It is compared with 1e-9 of slack, so a parsed 2.0 or
// -2.0 is accepted.
constexpr double MaxOffsetC = 2.0;

// Options a verb takes beyond the device arguments: each takes a value unless `flag`.
struct Option {
    // Matched exactly against a whole argument.
    std::string_view name;
    // A flag takes no value, and its take gets an empty string.
    bool flag;
    // Stores the value and returns true, or sets error and returns false.
    std::function<bool(const std::string& value, std::string& error)> take;
};

// Splits `args` into the verb's own options (handed to their `take`) and the device
// arguments. False with `error` set on a bad value or a missing one.
bool splitOptions(std::span<const std::string> args, std::span<const Option> options,
                  std::vector<std::string>& deviceArgs, std::string& error) {
    // Counts uses of each option so a repeat is refused. --desc is exempt because it may be given
    // once per description.
    std::map<std::string_view, int> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Option* option = nullptr;
        // Anything not matched, including unknown dashed arguments, is passed on to the device
        // parser.
        for (const Option& o : options)
            if (o.name == args[i]) option = &o;
        if (!option) {
            deviceArgs.push_back(args[i]);
            continue;
        }
        if (option->name != "--desc" && seen[option->name]++ > 0) {
            error = args[i] + " given twice";
            return false;
        }
        std::string value;
        if (!option->flag) {
            if (i + 1 >= args.size()) {
                error = args[i] + " needs a value";
                return false;
            }
            // The next argument is taken as the value even if it starts with dashes.
            value = args[++i];
        }
        if (!option->take(value, error)) return false;
    }
    return true;
}

// The whole text must parse: "", "12x" and " 12" give nullopt, while "-1" is accepted.
std::optional<int64_t> wholeNumber(const std::string& text) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Empty text is refused first, because strtod on "" stops at the start and would pass the end test
// as 0. Infinity and NaN are refused by isfinite.
std::optional<double> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The lambda keeps a reference to slot, so slot must outlive the returned function.
std::function<bool(const std::string&, std::string&)> intoWhole(const char* name,
                                                                std::optional<int64_t>& slot) {
    return [name, &slot](const std::string& v, std::string& error) {
        slot = wholeNumber(v);
        if (!slot) error = std::string(name) + " needs a whole number, not \"" + v + "\"";
        return slot.has_value();
    };
}

std::function<bool(const std::string&, std::string&)> intoDecimal(const char* name,
                                                                  std::optional<double>& slot) {
    return [name, &slot](const std::string& v, std::string& error) {
        slot = decimal(v);
        if (!slot) error = std::string(name) + " needs a number, not \"" + v + "\"";
        return slot.has_value();
    };
}

// "2026-12-24T18:30" (local time) as a device date-time.
std::optional<double> startTime(const std::string& text) {
    int y, mo, d, h, mi;
    char tail;
    // A sixth conversion succeeds only when text follows the minutes, so "2026-12-24T18:30Z" gives
    // 6 and is refused. Seconds stay 0 from the zeroed CivilDateTime.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5)
        return std::nullopt;
    CivilDateTime civil{};
    civil.year = y, civil.month = mo, civil.day = d, civil.hour = h, civil.minute = mi;
    return encodeDateTime(civil);
}

// One decimal place, as used in messages and in the audit trail's JSON numbers.
std::string celsiusText(double c) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", c);
    return text;
}

// A device verb's logger: the session started and the registers of the logger (the one named
// by --device, else the first found) read and decoded. Returns ExitOk, or the exit status
// after the message.
int findLogger(DeviceSession& session, const std::string& device, std::ostream& err) {
    // The logger filter is set before start so the search is limited from the first scan.
    ReaderEngine& engine = *session.engine;
    engine.onlyLogger = device;
    bool found = false, readError = false;
    Subscriptions handlers;
    // Both handlers write to locals, so they are cleared right after the wait, before those locals
    // go out of scope.
    handlers.on(engine.events.onCheckMissionComplete, [&] { found = true; });
    handlers.on(engine.events.onReadError, [&](DeviceStatus) { readError = true; });
    if (!session.start()) {
        err << "frostwick-cli: " << session.failureText() << '\n';
        return ExitDevice;
    }
    // Stops at the first logger found, a read error, or WaitForLoggerMs.
    session.runUntil([&] { return found || readError; }, WaitForLoggerMs);
    handlers.clear();
    // An interrupt is checked before found, so Ctrl-C during the search reports as an interruption
    // rather than as not found.
    if (interruptSignal() != 0) {
        engine.stopCommunicating(true);
        err << "frostwick-cli: interrupted before anything was written\n";
        return interruptExitStatus();
    }
    if (!found) {
        engine.stopCommunicating(true);
        // The session's own failure text is used after a read error or when no device was named.
        // Otherwise the message names the missing logger.
        err << "frostwick-cli: "
            << (readError || device.empty() ? session.failureText()
                                            : "logger " + device + " not found")
            << '\n';
        return ExitDevice;
    }
    return ExitOk;
}

// A logger on a mission is stopped (and downloaded) by the user first: true after saying so.
bool onMission(DeviceSession& session, std::string_view verb, std::ostream& err) {
    ReaderEngine& engine = *session.engine;
    // Decodes the registers findLogger read, so it must follow a successful findLogger.
    if (!summarizeStatus(engine.images).missionRunning) return false;
    engine.stopCommunicating(true);
    err << "frostwick-cli " << verb << ": " << engine.thermochronId()
        << " is on a mission: download it and stop it first (frostwick-cli stop); nothing "
           "was written\n";
    return true;
}

// Ends the session and reports a write's outcome; the audit trail gets `action` with
// `changes` (JSON members: old and new values) and the user's reason.
int report(DeviceSession& session, const WriteOutcome& o, const std::string& what,
           std::ostream& out, std::ostream& err, const std::string& action,
           const std::string& changes = {}, const std::string& reason = {}) {
    ReaderEngine& engine = *session.engine;
    const std::string id = engine.thermochronId();
    // Id and type are read before stopCommunicating, while the engine still holds the logger.
    const int code = engine.getType();
    engine.stopCommunicating(true);
    if (!o.ok) {
        err << "frostwick-cli: " << id << ": " << o.message << '\n';
        return ExitDevice;
    }
    out << id << " (" << partNumber(code) << "): " << what;
    if (session.network) {
        char bus[48];
        // busMicros is in microseconds, so 12345 prints as "bus time 12.3 ms".
        std::snprintf(bus, sizeof bus, ", bus time %.1f ms", o.busMicros / 1000.0);
        out << bus;
    }
    out << '\n';
    JsonObject details;
    details.text("result", what);
    if (!changes.empty()) details.raw("changes", changes);
    // Every action but set_offset also sets the logger's clock, so the trail records this
    // computer's zone and UTC offset.
    if (action != "set_offset") {
        // The logger's clock was set to this computer's time: the zone it runs on from now.
        const evidence::WorkstationTime now = evidence::workstationTimeNow();
        details.text("clock_set_to", "local time")
            .text("time_zone", now.timeZone)
            .number("utc_offset_minutes", now.utcOffsetMinutes);
    }
    recordLoggerAction(action, id, details.str(), err, reason);
    return ExitOk;
}

// The bus-time callback captures its own copy of the network handle rather than the session.
MissionWriter makeWriter(DeviceSession& session) {
    MissionWriter writer(*session.engine);
    if (session.network) {
        auto net = session.network;
        writer.busTime = [net] { return net->busTimeMicros(); };
    }
    return writer;
}

} // namespace

// Fills `parsed` through references captured by the option lambdas, then checks values that need
// no logger. A repeated --rollover or --no-rollover is refused by splitOptions.
bool parseProgramArgs(std::span<const std::string> args, ProgramArgs& parsed, std::string& error) {
    // References, not a structured binding: the options' lambdas capture them.
    auto &rate = parsed.rate, &resolution = parsed.resolution, &delay = parsed.delay,
         &onAlarm = parsed.onAlarm;
    auto &low = parsed.low, &high = parsed.high;
    auto& unit = parsed.unit;
    auto& rollover = parsed.rollover;
    auto& descriptions = parsed.descriptions;
    std::optional<std::string> startAt, preset;
    // Builds a take that stores the value as given and never fails.
    auto text = [](std::optional<std::string>& slot) {
        return [&slot](const std::string& v, std::string&) {
            slot = v;
            return true;
        };
    };
    const Option options[] = {
        {"--rate", false, intoWhole("--rate", rate)},
        {"--unit", false, text(unit)},
        {"--resolution", false, intoWhole("--resolution", resolution)},
        {"--delay", false, intoWhole("--delay", delay)},
        {"--start-at", false, text(startAt)},
        {"--start-on-alarm", false, intoWhole("--start-on-alarm", onAlarm)},
        {"--rollover", true,
         [&](const std::string&, std::string& e) {
             // rollover starts unset, so only the opposite flag having been given makes this a
             // conflict.
             if (rollover == false) e = "--rollover and --no-rollover are exclusive";
             rollover = true;
             return e.empty();
         }},
        {"--no-rollover", true,
         [&](const std::string&, std::string& e) {
             if (rollover == true) e = "--rollover and --no-rollover are exclusive";
             rollover = false;
             return e.empty();
         }},
        {"--low", false, intoDecimal("--low", low)},
        {"--high", false, intoDecimal("--high", high)},
        {"--preset", false, text(preset)},
        {"--desc", false,
         [&](const std::string& v, std::string&) {
             descriptions.push_back(v);
             return true;
         }},
        {"--reason", false, text(parsed.reason)},
    };
    auto usage = [&](const std::string& message) {
        error = message;
        return false;
    };
    // Values are checked only after every option is split, so a bad value in one option is found
    // before range rules between options.
    if (!splitOptions(args, options, parsed.deviceArgs, error)) return false;
    if (unit && *unit != "minute" && *unit != "second")
        return usage("--unit is minute or second, not \"" + *unit + "\"");
    if (resolution && *resolution != 8 && *resolution != 11)
        return usage("--resolution is 8 or 11 (bits), not " + std::to_string(*resolution));
    // At most one way of delaying the start may be given.
    if (int(delay.has_value()) + int(startAt.has_value()) + int(onAlarm.has_value()) > 1)
        return usage("--delay, --start-at and --start-on-alarm are exclusive");
    // Stores the parsed moment in parsed.startMoment as it tests it.
    if (startAt && !(parsed.startMoment = startTime(*startAt)))
        return usage("--start-at needs a local date and time as YYYY-MM-DDTHH:MM, not \"" +
                     *startAt + "\"");
    // A preset replaces the VaccineFridge default. An unknown name leaves limits empty and is
    // refused here, so limits is always set after success.
    if (preset && !(parsed.limits = limitPreset(*preset)))
        return usage("--preset is food, vaccine or freezer, not \"" + *preset + "\"");
    return true;
}

int runProgram(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    ProgramArgs parsed;
    std::string error;
    auto usage = [&](const std::string& message) {
        err << "frostwick-cli program: " << message << '\n';
        return ExitUsage;
    };
    if (!parseProgramArgs(args, parsed, error)) return usage(error);
    // The reason is required before any device is opened.
    if (!parsed.reason && reasonRequired())
        return usage("the settings ask for a reason with every change of alarm limits: give "
                     "--reason TEXT");
    const auto &rate = parsed.rate, &resolution = parsed.resolution, &delay = parsed.delay,
               &onAlarm = parsed.onAlarm;
    const auto &low = parsed.low, &high = parsed.high;
    const auto& unit = parsed.unit;
    const auto& rollover = parsed.rollover;
    const auto& descriptions = parsed.descriptions;
    const auto& startMoment = parsed.startMoment;
    const auto& limits = parsed.limits;
    const auto& deviceArgs = parsed.deviceArgs;

    // What the Settings tab would start with, then what was given.
    const ThermochronOptions userOptions = loadUserOptions();
    const std::filesystem::path settingsPath = userSettingsPath();
    // With no settings path, an empty IniFile gives loadMissionSettings its defaults.
    const IniFile ini = settingsPath.empty() ? IniFile() : IniFile(settingsPath);
    MissionRequest request = loadMissionSettings(ini);
    // Clamped to -1 through 16777216 before narrowing to int.
    if (rate) request.sampleRate = int(std::clamp<int64_t>(*rate, -1, 1 << 24));
    if (unit) request.seconds = *unit == "second";
    if (rollover) request.rollover = *rollover;
    // Each line sets the delay type and its value together. parseProgramArgs allows only one of
    // the three.
    if (delay) request.delayType = DelayType::Duration, request.delayMinutes = *delay;
    if (onAlarm) request.delayType = DelayType::OnAlarm, request.delayMinutes = *onAlarm;
    if (startMoment) request.delayType = DelayType::FixedStart, request.startAt = *startMoment;
    DescriptionSlots slots;
    // A memory structure that fails to parse falls back to the default slots.
    if (!slots.stringToSlots(userOptions.memoryStructure)) slots = DescriptionSlots();
    int slotsInUse = 0;
    for (int n = 1; n <= slots.numberSlots(); ++n)
        if (slots.slot(n).inUse()) ++slotsInUse;
    // More --desc texts than slots in use is refused before the device is opened.
    if (int(descriptions.size()) > slotsInUse)
        return usage("--desc given " + std::to_string(descriptions.size()) +
                     " times: the memory structure has " + std::to_string(slotsInUse) +
                     " description slot(s)");

    DeviceArgs a;
    auto session = openVerbSession({.name = "program"}, deviceArgs, a, err);
    if (!session) return ExitUsage;
    // Interrupts are handled by the scope for the rest of the function.
    const InterruptScope interruptible;
    if (const int status = findLogger(*session, a.device, err); status != ExitOk) return status;
    if (onMission(*session, "program", err)) return ExitRefused;
    ReaderEngine& engine = *session->engine;
    const int code = engine.getType();

    // Refusals: nothing has been written yet.
    auto refuse = [&](const std::string& sentence) {
        engine.stopCommunicating(true);
        err << "frostwick-cli program: " << sentence << '\n';
        return ExitRefused;
    };
    // Resolution and limit ranges depend on the found logger's model, so they are checked only
    // here.
    const MissionRanges ranges = missionRanges(code);
    if (resolution == 11 && !ranges.resolutionChoice)
        return refuse("Resolution: the " + std::string(partNumber(code)) +
                      " takes 8-bit samples only.");
    if (resolution) request.highResolution = *resolution == 11;
    // For a model taking -40 to 85 °C, --low -45 is refused with a sentence naming both ends.
    for (auto [given, name] : {std::pair{low, "Low limit"}, std::pair{high, "High limit"}})
        if (given && (*given < rangeMinC(code) || *given > rangeMaxC(code)))
            return refuse(std::string(name) + " " + celsiusText(*given) +
                          " \xC2\xB0"
                          "C: the " +
                          std::string(partNumber(code)) + " takes " + celsiusText(rangeMinC(code)) +
                          " to " + celsiusText(rangeMaxC(code)) +
                          " \xC2\xB0"
                          "C.");
    // A limit not given comes from the preset, or from VaccineFridge when no preset was given.
    request.lowCount = tempCToCount(code, low.value_or(limits->lowC));
    request.highCount = tempCToCount(code, high.value_or(limits->highC));
    const double now = nowLocal();
    // checkMission returns an empty string when the request fits the model at this moment.
    if (const std::string why = checkMission(request, code, now); !why.empty()) return refuse(why);

    std::vector<uint8_t> descBytes;
    // descBytes stays empty when no --desc was given.
    if (!descriptions.empty()) descBytes = MissionWriter::packDescriptions(slots, descriptions);
    MissionWriter writer = makeWriter(*session);
    // The limits the logger had and those it gets, in °C as the logger stores them.
    const DecodedStatus before = summarizeStatus(engine.images);
    const auto limitsJson = [code](int lowCount, int highCount) {
        return JsonObject()
            .raw("low_c", celsiusText(countToC(lowCount, code, 0, 0, 0, 0, false)))
            .raw("high_c", celsiusText(countToC(highCount, code, 0, 0, 0, 0, false)))
            .str();
    };
    JsonObject changes;
    changes.raw("alarm_limits",
                JsonObject()
                    .raw("old", limitsJson(before.lowThreshold, before.highThreshold))
                    .raw("new", limitsJson(request.lowCount, request.highCount))
                    .str());
    if (!descriptions.empty()) {
        JsonArray texts;
        for (const std::string& d : descriptions)
            texts.text(d);
        changes.raw("descriptions", JsonObject().raw("new", texts.str()).str());
    }
    // The moment used for checkMission is also passed to the settings, so what is written is what
    // was checked.
    const WriteOutcome o = writer.program(missionSettings(request, now), descBytes);
    // The sample rate shown is the one requested, with its unit.
    std::string what = "mission started, sample rate " + std::to_string(request.sampleRate) +
                       (request.seconds ? " s" : " min");
    return report(*session, o, what, out, err, "program", changes.str(),
                  parsed.reason.value_or(""));
}

int runRestart(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    DeviceArgs a;
    auto session = openVerbSession({.name = "restart"}, args, a, err);
    if (!session) return ExitUsage;
    const InterruptScope interruptible;
    if (const int status = findLogger(*session, a.device, err); status != ExitOk) return status;
    if (onMission(*session, "restart", err)) return ExitRefused;
    MissionWriter writer = makeWriter(*session);
    const WriteOutcome o = writer.restart();
    // The rate shown is decoded from the engine's registers after the restart.
    const DecodedStatus st = summarizeStatus(session->engine->images);
    return report(*session, o,
                  "mission restarted, sample rate " + std::to_string(st.sampleRate) +
                      (st.sampleRateSeconds ? " s" : " min"),
                  out, err, "restart");
}

int runSetOffset(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::optional<double> offset;
    std::optional<std::string> reason;
    const Option options[] = {{"--offset", false, intoDecimal("--offset", offset)},
                              {"--reason", false, [&](const std::string& v, std::string&) {
                                   reason = v;
                                   return true;
                               }}};
    std::vector<std::string> deviceArgs;
    std::string error;
    if (!splitOptions(args, options, deviceArgs, error)) {
        err << "frostwick-cli set-offset: " << error << '\n';
        return ExitUsage;
    }
    if (!offset) {
        err << "frostwick-cli set-offset: --offset is required\n";
        return ExitUsage;
    }
    // The reason is required before the range check and before any device is opened.
    if (!reason && reasonRequired()) {
        err << "frostwick-cli set-offset: the settings ask for a reason with every change of "
               "the logger's settings: give --reason TEXT\n";
        return ExitUsage;
    }
    // Out of range is refused with exit 1 before a device is opened, unlike the model checks in
    // program.
    if (*offset < -MaxOffsetC - 1e-9 || *offset > MaxOffsetC + 1e-9) {
        err << "frostwick-cli set-offset: Offset " << celsiusText(*offset)
            << " \xC2\xB0"
               "C: the offset must be -2.0 to 2.0 \xC2\xB0"
               "C.\n";
        return ExitRefused;
    }
    DeviceArgs a;
    auto session = openVerbSession({.name = "set-offset"}, deviceArgs, a, err);
    if (!session) return ExitUsage;
    const InterruptScope interruptible;
    if (const int status = findLogger(*session, a.device, err); status != ExitOk) return status;
    // The offset page as read from the logger before the write (null: none stored).
    const std::optional<double> old = readOffsetBlock(userPage14(session->engine->images));
    MissionWriter writer = makeWriter(*session);
    const WriteOutcome o = writer.writeOffset(*offset);
    const std::string changes =
        JsonObject()
            .raw("offset_c", JsonObject()
                                 .raw("old", old ? celsiusText(*old) : std::string("null"))
                                 .raw("new", celsiusText(*offset))
                                 .str())
            .str();
    return report(*session, o,
                  "offset " + celsiusText(*offset) +
                      " \xC2\xB0"
                      "C stored",
                  out, err, "set_offset", changes, reason.value_or(""));
}

} // namespace fw::cli
