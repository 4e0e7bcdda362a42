// Reloading a full DS1923 results file (8,192 readings) and a full DS1921 one (2,048 readings
// after a wrap) in the main window until the Details and Log tabs are filled (details panes,
// the readings in the table model), and start-up of the main window.
// Runs on the offscreen platform.
#include "app/main_window.h"
#include "app/main_window_peer.h"
#include "app/readings_table_model.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_reload";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication a(argc, argv);
    return a;
}

fw::app::MainWindowEnvironment environment(fw::IniFile& settings) {
    fw::app::MainWindowEnvironment env;
    env.settings = &settings;
    env.startReader = false;
    env.dialogs.message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    };
    return env;
}

// A DS1923 mission that fills the log: 4,096 temperature and 4,096 humidity bytes... in 8-bit
// mode a full mission of 8,192 samples of temperature only.
QString fullDs1923(const fw::test::TempDir& dir) {
    auto b = fw::test::ResultsFileBuilder::forModel(fw::model::DS1923);
    b.device(0x0213, {0x01}); // temperature only, one byte per sample: 8,192 samples
    auto& s = b.big();
    s.missionCount = 8192;
    s.sampleRate = 1;
    s.missionStartDate = *fw::encodeDateTime(fw::CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
    std::vector<uint8_t> log(8192);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<uint8_t>(150 + i % 40);
    b.log(log);
    return QString::fromStdString(b.writeIn(dir, "full.sav").string());
}

// A DS1921 mission that wrapped its 2,048-sample log.
QString fullDs1921(const fw::test::TempDir& dir) {
    auto b = fw::test::ResultsFileBuilder::forModel(fw::model::DS1921G);
    std::vector<uint8_t> log(2048);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<uint8_t>(75 + i % 30);
    b.log(log);
    b.state().lastMissionCount = 3000;
    b.state().rolloverEnabled = true;
    b.state().sampleRate = 10;
    b.state().missionStartDate = 45000;
    return QString::fromStdString(b.writeIn(dir, "full21.sav").string());
}

void reloadInWindow(benchmark::State& state, QString (*makeFile)(const fw::test::TempDir&),
                    int fullRows) {
    app();
    fw::test::TempDir dir;
    fw::IniFile settings(dir.file("frostwick.ini"));
    settings.setValue("FormControl", "Location", dir.path().string());
    const QString file = makeFile(dir);
    fw::app::MainWindow w("Frostwick", environment(settings));
    w.show();
    int rows = 0;
    for (auto _ : state) {
        w.files().reloadFile(file);
        QApplication::processEvents(); // lay out and paint what changed
        rows = w.readingsModel().rowCount();
        benchmark::DoNotOptimize(fw::test::ui(w).detailsTxt->document());
    }
    state.counters["rows"] = rows;
    if (rows < fullRows) state.SkipWithError("the table was not filled");
}

void BM_ReloadFullDs1923(benchmark::State& state) {
    reloadInWindow(state, fullDs1923, 8000);
}
BENCHMARK(BM_ReloadFullDs1923)->Unit(benchmark::kMillisecond);

void BM_ReloadFullDs1921(benchmark::State& state) {
    reloadInWindow(state, fullDs1921, 2048);
}
BENCHMARK(BM_ReloadFullDs1921)->Unit(benchmark::kMillisecond);

void BM_MainWindowStartUp(benchmark::State& state) {
    app();
    fw::test::TempDir dir;
    fw::IniFile settings(dir.file("frostwick.ini"));
    settings.setValue("FormControl", "Location", dir.path().string());
    for (auto _ : state) {
        fw::app::MainWindow w("Frostwick", environment(settings));
        w.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MainWindowStartUp)->Unit(benchmark::kMillisecond);

} // namespace
