// Creation of the main window: tabs, actions, menus, the Home tab and the status line.
#include "sim/sim_network.h"

#include "app/main_window.h"
#include "app/qt_strings.h"

#include "app/app_globals.h"
#include "app/demo_reader_panel.h"
#include "app/qt_engine_timers.h"
#include "app/readings_table_model.h"
#include "core/ini_file.h"
#include "core/translate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace fw::app {

namespace {

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

QLabel* htmlLabel(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

} // namespace

namespace {
MainWindowEnvironment runEnvironment() {
    MainWindowEnvironment env;
    env.demo = demoMode();
    env.checkUpdates = true;
    return env;
}
} // namespace

std::function<void()>& mainWindowOptionsOpener() {
    static std::function<void()> opener;
    return opener;
}

MainWindow::MainWindow(const QString& productName, QWidget* parent)
    : MainWindow(productName, runEnvironment(), parent) {}

MainWindow::MainWindow(const QString& productName, MainWindowEnvironment environment, QWidget* parent)
    : QMainWindow(parent), ProductName(productName), env_(std::move(environment)) {
    setObjectName("MainFrm");
    IsLoading = true;
    timers_ = env_.timers ? env_.timers : std::make_shared<QtEngineTimers>();
    provider_ = std::make_shared<onewire::PortProvider>();
    engine_ = std::make_unique<ReaderEngine>(provider_, timers_);
    session_ = std::make_unique<ResultsSession>(engine_->Images);
    insert_ = std::make_unique<InsertController>(*engine_, *session_, *timers_);
    if (IniFile* settings = ini()) session_->options().load(*settings);
    session_->descriptions().StringToSlots(session_->options().memoryStructure);
    resultsFile_.setRegisterDecoder([](ThermochronImages& images) { decodeRegisters(images); });

    build();
    bindSession();
    setUpPort();
    bindReader();
    if (env_.demo && network_) {
        DemoPanel = new DemoReaderPanel(network_, this);
        addDockWidget(Qt::RightDockWidgetArea, DemoPanel);
        QMenu* demo = menuBar()->addMenu("&Demo");
        demo->setObjectName("Demo1");
        demo->addAction(DemoPanel->toggleViewAction());
    }

    setWindowTitle(ProductName);
    EnableSettings(!optFlag("DisableSettingChanges", false));

    // The save location exists (or is made) before anything is saved there.
    setUpDataFolder();
    if (IniFile* settings = ini()) {
        WriteIniString("Global", "AppVersion", settings, "9.15");
        settings->save();
    }

    // At most the screen, less 40 pixels of height for the task bar.
    resize(1000, 700);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(width(), area.width()), std::min(height(), area.height() - 40));
    }

    if (env_.checkUpdates) checkForUpdate(todayDayNumber());
    connect(btnUpgrade, &QPushButton::clicked, this, &MainWindow::openDownloadPage);
    applyLanguageOption();

    session_->HasSaved = true;
    ShowTabs();
    loadFormFields();
    ChangesEnabled = true;
    NoDeviceState();
    IsLoading = false;
    refreshFileList();
    TabControl->setCurrentWidget(TabHome);
    setAcceptDrops(true);
}

MainWindow::~MainWindow() {
    if (engine_) {
        engine_->StopCommunicating(true);
        // The engine's events point into this window.
        engine_->OnThermochronConnected = nullptr;
        engine_->OnThermochronDisconnected = nullptr;
        engine_->OnCommsStatus = nullptr;
        engine_->OnLEDState = nullptr;
        engine_->OnDownloadProgress = nullptr;
        engine_->OnDownloadEnded = nullptr;
    }
}

IniFile* MainWindow::ini() const {
    return env_.settings ? env_.settings : settingsFile();
}

void MainWindow::build() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    buildActions();

    // Top panel: the main actions and the LED.
    auto* panel = named(new QWidget(central), "Panel1");
    auto* top = new QHBoxLayout(panel);
    top->setContentsMargins(0, 0, 0, 0);
    for (QAction* action : {DoStart, DoRead, DoEnd, DoLoad, DoSave}) {
        auto* button = new QPushButton(panel);
        button->setObjectName(action->objectName() + "Btn");
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setMinimumWidth(110);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
        });
        top->addWidget(button);
    }
    top->addStretch(1);
    Led = named(new QLabel(panel), "Led");
    Led->setFixedSize(18, 18);
    top->addWidget(Led);
    layout->addWidget(panel);

    TabControl = named(new QTabWidget(central), "TabControl");
    DetailsTab = buildDetailsTab();
    TCSettingsTab = named(new QWidget, "TCSettingsTab");
    {
        auto* l = new QVBoxLayout(TCSettingsTab);
        SettingsPanel = named(new QWidget(TCSettingsTab), "TCSettingsPanel");
        auto* sl = new QVBoxLayout(SettingsPanel);
        sl->addWidget(
            new QLabel(tx("Mission settings arrive with mission programming.", "RSSettingsLater"),
                       SettingsPanel));
        l->addWidget(SettingsPanel);
        RestartLabel1 = named(new QLabel(tx("To restart, press Stop first.", "RSRestartStopFirst")),
                              "RestartLabel1");
        RestartLabel1->setVisible(false);
        l->addWidget(RestartLabel1);
        l->addStretch(1);
    }
    LTSettingsTab = named(new QWidget, "LTSettingsTab");
    LogTab = buildLogTab();
    ActionsTab = buildActionsTab();
    HistogramTab = named(new QWidget, "HistogramTab");
    AlarmTab = named(new QWidget, "AlarmTab");
    TC_Calibration = named(new QWidget, "TC_Calibration");
    TabHome = buildHomeTab();
    TabBlog = named(new QWidget, "TabBlog");
    TabControl->addTab(DetailsTab, "Details");
    TabControl->addTab(TCSettingsTab, "Se&ttings");
    TabControl->addTab(LTSettingsTab, "Settings");
    TabControl->addTab(LogTab, "Lo&g");
    TabControl->addTab(ActionsTab, "&Actions");
    TabControl->addTab(HistogramTab, "Histogram");
    TabControl->addTab(AlarmTab, "Alarms");
    TabControl->addTab(TC_Calibration, "Calibration");
    TabControl->addTab(TabHome, "Home");
    TabControl->addTab(TabBlog, "Blog/web");
    connect(TabControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (!IsLoading && TabControl->widget(index) == TabBlog)
            QDesktopServices::openUrl(QUrl("https://frostwick.example.org/"));
    });
    layout->addWidget(TabControl, 1);
    setCentralWidget(central);

    buildMenus();

    StatusText = named(new QLabel(this), "StatusBar1");
    statusBar()->addWidget(StatusText, 1);
    DownloadProgress = named(new QProgressBar(this), "DownloadProgress");
    DownloadProgress->setMaximumWidth(220);
    DownloadProgress->setVisible(false);
    statusBar()->addPermanentWidget(DownloadProgress);
    SetLed(false);

    ShutdownTimer = named(new QTimer(this), "ShutdownTimer");
    ShutdownTimer->setInterval(1000);
    connect(ShutdownTimer, &QTimer::timeout, this, [this] {
        ShutdownTimer->stop();
        exiting_ = true;
        close();
    });
}

void MainWindow::buildActions() {
    auto make = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        if (!key.isEmpty()) action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    DoStart = make("DoStart", "Start", QKeySequence("Ctrl+S"));
    DoRead = make("DoRead", "Read", QKeySequence("Ctrl+R"));
    DoEnd = make("DoEnd", "St&op", QKeySequence("Ctrl+O"));
    DoLoad = make("DoLoad", "Reload file", QKeySequence("Ctrl+L"));
    DoSave = make("DoSave", "Save", {});
    SaveAs1 = make("SaveAs1", "Save as...", {});
    DoReprogram = make("DoReprogram", "Reprogram", {});
    DoShowCalibration = make("DoShowCalibration", "Show Calibration", QKeySequence("Ctrl+F1"));
    DoThermochronMemoryUsage = make("DoThermocronMemoryUsage", "Thermocron Memory Usage", {});
    DoHarvex = make("DoHarvex", "Harvex", {});
    DoDiagnostics = make("DoDiagnostics", "Diagnostics", QKeySequence("Ctrl+Alt+D"));
    DoBulkProgram = make("DoBulkProgram", "Bulk program", QKeySequence("Ctrl+Alt+B"));
    DoOptions = make("DoOptions", "Options", {});
    DoTrayIcon = make("DoTrayIcon", "Minimise to tray", {});
    DoExit = make("DoExit", "Exit", {});
    HomeTabOptions = make("HomeTabOptions", "Home Tab Options", {});

    connect(DoLoad, &QAction::triggered, this, &MainWindow::DoLoadExecute);
    connect(DoSave, &QAction::triggered, this, [this] { DoSaveExecute(false); });
    connect(SaveAs1, &QAction::triggered, this, [this] { DoSaveExecute(true); });
    connect(DoShowCalibration, &QAction::triggered, this, &MainWindow::SetDisplayBasedOnType);
    connect(DoDiagnostics, &QAction::triggered, this, &MainWindow::DoDiagnosticsExecute);
    connect(DoExit, &QAction::triggered, this, &MainWindow::DoExitExecute);
    connect(DoTrayIcon, &QAction::triggered, this, &QWidget::hide);
    connect(HomeTabOptions, &QAction::triggered, this, [this] {
        PnlInstructions->setVisible(true);
        TabControl->setCurrentWidget(TabHome);
    });
    const QString later = tx("This arrives in a later version.", "RSArrivesLater");
    connect(DoOptions, &QAction::triggered, this, [this, later] {
        const std::function<void()>& open =
            env_.showOptions ? env_.showOptions : mainWindowOptionsOpener();
        if (open)
            open();
        else
            tell(QMessageBox::Information, later);
    });
    for (QAction* action : {DoStart, DoReprogram, DoThermochronMemoryUsage, DoHarvex, DoBulkProgram})
        connect(action, &QAction::triggered, this,
                [this, later] { tell(QMessageBox::Information, later); });
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    file->addAction(DoLoad);
    file->addAction(DoSave);
    file->addAction(SaveAs1);
    file->addSeparator();
    file->addAction(DoTrayIcon);
    file->addAction(DoExit);
    QMenu* logger = menuBar()->addMenu("&Logger");
    logger->setObjectName("Logger1");
    logger->addAction(DoStart);
    logger->addAction(DoRead);
    logger->addAction(DoEnd);
    logger->addAction(DoReprogram);
    logger->addSeparator();
    logger->addAction(DoShowCalibration);
    logger->addAction(DoThermochronMemoryUsage);
    logger->addAction(DoBulkProgram);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("Tools1");
    tools->addAction(DoOptions);
    tools->addAction(HomeTabOptions);
    tools->addAction(DoHarvex);
    tools->addAction(DoDiagnostics);
    buildHelpMenu();
}

QWidget* MainWindow::buildDetailsTab() {
    auto* tab = named(new QWidget, "DetailsTab");
    auto* layout = new QVBoxLayout(tab);
    auto* splitter = named(new QSplitter(Qt::Horizontal, tab), "DetailsSplitter");
    DetailsTxt = named(new QTextEdit(splitter), "DetailsTxt");
    ResultsTxt = named(new QTextEdit(splitter), "ResultsTxt");
    for (QTextEdit* pane : {DetailsTxt, ResultsTxt}) {
        pane->setReadOnly(true);
        pane->setMinimumWidth(200);
    }
    splitter->addWidget(DetailsTxt);
    splitter->addWidget(ResultsTxt);
    layout->addWidget(splitter, 1);
    ChkAltLines = named(new QCheckBox("Alternating line shading", tab), "ChkAltLines");
    ChkAltLines->setChecked(session_->options().altLines);
    connect(ChkAltLines, &QCheckBox::toggled, this, [this](bool on) {
        session_->options().altLines = on;
        if (IniFile* settings = ini(); settings && !IsLoading)
            WriteIniBool("FormControl", "ChkAltLines", settings, on);
        if (session_->DevicePresent && !IsLoading) showDetails();
    });
    layout->addWidget(ChkAltLines);
    return tab;
}

QWidget* MainWindow::buildLogTab() {
    auto* tab = named(new QWidget, "LogTab");
    auto* layout = new QVBoxLayout(tab);
    auto* splitter = named(new QSplitter(Qt::Horizontal, tab), "LogSplitter");

    auto* tablePanel = named(new QWidget(splitter), "LogTablePanel");
    auto* tl = new QVBoxLayout(tablePanel);
    tl->setContentsMargins(0, 0, 0, 0);
    TheLog = named(new QTableView(tablePanel), "TheLog");
    logModel_ = new ReadingsTableModel(this);
    TheLog->setModel(logModel_);
    TheLog->setSelectionMode(QAbstractItemView::ContiguousSelection);
    TheLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TheLog->verticalHeader()->setDefaultSectionSize(20);
    TheLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TheLog->horizontalHeader()->setDefaultSectionSize(90);
    TheLog->horizontalHeader()->setMinimumSectionSize(60);
    connect(logModel_, &QAbstractItemModel::modelReset, TheLog, [this] {
        // The date column fits its text; the others share the rest.
        TheLog->setColumnWidth(0,
                               TheLog->fontMetrics().horizontalAdvance("00/00/0000 00:00:00") + 16);
    });
    TheLog->horizontalHeader()->setStretchLastSection(true);
    TheLog->setContextMenuPolicy(Qt::CustomContextMenu);
    tl->addWidget(TheLog, 1);

    // Keyboard: Ctrl+C copies the selection, Ctrl+A selects every cell.
    auto* copy = new QAction("Copy", TheLog);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &MainWindow::copySelection);
    TheLog->addAction(copy);
    auto* selectAll = new QAction("Select all", TheLog);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAll, &QAction::triggered, this, &MainWindow::selectAllCells);
    TheLog->addAction(selectAll);
    connect(TheLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(TheLog);
        menu.setObjectName("LogPopup");
        menu.addAction("Select all", this, &MainWindow::selectAllCells);
        menu.addAction("Copy", this, &MainWindow::copySelection);
        menu.addAction("Copy all", this, &MainWindow::copyAll);
        menu.addSeparator();
        menu.addAction("Delete Before", this, &MainWindow::deleteBefore);
        menu.addAction("Delete After", this, &MainWindow::deleteAfter);
        menu.exec(TheLog->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    auto* toClipboard = named(new QPushButton("Table to clipboard", tablePanel), "BtnTableToClip");
    connect(toClipboard, &QPushButton::clicked, this, &MainWindow::copyAll);
    auto* toFile = named(new QPushButton("Table to file", tablePanel), "BtnTableToFile");
    connect(toFile, &QPushButton::clicked, this, &MainWindow::tableToFile);
    buttons->addWidget(toClipboard);
    buttons->addWidget(toFile);
    tl->addLayout(buttons);

    auto* graphPanel = named(new QWidget(splitter), "LogGraphPanel");
    auto* gl = new QVBoxLayout(graphPanel);
    gl->setContentsMargins(0, 0, 0, 0);
    auto* chart = named(
        new QLabel(tx("The graph of the readings arrives in a later version.", "RSGraphLater"),
                   graphPanel),
        "LogChart");
    chart->setAlignment(Qt::AlignCenter);
    chart->setFrameShape(QFrame::StyledPanel);
    chart->setMinimumWidth(200);
    gl->addWidget(chart, 1);
    auto* graphButtons = new QHBoxLayout;
    auto* toClipboard2 =
        named(new QPushButton("Table to clipboard", graphPanel), "BtnTableToClip2");
    connect(toClipboard2, &QPushButton::clicked, this, &MainWindow::copyAll);
    auto* close = named(new QPushButton("Close", graphPanel), "btnCloseLog");
    connect(close, &QPushButton::clicked, this, [this] {
        session_->DisplayLog = false;
        if (!DoRead->isEnabled() && !DoEnd->isEnabled() && !DoStart->isEnabled())
            session_->DevicePresent = false;
        ShowTabs();
    });
    graphButtons->addWidget(toClipboard2);
    graphButtons->addStretch(1);
    graphButtons->addWidget(close);
    gl->addLayout(graphButtons);

    splitter->addWidget(tablePanel);
    splitter->addWidget(graphPanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    return tab;
}

QWidget* MainWindow::buildActionsTab() {
    auto* tab = named(new QWidget, "ActionsTab");
    auto* layout = new QVBoxLayout(tab);

    auto* files = named(new QGroupBox("Results file", tab), "GrpResultsFile");
    auto* fl = new QHBoxLayout(files);
    for (QAction* action : {DoSave, SaveAs1, DoLoad}) {
        auto* button = new QPushButton(action->text(), files);
        button->setObjectName(action->objectName() + "ActBtn");
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
        fl->addWidget(button);
    }
    fl->addStretch(1);
    layout->addWidget(files);

    auto* text = named(new QGroupBox("Text export", tab), "GrpTextExport");
    auto* tl = new QGridLayout(text);
    tl->addWidget(named(new QLabel("Save to", text), "LblSaveTo"), 0, 0);
    FileLocation = named(new QLineEdit(text), "FileLocation");
    tl->addWidget(FileLocation, 0, 1);
    auto* exportBtn = named(new QPushButton("Export", text), "SaveResultsBtn");
    connect(exportBtn, &QPushButton::clicked, this, &MainWindow::exportButton);
    tl->addWidget(exportBtn, 0, 2);
    AutoexportTxtChk =
        named(new QCheckBox("Automatically export when saving", text), "AutoexportTxtChk");
    tl->addWidget(AutoexportTxtChk, 1, 1);
    layout->addWidget(text);

    auto* office = named(new QGroupBox("Spreadsheet and e-mail", tab), "GrpOffice");
    auto* ol = new QVBoxLayout(office);
    AutoexportExcelChk = named(new QCheckBox("Automatically export to Excel when saving", office),
                               "AutoexportExcelChk");
    UseExistingWorkbookChk =
        named(new QCheckBox("Use open workbook if available", office), "UseExistingWorkbookChk");
    UseOutlook = named(new QCheckBox("Use Microsoft Outlook", office), "UseOutlook");
    ol->addWidget(AutoexportExcelChk);
    ol->addWidget(UseExistingWorkbookChk);
    ol->addWidget(UseOutlook);
    layout->addWidget(office);
    layout->addStretch(1);

    const QString folder = QString::fromStdString(ReadIniString(
        "Global", "FileDirectory", ini(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()));
    const int next = ReadIniInteger("Global", "NextFileNumber", ini(), 0);
    FileLocation->setText(QDir(folder).filePath(QString("Results%1.txt").arg(next)));
    return tab;
}

QWidget* MainWindow::buildHomeTab() {
    auto* tab = named(new QWidget, "TabHome");
    auto* layout = new QVBoxLayout(tab);

    PnlInstructions = named(new QWidget(tab), "PnlInstructions");
    auto* il = new QVBoxLayout(PnlInstructions);
    il->setContentsMargins(0, 0, 0, 0);
    InstructionPages = named(new QStackedWidget(PnlInstructions), "InstructionPages");

    ReaderPresent = named(new QWidget, "ReaderPresent");
    {
        auto* l = new QVBoxLayout(ReaderPresent);
        auto* heading = new QLabel("<b>When plugging in a logger:</b>", ReaderPresent);
        heading->setObjectName("LblWhenPlugging");
        l->addWidget(heading);
        auto* links = htmlLabel("<a href=\"plug\">Plug in a logger</a> to read it, "
                                "<a href=\"reload\">Reload File</a> to see saved results, or "
                                "set up the program in <a href=\"options\">Options</a>.",
                                ReaderPresent);
        links->setObjectName("HTMLPresent");
        connect(links, &QLabel::linkActivated, this, [this](const QString& link) {
            if (link == "reload") DoLoad->trigger();
            if (link == "options") DoOptions->trigger();
        });
        l->addWidget(links);
        AutoDownload =
            named(new QCheckBox("Automatically download log ", ReaderPresent), "AutoDownload");
        AutoExportToMultigraph =
            named(new QCheckBox("Automatically add to multigraph once downloaded", ReaderPresent),
                  "AutoExportToMultigraph");
        AutoStopLogging =
            named(new QCheckBox("Automatically stop logging", ReaderPresent), "AutoStopLogging");
        AutoStart =
            named(new QCheckBox("Automatically restart with existing settings", ReaderPresent),
                  "AutoStart");
        AutoDownload->setToolTip("Download the log of every logger put on the reader.");
        AutoStopLogging->setToolTip("(Warning: No more readings will be recorded until you start "
                                    "the unit again)");
        AutoStart->setToolTip("(Warning: This will lose results that haven't been downloaded yet)");
        l->addWidget(named(new QLabel("(If in doubt, leave these options OFF)", ReaderPresent),
                           "LblIfInDoubt"));
        l->addWidget(AutoDownload);
        l->addWidget(AutoExportToMultigraph);
        l->addWidget(AutoStopLogging);
        l->addWidget(named(new QLabel("(Warning: No more readings will be recorded until you "
                                      "start the unit again)",
                                      ReaderPresent),
                           "LblStopWarning"));
        l->addWidget(named(new QLabel("--  OR --", ReaderPresent), "LblOr"));
        l->addWidget(AutoStart);
        l->addWidget(named(new QLabel("(Warning: This will lose results that haven't been "
                                      "downloaded yet)",
                                      ReaderPresent),
                           "LblRestartWarning"));
        l->addStretch(1);
    }
    ReaderAbsent = named(new QWidget, "ReaderAbsent");
    {
        auto* l = new QVBoxLayout(ReaderAbsent);
        auto* text = htmlLabel(
            "<p><b>No 1-Wire reader was found.</b></p>"
            "<p>You do not need a reader to <a href=\"reload\">reload</a> saved results.</p>"
            "<p>To read loggers, plug the reader in and restart the program. If it is still not "
            "found, reinstall the adapter's access rules with administrator rights (the "
            "program's udev rule), and look for the 1-Wire adapter in the list of USB devices "
            "(<a href=\"devices\">Device Manager</a>: <tt>lsusb</tt>).</p>",
            ReaderAbsent);
        text->setObjectName("HTMLAbsent");
        connect(text, &QLabel::linkActivated, this, [this](const QString& link) {
            if (link == "reload") DoLoad->trigger();
        });
        l->addWidget(text);
        l->addStretch(1);
    }
    InstructionPages->addWidget(ReaderPresent);
    InstructionPages->addWidget(ReaderAbsent);
    InstructionPages->setCurrentWidget(ReaderAbsent);
    il->addWidget(InstructionPages);
    layout->addWidget(PnlInstructions);

    PnlUpdate = named(new QWidget(tab), "PnlUpdate");
    auto* ul = new QHBoxLayout(PnlUpdate);
    ul->setContentsMargins(0, 0, 0, 0);
    auto* site = htmlLabel("<a href=\"https://frostwick.example.org/\">frostwick.example.org</a>",
                           PnlUpdate);
    site->setOpenExternalLinks(true);
    ul->addWidget(site);
    ul->addStretch(1);
    btnUpgrade =
        named(new QPushButton("Update available.    Install Update.", PnlUpdate), "btnUpgrade");
    btnUpgrade->setVisible(false);
    ul->addWidget(btnUpgrade);
    auto* hide = named(new QPushButton("Hide", PnlUpdate), "BtnHideInstructions");
    connect(hide, &QPushButton::clicked, this, [this] { PnlInstructions->setVisible(false); });
    ul->addWidget(hide);
    layout->addWidget(PnlUpdate);

    FileListHost = named(new QWidget(tab), "FileListHost");
    new QVBoxLayout(FileListHost);
    FileListHost->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FileListHost, 1);
    placeFileList();

    for (QCheckBox* box : {AutoDownload, AutoStopLogging, AutoExportToMultigraph, AutoStart})
        connect(box, &QCheckBox::toggled, this,
                [this, box](bool on) { insertOptionToggled(box, on); });
    return tab;
}

} // namespace fw::app
