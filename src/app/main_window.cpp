// Creation of the main window: tabs, actions, menus, the Home tab and the status line.
#include "sim/sim_network.h"

#include "app/log_graph_panel.h"
#include "app/logger_list_window.h"
#include "app/main_window.h"
#include "app/multigraph_window.h"
#include "app/qt_strings.h"

#include "app/app_globals.h"
#include "app/demo_reader_panel.h"
#include "app/device_io_runner.h"
#include "app/help_window.h"
#include "app/qt_engine_timers.h"
#include "app/readings_table_model.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "core/version.h"
#include "desk/database_service.h"
#include "desk/mail_service.h"
#include "desk/report_writer.h"
#include "onewire/adapter_access.h"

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

MainWindow::MainWindow(const QString& productName, MainWindowEnvironment environment,
                       QWidget* parent)
    : QMainWindow(parent), productName_(productName), env_(std::move(environment)) {
    setObjectName("MainFrm");
    isLoading_ = true;
    io_ = std::make_unique<DeviceIoRunner>();
    timers_ = env_.timers ? env_.timers : std::make_shared<QtEngineTimers>(io_.get());
    provider_ = std::make_shared<onewire::PortProvider>();
    io_->attach(*provider_);
    engine_ = std::make_unique<ReaderEngine>(provider_, timers_);
    session_ = std::make_unique<ResultsSession>(engine_->images);
    insert_ = std::make_unique<InsertController>(*engine_, *session_, *timers_);
    // The database, the mail server and the office files are served on threads of their own.
    database_ = std::make_unique<desk::DatabaseService>(this);
    reports_ = std::make_unique<desk::ReportWriter>(this);
    startMail();
    if (IniFile* settings = ini()) session_->options().load(*settings);
    session_->descriptions().stringToSlots(session_->options().memoryStructure);
    resultsFile_.setRegisterDecoder([](ThermochronImages& images) { decodeRegisters(images); });

    build();
    buildTray();
    bindSession();
    setUpPort();
    bindReader();
    bindMission();
    if (env_.demo && network_) {
        demoPanel = new DemoReaderPanel(network_, this);
        addDockWidget(Qt::RightDockWidgetArea, demoPanel);
        QMenu* demo = menuBar()->addMenu("&Demo");
        demo->setObjectName("Demo1");
        demo->addAction(demoPanel->toggleViewAction());
    }

    setWindowTitle(productName_);
    updateSettingsEnabled();

    // The save location exists (or is made) before anything is saved there.
    setUpDataFolder();
    if (IniFile* settings = ini()) {
        writeIniString("Global", "AppVersion", settings, kVersion);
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

    session_->hasSaved = true;
    showTabs();
    loadFormFields();
    bindLogGraph();
    changesEnabled_ = true;
    noDeviceState();
    isLoading_ = false;
    refreshFileList();
    // Once the window is up: a database that cannot be opened is said over the window.
    QTimer::singleShot(0, this, [this] { openTheDatabase(); });
    tabControl->setCurrentWidget(tabHome);
    setAcceptDrops(true);
}

MainWindow::~MainWindow() {
    io_->setBlocking(true); // the port closes without serving a window that is going away
    if (engine_) engine_->stopCommunicating(true);
    // A send or database call under way ends (at most its own time-out) before the window goes.
    insert_->recorder.reset();
    mail_.reset();
    database_.reset();
    reports_.reset();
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
    for (QAction* action : {doStart, doRead, doEnd, doLoad, doSave}) {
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
    led = named(new QLabel(panel), "Led");
    led->setFixedSize(18, 18);
    top->addWidget(led);
    layout->addWidget(panel);

    tabControl = named(new QTabWidget(central), "TabControl");
    detailsTab = buildDetailsTab();
    tcSettingsTab = buildSettingsTab();
    ltSettingsTab = named(new QWidget, "LTSettingsTab");
    logTab = buildLogTab();
    actionsTab = buildActionsTab();
    histogramTab = named(new QWidget, "HistogramTab");
    alarmTab = named(new QWidget, "AlarmTab");
    tcCalibration = named(new QWidget, "TC_Calibration");
    tabHome = buildHomeTab();
    tabBlog = named(new QWidget, "TabBlog");
    logGraph->attachTabs(histogramTab, alarmTab);
    tabControl->addTab(detailsTab, "Details");
    tabControl->addTab(tcSettingsTab, "Se&ttings");
    tabControl->addTab(ltSettingsTab, "Settings");
    tabControl->addTab(logTab, "Lo&g");
    tabControl->addTab(actionsTab, "&Actions");
    tabControl->addTab(histogramTab, "Histogram");
    tabControl->addTab(alarmTab, "Alarms");
    tabControl->addTab(tcCalibration, "Calibration");
    tabControl->addTab(tabHome, "Home");
    tabControl->addTab(tabBlog, "Blog/web");
    connect(tabControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (!isLoading_ && tabControl->widget(index) == tabBlog)
            QDesktopServices::openUrl(QUrl("https://frostwick.example.org/"));
    });
    layout->addWidget(tabControl, 1);
    setCentralWidget(central);

    buildMenus();

    statusText = named(new QLabel(this), "StatusBar1");
    statusBar()->addWidget(statusText, 1);
    downloadProgress = named(new QProgressBar(this), "DownloadProgress");
    downloadProgress->setMaximumWidth(220);
    downloadProgress->setVisible(false);
    statusBar()->addPermanentWidget(downloadProgress);
    downloadCancel = named(new QPushButton("Cancel", this), "DownloadCancel");
    downloadCancel->setShortcut(QKeySequence(Qt::Key_Escape)); // only while it shows
    downloadCancel->setVisible(false);
    statusBar()->addPermanentWidget(downloadCancel);
    setLed(false);

    shutdownTimer = named(new QTimer(this), "ShutdownTimer");
    shutdownTimer->setInterval(1000);
    connect(shutdownTimer, &QTimer::timeout, this, [this] {
        shutdownTimer->stop();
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
    doStart = make("DoStart", "Start", QKeySequence("Ctrl+S"));
    doRead = make("DoRead", "Read", QKeySequence("Ctrl+R"));
    doEnd = make("DoEnd", "St&op", QKeySequence("Ctrl+O"));
    doLoad = make("DoLoad", "Reload file", QKeySequence("Ctrl+L"));
    doSave = make("DoSave", "Save", {});
    saveAs1 = make("SaveAs1", "Save as...", {});
    doReprogram = make("DoReprogram", "Reprogram", {});
    doShowCalibration = make("DoShowCalibration", "Show Calibration", QKeySequence("Ctrl+F1"));
    doThermochronMemoryUsage = make("DoThermocronMemoryUsage", "Thermocron Memory Usage", {});
    doHarvex = make("DoHarvex", "Harvex", {});
    doDiagnostics = make("DoDiagnostics", "Diagnostics", QKeySequence("Ctrl+Alt+D"));
    doBulkProgram = make("DoBulkProgram", "Bulk program", QKeySequence("Ctrl+Alt+B"));
    doOptions = make("DoOptions", "Options", {});
    doTrayIcon = make("DoTrayIcon", "Minimise to tray", {});
    doExit = make("DoExit", "Exit", {});
    homeTabOptions = make("HomeTabOptions", "Home Tab Options", {});

    connect(doLoad, &QAction::triggered, this, &MainWindow::doLoadExecute);
    connect(doSave, &QAction::triggered, this, [this] { doSaveExecute(false); });
    connect(saveAs1, &QAction::triggered, this, [this] { doSaveExecute(true); });
    connect(doShowCalibration, &QAction::triggered, this, &MainWindow::setDisplayBasedOnType);
    connect(doDiagnostics, &QAction::triggered, this, &MainWindow::doDiagnosticsExecute);
    connect(doExit, &QAction::triggered, this, &MainWindow::doExitExecute);
    connect(homeTabOptions, &QAction::triggered, this, [this] {
        pnlInstructions->setVisible(true);
        tabControl->setCurrentWidget(tabHome);
    });
    const QString later = tx("This arrives in a later version.", "RSArrivesLater");
    connect(doOptions, &QAction::triggered, this, [this, later] {
        const std::function<void()>& open =
            env_.showOptions ? env_.showOptions : mainWindowOptionsOpener();
        if (open)
            open();
        else
            tell(QMessageBox::Information, later);
    });
    connect(doHarvex, &QAction::triggered, this, &MainWindow::openHarvexList);
    changedescription1 = make("Changedescription1", "Change description", {});
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    file->addAction(doLoad);
    file->addAction(doSave);
    file->addAction(saveAs1);
    buildPrintMenu(file);
    file->addSeparator();
    file->addAction(doTrayIcon);
    file->addAction(doExit);
    QMenu* logger = menuBar()->addMenu("&Logger");
    logger->setObjectName("Logger1");
    logger->addAction(doStart);
    logger->addAction(doRead);
    logger->addAction(doEnd);
    logger->addAction(doReprogram);
    logger->addSeparator();
    logger->addAction(doShowCalibration);
    logger->addAction(doThermochronMemoryUsage);
    logger->addAction(doBulkProgram);
    logger->addAction(changedescription1);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("Tools1");
    tools->addAction(doOptions);
    tools->addAction(homeTabOptions);
    tools->addAction(doHarvex);
    tools->addAction(doDiagnostics);
    buildHelpMenu();
}

QWidget* MainWindow::buildDetailsTab() {
    auto* tab = named(new QWidget, "DetailsTab");
    auto* layout = new QVBoxLayout(tab);
    auto* splitter = named(new QSplitter(Qt::Horizontal, tab), "DetailsSplitter");
    detailsTxt = named(new QTextEdit(splitter), "DetailsTxt");
    resultsTxt = named(new QTextEdit(splitter), "ResultsTxt");
    for (QTextEdit* pane : {detailsTxt, resultsTxt}) {
        pane->setReadOnly(true);
        pane->setMinimumWidth(200);
    }
    splitter->addWidget(detailsTxt);
    splitter->addWidget(resultsTxt);
    layout->addWidget(splitter, 1);
    chkAltLines = named(new QCheckBox("Alternating line shading", tab), "ChkAltLines");
    chkAltLines->setChecked(session_->options().altLines);
    connect(chkAltLines, &QCheckBox::toggled, this, [this](bool on) {
        session_->options().altLines = on;
        if (IniFile* settings = ini(); settings && !isLoading_)
            writeIniBool("FormControl", "ChkAltLines", settings, on);
        if (session_->devicePresent && !isLoading_) showDetails();
    });
    layout->addWidget(chkAltLines);
    buildOffsetPanel(tab, layout);
    return tab;
}

QWidget* MainWindow::buildLogTab() {
    auto* tab = named(new QWidget, "LogTab");
    auto* layout = new QVBoxLayout(tab);
    auto* splitter = named(new QSplitter(Qt::Horizontal, tab), "LogSplitter");

    auto* tablePanel = named(new QWidget(splitter), "LogTablePanel");
    auto* tl = new QVBoxLayout(tablePanel);
    tl->setContentsMargins(0, 0, 0, 0);
    theLog = named(new QTableView(tablePanel), "TheLog");
    logModel_ = new ReadingsTableModel(this);
    theLog->setModel(logModel_);
    theLog->setSelectionMode(QAbstractItemView::ContiguousSelection);
    theLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    theLog->verticalHeader()->setDefaultSectionSize(20);
    theLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    theLog->horizontalHeader()->setDefaultSectionSize(90);
    theLog->horizontalHeader()->setMinimumSectionSize(60);
    connect(logModel_, &QAbstractItemModel::modelReset, theLog, [this] {
        // The date column fits its text; the others share the rest.
        theLog->setColumnWidth(0,
                               theLog->fontMetrics().horizontalAdvance("00/00/0000 00:00:00") + 16);
    });
    theLog->horizontalHeader()->setStretchLastSection(true);
    theLog->setContextMenuPolicy(Qt::CustomContextMenu);
    tl->addWidget(theLog, 1);

    // Keyboard: Ctrl+C copies the selection, Ctrl+A selects every cell.
    auto* copy = new QAction("Copy", theLog);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &MainWindow::copySelection);
    theLog->addAction(copy);
    auto* selectAll = new QAction("Select all", theLog);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAll, &QAction::triggered, this, &MainWindow::selectAllCells);
    theLog->addAction(selectAll);
    connect(theLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(theLog);
        menu.setObjectName("LogPopup");
        menu.addAction("Select all", this, &MainWindow::selectAllCells);
        menu.addAction("Copy", this, &MainWindow::copySelection);
        menu.addAction("Copy all", this, &MainWindow::copyAll);
        menu.addSeparator();
        menu.addAction("Delete Before", this, &MainWindow::deleteBefore);
        menu.addAction("Delete After", this, &MainWindow::deleteAfter);
        menu.exec(theLog->viewport()->mapToGlobal(at));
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
    logGraph = new LogGraphPanel(graphPanel);
    gl->addWidget(logGraph, 1);
    auto* graphButtons = new QHBoxLayout;
    auto* toClipboard2 =
        named(new QPushButton("Table to clipboard", graphPanel), "BtnTableToClip2");
    connect(toClipboard2, &QPushButton::clicked, this, &MainWindow::copyAll);
    auto* close = named(new QPushButton("Close", graphPanel), "btnCloseLog");
    connect(close, &QPushButton::clicked, this, [this] {
        session_->displayLog = false;
        if (!doRead->isEnabled() && !doEnd->isEnabled() && !doStart->isEnabled())
            session_->devicePresent = false;
        showTabs();
    });
    graphButtons->addWidget(toClipboard2);
    addOfficeButtons(graphPanel, graphButtons, "2");
    addPrintButtons(graphPanel, graphButtons);
    graphButtons->addStretch(1);
    graphButtons->addWidget(close);
    gl->addLayout(graphButtons);

    splitter->addWidget(tablePanel);
    splitter->addWidget(graphPanel);
    // The table keeps the width of its columns; the graph takes the rest.
    tablePanel->setMinimumWidth(theLog->fontMetrics().horizontalAdvance("00/00/0000 00:00:00") +
                                270);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    return tab;
}

QWidget* MainWindow::buildActionsTab() {
    auto* tab = named(new QWidget, "ActionsTab");
    auto* layout = new QVBoxLayout(tab);

    auto* files = named(new QGroupBox("Results file", tab), "GrpResultsFile");
    auto* fl = new QHBoxLayout(files);
    for (QAction* action : {doSave, saveAs1, doLoad}) {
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
    fileLocation = named(new QLineEdit(text), "FileLocation");
    tl->addWidget(fileLocation, 0, 1);
    auto* exportBtn = named(new QPushButton("Export", text), "SaveResultsBtn");
    connect(exportBtn, &QPushButton::clicked, this, &MainWindow::exportButton);
    tl->addWidget(exportBtn, 0, 2);
    autoexportTxtChk =
        named(new QCheckBox("Automatically export when saving", text), "AutoexportTxtChk");
    tl->addWidget(autoexportTxtChk, 1, 1);
    layout->addWidget(text);

    auto* office = named(new QGroupBox("Spreadsheet and e-mail", tab), "GrpOffice");
    auto* ol = new QVBoxLayout(office);
    autoexportExcelChk = named(new QCheckBox("Automatically export to Excel when saving", office),
                               "AutoexportExcelChk");
    useExistingWorkbookChk =
        named(new QCheckBox("Open the file when written", office), "UseExistingWorkbookChk");
    useOutlook = named(new QCheckBox("Send directly", office), "UseOutlook");
    ol->addWidget(autoexportExcelChk);
    ol->addWidget(useExistingWorkbookChk);
    ol->addWidget(useOutlook);
    buildOfficeButtons(office, ol);
    buildEmailButton(ol);
    layout->addWidget(office);
    buildReportGroup(layout);
    layout->addStretch(1);

    const QString folder = QString::fromStdString(readIniString(
        "Global", "FileDirectory", ini(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()));
    const int next = readIniInteger("Global", "NextFileNumber", ini(), 0);
    fileLocation->setText(QDir(folder).filePath(QString("Results%1.txt").arg(next)));
    return tab;
}

QWidget* MainWindow::buildHomeTab() {
    auto* tab = named(new QWidget, "TabHome");
    auto* layout = new QVBoxLayout(tab);

    pnlInstructions = named(new QWidget(tab), "PnlInstructions");
    auto* il = new QVBoxLayout(pnlInstructions);
    il->setContentsMargins(0, 0, 0, 0);
    instructionPages = named(new QStackedWidget(pnlInstructions), "InstructionPages");

    readerPresent = named(new QWidget, "ReaderPresent");
    {
        auto* l = new QVBoxLayout(readerPresent);
        auto* heading = new QLabel("<b>When plugging in a logger:</b>", readerPresent);
        heading->setObjectName("LblWhenPlugging");
        l->addWidget(heading);
        auto* links = htmlLabel("<a href=\"plug\">Plug in a logger</a> to read it, "
                                "<a href=\"reload\">Reload File</a> to see saved results, or "
                                "set up the program in <a href=\"options\">Options</a>.",
                                readerPresent);
        links->setObjectName("HTMLPresent");
        connect(links, &QLabel::linkActivated, this, [this](const QString& link) {
            if (link == "plug") showPlugInHint();
            if (link == "reload") doLoad->trigger();
            if (link == "devices")
                tell(QMessageBox::Information,
                     QString::fromStdString(onewire::adapterReport(onewire::listAdapterNodes())));
            if (link == "options") doOptions->trigger();
        });
        l->addWidget(links);
        autoDownload =
            named(new QCheckBox("Automatically download log ", readerPresent), "AutoDownload");
        autoExportToMultigraph =
            named(new QCheckBox("Automatically add to multigraph once downloaded", readerPresent),
                  "AutoExportToMultigraph");
        autoStopLogging =
            named(new QCheckBox("Automatically stop logging", readerPresent), "AutoStopLogging");
        autoStart =
            named(new QCheckBox("Automatically restart with existing settings", readerPresent),
                  "AutoStart");
        autoDownload->setToolTip("Download the log of every logger put on the reader.");
        autoStopLogging->setToolTip("(Warning: No more readings will be recorded until you start "
                                    "the unit again)");
        autoStart->setToolTip("(Warning: This will lose results that haven't been downloaded yet)");
        l->addWidget(named(new QLabel("(If in doubt, leave these options OFF)", readerPresent),
                           "LblIfInDoubt"));
        l->addWidget(autoDownload);
        l->addWidget(autoExportToMultigraph);
        l->addWidget(autoStopLogging);
        l->addWidget(named(new QLabel("(Warning: No more readings will be recorded until you "
                                      "start the unit again)",
                                      readerPresent),
                           "LblStopWarning"));
        l->addWidget(named(new QLabel("--  OR --", readerPresent), "LblOr"));
        l->addWidget(autoStart);
        l->addWidget(named(new QLabel("(Warning: This will lose results that haven't been "
                                      "downloaded yet)",
                                      readerPresent),
                           "LblRestartWarning"));
        l->addStretch(1);
    }
    readerAbsent = named(new QWidget, "ReaderAbsent");
    {
        auto* l = new QVBoxLayout(readerAbsent);
        auto* text = htmlLabel(
            "<p><b>No 1-Wire reader was found.</b></p>"
            "<p>You do not need a reader to <a href=\"reload\">reload</a> saved results.</p>"
            "<p>To read loggers, plug the reader in and restart the program. If it is still not "
            "found, reinstall the adapter's access rules with administrator rights (the "
            "program's udev rule: see <a href=\"adapters\">Adapters</a> in the manual), and "
            "look for the 1-Wire adapter in the <a "
            "href=\"devices\">list of adapters</a>, which shows each one's device node and "
            "whether you may open it.</p>",
            readerAbsent);
        text->setObjectName("HTMLAbsent");
        connect(text, &QLabel::linkActivated, this, [this](const QString& link) {
            if (link == "adapters") showHelp(HelpAdapters);
            if (link == "reload") doLoad->trigger();
            if (link == "devices")
                tell(QMessageBox::Information,
                     QString::fromStdString(onewire::adapterReport(onewire::listAdapterNodes())));
        });
        l->addWidget(text);
        l->addStretch(1);
    }
    instructionPages->addWidget(readerPresent);
    instructionPages->addWidget(readerAbsent);
    instructionPages->setCurrentWidget(readerAbsent);
    il->addWidget(instructionPages);
    layout->addWidget(pnlInstructions);

    pnlUpdate = named(new QWidget(tab), "PnlUpdate");
    auto* ul = new QHBoxLayout(pnlUpdate);
    ul->setContentsMargins(0, 0, 0, 0);
    auto* site = htmlLabel("<a href=\"https://frostwick.example.org/\">frostwick.example.org</a>",
                           pnlUpdate);
    site->setOpenExternalLinks(true);
    ul->addWidget(site);
    ul->addStretch(1);
    btnUpgrade =
        named(new QPushButton("Update available.    Install Update.", pnlUpdate), "btnUpgrade");
    btnUpgrade->setVisible(false);
    ul->addWidget(btnUpgrade);
    auto* hide = named(new QPushButton("Hide", pnlUpdate), "BtnHideInstructions");
    connect(hide, &QPushButton::clicked, this, [this] { pnlInstructions->setVisible(false); });
    ul->addWidget(hide);
    layout->addWidget(pnlUpdate);

    fileListHost = named(new QWidget(tab), "FileListHost");
    new QVBoxLayout(fileListHost);
    fileListHost->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fileListHost, 1);
    placeFileList();

    for (QCheckBox* box : {autoDownload, autoStopLogging, autoExportToMultigraph, autoStart})
        connect(box, &QCheckBox::toggled, this,
                [this, box](bool on) { insertOptionToggled(box, on); });
    return tab;
}

} // namespace fw::app
