#include "emulators/device_bench.h" // before the toolkit's headers
#include "sim/sim_network.h"

#include "main_window_fixture.h"
#include "qt_test_app.h"

namespace fw::test {

MainWindowFixture::MainWindowFixture(bool makeSaves) {
    qtApp();
    if (makeSaves) std::filesystem::create_directories(saves());
    settings = std::make_unique<IniFile>(tmp.file("frostwick.ini"));
    settings->setValue("FormControl", "Location", saves().string());
}

app::MainWindowEnvironment MainWindowFixture::environment() {
    app::MainWindowEnvironment env;
    env.settings = settings.get();
    env.startReader = false;
    env.dialogs.message = [this](QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons) {
        messages.push_back({icon, text});
        return answer;
    };
    return env;
}

QStringList MainWindowFixture::texts() const {
    QStringList list;
    for (const Message& m : messages)
        list << m.text;
    return list;
}

QStringList MainWindowFixture::errors() const {
    QStringList list;
    for (const Message& m : messages)
        if (m.icon == QMessageBox::Critical) list << m.text;
    return list;
}

SimulatedReaderFixture::SimulatedReaderFixture()
    : net(std::make_shared<sim::SimNetwork>(benchStart())),
      time(std::make_shared<VirtualTimers>()) {
    settings->setValue("FormControl", "OptAutoSave", "1");
    settings->setValue("Global", "AutoDownload", "1");
    time->onTimePassed = [n = net](uint64_t ms) { n->advance(double(ms) / 1000.0); };
}

QString SimulatedReaderFixture::downloadFile() const {
    return QString::fromStdString(tmp.file("saves/download.sav").string());
}

app::MainWindowEnvironment SimulatedReaderFixture::simulatedEnvironment() {
    app::MainWindowEnvironment env = environment();
    env.startReader = true;
    env.network = net;
    env.timers = time;
    env.resultsFileName = [this](bool) { return downloadFile(); };
    return env;
}

std::unique_ptr<app::MainWindow> SimulatedReaderFixture::window() {
    auto w = std::make_unique<app::MainWindow>("Frostwick", simulatedEnvironment());
    w->reader().BusTimeSource = [n = net] { return n->busTimeMicros(); };
    w->ConnectReader();
    time->advance(200);
    return w;
}

} // namespace fw::test
