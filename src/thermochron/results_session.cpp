/*
 * Runs the steps that follow a status read, a log read or a loaded results file: it decodes the
 * shared images into the session's own ResultsRecord and hands each result to the window through
 * optional hooks. The status handler fetches page 14, settles the offset and model once per
 * connect, and then decodes the status. Each completion sequence runs its stages through runStage
 * and stops at the first one that throws. processLoadedFile sets readingFile and the connect flags
 * so that both the status handler and the completion take their file paths, and then puts
 * readingFile back.
 */
#include "thermochron/results_session.h"

#include "core/translate.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"

#include <exception>

namespace fw {

namespace {

// Calls the hook only when it is set, so an empty std::function never throws
// std::bad_function_call.
template <typename Hook, typename... Args> void call(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

} // namespace

// The record is kept on the heap because it stores whole missions in place.
ResultsSession::ResultsSession(ThermochronImages& images)
    : images_(images), results_(std::make_unique<ResultsRecord>()) {}

ResultsSession::~ResultsSession() = default;

void ResultsSession::decodeRegisters() {
    fw::decodeRegisters(images_);
}

// --- Status handler ----------------------------------------------------------------------

void ResultsSession::thermochronReaderCheckMissionComplete() {
    call(hooks_.resetCaption);
    // The family code picks which image's RAM pages and which Settings choices apply.
    const bool large = images_.familyCode == FamilyDS1922;

    // User memory page 14: from the image for a reloaded file (no logger to ask), else
    // from the logger.
    page14_.reset();
    if (readingFile) {
        std::array<uint8_t, 32> page{};
        const auto& ram = large ? std::span<const uint8_t>(images_.ds1922.ramPages)
                                : std::span<const uint8_t>(images_.ds1921.ramPages);
        // Offset 0x1C0 is page 14 at 32 bytes per page (14 × 32 = 448 = 0x1C0).
        std::copy_n(ram.begin() + 0x1C0, 32, page.begin());
        page14_ = page;
    } else if (hooks_.readUserPage14) {
        std::array<uint8_t, 32> page{};
        // When the hook is unset or the read fails, page14_ stays nullopt and tcOffset below stays
        // 0.
        if (hooks_.readUserPage14(page)) page14_ = page;
    }

    // Runs once per newly connected logger or reloaded file; justConnected2 is cleared at the end
    // of this handler.
    if (justConnected2) {
        tcOffset = 0;
        if (page14_)
            if (auto offset = readOffsetBlock(*page14_)) tcOffset = *offset;

        tcType = getType(images_);
        SettingsFollowUp follow;
        follow.modelCode = tcType;
        follow.modelChanged = tcType != oldTcType;
        follow.family = images_.familyCode;
        follow.showSampleSize = large;
        follow.offerSeconds = large;
        // A DS1921 always gets "Minute"; a DS1922 keeps "Minute" or "Second" and falls back to
        // "Minute" for any other value.
        if (!large || (tcTimeUnits != "Minute" && tcTimeUnits != "Second")) tcTimeUnits = "Minute";
        follow.timeUnits = tcTimeUnits;
        call(hooks_.settingsFollowUp, follow);
        // Stored after the follow-up, so the next status step compares against this model.
        oldTcType = tcType;
        justConnected = false;
    }

    if (!readingFile) {
        // An unset listMode hook counts as the one-at-a-time mode.
        const ListMode mode = hooks_.listMode ? hooks_.listMode() : ListMode::Off;
        if (mode == ListMode::ListPresent)
            call(hooks_.listStatusStep);
        else if (mode == ListMode::Off && !deviceInserted)
            call(hooks_.verifyLogger);
    }

    status_ = summarizeStatus(images_);
    call(hooks_.showDetails);
    call(hooks_.insertRule);

    // The flags are cleared only after insertRule, which still needs deviceInserted.
    justConnected2 = false;
    justConnected = false;
    deviceInserted = false;
}

// --- Completion sequences -----------------------------------------------------------------

bool ResultsSession::runStage(const char* stage, const std::function<void()>& work) {
    // Returns true when the work finishes; otherwise it records the stage, shows the error and
    // enables Save so that the caller can stop the sequence.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        failedStage_ = stage;
        call(hooks_.message, SessionMessage::Error,
             translate("Error displaying results. Stage: ", "RSErrorDisplayingResults") + stage +
                 ". Error = " + e.what());
    } catch (...) {
        failedStage_ = stage;
        call(hooks_.message, SessionMessage::Error,
             translate("Error displaying results. Stage: ", "RSErrorDisplayingResults") + stage +
                 ". Error = " + translate("Unknown error", "RSUnknownError"));
    }
    call(hooks_.enableSave);
    return false;
}

void ResultsSession::reportCalibration() {
    if (results_->calibrationTableCorrupt)
        call(hooks_.message, SessionMessage::Error,
             translate("Calibration data has been corrupted. It will be ignored.",
                       "RSCalCorrupted"));
}

void ResultsSession::decodeLogStep() {
    const LogDecodeReport report = decodeLog(images_, tcType, tcOffset, options_, *results_);
    itemsRead = results_->readingCount;
    reportCalibration();
    // Only the exact minutes format is widened to seconds; any other user choice is left as it is.
    if (report.secondsSampleRate && options_.absoluteTimeFormat == "dd/mm/yyyy hh:mm") {
        options_.absoluteTimeFormat = "dd/mm/yyyy hh:mm:ss";
        call(hooks_.absoluteTimeFormatChanged, options_.absoluteTimeFormat);
    }
    // A beep is given when one or more humidity drift terms failed.
    if (report.failedDriftTerms > 0) call(hooks_.beep);
    call(hooks_.readingsDecoded, *results_);
}

void ResultsSession::refreshUserMemoryStep() {
    // Pages 0-13 of the image in use hold the descriptions.
    const auto& ram = images_.familyCode == FamilyDS1922
                          ? std::span<const uint8_t>(images_.ds1922.ramPages)
                          : std::span<const uint8_t>(images_.ds1921.ramPages);
    descriptions_.processAll(ram.first(DescriptionSlots::UserMemoryLimit));
    call(hooks_.refreshUserMemory);
}

void ResultsSession::thermochronReadComplete() {
    failedStage_.clear();
    // Mode 4 marks that a log is on screen.
    thermochronMode = 4;
    call(hooks_.statusLine, translate("Updating log", "RSUpdatingLog"));
    // The model is read again from the image, so the decode uses the image's current model code.
    tcType = getType(images_);

    if (!runStage("Update log", [&] {
            decodeLogStep();
            call(hooks_.addToMultigraph, *results_);
            call(hooks_.statusLine, translate("Updating histogram", "RSUpdatingHistogram"));
        }))
        return;
    if (!readingFile) call(hooks_.betweenStages);
    if (!runStage("Update histogra", [&] {
            decodeHistogram(images_, *results_);
            call(hooks_.histogramDecoded, *results_);
            call(hooks_.statusLine, translate("Updating alarms", "RSUpdatingAlarms"));
        }))
        return;
    if (!runStage("Update alarms", [&] {
            decodeAlarms(images_, *results_);
            call(hooks_.alarmsDecoded, *results_);
            call(hooks_.statusLine, translate("Done", "RSDone"));
        }))
        return;
    runStage("Update RAM contents", [&] {
        refreshUserMemoryStep();
        call(hooks_.showResults);
        displayLog = true;
        // A reloaded file is already on disk, so it needs no save prompt.
        hasSaved = readingFile;
        call(hooks_.checkSave);
        const ListMode mode = hooks_.listMode ? hooks_.listMode() : ListMode::Off;
        const bool handled =
            mode == ListMode::ListPresent && hooks_.listAfterRead && hooks_.listAfterRead();
        if (!handled) call(hooks_.verifyLogger);
    });
}

void ResultsSession::thermochronReadBigComplete() {
    failedStage_.clear();
    thermochronMode = 4;
    tcType = getType(images_);
    if (!runStage("Update log", [&] {
            decodeLogStep();
            call(hooks_.statusLine, translate("Done", "RSDone"));
        }))
        return;
    if (!readingFile) call(hooks_.betweenStages);
    runStage("Update RAM contents", [&] {
        refreshUserMemoryStep();
        call(hooks_.showResults);
        displayLog = true;
        // In the list reading mode the list saves (display mode 1) or the engine verifies;
        // in the one-at-a-time mode the insert rule has already decided what follows.
        const ListMode mode = hooks_.listMode ? hooks_.listMode() : ListMode::Off;
        const bool handled =
            mode == ListMode::ListPresent && hooks_.listAfterRead && hooks_.listAfterRead();
        // In the one-at-a-time mode verify is not requested here, because the insert rule already
        // chose the next step.
        if (!handled && mode != ListMode::Off) call(hooks_.verifyLogger);
        call(hooks_.addToMultigraph, *results_);
        hasSaved = readingFile;
        call(hooks_.checkSave);
    });
}

bool ResultsSession::processLoadedFile(bool largeImage) {
    const bool wasReading = readingFile;
    // The previous value is kept so that a nested call leaves readingFile as it found it.
    readingFile = true;
    justConnected = true;
    justConnected2 = true;
    bool ok = true;
    // runStage handles the failures of the completion stages itself, so only exceptions from the
    // status handler or the final refresh land here.
    try {
        thermochronReaderCheckMissionComplete();
        hasSaved = true;
        if (largeImage)
            thermochronReadBigComplete();
        else
            thermochronReadComplete();
        // The descriptions are refreshed again even when a completion sequence stopped before its
        // RAM stage.
        refreshUserMemoryStep();
    } catch (...) {
        ok = false;
    }
    // Restored on both the success and the failure path, because the catch above swallows every
    // exception.
    readingFile = wasReading;
    return ok;
}

} // namespace fw
