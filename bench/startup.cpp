// Start-up of the desktop program as main() runs it: the splash with the settings bootstrap,
// the options window and its values, the main window and every guarded step, until the main
// window is exposed, painted and the event queue is drained.
//
// The user's own files are never touched: before the toolkit starts, HOME and the XDG folders
// point into a temporary folder, so the settings file, the per-machine values and the save
// location all land there. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   BM_StartUpCold        once, from nothing: the application object, fonts and style included
//                         (what a new process pays before its main window is up)
//   BM_StartUpFirstRun    a new user settings file each time (the first run of a user)
//   BM_StartUpReturning   the same settings file again (every later run)
//   BM_ProcessStartUp     the real program, from exec until it has shown its main window and
//                         quits (FW_QUIT_WHEN_SHOWN=1), on the same platform
//
// Under a real X server: xvfb-run -a env QT_QPA_PLATFORM=xcb bench/bench_startup
//
// Wall time is the benchmark's time; the CPU column counts every thread of the process.
#include "app/startup.h"
#include "app/app_globals.h"
#include "app/main_window.h"
#include "app/splash_screen.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME of this process: set before the
// application object exists, kept until the process ends.
const fw::test::TempDir& home() {
    static fw::test::TempDir dir;
    static const bool set = [] {
        const std::string root = dir.path().string();
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return true;
    }();
    (void)set;
    return dir;
}

QApplication& app() {
    home();
    static int argc = 1;
    static char name[] = "bench_startup";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down after Qt's own globals crashes at process exit.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Notes the first paint of one widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* target) : target_(target) { target->installEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == target_ && event->type() == QEvent::Paint) painted_ = true;
        return false;
    }

private:
    QWidget* target_;
    bool painted_ = false;
};

struct RunResult {
    std::unique_ptr<fw::app::Startup> startup;
    QString failure; // empty: the main window was shown and painted
};

// A modal box during start-up would stop the benchmark: it is noted and closed.
QString closeModalBoxes() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return {};
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text += ": " + box->text();
    modal->close();
    return text;
}

// One start-up as main() runs it, with the user settings in `userFolder`.
RunResult startUp(const QString& userFolder) {
    RunResult r;
    QString modalSeen;
    QTimer watchdog;
    watchdog.setInterval(100);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (const QString t = closeModalBoxes(); !t.isEmpty()) modalSeen = t;
    });
    watchdog.start();

    fw::app::configureRegistryStore();
    fw::app::StartupHooks hooks = fw::app::defaultStartupHooks();
    hooks.folders.userFolder = userFolder;
    hooks.errorDialog = [&](const QString& text) { r.failure = "start-up error: " + text; };
    r.startup = std::make_unique<fw::app::Startup>(std::move(hooks));
    r.startup->run();

    fw::app::MainWindow* main = r.startup->mainWindow();
    if (!main) {
        r.failure = "no main window";
        return r;
    }
    PaintWatch paint(main);
    QElapsedTimer waited;
    waited.start();
    while (!(main->windowHandle() && main->windowHandle()->isExposed() && paint.painted())) {
        if (waited.elapsed() > 10000) {
            r.failure = "the main window was not shown within 10 s";
            return r;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // What the first paint posted (layouts, further updates) is done too.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    if (!modalSeen.isEmpty() && r.failure.isEmpty()) r.failure = "a modal box: " + modalSeen;
    return r;
}

void tearDown(RunResult& r) {
    r.startup.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QString userFolder(const char* name) {
    return QString::fromStdString((home().path() / ".local/share" / name).string());
}

void runStartUps(benchmark::State& state, bool newUser, bool withApplication) {
    if (!withApplication) app();
    static int run = 0; // every first run in a folder of its own, across all calls
    for (auto _ : state) {
        if (withApplication) app();
        const QString folder = newUser ? userFolder(("first-run-" + std::to_string(run)).c_str())
                                       : userFolder("returning");
        RunResult r = startUp(folder);
        state.PauseTiming();
        const QString failure = r.failure;
        tearDown(r);
        ++run;
        state.ResumeTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
    }
}

// Once, from nothing: must run first in the process (it creates the application object).
void BM_StartUpCold(benchmark::State& state) {
    runStartUps(state, true, true);
}
BENCHMARK(BM_StartUpCold)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_StartUpFirstRun(benchmark::State& state) {
    runStartUps(state, true, false);
}
BENCHMARK(BM_StartUpFirstRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_StartUpReturning(benchmark::State& state) {
    // The settings file exists before the measured runs.
    {
        app();
        RunResult r = startUp(userFolder("returning"));
        tearDown(r);
    }
    runStartUps(state, false, false);
}
BENCHMARK(BM_StartUpReturning)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

#ifdef FW_APP_PATH
// The real program from exec until its main window has been shown; it quits by itself.
void BM_ProcessStartUp(benchmark::State& state) {
    app();
    // This process's platform (offscreen unless QT_QPA_PLATFORM said otherwise) and folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FW_QUIT_WHEN_SHOWN", "1");
    const auto childCpuSeconds = [] {
        rusage u{};
        ::getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FW_APP_PATH), {});
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            state.SkipWithError("the program did not quit by itself after showing its window");
            break;
        }
    }
    // The program's own CPU time (all its threads), per run.
    if (state.iterations() > 0)
        state.counters["program_cpu_ms"] =
            1000.0 * (childCpuSeconds() - cpuBefore) / double(state.iterations());
}
BENCHMARK(BM_ProcessStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
