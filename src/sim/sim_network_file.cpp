/*
 * Reads a JSON description of simulated loggers into a SimNetwork. Each read helper looks up one
 * member, treats an absent or null member as its fallback, and throws a Bad carrying a dotted path
 * such as loggers[2].mission.start when the type or the range is wrong. loadNetworkDescription
 * first turns every logger into a checked LoggerPlan and totals the samples the missions will
 * replay. Only then does it add the loggers, removing the ones already added if a later step
 * fails. fromJson and fromFile wrap it: on failure they return null, set the error text and log
 * it.
 */
#include "sim/sim_network_file.h"

#include "core/crc.h"
#include "core/log.h"
#include "core/registration.h"
#include "core/translate.h"
#include "sim/sim_time.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace fw::sim {

namespace {

using nlohmann::json;

// Input beyond 32 << 20 bytes (32 MiB) is refused, both here and while fromFile reads the file.
constexpr size_t MaxFileBytes = 32u << 20;
constexpr size_t MaxLoggers = 1000;
// At most 1 << 20 values in one temperatures_c or humidities_rh list.
constexpr size_t MaxSamples = 1u << 20;
// Recorded missions are replayed sample by sample; keep a file's replay bounded.
constexpr int64_t MaxReplaySamples = 4'000'000;

struct Bad {
    std::string text;
};

// Every check throws instead of returning a status, so the readers can nest freely and
// loadNetworkDescription catches the one Bad at the top.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw Bad{where + ": " + what};
}

const json* member(const json& obj, const char* name) {
    const auto it = obj.find(name);
    // A member set to null counts as absent, so the reader uses its fallback for it.
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

double number(const json& obj, const char* name, const std::string& where, double lo, double hi,
              double fallback) {
    const json* v = member(obj, name);
    if (!v) return fallback;
    if (!v->is_number()) fail(where + "." + name, "a number is expected");
    const double d = v->get<double>();
    // Non-finite values are refused along with anything outside [lo, hi]; both bounds are
    // inclusive.
    if (!std::isfinite(d) || d < lo || d > hi) fail(where + "." + name, "out of range");
    return d;
}

std::optional<double> optNumber(const json& obj, const char* name, const std::string& where,
                                double lo, double hi) {
    if (!member(obj, name)) return std::nullopt;
    // The fallback 0 is never returned here, because the member is known to be present.
    return number(obj, name, where, lo, hi, 0);
}

int64_t integer(const json& obj, const char* name, const std::string& where, int64_t lo, int64_t hi,
                int64_t fallback) {
    const json* v = member(obj, name);
    if (!v) return fallback;
    if (!v->is_number_integer()) fail(where + "." + name, "a whole number is expected");
    // An unsigned value above INT64_MAX is clamped to INT64_MAX, so it fails any smaller upper
    // bound instead of wrapping to a negative number.
    const int64_t i =
        v->is_number_unsigned()
            ? (v->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v->get<uint64_t>()))
            : v->get<int64_t>();
    if (i < lo || i > hi) fail(where + "." + name, "out of range");
    return i;
}

bool flag(const json& obj, const char* name, const std::string& where, bool fallback) {
    const json* v = member(obj, name);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(where + "." + name, "true or false is expected");
    return v->get<bool>();
}

std::optional<std::string> text(const json& obj, const char* name, const std::string& where) {
    const json* v = member(obj, name);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(where + "." + name, "a text is expected");
    return v->get<std::string>();
}

std::optional<int64_t> time(const json& obj, const char* name, const std::string& where) {
    const auto s = text(obj, name, where);
    if (!s) return std::nullopt;
    const auto t = parseIsoTime(*s);
    if (!t) fail(where + "." + name, "a date and time like 2026-12-01T08:00:00 is expected");
    return *t;
}

std::vector<double> numbers(const json& obj, const char* name, const std::string& where, double lo,
                            double hi) {
    std::vector<double> out;
    const json* v = member(obj, name);
    if (!v) return out;
    if (!v->is_array()) fail(where + "." + name, "a list of numbers is expected");
    // The size is checked before reserving, so an oversized list is refused without allocating
    // room for it.
    if (v->size() > MaxSamples) fail(where + "." + name, "too many samples");
    out.reserve(v->size());
    for (const auto& x : *v) {
        if (!x.is_number()) fail(where + "." + name, "a list of numbers is expected");
        const double d = x.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            fail(where + "." + name, "a sample is out of range");
        out.push_back(d);
    }
    return out;
}

void checkObject(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "an object is expected");
}

// Starts from `base` and replaces only the members present, so a mission profile can override a
// logger profile field by field. A present excursions list replaces the inherited list entirely,
// and a non-list or one with more than 100 entries is refused.
Profile readProfile(const json& p, const std::string& where, Profile base) {
    checkObject(p, where);
    base.baseC = number(p, "base_c", where, -100, 200, base.baseC);
    base.amplitudeC = number(p, "amplitude_c", where, 0, 100, base.amplitudeC);
    base.periodHours = number(p, "period_hours", where, 0.001, 100000, base.periodHours);
    base.noiseC = number(p, "noise_c", where, 0, 50, base.noiseC);
    base.humidityRh = number(p, "humidity_rh", where, 0, 100, base.humidityRh);
    base.humidityAmplitudeRh =
        number(p, "humidity_amplitude_rh", where, 0, 100, base.humidityAmplitudeRh);
    // The range 0 to 0xFFFFFFFF keeps the cast to uint32_t exact.
    base.seed = uint32_t(integer(p, "seed", where, 0, 0xFFFFFFFFll, base.seed));
    if (const json* ex = member(p, "excursions")) {
        if (!ex->is_array() || ex->size() > 100) fail(where + ".excursions", "a list is expected");
        base.excursions.clear();
        for (size_t i = 0; i < ex->size(); ++i) {
            const std::string w = where + ".excursions[" + std::to_string(i) + "]";
            const json& e = (*ex)[i];
            checkObject(e, w);
            Excursion x;
            x.afterHours = number(e, "after_hours", w, 0, 1e6, 0);
            x.hours = number(e, "hours", w, 0, 1e6, 1);
            x.temperatureC = optNumber(e, "temperature_c", w, -100, 200);
            x.humidityRh = optNumber(e, "humidity_rh", w, 0, 100);
            base.excursions.push_back(x);
        }
    }
    return base;
}

struct LoggerPlan {
    Model model;
    std::optional<std::array<uint8_t, 8>> rom;
    int64_t clock = 0;
    std::optional<std::string> description;
    bool onBus = true;
    std::optional<int64_t> leavesAfterMinutes;
    Profile profile;
    std::optional<MissionSetup> mission;
    LoggerFaults faults;
};

// Builds a plan without touching the network; any failure throws Bad with a path under `where`,
// such as loggers[0].mission.rate_minutes.
LoggerPlan readLogger(const json& l, const std::string& where, int64_t defaultClock) {
    checkObject(l, where);
    LoggerPlan plan{};
    const auto name = text(l, "model", where);
    if (!name) fail(where + ".model", "missing");
    const auto model = modelFromName(*name);
    // The model name is cut to 40 characters in the message, so a long text does not swamp the
    // error.
    if (!model) fail(where + ".model", "unknown model \"" + name->substr(0, 40) + "\"");
    plan.model = *model;
    if (const auto reg = text(l, "registration", where)) {
        const auto bytes = registrationBytes(*reg);
        if (!bytes) fail(where + ".registration", "16 hexadecimal digits are expected");
        // The first decoded byte must be the model's family code; the CRC byte is not checked, so
        // a damaged registration can still be described.
        if ((*bytes)[0] != familyCode(*model))
            fail(where + ".registration", "the family code does not fit the model");
        plan.rom = *bytes;
    }
    plan.clock = time(l, "clock", where).value_or(defaultClock);
    plan.description = text(l, "description", where);
    plan.onBus = flag(l, "on_bus", where, true);
    if (member(l, "leaves_bus_after_minutes"))
        plan.leavesAfterMinutes = integer(l, "leaves_bus_after_minutes", where, 0, 1 << 20, 0);
    // The profile counts from the logger's clock unless a mission below moves the origin to the
    // mission start before reading the mission's own profile.
    plan.profile.origin = plan.clock;
    if (const json* p = member(l, "profile"))
        plan.profile = readProfile(*p, where + ".profile", plan.profile);

    if (const json* mj = member(l, "mission")) {
        const std::string w = where + ".mission";
        checkObject(*mj, w);
        MissionSetup m;
        const auto start = time(*mj, "start", w);
        if (!start) fail(w + ".start", "missing");
        m.start = *start;
        const bool ds1921 = isDs1921Family(*model);
        const json* minutes = member(*mj, "rate_minutes");
        const json* seconds = member(*mj, "rate_seconds");
        if (minutes && seconds) fail(w, "give rate_minutes or rate_seconds, not both");
        if (minutes) {
            // A DS1921 allows 1 to 255 minutes and the other families 1 to 0x3FFF; for example,
            // rate_minutes 10 gives rateSeconds 600.
            m.rateSeconds = int(integer(*mj, "rate_minutes", w, 1, ds1921 ? 255 : 0x3FFF, 10)) * 60;
        } else if (seconds) {
            m.rateSeconds =
                int(integer(*mj, "rate_seconds", w, 1, ds1921 ? 255 * 60 : 0x3FFF, 600));
            // For a DS1921, rate_seconds 90 is refused and 120 stands for 2 minutes; only the
            // other families keep rateInSeconds set.
            if (ds1921 && m.rateSeconds % 60 != 0)
                fail(w + ".rate_seconds", "a DS1921 samples in whole minutes");
            m.rateInSeconds = !ds1921;
        } else {
            fail(w, "rate_minutes or rate_seconds is missing");
        }
        m.startDelayMinutes =
            int(integer(*mj, "start_delay_minutes", w, 0, ds1921 ? 0xFFFF : 0xFFFFFF, 0));
        m.highResolution = flag(*mj, "high_resolution", w, false);
        m.humidityHighResolution = flag(*mj, "humidity_high_resolution", w, false);
        m.logHumidity = flag(*mj, "log_humidity", w, true);
        m.rollover = flag(*mj, "rollover", w, false);
        m.running = flag(*mj, "running", w, true);
        // When absent, samples keeps -1, the MissionSetup value meaning the length of the list; a
        // given value must be at least 1.
        m.samples = int(integer(*mj, "samples", w, 1, 1 << 24, -1));
        m.startOnAlarm = flag(*mj, "start_on_alarm", w, false);
        m.lowLimitC = optNumber(*mj, "low_limit_c", w, -100, 200);
        m.highLimitC = optNumber(*mj, "high_limit_c", w, -100, 200);
        m.humidityLowRh = optNumber(*mj, "humidity_low_limit_rh", w, 0, 100);
        m.humidityHighRh = optNumber(*mj, "humidity_high_limit_rh", w, 0, 100);
        m.temperaturesC = numbers(*mj, "temperatures_c", w, -100, 200);
        m.humiditiesRh = numbers(*mj, "humidities_rh", w, 0, 100);
        // A mission may start exactly at the logger's clock but not after it.
        if (m.start > plan.clock) fail(w + ".start", "later than the logger's clock");
        plan.profile.origin = m.start;
        // A mission profile is layered over the logger's profile with its origin at the mission
        // start. With neither profile given, the base temperature becomes the last recorded
        // sample, so the profile that follows the list starts from that value.
        if (const json* p = member(*mj, "profile"))
            plan.profile = readProfile(*p, w + ".profile", plan.profile);
        else if (!m.temperaturesC.empty() && !member(l, "profile"))
            plan.profile.baseC = m.temperaturesC.back();
        plan.mission = std::move(m);
    }

    if (const json* f = member(l, "faults")) {
        const std::string w = where + ".faults";
        checkObject(*f, w);
        plan.faults.crcErrorOnRead = int(integer(*f, "crc_error_on_read", w, 0, 1 << 30, 0));
        // A repeat count must be at least 1; without a faults object the plan keeps the
        // LoggerFaults defaults.
        plan.faults.crcErrorRepeat = int(integer(*f, "crc_error_repeat", w, 1, 1 << 30, 1));
        plan.faults.vanishAfterReads = int(integer(*f, "vanish_after_reads", w, 0, 1 << 30, 0));
        plan.faults.deadBattery = flag(*f, "dead_battery", w, false);
    }
    return plan;
}

} // namespace

// Returns an empty text on success, otherwise the translated prefix followed by the path and the
// reason; JSON parse errors arrive as std::exception.
std::string loadNetworkDescription(SimNetwork& network, std::string_view input) {
    const std::string prefix =
        translate("The simulated network description is not valid", "RSSimNetworkInvalid") + ": ";
    try {
        if (input.size() > MaxFileBytes) return prefix + "the file is too large";
        const json doc = json::parse(input.begin(), input.end());
        checkObject(doc, "file");
        const json* list = member(doc, "loggers");
        if (!list || !list->is_array()) fail("loggers", "a list of loggers is expected");
        if (list->size() > MaxLoggers) fail("loggers", "too many loggers");
        // Network time is floored to whole seconds to serve as the default logger clock.
        const int64_t now = int64_t(std::floor(network.now()));
        const int64_t defaultClock = time(doc, "clock", "file").value_or(now);
        // Network faults are built on a copy and assigned only at the end, so a failing file
        // leaves them unchanged.
        NetworkFaults netFaults = network.faults();
        if (const json* f = member(doc, "faults")) {
            checkObject(*f, "faults");
            netFaults.shortBlockEvery =
                int(integer(*f, "short_block_every", "faults", 0, 1 << 30, 0));
        }
        std::vector<LoggerPlan> plans;
        int64_t replay = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string where = "loggers[" + std::to_string(i) + "]";
            plans.push_back(readLogger((*list)[i], where, defaultClock));
            if (const auto& m = plans.back().mission) {
                // Counts samples from the mission start to the logger clock inclusive: start 0,
                // clock 3600 and rate 600 give 3600 / 600 + 1 = 7. The total over all loggers is
                // capped, and rateSeconds is at least 1 here.
                replay += (plans.back().clock - m->start) / m->rateSeconds + 1;
                if (replay > MaxReplaySamples)
                    fail(where + ".mission", "more samples than the simulation replays");
            }
        }
        // Duplicates within the file are found before anything is added; clashes with loggers
        // already on the network only show up in addLogger below.
        for (size_t i = 0; i < plans.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (plans[i].rom && plans[j].rom && *plans[i].rom == *plans[j].rom)
                    fail("loggers[" + std::to_string(i) + "].registration", "used twice");

        // Everything checked: add the loggers; a late failure takes them out again, so
        // that bad input leaves `network` as it was.
        std::vector<std::string> added;
        // Removes loggers by the registration texts collected so far, leaving the loggers that
        // were there before untouched.
        auto undo = [&] {
            for (const auto& r : added)
                network.removeLogger(r);
        };
        const double netNow = network.now();
        for (size_t i = 0; i < plans.size(); ++i) {
            LoggerPlan& p = plans[i];
            SimLogger* lg = network.addLogger(p.model, p.rom);
            if (!lg) {
                undo();
                return prefix + "loggers[" + std::to_string(i) +
                       "].registration: already on the network";
            }
            added.push_back(lg->registrationText());
            lg->profile() = p.profile;
            // Replaces the clock addLogger set, and uses the same network instant netNow for every
            // logger in the file.
            lg->setClock(double(p.clock), netNow);
            if (p.mission) {
                // recordMission reports a problem as a non-empty text; that also rolls back every
                // logger added so far.
                const std::string err = lg->recordMission(*p.mission, p.clock);
                if (!err.empty()) {
                    undo();
                    return prefix + "loggers[" + std::to_string(i) + "].mission: " + err;
                }
            }
            if (p.description) lg->writeDescription(*p.description);
            lg->faults() = p.faults;
            if (!p.onBus) network.setOnBus(lg->registrationText(), false);
            if (p.leavesAfterMinutes)
                network.leaveBusAt(lg->registrationText(),
                                   network.now() + double(*p.leavesAfterMinutes) * 60);
        }
        // Reached only when every logger was added, so network faults change together with the
        // loggers or not at all.
        network.faults() = netFaults;
        return {};
    } catch (const Bad& b) {
        return prefix + b.text;
    } catch (const std::exception& e) {
        return prefix + e.what();
    } catch (...) {
        return prefix + "unreadable";
    }
}

std::unique_ptr<SimNetwork> SimNetwork::fromJson(std::string_view json, std::string& error,
                                                 std::optional<double> start) {
    auto net = std::make_unique<SimNetwork>(start);
    error = loadNetworkDescription(*net, json);
    if (!error.empty()) {
        FW_LOG(log::Tag::Sim, log::Level::Warning, error);
        return nullptr;
    }
    // The constructor took its start from the wall clock, so following it now gives an offset near
    // zero and now() does not jump.
    if (!start) net->followWallClock(true);
    return net;
}

std::unique_ptr<SimNetwork> SimNetwork::fromFile(const std::string& path, std::string& error,
                                                 std::optional<double> start) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = translate("Could not open the simulated network description", "RSSimNetworkOpen") +
                ": " + path;
        FW_LOG(log::Tag::Sim, log::Level::Warning, error);
        return nullptr;
    }
    std::string data;
    char buf[65536];
    // Reads in 64 KiB blocks; the last partial block is still appended through gcount, although
    // read() reports failure for it. Reading stops as soon as the data passes MaxFileBytes, so a
    // huge file is never read whole.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        data.append(buf, size_t(in.gcount()));
        if (data.size() > MaxFileBytes) {
            error =
                translate("The simulated network description is not valid", "RSSimNetworkInvalid") +
                ": the file is too large";
            FW_LOG(log::Tag::Sim, log::Level::Warning, error);
            return nullptr;
        }
    }
    return fromJson(data, error, start);
}

} // namespace fw::sim
