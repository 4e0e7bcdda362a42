#pragma once
// The details step: after every status read (live or from a reloaded file) the logger is
// described in two documents - details (identification, descriptions from user memory, model,
// stored offset, factory calibration check) and status (clock, mission settings, status,
// memory, battery warnings) - plus the calibration certificate (a document and its plain-text
// lines). The window shows the documents as RTF; the command line prints them as plain text.
//
// Also here: the graph title from the descriptions ("Update RAM contents").

#include "thermochron/description_slots.h"
#include "thermochron/memory_image.h"
#include "thermochron/text_document.h"
#include "thermochron/thermochron_options.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw {

// The date-time pattern of the logger clock in the status document.
inline constexpr const char* DetailsDateTimeFormat = "dd/mm/yyyy hh:nn:ss";

struct DetailsInput {
    const ThermochronImages* images = nullptr; // the image in use: familyCode decides
    // User memory from address 0 (the image's ramPages for a reloaded file, the pages read
    // from the logger otherwise); nullopt when a page read failed.
    std::optional<std::span<const uint8_t>> userMemory;
    double tcOffset = 0; // stored offset in °C
    const ThermochronOptions* options = nullptr;
    bool offsetPanelVisible = false; // the window's offset panel is showing
    // The window's panes (not the texts of files and reports): temperatures name their unit
    // whether or not the options show units, and a full memory is among the warnings under
    // "ATTENTION:" rather than a status line.
    bool windowPanes = false;
};

struct DetailsResult {
    TextDocument details;                      // detailsTxt
    TextDocument status;                       // resultsTxt (ms2)
    TextDocument calibration;                  // ms_calibration
    std::vector<std::string> certificateLines; // sl_calibration

    int modelCode = 0;
    bool tcHighRes = false;
    bool deviceRunning = false;
    bool deviceLogged = false;
    std::string loggerDescription; // value of the first description slot
    bool userMemoryFailed = false;
    bool showCalibrationCertificate = false; // "Calibration Certificate" button
    bool showAdjustOffset = false;           // "Adjust offset" button
    std::string batteryWarning;              // empty: no warning
    // Settings tab limits for the family.
    int maxSampleRate = 255;
    int maxStartDelay = 65535;
    bool showSampleSize = false;
};

// Runs the details step. Slot values decoded from user memory become the slots'
// currentValue in `descriptions`.
DetailsResult buildDetails(const DetailsInput& input, DescriptionSlots& descriptions);

// The battery warning for a device sample counter and sample interval; empty when none.
std::string batteryWarning(int64_t deviceCount, int64_t intervalSeconds);

// The registration text split for reading: "0D 000000123456 21".
std::string splitRegistration(std::string_view text);

// The graph title after a log decode: decodes every slot from user memory (pages 0-13) into
// currentValue; the title is slot 1's value when LogDescription is on, prefixed with
// LogFixedText and a blank when LogFixed is on, with every "<DATE>" replaced by `today`.
std::string graphTitle(DescriptionSlots& descriptions, std::span<const uint8_t> userMemory,
                       const ThermochronOptions& options, std::string_view today);

// Today's date as the graph title shows it.
std::string todayText();

} // namespace fw
