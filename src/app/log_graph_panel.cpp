/*
 * A log-graph panel that puts a LogChart beside a LimitSlider, with tabbed toolbars above, a
 * statistics strip and humidity-axis buttons. showMission turns a record into GraphData, sets the
 * slider without emitting a signal and hands data and limits to the chart. After that, each slider
 * move updates the labels and chart limits at once and restarts a 5 s single-shot timer that
 * recolours the points. Settings, the readings table, multigraph copying, dialogs and error
 * reports are reached only through hooks_, and each hook is called only when set. While loading_
 * is true, persist writes nothing.
 */
#include "app/log_graph_panel.h"

#include "analysis/graph_rules.h"
#include "app/form_state.h"
#include "app/limit_slider.h"
#include "app/qt_strings.h"
#include "app/ri_setup_dialog.h"
#include "app/screen_fit.h"
#include "chart/log_chart.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace fw::app {

namespace {

void paintSwatch(QPushButton* button, const QColor& colour) {
    // Text on the swatch is black when the colour's lightness is above 128 and white otherwise, so
    // the label stays readable.
    const QColor text = colour.lightness() > 128 ? Qt::black : Qt::white;
    button->setStyleSheet(QString("QPushButton { background-color: %1; color: %2; }")
                              .arg(colour.name(), text.name()));
}

QString number2(double value) {
    // Fixed notation with two decimals: 3.14159 becomes "3.14".
    return QString::number(value, 'f', 2);
}

} // namespace

LogGraphPanel::LogGraphPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("LogGraphPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // toolbar_ has to exist before buildToolbar, which adds every page to it and returns it.
    toolbar_ = named(new QTabWidget(this), "GraphToolbar");
    toolbar_->setDocumentMode(true);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildStatisticsPanel());

    auto* labels = new QHBoxLayout;
    limitLow_ = named(new QLabel(this), "LimitLow");
    limitHigh_ = named(new QLabel(this), "LimitHigh");
    labels->addWidget(limitLow_);
    labels->addStretch(1);
    labels->addWidget(limitHigh_);
    layout->addLayout(labels);

    auto* middle = new QHBoxLayout;
    graphSlider_ = named(new LimitSlider(this), "GraphSlider");
    graphSlider_->setToolTip(tx("Drag the limits, or click the track", "RSLimitSliderHint"));
    middle->addWidget(graphSlider_);
    // chart_ is created after the toolbar and the strip are built. Their lambdas only dereference
    // it when clicked, by which time it exists.
    chart_ = new chart::LogChart(this);
    chart_->setMinimumSize(240, 160);
    middle->addWidget(chart_, 1);
    humidityButtons_ = named(new QWidget(this), "HumidityButtons");
    auto* hb = new QVBoxLayout(humidityButtons_);
    hb->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* name;
        const char* text;
        const char* tip;
        AxisStep step;
    } steps[] = {{"BtnRightCompress", "-", "Compress the humidity axis", AxisStep::Compress},
                 {"BtnRightExpand", "+", "Expand the humidity axis", AxisStep::Expand},
                 {"BtnRightUp", "\xE2\x86\x91", "Move the humidity curve up", AxisStep::Up},
                 {"BtnRightDown", "\xE2\x86\x93", "Move the humidity curve down", AxisStep::Down}};
    for (const auto& s : steps) {
        auto* b = named(new QPushButton(QString::fromUtf8(s.text), humidityButtons_), s.name);
        b->setToolTip(s.tip);
        b->setFixedWidth(28);
        // The step is copied into the lambda, because the steps array and the loop reference s end
        // when the constructor returns.
        const AxisStep step = s.step;
        connect(b, &QPushButton::clicked, this, [this, step] { chart_->stepHumidityAxis(step); });
        hb->addWidget(b);
    }
    hb->addStretch(1);
    // Hidden until showMission finds humidity data.
    humidityButtons_->setVisible(false);
    middle->addWidget(humidityButtons_);
    layout->addLayout(middle, 1);

    recolourTimer_ = named(new QTimer(this), "Timer1");
    recolourTimer_->setSingleShot(true);
    // Single-shot, so each start() restarts the countdown and recolourByLimits runs once, 5 s
    // after the last start.
    recolourTimer_->setInterval(5000);
    connect(recolourTimer_, &QTimer::timeout, this, &LogGraphPanel::recolourByLimits);
    // Slider moves reach the chart through limitsMoved. showMission blocks this signal while it
    // sets the slider itself.
    connect(graphSlider_, &LimitSlider::limitsChanged, this, &LogGraphPanel::limitsMoved);
    connect(chart_, &chart::LogChart::cursorMoved, this, &LogGraphPanel::cursorMoved);
    connect(chart_, &chart::LogChart::pressedAt, this, &LogGraphPanel::pressed);
    connect(chart_, &chart::LogChart::releasedAt, this, &LogGraphPanel::released);
    riSetup_ = std::make_unique<RiSetupDialog>(); // a window of its own
    // This runs last because it needs the colour buttons, the shade combos and chart_ that were
    // built above.
    applyColours();
}

LogGraphPanel::~LogGraphPanel() = default;

std::pair<QWidget*, QHBoxLayout*> LogGraphPanel::toolbarPage(const char* name) {
    // Each page is a child of toolbar_ with one horizontal row. Callers unpack the pair with
    // structured bindings.
    auto* page = named(new QWidget(toolbar_), name);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 2, 4, 2);
    return {page, layout};
}

QWidget* LogGraphPanel::buildToolbar() {
    // Display: colours, fill styles, grid, 3D, width, copy and save, cursor read-out.
    auto* display = named(new QWidget(toolbar_), "DisplayPage");
    auto* rows = new QVBoxLayout(display);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* dl = new QHBoxLayout;
    auto* dl2 = new QHBoxLayout;
    rows->addLayout(dl);
    rows->addLayout(dl2);
    const char* colourNames[5] = {"LowLine", "HighLine", "NormalLine", "LowShade", "HighShade"};
    const QString colourTexts[5] = {tx("Low", "RSLOW"), tx("High", "RSHIGH"),
                                    tx("Normal", "RSNormal"), tx("Low shade", "RSLowShade"),
                                    tx("High shade", "RSHighShade")};
    // k indexes colourNames, colourTexts, colourButtons_ and colours_.colours alike. order only
    // sets the on-screen position: the low, normal and high line buttons, then the two shades.
    const int order[5] = {0, 2, 1, 3, 4}; // low, normal, high lines, then the shades
    for (int k : order) {
        auto* b = named(new QPushButton(colourTexts[k], display), colourNames[k]);
        b->setToolTip(tx("Choose the colour", "RSChooseColour"));
        connect(b, &QPushButton::clicked, this, [this, k] { changeColour(k); });
        colourButtons_[k] = b;
        dl->addWidget(b);
    }
    const QStringList styles = {tx("Solid", "RSSolid"), tx("Crosses", "RSCrosses"),
                                tx("Vertical", "RSVertical"), tx("Hide", "RSHide")};
    lowShadeStyle_ = named(new QComboBox(display), "LowShadeStyle");
    highShadeStyle_ = named(new QComboBox(display), "HighShadeStyle");
    // Both combos get the same four entries. The chosen index is stored as the shade style in
    // shadeStyleChanged.
    for (QComboBox* box : {lowShadeStyle_, highShadeStyle_}) {
        box->addItems(styles);
        dl->addWidget(box);
    }
    // activated fires only on a user choice, not on setCurrentIndex, so applyColours can set the
    // combos without calling shadeStyleChanged.
    connect(lowShadeStyle_, &QComboBox::activated, this,
            [this](int i) { shadeStyleChanged(false, i); });
    connect(highShadeStyle_, &QComboBox::activated, this,
            [this](int i) { shadeStyleChanged(true, i); });
    // The check box's object name is its settings key.
    showGrid_ = named(new QCheckBox(tx("Grid", "RSGrid"), display), settings::graph::ShowGrid);
    showGrid_->setChecked(true);
    connect(showGrid_, &QCheckBox::toggled, this, [this](bool on) {
        chart_->setGridVisible(on);
        persist(showGrid_);
    });
    show3D_ = named(new QCheckBox("Show3D", display), settings::graph::Show3D);
    connect(show3D_, &QCheckBox::toggled, this, &LogGraphPanel::threeDToggled);
    percent_ = named(new QSpinBox(display), settings::graph::Percent);
    percent_->setRange(1, 100);
    // percent_ serves two purposes: it is the line width when 3D is off and the 3D depth when it
    // is on (see percentChanged and threeDToggled).
    percent_->setValue(1);
    percent_->setToolTip(tx("Line width, or the 3D depth in percent", "RSPercentHint"));
    connect(percent_, &QSpinBox::valueChanged, this, &LogGraphPanel::percentChanged);
    dl->addStretch(1);
    dl2->addWidget(showGrid_);
    dl2->addWidget(show3D_);
    dl2->addWidget(percent_);
    auto* toClipboard = named(
        new QPushButton(tx("Graph to clipboard", "RSGraphToClipboard"), display), "BtnGraphToClip");
    connect(toClipboard, &QPushButton::clicked, this, [this] { copyChart(*chart_); });
    auto* toFile =
        named(new QPushButton(tx("Graph to file", "RSGraphToFile"), display), "BtnGraphToFile");
    connect(toFile, &QPushButton::clicked, this, &LogGraphPanel::graphToFile);
    dl2->addWidget(toClipboard);
    dl2->addWidget(toFile);
    xValueText_ = named(new QLabel(display), "XValueText");
    yValueText_ = named(new QLabel(display), "YValueText");
    xValueText_->setMinimumWidth(80);
    dl2->addSpacing(8);
    dl2->addWidget(xValueText_);
    dl2->addWidget(yValueText_);
    dl2->addStretch(1);
    toolbar_->addTab(display, tx("Display", "RSDisplay"));

    // Tags.
    auto [tagsPage, tl] = toolbarPage("TagsPage");
    auto* add = named(new QPushButton(tx("Add", "RSAdd"), tagsPage), "AddTagBtn");
    // Add only arms addTag_. The next press inside the plot places a tag there, and a press
    // outside the plot disarms it.
    connect(add, &QPushButton::clicked, this, [this] { addTag_ = true; });
    auto* clearAll = named(new QPushButton(tx("Clear All", "RSClearAll"), tagsPage), "Button5");
    connect(clearAll, &QPushButton::clicked, this, [this] {
        tags_.clear();
        redrawTags();
    });
    // The font list is the system's: no name, so no language file renames its entries.
    tagFont_ = new QFontComboBox(tagsPage);
    tagFont_->setCurrentFont(QFont("Arial"));
    tagFont_->setMaximumWidth(160);
    tagFontSize_ = named(new QSpinBox(tagsPage), "TagFontSize");
    tagFontSize_->setRange(6, 72);
    tagFontSize_->setValue(8);
    tagColour_ = named(new QPushButton(tx("Colour", "RSColour"), tagsPage), "TagColour");
    paintSwatch(tagColour_, tagColourValue_);
    connect(tagColour_, &QPushButton::clicked, this, [this] {
        const std::optional<QColor> c = askColour(tagColourValue_);
        if (!c) return;
        tagColourValue_ = *c;
        paintSwatch(tagColour_, *c);
        redrawTags();
    });
    tagCaption_ = named(new QLineEdit("TagCaption", tagsPage), "TagCaption");
    tagsShowUser_ = named(new QCheckBox(tx("Show user", "RSShowUser"), tagsPage), "TagsShowUser");
    tagsShowSystem_ =
        named(new QCheckBox(tx("Show system", "RSShowSystem"), tagsPage), "TagsShowSystem");
    for (QCheckBox* box : {tagsShowUser_, tagsShowSystem_}) {
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &LogGraphPanel::redrawTags);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{add, clearAll, tagFont_, tagFontSize_, tagColour_,
                                         tagCaption_, tagsShowUser_, tagsShowSystem_})
        tl->addWidget(w);
    tl->addStretch(1);
    toolbar_->addTab(tagsPage, tx("Tags", "RSTags"));

    // Zoom and scroll.
    auto [zoomPage, zl] = toolbarPage("ZoomPage");
    // The init-captures copy the page and row pointers, so every call of this helper adds its
    // button to the Zoom page.
    auto button = [this, zoomPage = zoomPage, zl = zl](const char* name, const QString& text,
                                                       const QString& tip,
                                                       std::function<void()> action) {
        auto* b = named(new QPushButton(text, zoomPage), name);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, std::move(action));
        zl->addWidget(b);
    };
    button("BtnZoomIn", tx("Zoom in", "RSZoomIn"), {}, [this] { chart_->zoomBy(120); });
    button("BitBtn2", tx("Zoom out", "RSZoomOut"), {}, [this] { chart_->zoomBy(80); });
    button("Button3", "1", tx("The whole graph", "RSZoomAll"), [this] { chart_->undoZoom(); });
    button("SpeedButton1", QString::fromUtf8("\xE2\x86\x92"), tx("Later", "RSLater"),
           [this] { chart_->scrollBy(Qt::Horizontal, 0.1); });
    button("SpeedButton2", QString::fromUtf8("\xE2\x86\x90"), tx("Earlier", "RSEarlier"),
           [this] { chart_->scrollBy(Qt::Horizontal, -0.1); });
    button("SpeedButton3", QString::fromUtf8("\xE2\x86\x93"), tx("Lower values", "RSLowerValues"),
           [this] { chart_->scrollBy(Qt::Vertical, -0.1); });
    button("SpeedButton4", QString::fromUtf8("\xE2\x86\x91"), tx("Higher values", "RSHigherValues"),
           [this] { chart_->scrollBy(Qt::Vertical, 0.1); });
    zl->addStretch(1);
    toolbar_->addTab(zoomPage, tx("Zoom", "RSZoom"));

    // Tests and analysis.
    auto [testsPage, xl] = toolbarPage("TestsPage");
    xl->addWidget(new QLabel(tx("HACCP Tests", "RSHACCPTests"), testsPage));
    auto* storage = named(new QPushButton(tx("Storage", "RSStorage"), testsPage), "Store");
    connect(storage, &QPushButton::clicked, this, [this] { runHaccp(HaccpTest::Storage); });
    auto* cooling = named(new QPushButton(tx("Cooling", "RSCooling"), testsPage), "HACCPCool");
    connect(cooling, &QPushButton::clicked, this, [this] { runHaccp(HaccpTest::Cooling); });
    analyseBtn_ =
        named(new QPushButton(tx("Show Analysis", "RSShowAnalysis"), testsPage), "AnalyseBtn");
    // The same button shows and hides the strip, depending on whether it is visible now.
    connect(analyseBtn_, &QPushButton::clicked, this,
            [this] { showAnalysis(!analysePanel_->isVisible()); });
    xl->addWidget(storage);
    xl->addWidget(cooling);
    xl->addSpacing(16);
    xl->addWidget(analyseBtn_);
    // The process checks over the series; their report goes to the status pane.
    xl->addSpacing(16);
    // Each entry pairs an object name and caption with the action its button runs when clicked.
    const struct {
        const char* name;
        QString text;
        std::function<void()> run;
    } checks[] = {
        {"btnRunTimeAnalysis", tx("Time Analysis", "RSTimeAnalysis"),
         [this] { runAnalysis(AnalysisType::TimeAnalysis); }},
        {"BtnLysteria", tx("6D Listeria", "RSLysteria"),
         [this] { runAnalysis(AnalysisType::Listeria); }},
        {"BtnTimeAnalysisConfigure", tx("Configure", "RSConfigure"),
         [this] {
             if (hooks_.configureAnalysis) hooks_.configureAnalysis();
         }},
    };
    for (const auto& c : checks) {
        auto* b = named(new QPushButton(c.text, testsPage), c.name);
        connect(b, &QPushButton::clicked, this, c.run);
        xl->addWidget(b);
    }
    xl->addStretch(1);
    toolbar_->addTab(testsPage, tx("Tests / Analysis", "RSTestsAnalysis"));

    // Copying a series to the multigraph.
    auto [multigraphPage, ml] = toolbarPage("MultigraphPage");
    fromSeries_ = named(new QSpinBox(multigraphPage), "FromSeries");
    // The box allows 1..8, but multigraphSource accepts only 1..6. A 7 or 8 makes copyToMultigraph
    // return false without calling the hook.
    fromSeries_->setRange(1, 8);
    fromSeries_->setToolTip(tx("1: temperature, 2: humidity", "RSMgFromSeriesHint"));
    addSeries_ = named(new QSpinBox(multigraphPage), "AddSeries");
    addSeries_->setRange(1, 14);
    auto* copy = named(new QPushButton(tx("Copy to multigraph", "RSMgCopy"), multigraphPage),
                       "BtnCopyToMultigraph");
    connect(copy, &QPushButton::clicked, this, [this] { copyToMultigraph(); });
    ml->addWidget(new QLabel(tx("From Series", "RSMgFromSeries"), multigraphPage));
    ml->addWidget(fromSeries_);
    ml->addWidget(new QLabel(tx("To series", "RSMgToSeries"), multigraphPage));
    ml->addWidget(addSeries_);
    ml->addWidget(copy);
    ml->addStretch(1);
    toolbar_->addTab(multigraphPage, tx("Multigraph Display", "RSMgDisplay"));
    // A row wider than the window scrolls rather than losing its last controls.
    for (int i = 0; i < toolbar_->count(); ++i)
        scrollSideways(*toolbar_->widget(i));
    return toolbar_;
}

std::optional<MultigraphSeries> LogGraphPanel::multigraphSource(int fromSeries) const {
    // Series 1 copies the temperatures, their on-screen point colours and the HACCP Celsius
    // values. Series 2 copies the humidity when there is any. Any other accepted number, or 2
    // without humidity, yields empty vectors.
    if (fromSeries < 1 || fromSeries > 6) return std::nullopt;
    MultigraphSeries s;
    if (fromSeries == 1) {
        s.x = data_.x;
        s.y = data_.y;
        const auto& colours = chart_->pointColours();
        for (PointColour c : colours)
            s.colours.push_back(colours_.pointColour(c));
        for (const HaccpPoint& p : data_.haccp)
            s.celsius.push_back(p.celsius);
    } else if (fromSeries == 2 && !data_.humidity.empty()) {
        s.x = data_.x;
        s.y = data_.humidity;
        // The x values are cut to the humidity count: 100 times and 98 humidity readings leave 98
        // of each, with 98 zero colours.
        s.x.resize(std::min(s.x.size(), s.y.size()));
        s.colours.assign(s.x.size(), 0);
    }
    // Only series 2 is flagged for the right axis, even when it is empty.
    s.rightAxis = fromSeries == 2;
    return s;
}

bool LogGraphPanel::copyToMultigraph() {
    const auto source = multigraphSource(fromSeries_->value());
    if (!source || !hooks_.copyToMultigraph) return false;
    const int to = addSeries_->value();
    // When the hook reports failure, the target series stays where it is.
    if (!hooks_.copyToMultigraph(*source, to, qs(data_.xTitle), data_.timeFormat)) return false;
    // After a success the target moves on by one, so repeated copies fill consecutive series. At
    // the maximum of 14 it stays at 14.
    if (to < addSeries_->maximum()) addSeries_->setValue(to + 1);
    return true;
}

QWidget* LogGraphPanel::buildStatisticsPanel() {
    analysePanel_ = named(new QWidget(this), "AnalysePanel");
    analysePanel_->setAutoFillBackground(true);
    QPalette p = analysePanel_->palette();
    // A white strip in any palette: its labels, check box and buttons drawn light with it.
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xEF, 0xEF, 0xEF));
    p.setColor(QPalette::ButtonText, Qt::black);
    analysePanel_->setPalette(p);
    auto* grid = new QGridLayout(analysePanel_);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    // All strip labels share a 70 px minimum width so the grid columns keep their place as their
    // texts change.
    auto label = [this](const char* name, const QString& text) {
        auto* l = named(new QLabel(text, analysePanel_), name);
        l->setMinimumWidth(70);
        return l;
    };
    countText_ = label("CountText", tx("Count", "RSCount") + ":");
    minValue_ = label("MinValue", tx("Min", "RSMin ") + ":");
    maxValue_ = label("MaxValue", tx("Max", "RSMax") + ":");
    avgText_ = label("AvgText", tx("Avg", "RSAvg") + ":");
    mktText_ = label("MKTText", tx("MKT", "RSMKT") + ":");
    riTxt_ = label("RITxt", tx("RI", "RSRI") + ":");
    riTxt_->setVisible(false);
    icedaysTxt_ = label("IcedaysTxt", "Icedays:");
    skippedText_ = label("SkippedText", {});
    xValueText3_ = label("XValueText3", tx("From", "RSFrom") + ":");
    xValueText4_ = label("XValueText4", tx("To", "RSTo") + ":");
    xValueText2_ = label("XValueText2", {});
    yValueText2_ = label("YValueText2", {});
    grid->addWidget(countText_, 0, 0);
    grid->addWidget(minValue_, 0, 1);
    grid->addWidget(maxValue_, 0, 2);
    grid->addWidget(avgText_, 0, 3);
    grid->addWidget(mktText_, 1, 0);
    grid->addWidget(icedaysTxt_, 1, 1);
    grid->addWidget(riTxt_, 1, 2);
    grid->addWidget(skippedText_, 1, 3);
    grid->addWidget(xValueText3_, 2, 0, 1, 2);
    grid->addWidget(xValueText4_, 2, 2, 1, 2);
    grid->addWidget(xValueText2_, 0, 4);
    grid->addWidget(yValueText2_, 1, 4);
    auto* all = named(new QPushButton(tx("All", "RSAll"), analysePanel_), "AnalyseAllBtn");
    connect(all, &QPushButton::clicked, this, [this] { analyseAll(); });
    auto* selected =
        named(new QPushButton(tx("Selected in table", "RSSelectedInTable"), analysePanel_),
              "AnalyseSelectedBtn");
    connect(selected, &QPushButton::clicked, this, [this] {
        if (!hooks_.selectedRows) return;
        const auto [first, last] = hooks_.selectedRows();
        // The hook gives a (first, last) pair of rows. A negative value in either means nothing is
        // selected, and nothing is analysed.
        if (first >= 0 && last >= 0) analyseRows(first, last);
    });
    auto* setupRi =
        named(new QPushButton(tx("Setup RI", "RSSetupRI"), analysePanel_), "SetupRIBtn");
    setupRi->setVisible(false);
    connect(setupRi, &QPushButton::clicked, this, [this] {
        // The dialog opens with the current choices. Its callback keeps the new ones for later
        // tableStatistics calls and writes them to the settings when the hook supplies a file.
        riSetup_->showChoices(riProductType_, riStartingPoint_, [this](int product, int start) {
            riProductType_ = product;
            riStartingPoint_ = start;
            if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr) {
                writeIniInteger(settings::graph::RiProductType, ini, product);
                writeIniInteger(settings::graph::RiStartingPoint, ini, start);
            }
        });
    });
    auto* hide = named(new QPushButton("X", analysePanel_), "BtnHideAnalysis");
    hide->setFixedWidth(28);
    connect(hide, &QPushButton::clicked, this, [this] { showAnalysis(false); });
    chkZoom_ =
        named(new QCheckBox(tx("Zoom when drag/drop on graph", "RSZoomWhenDrag"), analysePanel_),
              "chkZoom");
    connect(chkZoom_, &QCheckBox::toggled, this, [this](bool on) { chart_->setDragZoom(on); });
    auto* hint =
        new QLabel(tx("Or click and drag a region in the graph.", "RSOrClickDrag"), analysePanel_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(selected);
    buttons->addWidget(setupRi);
    buttons->addStretch(1);
    buttons->addWidget(hide);
    grid->addLayout(buttons, 0, 5);
    grid->addWidget(hint, 1, 5);
    grid->addWidget(chkZoom_, 2, 5);
    // Column 4, which holds the cursor read-outs, takes all the spare width.
    grid->setColumnStretch(4, 1);
    // Hidden until showAnalysis(true).
    analysePanel_->setVisible(false);
    return analysePanel_;
}

void LogGraphPanel::setHooks(Hooks hooks) {
    // Hooks are only read when they are used, so calling setHooks before loadSettings makes the
    // saved settings available there.
    hooks_ = std::move(hooks);
}

void LogGraphPanel::loadSettings() {
    // Any persist call made while the saved state is read returns early, so nothing is written
    // back during loading.
    loading_ = true;
    if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr) {
        colours_.load(*ini);
        // The RI setup chosen last time comes back at start.
        riProductType_ = std::clamp(readIniInteger(settings::graph::RiProductType, ini, 0), 0,
                                    RiProductTypeCount - 1);
        riStartingPoint_ =
            std::clamp(readIniInteger(settings::graph::RiStartingPoint, ini, 0), 0, 1);
        for (QWidget* control : std::initializer_list<QWidget*>{showGrid_, show3D_, percent_})
            loadControlState(control, ini);
    }
    // This runs even without a settings file, so the default colours still reach the swatches, the
    // combos and the chart.
    applyColours();
    loading_ = false;
}

void LogGraphPanel::persist(QWidget* control) {
    if (loading_) return;
    if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr)
        saveControlState(control, ini);
}

void LogGraphPanel::attachTabs(QWidget* histogramTab, QWidget* alarmTab) {
    // plot is a reference to the member, so it is set by the time the copy lambda captures its
    // pointer by value. Only the histogram tab gets a copy button.
    auto place = [this](QWidget* tab, const char* name, QCustomPlot*& plot, const char* button) {
        auto* layout = new QVBoxLayout(tab);
        plot = new QCustomPlot(tab);
        plot->setObjectName(name);
        layout->addWidget(plot, 1);
        if (button) {
            auto* row = new QHBoxLayout;
            auto* copy =
                named(new QPushButton(tx("Save graph to clipboard", "RSSaveGraphToClipboard"), tab),
                      button);
            connect(copy, &QPushButton::clicked, this, [this, plot] { copyChart(*plot); });
            row->addWidget(copy);
            row->addStretch(1);
            layout->addLayout(row);
        }
    };
    place(histogramTab, "HistogramChart", histogramChart_, "BtnHistogramToClip");
    place(alarmTab, "Chart1", alarmChart_, nullptr);
}

void LogGraphPanel::showMission(const ResultsRecord& record, const ThermochronOptions& options) {
    options_ = options;
    data_ = makeGraphData(record, options);
    // The earlier flag is restored at the end, so a call made during loadSettings leaves loading_
    // true.
    const bool wasLoading = loading_;
    loading_ = true;
    {
        // Blocking limitsChanged keeps limitsMoved from firing here, so the recolour timer does
        // not start and the chart does not get limits before setGraph. The labels are updated
        // explicitly below.
        const QSignalBlocker block(graphSlider_);
        graphSlider_->setLimits(data_.lowCode, data_.highCode);
    }
    const auto [low, high] = displayLimits();
    // The chart gets the limits in the display unit and, separately, as Celsius values worked out
    // from the raw codes and the model.
    chart_->setGraph(data_, low, high, limitCelsius(data_.lowCode, data_.modelCode),
                     limitCelsius(data_.highCode, data_.modelCode));
    // In 3D the line is 1 px wide and percent_ sets the depth. Otherwise percent_ is the line
    // width.
    chart_->setLineWidth(show3D_->isChecked() ? 1 : percent_->value());
    chart_->set3D(show3D_->isChecked(), percent_->value());
    humidityButtons_->setVisible(!data_.humidity.empty());
    updateLimitLabels();
    redrawTags();
    // The histogram and the alarms follow with their own decoding (a DS1921's only).
    showHistogram(record);
    showAlarms(record);
    loading_ = wasLoading;
    // Figures on the strip are of the mission on screen: the last one's are redone over it.
    if (statistics_.count > 0) analyseAll();
}

void LogGraphPanel::showReadings(GraphData data) {
    data_ = std::move(data);
    // Plain readings start with every point Normal.
    data_.colours.assign(data_.x.size(), PointColour::Normal);
    const auto [low, high] = displayLimits();
    // The same display limits are also passed where showMission passes Celsius values.
    chart_->setGraph(data_, low, high, low, high);
    chart_->setLineWidth(show3D_->isChecked() ? 1 : percent_->value());
    chart_->set3D(show3D_->isChecked(), percent_->value());
    humidityButtons_->setVisible(false);
}

void LogGraphPanel::showHistogram(const ResultsRecord& record) {
    // Nothing is drawn until attachTabs has created the plot.
    if (histogramChart_) chart::fillHistogramChart(*histogramChart_, record, options_, colours_);
}

void LogGraphPanel::showAlarms(const ResultsRecord& record) {
    if (alarmChart_) chart::fillAlarmChart(*alarmChart_, record, colours_);
}

void LogGraphPanel::redrawTabCharts(const ResultsRecord& record,
                                    const ThermochronOptions& options) {
    // Only the histogram format is taken from the new options. Everything else in options_ stays
    // as showMission set it.
    options_.histogramFormat = options.histogramFormat;
    showHistogram(record);
    showAlarms(record);
}

std::pair<double, double> LogGraphPanel::displayLimits() const {
    const TempFormat unit = data_.unit;
    // When limitValue has no value for a code, the raw code itself is used: code 200 then gives a
    // limit of 200.
    return {limitValue(graphSlider_->low(), data_.modelCode, unit).value_or(graphSlider_->low()),
            limitValue(graphSlider_->high(), data_.modelCode, unit).value_or(graphSlider_->high())};
}

void LogGraphPanel::updateLimitLabels() {
    auto text = [this](int code) {
        const auto v = limitValue(code, data_.modelCode, data_.unit);
        // A code with no value is shown as an unknown mark, without a unit.
        if (!v) return tx("????", "RSUnknown");
        QString s = QString::fromStdString(formatNumber3(*v));
        // The window names the unit whether or not the options show units.
        if (data_.unit == TempFormat::Celsius)
            s += QString::fromUtf8(" \xC2\xB0"
                                   "C");
        if (data_.unit == TempFormat::Fahrenheit)
            s += QString::fromUtf8(" \xC2\xB0"
                                   "F");
        return s;
    };
    // The translation is trimmed and then joined with a single space, so a translation with or
    // without a trailing space gives the same layout.
    limitLow_->setText(tx("Low limit: ", "RSLowLim").trimmed() + " " + text(graphSlider_->low()));
    limitHigh_->setText(tx("High limit: ", "RSHighLim").trimmed() + " " +
                        text(graphSlider_->high()));
}

void LogGraphPanel::limitsMoved(int, int) {
    updateLimitLabels();
    const auto [low, high] = displayLimits();
    chart_->setLimits(low, high);
    recolourTimer_->start(); // restarts: 5 s from the last movement
}

void LogGraphPanel::recolourByLimits() {
    // Stopping the timer covers a direct call while it is still counting, so the recolouring does
    // not run a second time.
    recolourTimer_->stop();
    const auto [low, high] = displayLimits();
    // Every point starts as Normal. fw::recolourByLimits then marks the points against the display
    // limits.
    std::vector<PointColour> colours(data_.y.size(), PointColour::Normal);
    fw::recolourByLimits(data_.y, low, high, colours);
    chart_->setPointColours(colours);
    // The table is refreshed after the chart, when a hook is set.
    if (hooks_.refreshTable) hooks_.refreshTable();
}

std::optional<QColor> LogGraphPanel::askColour(const QColor& current) {
    // When set, the hook replaces the colour dialog.
    const std::optional<QColor> c =
        hooks_.pickColour ? hooks_.pickColour(current)
                          : std::optional<QColor>(QColorDialog::getColor(current, this));
    // QColorDialog returns an invalid colour on cancel. That, or an empty optional from the hook,
    // gives nullopt.
    if (!c || !c->isValid()) return std::nullopt;
    return c;
}

void LogGraphPanel::changeColour(int which) {
    const QColor current = chart::colourOf(colours_.colours[static_cast<std::size_t>(which)]);
    const std::optional<QColor> picked = askColour(current);
    if (!picked) return;
    colours_.colours[static_cast<std::size_t>(which)] = chart::colourValue(*picked);
    // Only the changed entry is stored.
    if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr)
        colours_.storeColour(*ini, which);
    applyColours();
    // The timer is restarted, so the points are recoloured 5 s later.
    recolourTimer_->start();
}

void LogGraphPanel::applyColours() {
    for (int k = 0; k < 5; ++k)
        paintSwatch(colourButtons_[k],
                    chart::colourOf(colours_.colours[static_cast<std::size_t>(k)]));
    // Stored shade styles pass through shadeStyle before becoming combo indices.
    lowShadeStyle_->setCurrentIndex(static_cast<int>(shadeStyle(colours_.lowShadeStyle)));
    highShadeStyle_->setCurrentIndex(static_cast<int>(shadeStyle(colours_.highShadeStyle)));
    chart_->setLogColours(colours_);
}

void LogGraphPanel::shadeStyleChanged(bool high, int index) {
    (high ? colours_.highShadeStyle : colours_.lowShadeStyle) = index;
    if (IniFile* ini = hooks_.settings ? hooks_.settings() : nullptr) colours_.storeStyles(*ini);
    chart_->setLogColours(colours_);
    recolourTimer_->start();
}

void LogGraphPanel::threeDToggled(bool on) {
    {
        // The block keeps percentChanged from running. The depth starts at 10 when 3D turns on,
        // and the width goes back to 1 when it turns off.
        const QSignalBlocker block(percent_);
        percent_->setValue(on ? 10 : 1);
    }
    chart_->setLineWidth(1);
    chart_->set3D(on, percent_->value());
    // percent_ is saved here as well, because its own signal was blocked.
    persist(show3D_);
    persist(percent_);
}

void LogGraphPanel::percentChanged(int value) {
    // The same value goes to the depth in 3D and to the line width otherwise.
    if (show3D_->isChecked())
        chart_->set3D(true, value);
    else
        chart_->setLineWidth(value);
    persist(percent_);
}

void LogGraphPanel::runHaccp(HaccpTest test) {
    std::vector<PointColour> colours = chart_->pointColours();
    // The current colours are kept and fitted to the series length: missing points become Normal
    // and extra ones are dropped.
    colours.resize(data_.y.size(), PointColour::Normal);
    applyHaccpTest(data_, test, colours);
    chart_->setPointColours(colours);
}

void LogGraphPanel::runAnalysis(AnalysisType type) {
    if (hooks_.runAnalysis) hooks_.runAnalysis(type, data_.haccp);
}

void LogGraphPanel::copyChart(QCustomPlot& plot) {
    // The plot is rendered at its current size and placed on the system clipboard as a pixmap.
    QApplication::clipboard()->setPixmap(plot.toPixmap());
}

void LogGraphPanel::graphToFile() {
    const QString filter = "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)";
    // The dialog opens on graph.png in the working directory.
    const QString start = QDir::current().filePath("graph.png");
    const QString name =
        hooks_.saveFile ? hooks_.saveFile(start, filter)
                        : QFileDialog::getSaveFileName(this, tx("Graph to file", "RSGraphToFile"),
                                                       start, filter);
    // An empty name means the save dialog was cancelled.
    if (name.isEmpty()) return;
    std::string error;
    // The output is never smaller than 640x400: a 500x300 chart is saved at 640x400, and a 900x300
    // chart at 900x400.
    const int w = std::max(chart_->width(), 640), h = std::max(chart_->height(), 400);
    // The details in error are not shown. The message names only the file, and only when tellError
    // is set.
    if (!chart_->saveGraph(fsPath(name), w, h, error) && hooks_.tellError)
        hooks_.tellError(tx("Failed to save. Ensure the filename is valid and you have write "
                            "access to the location: ",
                            "RSFailedSaveTable") +
                         name);
}

QString LogGraphPanel::xText(double x) const {
    switch (data_.timeFormat) {
    case TimeFormat::Absolute:
        return qs(formatDateTime(options_.absoluteTimeFormat, x));
    case TimeFormat::Relative:
        // Relative times have up to 10 significant digits and a " min" suffix: 12.5 becomes "12.5
        // min". Offsets are the bare number.
        return QString::number(x, 'g', 10) + " min";
    case TimeFormat::Offset:
        return QString::number(x, 'g', 10);
    }
    // Reached only for a timeFormat outside the three cases, which gives empty text.
    return {};
}

void LogGraphPanel::cursorMoved(double x, double y) {
    const QString yText = tx("Y", "RSY ") + ": " + number2(y);
    const QString xLabel = tx("X", "RSX ") + ": " + xText(x);
    // The Y reading goes to the labels named xValueText and the X reading to those named
    // yValueText, in the toolbar and in the strip alike.
    xValueText_->setText(yText);
    xValueText2_->setText(yText);
    yValueText_->setText(xLabel);
    yValueText2_->setText(xLabel);
}

void LogGraphPanel::placeTag(double x, double y) {
    // The flag is cleared first, so one Add click places exactly one tag.
    addTag_ = false;
    GraphTag tag;
    tag.x = x;
    tag.y = y;
    // With x giving "12.5 min", y 3.14159 and caption "door", the tag reads "12.5 min: 3.14 door".
    tag.caption = (xText(x) + ": " + number2(y) + " " + tagCaption_->text()).toStdString();
    tag.fontName = tagFont_->currentFont().family().toStdString();
    // The size is stored negated: a spin box value of 8 is saved as -8.
    tag.fontSize = -tagFontSize_->value();
    tag.fontColour = chart::colourValue(tagColourValue_);
    tags_.add(std::move(tag));
    redrawTags();
}

void LogGraphPanel::redrawTags() {
    chart_->setTags(tags_.tags(), tagsShowUser_->isChecked(), tagColourValue_);
}

int LogGraphPanel::rowAtOrAfter(double time) const {
    const ReadingsTable* table = hooks_.table ? hooks_.table() : nullptr;
    // Without a table, or when times are not absolute, no row can match and the result is -1.
    if (!table || options_.timeFormat != TimeFormat::Absolute) return -1;
    const DateTimePattern pattern(options_.absoluteTimeFormat);
    // Whole seconds: the table's times are as precise as their format.
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto t = pattern.parse(table->cell(r, 0));
        // The first row whose time is no earlier than half a second (0.5/86400 of a day) before
        // the given time wins. Rows whose text does not parse are skipped.
        if (t && *t >= time - 0.5 / 86400) return r;
    }
    return -1;
}

void LogGraphPanel::pressed(QPoint at, double x, double y) {
    // A press outside the plot area also cancels a pending Add.
    if (!chart_->insidePlot(at)) {
        addTag_ = false;
        return;
    }
    // Only a date-time axis selects rows or takes tags.
    if (data_.timeFormat != TimeFormat::Absolute) return;
    if (addTag_) placeTag(x, y);
    if (analysePanel_->isVisible()) xValueText3_->setText(tx("From", "RSFrom") + ": " + xText(x));
    // The row is kept for released, which uses it as one end of the range.
    pressedRow_ = rowAtOrAfter(x);
    if (pressedRow_ >= 0 && hooks_.selectRows) hooks_.selectRows(pressedRow_, pressedRow_);
}

void LogGraphPanel::released(QPoint, double x, double) {
    // A release starts an analysis only while the strip is visible.
    if (!analysePanel_->isVisible()) return;
    xValueText4_->setText(tx("To", "RSTo") + ": " + xText(x));
    if (data_.timeFormat != TimeFormat::Absolute || pressedRow_ < 0) return;
    int row = rowAtOrAfter(x);
    if (row < 0) return;
    // The ends are ordered, so dragging right to left selects the same rows as dragging left to
    // right.
    const int first = std::min(pressedRow_, row), last = std::max(pressedRow_, row);
    if (hooks_.selectRows) hooks_.selectRows(first, last);
    analyseRows(first, last);
}

void LogGraphPanel::showAnalysis(bool show) {
    analysePanel_->setVisible(show);
    // The strip is at least 76 px tall, or taller when its size hint asks for more.
    if (show) analysePanel_->setFixedHeight(std::max(76, analysePanel_->sizeHint().height()));
    analyseBtn_->setText(show ? tx("Hide Analysis", "RSHideAnalysis")
                              : tx("Show Analysis", "RSShowAnalysis"));
    // With the strip hidden, dragging always zooms. With it shown, chkZoom_ decides.
    chart_->setDragZoom(show ? chkZoom_->isChecked() : true);
}

void LogGraphPanel::analyseAll() {
    const ReadingsTable* table = hooks_.table ? hooks_.table() : nullptr;
    // An empty or missing table leaves the strip unchanged.
    if (table && table->rowCount() > 0) analyseRows(0, lastAnalysableRow(*table));
}

void LogGraphPanel::analyseRows(int first, int last) {
    const ReadingsTable* table = hooks_.table ? hooks_.table() : nullptr;
    if (!table) return;
    // The result is kept in statistics_, and showMission checks its count to decide whether to
    // redo the figures.
    statistics_ = tableStatistics(*table, options_, first, last, riProductType_);
    const Statistics& s = statistics_;
    countText_->setText(tx("Count", "RSCount") + ": " + QString::number(s.count));
    // Temperatures name their unit (raw counts have none).
    const QString unit = temperatureUnit(options_.tempFormat);
    auto number = [](double v) { return QString::fromStdString(formatStatistic(v)); };
    // Temperatures get their unit appended, and an empty unit leaves the bare number.
    auto degrees = [&](double v) { return unit.isEmpty() ? number(v) : number(v) + " " + unit; };
    minValue_->setText(tx("Min", "RSMin ") + ": " + degrees(s.min));
    maxValue_->setText(tx("Max", "RSMax") + ": " + degrees(s.max));
    avgText_->setText(tx("Avg", "RSAvg") + ": " + degrees(s.mean));
    mktText_->setText(tx("MKT", "RSMKT") + ": " + degrees(s.mkt));
    xValueText3_->setText(tx("From", "RSFrom") + ": " + qs(s.fromText));
    xValueText4_->setText(tx("To", "RSTo") + ": " + qs(s.toText));
    riTxt_->setText(tx("RI", "RSRI") + ": " + number(s.ri));
    // The ice-day text is only replaced when there are ice days, so otherwise the previous text
    // stays.
    if (s.iceDays > 0) icedaysTxt_->setText("Icedays: " + qs(formatIceDays(s.iceDays)));
    // With no skipped cells the text is cleared.
    skippedText_->setText(s.skipped > 0 ? tx("%1 cells skipped", "RSCellsSkipped").arg(s.skipped)
                                        : QString());
}

} // namespace fw::app
