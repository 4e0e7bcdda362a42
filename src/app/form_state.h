#pragma once
// Form state persistence: a window's controls saved to and restored from the user settings
// file, section FormControl, one key per control named like the control (its objectName).
//
// The walk goes by the control's exact class (subclasses are not matched):
//   QCheckBox: checked (Boolean)        QSpinBox: value (integer)     QLineEdit: text (not
//   for a password edit: see below)
//   RadioGroup, QComboBox: item index   FileSaveEdit: file name       QSlider: position
//   RangeSlider: Name_Left and Name_Right, and Name_Model when the slider carries the
//   property kRangeModelProperty (the model whose counts the thumbs hold; read back into
//   the property before the thumbs)
//   QWidget, QFrame, QScrollArea, QTabWidget, QStackedWidget (panels and pages) and the window
//   the walk starts from: nothing itself, its children are visited
//   anything else (group boxes, FileOpenEdit, ...): nothing, its children are not visited.
// Controls without an objectName are skipped, and so are child windows (a window owned by
// another is not one of its controls).
//
// Also here: the two control kinds the walk knows that Qt lacks, a radio group with an item
// index and an edit with a browse button.

#include <QGroupBox>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace fw {
class IniFile;
}

namespace fw::app {

inline constexpr const char* kRangeModelProperty = "countsModel";

void saveControlState(QWidget* control, IniFile* ini);
void loadControlState(QWidget* control, IniFile* ini);

// The text field pattern of the main window: the edit's text is kept in section Global under
// the edit's name. setTextField reads it (missing: `defaultText`) and, from then on, writes
// every change back (textFieldChange) for as long as `owner` (null: the edit) lives.
//
// Secrets: an edit whose echo mode hides the text (a password) is never written to a settings
// file, by these two or by the walk above, and never read from one; a value found stored
// under its name is removed. Such a text lasts for the run only.
void setTextField(QLineEdit* edit, IniFile* ini, const QString& defaultText = {},
                  QObject* owner = nullptr);
void textFieldChange(QLineEdit* edit, IniFile* ini);

// A titled group of radio buttons with an item index (-1: none chosen).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& title = {}, QWidget* parent = nullptr);
    explicit RadioGroup(QWidget* parent) : RadioGroup(QString(), parent) {}

    void setItems(const QStringList& items);
    QStringList items() const;
    int count() const;
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);

    int itemIndex() const;
    // An index outside the list: above it the last choice, below it none.
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);
    // The user chose an entry (not emitted when the index is set by code).
    void itemClicked(int index);

private:
    QButtonGroup* group_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

// An edit with a browse button ("..."): an open or a save dialog fills in the file name.
class FileEdit : public QWidget {
    Q_OBJECT
public:
    QString fileName() const;
    void setFileName(const QString& name);
    // Qt dialog filter ("Name (*.ext);;All (*)").
    void setFilter(const QString& filter) { filter_ = filter; }
    QLineEdit* edit() const { return edit_; }

signals:
    void fileNameChanged(const QString& name);

protected:
    FileEdit(bool save, QWidget* parent);

private:
    void browse();
    bool save_;
    QString filter_;
    QLineEdit* edit_ = nullptr;
    QToolButton* button_ = nullptr;
};

// A file name chosen with a save dialog: stored by the form state.
class FileSaveEdit : public FileEdit {
    Q_OBJECT
public:
    explicit FileSaveEdit(QWidget* parent = nullptr) : FileEdit(true, parent) {}
};

// A file name chosen with an open dialog: not stored by the form state.
class FileOpenEdit : public FileEdit {
    Q_OBJECT
public:
    explicit FileOpenEdit(QWidget* parent = nullptr) : FileEdit(false, parent) {}
};

} // namespace fw::app
