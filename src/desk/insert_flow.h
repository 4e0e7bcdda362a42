#pragma once
// InsertFlow: the window's side of the reader engine, without the window. It keeps the engine
// connected, follows loggers put on and taken off the reader (with the one-second removal
// timer), shows what the engine says, and runs the insert rule at the end of every details
// display: bulk programming, leave a just-programmed logger alone, restart, stop and download,
// download, or poll presence. It tells the window what to show by signals (any number of
// listeners) and asks it the few things only the window knows through InsertQuestions; tests
// drive it in virtual time.

#include "desk/results_session.h"
#include "reader/engine_timer.h"
#include "reader/mission_record.h"
#include "reader/mission_writer.h"
#include "reader/reader_engine.h"
#include "reader/reader_events.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fw {
class IniFile;
}

namespace fw::desk {

// The Home tab's automatic actions and the options the controller reads.
struct InsertSettings {
    bool autoDownload = false;
    bool autoStopLogging = false;
    bool autoStart = false;
    bool autoExportToMultigraph = false;
    int thePort = 0;           // 0 USB, -1 reader disabled, n > 0 serial port n
    bool fastDownload = false; // "Enable fast download" (overdrive)
    int modeSettings = 0;      // 0 offline (one at a time), 1 online list
    int readerType = 0;        // 0 Thermochron reader
    bool disableStart = false; // "Disable start/end buttons": no stop from here either
    // False when the port was disabled at start: the engine stays off until the next start,
    // whatever the options say meanwhile.
    bool readerEnabled = true;

    // The Home tab's four choices above (settings::insert); the others come from the options.
    void loadAutomation(const IniFile* settings);
};

// The Details text shown after a register read that reached its failure limit.
struct ReadErrorDetails {
    std::string heading;
    std::string section;
    std::vector<std::pair<std::string, std::string>> lines; // caption, value
    std::string text() const;                               // plain text rendering
};

// What only the window can answer. Unset: the Details tab counts as visible, Stop as disabled,
// bulk programming as off, and a stop is not confirmed.
class InsertQuestions {
public:
    virtual ~InsertQuestions() = default;
    virtual bool detailsTabVisible() const = 0;
    virtual bool stopEnabled() const = 0;
    // Bulk programming: the Start button reads "Bulk Off" and Start is enabled.
    virtual bool bulkProgramming() const = 0;
    // "Stop the mission?"; true for Yes.
    virtual bool confirmStop() = 0;
};

inline constexpr uint32_t LedBusyColour = 0x0000FF00; // lime
inline constexpr uint32_t LedIdleColour = 0x00FF0000; // blue

class InsertFlow : public QObject, private UserPageReader {
    Q_OBJECT
public:
    // Listens to the engine's events and to the session's verify, details and insert-rule
    // requests, and reads page 14 for it.
    InsertFlow(ReaderEngine& engine, ResultsSession& session, EngineTimers& timers,
               QObject* parent = nullptr);
    // Unbinds what the constructor bound: the engine and the session may outlive it.
    ~InsertFlow() override;
    InsertFlow(const InsertFlow&) = delete;
    InsertFlow& operator=(const InsertFlow&) = delete;

    InsertSettings settings;
    // The window's answers (it outlives the flow, or sets nullptr before it goes).
    void setQuestions(InsertQuestions* questions) { questions_ = questions; }

    // Main window fields (the rest live in the session: deviceInserted, justConnected,
    // justConnected2, hasReloaded, devicePresent, displayLog, displayConfig).
    int deviceMode = 0;
    std::string deviceCurrent;
    bool deviceRunning = false;
    bool deviceLogged = false;
    bool justProgrammed = false;
    bool stopAndLoad = false;
    // The online logger list handed this logger over for its automatic download: it is
    // downloaded once its registers are read, whatever the automatic actions say.
    bool listDownload = false;
    bool failedConnection = false;
    bool portTested = false;
    bool autoReprogramming = false;
    std::string readerPage = "ReaderAbsent";
    std::string statusBarText;

    EngineTimer& timerTcDisconnected() { return *disconnectTimer_; }

    // --- Window operations ---------------------------------------------------------------
    bool connectReader();
    // Adapters plugged in or removed: beep; with the USB port and a stopped engine, search the
    // USB adapters again and start communicating.
    void adaptersChanged();
    void timerTcDisconnectedTimer();
    // Download the logger on the reader (nothing without one).
    void startDownload();
    // The insert rule, run at the end of every details display (never for a file being
    // reloaded).
    void insertRule();
    // The details display (detailsRequested) followed by the insert rule.
    void showDetails();
    // Restarts the logger's own mission (MissionWriter::restart); the outcome in lastWrite
    // and on the status line, then the registers are read again.
    void restartLogging();
    WriteOutcome lastWrite;
    // Told of every mission end (and, by the window, every start); none: nothing recorded.
    std::shared_ptr<MissionRecorder> recorder;
    // Stop the mission of the logger on the reader (ask: "Stop the mission?" first).
    void doEndNow(bool ask);

    // Check boxes of the automatic actions (each ties the others as the Home tab does).
    void setAutoDownload(bool on);
    void setAutoStopLogging(bool on);
    void setAutoStart(bool on);
    void setAutoExportToMultigraph(bool on);

    // --- Engine event handlers -----------------------------------------------------------
    void thermochronReaderThermochronConnected(bool fromOnlineList = false);
    void thermochronReaderThermochronDisconnected();
    void thermochronReaderLedState(bool state);
    void thermochronReaderCommsStatus(const std::string& status);
    void thermochronReaderReadTimeComplete();
    void thermochronReadError(DeviceStatus error);
    void thermochronReaderCheckMissionComplete();
    void thermochronReaderWriteMissionComplete();
    void thermochronReaderStopMissionComplete();
    void thermochronStopComplete();

    // The register image of a restart (the logger's own mission, clock set to now).
    static void buildRestartImage(ThermochronImages& images, int writeMissionMode,
                                  bool humidityModel, double now);

signals:
    // A logger action done for the audit trail: "stop" (asked for; the logger answers on
    // the status line) or "restart" (written), on the logger `registration`.
    void loggerActed(const std::string& action, const std::string& registration);
    // Tabs: hide Log and Actions, show Details and bring it forward; hide Log; show the tabs
    // the state asks for.
    void showDetailsTabRequested();
    void hideLogTabRequested();
    void tabsChanged();
    // Action states (the window's rules), an empty reader, and single actions.
    void actionsChanged();
    void readerEmptied();
    void readEnabledChanged(bool enabled);
    void startEnabledChanged(bool enabled);
    void stopEnabledChanged(bool enabled);
    void restartHintShown(bool visible); // "To restart, press End first."
    void statusChanged(const std::string& text);
    // LED colour (0x00BBGGRR) and the reader indicator page ("ReaderPresent"/"ReaderAbsent").
    void ledChanged(uint32_t colour);
    void readerPageChanged(const std::string& page);
    // The details display (details and status text); the insert rule follows it.
    void detailsRequested();
    void readFailed(const ReadErrorDetails& details);
    // Bulk programming: the next logger is to be programmed.
    void startRequested();
    // A new download: the log, histogram and alarm views count as not yet opened.
    void downloadStarting();
    void beepRequested();
    void downloadProgress(int done, int total);
    // A new value of an automatic-action check box (stored at once under its INI key).
    void settingChanged(const std::string& key, bool value);
    // A device change is about to search the USB adapters again: ready the USB driver (a run
    // begun on a serial port has none). After the search, before the engine starts: check
    // that the adapter found may be opened.
    void usbSearchStarting();
    void usbSearched();

private:
    bool readUserPage14(std::array<uint8_t, 32>& page) override;
    bool readUserPage(int page, std::array<uint8_t, 32>& into) override;
    void status(const std::string& text);
    void updateDeviceFlags();

    ReaderEngine& engine_;
    ResultsSession& session_;
    std::unique_ptr<EngineTimer> disconnectTimer_;
    InsertQuestions* questions_ = nullptr;
    Subscriptions events_;        // the engine's events, while the flow lives
    Subscription stopCompletion_; // a stop's end: check the mission, or download / read the clock
    Subscriptions downloadEnd_;   // a download's completions, from the first download on
};

} // namespace fw::desk
