#include "app/save_location_dialog.h"

#include "app/form_state.h"
#include "core/translate.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw::app {

namespace {
QString msg(const char* text, const char* key) {
    return QString::fromStdString(Translate(text, key));
}
} // namespace

SaveLocationDialog::SaveLocationDialog(const OptionsEnvironment& environment, QWidget* parent)
    : QDialog(parent), env_(environment) {
    setObjectName("FrmSaveLocation");
    setWindowTitle("Save file location");
    auto* v = new QVBoxLayout(this);
    RGLocation = new RadioGroup("Location", this);
    RGLocation->setObjectName("RGLocation");
    RGLocation->setItems(
        {"Application data directory:  " + QDir::toNativeSeparators(appDataChoice()),
         "My documents" + QString(QDir::separator()) + "Frostwick", "Custom location",
         "Application directory:  " + QDir::toNativeSeparators(programChoice())});
    v->addWidget(RGLocation);
    auto* row = new QHBoxLayout;
    Location = new QLineEdit(this);
    Location->setObjectName("Location");
    Location->setMinimumWidth(360);
    BtnBrowse = new QToolButton(this);
    BtnBrowse->setObjectName("BtnBrowse");
    BtnBrowse->setText("...");
    BtnBrowse->setAccessibleName("Browse");
    row->addWidget(Location, 1);
    row->addWidget(BtnBrowse);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    BtnSave = new QPushButton("&Save", this);
    BtnSave->setObjectName("BtnSave");
    BtnSave->setDefault(true);
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    buttons->addStretch(1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    v->addLayout(buttons);

    connect(RGLocation, &RadioGroup::itemIndexChanged, this, &SaveLocationDialog::choiceChanged);
    connect(BtnSave, &QPushButton::clicked, this, &SaveLocationDialog::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnBrowse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, {}, Location->text());
        if (!dir.isEmpty()) Location->setText(dir);
    });
    RGLocation->setItemIndex(Custom);
    choiceChanged();
}

QString SaveLocationDialog::appDataChoice() const {
    return env_.appDataFolder + "frostwick" + QDir::separator();
}

QString SaveLocationDialog::documentsChoice() const {
    return env_.documentsFolder + "Frostwick";
}

QString SaveLocationDialog::programChoice() const {
    QString p = env_.programFolder;
    if (p.size() > 1 && p.endsWith(QDir::separator())) p.chop(1);
    return p;
}

void SaveLocationDialog::selectFor(const QString& folder) {
    Location->setText(folder);
    if (folder == documentsChoice())
        RGLocation->setItemIndex(Documents);
    else if (folder == appDataChoice())
        RGLocation->setItemIndex(AppData);
    else
        RGLocation->setItemIndex(Custom);
    choiceChanged();
}

void SaveLocationDialog::choiceChanged() {
    const bool custom = RGLocation->itemIndex() == Custom;
    Location->setVisible(custom);
    BtnBrowse->setVisible(custom);
}

void SaveLocationDialog::tell(QMessageBox::Icon icon, const QString& text) {
    if (env_.message)
        env_.message(icon, text);
    else
        QMessageBox(icon, windowTitle(), text, QMessageBox::Ok, this).exec();
}

void SaveLocationDialog::BtnSaveClick() {
    QString folder;
    switch (RGLocation->itemIndex()) {
    case AppData:
        folder = appDataChoice();
        break;
    case Documents:
        folder = documentsChoice();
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
        folder = Location->text();
        break;
    }
    if (folder.isEmpty() || !LocationIsWritable(folder)) {
        tell(QMessageBox::Critical,
             msg("Invalid location. You may not have permission to create files in this location.",
                 "RSInvalidLocation"));
        return;
    }
    if (onChosen) onChosen(folder);
    accept();
}

} // namespace fw::app
