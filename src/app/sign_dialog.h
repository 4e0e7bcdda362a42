#pragma once
// "Sign...": a person's signature of the results file on screen, with the same fields as
// `frostwick-cli sign`: the signer (one of those made with `signer add`), the meaning
// (reviewed, approved, responsible), a reason and the signer's passphrase. The signature is
// made by the same call as the command line's: kept with the file's seal and recorded in the
// audit trail. A refusal (wrong passphrase, revoked signer, a file no longer the original) is
// said in the dialog and every field stays as typed.

#include <QDialog>
#include <filesystem>

class QComboBox;
class QLabel;
class QLineEdit;

namespace fw::app {

class SignDialog : public QDialog {
    Q_OBJECT
public:
    // Signs `file` with the signers and keys kept in `dataFolder`.
    SignDialog(const QString& file, std::filesystem::path dataFolder, QWidget* parent = nullptr);

    // "Sign": true when the signature was made and kept (the dialog then closes).
    bool sign();

    // What went wrong with the last try ("" when nothing did).
    QString problem() const;

signals:
    // A signature was added to the file's seal.
    void signedFile(const QString& file);

private:
    void tell(const QString& text);

    QString file_;
    std::filesystem::path dataFolder_;
    QComboBox* signer_ = nullptr;
    QComboBox* meaning_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QLineEdit* passphrase_ = nullptr;
    QLabel* problem_ = nullptr;
};

} // namespace fw::app
