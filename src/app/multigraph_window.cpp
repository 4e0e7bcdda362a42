/*
 * Loads results files into a fixed set of chart series and exports those series on one time grid.
 * Each chosen file is read and converted as its own job on a serial worker thread; the results are
 * queued and added one per event-loop turn into the first empty series, with progress counted
 * across every batch still running. The export range lives only in the date and time edits, which
 * copySeries grows through range and setRange, and resampled, timeAnalysisText and exportTable
 * read back. The dialogs_ hooks, when set, replace the message boxes, file dialogs, options,
 * analysis profile and report writer.
 */
#include "app/multigraph_window.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "chart/log_chart.h"
#include "chart/multigraph_chart.h"
#include "core/date_time.h"
#include "desk/report_writer.h"
#include "desk/serial_worker.h"
#include "report/resampled_workbook.h"
#include "thermochron/conversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>

namespace fw::app {

namespace {

// Day counts are measured from this date: 0 is 30 Dec 1899, and 2.5 is 1 Jan 1900 at noon.
const QDate DayZero(1899, 12, 30);

// Flooring sends negative fractions to the earlier day: -0.25 gives 29 Dec 1899.
QDate dateOf(double days) {
    return DayZero.addDays(static_cast<qint64>(std::floor(days)));
}
QTime timeOf(double days) {
    // The fraction is rounded to whole seconds. The clamp keeps 0.999995 (86399.57 s, rounded to
    // 86400) at 23:59:59 instead of wrapping to 00:00, which would be a day early beside dateOf's
    // date.
    const double seconds = std::round((days - std::floor(days)) * 86400.0);
    return QTime(0, 0).addSecs(static_cast<int>(std::min(seconds, 86399.0)));
}
// The inverse of dateOf and timeOf: 1 Jan 1900 at 12:00 gives 2 + 43,200,000 / 86,400,000 = 2.5.
double daysOf(const QDate& date, const QTime& time) {
    return static_cast<double>(DayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// Every series has a list item from the start, hidden until seriesChanged fills it.
MultigraphWindow::MultigraphWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("MultigraphFrm");
    setWindowTitle("Multigraph");
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    logChart_ = new chart::MultigraphChart(split);
    logChart_->setMinimumSize(480, 320);
    seriesList_ = named(new QListWidget(split), "ChartListBox1");
    // The row of each item is its series index, which seriesChanged and listItemChanged rely on.
    for (int i = 0; i < SeriesCount; ++i) {
        auto* item = new QListWidgetItem(QString("LSeries%1").arg(i + 1), seriesList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setForeground(chart::MultigraphChart::seriesColour(i));
        item->setHidden(true);
    }
    // The chart takes four parts of the width and the series list one.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    layout->addWidget(buildControls());
    layout->addWidget(split, 1);
    auto* readout = new QHBoxLayout;
    xValueText_ = named(new QLabel(this), "XValueText");
    yValueText_ = named(new QLabel(this), "YValueText");
    readout->addWidget(xValueText_);
    readout->addSpacing(24);
    readout->addWidget(yValueText_);
    readout->addStretch(1);
    layout->addLayout(readout);
    connect(seriesList_, &QListWidget::itemChanged, this, &MultigraphWindow::listItemChanged);
    connect(logChart_, &chart::MultigraphChart::cursorMoved, this, &MultigraphWindow::cursorMoved);
    // A zero-interval single shot fires on the next turn of the event loop; addNextFile restarts
    // it while files wait.
    addNext_ = new QTimer(this);
    addNext_->setSingleShot(true);
    addNext_->setInterval(0);
    connect(addNext_, &QTimer::timeout, this, &MultigraphWindow::addNextFile);
    resizeWithinScreen(*this, QSize(960, 640));
}

MultigraphWindow::~MultigraphWindow() = default;

// The results files of one "Add results files...", in the order chosen.
struct MultigraphWindow::FileBatch {
    // Besides listing the files, this gives each decoded file its name: addDecoded takes the name
    // at position back.
    QStringList files;
    // Called once per batch with the count added: either when the last file is back or when the
    // window stops reading.
    std::function<void(int added)> done;
    // Read no more of them: the window closed, or no series is free (watched by the file
    // thread).
    std::shared_ptr<std::atomic<bool>> skipRest = std::make_shared<std::atomic<bool>>(false);
    int back = 0; // files back from the file thread
    // Only files copySeries accepted; failed, skipped or declined files are not counted.
    int added = 0;
    bool full = false;    // no series was free: the rest are not added
    bool stopped = false; // the window closed
};

// The date, time and interval edits built here are the only store of the export range (see range
// and setRange).
QWidget* MultigraphWindow::buildControls() {
    auto* tabs = new QTabWidget(this);
    // The export: range, interval, the spreadsheet and the time analysis.
    auto* exportPage = named(new QWidget(tabs), "ExportPage");
    auto* el = new QHBoxLayout(exportPage);
    el->setContentsMargins(4, 2, 4, 2);
    xlFromDate_ = named(new QDateEdit(exportPage), "XLFromDate");
    xlFromTime_ = named(new QTimeEdit(exportPage), "XLFromTime");
    xlToDate_ = named(new QDateEdit(exportPage), "XLToDate");
    xlToTime_ = named(new QTimeEdit(exportPage), "XLToTime");
    for (QDateEdit* d : {xlFromDate_, xlToDate_}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    for (QTimeEdit* t : {xlFromTime_, xlToTime_})
        t->setDisplayFormat("HH:mm:ss");
    // The interval defaults to 1 in minutes (index 1); range maps index 0 to seconds and any other
    // index to minutes.
    interval_ = named(new QSpinBox(exportPage), "Interval");
    interval_->setRange(1, 9999);
    interval_->setValue(1);
    intervalUom_ = named(new QComboBox(exportPage), "IntervalUOM");
    intervalUom_->addItems({"Sec", "Min"});
    intervalUom_->setCurrentIndex(1);
    auto* excel = named(new QPushButton(tx("Excel", "RSMgExcel"), exportPage), "BtnExcelExport");
    excel->setToolTip(tx("Export every series on one time grid", "RSMgExportHint"));
    connect(excel, &QPushButton::clicked, this, &MultigraphWindow::exportTable);
    auto* analysis = named(new QPushButton(tx("Time Analysis", "RSMgTimeAnalysis"), exportPage),
                           "BtnTimeAnalysis");
    connect(analysis, &QPushButton::clicked, this, &MultigraphWindow::showTimeAnalysis);
    el->addWidget(new QLabel(tx("From", "RSFrom"), exportPage));
    el->addWidget(xlFromDate_);
    el->addWidget(xlFromTime_);
    el->addWidget(new QLabel(tx("To", "RSTo"), exportPage));
    el->addWidget(xlToDate_);
    el->addWidget(xlToTime_);
    el->addWidget(new QLabel(tx("Interval", "RSMgInterval"), exportPage));
    el->addWidget(interval_);
    el->addWidget(intervalUom_);
    el->addWidget(excel);
    el->addWidget(analysis);
    el->addStretch(1);
    tabs->addTab(buildDisplayPage(), tx("Multigraph Display", "RSMgDisplay"));
    tabs->addTab(exportPage, tx("Export", "RSMgExport"));
    // A row wider than the window scrolls rather than holding the window wider.
    for (int i = 0; i < tabs->count(); ++i)
        scrollSideways(*tabs->widget(i));
    // A maximum vertical policy keeps the control tabs short, so the splitter below gets the
    // height.
    tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return tabs;
}

QWidget* MultigraphWindow::buildDisplayPage() {
    auto* page = named(new QWidget(this), "DisplayPage");
    auto* dl = new QHBoxLayout(page);
    dl->setContentsMargins(4, 2, 4, 2);
    // Creates a named button with an optional tooltip, connects its click and appends it to the
    // row.
    auto button = [this, page, dl](const char* name, const QString& text, const QString& tip,
                                   std::function<void()> action) {
        auto* b = named(new QPushButton(text, page), name);
        if (!tip.isEmpty()) b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, std::move(action));
        dl->addWidget(b);
        return b;
    };
    button("BtnAddFiles", tx("Add results files...", "RSMgAddResultsFiles"), {},
           [this] { addFilesClicked(); });
    // The results files read of those chosen, while more than one is read.
    fileProgress_ = named(new QProgressBar(page), "AddFilesProgress");
    // Shows files back over files in the run, e.g. "2 / 5".
    fileProgress_->setFormat("%v / %m");
    fileProgress_->setMaximumWidth(160);
    fileProgress_->setVisible(false);
    dl->addWidget(fileProgress_);
    dl->addSpacing(8);
    // The series number, 1 to SeriesCount, that Clear empties.
    addSeries_ = named(new QSpinBox(page), "AddSeries");
    addSeries_->setRange(1, SeriesCount);
    addSeries_->setToolTip(tx("The series to clear", "RSMgSeriesToClear"));
    dl->addWidget(addSeries_);
    button("BtnClear", tx("Clear", "RSMgClear"), {}, [this] { clearSeries(addSeries_->value()); });
    dl->addSpacing(8);
    showGrid_ = named(new QCheckBox(tx("Grid", "RSGrid"), page), settings::graph::ShowGrid);
    showGrid_->setChecked(true);
    connect(showGrid_, &QCheckBox::toggled, logChart_, &chart::MultigraphChart::setGridVisible);
    show3D_ = named(new QCheckBox("3D", page), settings::graph::Show3D);
    connect(show3D_, &QCheckBox::toggled, this, &MultigraphWindow::threeDToggled);
    // One value with two meanings: the 3D depth while 3D is checked, the line width otherwise (see
    // percentChanged).
    percent_ = named(new QSpinBox(page), settings::graph::Percent);
    percent_->setRange(1, 100);
    percent_->setValue(3);
    percent_->setToolTip(tx("Line width, or the 3D depth in percent", "RSPercentHint"));
    connect(percent_, &QSpinBox::valueChanged, this, &MultigraphWindow::percentChanged);
    dl->addWidget(showGrid_);
    dl->addWidget(show3D_);
    dl->addWidget(percent_);
    dl->addSpacing(8);
    button("BtnZoomIn", tx("Zoom in", "RSZoomIn"), {}, [this] { logChart_->zoomBy(120); });
    button("BtnZoomOut", tx("Zoom out", "RSZoomOut"), {}, [this] { logChart_->zoomBy(80); });
    button("BtnUnzoom", "1", tx("The whole graph", "RSZoomAll"), [this] { logChart_->undoZoom(); });
    button("BtnLater", QString::fromUtf8("\xE2\x86\x92"), tx("Later", "RSLater"),
           [this] { logChart_->scrollBy(Qt::Horizontal, 0.1); });
    button("BtnEarlier", QString::fromUtf8("\xE2\x86\x90"), tx("Earlier", "RSEarlier"),
           [this] { logChart_->scrollBy(Qt::Horizontal, -0.1); });
    button("BtnLower", QString::fromUtf8("\xE2\x86\x93"), tx("Lower values", "RSLowerValues"),
           [this] { logChart_->scrollBy(Qt::Vertical, -0.1); });
    button("BtnHigher", QString::fromUtf8("\xE2\x86\x91"), tx("Higher values", "RSHigherValues"),
           [this] { logChart_->scrollBy(Qt::Vertical, 0.1); });
    button("BtnGraphToClip", tx("Graph to clipboard", "RSGraphToClipboard"), {},
           [this] { QApplication::clipboard()->setPixmap(logChart_->toPixmap()); });
    dl->addStretch(1);
    return page;
}

// With the message hook set it answers instead of a modal box. Otherwise a modal box titled like
// the window returns the button pressed.
QMessageBox::StandardButton MultigraphWindow::message(QMessageBox::Icon icon, const QString& text,
                                                      QMessageBox::StandardButtons buttons) {
    if (dialogs_.message) return dialogs_.message(icon, text, buttons);
    QMessageBox box(icon, windowTitle(), text, buttons, this);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Returns false without changing anything if the target is out of range or the user declines a
// duplicate title. On success the range edits grow to cover the new x values and the slot is
// replaced and shown.
bool MultigraphWindow::copySeries(const MultigraphSeries& source, int toSeries,
                                  const QString& xTitle, TimeFormat format) {
    if (toSeries < 1 || toSeries > SeriesCount) return false;
    // Only series numbered below the target are compared. The break after a Yes means the user is
    // asked at most once.
    for (int n = 1; n < toSeries; ++n) {
        if (series_[n - 1].empty() || series_[n - 1].title != source.title) continue;
        const auto answer =
            message(QMessageBox::Question,
                    tx("This series name already exists on the multigraph. Do you want to add "
                       "it again?",
                       "RSMgSeriesExists"),
                    QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) return false;
        break;
    }
    // The range is read from the edits, extended and written back; the edits hold it between
    // calls.
    MultigraphRange r = range();
    addToRange(r, toSeries == 1, source.x);
    // The interval the spacing suggests may need more rows than an export holds over a long
    // range: the export offered at once is one that can be written.
    fitIntervalToRows(r);
    setRange(r);
    // The time axis takes the title and format of the latest series added.
    logChart_->setTimeAxis(xTitle, format);
    MultigraphSeries& target = series_[toSeries - 1];
    // The whole slot is overwritten, visibility included, and then forced visible.
    target = source;
    target.visible = true;
    seriesChanged(toSeries - 1);
    return true;
}

void MultigraphWindow::addResultsFiles(const QStringList& files,
                                       std::function<void(int added)> done) {
    // An empty list, as from a cancelled dialog, reports 0 at once and starts no work.
    if (files.isEmpty()) {
        if (done) done(0);
        return;
    }
    ThermochronOptions options = dialogs_.options ? dialogs_.options() : loadUserOptions();
    // Absolute time makes x values day counts, the same measure the range edits hold through
    // daysOf and dateOf.
    options.timeFormat = TimeFormat::Absolute;
    auto batch = std::make_shared<FileBatch>();
    batch->files = files;
    batch->done = std::move(done);
    batches_.push_back(batch);
    // Both counts grow by the whole batch, so the progress bar covers every batch running at once.
    filesPending_ += static_cast<int>(files.size());
    filesInRun_ += static_cast<int>(files.size());
    showFileProgress();
    // The worker is created on the first add and kept for later batches.
    if (!files_) files_ = std::make_unique<desk::SerialWorker>("multigraph files");
    for (const QString& file : files) {
        // Each file is a separate job run on the worker thread; the reply hands its result back to
        // fileDecoded with its batch.
        files_->post<DecodedFile>(
            [file = fsPath(file), options, skip = batch->skipRest] {
                DecodedFile d;
                // A skipped file still returns a result, so the batch's back count reaches its
                // file count and done is called.
                if (*skip) {
                    d.skipped = true;
                    return d;
                }
                LoadedResults loaded = loadResults(file, options);
                if (!loaded.ok()) {
                    d.error = loaded.message();
                    return d;
                }
                const GraphData data = makeGraphData(loaded.session().results(), options);
                d.series.title = loaded.details().loggerDescription; // empty: the file's name
                d.series.x = data.x;
                d.series.y = data.y;
                // Only the Celsius values of the HACCP points are kept beside x and y.
                for (const HaccpPoint& p : data.haccp)
                    d.series.celsius.push_back(p.celsius);
                d.xTitle = data.xTitle;
                d.format = data.timeFormat;
                return d;
            },
            this, [this, batch](DecodedFile d) { fileDecoded(batch, std::move(d)); });
    }
}

// Results of a stopped batch are dropped: stopReadingFiles has already counted them out and called
// done.
void MultigraphWindow::fileDecoded(const std::shared_ptr<FileBatch>& batch, DecodedFile decoded) {
    if (batch->stopped) return;
    decoded_.emplace_back(batch, std::move(decoded));
    if (!addNext_->isActive()) addNext_->start();
}

// One file a turn of the event loop: drawing a long series takes a while, and files read
// quickly would otherwise all be drawn before the window answers again.
void MultigraphWindow::addNextFile() {
    // A message box about the file before lets the timer run meanwhile: this one waits.
    if (adding_ || decoded_.empty()) return;
    // A message box in addDecoded runs a nested event loop in which the timer can fire again; the
    // flag makes that call return at once.
    adding_ = true;
    // Results are taken from the front so files are added in the order they came back.
    auto [batch, decoded] = std::move(decoded_.front());
    decoded_.pop_front();
    // A batch the closing of the window stopped (maybe while a message showed) adds no more.
    if (!batch->stopped) addDecoded(*batch, decoded);
    // The window may have closed during a message box in addDecoded. stopReadingFiles has then
    // already zeroed the counts and called done, so counting again here would count twice.
    if (!batch->stopped) {
        --filesPending_;
        // Every file counts, including skipped and failed ones. For 3 files with one read error,
        // back reaches 3 and done receives 2.
        if (++batch->back == batch->files.size()) {
            std::erase(batches_, batch);
            if (batch->done) batch->done(batch->added);
        }
    }
    adding_ = false;
    showFileProgress();
    // Schedules the next queued file for a later turn, rather than adding it in this one.
    if (!decoded_.empty()) addNext_->start();
}

void MultigraphWindow::addDecoded(FileBatch& batch, DecodedFile& d) {
    // After the batch fills up, any results still arriving from it are ignored.
    if (d.skipped || batch.full) return;
    // back is not yet incremented for this file (addNextFile does that afterwards), so it indexes
    // this file's name.
    const QString& file = batch.files[batch.back];
    int free = 0;
    // Takes the first empty slot from series 1, so a series cleared earlier is filled before later
    // ones.
    while (free < SeriesCount && !series_[free].empty())
        ++free;
    // This check comes before the error check, so a full multigraph shows the warning once per
    // batch. The skip flag stops the worker from reading that batch's remaining files.
    if (free == SeriesCount) {
        batch.full = true;
        *batch.skipRest = true;
        message(QMessageBox::Warning,
                tx("Every series of the multigraph is in use; clear one first.", "RSMgFull"),
                QMessageBox::Ok);
        return;
    }
    // A failed file shows its name and message; the remaining files of the batch are still added.
    if (!d.error.empty()) {
        message(QMessageBox::Warning, file + "\n" + qs(d.error), QMessageBox::Ok);
        return;
    }
    // A file without a logger description is titled by its file name.
    if (d.series.title.empty()) d.series.title = QFileInfo(file).fileName().toStdString();
    if (copySeries(d.series, free + 1, qs(d.xTitle), d.format)) ++batch.added;
}

void MultigraphWindow::stopReadingFiles() {
    // The list is emptied before any done callback runs, so a batch that a callback starts is not
    // stopped with these.
    const auto batches = std::move(batches_);
    batches_.clear();
    // Queued results are dropped here; results still on the worker are dropped by fileDecoded
    // through the stopped flag.
    decoded_.clear();
    filesPending_ = 0;
    showFileProgress();
    for (const auto& batch : batches) {
        batch->stopped = true;
        *batch->skipRest = true;
        // Each callback receives only what was added before the stop.
        if (batch->done) batch->done(batch->added);
    }
}

void MultigraphWindow::showFileProgress() {
    // Once nothing is pending the run total resets, so the next add starts a new run. For 3 files
    // with one back: range 0 to 3, value 1, "1 / 3".
    if (filesPending_ == 0) filesInRun_ = 0;
    fileProgress_->setRange(0, filesInRun_);
    fileProgress_->setValue(filesInRun_ - filesPending_);
    // A run of a single file shows no bar.
    fileProgress_->setVisible(filesInRun_ > 1);
}

int MultigraphWindow::pending() const {
    // Files not yet added plus exports not yet written back.
    return filesPending_ + exportsPending_;
}

void MultigraphWindow::closeEvent(QCloseEvent* event) {
    // Stopping on close keeps queued files from being added to a closed window and calls every
    // waiting done.
    stopReadingFiles();
    QWidget::closeEvent(event);
}

void MultigraphWindow::addFilesClicked() {
    const QString filter = tx("Results files", "RSMgResultsFiles") + " (*.sav *.SAV)";
    // Both routes start in the current directory and allow several files; cancelling gives an
    // empty list.
    const QStringList files =
        dialogs_.openFiles
            ? dialogs_.openFiles(QDir::currentPath(), filter)
            : QFileDialog::getOpenFileNames(this, tx("Add results files...", "RSMgAddResultsFiles"),
                                            QDir::currentPath(), filter);
    addResultsFiles(files);
}

void MultigraphWindow::clearSeries(int number) {
    // Takes a 1-based number and ignores numbers out of range. The default series is empty, so
    // addDecoded can use the slot again.
    if (number < 1 || number > SeriesCount) return;
    series_[number - 1] = MultigraphSeries{};
    seriesChanged(number - 1);
}

void MultigraphWindow::seriesChanged(int index) {
    const MultigraphSeries& s = series_[index];
    logChart_->setSeries(index, s);
    QListWidgetItem* item = seriesList_->item(index);
    // Blocking signals keeps setCheckState from reaching listItemChanged while the list mirrors
    // the series.
    const QSignalBlocker block(seriesList_);
    item->setHidden(s.empty());
    // Items read "number. title", e.g. "3. Freezer".
    item->setText(QString("%1. %2").arg(index + 1).arg(qs(s.title)));
    item->setCheckState(s.visible ? Qt::Checked : Qt::Unchecked);
}

void MultigraphWindow::listItemChanged(QListWidgetItem* item) {
    const int index = seriesList_->row(item);
    if (index < 0 || index >= SeriesCount) return;
    // A checkbox toggle only changes visibility; the series data stays in place.
    series_[index].visible = item->checkState() == Qt::Checked;
    logChart_->setSeriesVisible(index, series_[index].visible);
}

QString MultigraphWindow::axisText(double x) const {
    // Absolute x values are day counts and show as a date and time; other x values show 6
    // significant digits, e.g. 0.1234567 as 0.123457.
    if (logChart_->timeFormat() == TimeFormat::Absolute)
        return qs(formatDateTime("dd/mm/yyyy hh:nn:ss", x));
    return QString::number(x, 'g', 6);
}

void MultigraphWindow::cursorMoved(double x, double leftY, double rightY) {
    xValueText_->setText(tx("X", "RSX ") + ": " + axisText(x));
    QString y = tx("Y", "RSY ") + ": " + QString::number(leftY, 'f', 2);
    // The right-axis value is added only while the chart uses that axis, with one decimal instead
    // of two.
    if (logChart_->rightAxisInUse()) y += "/" + QString::number(rightY, 'f', 1);
    yValueText_->setText(y);
}

MultigraphRange MultigraphWindow::range() const {
    MultigraphRange r;
    r.from = daysOf(xlFromDate_->date(), xlFromTime_->time());
    r.to = daysOf(xlToDate_->date(), xlToTime_->time());
    r.interval = interval_->value();
    r.unit = intervalUom_->currentIndex() == 0 ? IntervalUnit::Seconds : IntervalUnit::Minutes;
    return r;
}

// Going through dateOf and timeOf rounds the range ends to whole seconds.
void MultigraphWindow::setRange(const MultigraphRange& r) {
    xlFromDate_->setDate(dateOf(r.from));
    xlFromTime_->setTime(timeOf(r.from));
    xlToDate_->setDate(dateOf(r.to));
    xlToTime_->setTime(timeOf(r.to));
    interval_->setValue(r.interval);
    intervalUom_->setCurrentIndex(r.unit == IntervalUnit::Seconds ? 0 : 1);
}

ResampleOutcome MultigraphWindow::resampled() const {
    const MultigraphRange r = range();
    // Every slot is passed, empty ones included, so series keep their positions.
    std::vector<ResampleSeries> all(series_.begin(), series_.end());
    return resample(all, r.from, r.to, r.step());
}

std::string MultigraphWindow::timeAnalysisText() const {
    const MultigraphRange r = range();
    // Without a profile hook, default analysis settings are used.
    const TimeAnalysisSettings profile =
        dialogs_.analysisProfile ? dialogs_.analysisProfile() : TimeAnalysisSettings{};
    return rangeAnalysisText(series_, r.from, r.to, profile);
}

void MultigraphWindow::exportTable() {
    const ResampleOutcome outcome = resampled();
    // With no table the message explains why, and no file name is asked for.
    if (!outcome.table) {
        message(QMessageBox::Warning, qs(outcome.message), QMessageBox::Ok);
        return;
    }
    const QString filter = tx("Excel workbook", "RSMgExcelWorkbook") + " (*.xlsx);;" +
                           tx("Comma-separated text", "RSMgCsvText") + " (*.csv)";
    const QString start = QDir::current().filePath("multigraph.xlsx");
    const QString name =
        dialogs_.saveFile
            ? dialogs_.saveFile(start, filter)
            : QFileDialog::getSaveFileName(this, tx("Excel", "RSMgExcel"), start, filter);
    // An empty name means the save dialog was cancelled.
    if (name.isEmpty()) return;
    desk::ReportWriter* writer = reportWriter();
    if (!writer) return; // the program is closing
    // The table moves into a shared const object that the write job keeps alive on its own.
    auto table = std::make_shared<const ResampledTable>(std::move(*outcome.table));
    ++exportsPending_;
    QPointer<MultigraphWindow> self(this);
    writer->writeFile(
        [table, file = fsPath(name), csv = name.endsWith(".csv", Qt::CaseInsensitive)] {
            return csv ? writeExportText(file, resampledCsv(*table))
                       : writeResampledWorkbook(file, *table);
        },
        [self](const ExportResult& written) {
            // The QPointer turns the callback into a no-op if the window was destroyed while
            // writing.
            if (!self) return;
            --self->exportsPending_;
            if (!written.ok)
                self->message(QMessageBox::Critical, qs(written.message), QMessageBox::Ok);
        });
}

desk::ReportWriter* MultigraphWindow::reportWriter() {
    // The hook's writer is used when set. Otherwise one is created on first use and owned by the
    // window.
    if (dialogs_.reports) return dialogs_.reports();
    if (!ownReports_) ownReports_ = std::make_unique<desk::ReportWriter>(this);
    return ownReports_.get();
}

void MultigraphWindow::showTimeAnalysis() {
    message(QMessageBox::Information, qs(timeAnalysisText()), QMessageBox::Ok);
}

void MultigraphWindow::threeDToggled(bool on) {
    // Leaving 3D sets the spin box back to 3 with its signal blocked, so percentChanged does not
    // act on it, and the line width to 3.
    if (!on) {
        const QSignalBlocker block(percent_);
        percent_->setValue(3);
        logChart_->setLineWidth(3);
    }
    logChart_->set3D(on, percent_->value());
}

void MultigraphWindow::percentChanged(int value) {
    // In 3D the value sets the depth; otherwise it sets the line width.
    if (show3D_->isChecked())
        logChart_->set3D(true, value);
    else
        logChart_->setLineWidth(value);
}

} // namespace fw::app
