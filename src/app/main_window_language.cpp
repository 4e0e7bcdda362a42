// The main window's language and the settings it keeps control by control: the language
// chosen in the options (applied once, at creation), the Help menu's language template, the
// main-window controls saved as they are clicked (SaveToIni) and the web address, login and
// password fields kept as they are typed.
#include "app/form_state.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "core/ini_file.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace fw::app {

void MainWindow::SetLanguage(int number) {
    app::SetLanguage(number, CurrentLanguageID, this,
                     [this](const QString& text) { tell(QMessageBox::Warning, text); });
}

void MainWindow::applyLanguageOption() {
    // The options' list index is the language number; a choice made in the options takes
    // effect at the next start.
    CurrentLanguageID = 0;
    SetLanguage(ReadIniInteger("FormControl", "Language", ini(), 0));
}

void MainWindow::buildHelpMenu() {
    Help1 = menuBar()->addMenu("&Help");
    Help1->setObjectName("Help1");
    WriteLanguageTemplate1 = new QAction("&Write language template...", this);
    WriteLanguageTemplate1->setObjectName("WriteLanguageTemplate1");
    WriteLanguageTemplate1->setToolTip("Write Custom.ini: every caption and message of the "
                                       "program, ready to be translated");
    connect(WriteLanguageTemplate1, &QAction::triggered, this, [this] {
        WriteLanguageTemplateCommand(
            this, [this](QMessageBox::Icon icon, const QString& text) { tell(icon, text); });
    });
    Help1->addAction(WriteLanguageTemplate1);
}

void MainWindow::SaveToIni(QWidget* sender) {
    if (IsLoading || !sender) return;
    SaveControlState(sender, ini());
}

void MainWindow::loadFormFields() {
    // The Actions tab's check boxes are kept as they are clicked.
    for (QCheckBox* box :
         {AutoexportTxtChk, AutoexportExcelChk, UseExistingWorkbookChk, UseOutlook}) {
        LoadControlState(box, ini());
        connect(box, &QCheckBox::clicked, this, [this, box] { SaveToIni(box); });
    }
    // The web address, login and password live (hidden) on the options window, the one
    // window of the run that holds them; a password is never stored (see SetTextField).
    OptionsDialog* options = optionsForm();
    if (!options) return;
    for (const char* name : {"WebURL", "WebLogin", "WebPassword"})
        if (auto* edit = options->findChild<QLineEdit*>(name))
            SetTextField(edit, ini(), edit->text(), this);
}

} // namespace fw::app
