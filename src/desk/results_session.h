#pragma once
// The results session: the window-side flow around one logger or results file on screen, the
// steps that run after a status read and after a log read, and what each step tells the
// window. The decoding itself is ResultsState's (src/thermochron); the session runs its steps
// in the window's order and reports by signals, so any number of views may listen:
//
//   status read / reload  ->  thermochronReaderCheckMissionComplete()   (status handler)
//   log read (DS1921)     ->  thermochronReadComplete()                 (log, histogram, alarms)
//   log read (DS1922/23)  ->  thermochronReadBigComplete()              (log incl. humidity)
//
// The few answers a step needs (user memory page 14 from the logger on the reader, the online
// list's mode and its step after a read) come from the objects set with setUserPageReader()
// and setListQuestions(); none set: no page, the one-at-a-time mode.

#include "thermochron/results_state.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw::desk {

// The box a message belongs in.
enum class SessionMessage { Error, Warning, Information };

// Where the online logger list stands when a step asks.
enum class ListMode {
    Off,         // one-at-a-time reading mode
    ListPresent, // list reading mode and the online list exists
    ListAbsent,  // list reading mode without the list
};

// Reads user memory page 14 (device 0x01C0-0x01DF) from the logger on the reader; false when
// the read failed. Not asked for a reloaded file.
class UserPageReader {
public:
    virtual ~UserPageReader() = default;
    virtual bool readUserPage14(std::array<uint8_t, 32>& page) = 0;
    // Reads user memory page `page` (from 0; pages 0-13 hold the descriptions) of the logger
    // on the reader; false when the read failed or there is no logger to ask.
    virtual bool readUserPage(int /*page*/, std::array<uint8_t, 32>& /*into*/) { return false; }
};

class ListQuestions {
public:
    virtual ~ListQuestions() = default;
    virtual ListMode listMode() const = 0;
    // List reading mode, after a log read: when the list's display mode is 1, save, tell the
    // list and let it go on with its next logger, and return true. False: not handled.
    virtual bool listAfterRead() = 0;
};

class ResultsSession : public QObject, public ResultsState {
    Q_OBJECT
public:
    // The session reads and decodes `images` (the reader engine's). They must outlive it.
    explicit ResultsSession(ThermochronImages& images, QObject* parent = nullptr);
    ~ResultsSession() override;

    // The answering objects (they outlive the session, or are set back to nullptr first).
    void setUserPageReader(UserPageReader* reader) { pageReader_ = reader; }
    void setListQuestions(ListQuestions* questions) { list_ = questions; }

    // --- Steps --------------------------------------------------------------------------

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

    // "Change description" on the results in memory: the first description slot as the
    // image's user memory holds it; nullopt when no results are in memory.
    std::optional<std::string> firstDescription();
    // Stores `text` in the first slot of the results in memory, marked "*" as changed after
    // the download; the results then count as unsaved. False, and nothing changes, when no
    // results are in memory or `text` is empty or what the slot holds.
    bool changeFirstDescription(const std::string& text);

    // User memory from address 0 as the window shows it: the record's (a results file, or
    // the download on screen), else the description pages read from the logger on the
    // reader at its last status read (its own descriptions before any download), else the
    // image's.
    std::span<const uint8_t> shownUserMemory() const;

    // --- Window-side state (names as the main window knows them) -------------------------
    bool readingFile = false; // a results file is being processed
    bool hasSaved = false;    // the results on screen need no save prompt
    bool hasReloaded = false;
    bool justConnected = false;
    bool justConnected2 = false;
    bool deviceInserted = false;
    bool devicePresent = false;
    bool displayLog = false;
    bool displayConfig = false;
    // The logger and mission the images hold with the readings it has taken so far, and
    // that of the last results file written: Start asks before it clears readings no saved
    // file holds.
    std::string missionKey() const;
    std::string savedMission;

signals:
    // The window caption goes back to the product name.
    void captionReset();
    // The Settings tab follow-up for a newly connected logger / reloaded file.
    void settingsFollowUp(const SettingsFollowUp& followUp);
    // List reading mode, after a status read: act on the list's display mode.
    void listStatusStepRequested();
    // Ask the reader engine to verify the logger (poll its presence).
    void verifyRequested();
    // Build and show the details and status text.
    void detailsRequested();
    // The insert rule that ends every details display (bulk programming, or for a logger
    // just inserted: verify, restart, stop and load, or download). Follows detailsRequested,
    // while deviceInserted still says whether the logger was just inserted.
    void insertRuleRequested();
    void statusLineChanged(const std::string& text);
    // A message box with an OK button.
    void messageRaised(SessionMessage kind, const std::string& text);
    // The readings have been decoded: fill the readings table and the graph.
    void readingsDecoded(const ResultsRecord& record);
    // DS1921 histogram and alarm periods decoded: fill their tables and charts.
    void histogramDecoded(const ResultsRecord& record);
    void alarmsDecoded(const ResultsRecord& record);
    // Between the readings shown and the rest of a download's results: the window serves its
    // pending events (timers, painting) once, as it does during a device call, so that the
    // two halves of showing a large log do not hold it up as one. Not for a reloaded file.
    void betweenStages();
    // The descriptions were refreshed from user memory ("Update RAM contents").
    void userMemoryRefreshed();
    // Show the results: Actions and Log tabs, Histogram/Alarms tabs by the options, enable
    // Save and "Save as...", refresh the action states, bring the Log tab forward.
    void resultsReady();
    // After a failed display: enable Save and "Save as..." all the same.
    void displayFailed();
    // The save check (save, ask or nothing, by the options).
    void saveCheckRequested();
    // A download's results for "Automatically add to multigraph once downloaded".
    void multigraphCopyRequested(const ResultsRecord& record);
    // The options' absolute time format was changed by a decode (seconds sample rate).
    void absoluteTimeFormatChanged(const std::string& format);
    // System beep (a failed humidity drift term).
    void beepRequested();

private:
    void readDescriptionPages();
    template <typename Work> bool stage(const char* name, Work&& work);
    void logStep();
    void userMemoryStep();
    ListMode listMode() const { return list_ ? list_->listMode() : ListMode::Off; }
    bool listHandledRead() {
        return listMode() == ListMode::ListPresent && list_ && list_->listAfterRead();
    }

    UserPageReader* pageReader_ = nullptr;
    // The description pages of the logger on the reader, read with its status (nullopt: a
    // page read failed, or none was read).
    std::optional<std::vector<uint8_t>> loggerUserMemory_;
    ListQuestions* list_ = nullptr;
};

} // namespace fw::desk
