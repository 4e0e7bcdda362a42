#pragma once
// OnlineListLink: the online logger list and the tray icon bound to the main window: the list
// made on the window's reader engine and options, the loggers it hands over (display, details,
// reprogram and the automatic download's read-and-save, desk::OnlineWatch), "Minimise to tray"
// and the tray's menu. It asks the window what only the window does through OnlineListHost.

#include <QMessageBox>
#include <QObject>

#include <memory>
#include <string>

class QAction;

namespace fw {
class IniFile;
class ReaderEngine;
namespace desk {
class OnlineWatch;
}
} // namespace fw

namespace fw::app {

class DeviceIoRunner;
class EvidenceStatus;
class LoggerListWindow;
class MainTabs;
class ReaderBinding;
class TrayIcon;
struct MainWindowEnvironment;
enum class ListDisplayMode;

class OnlineListHost {
public:
    virtual ~OnlineListHost() = default;
    virtual IniFile* listSettings() const = 0;
    virtual void listLoadFile() = 0; // "Reload file"
    virtual void listExit() = 0;     // "Exit", asked first
    virtual void listSave() = 0;     // the automatic download's save
    virtual QMessageBox::StandardButton askList(QMessageBox::Icon icon, const QString& text,
                                                QMessageBox::StandardButtons buttons) = 0;
};

// The window's parts the link uses; all outlive it.
struct OnlineListParts {
    QWidget* window = nullptr; // shown, raised and hidden with the list
    MainTabs* tabs = nullptr;
    QAction* minimiseToTray = nullptr; // "Minimise to tray"
    QAction* openList = nullptr;       // "Online logger list"
    ReaderEngine* engine = nullptr;
    DeviceIoRunner* io = nullptr;
    desk::OnlineWatch* online = nullptr;
    ReaderBinding* reader = nullptr;
    EvidenceStatus* evidence = nullptr;
};

class OnlineListLink : public QObject {
    Q_OBJECT
public:
    OnlineListLink(OnlineListHost& host, const MainWindowEnvironment& env,
                   const OnlineListParts& parts, const QString& productName,
                   QObject* parent = nullptr);
    ~OnlineListLink() override;

    // Makes the online logger list (once); it shares the window's reader engine.
    LoggerListWindow* createOnlineList();
    LoggerListWindow* onlineList() const { return list_.get(); }
    void showOnlineList(bool stayOnTop);
    // Tools > "Online logger list": the list shown as the options' "List view" says.
    void openOnlineList();
    // Options that switched the reading mode to the online list open it (once per switch).
    void followListMode();
    TrayIcon& trayIcon() { return *tray_; }
    // "Minimise to tray": the windows hidden, the tray icon shown with a "Waiting" balloon.
    void minimiseToTray();
    // The tray's "Show" and double click: the windows back.
    void restoreFromTray();
    // The list hands a logger over (already the engine's logger in use).
    void takeLoggerFromList(const std::string& registration, ListDisplayMode mode);
    // The program ends: the list stops and closes, the tray icon goes.
    void shutDown();

private:
    OnlineListHost& host_;
    const MainWindowEnvironment& env_;
    OnlineListParts parts_;
    QString productName_;
    TrayIcon* tray_ = nullptr;
    std::unique_ptr<LoggerListWindow> list_;
    int listModeSeen_ = 0; // the reading mode (ModeSettings) last acted on
};

} // namespace fw::app
