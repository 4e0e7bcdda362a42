/*
 * Holds the decoded view of a logger's memory images and runs the decode steps over them, each
 * step writing into the shared ResultsRecord, options and description slots. A status step stores
 * page 14, and for a new logger it also sets the stored offset, the model and the Settings
 * follow-up. A completion sequence starts with beginCompletion() and then runs the log, histogram,
 * alarm and user-memory steps through runStage(), which turns any exception into a stage message.
 * decodeLoadedFile() runs that whole order for a loaded file and returns the first failure
 * message.
 */
#include "thermochron/results_state.h"

#include "core/translate.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"

#include <algorithm>
#include <span>

namespace fw {

ResultsState::ResultsState(ThermochronImages& images)
    : images_(images), results_(std::make_unique<ResultsRecord>()) {}

ResultsState::~ResultsState() = default;

void ResultsState::decodeRegisters() {
    fw::decodeRegisters(images_);
}

// --- Status step ------------------------------------------------------------------------

std::array<uint8_t, 32> ResultsState::userPage14FromImage() const {
    std::array<uint8_t, 32> page{};
    std::ranges::copy(fw::userPage14(images_), page.begin());
    return page;
}

std::optional<SettingsFollowUp>
ResultsState::statusStep(std::optional<std::array<uint8_t, 32>> page14, bool newLogger) {
    page14_ = page14;
    std::optional<SettingsFollowUp> follow;
    if (newLogger) {
        const bool large = images_.familyCode == FamilyDS1922;
        // Reset before reading, so a missing page or a page without an offset block gives 0 rather
        // than the previous logger's offset.
        tcOffset = 0;
        if (page14_)
            if (auto offset = readOffsetBlock(*page14_)) tcOffset = *offset;

        modelCode = getType(images_);
        follow.emplace();
        follow->modelCode = modelCode;
        // Compared with oldTcType, which is updated below only on this new-logger path, so
        // ordinary status steps never move it.
        follow->modelChanged = modelCode != oldTcType;
        follow->family = images_.familyCode;
        follow->showSampleSize = large;
        follow->offerSeconds = large;
        // Only the DS1922 family may keep "Second". Any other unit, or any unit on a DS1921, falls
        // back to "Minute": a DS1921 read after a DS1922 set to "Second" shows "Minute".
        if (!large || (tcTimeUnits != "Minute" && tcTimeUnits != "Second")) tcTimeUnits = "Minute";
        follow->timeUnits = tcTimeUnits;
        oldTcType = modelCode;
    }
    // Runs on every status step, new logger or not.
    status_ = summarizeStatus(images_);
    return follow;
}

// --- Completion steps -------------------------------------------------------------------

void ResultsState::beginCompletion() {
    failedStage_.clear();
    thermochronMode = 4;
    // The model is read again so that a sequence started without a new-logger status step still
    // decodes with the image's model.
    modelCode = getType(images_);
}

std::string ResultsState::stageFailed(const char* stage, std::exception_ptr error) {
    failedStage_ = stage;
    std::string what;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = translate("Unknown error", "RSUnknownError");
    }
    return translate("Error displaying results. Stage: ", "RSErrorDisplayingResults") + stage +
           ". Error = " + what;
}

LogStepReport ResultsState::decodeLogStep() {
    // Decodes into the shared record using the model and stored offset set by the status step or
    // beginCompletion(), so those must run first.
    const LogDecodeReport decoded = decodeLog(images_, modelCode, tcOffset, options_, *results_);
    itemsRead = results_->readingCount;
    LogStepReport report;
    report.calibrationCorrupt = results_->calibrationTableCorrupt;
    // Only this exact minute format is widened when the sample rate counts seconds; any other
    // chosen format stays as it is.
    if (decoded.secondsSampleRate && options_.absoluteTimeFormat == "dd/mm/yyyy hh:mm") {
        options_.absoluteTimeFormat = "dd/mm/yyyy hh:mm:ss";
        report.timeFormatChanged = true;
    }
    report.failedDriftTerms = decoded.failedDriftTerms > 0;
    return report;
}

void ResultsState::decodeHistogramStep() {
    decodeHistogram(images_, *results_);
}

void ResultsState::decodeAlarmsStep() {
    decodeAlarms(images_, *results_);
}

void ResultsState::refreshUserMemoryStep() {
    // Pages 0-13 of the image in use hold the descriptions.
    descriptions_.processAll(userMemory(images_).first(DescriptionSlots::UserMemoryLimit));
}

// --- A results file shown nowhere ---------------------------------------------------------

std::optional<std::string> ResultsState::decodeLoadedFile(bool largeImage) {
    try {
        statusStep(userPage14FromImage(), true);
        beginCompletion();
        // The log stage always runs, and each later stage runs only while no earlier one failed,
        // so the returned message names the first stage that failed.
        std::optional<std::string> failed = runStage("Update log", [&] { decodeLogStep(); });
        // A DS1922 image skips the histogram and alarm stages.
        if (!largeImage) {
            if (!failed) failed = runStage("Update histogra", [&] { decodeHistogramStep(); });
            if (!failed) failed = runStage("Update alarms", [&] { decodeAlarmsStep(); });
        }
        if (!failed) failed = runStage("Update RAM contents", [&] { refreshUserMemoryStep(); });
        refreshUserMemoryStep();
        return failed;
    } catch (...) {
        return std::string(); // a step outside the stages
    }
}

} // namespace fw
