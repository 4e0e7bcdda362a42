/*
 * Builds the "Save file location" window and turns its choice into a folder. The radio group's
 * indexes follow the Choice enum, and the program's folder is appended as a fourth entry only when
 * it can be written. The edit and browse button show only for the custom entry. saveChosenLocation
 * works out the folder for the checked entry, tests it, and only then hands it to onChosen and
 * closes.
 */
#include "app/save_location_dialog.h"

#include "app/form_state.h"
#include "app/qt_strings.h"
#include "core/translate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw::app {

namespace {
QString msg(const char* text, const char* key) {
    return QString::fromStdString(translate(text, key));
}
} // namespace

SaveLocationDialog::SaveLocationDialog(const OptionsEnvironment& environment, QWidget* parent)
    : QDialog(parent), env_(environment) {
    setObjectName("FrmSaveLocation");
    setWindowTitle("Save file location");
    auto* v = new QVBoxLayout(this);
    note = new QLabel(msg("Choose the folder your downloaded results files are saved in; you can "
                          "change it later in Options.",
                          "RSSaveLocationNote"),
                      this);
    note->setObjectName("LblLocationNote");
    note->setWordWrap(true);
    v->addWidget(note);
    rgLocation = new RadioGroup("Location", this);
    rgLocation->setObjectName("RGLocation");
    // The entries come in the order AppData, Documents, Custom, so their indexes equal the Choice
    // values.
    QStringList items{"Application data directory:  " + QDir::toNativeSeparators(appDataChoice()),
                      "My documents" + QString(QDir::separator()) + "Frostwick", "Custom location"};
    // The program's folder is offered only where this user may write (an installed program's
    // folder is the system's).
    if (programChoiceOffered())
        items << "Application directory:  " + QDir::toNativeSeparators(programChoice());
    rgLocation->setItems(items);
    v->addWidget(rgLocation);
    auto* row = new QHBoxLayout;
    location = new QLineEdit(this);
    location->setObjectName(keyName(settings::files::Location));
    location->setMinimumWidth(360);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName("BtnBrowse");
    btnBrowse->setText("...");
    btnBrowse->setAccessibleName("Browse");
    row->addWidget(location, 1);
    row->addWidget(btnBrowse);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton("&Save", this);
    btnSave->setObjectName("BtnSave");
    btnSave->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("BtnCancel");
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(rgLocation, &RadioGroup::itemIndexChanged, this, &SaveLocationDialog::choiceChanged);
    connect(btnSave, &QPushButton::clicked, this, &SaveLocationDialog::saveChosenLocation);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, {}, location->text());
        if (!dir.isEmpty()) location->setText(dir);
    });
    // Starts on the custom entry. choiceChanged is called directly so that the edit and browse
    // button are shown from the start, whether or not setItemIndex emits itemIndexChanged.
    rgLocation->setItemIndex(Custom);
    choiceChanged();
}

QString SaveLocationDialog::appDataChoice() const {
    // Appends directly after appDataFolder, so this relies on the environment's folders ending in
    // a separator; the result itself ends in one.
    return env_.appDataFolder + "frostwick" + QDir::separator();
}

QString SaveLocationDialog::documentsChoice() const {
    return env_.documentsFolder + "Frostwick";
}

bool SaveLocationDialog::programChoiceOffered() const {
    const QFileInfo folder(programChoice());
    // Offered only for an existing folder that QFileInfo reports as writable; an empty program
    // folder is never offered.
    return !programChoice().isEmpty() && folder.isDir() && folder.isWritable();
}

QString SaveLocationDialog::programChoice() const {
    QString p = env_.programFolder;
    // Drops one trailing separator but keeps a one-character path, so "/opt/fw/" gives "/opt/fw"
    // while "/" stays whole.
    if (p.size() > 1 && p.endsWith(QDir::separator())) p.chop(1);
    return p;
}

void SaveLocationDialog::selectFor(const QString& folder) {
    location->setText(folder);
    // Only the documents and application data folders are matched. Any other folder, the program's
    // included, shows as a custom location in the edit.
    if (folder == documentsChoice())
        rgLocation->setItemIndex(Documents);
    else if (folder == appDataChoice())
        rgLocation->setItemIndex(AppData);
    else
        rgLocation->setItemIndex(Custom);
    choiceChanged();
}

void SaveLocationDialog::choiceChanged() {
    const bool custom = rgLocation->itemIndex() == Custom;
    location->setVisible(custom);
    btnBrowse->setVisible(custom);
}

void SaveLocationDialog::tell(QMessageBox::Icon icon, const QString& text) {
    // With no handler in the environment, a modal box titled like this window is shown.
    if (env_.message)
        env_.message(icon, text);
    else
        QMessageBox(icon, windowTitle(), text, QMessageBox::Ok, this).exec();
}

void SaveLocationDialog::saveChosenLocation() {
    QString folder;
    switch (rgLocation->itemIndex()) {
    case AppData:
        folder = appDataChoice();
        break;
    case Documents:
        folder = documentsChoice();
        // Only the documents folder is made here. mkpath also succeeds when the folder exists
        // already; on failure the window stays open.
        if (!QDir().mkpath(folder)) {
            tell(QMessageBox::Critical,
                 msg("Unable to create the folder \"Frostwick\" in My Documents.",
                     "RSUnableCreateDocumentsFolder"));
            return;
        }
        break;
    case Program:
        folder = programChoice();
        break;
    default:
        folder = location->text();
        break;
    }
    // Every entry, the custom one included, must give a non-empty folder that passes
    // locationIsWritable. Otherwise the window stays open with the choice unchanged.
    if (folder.isEmpty() || !locationIsWritable(folder)) {
        tell(QMessageBox::Critical,
             msg("Invalid location. You may not have permission to create files in this location.",
                 "RSInvalidLocation"));
        return;
    }
    // The folder reaches onChosen before accept closes the window.
    if (onChosen) onChosen(folder);
    accept();
}

} // namespace fw::app
