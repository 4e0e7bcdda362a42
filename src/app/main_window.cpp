// Creation of the main window: tabs, actions, menus, the Home tab and the status line.
#include "sim/sim_network.h"

#include "app/evidence_status.h"
#include "app/log_graph_panel.h"
#include "app/main_actions.h"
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
#include "app/closing_writes.h"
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
// The environment a normal run uses: demo mode as demoMode() reports it and update checks on, with
// every other field at its default.
MainWindowEnvironment runEnvironment() {
    MainWindowEnvironment env;
    env.demo = demoMode();
    env.checkUpdates = true;
    return env;
}
} // namespace

// A function-local static, so the program has one opener, empty until start-up assigns it through
// the returned reference.
std::function<void()>& mainWindowOptionsOpener() {
    static std::function<void()> opener;
    return opener;
}

MainWindow::MainWindow(const QString& productName, QWidget* parent)
    : MainWindow(productName, runEnvironment(), parent) {}

// Construction follows dependencies: the I/O runner before the timers that run on it, the provider
// before the engine, the engine before the session and the insert flow, and the hosts before every
// class that asks through them.
MainWindow::MainWindow(const QString& productName, MainWindowEnvironment environment,
                       QWidget* parent)
    : QMainWindow(parent), productName_(productName), env_(std::move(environment)) {
    setObjectName("MainFrm");
    isLoading_ = true;
    io_ = std::make_unique<DeviceIoRunner>();
    // Tests may hand in their own timers through the environment; otherwise Qt timers bound to io_
    // are made, which is why io_ must exist first.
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
    // ClosingWrites is given the report writer and the database service to wait on at close, and
    // its text goes to the status panel.
    closingWrites_ = new ClosingWrites(this, {outputs_->writer(), &database_->service()},
                                       [this](const QString& text) { setStatusPanel(text); });
    // Options load before build(), so controls built from them, such as the alternate-lines box,
    // start with the saved values; without a settings file the options stay as the session holds
    // them.
    if (IniFile* settings = ini()) session_->options().load(*settings);
    // The description slots are laid out from the memoryStructure option just loaded, so this must
    // follow the load.
    session_->descriptions().stringToSlots(session_->options().memoryStructure);

    build();
    // Made after build() because it takes the tab control, the tray icon and online-list actions,
    // and evidence_, all of which build() creates.
    onlineLink_ = std::make_unique<OnlineListLink>(
        static_cast<OnlineListHost&>(*this), env_,
        OnlineListParts{this, tabControl_, actions_->trayIcon, actions_->onlineList, engine_.get(),
                        io_.get(), online_, reader_.get(), evidence_},
        productName_);
    // RecordView is bound after build() since it takes the tabs, panes, table, graph and model
    // that build() assigned.
    record_ = new RecordView(this, *hosts_, *engine_, *session_, *outputs_);
    record_->bindSession({tabControl_, summaryTab_, tabControl_->pages().details,
                          tabControl_->pages().log, detailsTxt_, resultsTxt_, restartLabel_,
                          actions_->end, summaryTab_, logGraph_, logModel_, readings_, timeBasis_,
                          fileList_});
    // setUpPort gives the simulated network; it is null outside a demo run, which the check below
    // relies on.
    network_ = reader_->setUpPort();
    bindReader();
    mission_->bind({actions_->start, actions_->reprogram, actions_->bulkProgram,
                    actions_->memoryUsage, actions_->changeDescription});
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
    // The data folder is set up before the file list is refreshed at the end of the constructor.
    naming_->setUpDataFolder();
    // Each start records the program's version in the settings file and saves it at once.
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
    // Loading ends only after the form fields are loaded and the no-device state applied, so the
    // alternate-lines handler and the web tab's handler ignore everything done up to here.
    isLoading_ = false;
    refreshFileList();
    // Once the window is up: a database that cannot be opened is said over the window.
    QTimer::singleShot(0, this, [this] { database_->open(); });
    tabControl_->setCurrentWidget(tabControl_->pages().home);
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

// Settings handed in by the environment take precedence over the program's settings file; the
// constructor and the alternate-lines handler check the result for null before use.
IniFile* MainWindow::ini() const {
    return env_.settings ? env_.settings : settingsFile();
}

// A simulated network or a demo run gives "sim"; otherwise port 0 gives "usb" and port 3 gives
// "serial 3".
std::string MainWindow::evidencePort() const {
    if (env_.network || env_.demo) return "sim";
    const int port = windowOptions().port;
    return port == 0 ? "usb" : "serial " + std::to_string(port);
}
void MainWindow::showAnalysisReport(const QString& description, const QString& comments) {
    outputs_->showAnalysisReport(description, comments);
}

// Builds the controls in dependency order: the actions first, since the panel, menus and Actions
// tab reuse them; the Log tab before the Actions tab, whose export uses readings_; the menus
// before the evidence items that look up File1 and Tools1.
void MainWindow::build() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    actions_ = std::make_unique<MainActions>(*this);
    const MainActions& act = *actions_;
    bindActions();

    // Top panel: the main actions and the LED.
    actionPanel_ = named(
        new ActionPanel({act.start, act.read, act.end, act.load, act.save}, central), "Panel1");
    layout->addWidget(actionPanel_);

    MainTabs::Pages pages;
    pages.details = buildDetailsTab();
    // The customer search is placed in the Settings tab's bottom row before finishBottomRow
    // completes that row.
    SettingsTab* settingsTab = mission_->buildSettingsTab();
    restartLabel_ = settingsTab->restartHint();
    database_->buildCustomerFind(settingsTab->bottomRow());
    settingsTab->finishBottomRow();
    pages.settings = settingsTab;
    pages.ltSettings = named(new QWidget, "LTSettingsTab");
    pages.log = buildLogTab();
    pages.actions = buildActionsTab();
    pages.histogram = named(new QWidget, "HistogramTab");
    pages.alarms = named(new QWidget, "AlarmTab");
    pages.calibration = named(new QWidget, "TC_Calibration");
    pages.home = buildHomeTab();
    pages.blog = named(new QWidget, "TabBlog");
    // logGraph_ is set by buildLogTab above, so the Histogram and Alarms pages can only be
    // attached after it.
    logGraph_->attachTabs(pages.histogram, pages.alarms);
    pages.summary = summaryTab_ = named(new SummaryTab, "SummaryTab");
    // The loading callback reads isLoading_ at each tab change instead of copying it, so the web
    // page starts opening the site once the constructor ends.
    tabControl_ = new MainTabs(
        pages, [this] { return isLoading_; }, central);
    layout->addWidget(tabControl_, 1);
    setCentralWidget(central);

    actions_->buildMenus(*menuBar(), [this](QMenu& file) {
        outputs_->buildPrintMenu(&file);
        // Relies on buildPrintMenu having added a submenu named "Print1" to the File menu; its
        // title is set here and the summary tab adds its print actions to it.
        QMenu* print = file.findChild<QMenu*>("Print1");
        print->setTitle("&Print");
        summaryTab_->addPrintActions(print);
    });
    buildHelpMenu();

    status_ = new StatusLine(this);
    // The status line shows its Cancel while reports are being prepared, and pressing Cancel stops
    // them.
    connect(outputs_, &ReportOutputs::preparingChanged, status_, &StatusLine::showReportCancel);
    connect(status_, &StatusLine::reportCancelRequested, outputs_, &ReportOutputs::cancelReports);
    evidence_ = new EvidenceStatus(
        session_.get(), [this] { return evidencePort(); }, this);
    statusBar()->addWidget(evidence_->label());
    // File1 and Tools1 are found by object name, so this must run after buildMenus.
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
    // A redisplay decodes the record again; the details pane is refreshed only while a device is
    // present.
    connect(timeBasis_, &TimeBasisView::redisplayRequested, this,
            [this](const ResultsRecord& record) {
                record_->readingsDecoded(record);
                if (session_->devicePresent) record_->showDetails();
            });
    setLed(false);

    shutdownTimer_ = named(new QTimer(this), "ShutdownTimer");
    shutdownTimer_->setInterval(1000);
    // The timer stops itself on its first timeout, so each start leads to one close() one second
    // later, with exiting_ set before the close runs.
    connect(shutdownTimer_, &QTimer::timeout, this, [this] {
        shutdownTimer_->stop();
        exiting_ = true;
        close();
    });
}

void MainWindow::bindActions() {
    const MainActions& act = *actions_;
    connect(act.load, &QAction::triggered, files_, &ResultsFileActions::load);
    connect(act.save, &QAction::triggered, files_, [this] { files_->save(false); });
    connect(act.saveAs, &QAction::triggered, files_, [this] { files_->save(true); });
    connect(act.showCalibration, &QAction::triggered, this, &MainWindow::setDisplayBasedOnType);
    connect(act.diagnostics, &QAction::triggered, this, &MainWindow::showDiagnostics);
    connect(act.exit, &QAction::triggered, this, &MainWindow::quitProgram);
    connect(act.homeTabOptions, &QAction::triggered, this, [this] {
        pnlInstructions_->setVisible(true);
        tabControl_->setCurrentWidget(tabControl_->pages().home);
    });
    // openOptions returns false when this run has no options window, and the user is then told it
    // arrives later.
    connect(act.options, &QAction::triggered, this, [this] {
        if (!openOptions())
            tell(QMessageBox::Information,
                 tx("This arrives in a later version.", "RSArrivesLater"));
    });
    connect(act.harvex, &QAction::triggered, this, &MainWindow::openHarvexList);
}

QWidget* MainWindow::buildDetailsTab() {
    auto* tab = new DetailsTab;
    detailsTxt_ = tab->detailsText();
    resultsTxt_ = tab->statusText();
    chkAltLines_ = tab->altLines();
    // Checked before the toggled connection is made, so setting the saved value writes nothing
    // back.
    chkAltLines_->setChecked(session_->options().altLines);
    connect(chkAltLines_, &QCheckBox::toggled, this, [this](bool on) {
        session_->options().altLines = on;
        if (IniFile* settings = ini(); settings && !isLoading_)
            writeIniBool(settings::display::AltLines, settings, on);
        // record_ is made only after build(), but this handler cannot reach it before loading ends
        // because of the isLoading_ guard.
        if (session_->devicePresent && !isLoading_) record_->showDetails();
    });
    mission_->buildOffsetPanel(tab, tab->column());
    return tab;
}

QWidget* MainWindow::buildLogTab() {
    auto* tab = new LogTab;
    readingsTable_ = tab->table();
    logModel_ = new ReadingsTableModel(this);
    tab->showModel(logModel_);
    // outputs_ was made in the constructor before build(), so it can be handed to the table
    // actions here.
    readings_ = new ReadingsTableActions(this, *hosts_, *logModel_, *readingsTable_, *outputs_,
                                         env_.dialogs.saveFile);
    tab->bindActions(*readings_);
    logGraph_ = tab->graph();
    outputs_->addOfficeButtons(tab->graphPanel(), tab->graphButtons(), "2");
    outputs_->addPrintButtons(tab->graphPanel(), tab->graphButtons());
    tab->endGraphButtons();
    // Closing the Log tab turns off its display; with Read, End and Start all disabled the device
    // is taken as absent, and the tabs are recomputed from the new state.
    connect(tab, &LogTab::closeRequested, this, [this] {
        session_->displayLog = false;
        const MainActions& act = *actions_;
        if (!act.read->isEnabled() && !act.end->isEnabled() && !act.start->isEnabled())
            session_->devicePresent = false;
        showTabs();
    });
    return tab;
}

QWidget* MainWindow::buildActionsTab() {
    auto* tab = new ActionsTab({actions_->save, actions_->saveAs, actions_->load});
    fileLocation_ = tab->fileLocation();
    autoexportTxtChk_ = tab->autoexportText();
    autoexportExcelChk_ = tab->autoexportExcel();
    useExistingWorkbookChk_ = tab->useExistingWorkbook();
    useOutlook_ = tab->sendDirectly();
    readings_->setExportLocation(fileLocation_);
    connect(tab, &ActionsTab::exportRequested, readings_, &ReadingsTableActions::exportButton);
    outputs_->buildOfficeButtons(tab->officeGroup(), tab->officeColumn());
    mail_->buildEmailButton(tab->officeColumn());
    outputs_->buildReportGroup(nullptr, tab->column()); // placed by the column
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
    // Each link name is compared on its own; a name that matches none does nothing.
    connect(tab, &HomeTab::linkActivated, this, [this](const QString& link) {
        if (link == "plug") showPlugInHint();
        if (link == "reload") actions_->load->trigger();
        if (link == "devices")
            tell(QMessageBox::Information,
                 QString::fromStdString(onewire::adapterReport(onewire::listAdapterNodes())));
        if (link == "options") actions_->options->trigger();
        if (link == "adapters") showHelp(HelpAdapters);
    });
    // placeFileList runs after fileListHost_ is set above, since the list goes into that host.
    placeFileList();
    return tab;
}

} // namespace fw::app
