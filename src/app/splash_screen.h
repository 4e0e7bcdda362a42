#pragma once
// The splash window shown while the program starts. It finds or creates the user settings file
// and owns it (`inifile`) for the whole run; every window reads and writes its options there.

#include "app/settings_bootstrap.h"
#include "core/ini_file.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace fw::app {

// Shows an error message (error icon, OK). Injectable so tests never block on a modal box.
using ErrorDialog = std::function<void(const QString& text)>;
// The modal message box, parented to `parent` so it is not hidden behind a stay-on-top window.
ErrorDialog messageBoxErrorDialog(QWidget* parent);

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 460;
    static constexpr int kDesignHeight = 300;
    static constexpr int kTimerInterval = 2000;

    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    // Runs the settings file bootstrap and applies its outcome; a settings file that cannot be
    // created is reported through `error` (the splash then keeps its design-time texts).
    void runBootstrap(const BootstrapFolders& folders, const ErrorDialog& error);
    // Applies a finished bootstrap (texts, icon, logo, scheme) and takes its settings files.
    void applyBootstrap(BootstrapResult result, const ErrorDialog& error);

    // The user settings file for the whole run; null when it could not be created.
    IniFile* inifile() const { return inifile_.get(); }
    // default.ini, only on a first run that found one.
    IniFile* inifile2() const { return inifile2_.get(); }
    // The user settings file was new in this run.
    bool firstRun() const { return firstRun_; }

    // position 0 advances the bar by one; an empty text leaves the status line as it is.
    void step(int position, const QString& text);

    // Fired by the hide timer: stops it, hides the splash and runs the after-splash hook.
    void hideSplash();
    // Run once when the hide timer hides the splash (the first-run check is hooked in here).
    void setAfterSplashHook(std::function<void()> hook) { afterSplash_ = std::move(hook); }

    QLabel* logoImage = nullptr;
    QLabel* productName = nullptr;
    QLabel* companyName = nullptr;
    QLabel* contact = nullptr;
    QLabel* quote = nullptr;
    QLabel* statusText = nullptr;
    QLabel* version = nullptr;
    QProgressBar* progress = nullptr;
    QTimer* hideTimer = nullptr;

    // Sets the splash width and lays the lines out across it (the logo keeps its place).
    void setSplashWidth(int width);
    void centreOnScreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOutLines();
    void applyDarkScheme();
    void loadLogo(const QString& path);

    std::unique_ptr<IniFile> inifile_;
    std::unique_ptr<IniFile> inifile2_;
    bool firstRun_ = false;
    std::function<void()> afterSplash_;
};

} // namespace fw::app
