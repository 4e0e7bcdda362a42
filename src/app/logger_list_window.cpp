/*
 * Runs the online logger list. A scan through OnlineScanner feeds OnlineWatch, and the grid shows
 * one row per registration with temperature, alarm and, when calibration is on, offset,
 * resolution, result and type. A non-zero reader type switches to a nine-column layout holding
 * only a note, and scanning, ordering, hand-over and calibration are all refused in that layout. A
 * repeating timer calls automaticTick, which scans. In an automatic cycle, processNext then hands
 * one due logger over and returns, and fileSaved marks that logger downloaded. The engine's own
 * polling timer is paused during scans and calibration and restored afterwards. The flags
 * shuttingDown_, scanning_ and systemChange_ stop actions from running at the wrong time.
 */
#include "app/logger_list_window.h"

#include "app/device_io_runner.h"
#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "app/tray_icon.h"
#include "core/date_time.h"
#include "core/registration.h"
#include "reader/online_scanner.h"
#include "reader/reader_engine.h"
#include "thermochron/memory_image.h"
#include "thermochron/models.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace fw::app {

namespace {

// Columns of the Thermochron layouts (the plain layout hides Offset to Type).
enum Column {
    ColId,
    ColDescription,
    ColTemperature,
    // showCalibrationColumns hides the columns from ColOffset through ColType unless calibration
    // is shown.
    ColOffset,
    ColResolution,
    ColResult,
    ColType,
    ColAlarm,
    ColumnCount
};

// The order-by group is sized from these values: 18 per visible radio, plus the margin, plus one
// font height. With 5 visible columns and a 13-pixel font that gives 90 + 10 + 13 = 113.
constexpr int OrderItemHeight = 18;
constexpr int OrderGroupMargin = 10;
constexpr int CalibrationPanelHeight = 52;
// This is the floor on the poll interval. With auto-download on and pollSeconds 0, the timer runs
// every 1000 ms.
constexpr int MinimumPollMs = 1000;
constexpr int MinOffsetSteps = -99; // the cell takes one sign or digit and two digits
constexpr int MaxOffsetSteps = 128; // the table keeps offset + 127 in one byte

// showAlarm paints one of these colours over the whole row, with black text.
const QColor AlarmBackground(255, 205, 205);
const QColor MissingBackground(255, 225, 170);

QString degreeCell(double value) {
    return QString::number(value, 'f', 3).remove(QRegularExpression("\\.?0+$"));
}

} // namespace

LoggerListWindow::LoggerListWindow(LoggerListEnvironment env, QWidget* parent)
    : QMainWindow(parent), env_(std::move(env)),
      watch_(env_.lastReads ? *env_.lastReads : OnlineWatch::registryStore()) {
    setObjectName("LoggerListFrm");
    setWindowTitle(tx("Online logger list", "RSLoggerListCaption"));
    // build runs before buildMenus because the Reload and Quit menu items connect to buttons that
    // build creates.
    build();
    buildMenus();
    automaticTimer_ = new QTimer(this);
    automaticTimer_->setObjectName("AutomaticTimer");
    connect(automaticTimer_, &QTimer::timeout, this, &LoggerListWindow::automaticTick);
    // Runs after build so the order-by button group exists, and picks the grid layout from the
    // current options.
    clearList();
    resizeWithinScreen(*this, QSize(640, 420));
}

LoggerListWindow::~LoggerListWindow() = default;

// --- Building -------------------------------------------------------------------------------

void LoggerListWindow::build() {
    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);

    auto* left = new QVBoxLayout;
    calibrationPanel_ = named(new QWidget(central), "CalibrationPanel");
    auto* cal = new QHBoxLayout(calibrationPanel_);
    cal->setContentsMargins(0, 0, 0, 0);
    cal->addWidget(
        new QLabel(tx("Required temperature", "RSRequiredTemperature"), calibrationPanel_));
    setPoint_ = named(new QDoubleSpinBox(calibrationPanel_), "SetPoint");
    setPoint_->setRange(-40, 85);
    setPoint_->setDecimals(3);
    setPoint_->setValue(0);
    cal->addWidget(setPoint_);
    cal->addWidget(new QLabel(tx("Slot", "RSCalibrationSlot"), calibrationPanel_));
    calibrationSlot_ = named(new QSpinBox(calibrationPanel_), "CalibrationSlot");
    calibrationSlot_->setRange(1, 7);
    cal->addWidget(calibrationSlot_);
    autocalibrate_ = named(new QCheckBox(tx("Autocalibrate", "RSAutocalibrate"), calibrationPanel_),
                           "Autocalibrate");
    cal->addWidget(autocalibrate_);
    calibrateButton_ =
        named(new QPushButton(tx("Calibrate", "RSCalibrate"), calibrationPanel_), "CalibrateBtn");
    cal->addWidget(calibrateButton_);
    cal->addStretch();
    // The panel stays hidden until setCalibration(true).
    calibrationPanel_->setFixedHeight(CalibrationPanelHeight);
    calibrationPanel_->setVisible(false);
    left->addWidget(calibrationPanel_);

    grid_ = named(new QTableWidget(central), "SG");
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(grid_, 1);
    outer->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, const char* key) {
        auto* b = named(new QPushButton(tx(text, key), central), name);
        right->addWidget(b);
        return b;
    };
    updateButton_ = button("UpdateBtn", "&Update list", "RSUpdateList");
    clearButton_ = button("ClearBtn", "&Clear List", "RSClearList");
    displayButton_ = button("DisplayBtn", "&Display", "RSListDisplay");
    loadButton_ = button("LoadBtn", "&Load file", "RSListLoadFile");
    detailsButton_ = button("DetailsBtn", "Details", "RSListDetails");
    reprogramButton_ = button("ReprogramBtn", "Reprogram", "RSListReprogram");
    quitButton_ = button("QuitBtn", "&Quit", "RSListQuit");
    clearButton_->setVisible(false); // with the calibration panel only

    orderByGroup_ = named(new QGroupBox(tx("Order by", "RSOrderBy"), central), "OrderBy");
    orderByLayout_ = new QVBoxLayout(orderByGroup_);
    orderByLayout_->setContentsMargins(6, 2, 6, 2);
    orderByLayout_->setSpacing(0);
    // The radio buttons are exclusive, and each button's id is the index of the column it orders
    // by.
    orderByButtons_ = new QButtonGroup(this);
    right->addWidget(orderByGroup_);
    right->addWidget(new QLabel(tx("Find", "RSListFind"), central));
    findEdit_ = named(new QLineEdit(central), "FindEdit");
    right->addWidget(findEdit_);
    right->addStretch();
    outer->addLayout(right);
    setCentralWidget(central);

    connect(updateButton_, &QPushButton::clicked, this, &LoggerListWindow::updateList);
    connect(clearButton_, &QPushButton::clicked, this, &LoggerListWindow::clearList);
    connect(displayButton_, &QPushButton::clicked, this,
            [this] { handOverSelected(ListDisplayMode::Display); });
    connect(detailsButton_, &QPushButton::clicked, this,
            [this] { handOverSelected(ListDisplayMode::Details); });
    connect(reprogramButton_, &QPushButton::clicked, this,
            [this] { handOverSelected(ListDisplayMode::Reprogram); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this,
            [this] { handOverSelected(ListDisplayMode::Display); });
    connect(loadButton_, &QPushButton::clicked, this, [this] {
        // Load and Quit do nothing once shutdown has begun.
        if (shuttingDown_) return;
        if (env_.loadFile) env_.loadFile();
    });
    connect(quitButton_, &QPushButton::clicked, this, [this] {
        if (!shuttingDown_ && env_.quit) env_.quit();
    });
    connect(calibrateButton_, &QPushButton::clicked, this, &LoggerListWindow::calibrate);
    connect(findEdit_, &QLineEdit::textChanged, this, &LoggerListWindow::find);
    // While rebuildOrderBy swaps the radios, systemChange_ keeps a click from reordering the rows.
    connect(orderByButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!systemChange_) orderBy(id);
    });
    // cellChanged fires for every cell, and cellEdited ignores all columns except Offset. Code
    // that writes cells blocks the grid's signals, so only user edits get here.
    connect(grid_, &QTableWidget::cellChanged, this, &LoggerListWindow::cellEdited);
}

void LoggerListWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tx("&List", "RSListMenu"));
    file->setObjectName("List1");
    auto add = [&](QMenu* menu, const char* name, const char* text, const char* key) {
        QAction* a = menu->addAction(tx(text, key));
        a->setObjectName(name);
        return a;
    };
    connect(add(file, "Display1", "Display", "RSMenuDisplay"), &QAction::triggered, this,
            [this] { handOverSelected(ListDisplayMode::Display); });
    connect(add(file, "Online1", "Online", "RSMenuOnline"), &QAction::triggered, this,
            &LoggerListWindow::updateList);
    // Reload and Quit click the buttons, so the buttons' shutdown guards also apply to the menu.
    connect(add(file, "Reload1", "Reload", "RSMenuReload"), &QAction::triggered, loadButton_,
            &QPushButton::click);
    file->addSeparator();
    connect(add(file, "Quit1", "Quit", "RSMenuQuit"), &QAction::triggered, quitButton_,
            &QPushButton::click);
    QMenu* utilities = menuBar()->addMenu(tx("Utilities", "RSMenuUtilities"));
    utilities->setObjectName("Utilities1");
    QMenu* calibration = utilities->addMenu(tx("Calibration", "RSMenuCalibration"));
    calibration->setObjectName("Calibration1");
    calibrationEnable_ = add(calibration, "Enable1", "Enable", "RSMenuEnable");
    calibrationDisable_ = add(calibration, "Disable1", "Disable", "RSMenuDisable");
    connect(calibrationEnable_, &QAction::triggered, this, [this] { setCalibration(true); });
    connect(calibrationDisable_, &QAction::triggered, this, [this] { setCalibration(false); });
}

void LoggerListWindow::setUpGrid() {
    // Signals are blocked so that rebuilding the cells never reaches cellEdited.
    const QSignalBlocker quiet(grid_);
    grid_->clear();
    grid_->setRowCount(0);
    grid_->setColumnCount(ColumnCount);
    // The loggers' temperatures are read and shown in degrees Celsius.
    headers_ = {tx("ID", "RSID"),
                tx("Description", "RSDescription"),
                tx("Temperature", "RSTemperature") + QString::fromUtf8(" (\xC2\xB0"
                                                                       "C)"),
                tx("Offset", "RSOffset"),
                tx("Resolution", "RSResolution"),
                tx("Result", "RSResult"),
                tx("Type", "RSType"),
                tx("Alarm", "RSAlarmColumn")};
    grid_->setHorizontalHeaderLabels(headers_);
    grid_->setColumnHidden(ColAlarm, false);
    // A registration text in full.
    grid_->setColumnWidth(ColId, grid_->fontMetrics().horizontalAdvance("0000000000000000") + 24);
    grid_->setColumnWidth(ColDescription, 130);
    grid_->setColumnWidth(ColTemperature, 90);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Hides or shows the calibration columns for the current mode and rebuilds the order-by radios
    // with Description as the default.
    showCalibrationColumns();
}

void LoggerListWindow::setUpSerialGrid() {
    const QSignalBlocker quiet(grid_);
    grid_->clear();
    // This layout has 9 columns, so the Column enum does not apply here, and every function that
    // uses it first checks serialLayout_.
    grid_->setColumnCount(9);
    for (int c = 0; c < 9; ++c)
        grid_->setColumnHidden(c, false);
    headers_ = {tx("Board", "RSBoard"),
                tx("Node", "RSNode"),
                tx("Description", "RSDescription"),
                tx("Temperature", "RSTemperature"),
                tx("Low limit", "RSLowLimit"),
                tx("High limit", "RSHighLimit"),
                tx("ID", "RSID"),
                tx("Order", "RSOrder"),
                tx("Channel", "RSChannel")};
    grid_->setHorizontalHeaderLabels(headers_);
    const int widths[] = {30, 30, 100, 60, 50, 50, 100, 30, 20};
    for (int c = 0; c < 9; ++c) // never narrower than its header
        grid_->setColumnWidth(
            c, std::max(widths[c], grid_->fontMetrics().horizontalAdvance(headers_[c]) + 16));
    grid_->setRowCount(1);
    // No traffic is exchanged with such a network: the list says so rather than stay empty.
    const QString note = env_.options && env_.options().readerType == 2
                             ? tx("Dialup not supported", "RSNoDialup")
                             : tx("No data: this program exchanges nothing with a serial "
                                  "network of this kind.",
                                  "RSSerialNoData");
    auto* item = new QTableWidgetItem(note);
    // The note is enabled only, so it can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(0, 0, item);
    grid_->setSpan(0, 0, 1, 9);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 7, Order, is the default sort column in this layout.
    rebuildOrderBy(7);
}

// Replaces every radio with one per visible column, using the column index as the id. The previous
// choice is kept if that column is still visible; otherwise defaultColumn is used. For example,
// turning calibration off while ordering by Offset (3) moves the choice to Description (1).
void LoggerListWindow::rebuildOrderBy(int defaultColumn) {
    const int previous = orderByButtons_->checkedId();
    systemChange_ = true;
    for (QAbstractButton* b : orderByButtons_->buttons()) {
        orderByButtons_->removeButton(b);
        delete b;
    }
    int shown = 0;
    for (int c = 0; c < headers_.size(); ++c) {
        if (grid_->isColumnHidden(c)) continue;
        auto* radio = new QRadioButton(headers_[c], orderByGroup_);
        radio->setObjectName(QString("OrderBy%1").arg(c));
        orderByButtons_->addButton(radio, c);
        orderByLayout_->addWidget(radio);
        ++shown;
    }
    const int keep = previous >= 0 && previous < headers_.size() && !grid_->isColumnHidden(previous)
                         ? previous
                         : defaultColumn;
    if (QAbstractButton* b = orderByButtons_->button(keep)) b->setChecked(true);
    orderByGroup_->setFixedHeight(OrderItemHeight * shown + OrderGroupMargin +
                                  orderByGroup_->fontMetrics().height());
    systemChange_ = false;
}

// --- Grid helpers ---------------------------------------------------------------------------

QString LoggerListWindow::cellText(int row, int column) const {
    const QTableWidgetItem* item = grid_->item(row, column);
    return item ? item->text() : QString();
}

void LoggerListWindow::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = grid_->item(row, column);
    // Items are created on first write, and only those in the Offset column get the editable flag,
    // which is fixed at creation.
    if (!item) {
        item = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (column == ColOffset) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        grid_->setItem(row, column, item);
    }
    item->setText(text);
}

int LoggerListWindow::rowOf(const std::string& registration) const {
    const QString reg = qs(registration);
    // A linear search of the ID column; it returns -1 when the registration is not listed.
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (cellText(r, ColId) == reg) return r;
    return -1;
}

int LoggerListWindow::appendRow(const std::string& registration, const std::string& description) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    // Every column gets an item, so the temperature tooltip and showAlarm's row colouring always
    // find one.
    for (int c = 0; c < ColumnCount; ++c)
        setCell(row, c, QString());
    setCell(row, ColId, qs(registration));
    setCell(row, ColDescription, qs(description));
    return row;
}

int LoggerListWindow::orderColumn() const {
    return orderByButtons_->checkedId();
}

void LoggerListWindow::orderBy(int column) {
    // No radio checked (-1) or the serial layout leaves the rows as they are.
    if (column < 0 || column >= grid_->columnCount() || serialLayout_) return;
    const QSignalBlocker quiet(grid_);
    // The selection is saved by registration before the rows move, then found again with rowOf
    // afterwards.
    const std::string selected = selectedRegistration();
    // Rows taken out whole, ordered by the column's text (locale order, case-sensitive; rows
    // that compare equal keep their order), and put back.
    std::vector<std::vector<QTableWidgetItem*>> rows;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        std::vector<QTableWidgetItem*> items;
        for (int c = 0; c < grid_->columnCount(); ++c)
            items.push_back(grid_->takeItem(r, c));
        rows.push_back(std::move(items));
    }
    auto text = [column](const std::vector<QTableWidgetItem*>& row) {
        return row[size_t(column)] ? row[size_t(column)]->text() : QString();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return QString::localeAwareCompare(text(a), text(b)) < 0;
    });
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            grid_->setItem(r, c, rows[size_t(r)][size_t(c)]);
    if (!selected.empty()) grid_->selectRow(rowOf(selected));
}

void LoggerListWindow::find(const QString& text) {
    if (text.isEmpty() || shuttingDown_) return;
    // Searches the order-by column, or column 0 when no radio is checked. The first row whose text
    // starts with the typed prefix, matched case-sensitively, becomes current.
    const int column = std::max(orderColumn(), 0);
    for (int r = 0; r < grid_->rowCount(); ++r) {
        if (cellText(r, column).startsWith(text, Qt::CaseSensitive)) {
            grid_->setCurrentCell(r, column);
            grid_->selectRow(r);
            return;
        }
    }
}

std::string LoggerListWindow::selectedRegistration() const {
    const int row = grid_->currentRow();
    // Returns empty in the serial layout, when there is no current row, or when nothing is
    // selected.
    if (serialLayout_ || row < 0 || row >= grid_->rowCount()) return {};
    const auto items = grid_->selectedItems();
    if (items.isEmpty()) return {};
    return cellText(row, ColId).toStdString();
}

// --- Showing readings -----------------------------------------------------------------------

void LoggerListWindow::showReading(int row, const OnlineEntry& e) {
    const OnlineReading& r = e.reading;
    if (!r.description.empty()) setCell(row, ColDescription, qs(r.description));
    setCell(row, ColTemperature, e.seen ? qs(r.state) : QStringLiteral("??"));
    // When the temperature was measured, on the logger's own clock.
    grid_->item(row, ColTemperature)
        ->setToolTip(e.seen && r.temperatureC && r.temperatureTime
                         ? tx("Measured on the logger's clock at", "RSMeasuredAt") + " " +
                               qs(formatDateTime("dd/mm/yyyy hh:nn:ss", *r.temperatureTime))
                         : QString());
    if (!r.resolution.empty()) setCell(row, ColResolution, qs(r.resolution));
    if (!r.type.empty()) setCell(row, ColType, qs(r.type));
    showAlarm(row, e);

    // Autocalibration: the steps from the current to the required temperature.
    if (calibrationShown_ && autocalibrate_->isChecked() && e.seen && r.family == FamilyDS1921 &&
        !r.running && r.temperatureC && !r.resolution.empty()) {
        const double resolution = resolutionC(r.modelCode, false);
        const double steps = std::round((setPoint_->value() - *r.temperatureC) / resolution);
        // "%8.0f" rounds to a whole number, and trimmed removes the padding.
        setCell(row, ColOffset, QString::asprintf("%8.0f", steps).trimmed());
        setCell(row, ColResult, degreeCell(resolution * steps + *r.temperatureC));
    }
}

void LoggerListWindow::showAlarm(int row, const OnlineEntry& e) {
    QString text;
    QColor background;
    // None leaves both the text and the colour invalid, and an invalid colour resets the row to
    // the default brushes.
    switch (e.alarm) {
    case OnlineAlarm::None:
        break;
    case OnlineAlarm::High:
    case OnlineAlarm::Low:
        text =
            (e.alarm == OnlineAlarm::High ? tx("High", "RSAlarmHigh") : tx("Low", "RSAlarmLow")) +
            ' ' + qs(OnlineWatch::degreesText(e.reading.temperatureC.value_or(0)));
        background = AlarmBackground;
        break;
    case OnlineAlarm::Missing:
        text = qs(OnlineWatch::missingText(e.lastSeen));
        background = MissingBackground;
        break;
    }
    setCell(row, ColAlarm, text);
    // The colour goes on every cell of the row, not only the Alarm cell.
    for (int c = 0; c < grid_->columnCount(); ++c) {
        if (QTableWidgetItem* item = grid_->item(row, c)) {
            item->setBackground(background.isValid() ? QBrush(background) : QBrush());
            item->setForeground(background.isValid() ? QBrush(Qt::black) : QBrush());
        }
    }
}

void LoggerListWindow::tellTray() {
    if (!env_.tray) return;
    env_.tray->setHint(qs(watch_.summaryText()));
    const QString alarms = qs(watch_.alarmText());
    env_.tray->setBalloonText(alarms);
    // The balloon pops up only when there are alarms; otherwise only its title changes to the
    // all-clear text.
    if (!alarms.isEmpty()) {
        env_.tray->setBalloonTitle(tx("Temperature alarms", "RSTemperatureAlarms"));
        env_.tray->showBalloon();
    } else {
        env_.tray->setBalloonTitle(tx("All OK", "RSAllOK"));
    }
}

// --- Device work ----------------------------------------------------------------------------

bool LoggerListWindow::deviceReady(const std::function<void()>& again) {
    if (shuttingDown_) return false;
    // While the device I/O is busy, `again` is deferred so the caller runs again later, and the
    // call stops now.
    if (env_.io && env_.io->busy()) {
        env_.io->defer(again);
        return false;
    }
    return true;
}

void LoggerListWindow::wait(int ms) {
    // Uses the supplied wait if any, then the engine's timer sleep, and only as a last resort
    // blocks the thread.
    if (env_.wait)
        env_.wait(ms);
    else if (env_.engine)
        env_.engine->timers().sleep(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

double LoggerListWindow::now() const {
    return env_.now ? env_.now() : double(nowLocal());
}

QMessageBox::StandardButton LoggerListWindow::ask(QMessageBox::Icon icon, const QString& text) {
    // When a message hook is supplied it answers in place of the modal box.
    if (env_.message) return env_.message(icon, text, QMessageBox::Ok);
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    return QMessageBox::StandardButton(box.exec());
}

void LoggerListWindow::clearList() {
    if (shuttingDown_) return;
    watch_.clear();
    const bool serial = env_.options && env_.options().readerType != 0;
    // Another kind of network has other columns: its own default order.
    if (serial != serialLayout_) {
        orderByButtons_->setExclusive(false);
        for (QAbstractButton* b : orderByButtons_->buttons())
            b->setChecked(false);
        orderByButtons_->setExclusive(true);
    }
    serialLayout_ = serial;
    if (serialLayout_)
        setUpSerialGrid();
    else
        setUpGrid();
}

void LoggerListWindow::updateList() {
    // deviceReady reschedules the scan if the device is busy. scanning_ stops a second scan from
    // starting while one runs.
    if (!deviceReady([this] { updateList(); }) || scanning_ || serialLayout_ || !env_.engine)
        return;
    scanning_ = true;
    {
        const QSignalBlocker quiet(grid_);
        for (int r = 0; r < grid_->rowCount(); ++r)
            setCell(r, ColTemperature, QStringLiteral("??"));
    }
    ReaderEngine& engine = *env_.engine;
    // The engine's own polling waits while the list uses the network.
    resumeEngine_ = engine.timer().enabled();
    engine.timer().setEnabled(false);
    OnlineScanner scanner(engine, [this](int ms) { wait(ms); });
    const std::vector<OnlineReading> readings = scanner.scan();
    if (shuttingDown_) return;
    watch_.setDelayRules(env_.options ? env_.options().delayRules : std::nullopt);
    // Registrations that have newly started logging cause the beep below.
    const std::vector<std::string> newlyLogging = watch_.update(readings, now());
    {
        const QSignalBlocker quiet(grid_);
        for (const OnlineEntry& e : watch_.entries()) {
            int row = rowOf(e.reading.registration);
            // Registrations not yet in the grid are appended, then orderBy sorts them into place.
            if (row < 0) row = appendRow(e.reading.registration, e.reading.description);
            showReading(row, e);
        }
    }
    if (!newlyLogging.empty()) {
        if (env_.beep)
            env_.beep();
        else
            QApplication::beep();
    }
    orderBy(orderColumn());
    tellTray();
    scanning_ = false;
    if (automaticallyProcessing_) {
        // Starting from -1 lets nextDue search from the first entry.
        currentTc_ = -1;
        processNext();
    } else {
        engine.timer().setEnabled(resumeEngine_);
    }
}

// --- Hand-over and the automatic cycle --------------------------------------------------------

void LoggerListWindow::handOverSelected(ListDisplayMode mode) {
    if (!deviceReady([this, mode] { handOverSelected(mode); }) || serialLayout_ || !env_.engine)
        return;
    const std::string reg = selectedRegistration();
    if (reg.empty()) return;
    // A logger that does not answer by its registration is not handed over.
    if (env_.engine->gotoDevice(reg) != DeviceStatus::Success) return;
    displayMode_ = mode;
    if (env_.handOver) env_.handOver(reg, mode);
}

void LoggerListWindow::handOverDone() {
    if (displayMode_ != ListDisplayMode::AutoDownload) displayMode_ = ListDisplayMode::None;
}

void LoggerListWindow::processNext() {
    if (shuttingDown_) return;
    const LoggerListOptions o = env_.options ? env_.options() : LoggerListOptions{};
    // "Download all": every running logger, whatever its last download.
    const double period = downloadAllRequested_ ? -1.0 : double(o.downloadHours);
    const bool enabled = o.autoDownload || downloadAllRequested_;
    // A due logger that does not answer gotoDevice is skipped and the search continues past it.
    // The first one that answers is handed over, and the function returns with currentTc_ pointing
    // at it.
    for (int i = watch_.nextDue(currentTc_, now(), period, enabled); i >= 0;
         i = watch_.nextDue(i, now(), period, enabled)) {
        currentTc_ = i;
        const std::string reg = watch_.entries()[size_t(i)].reading.registration;
        if (!env_.engine || env_.engine->gotoDevice(reg) != DeviceStatus::Success) continue;
        displayMode_ = ListDisplayMode::AutoDownload;
        if (env_.handOver) env_.handOver(reg, ListDisplayMode::AutoDownload);
        return;
    }
    // Nothing (more) due: the cycle is over, and the engine polls again as it did.
    if (resumeEngine_ && env_.engine && !env_.engine->timer().enabled())
        env_.engine->timer().setEnabled(true);
    // All cycle state is reset, so the next tick starts a fresh cycle.
    displayMode_ = ListDisplayMode::None;
    automaticallyProcessing_ = false;
    downloadAllRequested_ = false;
    currentTc_ = -1;
}

void LoggerListWindow::fileSaved() {
    // Records a download only inside a cycle, against the logger that processNext handed over
    // last.
    if (shuttingDown_ || currentTc_ < 0) return;
    watch_.downloaded(currentTc_, now());
}

void LoggerListWindow::downloadAll() {
    if (shuttingDown_ || serialLayout_) return;
    // The scan that follows sees automaticallyProcessing_ and goes on to processNext.
    downloadAllRequested_ = true;
    automaticallyProcessing_ = true;
    updateList();
}

void LoggerListWindow::automaticTick() {
    if (shuttingDown_ || scanning_) return;
    // A cycle still handing loggers over finishes first.
    if (automaticallyProcessing_ && displayMode_ == ListDisplayMode::AutoDownload) return;
    automaticallyProcessing_ = true;
    updateList();
}

bool LoggerListWindow::watching() const {
    return automaticTimer_->isActive();
}

void LoggerListWindow::startAutomaticTimer() {
    const LoggerListOptions o = env_.options ? env_.options() : LoggerListOptions{};
    automaticTimer_->stop();
    // The timer stays off for serial readers, and when there is neither auto-download nor a poll
    // of at least one second. With pollSeconds 30 it ticks every 30000 ms, and the single shot
    // runs the first tick as soon as the event loop resumes.
    if (o.readerType != 0 || !(o.autoDownload || o.pollSeconds >= 1)) return;
    automaticTimer_->start(std::max(o.pollSeconds * 1000, MinimumPollMs));
    QTimer::singleShot(0, this, &LoggerListWindow::automaticTick);
}

void LoggerListWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shuttingDown_) return;
    // The reader type may have changed while the window was hidden; if so, clearList rebuilds the
    // layout to match.
    if (serialLayout_ != (env_.options && env_.options().readerType != 0)) clearList();
    if (!automaticTimer_->isActive()) startAutomaticTimer();
    if (env_.tray && !serialLayout_) env_.tray->setVisible(true);
}

// --- Calibration ----------------------------------------------------------------------------

void LoggerListWindow::setCalibration(bool on) {
    // Calibration cannot be switched on in the serial layout.
    if (shuttingDown_ || serialLayout_) return;
    calibrationShown_ = on;
    calibrationPanel_->setVisible(on);
    clearButton_->setVisible(on);
    const QSignalBlocker quiet(grid_);
    showCalibrationColumns();
}

void LoggerListWindow::showCalibrationColumns() {
    // Calibration: single cells, the offset editable; otherwise whole rows, nothing to edit.
    for (int c = ColOffset; c <= ColType; ++c)
        grid_->setColumnHidden(c, !calibrationShown_);
    if (calibrationShown_) {
        grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Double-click and the edit key open an editor, but only Offset items carry the editable
        // flag.
        grid_->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    } else {
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The set of visible columns has changed, so the order-by radios must be rebuilt.
    rebuildOrderBy(ColDescription);
}

void LoggerListWindow::cellEdited(int row, int column) {
    if (shuttingDown_ || serialLayout_ || column != ColOffset) return;
    // This function writes cells itself, so signals are blocked to keep it from being called again
    // by its own writes.
    const QSignalBlocker quiet(grid_);
    const QString text = cellText(row, ColOffset).trimmed();
    bool ok = false;
    const int steps = text.toInt(&ok);
    // Text that is not a number, or lies outside -99..128, clears both the offset and the result.
    if (!text.isEmpty() && (!ok || steps < MinOffsetSteps || steps > MaxOffsetSteps)) {
        setCell(row, ColOffset, QString());
        setCell(row, ColResult, QString());
        return;
    }
    bool numeric = false;
    const double current = cellText(row, ColTemperature).toDouble(&numeric);
    bool hasResolution = false;
    const double resolution = cellText(row, ColResolution).toDouble(&hasResolution);
    // A "Logging" row, a missing resolution or an empty offset leaves the result cell as it was.
    if (cellText(row, ColTemperature) == "Logging" || !hasResolution || text.isEmpty()) return;
    // The corrected temperature: the current one moved by the offset's steps.
    setCell(row, ColResult, numeric ? degreeCell(current + steps * resolution) : QString());
}

void LoggerListWindow::calibrate() {
    if (!deviceReady([this] { calibrate(); }) || serialLayout_ || !env_.engine) return;
    bool any = false;
    // Calibration goes ahead only if at least one listed registration is a DS1921.
    for (int r = 0; r < grid_->rowCount() && !any; ++r)
        any = familyFromRomString(cellText(r, ColId).toStdString()) == FamilyDS1921;
    if (!any) return;
    const std::optional<CalibrationRecorder> record =
        env_.calibrationTrail ? env_.calibrationTrail()
                              : std::optional<CalibrationRecorder>(CalibrationRecorder());
    if (!record || shuttingDown_) return; // cancelled: nothing written
    ReaderEngine& engine = *env_.engine;
    // Polling is paused during calibration and put back as it was once the loop finishes.
    const bool ticking = engine.timer().enabled();
    engine.timer().setEnabled(false);
    OnlineScanner scanner(engine, [this](int ms) { wait(ms); });
    QStringList failed;
    int done = 0;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const std::string reg = cellText(r, ColId).toStdString();
        if (familyFromRomString(reg) != FamilyDS1921) continue;
        // An empty or non-numeric offset converts to 0 steps.
        const int steps = cellText(r, ColOffset).trimmed().toInt();
        CalibrationSlotChange change;
        const DeviceStatus status =
            scanner.calibrate(reg, calibrationSlot_->value(), setPoint_->value(), steps, &change);
        if (shuttingDown_) return;
        if (status == DeviceStatus::Success) {
            ++done;
            if (*record) (*record)(reg, change);
        } else {
            // BadArgument gets its own explanation; any other failure uses the status message.
            QString why =
                status == DeviceStatus::BadArgument
                    ? tx("this model has no calibration constants", "RSNoCalibrationConstants")
                    : qs(std::string(statusMessage(status)));
            failed << qs(reg) + " (" + cellText(r, ColDescription) + "): " + why;
        }
    }
    engine.timer().setEnabled(ticking);
    // Failures are reported even if some loggers were calibrated. The success message appears only
    // when nothing failed and at least one logger was calibrated.
    if (!failed.isEmpty())
        ask(QMessageBox::Critical,
            tx("Failed to calibrate.", "RSFailedToCalibrate") + "\n\n" + failed.join('\n'));
    else if (done > 0)
        ask(QMessageBox::Information, tx("Calibrated successfully.", "RSCalibratedSuccessfully"));
}

} // namespace fw::app
