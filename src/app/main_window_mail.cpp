// The main window's e-mail: the "Email" button and its "eMail results" window, the automatic
// e-mail after a save, and the one way both send (the mail server of the options, or the
// desktop's mail program).

#include "app/mail_dialog.h"
#include "app/main_window.h"
#include "app/password_keyring.h"
#include "app/qt_strings.h"
#include "core/file_naming.h"
#include "core/ini_file.h"
#include "mail/desktop_mail.h"
#include "mail/smtp_sender.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace fw::app {

MailResult MainWindow::sendEmail(const MailMessage& message, bool direct) {
    if (!direct) return sendWithDesktop(message);
    SmtpSettings s;
    s.url = readIniString("FormControl", "SmtpServer", ini(), "");
    s.user = readIniString("FormControl", "SmtpUser", ini(), "");
    s.from = readIniString("FormControl", "SmtpFrom", ini(), "");
    // Certificate authorities a site trusts beside the system's (no control: set by hand).
    s.caFile = readIniString("FormControl", "SmtpCaFile", ini(), "");
    if (s.url.empty()) return {false, "No mail server is set in Options (Save: \"Mail server\")."};
    // "Remember": the password from the desktop's keyring, and kept there once it worked.
    const bool remember = optFlag("SmtpRemember", false);
    const std::string keyringKey = "smtp " + s.user + " " + s.url;
    bool fromKeyring = false;
    if (!s.user.empty() && smtpPassword_.empty() && remember) {
        if (auto kept = PasswordKeyring::read(keyringKey)) {
            smtpPassword_ = *kept;
            fromKeyring = true;
        }
    }
    bool asked = false;
    if (!s.user.empty() && smtpPassword_.empty()) {
        const auto password = askPassword(tx("Password", "RSPassword") + " (" + qs(s.user) + ")");
        if (!password) return {false, "No password was given for the mail server."};
        smtpPassword_ = password->toStdString();
        asked = true;
    }
    s.password = smtpPassword_;
    MailResult r = sendSmtp(s, message);
    if (!r.ok && r.error.find("login") != std::string::npos) {
        smtpPassword_.clear(); // asked again next time
        if (fromKeyring) PasswordKeyring::remove(keyringKey);
    } else if (r.ok && asked && remember) {
        std::string why;
        if (!PasswordKeyring::write(keyringKey, s.password, why))
            setStatusPanel("The mail password is kept for this run only: " + qs(why));
    }
    return r;
}

void MainWindow::buildEmailButton(QBoxLayout* layout) {
    emailBtn = named(new QPushButton(tx("Email", "RSEmail")), "EmailBtn");
    layout->addWidget(emailBtn);
    connect(emailBtn, &QPushButton::clicked, this, &MainWindow::emailResults);
}

void MainWindow::emailResults() {
    // The results as they stand, in a results file of their own named like a new one.
    QString folder = saveLocation();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const std::string number = nextSequenceNumber(ini());
    const QString name = qs(cleanUpFileName(number + namingDescription())) + ".sav";
    ResultsFile file;
    SaveResult r = file.save(images(), fsPath(QDir(folder).filePath(name)));
    QString saved = QDir(folder).filePath(name);
    if (!r.written()) {
        tell(QMessageBox::Critical,
             tx("Failed to write to file. \r\nEnsure that the file name is valid and is not a "
                "write protected file.",
                "RSFailedWrite")
                 .replace("\r\n", "\n"));
        return;
    }
    if (!mailDialog_) {
        mailDialog_ = new MailDialog(this);
        mailDialog_->send = [this](const MailMessage& m, bool direct) {
            return sendEmail(m, direct);
        };
        if (env_.dialogs.message)
            mailDialog_->error = [this](const QString& text) { tell(QMessageBox::Critical, text); };
    }
    mailDialog_->setAttachment(saved);
    // The readings as the Log tab shows them, beside the results file sent.
    mailDialog_->readingsCsv = [this, saved] {
        const QString csv = saved.left(saved.size() - 3) + "csv";
        return exportToFile(csv) ? csv : QString();
    };
    mailDialog_->show();
    mailDialog_->raise();
}

void MainWindow::autoEmail(const QString& fileName) {
    const std::string to = readIniString("FormControl", "AutoEmail", ini(), "");
    if (to.empty() || to.find('@') == std::string::npos || to.find('@') == 0) return;
    if (!QFileInfo::exists(fileName)) return;
    QString subject = tx("Log results: ", "RSLogResults");
    if (!subject.endsWith(' ')) subject += ' ';
    MailMessage m;
    m.to = to;
    m.subject = (subject + qs(namingDescription())).toStdString();
    m.attachments.push_back(fsPath(fileName));
    const MailResult r = sendEmail(m, useOutlook->isChecked());
    if (!r.ok)
        tell(QMessageBox::Warning,
             tx("Error trying to send message.", "RSErrorSendingMessage") + "\n" + qs(r.error));
}

} // namespace fw::app
