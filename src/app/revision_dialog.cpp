/*
 * Builds the revision history window. The history file from the given folder goes into a read-only
 * fixed-width text, or, when it cannot be read, a note naming the path it was looked for in. The
 * window's width follows from that font.
 */
#include "app/revision_dialog.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw::app {

RevisionDialog::RevisionDialog(const QString& folder, QWidget* parent) : QDialog(parent) {
    setObjectName("RevisionFrm");
    setWindowTitle("Revision history");
    auto* layout = new QVBoxLayout(this);
    memo_ = named(new QPlainTextEdit(this), "Memo1");
    memo_->setReadOnly(true);
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // QDir::filePath joins the folder and the file name, so the note below can show the full path
    // even when the file is missing.
    QFile file(QDir(folder).filePath(kRevisionHistoryFile));
    // A text file of a few kilobytes; a larger one is not ours.
    if (file.open(QIODevice::ReadOnly) && file.size() < (1 << 20))
        memo_->setPlainText(QString::fromUtf8(file.readAll()));
    else
        memo_->setPlainText(
            tx("The revision history is not installed. It was looked for in:", "RSNoRevisions") +
            "\n" + QDir::toNativeSeparators(file.fileName()));
    layout->addWidget(memo_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("BtnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Wide enough for the history's lines (up to 96 characters) without wrapping them.
    resizeWithinScreen(
        *this, QSize(QFontMetrics(memo_->font()).horizontalAdvance(QString(98, 'x')) + 60, 480));
}

QString RevisionDialog::text() const {
    return memo_->toPlainText();
}

} // namespace fw::app
