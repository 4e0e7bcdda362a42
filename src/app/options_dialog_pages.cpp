// The nine pages of the options window, built from tables of control descriptions. Each row
// of a table is one control: its kind, name (the objectName; a control the form state keeps
// takes it from its entry in core/settings_keys.h, as the name is also its settings key),
// caption, range and default.
#include "app/form_state.h"
#include "app/options_dialog.h"
#include "app/qt_strings.h"
#include "thermochron/thermochron_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>
#include <span>

namespace fw::app {

namespace {

// Kinds of control a table row can describe. Heading, Note, Check and Radio carry their own
// caption and are laid out wide; Spin, Edit and Combo get a separate caption label in the column
// before them.
enum class K { Heading, Note, Check, Spin, Edit, Radio, Combo };

// One table row. Rows are written positionally, so a row that needs a hint must also spell out
// min, max, def, text, suffix and join before it. min and max matter only to Spin. def -1 on a
// Combo, as in the serial protocol row, leaves no item selected.
struct Ctl {
    K kind;
    const char* name;
    const char* caption;
    int min = 0;
    int max = 0;
    int def = 0;             // check box state, spin value, item index
    const char* text = "";   // edit text; radio and combo items separated by "|"
    const char* suffix = ""; // text after a spin box
    // When set, Rows::add starts no new row and places the control at the current column, right
    // after the previous control or its suffix.
    bool join = false;       // on the row of the control before it
    const char* hint = "";
};

// Splits a radio or combo item string on "|". For example, "Celsius|Fahrenheit|Raw" gives items 0,
// 1 and 2, the indexes that def selects and that number() reads back.
QStringList itemList(const char* items) {
    return QString::fromUtf8(items).split('|');
}

// A section heading: the panel's font, bold and scaled by 1.1. It is parented to `parent`, which
// may be null when column() reparents it later.
QLabel* heading(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.1);
    l->setFont(f);
    return l;
}

// Rows of label | control | suffix in one panel.
class Rows {
public:
    // Columns 0 to 2 hold caption, control and suffix at their natural widths. Column 3 takes the
    // spare width, and wide controls span all four.
    explicit Rows(QWidget* panel) : panel_(panel) {
        grid_ = new QGridLayout(panel);
        grid_->setColumnStretch(3, 1);
        grid_->setHorizontalSpacing(8);
        grid_->setVerticalSpacing(4);
    }

    QGridLayout* grid() const { return grid_; }
    int row() const { return row_; }

    // Tells each row whether the one after it joins, so a wide control can leave room. Example
    // from kMode: the download check box starts a row at column 0 and spans 1 column. The period
    // spin box has join set and no caption, so it goes in column 1, and its "hours" suffix goes in
    // column 2.
    void add(std::span<const Ctl> table) {
        for (std::size_t i = 0; i < table.size(); ++i)
            add(table[i], i + 1 < table.size() && table[i + 1].join);
    }

    // Returns the created widget so a caller can keep it, as buildSavePage does for the Location
    // edit.
    QWidget* add(const Ctl& c, bool nextJoins = false) {
        if (!c.join) {
            ++row_;
            col_ = 0;
        }
        const QString caption = QString::fromUtf8(c.caption);
        QWidget* w = nullptr;
        // Each enumerator has a case that sets w, so w is non-null after the switch.
        switch (c.kind) {
        case K::Heading:
            w = heading(caption, c.name, panel_);
            break;
        case K::Note:
            w = new QLabel(caption, panel_);
            break;
        case K::Check: {
            auto* b = new QCheckBox(caption, panel_);
            b->setChecked(c.def != 0);
            w = b;
            break;
        }
        case K::Radio: {
            auto* r = new RadioGroup(caption, panel_);
            r->setItems(itemList(c.text));
            r->setItemIndex(c.def);
            r->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
            w = r;
            break;
        }
        case K::Spin: {
            auto* s = new QSpinBox(panel_);
            // The range must be set before the value, because QSpinBox clamps the value to its
            // range. Its default range is 0 to 99, so setting the poll period's 100 first would
            // leave 99.
            s->setRange(c.min, c.max);
            s->setValue(c.def);
            w = s;
            break;
        }
        case K::Edit: {
            auto* e = new QLineEdit(QString::fromUtf8(c.text), panel_);
            e->setMinimumWidth(260);
            w = e;
            break;
        }
        case K::Combo: {
            auto* b = new QComboBox(panel_);
            b->addItems(itemList(c.text));
            // The items must exist before the index is set. An index of -1 clears the selection.
            b->setCurrentIndex(c.def);
            w = b;
            break;
        }
        }
        // The objectName is what flag(), number(), text() and the page builders' findChild calls
        // look up. Rows with an empty name get none.
        if (*c.name) w->setObjectName(c.name);
        if (*c.hint) w->setToolTip(QString::fromUtf8(c.hint));
        // A wide control fills the row by spanning columns 0 to 3. If the next row joins, it takes
        // only column 0, so the joined control can follow in column 1.
        const bool wide =
            c.kind == K::Heading || c.kind == K::Note || c.kind == K::Check || c.kind == K::Radio;
        if (wide) {
            grid_->addWidget(w, row_, col_, 1, nextJoins ? 1 : 4);
            col_ += nextJoins ? 1 : 4;
            return w;
        }
        // The caption label is named "Lbl" plus the control's name and made its buddy. hideNamed
        // lists labels by this pattern.
        if (!caption.isEmpty()) {
            auto* l = new QLabel(caption, panel_);
            l->setObjectName(QString("Lbl") + c.name);
            l->setBuddy(w);
            grid_->addWidget(l, row_, col_++);
        } else if (col_ == 0) {
            ++col_;
        }
        grid_->addWidget(w, row_, col_++);
        // The suffix label goes in the next column and is named "Lbl" plus the name plus "Suffix".
        if (*c.suffix) {
            auto* l = new QLabel(QString::fromUtf8(c.suffix), panel_);
            l->setObjectName(QString("Lbl") + c.name + "Suffix");
            grid_->addWidget(l, row_, col_++);
        }
        return w;
    }

    // A widget made by the caller, on a row of its own (or after the last one with join).
    void put(QWidget* w, bool join = false, int span = 1) {
        // Same row rule as add. Example: after the Location row (label in column 0, edit in column
        // 1), put(buttons, true) places the buttons in column 2.
        if (!join) {
            ++row_;
            col_ = 0;
        }
        grid_->addWidget(w, row_, col_, 1, span);
        col_ += span;
    }

private:
    QWidget* panel_;
    QGridLayout* grid_ = nullptr;
    // Starts at -1 so the first new row is row 0.
    int row_ = -1;
    int col_ = 0;
};

QFrame* panel(const char* name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    return f;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// A tab page whose contents scroll when the window is small.
QWidget* scrollPage(const char* name, QWidget* content) {
    // The content is built without a parent; setWidget hands it to the scroll area. Because the
    // area is widget-resizable, the content is stretched to the page width.
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // A page wider than the window scrolls rather than being cut at the right.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(content);
    v->addWidget(area);
    return page;
}

// Page contents: panels one under the other, pushed to the top.
QWidget* column(std::initializer_list<QWidget*> parts) {
    // Parts are built with null parents and adopted here. The trailing stretch keeps them at the
    // top of a tall page.
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    for (QWidget* p : parts) {
        p->setParent(content);
        v->addWidget(p);
    }
    v->addStretch(1);
    return content;
}

// Stops before Location, whose edit and buttons buildSavePage adds by hand before kSave2. The
// default format is item 0, "Number + Description".
constexpr Ctl kSave[] = {
    {K::Heading, "HdrSave", "Save for later recall"},
    {K::Note, "LblSavNote", "Results are saved as a \".sav\" file. This is the raw format."},
    {K::Combo, keyName(settings::files::FileFormat), "Filename format", 0, 0, 0,
     "Number + Description|Number + Request|Number only|Date + Description|Date + Request|"
     "Description + Number|Description Only|Description + Date|Description + Request|Request|"
     "Request + Date|Request + Description"},
};
// On download defaults to item 1, "Automatically save results". Confirm and the saved message
// default to checked, and the no-dialog save defaults to off. buildSavePage hides the three web
// rows and masks the password.
constexpr Ctl kSave2[] = {
    {K::Radio, keyName(settings::files::AutoSave), "On download", 0, 0, 1,
     "Don't do anything|Automatically save results|Ask to save results if not saved"},
    {K::Check, kSaveWithoutDialogKey, "Save downloads without the dialog", 0, 0, 0, "", "", false,
     "A download's results file is named by the filename format and saved in the data "
     "folder straight away; the status line and the file list show it."},
    {K::Check, kShowSavedMessageKey, "Show the \"Results saved\" message", 0, 0, 1, "", "", false,
     "After each save, a message names the file; the status line names it either way."},
    {K::Check, keyName(settings::files::ConfirmLocation), "Confirm before save", 0, 0, 1},
    {K::Edit, keyName(settings::mail::AutoEmail), "Automatically email"},
    {K::Edit, keyName(settings::mail::Server), "Mail server (smtp://HOST:PORT)"},
    {K::Edit, keyName(settings::mail::User), "Mail login"},
    {K::Edit, keyName(settings::mail::From), "Sender address"},
    {K::Check, keyName(settings::mail::Remember),
     "Remember the mail password in the desktop keyring"},
    {K::Edit, keyName(settings::program::WebUrlControl), "Web URL"},
    {K::Edit, keyName(settings::program::WebLoginControl), "Login Name"},
    {K::Edit, keyName(settings::program::WebPasswordControl), "Password"},
};

// The port ranges from -1 to 30, with 0 and -1 given meanings by the notes. "CommInfo" shows "-"
// until showAdapters fills it with the adapter list.
constexpr Ctl kComms[] = {
    {K::Heading, "HdrComms", "Communication port"},
    {K::Spin, keyName(settings::reader::Port), "Serial port", -1, 30, 0},
    {K::Note, "LblPortNote1",
     "The serial port the reader is plugged into (1 = /dev/ttyUSB0, else /dev/ttyS0)."},
    {K::Note, "LblPortNote2", "USB = Port 0."},
    {K::Note, "LblPortNote3", "Disable = Port -1."},
    {K::Note, "LblPortNote4", "Note: If the reader is not found then make sure that"},
    {K::Note, "LblPortNote5",
     "the adapter is in the list that \"Show adapters\" gives, and you may open it."},
    {K::Note, "CommInfo", "-"},
};
// Both radio groups default to item 0. The automatic download check box and its period spin box
// share one row through join.
constexpr Ctl kMode[] = {
    {K::Radio, keyName(settings::reader::ModeSettings), "Reading mode", 0, 0, 0,
     "Offline monitoring (read one at a time)|Online monitoring (display list)"},
    {K::Note, "LblModeNote1", "Determines if the software only reads one sensor at a time"},
    {K::Note, "LblModeNote2", " (default) or will have a number permanently connected (online)."},
    {K::Radio, keyName(settings::reader::ListSettings), "List view", 0, 0, 0,
     "Normal|Always on top"},
    {K::Check, keyName(settings::reader::AutomaticDownload), "Automatically download every"},
    {K::Spin, keyName(settings::reader::AutomaticDownloadPeriod), "", 0, 255, 0, "", "hours", true},
    {K::Spin, keyName(settings::reader::PollBusPeriod), "Poll bus every", 0, 65535, 100, "",
     "seconds"},
};
// A single-item radio group, so its index is 0. Fast download defaults to off.
constexpr Ctl kType[] = {
    {K::Radio, keyName(settings::reader::LoggerType), "Reader type", 0, 0, 0, "Thermochron"},
    {K::Check, keyName(settings::reader::FastDownload), "Enable fast download"},
};
// Fast scan is 5 to 100 ms with default 5, and slow scan is 100 to 10000 ms with default 1000.
// buildCommsPage hides the slow scan spin box.
constexpr Ctl kThermochron[] = {
    {K::Spin, keyName(settings::reader::FastScan), "Fast scan rate (msec)", 5, 100, 5},
    {K::Spin, keyName(settings::reader::SlowScan), "Slow scan rate (msec)", 100, 10000, 1000},
};
// The high address joins the low one with no caption. The low spin box sits in column 1, so the
// high one lands in column 2. Both range from 1 to 255 with default 1.
constexpr Ctl kSerial[] = {
    {K::Spin, keyName(settings::reader::LowAddress), "Address Range", 1, 255, 1},
    {K::Spin, keyName(settings::reader::HighAddress), "", 1, 255, 1, "", "", true},
    {K::Spin, keyName(settings::reader::SerialTimeout), "Timeout", 100, 10000, 100},
    {K::Combo, keyName(settings::reader::SerialProtocol), "Serial protocol", 0, 0, -1,
     "Morvane|Tellwise|Escort|Texmate|Logtag"},
    {K::Edit, keyName(settings::reader::EscortLibrary), "Escort library", 0, 0, 0,
     "libescortapi.so", "", false,
     "A bare name is looked for beside the program, then on the library path"},
};

// Defaults shared with decoding are set afterwards from ThermochronOptions (setFrom).
constexpr Ctl kTemperature[] = {
    {K::Heading, "HdrTemperature", "Temperature readings"},
    {K::Radio, keyName(settings::display::TempFormat), "Temperature readings", 0, 0, 0,
     "Celsius|Fahrenheit|Raw"},
    {K::Radio, keyName(settings::display::ShowUnits), "Include units", 0, 0, 0,
     "No (Hide)|Yes (Show)"},
    {K::Edit, keyName(settings::display::UnitText), ""},
    {K::Check, keyName(settings::display::Calibrate), "Show calibrated values if possible"},
    {K::Heading, "HdrCalibration", "Manual calibration"},
    {K::Check, keyName(settings::display::OffsetAllowed), "Allow offset to be stored in unit"},
};

// Ends after the absolute format edit so buildTimePage can put the Reset button on that row.
// kTime2 continues below it.
constexpr Ctl kTime[] = {
    {K::Heading, "HdrTimeFormat", "Time format"},
    {K::Edit, keyName(settings::display::AbsoluteTimeFormat), "Absolute format"},
};
// Item indexes match the header's formats: time 0 absolute, 1 relative, 2 offset; histogram 0
// count, 1 duration, 2 percentage.
constexpr Ctl kTime2[] = {
    {K::Radio, keyName(settings::display::TimeFormat), "Time format", 0, 0, 0,
     "Absolute time  (date and time)|Relative time   (minutes since start)|Offset  (sample "
     "number)"},
    {K::Heading, "HdrHistogramFormat", "Histogram format"},
    {K::Radio, keyName(settings::display::HistogramFormat), "Histogram format", 0, 0, 0,
     "Count  (number of samples)|Duration (number x sample rate)|Percentage (number / total x "
     "100)"},
};

// Settings and Setup default to shown, and Profile, Histogram and Alarms to hidden.
constexpr Ctl kTabs[] = {
    {K::Heading, "HdrTabs", "Display tabs"},
    {K::Check, keyName(settings::reader::ShowSettings), "Settings", 0, 0, 1},
    {K::Check, keyName(settings::display::ShowProfile), "Profile"},
    {K::Check, keyName(settings::display::ShowHistogram), "Histogram"},
    {K::Check, keyName(settings::display::ShowAlarms), "Alarms"},
    {K::Check, keyName(settings::display::ShowSetup), "Setup", 0, 0, 1},
};

// The style combo starts with one item at index 0. buildStylePage appends the installed styles
// after it, and index 0 always stands for the start-up style.
constexpr Ctl kStyle[] = {
    {K::Check, keyName(settings::display::UseSystemColours), "Use the system's standard colours", 0,
     0, 1},
    {K::Combo, keyName(settings::display::Style), "Style", 0, 0, 0, "System style"},
};

// Split around the database file field and the Memory Usage button, which buildAdvancedPage places
// between this table and kAdvanced2.
constexpr Ctl kAdvancedMemory[] = {
    {K::Heading, "HdrMemory", "Memory format"},
    {K::Check, keyName(settings::database::Use), "Use Database"},
};
constexpr Ctl kAdvanced2[] = {
    {K::Edit, keyName(settings::database::CustomerTable), "Customer Table"},
    {K::Heading, "HdrInternational", "International settings"},
    {K::Combo, keyName(settings::reader::Language), "Language", 0, 0, 0,
     "English|Portuguese|French|Spanish|Italian"},
    {K::Heading, "HdrLogHeading", "Log heading"},
    {K::Check, keyName(settings::display::LogFixed), "Fixed text"},
    {K::Check, keyName(settings::display::LogDescription), "Description (field 1)"},
    {K::Edit, keyName(settings::display::LogFixedText), ""},
};
// All three start unchecked. buildAdvancedPage disables them until the security Enable button's
// handler runs.
constexpr Ctl kSecurity[] = {
    {K::Check, keyName(settings::reader::HideFastStart), "Hide Fast Start Menu"},
    {K::Check, keyName(settings::reader::DisableSettingChanges), "Don't allow setting changes"},
    {K::Check, keyName(settings::reader::DisableStart), "Disable start/end buttons"},
};

// Start defaults to 100 and end to 40, within -40 to 150. The direction check box is checked and
// disabled by buildTimeAnalysisPage.
constexpr Ctl kTimeAnalysis[] = {
    {K::Spin, keyName(settings::analysis::StartTemperatureControl), "Start Temperature", -40, 150,
     100},
    {K::Spin, keyName(settings::analysis::EndTemperatureControl), "End Temperature", -40, 150, 40},
    {K::Check, keyName(settings::analysis::DirectionUpControl), "Start direction up", 0, 0, 1},
};

// buildHarvexPage hides this page's heading, so the notes come first.
constexpr Ctl kHarvex[] = {
    {K::Heading, "HdrHarvex", "Harvex Communication Port"},
    {K::Note, "LblHarvexNote1", "The Harvex is a hand held device ideal for downloading"},
    {K::Note, "LblHarvexNote2", "results when a PC can not be present. "},
    {K::Spin, keyName(settings::reader::HarvexPort), "Serial port", 0, 40, 0},
    {K::Note, "LblHarvexNote3", "The serial port that Harvex is plugged into."},
};

// findChild searches all descendants by objectName and hides only the first match. A name with no
// widget is skipped.
void hideNamed(QWidget* parent, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (auto* w = parent->findChild<QWidget*>(n)) w->hide();
}

} // namespace

// The tab order has to match the Page enum (PageSave 0 through PageHarvex 8), since page indexes
// are tab indexes. `options` must exist before this runs.
void OptionsDialog::buildPages() {
    options->addTab(buildSavePage(), "Save to...");
    options->addTab(buildCommsPage(), "Comms");
    options->addTab(buildTemperaturePage(), "Temperature");
    options->addTab(buildTimePage(), "Time");
    options->addTab(buildTabsPage(), "Tabs");
    options->addTab(buildStylePage(), "Style");
    options->addTab(buildAdvancedPage(), "Advanced");
    options->addTab(buildTimeAnalysisPage(), "Time Analysis");
    options->addTab(buildHarvexPage(), "Harvex");
}

// Rows go in this order: kSave, then Location with its buttons on the same row, then kSave2. The
// Edit kind always creates a QLineEdit, which matches the cast.
QWidget* OptionsDialog::buildSavePage() {
    QFrame* p = panel("PnlSave", nullptr);
    Rows rows(p);
    rows.add(kSave);
    // Location with its folder, Test and Explore buttons.
    location = static_cast<QLineEdit*>(
        rows.add({K::Edit, keyName(settings::files::Location), "Location"}));
    location->setMinimumWidth(340);
    auto* buttons = new QWidget(p);
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    QPushButton* folder = button("...", "BtnLocation", buttons);
    folder->setToolTip("Choose the save location");
    folder->setAccessibleName("Choose the save location");
    QPushButton* test = button("Test", "BtnTest", buttons);
    QPushButton* explore = button("Explore", "BtnExplore", buttons);
    for (QPushButton* b : {folder, test, explore})
        h->addWidget(b);
    // Joins the Location row, so the buttons sit in column 2, right of the edit.
    rows.put(buttons, true);
    rows.add(kSave2);
    // Hides the web URL, login and password edits together with their caption labels.
    hideNamed(p, {keyName(settings::program::WebUrlControl),
                  keyName(settings::program::WebLoginControl),
                  keyName(settings::program::WebPasswordControl), "LblWebURL", "LblWebLogin",
                  "LblWebPassword"});
    // A password: never shown, and so never stored by the form state.
    p->findChild<QLineEdit*>(keyName(settings::program::WebPasswordControl))
        ->setEchoMode(QLineEdit::Password);
    // The three buttons act through the public handlers, which also work without the window being
    // shown.
    connect(folder, &QPushButton::clicked, this, &OptionsDialog::displayLocationForm);
    connect(test, &QPushButton::clicked, this, &OptionsDialog::testLocation);
    connect(explore, &QPushButton::clicked, this, &OptionsDialog::exploreLocation);
    return scrollPage("TabSaveOptions", column({p}));
}

// Two equal columns: port and mode on the left, type and serial on the right.
QWidget* OptionsDialog::buildCommsPage() {
    QFrame* port = panel("PnlPort", nullptr);
    Rows rows(port);
    rows.add(kComms);
    QPushButton* devices = button("Show adapters", "BtnDeviceManager", port);
    btnShowAdvanced = button("Show advanced settings", "BtnShowAdvanced", port);
    btnShowAdvanced->setProperty("tag", 0);
    // Show adapters starts a row at column 0. The advanced button joins it at column 1, spanning 2
    // columns.
    rows.put(devices);
    rows.put(btnShowAdvanced, true, 2);
    connect(devices, &QPushButton::clicked, this, &OptionsDialog::showAdapters);
    connect(btnShowAdvanced, &QPushButton::clicked, this, &OptionsDialog::toggleAdvanced);

    QFrame* mode = panel("PnlMode", nullptr);
    // A temporary Rows is enough because its grid belongs to the panel. The same holds for the
    // other one-line Rows below.
    Rows(mode).add(kMode);
    QFrame* type = panel("PnlType", nullptr);
    Rows typeRows(type);
    typeRows.add(kType);
    // A child of the type panel with its own grid, placed under the type rows across all four
    // columns. Zero margins keep its labels aligned with the rows above.
    QFrame* thermochronPanel = panel("PnlThermocron", type);
    Rows(thermochronPanel).add(kThermochron);
    thermochronPanel->layout()->setContentsMargins(0, 0, 0, 0);
    typeRows.put(thermochronPanel, false, 4);
    hideNamed(thermochronPanel, {keyName(settings::reader::SlowScan), "LblSScan"});
    QFrame* serial = panel("PnlSerial", nullptr);
    Rows(serial).add(kSerial);

    // Each column gets stretch 1, and its own margins are cleared so the page margin alone
    // applies.
    auto* content = new QWidget;
    auto* cols = new QHBoxLayout(content);
    QWidget* left = column({port, heading("Mode", "HdrMode", nullptr), mode});
    QWidget* right = column({heading("Type", "HdrType", nullptr), type,
                             heading("Serial information", "HdrSerial", nullptr), serial});
    cols->addWidget(left, 1);
    cols->addWidget(right, 1);
    for (QWidget* c : {left, right})
        c->layout()->setContentsMargins(0, 0, 0, 0);
    return scrollPage("TabCommsOptions", content);
}

QWidget* OptionsDialog::buildTemperaturePage() {
    QFrame* p = panel("PnlTemperature", nullptr);
    Rows(p).add(kTemperature);
    // Looked up after the table builds it. It stays null if no control has that name.
    optTempFormat = p->findChild<RadioGroup*>(keyName(settings::display::TempFormat));
    return scrollPage("TabTemperature", column({p}));
}

QWidget* OptionsDialog::buildTimePage() {
    QFrame* p = panel("PnlTime", nullptr);
    Rows rows(p);
    rows.add(kTime);
    // Joins the absolute format row, landing in column 2 after the edit.
    QPushButton* reset = button("Reset", "BtnResetTimeFormat", p);
    rows.put(reset, true);
    rows.add(kTime2);
    connect(reset, &QPushButton::clicked, this, &OptionsDialog::resetTimeFormat);
    optTimeFormat = p->findChild<RadioGroup*>(keyName(settings::display::TimeFormat));
    optHistogramFormat = p->findChild<RadioGroup*>(keyName(settings::display::HistogramFormat));
    return scrollPage("TabTime", column({p}));
}

QWidget* OptionsDialog::buildTabsPage() {
    QFrame* p = panel("PnlTabs", nullptr);
    Rows(p).add(kTabs);
    return scrollPage("TabTabs", column({p}));
}

QWidget* OptionsDialog::buildStylePage() {
    QFrame* p = panel("PnlStyle", nullptr);
    Rows(p).add(kStyle);
    cbStyles = p->findChild<QComboBox*>(keyName(settings::display::Style));
    // Item 0 is the style the desktop gave the program at start; the named styles follow,
    // each once.
    systemStyle_ = QApplication::style() ? QApplication::style()->name() : QString();
    // MatchFixedString compares without case, so each installed style is listed once.
    for (const QString& name : QStyleFactory::keys())
        if (cbStyles->findText(name, Qt::MatchFixedString) < 0) cbStyles->addItem(name);
    // activated fires only on a user's choice, so a selection set while loading applies no style.
    // Index 0 maps to the start-up style, and an empty name does nothing. Without an environment
    // hook, only a name that QStyleFactory knows is applied.
    connect(cbStyles, &QComboBox::activated, this, [this] {
        const QString name = cbStyles->currentIndex() == 0 ? systemStyle_ : cbStyles->currentText();
        if (name.isEmpty()) return;
        if (env_.applyStyle)
            env_.applyStyle(name);
        else if (QStyleFactory::keys().contains(name, Qt::CaseInsensitive))
            QApplication::setStyle(name);
    });
    return scrollPage("TabStyle", column({p}));
}

QWidget* OptionsDialog::buildAdvancedPage() {
    QFrame* p = panel("PnlAdvanced", nullptr);
    Rows rows(p);
    rows.add(kAdvancedMemory);
    // Built by hand, not from a table. Its caption label starts a row, and the field joins it at
    // column 1 across 2 columns.
    databaseName = new FileOpenEdit(p);
    databaseName->setObjectName(keyName(settings::database::Name));
    databaseName->setFilter("Database (*.db *.sqlite *.mdb);;All (*)");
    auto* dbLabel = new QLabel("Database", p);
    dbLabel->setObjectName("LblDatabaseName");
    dbLabel->setBuddy(databaseName->edit());
    rows.put(dbLabel);
    rows.put(databaseName, true, 2);
    QPushButton* memory = button("Memory Usage", "BtnMemoryUsage", p);
    rows.put(memory);
    rows.add(kAdvanced2);
    // Customer table and its label are hidden but still loaded and saved like any named control.
    hideNamed(p, {keyName(settings::database::CustomerTable), "LblCustomerTable"});
    connect(memory, &QPushButton::clicked, this, [this] { showOther(env_.showMemoryUsage); });

    QFrame* security = panel("PnlSecurity", nullptr);
    Rows sec(security);
    sec.add(kSecurity);
    QPushButton* enable = button("Enable", "EnableSecurityBtn", security);
    changePasswordBtn = button("Change Password", "ChangePasswordBtn", security);
    sec.put(enable);
    sec.put(changePasswordBtn, true);
    // Shown only once security is enabled. The three check boxes are disabled until then; their
    // names come from kSecurity, so the lookups find them.
    changePasswordBtn->hide();
    for (const char* n : {keyName(settings::reader::HideFastStart),
                          keyName(settings::reader::DisableSettingChanges),
                          keyName(settings::reader::DisableStart)})
        security->findChild<QWidget*>(n)->setEnabled(false);
    connect(enable, &QPushButton::clicked, this, &OptionsDialog::changeSecurity);
    connect(changePasswordBtn, &QPushButton::clicked, this,
            [this] { showOther(env_.showChangePassword); });
    return scrollPage("TabAdvanced",
                      column({p, heading("Security", "HdrSecurity", nullptr), security}));
}

// One panel of start, end and direction settings, above four stage panels laid out two by two.
QWidget* OptionsDialog::buildTimeAnalysisPage() {
    QFrame* p = panel("PnlTimeAnalysis", nullptr);
    Rows(p).add(kTimeAnalysis);
    p->findChild<QWidget*>(keyName(settings::analysis::DirectionUpControl))->setEnabled(false);
    auto* stages = new QWidget;
    auto* grid = new QGridLayout(stages);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int n = 1; n <= 4; ++n) {
        QFrame* stage = panel("", stages);
        stage->setObjectName(QString("Stage%1").arg(n));
        stage->setFrameShape(QFrame::StyledPanel);
        Rows rows(stage);
        // Names must outlive the table rows only while they are added.
        const std::string use = settings::numbered(settings::analysis::UseControl, n);
        const std::string target = settings::numbered(settings::analysis::TargetControl, n);
        const std::string reach = settings::numbered(settings::analysis::ReachControl, n);
        const std::string hold = settings::numbered(settings::analysis::HoldControl, n);
        const std::string fail = settings::numbered(settings::analysis::FailControl, n);
        const std::string stop = settings::numbered(settings::analysis::StopControl, n);
        const QByteArray useCaption = QByteArray("Use Stage ") + QByteArray::number(n);
        // Stage 1 defaults to used and the others to unused. The stop temperature defaults to 80
        // for stage 1 and 100 for the others.
        const Ctl table[] = {
            {K::Check, use.c_str(), useCaption.constData(), 0, 0, n == 1 ? 1 : 0},
            {K::Spin, target.c_str(), "Target Temperature", -40, 150, 134},
            {K::Spin, reach.c_str(), "Time to reach target (sec)", 0, 65535, 0, "", "", false,
             "The time allowed to reach the target temperature. 0 = Disabled."},
            {K::Spin, hold.c_str(), "Time to hold target (sec)", 0, 65535, 180},
            {K::Spin, fail.c_str(), "Fail Temperature ", -40, 150, 140, "", "", false,
             "Overshoot temperature at which it is deemed a failure."},
            {K::Spin, stop.c_str(), "Stop Temperature", -40, 150, n == 1 ? 80 : 100, "", "", false,
             "Temperature at which the analysis has been determined to have stopped."},
        };
        rows.add(table);
        // Tags 1 to 6 follow the table order: Use, Target, Reach, Hold, Fail, Stop. The count 6
        // must match the table's length.
        for (int i = 0; i < 6; ++i)
            stage->findChild<QWidget*>(table[i].name)->setProperty("tag", i + 1);
        // Stage 1's Use stays checked and cannot be cleared.
        if (n == 1) stage->findChild<QWidget*>(use.c_str())->setEnabled(false);
        // Stage n goes to row (n-1)/2 and column (n-1)%2: stages 1 and 2 on top, 3 and 4 below.
        grid->addWidget(stage, (n - 1) / 2, (n - 1) % 2);
    }
    return scrollPage("TabTimeAnalysis", column({p, stages}));
}

QWidget* OptionsDialog::buildHarvexPage() {
    QFrame* p = panel("PnlHarvex", nullptr);
    Rows(p).add(kHarvex);
    // Only the heading is hidden; the port spin box and notes stay visible.
    hideNamed(p, {"HdrHarvex"});
    return scrollPage("TabHarvex", column({p}));
}

} // namespace fw::app
