// The main window's e-mail: the "Email" button and its "eMail results" window, the automatic
// e-mail after a save, and the one way both send (the mail server of the options, or the
// desktop's mail program).

#include "app/mail_dialog.h"
#include "app/main_window.h"
#include "app/password_keyring.h"
#include "app/qt_strings.h"
#include "core/file_naming.h"
#include "core/ini_file.h"
#include "desk/mail_service.h"
#include "mail/desktop_mail.h"
#include "mail/smtp_sender.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace fw::app {

void MainWindow::startMail() {
    mailPasswords_ = std::make_unique<KeyringMailPasswords>(
        [this](const QString& prompt) { return askPassword(prompt); });
    mail_ = std::make_unique<desk::MailService>(this, *mailPasswords_);
    mail_->passwordNotKept = [this](const std::string& why) {
        setStatusPanel("The mail password is kept for this run only: " + qs(why));
    };
}

std::function<void()> MainWindow::sendEmail(const MailMessage& message, bool direct,
                                            std::function<void(const MailResult&)> done) {
    return mail_->send(message, direct, desk::mailServerSettings(ini()),
                       optFlag("SmtpRemember", false), std::move(done));
}

void MainWindow::buildEmailButton(QBoxLayout* layout) {
    emailBtn_ = named(new QPushButton(tx("Email", "RSEmail")), "EmailBtn");
    layout->addWidget(emailBtn_);
    connect(emailBtn_, &QPushButton::clicked, this, &MainWindow::emailResults);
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
        mailDialog_->send = [this](const MailMessage& m, bool direct,
                                   std::function<void(const MailResult&)> done) {
            return sendEmail(m, direct, std::move(done));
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

void MainWindow::autoEmail(const QString& fileName, std::function<void()> next) {
    const std::string to = readIniString("FormControl", "AutoEmail", ini(), "");
    if (to.empty() || to.find('@') == std::string::npos || to.find('@') == 0 ||
        !QFileInfo::exists(fileName)) {
        if (next) next();
        return;
    }
    QString subject = tx("Log results: ", "RSLogResults");
    if (!subject.endsWith(' ')) subject += ' ';
    MailMessage m;
    m.to = to;
    m.subject = (subject + qs(namingDescription())).toStdString();
    m.attachments.push_back(fsPath(fileName));
    sendEmail(m, useOutlook_->isChecked(), [this, next](const MailResult& r) {
        if (!r.ok) {
            const QString text = tx("Error trying to send message.", "RSErrorSendingMessage");
            setStatusPanel(text + " " + qs(r.error));
            tell(QMessageBox::Warning, text + "\n" + qs(r.error));
        }
        if (next) next();
    });
}

} // namespace fw::app
