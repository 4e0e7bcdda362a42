/*
 * Edits the description slots in slots_ through one grid row of widgets per slot. fillLines copies
 * slots into the widgets and copyLines copies the widgets back, and every button that reads or
 * writes the structure calls one of them first, so the two stay in step. "Make string" and "Load
 * from string" use the slots' string form through ask_. Save checks the byte count against
 * DescriptionSlots::UserMemoryLimit, then writes the string to the settings file and accepts. ask_
 * and tell_ may be passed in; when they are empty, Qt dialogs stand in for them.
 */
#include "app/memory_usage_dialog.h"

#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fw::app {

namespace {} // namespace

MemoryUsageDialog::MemoryUsageDialog(const DescriptionSlots& structure, IniFile* settings,
                                     TextAsk ask, Tell tell, QWidget* parent)
    : QDialog(parent), slots_(structure), settings_(settings), ask_(std::move(ask)),
      tell_(std::move(tell)) {
    setObjectName("FrmMemoryUsage");
    setWindowTitle(tx("Memory Usage", "RSMemoryUsage"));
    // Cancelling the default text prompt gives std::nullopt rather than an empty string, so
    // callers can tell cancel apart from an empty answer.
    if (!ask_)
        ask_ = [this](const QString& title, const QString& prompt, const QString& text) {
            bool ok = false;
            const QString answer =
                QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
            return ok ? std::optional<QString>(answer) : std::nullopt;
        };
    if (!tell_)
        tell_ = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QString headings[] = {tx("Use", "RSUse"),
                                tx("Print", "RSPrint"),
                                tx("Title", "RSTitle"),
                                tx("Type", "RSType"),
                                tx("Text length", "RSTextLength"),
                                tx("Database Field", "RSDatabaseField"),
                                tx("Customer Tbl", "RSCustomerTbl")};
    // Headings start at column 1 because column 0 holds each row's slot number.
    for (int c = 0; c < 7; ++c)
        grid->addWidget(new QLabel("<b>" + headings[c] + "</b>", this), 0, c + 1);
    // Rows and object names count from 1 while lines_ counts from 0: slot index 0 gets the widgets
    // "Use1", "Title1" and so on, in grid row 1.
    for (int i = 0; i < DescriptionSlots::SlotCount; ++i) {
        const QString n = QString::number(i + 1);
        Line& l = lines_[size_t(i)];
        l.use = named(new QCheckBox(this), "Use" + n);
        l.print = named(new QCheckBox(this), "Print" + n);
        l.title = named(new QLineEdit(this), "Title" + n);
        l.type = named(new QComboBox(this), "Type" + n);
        // The item order is the slot type: copyLines stores currentIndex() as slotType and
        // fillLines selects slotType as the index, so reordering these items changes what gets
        // saved.
        l.type->addItems({tx("Text", "RSTypeText"), tx("Date (not supported yet)", "RSTypeDate"),
                          tx("Integer (not supported yet)", "RSTypeInteger"),
                          tx("List (not supported yet)", "RSTypeList")});
        l.length = named(new QSpinBox(this), "Length" + n);
        // fillLines clamps stored sizes into this range. A size above MaxTextLength shows as
        // MaxTextLength, and copyLines then writes that clamped value back.
        l.length->setRange(0, MaxTextLength);
        l.field = named(new QLineEdit(this), "Field" + n);
        l.customer = named(new QCheckBox(this), "Customer" + n);
        grid->addWidget(new QLabel(n, this), i + 1, 0);
        QWidget* row[] = {l.use, l.print, l.title, l.type, l.length, l.field, l.customer};
        for (int c = 0; c < 7; ++c)
            grid->addWidget(row[c], i + 1, c + 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    struct Button {
        const char* name;
        QString text;
        std::function<void()> run;
    };
    const Button list[] = {
        {"MakeStringBtn", tx("Make string", "RSMakeString"), [this] { makeString(); }},
        {"LoadStringBtn", tx("Load from string", "RSLoadFromString"), [this] { loadFromString(); }},
        {"Default2Btn", tx("Default 2", "RSDefault2"), [this] { loadDefault2(); }},
        {"SaveBtn", tx("Save", "RSSaveStructure"), [this] { save(); }},
        {"CancelBtn", tx("Cancel", "RSCancel"), [this] { reject(); }},
    };
    for (const Button& b : list) {
        auto* button = named(new QPushButton(b.text, this), b.name);
        // Each button runs its entry's lambda.
        connect(button, &QPushButton::clicked, this, b.run);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Runs last, once every row's widgets exist, because fillLines writes into all of them.
    fillLines();
}

void MemoryUsageDialog::fillLines() {
    for (int i = 0; i < DescriptionSlots::SlotCount; ++i) {
        // slot() is indexed from 1, matching the row numbers.
        const DescriptionSlot& s = slots_.slot(i + 1);
        Line& l = lines_[size_t(i)];
        l.use->setChecked(s.inUse());
        l.print->setChecked(s.print);
        l.title->setText(QString::fromStdString(s.description));
        // A slot not in use shows the first type with Use unticked, so its stored type is not
        // displayed.
        l.type->setCurrentIndex(s.inUse() ? s.slotType : 0);
        l.length->setValue(std::clamp(int(s.size), 0, MaxTextLength));
        l.field->setText(QString::fromStdString(s.field));
        l.customer->setChecked(s.custTbl);
    }
}

void MemoryUsageDialog::copyLines() {
    for (int i = 0; i < DescriptionSlots::SlotCount; ++i) {
        DescriptionSlot& s = slots_.slot(i + 1);
        const Line& l = lines_[size_t(i)];
        // An unticked Use writes slot_type::NotUsed whatever type is selected, but the other
        // fields are still copied for unused slots.
        s.slotType = l.use->isChecked() ? l.type->currentIndex() : slot_type::NotUsed;
        s.print = l.print->isChecked();
        s.description = l.title->text().toStdString();
        s.size = l.length->value();
        s.field = l.field->text().toStdString();
        s.custTbl = l.customer->isChecked();
    }
}

void MemoryUsageDialog::makeString() {
    // The widgets are copied back first, so the string includes edits that have not been saved
    // yet.
    copyLines();
    // The answer is discarded; the prompt only shows the string, prefilled so it can be copied.
    ask_(tx("Memory usage string", "RSMemoryUsageString"), tx("Export string", "RSExportString"),
         QString::fromStdString(slots_.slotsToString()));
}

void MemoryUsageDialog::loadFromString() {
    // Cancelled or empty: every slot not in use (only the kind changes).
    const QString answer = ask_(tx("Memory usage string", "RSMemoryUsageString"),
                                tx("Import string", "RSImportString"), QString())
                               .value_or(QString());
    std::string error;
    // On a parse failure the error text is shown and the rows are not refilled, so the grid keeps
    // its earlier contents.
    if (!slots_.stringToSlots(answer.toStdString(), &error)) {
        tell_(QString::fromStdString(error));
        return;
    }
    fillLines();
}

void MemoryUsageDialog::loadDefault2() {
    // The defaults replace the slots and are redrawn at once; edits made in the rows since the
    // last copy are lost.
    slots_.loadDefault2();
    fillLines();
}

bool MemoryUsageDialog::save() {
    copyLines();
    // The size is counted after copyLines, so it reflects the rows as they stand now.
    const int bytes = slots_.getNumberBytes();
    // When the structure is too large, the message gives the limit as %1 and the count as %2, save
    // returns false and the dialog stays open for more edits.
    if (bytes > DescriptionSlots::UserMemoryLimit) {
        tell_(tx("Memory structure too large. Shorten or drop fields.", "RSStructureTooLarge") +
              ' ' +
              tx("The descriptions may take at most %1 bytes; these take %2.", "RSStructureLimit")
                  .arg(DescriptionSlots::UserMemoryLimit)
                  .arg(bytes));
        return false;
    }
    // Without a settings file the dialog is still accepted; only the write is skipped.
    if (settings_) {
        writeIniString(settings::display::MemoryStructure, settings_, slots_.slotsToString());
        settings_->save();
    }
    accept();
    return true;
}

} // namespace fw::app
