#pragma once
// InsertController: the main window's side of the reader engine, without the window. It keeps
// the engine connected, follows loggers put on and taken off the reader (with the one-second
// removal timer), shows what the engine says, and runs the insert rule at the end of every
// details display: bulk programming, leave a just-programmed logger alone, restart, stop and
// download, download, or poll presence. The window binds its controls to the flags and hooks
// below; tests drive it in virtual time.

#include "reader/engine_timer.h"
#include "reader/mission_record.h"
#include "reader/mission_writer.h"
#include "reader/reader_engine.h"
#include "thermochron/results_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw {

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
};

// The Details text shown after a register read that reached its failure limit.
struct ReadErrorDetails {
    std::string heading;
    std::string section;
    std::vector<std::pair<std::string, std::string>> lines; // caption, value
    std::string text() const;                               // plain text rendering
};

struct InsertHooks {
    // Tabs: hide Log and Actions, show Details and bring it forward; is Details visible?
    std::function<void()> showDetailsTab;
    std::function<bool()> detailsTabVisible;
    std::function<void()> hideLogTab;
    std::function<void()> refreshTabs;
    // Action states (the window's rules), an empty reader, and single actions.
    std::function<void()> refreshActions;
    std::function<void()> emptyReaderActions;
    std::function<void(bool)> enableRead;
    std::function<void(bool)> enableStart;
    std::function<void(bool)> enableStop;
    std::function<bool()> stopEnabled;
    std::function<void(bool visible)> restartLabels; // "To restart, press Stop first."
    std::function<void(const std::string&)> statusBar;
    // LED colour (0x00BBGGRR) and the reader indicator page ("ReaderPresent"/"ReaderAbsent").
    std::function<void(uint32_t colour)> led;
    std::function<void(const std::string& page)> readerPage;
    // The details display (details and status text); the insert rule follows it.
    std::function<void()> buildDetails;
    std::function<void(const ReadErrorDetails&)> showReadError;
    // Bulk programming: the Start button reads "Bulk Off" and Start is enabled.
    std::function<bool()> bulkProgramming;
    std::function<void()> doStartExecute;
    // "Stop the mission?" (doEndNow with a question); true for Yes.
    std::function<bool()> confirmStop;
    // The log, histogram and alarm views count as not yet opened (a new download).
    std::function<void()> clearViewFlags;
    std::function<void()> beep;
    std::function<void(int done, int total)> downloadProgress;
    // A new value of an automatic-action check box (stored at once under its INI key).
    std::function<void(const std::string& key, bool value)> storeSetting;
    // A device change is about to search the USB adapters again: ready the USB driver (a run
    // begun on a serial port has none); after the search, before the engine starts: check
    // that the adapter found may be opened.
    std::function<void()> prepareUsbSearch;
    std::function<void()> usbSearched;
};

inline constexpr uint32_t LedBusyColour = 0x0000FF00; // lime
inline constexpr uint32_t LedIdleColour = 0x00FF0000; // blue

class InsertController {
public:
    // Binds the engine's events and the session's verify, details and page-14 hooks.
    InsertController(ReaderEngine& engine, ResultsSession& session, EngineTimers& timers);
    // Unbinds what the constructor bound: the engine and the session may outlive it.
    ~InsertController();
    InsertController(const InsertController&) = delete;
    InsertController& operator=(const InsertController&) = delete;

    InsertSettings settings;
    InsertHooks hooks;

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
    void wmDeviceChange();
    void timerTcDisconnectedTimer();
    // Download the logger on the reader (nothing without one).
    void doReadExecute();
    // The insert rule, run at the end of every details display (never for a file being
    // reloaded).
    void insertRule();
    // The details display (hooks.buildDetails) followed by the insert rule.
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

private:
    void status(const std::string& text);
    void updateDeviceFlags();

    ReaderEngine& engine_;
    ResultsSession& session_;
    std::unique_ptr<EngineTimer> disconnectTimer_;
    std::optional<EventsBinding> events_; // the engine's events, while the controller lives
};

} // namespace fw
