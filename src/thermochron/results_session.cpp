#include "thermochron/results_session.h"

#include "core/translate.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"

#include <exception>

namespace fw {

namespace {

template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

} // namespace

ResultsSession::ResultsSession(ThermochronImages& images)
    : images_(images), results_(std::make_unique<ResultsRecord>()) {}

ResultsSession::~ResultsSession() = default;

void ResultsSession::decodeRegisters() {
    fw::decodeRegisters(images_);
}

// --- Status handler ----------------------------------------------------------------------

void ResultsSession::ThermochronReaderCheckMissionComplete() {
    call(hooks_.resetCaption);
    const bool large = images_.FamilyCode == FamilyDS1922;

    // User memory page 14: from the image for a reloaded file (no logger to ask), else
    // from the logger.
    page14_.reset();
    if (ReadingFile) {
        std::array<uint8_t, 32> page{};
        const auto& ram = large ? std::span<const uint8_t>(images_.ds1922.RAMPages)
                                : std::span<const uint8_t>(images_.ds1921.RAMPages);
        std::copy_n(ram.begin() + 0x1C0, 32, page.begin());
        page14_ = page;
    } else if (hooks_.readUserPage14) {
        std::array<uint8_t, 32> page{};
        if (hooks_.readUserPage14(page)) page14_ = page;
    }

    if (JustConnected2) {
        TC_Offset = 0;
        if (page14_)
            if (auto offset = readOffsetBlock(*page14_)) TC_Offset = *offset;

        TC_Type = GetType(images_);
        SettingsFollowUp follow;
        follow.modelCode = TC_Type;
        follow.modelChanged = TC_Type != Old_Tc_Type;
        follow.family = images_.FamilyCode;
        follow.showSampleSize = large;
        follow.offerSeconds = large;
        if (!large || (TC_TimeUnits != "Minute" && TC_TimeUnits != "Second"))
            TC_TimeUnits = "Minute";
        follow.timeUnits = TC_TimeUnits;
        call(hooks_.settingsFollowUp, follow);
        Old_Tc_Type = TC_Type;
        JustConnected = false;
    }

    if (!ReadingFile) {
        const ListMode mode = hooks_.listMode ? hooks_.listMode() : ListMode::Off;
        if (mode == ListMode::ListPresent)
            call(hooks_.listStatusStep);
        else if (mode == ListMode::Off && !DeviceInserted)
            call(hooks_.verifyLogger);
    }

    status_ = summarizeStatus(images_);
    call(hooks_.showDetails);
    call(hooks_.insertRule);

    JustConnected2 = false;
    JustConnected = false;
    DeviceInserted = false;
}

// --- Completion sequences -----------------------------------------------------------------

bool ResultsSession::runStage(const char* stage, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        failedStage_ = stage;
        call(hooks_.message, SessionMessage::Error,
             Translate("Error displaying results. Stage: ", "RSErrorDisplayingResults") + stage +
                 ". Error = " + e.what());
    } catch (...) {
        failedStage_ = stage;
        call(hooks_.message, SessionMessage::Error,
             Translate("Error displaying results. Stage: ", "RSErrorDisplayingResults") + stage +
                 ". Error = " + Translate("Unknown error", "RSUnknownError"));
    }
    call(hooks_.enableSave);
    return false;
}

void ResultsSession::reportCalibration() {
    if (results_->calibrationTableCorrupt)
        call(hooks_.message, SessionMessage::Error,
             Translate("Calibration data has been corrupted. It will be ignored.",
                       "RSCalCorrupted"));
}

void ResultsSession::decodeLogStep() {
    const LogDecodeReport report = decodeLog(images_, TC_Type, TC_Offset, options_, *results_);
    ItemsRead = results_->readingCount;
    reportCalibration();
    if (report.secondsSampleRate && options_.absoluteTimeFormat == "dd/mm/yyyy hh:mm") {
        options_.absoluteTimeFormat = "dd/mm/yyyy hh:mm:ss";
        call(hooks_.absoluteTimeFormatChanged, options_.absoluteTimeFormat);
    }
    if (report.failedDriftTerms > 0) call(hooks_.beep);
    call(hooks_.readingsDecoded, *results_);
}

void ResultsSession::refreshUserMemoryStep() {
    // Pages 0-13 of the image in use hold the descriptions.
    const auto& ram = images_.FamilyCode == FamilyDS1922
                          ? std::span<const uint8_t>(images_.ds1922.RAMPages)
                          : std::span<const uint8_t>(images_.ds1921.RAMPages);
    descriptions_.processAll(ram.first(DescriptionSlots::UserMemoryLimit));
    call(hooks_.refreshUserMemory);
}

void ResultsSession::thermochronReadComplete() {
    failedStage_.clear();
    ThermochronMode = 4;
    call(hooks_.statusLine, Translate("Updating log", "RSUpdatingLog"));
    TC_Type = GetType(images_);

    if (!runStage("Update log", [&] {
            decodeLogStep();
            call(hooks_.addToMultigraph, *results_);
            call(hooks_.statusLine, Translate("Updating histogram", "RSUpdatingHistogram"));
        }))
        return;
    if (!runStage("Update histogra", [&] {
            decodeHistogram(images_, *results_);
            call(hooks_.histogramDecoded, *results_);
            call(hooks_.statusLine, Translate("Updating alarms", "RSUpdatingAlarms"));
        }))
        return;
    if (!runStage("Update alarms", [&] {
            decodeAlarms(images_, *results_);
            call(hooks_.alarmsDecoded, *results_);
            call(hooks_.statusLine, Translate("Done", "RSDone"));
        }))
        return;
    runStage("Update RAM contents", [&] {
        refreshUserMemoryStep();
        call(hooks_.showResults);
        DisplayLog = true;
        HasSaved = ReadingFile;
        call(hooks_.checkSave);
        const ListMode mode = hooks_.listMode ? hooks_.listMode() : ListMode::Off;
        const bool handled =
            mode == ListMode::ListPresent && hooks_.listAfterRead && hooks_.listAfterRead();
        if (!handled) call(hooks_.verifyLogger);
    });
}

void ResultsSession::ThermochronReadBigComplete() {
    failedStage_.clear();
    ThermochronMode = 4;
    TC_Type = GetType(images_);
    if (!runStage("Update log", [&] {
            decodeLogStep();
            call(hooks_.statusLine, Translate("Done", "RSDone"));
        }))
        return;
    runStage("Update RAM contents", [&] {
        refreshUserMemoryStep();
        call(hooks_.showResults);
        DisplayLog = true;
        // In the list reading mode the list saves (display mode 1) or the engine verifies;
        // in the one-at-a-time mode the insert rule has already decided what follows.
        const ListMode mode = hooks_.listMode ? hooks_.listMode() : ListMode::Off;
        const bool handled =
            mode == ListMode::ListPresent && hooks_.listAfterRead && hooks_.listAfterRead();
        if (!handled && mode != ListMode::Off) call(hooks_.verifyLogger);
        call(hooks_.addToMultigraph, *results_);
        HasSaved = ReadingFile;
        call(hooks_.checkSave);
    });
}

bool ResultsSession::processLoadedFile(bool largeImage) {
    const bool wasReading = ReadingFile;
    ReadingFile = true;
    JustConnected = true;
    JustConnected2 = true;
    bool ok = true;
    try {
        ThermochronReaderCheckMissionComplete();
        HasSaved = true;
        if (largeImage)
            ThermochronReadBigComplete();
        else
            thermochronReadComplete();
        refreshUserMemoryStep();
    } catch (...) {
        ok = false;
    }
    ReadingFile = wasReading;
    return ok;
}

} // namespace fw
