// Creation of the main window: tabs, actions, menus, the Home tab and the status line.
#include "sim/sim_network.h"

#include "app/evidence_status.h"
#include "app/log_graph_panel.h"
#include "app/main_tabs.h"
#include "app/main_window.h"
#include "app/main_window_hosts.h"
#include "app/multigraph_window.h"
#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "app/settings_tab.h"
#include "app/status_line.h"
#include "app/time_basis_view.h"

#include "app/action_panel.h"
#include "app/actions_tab.h"
#include "app/app_globals.h"
#include "app/demo_reader_panel.h"
#include "app/details_tab.h"
#include "app/device_io_runner.h"
#include "app/help_window.h"
#include "app/home_tab.h"
#include "app/log_tab.h"
#include "app/qt_engine_timers.h"
#include "app/readings_table_model.h"
#include "app/summary_tab.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"
#include "core/version.h"
#include "desk/database_service.h"
#include "desk/mail_service.h"
#include "desk/online_watch.h"
#include "desk/report_writer.h"
#include "onewire/adapter_access.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace fw::app {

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
    session_ = std::make_unique<desk::ResultsSession>(engine_->images);
    insert_ = std::make_unique<desk::InsertFlow>(*engine_, *session_, *timers_);
    hosts_ = std::make_unique<Hosts>(*this);
    escort_ = std::make_unique<EscortReader>(*hosts_, *io_);
    files_ =
        new ResultsFileActions(this, *hosts_, *engine_, *session_, *insert_, env_.dialogs.openFile);
    mission_ = new MissionActions(this, *hosts_, *engine_, *session_, *insert_, env_.dialogs.text);
    online_ = new desk::OnlineWatch(*engine_, *insert_, this);
    reader_ = std::make_unique<ReaderBinding>(static_cast<ReaderHost&>(*this), env_, *engine_,
                                              *provider_, *io_, *insert_, *online_);
    // The database, the mail server and the office files are served on threads of their own.
    database_ = new ResultsDatabaseLink(this, *hosts_, *insert_, *session_, engine_->images);
    outputs_ = new ReportOutputs(this, *hosts_,
                                 {env_.dialogs.saveFile, env_.openDocument, env_.showReport});
    mail_ = new MailLink(this, *hosts_, engine_->images, bool(env_.dialogs.message));
    if (IniFile* settings = ini()) session_->options().load(*settings);
    session_->descriptions().stringToSlots(session_->options().memoryStructure);

    build();
    onlineLink_ = std::make_unique<OnlineListLink>(
        static_cast<OnlineListHost&>(*this), env_,
        OnlineListParts{this, tabControl_, doTrayIcon_, doOnlineList_, engine_.get(), io_.get(),
                        online_, reader_.get(), evidence_},
        productName_);
    record_ = new RecordView(this, *hosts_, *engine_, *session_, *mission_, *outputs_);
    record_->bindSession({tabControl_, summaryTab_, detailsTab_, logTab_, detailsTxt_, resultsTxt_,
                          restartLabel_, doEnd_, summaryTab_, logGraph_, logModel_, readings_,
                          timeBasis_, fileList_});
    network_ = reader_->setUpPort();
    bindReader();
    mission_->bind(
        {doStart_, doReprogram_, doBulkProgram_, doThermochronMemoryUsage_, changeDescription_});
    if (env_.demo && network_) {
        demoPanel_ = new DemoReaderPanel(network_, this);
        addDockWidget(Qt::RightDockWidgetArea, demoPanel_);
        QMenu* demo = menuBar()->addMenu("&Demo");
        demo->setObjectName("Demo1");
        demo->addAction(demoPanel_->toggleViewAction());
    }

    setWindowTitle(productName_);
    mission_->updateSettingsEnabled();

    // The save location exists (or is made) before anything is saved there.
    naming_ = std::make_unique<ResultsFileNaming>(
        this, *hosts_, ResultsFileNaming::Dialogs{env_.dialogs.text, env_.dialogs.saveFile});
    naming_->setUpDataFolder();
    if (IniFile* settings = ini()) {
        writeIniString(settings::program::AppVersion, settings, kVersion);
        settings->save();
    }

    // At most the screen, less room for the title bar; a demonstration's window as wide as a
    // laptop screen, its tabs beside the simulated reader's panel.
    resizeWithinScreen(*this, QSize(demoPanel_ ? 1366 : 1000, 700));
    keepLinksReadable();

    bindUpdateCheck();
    applyLanguageOption();

    session_->hasSaved = true;
    showTabs();
    loadFormFields();
    record_->bindGraph({env_.dialogs.message, env_.dialogs.saveFile});
    changesEnabled_ = true;
    noDeviceState();
    isLoading_ = false;
    refreshFileList();
    // Once the window is up: a database that cannot be opened is said over the window.
    QTimer::singleShot(0, this, [this] { database_->open(); });
    tabControl_->setCurrentWidget(tabHome_);
}

MainWindow::~MainWindow() {
    io_->setBlocking(true); // the port closes without serving a window that is going away
    if (engine_) engine_->stopCommunicating(true);
    // A send or database call under way ends (at most its own time-out) before the window goes.
    insert_->recorder.reset();
    mail_->stop();
    database_->stop();
    outputs_->stop();
}

IniFile* MainWindow::ini() const {
    return env_.settings ? env_.settings : settingsFile();
}

std::string MainWindow::evidencePort() const {
    if (env_.network || env_.demo) return "sim";
    const int port = optPort();
    return port == 0 ? "usb" : "serial " + std::to_string(port);
}
void MainWindow::showAnalysisReport(const QString& description, const QString& comments) {
    outputs_->showAnalysisReport(description, comments);
}

void MainWindow::build() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    buildActions();

    // Top panel: the main actions and the LED.
    actionPanel_ =
        named(new ActionPanel({doStart_, doRead_, doEnd_, doLoad_, doSave_}, central), "Panel1");
    layout->addWidget(actionPanel_);

    detailsTab_ = buildDetailsTab();
    SettingsTab* settingsTab = mission_->buildSettingsTab();
    restartLabel_ = settingsTab->restartHint();
    database_->buildCustomerFind(settingsTab->bottomRow());
    settingsTab->finishBottomRow();
    tcSettingsTab_ = settingsTab;
    ltSettingsTab_ = named(new QWidget, "LTSettingsTab");
    logTab_ = buildLogTab();
    actionsTab_ = buildActionsTab();
    histogramTab_ = named(new QWidget, "HistogramTab");
    alarmTab_ = named(new QWidget, "AlarmTab");
    tcCalibration_ = named(new QWidget, "TC_Calibration");
    tabHome_ = buildHomeTab();
    tabBlog_ = named(new QWidget, "TabBlog");
    logGraph_->attachTabs(histogramTab_, alarmTab_);
    summaryTab_ = named(new SummaryTab, "SummaryTab");
    tabControl_ = new MainTabs(
        {summaryTab_, detailsTab_, tcSettingsTab_, ltSettingsTab_, logTab_, actionsTab_,
         histogramTab_, alarmTab_, tcCalibration_, tabHome_, tabBlog_},
        [this] { return isLoading_; }, central);
    layout->addWidget(tabControl_, 1);
    setCentralWidget(central);

    buildMenus();

    status_ = new StatusLine(this);
    evidence_ = new EvidenceStatus(
        session_.get(), [this] { return evidencePort(); }, this);
    statusBar()->addWidget(evidence_->label());
    evidence_->addMenuItems(
        menuBar()->findChild<QMenu*>("File1"), menuBar()->findChild<QMenu*>("Tools1"),
        [this](chart::ReportDocument& report) { outputs_->showReport(report); });
    evidence_->watch(insert_.get());
    evidence_->askText = [this](const QString& title, const QString& prompt) {
        return askText(title, prompt, {});
    };
    summaryTab_->setReasonAsker([this] { return evidence_->askReason(ini()); });
    timeBasis_ = new TimeBasisView(
        session_->options(), [this] { return ini(); }, this);
    timeBasis_->addMenu(menuBar());
    connect(timeBasis_, &TimeBasisView::redisplayRequested, this,
            [this](const ResultsRecord& record) {
                record_->readingsDecoded(record);
                if (session_->devicePresent) record_->showDetails();
            });
    setLed(false);

    shutdownTimer_ = named(new QTimer(this), "ShutdownTimer");
    shutdownTimer_->setInterval(1000);
    connect(shutdownTimer_, &QTimer::timeout, this, [this] {
        shutdownTimer_->stop();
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
    doStart_ = make("DoStart", "Start", QKeySequence("Ctrl+S"));
    doRead_ = make("DoRead", "Read", QKeySequence("Ctrl+R"));
    doEnd_ = make("DoEnd", "St&op", QKeySequence("Ctrl+O"));
    doLoad_ = make("DoLoad", "Reload file", QKeySequence("Ctrl+L"));
    doSave_ = make("DoSave", "Save", {});
    saveAs_ = make("SaveAs1", "Save as...", {});
    doReprogram_ = make("DoReprogram", "Reprogram", {});
    doShowCalibration_ = make("DoShowCalibration", "Show &Calibration", QKeySequence("Ctrl+F1"));
    doThermochronMemoryUsage_ = make("DoThermocronMemoryUsage", "Thermochron &Memory Usage", {});
    doHarvex_ = make("DoHarvex", "H&arvex", {});
    doDiagnostics_ = make("DoDiagnostics", "&Diagnostics", QKeySequence("Ctrl+Alt+D"));
    doBulkProgram_ = make("DoBulkProgram", "&Bulk program", QKeySequence("Ctrl+Alt+B"));
    doOptions_ = make("DoOptions", "&Options", {});
    doTrayIcon_ = make("DoTrayIcon", "&Minimise to tray", {});
    doOnlineList_ = make("DoOnlineList", "Online logger &list", {});
    doExit_ = make("DoExit", "E&xit", {});
    homeTabOptions_ = make("HomeTabOptions", "&Home Tab Options", {});

    connect(doLoad_, &QAction::triggered, files_, &ResultsFileActions::load);
    connect(doSave_, &QAction::triggered, files_, [this] { files_->save(false); });
    connect(saveAs_, &QAction::triggered, files_, [this] { files_->save(true); });
    connect(doShowCalibration_, &QAction::triggered, this, &MainWindow::setDisplayBasedOnType);
    connect(doDiagnostics_, &QAction::triggered, this, &MainWindow::doDiagnosticsExecute);
    connect(doExit_, &QAction::triggered, this, &MainWindow::doExitExecute);
    connect(homeTabOptions_, &QAction::triggered, this, [this] {
        pnlInstructions_->setVisible(true);
        tabControl_->setCurrentWidget(tabHome_);
    });
    connect(doOptions_, &QAction::triggered, this, [this] {
        if (!openOptions())
            tell(QMessageBox::Information,
                 tx("This arrives in a later version.", "RSArrivesLater"));
    });
    connect(doHarvex_, &QAction::triggered, this, &MainWindow::openHarvexList);
    changeDescription_ = make("Changedescription1", "Change &description", {});
}

namespace {

// A menu's own item for an action whose text is also a state ("No device", "Saved file") or
// which a button shows: the item keeps a fixed caption with its letter for the keyboard,
// follows the action's enabled state and shortcut, and triggers it. (A letter in the action's
// own text would also reach its buttons, where it would clash with the tabs' letters.)
QAction* menuItem(QMenu* menu, QAction* action, const char* name, const QString& caption) {
    auto* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(action->shortcut()); // shown beside the caption; the action keeps the key
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setEnabled(action->isEnabled());
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, item,
                     [item, action] { item->setEnabled(action->isEnabled()); });
    return item;
}

} // namespace

void MainWindow::buildMenus() {
    // Every item of the File, Logger and Tools menus has a letter of its own in its menu.
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    menuItem(file, doLoad_, "MenuLoad", "&Load");
    menuItem(file, doSave_, "MenuSave", "&Save");
    menuItem(file, saveAs_, "MenuSaveAs", "Save &as...");
    outputs_->buildPrintMenu(file);
    QMenu* print = file->findChild<QMenu*>("Print1");
    print->setTitle("&Print");
    summaryTab_->addPrintActions(print);
    file->addSeparator();
    file->addAction(doTrayIcon_);
    file->addAction(doExit_);
    QMenu* logger = menuBar()->addMenu("&Logger");
    logger->setObjectName("Logger1");
    menuItem(logger, doStart_, "MenuStart", "&Start");
    menuItem(logger, doRead_, "MenuRead", "&Read");
    menuItem(logger, doEnd_, "MenuEnd", "St&op");
    menuItem(logger, doReprogram_, "MenuReprogram", "Re&program");
    logger->addSeparator();
    logger->addAction(doShowCalibration_);
    logger->addAction(doThermochronMemoryUsage_);
    logger->addAction(doBulkProgram_);
    logger->addAction(changeDescription_);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("Tools1");
    tools->addAction(doOptions_);
    tools->addAction(homeTabOptions_);
    tools->addAction(doHarvex_);
    tools->addAction(doOnlineList_);
    tools->addAction(doDiagnostics_);
    buildHelpMenu();
}

QWidget* MainWindow::buildDetailsTab() {
    auto* tab = new DetailsTab;
    detailsTxt_ = tab->detailsText();
    resultsTxt_ = tab->statusText();
    chkAltLines_ = tab->altLines();
    chkAltLines_->setChecked(session_->options().altLines);
    connect(chkAltLines_, &QCheckBox::toggled, this, [this](bool on) {
        session_->options().altLines = on;
        if (IniFile* settings = ini(); settings && !isLoading_)
            writeIniBool(settings::display::AltLines, settings, on);
        if (session_->devicePresent && !isLoading_) record_->showDetails();
    });
    mission_->buildOffsetPanel(tab, tab->column());
    return tab;
}

QWidget* MainWindow::buildLogTab() {
    auto* tab = new LogTab;
    commLog_ = tab->table();
    logModel_ = new ReadingsTableModel(this);
    tab->showModel(logModel_);
    readings_ = new ReadingsTableActions(this, *hosts_, *logModel_, *commLog_, *outputs_,
                                         env_.dialogs.saveFile);
    tab->bindActions(*readings_);
    logGraph_ = tab->graph();
    outputs_->addOfficeButtons(tab->graphPanel(), tab->graphButtons(), "2");
    outputs_->addPrintButtons(tab->graphPanel(), tab->graphButtons());
    tab->endGraphButtons();
    connect(tab, &LogTab::closeRequested, this, [this] {
        session_->displayLog = false;
        if (!doRead_->isEnabled() && !doEnd_->isEnabled() && !doStart_->isEnabled())
            session_->devicePresent = false;
        showTabs();
    });
    return tab;
}

QWidget* MainWindow::buildActionsTab() {
    auto* tab = new ActionsTab({doSave_, saveAs_, doLoad_});
    fileLocation_ = tab->fileLocation();
    autoexportTxtChk_ = tab->autoexportText();
    autoexportExcelChk_ = tab->autoexportExcel();
    useExistingWorkbookChk_ = tab->useExistingWorkbook();
    useOutlook_ = tab->sendDirectly();
    readings_->setExportLocation(fileLocation_);
    connect(tab, &ActionsTab::exportRequested, readings_, &ReadingsTableActions::exportButton);
    outputs_->buildOfficeButtons(tab->officeGroup(), tab->officeColumn());
    mail_->buildEmailButton(tab->officeColumn());
    outputs_->buildReportGroup(actionsTab_, tab->column());
    tab->finish();
    tab->proposeFileLocation(ini());
    return tab;
}

QWidget* MainWindow::buildHomeTab() {
    auto* tab = new HomeTab;
    pnlInstructions_ = tab->instructions();
    instructionPages_ = tab->instructionPages();
    readerPresent_ = tab->readerPresentPage();
    readerAbsent_ = tab->readerAbsentPage();
    autoDownload_ = tab->autoDownload();
    autoExportToMultigraph_ = tab->autoExportToMultigraph();
    autoStopLogging_ = tab->autoStopLogging();
    autoStart_ = tab->autoStart();
    pnlUpdate_ = tab->updatePanel();
    btnUpgrade_ = tab->upgradeButton();
    fileListHost_ = tab->fileListHost();
    connect(tab, &HomeTab::linkActivated, this, [this](const QString& link) {
        if (link == "plug") showPlugInHint();
        if (link == "reload") doLoad_->trigger();
        if (link == "devices")
            tell(QMessageBox::Information,
                 QString::fromStdString(onewire::adapterReport(onewire::listAdapterNodes())));
        if (link == "options") doOptions_->trigger();
        if (link == "adapters") showHelp(HelpAdapters);
    });
    placeFileList();
    return tab;
}

} // namespace fw::app
