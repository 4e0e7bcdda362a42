/*
 * A dialog that drives a data collector through a port. It lists the missions it downloads, saves
 * each one to a file, and can clear the unit, set its clock, and send start-up text, timings and
 * firmware. All device work goes through runIo on the DeviceIoRunner, while callbacks from the
 * download come back to the window's thread: progress and trace are queued, and questions and
 * saving block until the window answers. A download runs getResults → downloadMissions →
 * saveMission for each mission → offerClear → writeIndex, which rewrites page 0 and appends an
 * audit-trail record. busy_ and closing_ let the user close the window during a transfer: the
 * close is deferred until the device work returns.
 */
#include "app/harvex_list_window.h"

#include "app/device_io_runner.h"
#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "core/atomic_file.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "evidence/file_evidence.h"
#include "store/audit_trail_store.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace fw::app {

namespace {

using namespace harvex;

// Firmware files larger than this are refused before any port is opened.
constexpr qint64 MaxFirmwareBytes = 70000;
const char* const SupportContact = "Please contact Frostwick support.";

// One row of the timing panel: the spin box's objectName, the check box's caption, and the spin
// box's range and starting value.
struct TimingRow {
    const char* name;
    const char* caption;
    int min, max, value;
};
// The order matters: downloadTimings reads rows 0 to 5 by index into the TimingSettings fields.
const TimingRow TimingRows[6] = {
    {"ShowStartupTime", "Show the startup screens for", 0, 255, 5},
    {"DownloadAlarmsTime", "Download alarms and display for", 0, 255, 1},
    {"CountDownLogTime", "Count down for ", 0, 255, 1},
    {"CountdownStopTime", "If the logger is running then count down for ", 0, 255, 1},
    {"CountdownStartTime", "If the logger has stopped then count down for ", 0, 255, 10},
    {"Autoofftime", "Automatically turn off the unit if it is not used for", 1, 254, 60},
};

// Grid cells are read-only, so the file path in column 3, which displaySelected opens, cannot be
// edited in place.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

HarvexListWindow::HarvexListWindow(DeviceIoRunner& io, HarvexListHooks hooks, IniFile* ini,
                                   QWidget* parent)
    : QDialog(parent), io_(io), hooks_(std::move(hooks)), ini_(ini) {
    setObjectName("FrmHarvexList");
    buildControls();
}

// The port closes with the collector; no device call is in flight once the window goes (the
// device thread may already be gone with the main window).
HarvexListWindow::~HarvexListWindow() = default;

// For one product name the window uses a fixed device word; for every other name it uses the
// translatable "unit" text.
QString HarvexListWindow::deviceWord() const {
    return hooks_.productName == "Coldmark" ? QStringLiteral("Harvex") : tx("unit", "RSHarvexUnit");
}

void HarvexListWindow::buildControls() {
    const bool ours = hooks_.productName == "Coldmark";
    setWindowTitle(ours ? QStringLiteral("Harvex") : tx("Remote downloader", "RSHarvexCaption"));
    auto* root = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    root->setMenuBar(menu);
    QMenu* file = menu->addMenu("&File");
    file->addAction("Close", this, &QDialog::close);
    QMenu* options = menu->addMenu("Options");
    // Kept as members because offerClear reads both check states when it decides how to clear.
    dontClear_ = options->addAction("Don't clear after read");
    dontClear_->setCheckable(true);
    QAction* previous = options->addAction("Download previously loaded results");
    previous->setCheckable(true);
    QAction* timings = options->addAction("Timing settings");
    debugMode_ = options->addAction("Debug Mode");
    debugMode_->setCheckable(true);
    QMenu* control = menu->addMenu("Control");
    control->addAction("Set time", this, &HarvexListWindow::setTime);
    control->addAction("Clear " + deviceWord(), this, &HarvexListWindow::clearUnit);
    control->addAction("Download Firmware", this, &HarvexListWindow::downloadFirmware);
    // An action with no menu entry, added to the dialog so that its shortcut works anywhere in the
    // window and reveals the hidden diagnostic panel.
    auto* diagnostics = new QAction(this);
    diagnostics->setShortcut(QKeySequence("Ctrl+D"));
    addAction(diagnostics);

    // The hidden top panel: the diagnostic trace and the start-up screen.
    diagnosticsPanel_ = named(new QWidget, "TopPanel");
    auto* dl = new QGridLayout(diagnosticsPanel_);
    diagnosticTxt_ = named(new QLabel, "DiagnosticTxt");
    diagnosticTxt_->setWordWrap(true);
    dl->addWidget(diagnosticTxt_, 0, 0, 1, 3);
    static const char* const Names[4] = {"Line11", "Line12", "Line21", "Line22"};
    const QString defaults[4] = {" Nortessa", "   Phone", "  Harvex 2", "0800 555 0199"};
    for (int i = 0; i < 4; ++i) {
        lines_[i] = named(new QLineEdit(defaults[i]), Names[i]);
        // Each start-up line holds at most 12 characters; downloadStartup sends the text as it
        // stands.
        lines_[i]->setMaxLength(12);
        if (i % 2 == 0) dl->addWidget(new QLabel(i == 0 ? "Screen 1" : "Screen 2"), 1 + i / 2, 0);
        dl->addWidget(lines_[i], 1 + i / 2, 1 + i % 2);
    }
    auto* startup = named(new QPushButton("Download Startup"), "BtnStartup");
    connect(startup, &QPushButton::clicked, this, &HarvexListWindow::downloadStartup);
    dl->addWidget(startup, 3, 1);
    diagnosticsPanel_->hide();
    root->addWidget(diagnosticsPanel_);
    connect(diagnostics, &QAction::triggered, this, [this] { diagnosticsPanel_->show(); });

    settingsPanel_ = buildSettingsPanel();
    settingsPanel_->hide();
    root->addWidget(settingsPanel_);
    connect(timings, &QAction::triggered, this,
            [this] { settingsPanel_->setVisible(!settingsPanel_->isVisible()); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Port"));
    commPort_ = named(new QSpinBox, "CommPort");
    commPort_->setRange(1, 30);
    // A stored port outside 1..30 is clamped, so the spin box never starts on a value it would
    // reject.
    commPort_->setValue(
        std::clamp(readIniInteger(settings::reader::HarvexWindowPort, ini_, 1), 1, 30));
    // Each change is written to two keys: the window's own port and the port the options use, so
    // both stay the same.
    connect(commPort_, &QSpinBox::valueChanged, this, [this](int v) {
        writeIniInteger(settings::reader::HarvexWindowPort, ini_, v);
        writeIniInteger(settings::reader::HarvexPort, ini_, v); // the options' port
    });
    top->addWidget(commPort_);
    getResultsBtn_ = named(new QPushButton("&Get Results"), "BtnGetResults");
    connect(getResultsBtn_, &QPushButton::clicked, this, &HarvexListWindow::getResults);
    top->addWidget(getResultsBtn_);
    auto* display = named(new QPushButton("&Display Selected Result"), "BtnDisplay");
    connect(display, &QPushButton::clicked, this, &HarvexListWindow::displaySelected);
    top->addWidget(display);
    auto* setTimeBtn = named(new QPushButton("Set Time"), "BtnSetTime");
    connect(setTimeBtn, &QPushButton::clicked, this, &HarvexListWindow::setTime);
    top->addWidget(setTimeBtn);
    auto* status = named(new QPushButton("Get  Status"), "BtnGetStatus");
    connect(status, &QPushButton::clicked, this, &HarvexListWindow::getStatus);
    top->addWidget(status);
    top->addStretch();
    auto* onTop = named(new QCheckBox("Keep form on top"), "ChkOnTop");
    // Changing a window flag hides a visible Qt window, so show() is called to bring it back.
    connect(onTop, &QCheckBox::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    top->addWidget(onTop);
    root->addLayout(top);

    auto* labels = new QHBoxLayout;
    statusTxt_ = named(new QLabel(tx("Press \"Get Results\" to begin download.", "RSHarvexStart")),
                       "StatusTxt");
    missions_ = named(new QLabel, "Missions");
    dateText_ = named(new QLabel, "DateText");
    labels->addWidget(statusTxt_, 1);
    labels->addWidget(missions_);
    labels->addWidget(dateText_);
    root->addLayout(labels);

    // Four columns: ID, time, description and the saved file's path, which is column 3 and the one
    // displaySelected reads.
    grid_ = named(new QTableWidget(0, 4), "SG");
    grid_->setHorizontalHeaderLabels({"ID", "Time", "Description", "File name"});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { displaySelected(); });
    root->addWidget(grid_, 1);
    progress_ = named(new QProgressBar, "ProgressBar");
    root->addWidget(progress_);
    // 760×420 is the requested size; resizeWithinScreen is given it along with the dialog.
    resizeWithinScreen(*this, QSize(760, 420));
}

QWidget* HarvexListWindow::buildSettingsPanel() {
    auto* panel = named(new QWidget, "TimingPanel");
    auto* form = new QGridLayout(panel);
    for (int i = 0; i < 6; ++i) {
        const TimingRow& r = TimingRows[i];
        timingChecks_[i] = new QCheckBox(r.caption);
        // Every timing starts checked; an unchecked row sends its fixed off value instead of the
        // spin box's value.
        timingChecks_[i]->setChecked(true);
        timingSpins_[i] = named(new QSpinBox, r.name);
        timingSpins_[i]->setRange(r.min, r.max);
        timingSpins_[i]->setValue(r.value);
        timingSpins_[i]->setSuffix(" s");
        form->addWidget(timingChecks_[i], i, 0);
        form->addWidget(timingSpins_[i], i, 1);
    }
    auto* send = named(new QPushButton("Download Timings"), "BtnTimings");
    connect(send, &QPushButton::clicked, this, &HarvexListWindow::downloadTimings);
    auto* hide = named(new QPushButton("Hide Settings"), "BtnHideSettings");
    connect(hide, &QPushButton::clicked, panel, &QWidget::hide);
    form->addWidget(send, 6, 0);
    form->addWidget(hide, 6, 1);
    return panel;
}

void HarvexListWindow::setPort(int port) {
    commPort_->setValue(port);
}

void HarvexListWindow::showStatus(const QString& text) {
    statusTxt_->setText(text);
}

// Keeps a running comma-separated trace of about 100 characters. Past 100, only the tail is kept.
// Example: a 2-character code "X1" keeps the last 97 characters, then adds "," and "X1", for 100
// in all.
void HarvexListWindow::trace(std::string_view code) {
    const QString c = QString::fromUtf8(code.data(), qsizetype(code.size()));
    if (diagnostic_.size() < 101)
        diagnostic_ += "," + c;
    else
        diagnostic_ = diagnostic_.right(99 - c.size()) + "," + c;
    diagnosticTxt_->setText(diagnostic_);
}

QMessageBox::StandardButton HarvexListWindow::ask(QMessageBox::Icon icon, const QString& text,
                                                  QMessageBox::StandardButtons buttons) {
    // When the hooks provide a message function, it answers in place of a modal box, so the
    // download flow can run without a dialog.
    if (hooks_.message) return hooks_.message(icon, text, buttons);
    QMessageBox box(icon, windowTitle(), text, buttons, this);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// busy_ covers exactly the span of io_.run, which is what openPort and done() check. A close asked
// for during that span is carried out here, queued, once the work has returned.
void HarvexListWindow::runIo(const std::function<void()>& work) {
    busy_ = true;
    io_.run(work);
    busy_ = false;
    if (closing_)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

void HarvexListWindow::onWindowThread(const std::function<void()>& work) {
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    // Called from another thread, the work is posted to the window's thread and the caller waits
    // until it has run. That is why the download's hooks can capture locals by reference and read
    // the result straight after.
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

// Fails while other device work is running. Reuses a collector that is still open; otherwise it
// makes a new one and opens the path given by hooks_.devicePath for the spin box's port, or an
// empty path when there is no hook.
bool HarvexListWindow::openPort() {
    if (busy_) return false;
    if (collector_ && collector_->isOpen()) return true;
    collector_ = std::make_unique<HarvexCollector>(timing_);
    // The collector's trace can arrive on the device thread, so the code is copied and posted to
    // the window, where trace() records it with an "X" prefix.
    collector_->setTrace([this](std::string_view code) {
        const std::string c(code);
        QMetaObject::invokeMethod(
            this, [this, c] { trace("X" + c); }, Qt::QueuedConnection);
    });
    portPath_ = hooks_.devicePath ? hooks_.devicePath(commPort_->value()) : "";
    CollectorStatus s = CollectorStatus::PortFailed;
    runIo([&] { s = collector_->open(portPath_); });
    if (s == CollectorStatus::Ok) return true;
    showStatus(tx("Can not open port.", "RSHarvexNoPort"));
    return false;
}

void HarvexListWindow::getResults() {
    trace("1");
    if (!openPort()) return;
    grid_->setRowCount(0);
    progress_->setValue(0);
    showStatus(tx("Checking for", "RSHarvexChecking") + " " + deviceWord());

    DownloadHooks hooks;
    bool clearRequested = false;
    bool typeAbandoned = false; // Cancel to the type question: the memory looked corrupted
    // Read from the device thread, so a close requested in done() stops the walk after the current
    // mission.
    hooks.cancelled = [this] { return closing_.load(); };
    // Answering Yes records the wish to clear and returns false, which stops the walk, because the
    // clear is done only after the walk has ended. Answering No asks whether to download anyway,
    // and only a second Yes continues.
    hooks.implausibleCount = [&](int) {
        bool goOn = false;
        onWindowThread([&] {
            if (ask(QMessageBox::Warning,
                    tx("Memory is possibly corrupted? Do you want to clear memory (Yes)?",
                       "RSHarvexCorrupt"),
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                clearRequested = true; // once the walk has ended
                return;
            }
            goOn = ask(QMessageBox::Question,
                       tx("Do you want to download the results anyway?", "RSHarvexAnyway"),
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
        return goOn;
    };
    // Yes means the large model, No the small one, and Cancel or closing the box abandons. An
    // abandon is remembered so that offerClear can offer the clear again.
    hooks.askType = [&](uint8_t) {
        TypeChoice choice = TypeChoice::Abandon;
        onWindowThread([&] {
            const auto b =
                ask(QMessageBox::Question,
                    tx("Unable to determine type. Was this an 8,000 reading unit (yes), a "
                       "2000 reading model (no), or is the memory corrupted and needs "
                       "to be cleared (cancel)?",
                       "RSHarvexType"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            choice = b == QMessageBox::Yes  ? TypeChoice::Large
                     : b == QMessageBox::No ? TypeChoice::Small
                                            : TypeChoice::Abandon;
        });
        typeAbandoned = choice == TypeChoice::Abandon;
        return choice;
    };
    // Each mission is saved on the window's thread; a false return from saveMission stops the
    // walk.
    hooks.mission = [&](MissionOutcome& m) {
        bool goOn = true;
        onWindowThread([&] { goOn = saveMission(m); });
        return goOn;
    };
    hooks.progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                progress_->setMaximum(total);
                progress_->setValue(done);
            },
            Qt::QueuedConnection);
    };
    DownloadOutcome r;
    runIo([&] { r = downloadMissions(*collector_, hooks); });
    trace("5");
    // The branches are checked in order, so a missing answer or an unreadable index wins over a
    // requested clear. A clear asked for during a walk that found no missions never writes
    // anything.
    if (r.version < 0) {
        showStatus(tx("No answer from the", "RSHarvexNoAnswer") + " " + deviceWord() + ".");
    } else if (!r.indexRead) {
        showStatus(tx("The index page could not be read.", "RSHarvexNoIndex"));
    } else if (r.index.missions <= 0) {
        showStatus(deviceWord() + " " +
                   tx("detected. No missions to download.", "RSHarvexNoMissions"));
        missions_->setText("0");
    } else if (clearRequested) {
        showStatus(tx("Clearing", "RSHarvexClearing") + " " + deviceWord());
        writeIndex(emptyIndexPage(), r.index.missions);
    } else if (r.index.missions > ImplausibleMissionCount && r.missions.empty()) {
        showStatus(deviceWord() + " " + tx("detected.", "RSHarvexDetected"));
    } else {
        missions_->setText(QString::number(r.index.missions));
        // Kept for clearedIndexPage, which offerClear builds only later, when the user agrees to
        // clear.
        odometer_ = r.index.odometer();
        offerClear(r, typeAbandoned);
    }
    // Called after every result of the download, though not when openPort fails at the start.
    if (hooks_.finished) hooks_.finished();
}

// Returns whether the walk should go on. A mission that could not be read still gets a row,
// showing its registration or "#number" and "Not read", and the walk continues. A read mission
// with no file name or a failed write stops the walk.
bool HarvexListWindow::saveMission(MissionOutcome& m) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    if (!m.read()) {
        grid_->setItem(row, 0,
                       cell(m.summary.registration.empty() ? QString("#%1").arg(m.number)
                                                           : qs(m.summary.registration)));
        grid_->setItem(row, 3, cell(tx("Not read", "RSHarvexNotRead")));
        return true;
    }
    grid_->setItem(row, 0, cell(qs(m.summary.registration)));
    grid_->setItem(row, 1, cell(qs(m.summary.timeText)));
    grid_->setItem(row, 2, cell(qs(m.summary.description)));
    const std::filesystem::path name =
        hooks_.fileName ? hooks_.fileName(m.summary.description) : std::filesystem::path();
    std::string error;
    if (name.empty() || !writeFileAtomically(name, m.record, &error)) {
        ask(QMessageBox::Critical, tx("Failed to save", "RSHarvexFailedSave"), QMessageBox::Ok);
        return false;
    }
    // Only a mission marked saved here counts for allSaved() and for the file list sent to the
    // audit trail.
    m.file = name;
    m.saved = true;
    if (hooks_.saved) hooks_.saved(name, m.summary.registration, portPath_);
    grid_->setItem(row, 3, cell(qPath(name)));
    for (int c = 0; c < 3; ++c)
        grid_->resizeColumnToContents(c);
    return true;
}

// Example: the index says 5 missions, the walk returned 3, and mission 2 was not saved. The
// message lists "2, 4, 5", because missions after the last returned one never reached a row.
void HarvexListWindow::offerClear(const DownloadOutcome& r, bool corrupted) {
    std::vector<std::string> files;
    for (const MissionOutcome& m : r.missions)
        if (m.saved) files.push_back(m.file.string());
    if (!r.allSaved()) {
        // Nothing is cleared while a mission is still only in the unit.
        QStringList numbers;
        for (const MissionOutcome& m : r.missions)
            if (!m.saved) numbers << QString::number(m.number);
        for (int n = int(r.missions.size()) + 1; n <= r.index.missions; ++n)
            numbers << QString::number(n);
        const QString text =
            tx("These missions could not be read and were not saved:", "RSHarvexUnread") + " " +
            numbers.join(", ") + "\r\n" + tx("The unit was not cleared.", "RSHarvexNotCleared");
        showStatus(text);
        ask(QMessageBox::Warning, text, QMessageBox::Ok);
        // The user took the memory for corrupted: clearing loses what was not saved, so it is
        // asked once more, now that the list says which missions those are.
        if (corrupted && ask(QMessageBox::Warning,
                             tx("Memory is possibly corrupted? Do you want to clear memory (Yes)?",
                                "RSHarvexCorrupt"),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            showStatus(tx("Clearing", "RSHarvexClearing") + " " + deviceWord());
            writeIndex(emptyIndexPage(), r.index.missions, files);
        }
        return;
    }
    showStatus(deviceWord() + " " + tx("detected.", "RSHarvexDetected"));
    if (ask(QMessageBox::Warning,
            tx("All results downloaded. Do you want to clear the Harvex memory? (We recommend "
               "that you do)",
               "RSHarvexClearAsk"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // In debug mode the user can say Yes, but the unit is not cleared.
    if (debugMode_->isChecked()) return;
    // The cleared page is built from the odometer, the "don't clear" option, the mission count and
    // the first page, and it is written through writeIndex.
    writeIndex(
        clearedIndexPage(odometer_, dontClear_->isChecked(), r.index.missions, r.index.firstPage),
        r.index.missions, files);
}

// Writes the given index page as page 0. Only a successful write adds a clear record with the
// port, the mission count and the saved files to the trail.
void HarvexListWindow::writeIndex(const Page& page, int missions,
                                  const std::vector<std::string>& files) {
    CollectorStatus s = CollectorStatus::PortFailed;
    runIo([&] { s = collector_->writePage(0, page); });
    if (s != CollectorStatus::Ok) {
        ask(QMessageBox::Question, tx("Failure to clear.", "RSHarvexClearFail"), QMessageBox::Ok);
        return;
    }
    // The trail says what left the unit; a trail that cannot be written is logged.
    appendToTrailInUse(evidence::collectorClearRecord(portPath_, missions, files));
    ask(QMessageBox::Question,
        deviceWord() + " " + tx("download complete.", "RSHarvexComplete") + "\r\n" +
            tx("You can now remove the Harvex.", "RSHarvexRemove"),
        QMessageBox::Ok);
}

// The unit must answer a version query before anything is written. Clears made from the menu
// record -1 missions and no files.
void HarvexListWindow::clearUnit() {
    if (!openPort()) return;
    showStatus(tx("Clearing", "RSHarvexClearing") + " " + deviceWord());
    bool answered = false;
    runIo([&] { answered = collector_->queryVersion().has_value(); });
    if (!answered) {
        showStatus(tx("No answer from the", "RSHarvexNoAnswer") + " " + deviceWord() + ".");
        return;
    }
    writeIndex(emptyIndexPage(), -1);
}

void HarvexListWindow::displaySelected() {
    const int row = grid_->currentRow();
    // Nothing happens without a selected row, a cell in column 3, or a display hook. A "Not read"
    // cell fails the file-exists check below.
    if (row < 0 || !grid_->item(row, 3) || !hooks_.display) return;
    const QString file = grid_->item(row, 3)->text();
    if (QFile::exists(file)) hooks_.display(fsPath(file));
}

void HarvexListWindow::setTime() {
    if (!openPort()) return;
    CollectorStatus s = CollectorStatus::PortFailed;
    DeviceDateTime clock = 0;
    runIo([&] {
        if (!collector_->newMode()) collector_->queryVersion();
        s = collector_->setClock(nowLocal(), clock);
    });
    // The date shown is the clock value setClock returned, and "--" when the call fails.
    dateText_->setText(s == CollectorStatus::Ok ? qs(formatDateTime("dd/mm/yyyy hh:nn:ss", clock))
                                                : QString("--"));
}

void HarvexListWindow::getStatus() {
    if (!openPort()) return;
    CollectorStatus s = CollectorStatus::PortFailed;
    DeviceDateTime clock = 0;
    runIo([&] { s = collector_->readClock(clock); });
    dateText_->setText(s == CollectorStatus::Ok ? qs(formatDateTime("dd/mm/yyyy hh:nn:ss", clock))
                                                : QString("--"));
}

void HarvexListWindow::downloadStartup() {
    if (!openPort()) return;
    std::array<std::string, 4> lines;
    for (int i = 0; i < 4; ++i)
        lines[std::size_t(i)] = lines_[i]->text().toLatin1().toStdString();
    runIo([&] { collector_->writeStartup(lines); });
}

void HarvexListWindow::downloadTimings() {
    if (!openPort()) return;
    auto value = [this](int i, int off) {
        return timingChecks_[i]->isChecked() ? timingSpins_[i]->value() : off;
    };
    TimingSettings t;
    t.startupScreen = value(0, 0);
    t.showAlarms = value(1, 0);
    t.downloadCountdown = value(2, 0);
    t.stopCountdown = value(3, 0);
    t.startCountdown = value(4, 0);
    // The power-down row's off value is 255, while the other rows send 0.
    t.powerDown = value(5, 255);
    runIo([&] { collector_->writeSettings(t); });
}

// The file is checked before the port is opened, so a missing or oversized file never touches the
// device. Progress runs from 0 to 100 as percent values posted from the device thread.
void HarvexListWindow::downloadFirmware() {
    if (busy_) return;
    const QString name = hooks_.firmwareFile ? hooks_.firmwareFile() : QString();
    if (name.isEmpty()) return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        ask(QMessageBox::Critical, tx("Failed to read file.", "RSHarvexFwRead"), QMessageBox::Ok);
        return;
    }
    const qint64 size = file.size();
    if (size > MaxFirmwareBytes) {
        ask(QMessageBox::Critical,
            tx("Firmware size too large.", "RSHarvexFwTooLarge") + " " + SupportContact,
            QMessageBox::Ok);
        return;
    }
    if (!openPort()) return;
    progress_->setMaximum(100);
    runIo([&] {
        collector_->startFirmware(std::size_t(size), [this](int percent) {
            QMetaObject::invokeMethod(
                this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
        });
    });
}

// While device work runs, the close only sets closing_. That cancels the walk, and runIo closes
// the window once the work returns. Otherwise the port is closed through the runner before the
// dialog ends.
void HarvexListWindow::done(int result) {
    if (busy_) {
        // The walk ends after the mission in hand; the window closes then.
        closing_ = true;
        return;
    }
    closing_ = false;
    if (collector_) runIo([this] { collector_->close(); });
    QDialog::done(result);
}

} // namespace fw::app
