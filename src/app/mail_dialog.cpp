#include "app/mail_dialog.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "core/registry_store.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace fw::app {

MailDialog::MailDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmMail");
    setWindowTitle(tx("eMail results", "RSEmailResults"));
    auto* layout = new QVBoxLayout(this);

    auto* addresses =
        named(new QGroupBox(tx("EMail Addresses", "RSEmailAddresses"), this), "GrpAddresses");
    auto* af = new QFormLayout(addresses);
    receiverEmail_ = named(new QLineEdit(addresses), "ReceiverEmail");
    theSubject_ = named(new QLineEdit(addresses), "TheSubject");
    af->addRow(tx("To", "RSTo"), receiverEmail_);
    af->addRow(tx("Subject", "RSSubject"), theSubject_);
    layout->addWidget(addresses);

    auto* content = named(new QGroupBox(tx("Content", "RSContent"), this), "GrpContent");
    auto* cf = new QFormLayout(content);
    theBody_ = named(new QPlainTextEdit(content), "TheBody");
    cf->addRow(tx("Body", "RSBody"), theBody_);
    layout->addWidget(content);

    auto* attachment =
        named(new QGroupBox(tx("Attachment", "RSAttachment"), this), "GrpAttachment");
    auto* tf = new QFormLayout(attachment);
    theAttachment_ = named(new QLineEdit(attachment), "TheAttachment");
    theAttachment_->setReadOnly(true);
    tf->addRow(tx("File name", "RSFileName"), theAttachment_);
    attachCsv_ = named(
        new QCheckBox(tx("Also attach the readings as text (CSV)", "RSAttachCsv"), attachment),
        "AttachCsv");
    tf->addRow(attachCsv_);
    layout->addWidget(attachment);

    useOutlook_ = named(new QCheckBox(tx("Send directly", "RSSendDirectly"), this),
                        settings::exports::SendDirectly);
    useOutlook_->setChecked(true);
    layout->addWidget(useOutlook_);

    auto* buttons = new QDialogButtonBox(this);
    sendBtn_ =
        named(buttons->addButton(tx("Send", "RSSend"), QDialogButtonBox::AcceptRole), "SendBtn");
    named(buttons->addButton(tx("Cancel", "RSCancel"), QDialogButtonBox::RejectRole), "CancelBtn");
    layout->addWidget(buttons);
    connect(sendBtn_, &QPushButton::clicked, this, &MailDialog::sendMail);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resizeWithinScreen(*this, QSize(460, 420));
}

void MailDialog::setAttachment(const QString& path) {
    theAttachment_->setText(path);
}

void MailDialog::showEvent(QShowEvent* event) {
    receiverEmail_->setText(qs(readRegString("ReceiverEmail", "")));
    theBody_->clear();
    QDialog::showEvent(event);
}

void MailDialog::sendMail() {
    MailMessage m;
    m.to = receiverEmail_->text().trimmed().toStdString();
    m.subject = theSubject_->text().toStdString();
    m.body = theBody_->toPlainText().toStdString();
    if (!theAttachment_->text().isEmpty()) m.attachments.push_back(fsPath(theAttachment_->text()));
    if (attachCsv_->isChecked()) {
        if (!readingsCsv) return;
        // The CSV is written on the report thread; the message goes once it is there.
        sendBtn_->setEnabled(false);
        QPointer<MailDialog> self(this);
        readingsCsv([self, m](const QString& csv) mutable {
            if (!self) return;
            self->sendBtn_->setEnabled(true);
            if (csv.isEmpty()) return; // nothing sent; the writer said why
            m.attachments.push_back(fsPath(csv));
            self->sendMessage(m);
        });
        return;
    }
    sendMessage(m);
}

void MailDialog::sendMessage(const MailMessage& m) {
    // One message at a time: Send waits for the answer.
    sendBtn_->setEnabled(false);
    QPointer<MailDialog> self(this);
    const auto answered = [self, to = m.to](const MailResult& r) {
        if (!self) return;
        self->sendBtn_->setEnabled(true);
        self->stopSend_ = {};
        if (r.kind == MailError::Cancelled) return; // the user cancelled it
        if (!r.ok) {
            QString text = tx("Error trying to send message.", "RSErrorSendingMessage");
            if (!r.error.empty()) text += "\n" + qs(r.error);
            if (self->error)
                self->error(text);
            else
                QMessageBox::critical(self, self->windowTitle(), text);
            return;
        }
        writeRegString("ReceiverEmail", to);
        self->accept();
    };
    if (send)
        stopSend_ = send(m, useOutlook_->isChecked(), answered);
    else
        answered({false, "No way to send is set up.", MailError::NotSetUp});
}

void MailDialog::reject() {
    if (const auto stop = std::exchange(stopSend_, {})) {
        stop();
        sendBtn_->setEnabled(true);
    }
    QDialog::reject();
}

} // namespace fw::app
