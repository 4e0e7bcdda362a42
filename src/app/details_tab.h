#pragma once
// The Details tab: the logger's details and its status side by side, the line-shading choice,
// and below them what the window adds (the temperature-offset panel).

#include <QWidget>

class QCheckBox;
class QTextEdit;
class QVBoxLayout;

namespace fw::app {

class DetailsTab : public QWidget {
    Q_OBJECT
public:
    explicit DetailsTab(QWidget* parent = nullptr);

    QTextEdit* detailsText() const { return detailsTxt_; }
    QTextEdit* statusText() const { return resultsTxt_; }
    QCheckBox* altLines() const { return chkAltLines_; }
    // The tab's column: a panel added here goes below the line-shading choice.
    QVBoxLayout* column() const { return layout_; }

private:
    QVBoxLayout* layout_ = nullptr;
    QTextEdit* detailsTxt_ = nullptr;
    QTextEdit* resultsTxt_ = nullptr;
    QCheckBox* chkAltLines_ = nullptr;
};

} // namespace fw::app
