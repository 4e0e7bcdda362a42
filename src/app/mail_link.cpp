#include "app/mail_link.h"

#include "app/mail_dialog.h"
#include "app/password_keyring.h"
#include "app/qt_strings.h"
#include "core/file_naming.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "desk/mail_service.h"
#include "mail/desktop_mail.h"
#include "mail/smtp_sender.h"
#include "thermochron/results_file.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace fw::app {

MailLink::MailLink(QWidget* window, MailHost& host, ThermochronImages& images, bool answeredBoxes)
    : QObject(window), window_(window), host_(host), images_(images),
      answeredBoxes_(answeredBoxes) {
    mailPasswords_ = std::make_unique<KeyringMailPasswords>(
        [this](const QString& prompt) { return host_.askPassword(prompt); });
    mail_ = std::make_unique<desk::MailService>(this, *mailPasswords_);
    mail_->passwordNotKept = [this](const std::string& why) {
        host_.mailStatus("The mail password is kept for this run only: " + qs(why));
    };
}

MailLink::~MailLink() = default;

void MailLink::stop() {
    mail_.reset();
}

std::function<void()> MailLink::sendEmail(const MailMessage& message, bool direct,
                                          std::function<void(const MailResult&)> done) {
    // What was sent goes into the audit trail, each attachment with its hash.
    auto recorded = [this, attachments = message.attachments,
                     done = std::move(done)](const MailResult& r) {
        if (r.ok)
            for (const auto& file : attachments)
                host_.outputWritten("email", qPath(file));
        if (done) done(r);
    };
    return mail_->send(message, direct, desk::mailServerSettings(host_.mailSettings()),
                       readIniBool(settings::mail::Remember, host_.mailSettings(), false),
                       std::move(recorded));
}

void MailLink::buildEmailButton(QBoxLayout* layout) {
    emailBtn_ = named(new QPushButton(tx("Email", "RSEmail")), "EmailBtn");
    layout->addWidget(emailBtn_);
    connect(emailBtn_, &QPushButton::clicked, this, &MailLink::emailResults);
}

void MailLink::emailResults() {
    // The results as they stand, in a results file of their own named like a new one.
    QString folder = host_.resultsFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const std::string number = nextSequenceNumber(host_.mailSettings());
    const QString name = qs(cleanUpFileName(number + host_.mailDescription())) + ".sav";
    ResultsFile file;
    SaveResult r = file.save(images_, fsPath(QDir(folder).filePath(name)));
    QString saved = QDir(folder).filePath(name);
    if (!r.written()) {
        host_.tellMail(
            QMessageBox::Critical,
            tx("Failed to write to file. \r\nEnsure that the file name is valid and is not a "
               "write protected file.",
               "RSFailedWrite")
                .replace("\r\n", "\n"));
        return;
    }
    if (!mailDialog_) {
        mailDialog_ = new MailDialog(window_);
        mailDialog_->send = [this](const MailMessage& m, bool direct,
                                   std::function<void(const MailResult&)> done) {
            return sendEmail(m, direct, std::move(done));
        };
        if (answeredBoxes_)
            mailDialog_->error = [this](const QString& text) {
                host_.tellMail(QMessageBox::Critical, text);
            };
    }
    mailDialog_->setAttachment(saved);
    // The readings as the Log tab shows them, beside the results file sent.
    mailDialog_->readingsCsv = [this, saved](std::function<void(const QString&)> written) {
        const QString csv = saved.left(saved.size() - 3) + "csv";
        host_.writeReadingsCsv(
            csv, [csv, written = std::move(written)](bool ok) { written(ok ? csv : QString()); });
    };
    mailDialog_->show();
    mailDialog_->raise();
}

void MailLink::autoEmail(const QString& fileName, std::function<void()> next) {
    const std::string to = readIniString(settings::mail::AutoEmail, host_.mailSettings(), "");
    if (to.empty() || to.find('@') == std::string::npos || to.find('@') == 0 ||
        !QFileInfo::exists(fileName)) {
        if (next) next();
        return;
    }
    QString subject = tx("Log results: ", "RSLogResults");
    if (!subject.endsWith(' ')) subject += ' ';
    MailMessage m;
    m.to = to;
    m.subject = (subject + qs(host_.mailDescription())).toStdString();
    m.attachments.push_back(fsPath(fileName));
    sendEmail(m, host_.sendDirectly(), [this, next](const MailResult& r) {
        // Cancelled: the program is closing; nothing to tell.
        if (!r.ok && r.kind != MailError::Cancelled) {
            const QString text = tx("Error trying to send message.", "RSErrorSendingMessage");
            host_.mailStatus(text + " " + qs(r.error));
            host_.tellMail(QMessageBox::Warning, text + "\n" + qs(r.error));
        }
        if (next) next();
    });
}

} // namespace fw::app
