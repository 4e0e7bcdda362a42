#pragma once
// The Actions tab: buttons for the results file's actions (save, save as, reload), the text
// export (its file and the automatic export), and the spreadsheet and e-mail choices. The
// window adds its own buttons to the spreadsheet group and its groups below, then calls
// finish().

#include <QList>
#include <QWidget>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;

namespace fw {
class IniFile;
}

namespace fw::app {

class ActionsTab : public QWidget {
    Q_OBJECT
public:
    // `fileActions`: a button for each, following its text and enabled state.
    explicit ActionsTab(const QList<QAction*>& fileActions, QWidget* parent = nullptr);

    QLineEdit* fileLocation() const { return fileLocation_; }
    // The export's file: ResultsN.txt with the next file number, in the last folder exported
    // to (the documents folder at first).
    void proposeFileLocation(const IniFile* settings);
    QCheckBox* autoexportText() const { return autoexportTxtChk_; }
    QCheckBox* autoexportExcel() const { return autoexportExcelChk_; }
    QCheckBox* useExistingWorkbook() const { return useExistingWorkbookChk_; }
    QCheckBox* sendDirectly() const { return useOutlook_; }
    // The spreadsheet and e-mail group and its column; the tab's own column.
    QGroupBox* officeGroup() const { return office_; }
    QVBoxLayout* officeColumn() const { return officeColumn_; }
    QVBoxLayout* column() const { return layout_; }
    // Ends the tab's column once the window's groups are in.
    void finish();

signals:
    void exportRequested();

private:
    QVBoxLayout* layout_ = nullptr;
    QLineEdit* fileLocation_ = nullptr;
    QCheckBox* autoexportTxtChk_ = nullptr;
    QCheckBox* autoexportExcelChk_ = nullptr;
    QCheckBox* useExistingWorkbookChk_ = nullptr;
    QCheckBox* useOutlook_ = nullptr;
    QGroupBox* office_ = nullptr;
    QVBoxLayout* officeColumn_ = nullptr;
};

} // namespace fw::app
