#include "app/actions_tab.h"

#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace fw::app {

ActionsTab::ActionsTab(const QList<QAction*>& fileActions, QWidget* parent) : QWidget(parent) {
    setObjectName("ActionsTab");
    layout_ = new QVBoxLayout(this);

    auto* files = named(new QGroupBox("Results file", this), "GrpResultsFile");
    auto* fl = new QHBoxLayout(files);
    for (QAction* action : fileActions) {
        auto* button = new QPushButton(action->text(), files);
        button->setObjectName(action->objectName() + "ActBtn");
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
        fl->addWidget(button);
    }
    fl->addStretch(1);
    layout_->addWidget(files);

    auto* text = named(new QGroupBox("Text export", this), "GrpTextExport");
    auto* tl = new QGridLayout(text);
    tl->addWidget(named(new QLabel("Save to", text), "LblSaveTo"), 0, 0);
    fileLocation_ = named(new QLineEdit(text), "FileLocation");
    tl->addWidget(fileLocation_, 0, 1);
    auto* exportBtn = named(new QPushButton("Export", text), "SaveResultsBtn");
    connect(exportBtn, &QPushButton::clicked, this, &ActionsTab::exportRequested);
    tl->addWidget(exportBtn, 0, 2);
    autoexportTxtChk_ = named(new QCheckBox("Automatically export when saving", text),
                              settings::exports::AutoexportTxt);
    tl->addWidget(autoexportTxtChk_, 1, 1);
    layout_->addWidget(text);

    office_ = named(new QGroupBox("Spreadsheet and e-mail", this), "GrpOffice");
    officeColumn_ = new QVBoxLayout(office_);
    autoexportExcelChk_ = named(new QCheckBox("Automatically export to Excel when saving", office_),
                                settings::exports::AutoexportExcel);
    useExistingWorkbookChk_ = named(new QCheckBox("Open the file when written", office_),
                                    settings::exports::UseExistingWorkbook);
    useOutlook_ = named(new QCheckBox("Send directly", office_), settings::exports::SendDirectly);
    officeColumn_->addWidget(autoexportExcelChk_);
    officeColumn_->addWidget(useExistingWorkbookChk_);
    officeColumn_->addWidget(useOutlook_);
    layout_->addWidget(office_);
}

void ActionsTab::finish() {
    layout_->addStretch(1);
}

void ActionsTab::proposeFileLocation(const IniFile* ini) {
    const QString folder = QString::fromStdString(readIniString(
        settings::files::ExportFolder, ini,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()));
    const int next = readIniInteger(settings::files::NextExportNumber, ini, 0);
    fileLocation_->setText(QDir(folder).filePath(QString("Results%1.txt").arg(next)));
}

} // namespace fw::app
