// The main window's language and the settings it keeps control by control: the language
// chosen in the options (applied once, at creation), the Help menu (help_menu.h), the
// main-window controls saved as they are clicked (saveToIni) and the web address, login and
// password fields kept as they are typed.
#include "app/form_state.h"
#include "app/help_menu.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/main_window_hosts.h"
#include "app/options_dialog.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace fw::app {

void MainWindow::setLanguage(int number) {
    app::setLanguage(number, currentLanguageId_, this,
                     [this](const QString& text) { tell(QMessageBox::Warning, text); });
}

void MainWindow::applyLanguageOption() {
    // The options' list index is the language number; a choice made in the options takes
    // effect at the next start.
    currentLanguageId_ = 0;
    setLanguage(windowOptions().language);
}

void MainWindow::buildHelpMenu() {
    help_ = new HelpMenu(this, *hosts_, productName_);
    connect(help_, &HelpMenu::saveCommunicationLogRequested, this,
            &MainWindow::saveCommunicationLog);
}

void MainWindow::saveToIni(QWidget* sender) {
    if (isLoading_ || !sender) return;
    saveControlState(sender, ini());
}

void MainWindow::loadFormFields() {
    // The Actions tab's check boxes are kept as they are clicked.
    for (QCheckBox* box : {autoexportTxtChk_, autoexportExcelChk_, useExistingWorkbookChk_,
                           useOutlook_, outputs_->exportHistogram()}) {
        loadControlState(box, ini());
        connect(box, &QCheckBox::clicked, this, [this, box] { saveToIni(box); });
    }
    // The report controls are kept as they change (report_outputs.cpp).
    QWidget* const reportControls[] = {outputs_->heading(), outputs_->display(),
                                       outputs_->readingsOption()};
    for (QWidget* control : reportControls)
        loadControlState(control, ini());
    // The web address, login and password live (hidden) on the options window, the one
    // window of the run that holds them; a password is never stored (see setTextField).
    OptionsDialog* options = optionsForm();
    if (!options) return;
    for (const SettingKey& key :
         {settings::program::WebUrl, settings::program::WebLogin, settings::program::WebPassword})
        if (auto* edit = options->findChild<QLineEdit*>(QString::fromUtf8(key.name)))
            setTextField(edit, ini(), edit->text(), this);
}

} // namespace fw::app
