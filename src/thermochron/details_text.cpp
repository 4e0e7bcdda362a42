/*
 * Builds, for one logger, the details, status and calibration documents and the certificate lines,
 * plus the battery warning, a spaced registration text and the graph title. buildDetails picks the
 * DS1921 or DS1922 state by the images' family code. It decodes the description slots from user
 * memory with processSlot, which also stores each slot's currentValue, then writes the model lines
 * and copies the details so far into the calibration document. Status lines follow per family.
 * Warnings gathered on the way are written at the end under one heading. graphTitle runs
 * processAll itself, so it does not depend on an earlier buildDetails call.
 */
#include "thermochron/details_text.h"

#include "core/date_time.h"
#include "core/registration.h"
#include "core/translate.h"
#include "thermochron/ds1922_registers.h"
#include "thermochron/models.h"
#include "thermochron/readings_table.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace fw {

namespace {

// Used both as a certificate line that only spaces the text and as the indent of certificate
// entries.
constexpr std::string_view kThreeBlanks = "   ";

// The logger's clock on the basis the options show times on (as the readings are).
std::string clockText(DeviceDateTime value, const ThermochronOptions& options) {
    // With the Logger basis the device clock value is formatted as it is; any other basis goes
    // through appendAbsoluteTime with the same pattern and the options.
    if (options.timeBasis == TimeBasis::Logger) return formatDateTime(DetailsDateTimeFormat, value);
    std::string text;
    appendAbsoluteTime(text, value, DateTimePattern(DetailsDateTimeFormat), options);
    return text;
}

// One of the calibration temperatures: H/2 + L/512 - o.
double calTemperature(const std::array<uint8_t, 640>& ram, int address, double o) {
    // H is whole half-degrees and L a 1/512 fraction, less the model's conversion offset. Example:
    // H=50, L=128, o=41 gives 25 + 0.25 - 41 = -15.75.
    return ram[address] / 2.0 + ram[address + 1] / 512.0 - o;
}

// One of the calibration humidities: ((256H + L) x 5.02 / 65536 - 0.958) / 0.0307.
double calHumidity(const std::array<uint8_t, 640>& ram, int address) {
    // The two bytes form a big-endian 16-bit count. Example: raw 32768 gives 32768 x 5.02 / 65536
    // = 2.51, less 0.958 is 1.552, and divided by 0.0307 that is about 50.55.
    const double raw = ram[address] * 256.0 + ram[address + 1];
    return ((raw * 5.02 / 65536) - 0.958) / 0.0307;
}

// The conversion offset of the factory calibration check; nullopt for a model without a
// known conversion (no check is made for it).
std::optional<double> calibrationOffset(int code) {
    // DS1922L and DS1923 share the offset 41. Models not listed get nullopt, which skips the
    // calibration section altogether.
    switch (code) {
    case model::DS1922L:
    case model::DS1923:
        return 41;
    case model::DS1922T:
        return 1;
    case model::DS1922E:
        return -14;
    default:
        return std::nullopt;
    }
}

// Holds the result being filled, the shading passed to every details, status and calibration line,
// and the options. Each helper appends one line to one document.
struct Builder {
    DetailsResult& r;
    LineShading shading;
    const ThermochronOptions& options;

    void detailsLine(std::string_view label, std::string_view value, bool highlight = false) {
        r.details.line(label, value, highlight, shading);
    }
    void statusLine(std::string_view label, std::string_view value, bool highlight = false) {
        r.status.line(label, value, highlight, shading);
    }
    void cert(std::string line) { r.certificateLines.push_back(std::move(line)); }
};

// The display choices of a temperature line: on the window's panes the unit is always named
// (raw counts have none).
TempDisplay temperatureDisplay(const DetailsInput& input, const ThermochronOptions& options) {
    TempDisplay display = options.display();
    // Only on the window's panes, only when units are not already shown, and never for raw counts.
    if (input.windowPanes && display.showUnits != 1 && display.format != TempFormat::Raw) {
        display.showUnits = 1;
        // The degree sign is written as its UTF-8 bytes. The literal is split so that the hex
        // escape cannot absorb the following F or C, which are hex digits.
        display.unitText = display.format == TempFormat::Fahrenheit ? " \xC2\xB0"
                                                                      "F"
                                                                    : " \xC2\xB0"
                                                                      "C";
    }
    return display;
}

std::string thresholdText(int count, int code, double offset, const TempDisplay& display) {
    // Thresholds are formatted with the high-resolution argument false; the last-reading line
    // passes tcHighRes in that place.
    return tcCountToString(count, code, offset, 0, 0, 0, false, display);
}

} // namespace

// Splits off the first two and the last two characters. Example: "0D00000012345621" becomes "0D
// 000000123456 21". Texts shorter than 4 are returned as they are, and a text of exactly 4 gives
// an empty middle between two blanks.
std::string splitRegistration(std::string_view text) {
    if (text.size() < 4) return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += text.substr(0, 2);
    out += ' ';
    out += text.substr(2, text.size() - 4);
    out += ' ';
    out += text.substr(text.size() - 2);
    return out;
}

// Age in whole years is readings x interval / 31,536,000 seconds (365 days). Example: 500,000
// readings at 600 s is 300,000,000 s, so age 9. The count test needs more than 500,000, so that
// case yields the "over 8 years" text.
std::string batteryWarning(int64_t deviceCount, int64_t intervalSeconds) {
    // Counters and sample rates come from results files: a product beyond 64 bits is taken as
    // the largest age rather than overflowing.
    int64_t age = 0;
    // A zero or negative count or interval leaves age at 0, so only the count thresholds can then
    // apply.
    if (deviceCount > 0 && intervalSeconds > 0)
        age = deviceCount > INT64_MAX / intervalSeconds ? INT64_MAX / 31536000
                                                        : deviceCount * intervalSeconds / 31536000;
    // Tests run from the most severe down and the first match wins, with count and age tests
    // interleaved at each level.
    if (deviceCount > 1000000) return "Over 1,000,000 readings. Replace unit ASAP.";
    if (age >= 11) return "Age estimate over 10 years old. Replace unit ASAP.";
    if (deviceCount > 750000) return "Over 750,000 readings. Battery may be very low.";
    if (age >= 9) return "Age estimate over 8 years old. Battery may be very low.";
    if (deviceCount > 500000) return "Over 500,000 readings. Battery may be low.";
    if (age >= 6) return "Age estimate over 5 years old. Battery may be low.";
    return {};
}

DetailsResult buildDetails(const DetailsInput& input, DescriptionSlots& descriptions) {
    DetailsResult r;
    static const ThermochronOptions defaultOptions;
    // Missing options or images fall back to static default objects, so neither pointer is
    // dereferenced when null.
    const ThermochronOptions& options = input.options ? *input.options : defaultOptions;
    static const ThermochronImages noImages;
    const ThermochronImages& images = input.images ? *input.images : noImages;
    const bool large = images.familyCode == FamilyDS1922;
    const Ds1921State& small = images.ds1921;
    const Ds1922State& big = images.ds1922;
    // The shading is built from options.altLines and shared by all documents the Builder writes.
    Builder b{r, LineShading(options.altLines), options};
    const TempFormat format = options.tempFormat;

    // 1-2. Identification.
    b.cert("Identification");
    b.cert(std::string(kThreeBlanks));
    r.details.heading("Identification");
    const std::string registration =
        splitRegistration(registrationText(large ? big.rom : small.rom));
    b.detailsLine("Serial Number:", registration);
    b.cert("   Serial number: " + registration);

    // 3. Descriptions from user memory.
    if (!input.userMemory) {
        r.userMemoryFailed = true;
        b.detailsLine("Issue reading memory", "Error");
    } else {
        std::span<const uint8_t> memory = *input.userMemory;
        // Cuts the memory to the pages the structure covers, so slots reaching past it decode as
        // absent bytes. Example: the default 48-byte structure covers 2 pages, which is 64 bytes.
        const std::size_t used = static_cast<std::size_t>(descriptions.getNumberPages()) * 32;
        if (memory.size() > used) memory = memory.first(used);
        int position = 0;
        for (int n = 1; n <= DescriptionSlots::SlotCount; ++n) {
            // Every slot in use takes its bytes, titled or not, so that the slots after it
            // are read from their own addresses.
            const std::string value = descriptions.processSlot(n, position, memory);
            const DescriptionSlot& slot = descriptions.slot(n);
            // Untitled slots have already advanced position above but produce no line.
            if (!slot.inUse() || slot.description.empty()) continue;
            // loggerDescription is set only when slot 1 is in use and titled; otherwise it stays
            // empty.
            if (n == 1) r.loggerDescription = value;
            b.detailsLine(slot.description + ":", value);
            b.cert(std::string(kThreeBlanks) + slot.description + ":" + value);
        }
    }

    // 4-5. Model.
    r.details.blank();
    r.details.heading("Model");
    b.cert(std::string(kThreeBlanks));
    b.cert("Model");
    b.cert(std::string(kThreeBlanks));
    r.modelCode = getType(images);
    const int code = r.modelCode;
    // The Adjust offset button is offered only when offsets are allowed and the offset panel is
    // not already showing.
    r.showAdjustOffset = options.offsetAllowed && !input.offsetPanelVisible;
    const std::string range = rangeMinText(code, format) + " to " + rangeMaxText(code, format);
    b.detailsLine("Code:", partNumber(code));
    b.detailsLine("Description:", modelName(code), true);
    b.detailsLine("Resolution:", resolutionText(code, format));
    b.detailsLine("Accuracy:", accuracyText(code, format) + "(" + range + ")");
    b.detailsLine("Range:", range);
    b.detailsLine("Log Size:", logSizeText(code));
    b.detailsLine("Features:", modelFeatures(code));
    b.detailsLine("Sample Mode:", sampleModeText(code));
    b.cert("   Code: " + std::string(partNumber(code)));
    b.cert("   Description: " + std::string(modelName(code)));
    b.cert("   Resolution: " + resolutionText(code, format));
    b.cert("   Accuracy: " + accuracyText(code, format));
    b.cert(std::string(kThreeBlanks));
    // Copies the details document as it stands: identification, descriptions and model. The offset
    // section is not included. Later calibration lines are added to both documents separately.
    r.calibration = r.details;

    // 6. Stored offset.
    if (input.tcOffset != 0) {
        r.details.blank();
        r.details.heading("Offset");
        b.detailsLine("Offset: ", formatNumber3(input.tcOffset));
        r.details.blank();
    }

    // 7. Settings heading and the Settings tab limits.
    r.status.heading("Settings");
    // DS1922-family limits. DS1921 keeps the DetailsResult defaults of 255 and 65535, with no
    // sample size.
    if (large) {
        r.maxSampleRate = 16383;
        r.maxStartDelay = 16777215;
        r.showSampleSize = true;
    }

    const std::string yes = translate("Yes", "RSYes");
    const std::string no = translate("No", "RSNo");
    const std::string minText = translate("Min", "RSMin ");
    int64_t intervalSeconds = 0;
    int64_t deviceCount = 0;
    const TempDisplay shown = temperatureDisplay(input, options);
    // Lost readings: a status line, or on the window's panes a warning with the battery's.
    std::string memoryFullWarning;
    // On the window's panes the text is kept for the ATTENTION section at the end instead of
    // becoming a status line here.
    auto memoryFull = [&](const std::string& value) {
        if (input.windowPanes)
            memoryFullWarning = value;
        else
            b.statusLine("Memory full:", value, true);
    };

    if (!large) {
        // 8. DS1921 status.
        r.showCalibrationCertificate = false;
        b.statusLine("Current Time:", clockText(small.currentDate, options));
        b.statusLine("Sample rate:", std::to_string(small.sampleRate) + " minute(s)");
        if (small.rolloverEnabled) {
            b.statusLine("Rollover enabled:", yes);
            b.statusLine("", "The most recent readings will always be available.");
        } else {
            b.statusLine("Rollover enabled:", no);
            b.statusLine("", "The initial readings will always be available.");
        }
        b.statusLine("High limit:",
                     thresholdText(small.highThreshold, code, input.tcOffset, shown));
        b.statusLine("Low limit:", thresholdText(small.lowThreshold, code, input.tcOffset, shown));
        b.statusLine("Start delay:", std::to_string(small.missionDelay) + " ( " + minText + ")");
        r.status.heading("Status");
        r.deviceRunning = small.ongoingMission;
        if (small.ongoingMission)
            b.statusLine("Status:", translate("Running", "RSRunning") +
                                        ".\tPress the End button to stop the device logging.");
        else
            b.statusLine(
                "Status:",
                translate("Stopped", "RSStopped") +
                    ".\tUse the Settings tab to configure the unit and press the Start button.");
        if (small.rolloverOccurred)
            memoryFull(yes + (small.rolloverEnabled ? " (earliest log data has been lost)"
                                                    : " (most recent log data has been lost)"));
        else
            b.statusLine("Memory full: ", no + " (no data has been lost)");
        b.statusLine("Mission samples:", std::to_string(small.missionCount));
        // A mission counts as logged only with more than 5 samples.
        r.deviceLogged = small.missionCount > 5;
        b.statusLine("Total samples:", std::to_string(small.deviceCount));
        // DS1921 sample rates are minutes, so the battery age uses rate x 60 seconds.
        intervalSeconds = int64_t{small.sampleRate} * 60;
        deviceCount = small.deviceCount;
    } else {
        // 9. Factory calibration check.
        r.showCalibrationCertificate = false;
        // The certificate is offered only for models with a known conversion and only when both
        // reference/actual pairs agree within 2 degrees. Example: r2=25.0 and c2=25.5 differ by
        // 0.5, which passes.
        if (const std::optional<double> o = calibrationOffset(code)) {
            const auto& ram = big.ramPages;
            const double r2 = calTemperature(ram, ds1922::CalTr2, *o);
            const double c2 = calTemperature(ram, ds1922::CalTc2, *o);
            const double r3 = calTemperature(ram, ds1922::CalTr3, *o);
            const double c3 = calTemperature(ram, ds1922::CalTc3, *o);
            if (std::fabs(r2 - c2) < 2 && std::fabs(r3 - c3) < 2) {
                r.showCalibrationCertificate = true;
                r.details.heading("Original calibration data");
                r.calibration.line("", "", false, b.shading);
                r.calibration.heading("Original calibration data");
                b.cert(std::string(kThreeBlanks));
                b.cert(std::string(kThreeBlanks));
                b.cert("Original Calibration Data");
                b.cert(std::string(kThreeBlanks));
                // The certificate names each value's unit: the factory's points are kept in
                // °C and %RH, whatever unit the display uses.
                auto point = [&](std::string_view label, double value, std::string_view unit) {
                    const std::string text = formatNumber3(value);
                    b.detailsLine(label, text);
                    r.calibration.line(label, text, false, b.shading);
                    b.cert(std::string(kThreeBlanks) + std::string(label) + " " + text + " " +
                           std::string(unit));
                };
                constexpr std::string_view celsius = "°C", rh = "%RH";
                point("Reference temperature:", r2, celsius);
                point("Actual temperature:", c2, celsius);
                point("Reference temperature:", r3, celsius);
                point("Actual temperature:", c3, celsius);
                // Humidity points exist only for DS1923.
                if (code == model::DS1923) {
                    point("Reference humidity:", calHumidity(ram, ds1922::CalHr1), rh);
                    point("Actual humidity:", calHumidity(ram, ds1922::CalHc1), rh);
                    point("Reference humidity:", calHumidity(ram, ds1922::CalHr2), rh);
                    point("Actual humidity:", calHumidity(ram, ds1922::CalHc2), rh);
                }
            }
        }

        // 10. DS1922/DS1923 status.
        b.statusLine("Current Time:", clockText(big.currentDate, options));
        b.statusLine("Sample rate:", std::to_string(big.sampleRate) +
                                         (big.sampleRateUnits == 2 ? " Second(s)" : " Minute(s)"));
        b.statusLine("Mode:", big.conversion12Bit ? "11 bit  (better resolution, reduced log size)"
                                                  : "8 bit   (maximum log size, lower resolution)");
        b.statusLine("Rollover enabled:", big.rolloverEnabled ? yes : no);
        b.statusLine("High limit:", thresholdText(big.highThreshold, code, input.tcOffset, shown));
        b.statusLine("Low limit:", thresholdText(big.lowThreshold, code, input.tcOffset, shown));
        b.statusLine("Start delay:", std::to_string(big.missionDelay) + " ( " + minText + ")");
        r.status.heading("Status");
        r.deviceRunning = big.ongoingMission;
        if (big.ongoingMission) {
            b.statusLine("Status:", translate("Running", "RSRunning"));
            b.statusLine("", "Press the End button to stop the device logging.");
        } else {
            b.statusLine("Status:", translate("Stopped", "RSStopped"));
            b.statusLine("",
                         "Use the Settings tab to configure the unit and press the Start button.");
        }
        // On the panes the lost-data text goes to the ATTENTION section. Otherwise it is two
        // highlighted status lines.
        if (big.rolloverOccurred && input.windowPanes) {
            memoryFull(yes + (big.rolloverEnabled ? " (earliest log data has been lost)"
                                                  : " (most recent log data has been lost)"));
        } else if (big.rolloverOccurred) {
            b.statusLine("Memory full:", yes, true);
            b.statusLine("",
                         big.rolloverEnabled ? "Earliest log data has been lost"
                                             : "Most recent log data has been lost",
                         true);
        } else {
            b.statusLine("Memory full: ", no + " (no data has been lost)");
        }
        b.statusLine("Mission samples:", std::to_string(big.missionCount));
        // Same rule as DS1921: more than 5 mission samples.
        r.deviceLogged = big.missionCount > 5;
        b.statusLine("Total samples:", std::to_string(big.deviceCount));
        r.tcHighRes = big.conversion12Bit;
        b.statusLine(
            "Last reading:",
            tcCountToString(big.lastTemperature, code, input.tcOffset, 0, 0, 0, r.tcHighRes, shown),
            true);
        intervalSeconds =
            big.sampleRateUnits == 2 ? int64_t{big.sampleRate} : int64_t{big.sampleRate} * 60;
        deviceCount = big.deviceCount;
    }

    // 11. Battery check.
    r.batteryWarning = batteryWarning(deviceCount, intervalSeconds);
    // The ATTENTION heading appears only when at least one warning exists, with memory full listed
    // before the battery.
    if (!r.batteryWarning.empty() || !memoryFullWarning.empty()) {
        r.status.blank();
        r.status.heading("ATTENTION:");
        if (!memoryFullWarning.empty()) b.statusLine("Memory full:", memoryFullWarning, true);
        if (!r.batteryWarning.empty()) b.statusLine("Battery Alert:", r.batteryWarning, true);
    }
    return r;
}

std::string graphTitle(DescriptionSlots& descriptions, std::span<const uint8_t> userMemory,
                       const ThermochronOptions& options, std::string_view today) {
    // Refreshes every slot's currentValue from this memory before the title reads slot 1.
    descriptions.processAll(userMemory);
    std::string title;
    if (options.logDescription) title = descriptions.slot(1).currentValue;
    // With LogDescription off and LogFixed on, the title is the fixed text followed by a single
    // blank.
    if (options.logFixed) title = options.logFixedText + " " + title;
    static constexpr std::string_view marker = "<DATE>";
    std::size_t at = 0;
    while ((at = title.find(marker, at)) != std::string::npos) {
        title.replace(at, marker.size(), today);
        // Searching resumes after the inserted text, so a replacement containing the marker is not
        // expanded again and the loop ends.
        at += today.size();
    }
    return title;
}

std::string todayText() {
    // The current local time, formatted as day/month/year.
    return formatDateTime("dd/mm/yyyy", nowLocal());
}

} // namespace fw
