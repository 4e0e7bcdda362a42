#pragma once
// The results session: the window-side state around one logger or results file on screen,
// and the steps that run after a status read and after a log read.
//
// The main window owns one session (and binds its controls to the hooks below);
// frostwick-cli owns one without any display. Both run the very same steps:
//
//   status read / reload  ->  thermochronReaderCheckMissionComplete()   (status handler)
//   log read (DS1921)     ->  thermochronReadComplete()                 (log, histogram, alarms)
//   log read (DS1922/23)  ->  thermochronReadBigComplete()              (log incl. humidity)
//
// Everything a step hands on to the window (the Settings tab follow-up, the details text,
// the readings table and graph, tabs and actions, the save check, the online list, the
// engine's verify request) goes through a hook; an unset hook does nothing.

#include "thermochron/description_slots.h"
#include "thermochron/memory_image.h"
#include "thermochron/results_record.h"
#include "thermochron/status_decoding.h"
#include "thermochron/thermochron_options.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The box a message belongs in.
enum class SessionMessage { Error, Warning, Information };

// What the Settings tab is told after the status of a newly connected logger (or a
// reloaded file) has been read.
struct SettingsFollowUp {
    int modelCode = 0;           // tcType now
    bool modelChanged = false;   // differs from the previous status step: re-express limits
    int family = 0;              // FamilyDS1921 / FamilyDS1922
    bool showSampleSize = false; // the sample size choice (family 0x41 only)
    bool offerSeconds = false;   // the time-unit list holds "Second" too (family 0x41 only)
    std::string timeUnits;       // the unit now selected: "Minute" or "Second"
};

// Where the online logger list stands when a step asks.
enum class ListMode {
    Off,         // one-at-a-time reading mode
    ListPresent, // list reading mode and the online list exists
    ListAbsent,  // list reading mode without the list
};

struct ResultsSessionHooks {
    // Reads user memory page 14 (device 0x01C0-0x01DF) from the logger on the reader;
    // false when the read failed. Not called for a reloaded file.
    std::function<bool(std::array<uint8_t, 32>& page)> readUserPage14;
    // Sets the window caption back to the product name.
    std::function<void()> resetCaption;
    // The Settings tab follow-up for a newly connected logger / reloaded file.
    std::function<void(const SettingsFollowUp&)> settingsFollowUp;
    // The reading mode and the online list.
    std::function<ListMode()> listMode;
    // List reading mode, after a status read: act on the list's display mode.
    std::function<void()> listStatusStep;
    // List reading mode, after a log read: when the list's display mode is 1, save, tell the
    // list and let it go on with its next logger, and return true. False: not handled.
    std::function<bool()> listAfterRead;
    // Ask the reader engine to verify the logger (poll its presence).
    std::function<void()> verifyLogger;
    // Build and show the details and status text.
    std::function<void()> showDetails;
    // The insert rule that ends every details display (bulk programming, or for a logger
    // just inserted: verify, restart, stop and load, or download). Runs after showDetails,
    // while deviceInserted still says whether the logger was just inserted.
    std::function<void()> insertRule;
    // Status line text.
    std::function<void(const std::string&)> statusLine;
    // A message box with an OK button.
    std::function<void(SessionMessage, const std::string&)> message;
    // The readings have been decoded: fill the readings table and the graph.
    std::function<void(const ResultsRecord&)> readingsDecoded;
    // DS1921 histogram and alarm periods decoded: fill their tables and charts.
    std::function<void(const ResultsRecord&)> histogramDecoded;
    std::function<void(const ResultsRecord&)> alarmsDecoded;
    // Between the readings shown and the rest of a download's results: the window serves its
    // pending events (timers, painting) once, as it does during a device call, so that the
    // two halves of showing a large log do not hold it up as one. Not called for a reloaded
    // file.
    std::function<void()> betweenStages;
    // Refresh the descriptions from user memory and the graph title ("Update RAM contents").
    std::function<void()> refreshUserMemory;
    // Show the results: Actions and Log tabs, Histogram/Alarms tabs by the options, enable
    // Save and "Save as...", refresh the action states, bring the Log tab forward.
    std::function<void()> showResults;
    // After a failed display: enable Save and "Save as..." all the same.
    std::function<void()> enableSave;
    // The save check (save, ask or nothing, by the options).
    std::function<void()> checkSave;
    // "Automatically add to multigraph once downloaded" is on: copy the results there.
    std::function<void(const ResultsRecord&)> addToMultigraph;
    // The options' absolute time format was changed by a decode (seconds sample rate).
    std::function<void(const std::string&)> absoluteTimeFormatChanged;
    // System beep (a failed humidity drift term).
    std::function<void()> beep;
};

class ResultsSession {
public:
    // The session reads and decodes `images` (the reader engine's). They must outlive it.
    explicit ResultsSession(ThermochronImages& images);
    ~ResultsSession();
    ResultsSession(const ResultsSession&) = delete;
    ResultsSession& operator=(const ResultsSession&) = delete;

    ThermochronImages& images() { return images_; }
    const ThermochronImages& images() const { return images_; }
    ResultsRecord& results() { return *results_; }
    const ResultsRecord& results() const { return *results_; }
    ThermochronOptions& options() { return options_; }
    const ThermochronOptions& options() const { return options_; }
    DescriptionSlots& descriptions() { return descriptions_; }
    const DescriptionSlots& descriptions() const { return descriptions_; }
    ResultsSessionHooks& hooks() { return hooks_; }

    // The decoded status of the image in use (updated by every status step).
    const DecodedStatus& status() const { return status_; }

    // --- Steps --------------------------------------------------------------------------

    // Register decoding of the image in use (family from images().familyCode), for a
    // register page read. Does not raise anything: the caller runs the status handler.
    void decodeRegisters();

    // The status handler: stored offset, model and Settings tab follow-up (once per newly
    // connected logger), list mode or verify, details text; clears the connect flags.
    void thermochronReaderCheckMissionComplete();

    // Completion of a DS1921 log read: log, histogram and alarms, then display and save
    // check. A failure shows "Error displaying results. Stage: <stage>. Error = <what>".
    void thermochronReadComplete();

    // Completion of a DS1922/DS1923 log read: log (with humidity), display, save check.
    void thermochronReadBigComplete();

    // The steps after a results file has been loaded into the images: status handler,
    // hasSaved, the completion of the image's family. `largeImage`: the image in use is
    // ds1922. Returns false when a step failed (the caller shows its message).
    bool processLoadedFile(bool largeImage);

    // The stage of the last completion sequence that failed ("" when none failed).
    const std::string& failedStage() const { return failedStage_; }

    // --- Window-side state (names as the main window knows them) -------------------------
    int tcType = 128;    // model code of the logger on screen
    int oldTcType = -1;  // model code seen by the previous status step (-1: none yet)
    double tcOffset = 0; // stored temperature offset in °C (0 when none)
    std::string tcTimeUnits = "Minute"; // unit of the Settings tab's sample rate
    int thermochronMode = 0;            // 4 once a log has been displayed
    bool readingFile = false;           // a results file is being processed
    bool hasSaved = false;              // the results on screen need no save prompt
    bool hasReloaded = false;
    bool justConnected = false;
    bool justConnected2 = false;
    bool deviceInserted = false;
    bool devicePresent = false;
    bool displayLog = false;
    bool displayConfig = false;
    int itemsRead = 0; // readings of the last decode

    // The last page 14 obtained by the status handler (nullopt when its read failed).
    const std::optional<std::array<uint8_t, 32>>& userPage14() const { return page14_; }

private:
    bool runStage(const char* stage, const std::function<void()>& work);
    void decodeLogStep();
    void refreshUserMemoryStep();
    void reportCalibration();

    ThermochronImages& images_;
    std::unique_ptr<ResultsRecord> results_;
    ThermochronOptions options_;
    DescriptionSlots descriptions_;
    ResultsSessionHooks hooks_;
    DecodedStatus status_;
    std::optional<std::array<uint8_t, 32>> page14_;
    std::string failedStage_;
};

} // namespace fw
