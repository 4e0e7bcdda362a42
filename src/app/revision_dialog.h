#pragma once
// RevisionDialog: "Revision history", the release history of the program (the file
// revision-history.txt of the help folder) in a read-only text, and "Close".

#include <QDialog>

class QPlainTextEdit;

namespace fw::app {

inline constexpr const char* kRevisionHistoryFile = "revision-history.txt";

class RevisionDialog : public QDialog {
    Q_OBJECT
public:
    // `folder`: the help folder holding the history.
    explicit RevisionDialog(const QString& folder, QWidget* parent = nullptr);

    QString text() const;

private:
    QPlainTextEdit* memo_ = nullptr;
};

} // namespace fw::app
