#pragma once
// SaveLocationDialog: "Save file location", the choice of the folder results files are saved
// in: the application data folder, a Frostwick folder in the documents, a custom folder or the
// program's folder (only when writable). A sentence above the choice says what it is for.
// "&Save" checks that files can be made there and hands the folder back.

#include "app/options_dialog.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace fw::app {

class RadioGroup;

class SaveLocationDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { AppData = 0, Documents = 1, Custom = 2, Program = 3 };

    // `environment` gives the folders (with trailing separators) and the message box.
    SaveLocationDialog(const OptionsEnvironment& environment, QWidget* parent = nullptr);

    // The entry matching `folder` (exact, case-sensitive) is chosen; the custom edit shows it.
    void selectFor(const QString& folder);

    // The folder of each entry.
    QString appDataChoice() const;   // application data + "frostwick" + separator
    QString documentsChoice() const; // documents + "Frostwick"
    QString programChoice() const;   // the program's folder, no trailing separator
    // The program's folder is listed only when it is a folder this user may write in.
    bool programChoiceOffered() const;

    // "&Save": the chosen folder, tested; accepted: handed to `onChosen` and the window closes.
    void saveChosenLocation();

    // Receives the accepted folder.
    std::function<void(const QString& folder)> onChosen;

    QLabel* note = nullptr; // what the window is for, in one sentence
    RadioGroup* rgLocation = nullptr;
    QLineEdit* location = nullptr;
    QToolButton* btnBrowse = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void choiceChanged();
    void tell(QMessageBox::Icon icon, const QString& text);

    OptionsEnvironment env_;
};

} // namespace fw::app
