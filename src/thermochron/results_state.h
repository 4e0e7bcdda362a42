#pragma once
// ResultsState: what is known of the logger or results file on screen (the memory images, the
// decoded record, the options and descriptions they were decoded with, the model and stored
// offset), and the decode steps that run after a status read and after a log read, as plain
// steps on the images. Who shows the results runs them in its own order and tells its views;
// decodeLoadedFile() runs them all for a results file shown nowhere (frostwick-cli, "/o FILE").

#include "thermochron/description_slots.h"
#include "thermochron/memory_image.h"
#include "thermochron/results_record.h"
#include "thermochron/status_decoding.h"
#include "thermochron/thermochron_options.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace fw {

// What the Settings tab is told after the status of a newly connected logger (or a
// reloaded file) has been read.
struct SettingsFollowUp {
    int modelCode = 0;           // the model code now
    bool modelChanged = false;   // differs from the previous status step: re-express limits
    int family = 0;              // FamilyDS1921 / FamilyDS1922
    bool showSampleSize = false; // the sample size choice (family 0x41 only)
    bool offerSeconds = false;   // the time-unit list holds "Second" too (family 0x41 only)
    std::string timeUnits;       // the unit now selected: "Minute" or "Second"
};

// What decoding the log found beside the readings.
struct LogStepReport {
    bool calibrationCorrupt = false; // "Calibration data has been corrupted..."
    bool timeFormatChanged = false;  // the absolute time format now shows seconds
    bool failedDriftTerms = false;   // a humidity drift term failed (the system beeps)
};

class ResultsState {
public:
    // The state reads and decodes `images` (the reader engine's). They must outlive it.
    explicit ResultsState(ThermochronImages& images);
    ~ResultsState();
    ResultsState(const ResultsState&) = delete;
    ResultsState& operator=(const ResultsState&) = delete;

    ThermochronImages& images() { return images_; }
    const ThermochronImages& images() const { return images_; }
    ResultsRecord& results() { return *results_; }
    const ResultsRecord& results() const { return *results_; }
    ThermochronOptions& options() { return options_; }
    const ThermochronOptions& options() const { return options_; }
    DescriptionSlots& descriptions() { return descriptions_; }
    const DescriptionSlots& descriptions() const { return descriptions_; }

    // The decoded status of the image in use (updated by every status step).
    const DecodedStatus& status() const { return status_; }
    // The last page 14 obtained by the status step (nullopt when its read failed).
    const std::optional<std::array<uint8_t, 32>>& userPage14() const { return page14_; }
    // The stage of the last completion sequence that failed ("" when none failed).
    const std::string& failedStage() const { return failedStage_; }

    // --- Steps --------------------------------------------------------------------------

    // Register decoding of the image in use (family from images().familyCode), for a
    // register page read.
    void decodeRegisters();

    // User memory page 14 (device 0x01C0-0x01DF) as the image holds it (a reloaded file).
    std::array<uint8_t, 32> userPage14FromImage() const;
    // The status step: the page 14 obtained (nullopt: its read failed); for a newly
    // connected logger (or reloaded file) also the stored offset, the model and the Settings
    // tab's follow-up, which is returned.
    std::optional<SettingsFollowUp> statusStep(std::optional<std::array<uint8_t, 32>> page14,
                                               bool newLogger);

    // The start of a completion sequence (no stage failed yet, the model from the image).
    void beginCompletion();
    // The log with its readings (and humidity), the histogram and alarm periods, the
    // descriptions from user memory (pages 0-13 of the image in use).
    LogStepReport decodeLogStep();
    void decodeHistogramStep();
    void decodeAlarmsStep();
    void refreshUserMemoryStep();

    // A stage that failed: it is remembered and its message is returned ("Error displaying
    // results. Stage: <stage>. Error = <what>").
    std::string stageFailed(const char* stage, std::exception_ptr error);
    // Runs one stage: nullopt when it ran, else what stageFailed() says.
    template <typename Work> std::optional<std::string> runStage(const char* stage, Work&& work) {
        try {
            work();
            return std::nullopt;
        } catch (...) {
            return stageFailed(stage, std::current_exception());
        }
    }

    // Every step of a results file loaded into the images, as a reload runs them, shown
    // nowhere. `largeImage`: the image in use is ds1922. Returns the message of the stage
    // that failed, nullopt when every step ran.
    std::optional<std::string> decodeLoadedFile(bool largeImage);

    // --- State (names as the main window knows them) -------------------------------------
    int modelCode = 128; // model code of the logger on screen
    int oldTcType = -1;  // model code seen by the previous status step (-1: none yet)
    double tcOffset = 0; // stored temperature offset in °C (0 when none)
    std::string tcTimeUnits = "Minute"; // unit of the Settings tab's sample rate
    int thermochronMode = 0;            // 4 once a log has been displayed
    int itemsRead = 0;                  // readings of the last decode

private:
    ThermochronImages& images_;
    std::unique_ptr<ResultsRecord> results_;
    ThermochronOptions options_;
    DescriptionSlots descriptions_;
    DecodedStatus status_;
    std::optional<std::array<uint8_t, 32>> page14_;
    std::string failedStage_;
};

} // namespace fw
