// The Home tab's list of saved results files: opening a file from it reloads that file (as
// the reload action does, without the save check); a save refreshes it.
#include "app/file_list_widget.h"
#include "app/main_window.h"

#include <QLayout>

namespace fw::app {

void MainWindow::placeFileList() {
    auto* list = new FileListWidget(saveLocation(), ini(), fileListHost_);
    list->setObjectName("FileListWidget");
    fileListHost_->layout()->addWidget(list);
    list->resetDateRange();
    connect(list, &FileListWidget::openRequested, this,
            [this](const QString& fileName) { files_->reloadFile(fileName); });
    fileList_ = list;
}

void MainWindow::refreshFileList() {
    if (env_.refreshFileList) env_.refreshFileList();
    if (fileList_) fileList_->updateFileList();
}

} // namespace fw::app
