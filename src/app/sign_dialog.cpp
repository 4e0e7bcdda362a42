/*
 * Shows a form for signing one results file and passes the typed values to signResultsFile, along
 * with the data folder and the audit trail in use. The constructor fills the signer list from the
 * key folder and disables Sign when that list is empty. sign() checks the input, then calls
 * signResultsFile. On a refusal it shows the error and keeps every field; on success it clears the
 * passphrase, emits signedFile and accepts. All messages go through tell(), which hides the
 * problem line when the text is empty.
 */
#include "app/sign_dialog.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "evidence/file_evidence.h"
#include "evidence/signer.h"
#include "evidence/workstation_key.h"
#include "store/audit_trail_store.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw::app {

using namespace fw::evidence;

SignDialog::SignDialog(const QString& file, std::filesystem::path dataFolder, QWidget* parent)
    : QDialog(parent), file_(file), dataFolder_(std::move(dataFolder)) {
    setObjectName("SignFrm");
    setWindowTitle(tx("Sign %1", "RSSignTitle").arg(QFileInfo(file).fileName()));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    signer_ = named(new QComboBox(this), "SignSigner");
    // Each item's data is the bare signer name, which sign() sends. Only the shown text marks a
    // signer as revoked, so revoked signers are still listed and can be chosen.
    for (const Signer& s : allSigners(keyFolder(dataFolder_)))
        signer_->addItem(s.revokedAt.empty()
                             ? qs(s.name)
                             : tx("%1 (revoked)", "RSSignRevokedSigner").arg(qs(s.name)),
                         qs(s.name));
    // The item data holds the fixed English meaning word sent in the request; only the shown text
    // is translated.
    meaning_ = named(new QComboBox(this), "SignMeaning");
    meaning_->addItem(tx("Reviewed", "RSSignReviewed"), "reviewed");
    meaning_->addItem(tx("Approved", "RSSignApproved"), "approved");
    meaning_->addItem(tx("Responsible", "RSSignResponsible"), "responsible");
    reason_ = named(new QLineEdit(this), "SignReason");
    passphrase_ = named(new QLineEdit(this), "SignPassphrase");
    passphrase_->setEchoMode(QLineEdit::Password);
    form->addRow(tx("Signer", "RSSignSigner"), signer_);
    form->addRow(tx("Meaning", "RSSignMeaning"), meaning_);
    form->addRow(tx("Reason", "RSSignReason"), reason_);
    form->addRow(tx("Passphrase", "RSSignPassphrase"), passphrase_);
    layout->addLayout(form);
    problem_ = named(new QLabel(this), "SignProblem");
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QString("color: %1;").arg(warningRed(palette()).name()));
    problem_->hide();
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->addButton(tx("Sign", "RSSignButton"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("BtnSign");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button's clicked signal goes straight to sign(), and the box's accepted signal is left
    // unconnected. A refused signature therefore leaves the dialog open, and sign() calls accept()
    // itself on success.
    connect(ok, &QPushButton::clicked, this, [this] { sign(); });
    layout->addWidget(buttons);
    if (signer_->count() == 0) {
        ok->setEnabled(false);
        tell(tx("No signer has been made on this computer: make one with frostwick-cli signer "
                "add NAME.",
                "RSSignNoSigner"));
    }
}

QString SignDialog::problem() const {
    return problem_->text();
}

void SignDialog::tell(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

bool SignDialog::sign() {
    // Clears the previous problem first, so problem() reports only this try.
    tell({});
    const std::string typed = passphrase_->text().toStdString();
    // currentIndex is -1 only when the signer list is empty.
    if (signer_->currentIndex() < 0 || typed.empty()) {
        tell(tx("Choose a signer and type the signer's passphrase.", "RSSignIncomplete"));
        return false;
    }
    const SignRequest request{signer_->currentData().toString().toStdString(),
                              meaning_->currentData().toString().toStdString(),
                              reason_->text().trimmed().toStdString()};
    std::string error;
    std::vector<std::string> warnings;
    SignRefusal why = SignRefusal::None;
    AuditTrailStore trail = AuditTrailStore::inUse();
    // The passphrase source just returns the text already typed.
    const auto signature = signResultsFile(
        fsPath(file_).string(), request, [&typed] { return std::optional<std::string>(typed); },
        dataFolder_, trail, &why, &error, &warnings);
    for (const std::string& w : warnings)
        qWarning().noquote() << "frostwick: warning:" << qs(w);
    if (!signature) {
        // Every field stays; the passphrase is selected, ready to be typed again.
        tell(tx("Not signed: %1", "RSSignRefused").arg(qs(error)));
        passphrase_->setFocus();
        passphrase_->selectAll();
        return false;
    }
    passphrase_->clear();
    emit signedFile(file_);
    accept();
    return true;
}

} // namespace fw::app
