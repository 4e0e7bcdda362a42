/*
 * Runs the window-side steps around the results in memory and reports each by signals. A status
 * read or reload passes through the status handler, which reads page 14 and the description pages
 * from the logger unless a file is being read. A log read then passes through staged completions,
 * where a failed stage reports itself and halts the rest. The first description is read and
 * rewritten straight in the image's user memory.
 */
#include "desk/results_session.h"

#include "core/translate.h"
#include "thermochron/memory_image.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <span>
#include <vector>

namespace fw::desk {

ResultsSession::ResultsSession(ThermochronImages& images, QObject* parent)
    : QObject(parent), ResultsState(images) {}

ResultsSession::~ResultsSession() = default;

// Id, mission start and reading count joined by single blanks, so a new reading or mission gives a
// different key.
std::string ResultsSession::missionKey() const {
    const DecodedStatus s = summarizeStatus(images());
    return images().thermochronId + ' ' + std::to_string(s.missionStart) + ' ' +
           std::to_string(s.missionCount);
}

// --- Status handler ----------------------------------------------------------------------

void ResultsSession::thermochronReaderCheckMissionComplete() {
    emit captionReset();

    // User memory page 14: from the image for a reloaded file (no logger to ask), else
    // from the logger.
    std::optional<std::array<uint8_t, 32>> page14;
    // Cleared first, so a status read whose page reads fail or are not made leaves no logger
    // pages, and shownUserMemory falls back to the image.
    loggerUserMemory_.reset();
    if (readingFile) {
        page14 = userPage14FromImage();
    } else if (pageReader_) {
        std::array<uint8_t, 32> page{};
        // A failed read leaves page14 empty; with no reader set it stays empty too and no
        // description pages are read.
        if (pageReader_->readUserPage14(page)) page14 = page;
        readDescriptionPages();
    }
    if (const auto follow = statusStep(page14, justConnected2)) {
        emit settingsFollowUp(*follow);
        justConnected = false;
    }

    if (!readingFile) {
        const ListMode mode = listMode();
        if (mode == ListMode::ListPresent)
            emit listStatusStepRequested();
        else if (mode == ListMode::Off && !deviceInserted)
            emit verifyRequested();
    }

    emit detailsRequested();
    emit insertRuleRequested();

    // Cleared only after insertRuleRequested, whose handler still reads deviceInserted.
    justConnected2 = false;
    justConnected = false;
    deviceInserted = false;
}

// --- Completion sequences -----------------------------------------------------------------

template <typename Work> bool ResultsSession::stage(const char* name, Work&& work) {
    // runStage yields the failure text; the error box and displayFailed follow, and false makes
    // the caller return so no later stage runs.
    if (const auto failed = runStage(name, std::forward<Work>(work))) {
        emit messageRaised(SessionMessage::Error, *failed);
        emit displayFailed();
        return false;
    }
    return true;
}

void ResultsSession::logStep() {
    const LogStepReport report = decodeLogStep();
    if (report.calibrationCorrupt)
        emit messageRaised(SessionMessage::Error,
                           translate("Calibration data has been corrupted. It will be ignored.",
                                     "RSCalCorrupted"));
    if (report.timeFormatChanged) emit absoluteTimeFormatChanged(options().absoluteTimeFormat);
    if (report.failedDriftTerms) emit beepRequested();
    emit readingsDecoded(results());
}

void ResultsSession::userMemoryStep() {
    refreshUserMemoryStep();
    emit userMemoryRefreshed();
}

void ResultsSession::thermochronReadComplete() {
    beginCompletion();
    emit statusLineChanged(translate("Updating log", "RSUpdatingLog"));

    // Each stage posts the status line of the next one at its end, so after a failure the line
    // still names the stage that failed.
    if (!stage("Update log", [&] {
            logStep();
            emit multigraphCopyRequested(results());
            emit statusLineChanged(translate("Updating histogram", "RSUpdatingHistogram"));
        }))
        return;
    if (!readingFile) emit betweenStages();
    if (!stage("Update histogra", [&] {
            decodeHistogramStep();
            emit histogramDecoded(results());
            emit statusLineChanged(translate("Updating alarms", "RSUpdatingAlarms"));
        }))
        return;
    if (!stage("Update alarms", [&] {
            decodeAlarmsStep();
            emit alarmsDecoded(results());
            emit statusLineChanged(translate("Done", "RSDone"));
        }))
        return;
    stage("Update RAM contents", [&] {
        userMemoryStep();
        emit resultsReady();
        displayLog = true;
        // A reloaded file needs no save prompt, a download does; set before saveCheckRequested so
        // the check sees it.
        hasSaved = readingFile;
        emit saveCheckRequested();
        // listAfterRead may save and move the list on, so it is asked once, and verify is asked
        // only when it did not handle the read.
        if (!listHandledRead()) emit verifyRequested();
    });
}

void ResultsSession::thermochronReadBigComplete() {
    beginCompletion();
    if (!stage("Update log", [&] {
            logStep();
            emit statusLineChanged(translate("Done", "RSDone"));
        }))
        return;
    if (!readingFile) emit betweenStages();
    stage("Update RAM contents", [&] {
        userMemoryStep();
        emit resultsReady();
        displayLog = true;
        // In the list reading mode the list saves (display mode 1) or the engine verifies;
        // in the one-at-a-time mode the insert rule has already decided what follows.
        const ListMode mode = listMode();
        const bool handled = listHandledRead();
        if (!handled && mode != ListMode::Off) emit verifyRequested();
        emit multigraphCopyRequested(results());
        hasSaved = readingFile;
        emit saveCheckRequested();
    });
}

bool ResultsSession::processLoadedFile(bool largeImage) {
    // readingFile is forced true so every step takes the file branches (no page reads, no list or
    // verify), and restored afterwards also when a step throws; the connect flags make the status
    // handler give its Settings follow-up.
    const bool wasReading = readingFile;
    readingFile = true;
    justConnected = true;
    justConnected2 = true;
    bool ok = true;
    try {
        thermochronReaderCheckMissionComplete();
        hasSaved = true;
        if (largeImage)
            thermochronReadBigComplete();
        else
            thermochronReadComplete();
        userMemoryStep();
    } catch (...) {
        ok = false;
    }
    readingFile = wasReading;
    return ok;
}

// The pages the descriptions take, as the logger on the reader holds them now: the Settings
// tab and the details show the logger's own descriptions before anything is downloaded.
void ResultsSession::readDescriptionPages() {
    // Capped so the pages read never reach past the user memory descriptions may use.
    const int pages =
        std::min(descriptions().getNumberPages(), int(DescriptionSlots::UserMemoryLimit / 32));
    std::vector<uint8_t> memory;
    for (int p = 0; p < pages; ++p) {
        std::array<uint8_t, 32> page{};
        // One failed page discards every page read so far: the logger's descriptions are kept
        // whole or not at all.
        if (!pageReader_->readUserPage(p, page)) return;
        memory.insert(memory.end(), page.begin(), page.end());
    }
    if (!memory.empty()) loggerUserMemory_ = std::move(memory);
}

std::span<const uint8_t> ResultsSession::shownUserMemory() const {
    const std::span<const uint8_t> image =
        userMemory(images()).first(DescriptionSlots::UserMemoryLimit);
    if (readingFile || displayLog || !loggerUserMemory_) return image;
    return *loggerUserMemory_;
}

// --- Change description --------------------------------------------------------------------

namespace {

// The user memory of the image in use, as far as descriptions may reach.
std::vector<uint8_t> userMemoryCopy(ThermochronImages& im, const DescriptionSlots& structure,
                                    std::span<uint8_t>& ram) {
    // The family code picks whose RAM pages are in use; `ram` is set to them so a caller can write
    // the edited copy back.
    const bool large = im.familyCode == FamilyDS1922;
    ram = large ? std::span<uint8_t>(im.ds1922.ramPages) : std::span<uint8_t>(im.ds1921.ramPages);
    // Only the description pages are copied, capped at the limit.
    const int bytes =
        std::min(structure.getNumberPages() * 32, int(DescriptionSlots::UserMemoryLimit));
    return {ram.begin(), ram.begin() + bytes};
}

} // namespace

std::optional<std::string> ResultsSession::firstDescription() {
    // devicePresent and displayLog together stand for results in memory.
    if (!devicePresent || !displayLog) return std::nullopt; // no results in memory
    std::span<uint8_t> ram;
    const std::vector<uint8_t> buffer = userMemoryCopy(images(), descriptions(), ram);
    int position = 0;
    return descriptions().processSlot(1, position, buffer);
}

bool ResultsSession::changeFirstDescription(const std::string& text) {
    const std::optional<std::string> old = firstDescription();
    if (!old || text.empty() || text == *old) return false;
    DescriptionSlots& structure = descriptions();
    std::span<uint8_t> ram;
    std::vector<uint8_t> buffer = userMemoryCopy(images(), structure, ram);
    int position = 0;
    std::string edited = "*"; // marks a description changed after the download
    edited += text;
    // storeSlot writes the marked text into slot 1 of the copy only; the image is untouched until
    // the copy below.
    structure.storeSlot(1, position, edited, buffer);
    // The edited copy goes back over the start of the image's RAM pages; clearing hasSaved makes
    // the results count as unsaved for the save check.
    std::copy(buffer.begin(), buffer.end(), ram.begin());
    hasSaved = false;
    return true;
}

} // namespace fw::desk
