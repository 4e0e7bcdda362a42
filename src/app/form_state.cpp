/*
 * Saves a window's controls to the settings section FormControl and reads them back, walking the
 * widget tree from the given control. The walk sorts each widget by its exact class into a Kind:
 * containers only pass the walk on to their child widgets, value controls store one key under
 * their objectName, and all other widgets end the walk for that branch. Line edits whose echo mode
 * hides the text are never stored; any value found under their name is removed instead. The same
 * file also keeps single text fields in section Global, updated on every change, and implements
 * RadioGroup and FileEdit, the two custom controls the walk recognises.
 */
#include "app/form_state.h"

#include "app/range_slider.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <string>

namespace fw::app {

namespace {

enum class Kind {
    Skip,
    Container,
    CheckBox,
    SpinBox,
    LineEdit,
    RadioGroup,
    ComboBox,
    FileSaveEdit,
    Slider,
    RangeSlider
};

// The class name comes from the meta-object, so only the listed names match and a subclass falls
// through to Skip. This is how FileSaveEdit is stored while FileOpenEdit is not.
Kind kindOf(const QWidget* w) {
    const char* cls = w->metaObject()->className();
    struct Entry {
        const char* className;
        Kind kind;
    };
    static constexpr Entry kTable[] = {
        {"QCheckBox", Kind::CheckBox},       {"QSpinBox", Kind::SpinBox},
        {"QLineEdit", Kind::LineEdit},       {"fw::app::RadioGroup", Kind::RadioGroup},
        {"QComboBox", Kind::ComboBox},       {"fw::app::FileSaveEdit", Kind::FileSaveEdit},
        {"QSlider", Kind::Slider},           {"fw::app::RangeSlider", Kind::RangeSlider},
        {"QWidget", Kind::Container},        {"QFrame", Kind::Container},
        {"QScrollArea", Kind::Container},    {"QTabWidget", Kind::Container},
        {"QStackedWidget", Kind::Container},
    };
    // A linear scan is enough for the short table; the first equal name decides the kind.
    for (const Entry& e : kTable)
        if (std::strcmp(cls, e.className) == 0) return e.kind;
    // The top-level window is checked after the table so that a window whose class is not listed,
    // a dialog for example, is still walked as a container. Child windows never reach this point,
    // because both walks skip them before recursing.
    if (w->isWindow()) return Kind::Container; // the window the walk starts from
    return Kind::Skip;
}

std::string keyOf(const QWidget* w) {
    return w->objectName().toStdString();
}

// An edit that hides what is typed holds a secret: its text never goes to a settings file.
bool isSecret(const QLineEdit* edit) {
    return edit->echoMode() != QLineEdit::Normal;
}

// Removes a stored value (one an older version may have written in the clear).
void forget(std::string_view section, const std::string& key, IniFile* ini) {
    if (ini) {
        if (ini->removeKey(section, key)) ini->save();
        return;
    }
    // With no settings object, the program INI is opened here and saved only when a key was
    // actually removed, so nothing is written when there was nothing to forget.
    IniFile program(programIniPath());
    if (program.loaded() && program.removeKey(section, key)) program.save();
}

// Values go to memory; the walk saves the file once at its end (a null file: the program INI,
// written value by value).
void put(IniFile* ini, const std::string& key, const std::string& value) {
    if (ini)
        ini->setValue(settings::FormControl, key, value);
    else
        writeIniString(settings::FormControl, key, nullptr, value);
}

// Mirrors loadOne case by case; a key written here is read back there under the same name, and
// each RangeSlider writes its suffixed keys rather than a bare one.
void saveOne(QWidget* w, IniFile* ini) {
    const Kind kind = kindOf(w);
    if (kind == Kind::Skip) return;
    // Child windows are skipped, so a dialog owned by this window keeps its own state out of the
    // parent's keys.
    if (kind == Kind::Container) {
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) saveOne(cw, ini);
        return;
    }
    const std::string key = keyOf(w);
    // A control without an objectName would have no key, so it is neither saved nor loaded.
    if (key.empty()) return;
    auto num = [](int v) { return std::to_string(v); };
    switch (kind) {
    case Kind::CheckBox:
        // Booleans are stored as "1" or "0", which readIniBool reads back on load.
        put(ini, key, static_cast<QCheckBox*>(w)->isChecked() ? "1" : "0");
        break;
    case Kind::SpinBox:
        put(ini, key, num(static_cast<QSpinBox*>(w)->value()));
        break;
    case Kind::LineEdit:
        if (auto* e = static_cast<QLineEdit*>(w); isSecret(e))
            forget(settings::FormControl, key, ini);
        else
            put(ini, key, e->text().toStdString());
        break;
    case Kind::RadioGroup:
        // The index is the checked button's id, and -1 when no button is checked, so "none chosen"
        // survives a save and load.
        put(ini, key, num(static_cast<RadioGroup*>(w)->itemIndex()));
        break;
    case Kind::ComboBox:
        put(ini, key, num(static_cast<QComboBox*>(w)->currentIndex()));
        break;
    case Kind::FileSaveEdit:
        put(ini, key, static_cast<FileEdit*>(w)->fileName().toStdString());
        break;
    case Kind::Slider:
        put(ini, key, num(static_cast<QSlider*>(w)->value()));
        break;
    case Kind::RangeSlider: {
        auto* r = static_cast<RangeSlider*>(w);
        put(ini, settings::rangeKey(key, settings::RangeLeft), num(r->left()));
        put(ini, settings::rangeKey(key, settings::RangeRight), num(r->right()));
        put(ini, settings::rangeKey(key, settings::RangeLeft), num(r->left()));
        // What the counts count in, when the owner says (a model's scale).
        if (const QVariant model = r->property(kRangeModelProperty); model.isValid())
            put(ini, settings::rangeKey(key, settings::RangeModel), num(model.toInt()));
        break;
    }
    case Kind::Skip:
    case Kind::Container:
        break;
    }
}

// Each read passes the control's current value as the default, so a key missing from the file
// leaves that control as it was.
void loadOne(QWidget* w, IniFile* ini) {
    const Kind kind = kindOf(w);
    if (kind == Kind::Skip) return;
    if (kind == Kind::Container) {
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) loadOne(cw, ini);
        return;
    }
    const std::string key = keyOf(w);
    if (key.empty()) return;
    const std::string_view s = settings::FormControl;
    // Used for the text kinds; a missing key returns the present text unchanged.
    auto str = [&](const QString& current) {
        return QString::fromStdString(readIniString(s, key, ini, current.toStdString()));
    };
    switch (kind) {
    case Kind::CheckBox: {
        auto* c = static_cast<QCheckBox*>(w);
        c->setChecked(readIniBool(s, key, ini, c->isChecked()));
        break;
    }
    case Kind::SpinBox: {
        auto* c = static_cast<QSpinBox*>(w);
        // Missing key: value() itself is the default, so nothing changes.
        c->setValue(readIniInteger(s, key, ini, c->value())); // QSpinBox clips to its range
        break;
    }
    case Kind::LineEdit: {
        auto* c = static_cast<QLineEdit*>(w);
        if (isSecret(c))
            forget(s, key, ini); // never read back, and not left on disk
        else
            c->setText(str(c->text()));
        break;
    }
    case Kind::RadioGroup: {
        auto* c = static_cast<RadioGroup*>(w);
        const int index = readIniInteger(s, key, ini, c->itemIndex());
        // A stored index stays inside the list: the last choice above it, the first below.
        c->setItemIndex(c->count() == 0 ? -1 : std::clamp(index, 0, c->count() - 1));
        break;
    }
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(w);
        const int index = readIniInteger(s, key, ini, c->currentIndex());
        // Unlike RadioGroup, an out-of-range index is not clamped: a stored 7 with three items
        // clears the combo box's selection (-1).
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        break;
    }
    case Kind::FileSaveEdit: {
        auto* c = static_cast<FileEdit*>(w);
        c->setFileName(str(c->fileName()));
        break;
    }
    case Kind::Slider: {
        auto* c = static_cast<QSlider*>(w);
        // QSlider clips the value to its range, as QSpinBox does above.
        c->setValue(readIniInteger(s, key, ini, c->value()));
        break;
    }
    case Kind::RangeSlider: {
        // Left, right, left: a left position beyond the old right one is not clipped.
        auto* r = static_cast<RangeSlider*>(w);
        // The scale first: the owner converts the counts it reads after.
        if (const QVariant model = r->property(kRangeModelProperty); model.isValid())
            r->setProperty(kRangeModelProperty,
                           readIniInteger(s, settings::rangeKey(key, settings::RangeModel), ini,
                                          model.toInt()));
        r->setLeft(readIniInteger(s, settings::rangeKey(key, settings::RangeLeft), ini, r->left()));
        r->setRight(
            readIniInteger(s, settings::rangeKey(key, settings::RangeRight), ini, r->right()));
        r->setLeft(readIniInteger(s, settings::rangeKey(key, settings::RangeLeft), ini, r->left()));
        break;
    }
    case Kind::Skip:
    case Kind::Container:
        break;
    }
}

} // namespace

// A null control does nothing. With a settings object, every put only fills memory, and the single
// save here writes the file once.
void saveControlState(QWidget* control, IniFile* ini) {
    if (!control) return;
    saveOne(control, ini);
    if (ini) ini->save();
}

// Nothing is saved on load, because reads do not change the file, apart from secret values that
// forget removes as it goes.
void loadControlState(QWidget* control, IniFile* ini) {
    if (control) loadOne(control, ini);
}

// The key is the edit's objectName and the section is Global, which keeps these values apart from
// the FormControl keys the walk uses.
void setTextField(QLineEdit* edit, IniFile* ini, const QString& defaultText, QObject* owner) {
    if (!edit) return;
    const std::string key = edit->objectName().toStdString();
    if (isSecret(edit)) {
        // A secret lasts for the run only: whatever was stored goes, nothing is read.
        if (!key.empty()) forget(settings::Global, key, ini);
        // The default text is shown, but because it is never written, a later restart starts from
        // the default again.
        edit->setText(defaultText);
    } else {
        edit->setText(QString::fromStdString(
            readIniString(settings::Global, key, ini, defaultText.toStdString())));
    }
    // The connection's context is the owner when one is given, so Qt drops the handler when the
    // owner is destroyed; the edit and ini pointers must therefore stay valid at least that long.
    QObject::connect(edit, &QLineEdit::textChanged, owner ? owner : edit,
                     [edit, ini] { textFieldChange(edit, ini); });
}

// Writes on every keystroke through writeIniString instead of buffering, so each change goes to
// the settings as soon as it is made.
void textFieldChange(QLineEdit* edit, IniFile* ini) {
    // An edit without a name has no key, so its changes are ignored.
    if (!edit || edit->objectName().isEmpty()) return;
    const std::string key = edit->objectName().toStdString();
    if (isSecret(edit))
        forget(settings::Global, key, ini);
    else
        writeIniString(settings::Global, key, ini, edit->text().toStdString());
}

// --- RadioGroup ------------------------------------------------------------------------------

RadioGroup::RadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    // Buttons get ids 0..n-1 in setItems, so a button's id is its item index, and checkedId()
    // gives the index directly.
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(2);
    // idClicked fires only for a user's click or a programmatic click(), not for setChecked, which
    // is how itemClicked stays a user-only signal.
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
    // idToggled fires twice on a change, once for the button turned off and once for the button
    // turned on; only the second is passed on, so one change emits itemIndexChanged once.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) emit itemIndexChanged(id);
    });
}

// The chosen index is kept across the rebuild. Example: index 4 with a new list of three items
// becomes 2 through setItemIndex's clamp, while a previous -1 leaves the new list with nothing
// chosen.
void RadioGroup::setItems(const QStringList& items) {
    const int index = itemIndex();
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        // Buttons are deleted as well as removed from the group, so the layout loses them too.
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // Using the position as the id keeps itemText, setItemText and itemIndex working by
        // position.
        group_->addButton(b, i);
        layout_->addWidget(b);
    }
    if (index >= 0) setItemIndex(index);
}

QStringList RadioGroup::items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

int RadioGroup::count() const {
    return static_cast<int>(group_->buttons().size());
}

QString RadioGroup::itemText(int index) const {
    const QAbstractButton* b = group_->button(index);
    return b ? b->text() : QString();
}

void RadioGroup::setItemText(int index, const QString& text) {
    if (QAbstractButton* b = group_->button(index)) b->setText(text);
}

int RadioGroup::itemIndex() const {
    return group_->checkedId();
}

// An empty group ignores every index, so itemIndex stays -1.
void RadioGroup::setItemIndex(int index) {
    if (count() == 0) return;
    if (index >= count()) index = count() - 1;
    if (index < 0) {
        if (QAbstractButton* b = group_->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted for that one step.
            group_->setExclusive(false);
            b->setChecked(false);
            group_->setExclusive(true);
            // The lambda in the constructor ignores toggles to off, so "none" has to be announced
            // here; when no button was checked there is no change and nothing is emitted.
            emit itemIndexChanged(-1);
        }
        return;
    }
    group_->button(index)->setChecked(true);
}

// --- FileEdit --------------------------------------------------------------------------------

FileEdit::FileEdit(bool save, QWidget* parent) : QWidget(parent), save_(save) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edit_ = new QLineEdit(this);
    button_ = new QToolButton(this);
    button_->setText("...");
    button_->setAccessibleName("Browse");
    row->addWidget(edit_, 1);
    row->addWidget(button_);
    // Focus given to the widget goes to the line edit, so tabbing into it lands in the text.
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &FileEdit::browse);
    // Because this is forwarded from textChanged, setFileName and the browse dialog emit
    // fileNameChanged as well as typing does.
    connect(edit_, &QLineEdit::textChanged, this, &FileEdit::fileNameChanged);
}

QString FileEdit::fileName() const {
    return edit_->text();
}

void FileEdit::setFileName(const QString& name) {
    edit_->setText(name);
}

void FileEdit::browse() {
    // The current name is the dialog's starting point; cancelling returns an empty string, which
    // leaves the name as it was.
    const QString name = save_ ? QFileDialog::getSaveFileName(this, {}, fileName(), filter_)
                               : QFileDialog::getOpenFileName(this, {}, fileName(), filter_);
    if (!name.isEmpty()) setFileName(name);
}

} // namespace fw::app
