#include "cli/cli_info.h"

#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/json_text.h"
#include "core/date_time.h"
#include "core/translate.h"
#include "store/time_anchor.h"
#include "thermochron/conversion.h"
#include "thermochron/description_slots.h"
#include "thermochron/ds1922_registers.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <memory>
#include <optional>
#include <ostream>

namespace fw::cli {

namespace {

std::string_view familyText(int family) {
    return family == FamilyDS1922 ? "0x41 (DS1922/DS1923)" : "0x21 (DS1921)";
}

// The program's message for a file that gave nothing to identify.
std::string failureMessage(const LoadResult& r, const std::string& file) {
    switch (r.outcome) {
    case LoadOutcome::Missing:
        return openFailedMessage(file);
    case LoadOutcome::EscortFile:
    case LoadOutcome::OtherExtension:
        return translate("Not a results file (.sav)", "RSNotResultsFile") + ":" + file;
    default:
        return r.message;
    }
}

// Date-times of the decoded status: ISO-like, empty when the value is no date.
// A threshold count in °C of the model (without corrections), as a JSON-safe number.
std::string thresholdC(int count, int code, bool highRes) {
    return formatNumber3(countToC(count, code, 0, 0, 0, 0, highRes));
}

// Slot 1 of the memory structure in the image's user memory.
std::string firstDescription(const ThermochronImages& images, const ThermochronOptions& options) {
    DescriptionSlots slots;
    if (!slots.stringToSlots(options.memoryStructure)) slots = DescriptionSlots();
    std::span<const uint8_t> memory = images.familyCode == FamilyDS1922
                                          ? std::span<const uint8_t>(images.ds1922.ramPages)
                                          : std::span<const uint8_t>(images.ds1921.ramPages);
    memory = memory.first(DescriptionSlots::UserMemoryLimit);
    int position = 0;
    return slots.processSlot(1, position, memory);
}

} // namespace

int runInfo(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    bool json = false;
    bool optionsEnded = false;
    std::optional<std::string> file;
    for (const std::string& a : args) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--json") {
            json = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            err << "frostwick-cli info: unknown option " << a << '\n';
            return ExitUsage;
        } else if (file) {
            err << "frostwick-cli info: one file only\n";
            return ExitUsage;
        } else {
            file = a;
        }
    }
    if (!file) {
        err << "frostwick-cli info: no file given\n";
        return ExitUsage;
    }

    auto images = std::make_unique<ThermochronImages>();
    ResultsFile resultsFile;
    resultsFile.setRegisterDecoder(decodeRegisters); // collector records carry raw registers
    const LoadResult r = resultsFile.load(*file, *images);
    if (!r.loaded()) {
        err << "frostwick-cli: " << failureMessage(r, *file) << '\n';
        return ExitBadFile;
    }

    const ResultsLayout layout = *r.layout;
    const int family = images->familyCode;
    const int code = getType(*images);
    // The details and status documents (empty when the mission does not decode).
    const ThermochronOptions options = loadUserOptions();
    const auto texts = resultsFileDetailsText(*file, options);
    // The decoded mission status. Threshold counts are 8-bit counts on both families.
    const DecodedStatus st = summarizeStatus(*images);
    const char* rateUnit = st.sampleRateSeconds ? "seconds" : "minutes";
    // The mission control register as downloaded: SUTA, start upon temperature alarm.
    const bool startOnAlarm = family == FamilyDS1922 &&
                              (images->ds1922.ramPages[ds1922::RegMissionControl] & ds1922::SUTA);
    // The logger clock's offset from UTC: recorded by the seal at the download, or assumed.
    const ClockAnchor anchor = clockAnchorOf(*file);
    const std::string drift =
        anchor.driftSeconds ? std::to_string(*anchor.driftSeconds) : std::string("null");
    if (json) {
        out << JsonObject()
                   .text("file", *file)
                   .text("layout", layoutName(layout))
                   .number("size", static_cast<long long>(layoutSize(layout)))
                   .number("family", family)
                   .text("registration", r.registration)
                   .number("model_code", code)
                   .text("part_number", partNumber(code))
                   .text("model_name", modelName(code))
                   .text("clock", jsonDateTime(st.clock))
                   .boolean("mission_running", st.missionRunning)
                   .number("sample_rate", st.sampleRate)
                   .text("sample_rate_unit", rateUnit)
                   .text("mission_start", jsonDateTime(st.missionStart))
                   .number("mission_samples", st.missionCount)
                   .number("device_samples", st.deviceCount)
                   .boolean("rollover_enabled", st.rolloverEnabled)
                   .boolean("rollover_occurred", st.rolloverOccurred)
                   .number("high_threshold", st.highThreshold)
                   .raw("high_threshold_c", thresholdC(st.highThreshold, code, false))
                   .number("low_threshold", st.lowThreshold)
                   .raw("low_threshold_c", thresholdC(st.lowThreshold, code, false))
                   .number("start_delay", st.missionDelay)
                   .boolean("high_resolution", st.highResolution)
                   .text("description", firstDescription(*images, options))
                   .boolean("start_on_alarm", startOnAlarm)
                   .number("clock_offset_minutes", anchor.offsetMinutes)
                   .raw("clock_drift_seconds", drift)
                   .boolean("clock_offset_assumed", anchor.assumed)
                   .text("details", texts ? texts->details : std::string())
                   .text("status", texts ? texts->status : std::string())
                   .str()
            << '\n';
    } else {
        out << "File:          " << *file << '\n'
            << "Layout:        " << layoutName(layout) << " (" << layoutSize(layout) << " bytes)\n"
            << "Family:        " << familyText(family) << '\n'
            << "Registration:  " << r.registration << '\n'
            << "Model code:    " << code << '\n'
            << "Part number:   " << partNumber(code) << '\n'
            << "Model name:    " << modelName(code) << '\n'
            << "Clock:         " << dateTimeText(st.clock) << '\n'
            << "Mission:       " << (st.missionRunning ? "running" : "stopped") << '\n'
            << "Sample rate:   " << st.sampleRate << ' ' << rateUnit << '\n'
            << "Mission start: " << dateTimeText(st.missionStart) << '\n'
            << "Samples:       " << st.missionCount << " (mission), " << st.deviceCount
            << " (device)\n"
            << "Rollover:      " << (st.rolloverEnabled ? "enabled" : "disabled")
            << (st.rolloverOccurred ? ", occurred" : "") << '\n'
            << "High limit:    " << st.highThreshold << " ("
            << thresholdC(st.highThreshold, code, false) << " C)\n"
            << "Low limit:     " << st.lowThreshold << " ("
            << thresholdC(st.lowThreshold, code, false) << " C)\n"
            << "Start delay:   "
            << (st.missionDelay < 0 ? std::string("on temperature alarm")
                                    : std::to_string(st.missionDelay) + " minutes")
            << '\n'
            << "Clock offset:  " << anchor.offsetMinutes << " minutes from UTC"
            << (anchor.assumed ? " (assumed)" : ", drift " + drift + " s") << '\n';
        if (texts) out << '\n' << texts->details << '\n' << texts->status;
    }
    return ExitOk;
}

} // namespace fw::cli
