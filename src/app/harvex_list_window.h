#pragma once
// The download window of the Harvex field collector: finds the unit, reads its index, walks
// every stored mission and saves each as a results file named by the file-naming options,
// lists them, and offers to clear the unit once every mission is saved. It also sets the
// unit's clock, start-up screen and timings, and starts a firmware download.
//
// The collector's serial I/O runs on the main window's device thread (DeviceIoRunner); what
// a mission's save needs from the user (naming dialogs, questions) comes back to this
// window's thread.

#include "harvex/harvex_download.h"

#include <QDialog>
#include <QMessageBox>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace fw {
class IniFile;
namespace test {
struct HarvexListWindowPeer;
}
} // namespace fw

namespace fw::app {

class DeviceIoRunner;

struct HarvexListHooks {
    // The device path of a serial port number.
    std::function<std::string(int port)> devicePath;
    // The results file name for a mission's description (the file-naming options); empty
    // when the user cancelled.
    std::function<std::filesystem::path(const std::string& description)> fileName;
    // A mission file was written, of the logger `registration`, off the unit on the serial
    // device `port`: sealed at once, and registered in the database when that option is on.
    std::function<void(const std::filesystem::path& file, const std::string& registration,
                       const std::string& port)>
        saved;
    // Shows a results file in the main window.
    std::function<void(const std::filesystem::path&)> display;
    // The download ended (the main window refreshes its file list).
    std::function<void()> finished;
    // A message box; returns the button pressed.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        message;
    // The firmware file to send; empty when cancelled.
    std::function<QString()> firmwareFile;
    // The product title: the unit is called "Harvex" under "Coldmark", else "unit".
    QString productName;
};

class HarvexListWindow : public QDialog {
public:
    HarvexListWindow(DeviceIoRunner& io, HarvexListHooks hooks, IniFile* ini,
                     QWidget* parent = nullptr);
    ~HarvexListWindow() override;

    void setTiming(const harvex::CollectorTiming& timing) { timing_ = timing; }
    void setPort(int port);

    // The window's actions.
    void getResults();
    void displaySelected();
    void setTime();
    void getStatus();
    void downloadStartup();
    void downloadTimings();
    void clearUnit();
    void downloadFirmware();

    // Every way of closing ends here (the close button, Esc, close()). During a walk the
    // window stays until the mission in hand is done.
    void done(int result) override;

private:
    friend struct fw::test::HarvexListWindowPeer;

    void buildControls();
    QWidget* buildSettingsPanel();
    QString deviceWord() const;
    // Opens the port of the spin edit's number on the device thread; false (status shown)
    // when it cannot be opened.
    bool openPort();
    void runIo(const std::function<void()>& work);
    // Runs `work` on the window's thread and waits for it (from the device thread).
    void onWindowThread(const std::function<void()>& work);
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons);
    bool saveMission(harvex::MissionOutcome& m);
    // The clear offer once every mission is saved; else the missions left in the unit are
    // named and, when the user took the memory for corrupted, clearing is asked once more.
    void offerClear(const harvex::DownloadOutcome& r, bool corrupted);
    // Writes the index page that clears the unit; a clear done goes into the audit trail in
    // use with the missions the index listed (negative: not read) and the files they are in.
    void writeIndex(const harvex::Page& page, int missions,
                    const std::vector<std::string>& files = {});
    void showStatus(const QString& text);
    void trace(std::string_view code);

    DeviceIoRunner& io_;
    HarvexListHooks hooks_;
    IniFile* ini_ = nullptr;
    harvex::CollectorTiming timing_;
    std::unique_ptr<harvex::HarvexCollector> collector_;
    std::string portPath_; // the serial device the unit was opened on
    bool busy_ = false;
    std::atomic<bool> closing_{false}; // read by the walk on the device thread
    int odometer_ = 0;

    QTableWidget* grid_ = nullptr;
    QSpinBox* commPort_ = nullptr;
    QLabel* statusTxt_ = nullptr;
    QLabel* missions_ = nullptr;
    QLabel* dateText_ = nullptr;
    QLabel* diagnosticTxt_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* getResultsBtn_ = nullptr;
    QWidget* settingsPanel_ = nullptr;
    QWidget* diagnosticsPanel_ = nullptr;
    QLineEdit* lines_[4] = {};
    QCheckBox* timingChecks_[6] = {};
    QSpinBox* timingSpins_[6] = {};
    QAction* dontClear_ = nullptr;
    QAction* debugMode_ = nullptr;
    QString diagnostic_;
};

} // namespace fw::app
