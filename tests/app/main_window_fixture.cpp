/*
 * Builds main windows for the app tests. MainWindowFixture gives each test an INI settings file in
 * a temporary folder whose save location is that folder's saves directory, points XDG_DATA_HOME at
 * a test folder, and records message boxes instead of showing them. SimulatedReaderFixture adds a
 * simulated network driven by virtual timers, turns on automatic download and save, and builds a
 * window that saves to saves/download.sav.
 */
#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "main_window_fixture.h"
#include "qt_test_app.h"

#include <cstdlib>

namespace fw::test {

MainWindowFixture::MainWindowFixture(bool makeSaves) {
    qtApp();
    // The workstation's key and the audit trail of the window's downloads stay in the test's
    // folder.
    setenv("XDG_DATA_HOME", dataHome_.path().c_str(), 1);
    // With makeSaves false the saves folder is not created, though Location below still names it.
    if (makeSaves) std::filesystem::create_directories(saves());
    settings_ = std::make_unique<IniFile>(tmp_.file("frostwick.ini"));
    settings_->setValue("FormControl", "Location", saves().string());
}

MainWindowFixture::~MainWindowFixture() {
    // Unset so the variable does not outlive this fixture's folder.
    unsetenv("XDG_DATA_HOME");
}

app::MainWindowEnvironment MainWindowFixture::environment() {
    app::MainWindowEnvironment env;
    env.settings = settings_.get();
    env.startReader = false;
    // Each message box is logged with its icon and text and answered at once with answer_, so no
    // dialog waits; texts() and errors() read this log.
    env.dialogs.message = [this](QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons) {
        messages_.push_back({icon, text});
        return answer_;
    };
    // A report is taken, not previewed: the preview dialog would wait for a click.
    env.showReport = [this](chart::ReportDocument&) { ++reportsShown_; };
    return env;
}

QStringList MainWindowFixture::texts() const {
    QStringList list;
    for (const Message& m : messages_)
        list << m.text;
    return list;
}

QStringList MainWindowFixture::errors() const {
    QStringList list;
    for (const Message& m : messages_)
        if (m.icon == QMessageBox::Critical) list << m.text;
    return list;
}

SimulatedReaderFixture::SimulatedReaderFixture()
    : net_(std::make_shared<sim::SimNetwork>(benchStart())),
      time_(std::make_shared<VirtualTimers>()) {
    settings_->setValue("FormControl", "OptAutoSave", "1");
    settings_->setValue("Global", "AutoDownload", "1");
    // Virtual milliseconds reach the network as seconds: 200 ms advances it 0.2 s.
    time_->onTimePassed = [n = net_](uint64_t ms) { n->advance(double(ms) / 1000.0); };
}

// The same path simulatedEnvironment hands out as the results file; tests poll for it to tell that
// a download finished.
QString SimulatedReaderFixture::downloadFile() const {
    return QString::fromStdString(tmp_.file("saves/download.sav").string());
}

app::MainWindowEnvironment SimulatedReaderFixture::simulatedEnvironment() {
    app::MainWindowEnvironment env = environment();
    env.startReader = true;
    env.network = net_;
    env.timers = time_;
    env.resultsFileName = [this](bool) { return downloadFile(); };
    return env;
}

std::unique_ptr<app::MainWindow> SimulatedReaderFixture::window() {
    auto w = std::make_unique<app::MainWindow>("Frostwick", simulatedEnvironment());
    w->reader().events.busTimeSource = [n = net_] { return n->busTimeMicros(); };
    w->readerBinding().connectReader();
    time_->advance(200);
    return w;
}

} // namespace fw::test
