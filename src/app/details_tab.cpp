#include "app/details_tab.h"

#include "app/qt_strings.h"

#include <QCheckBox>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace fw::app {

DetailsTab::DetailsTab(QWidget* parent) : QWidget(parent) {
    setObjectName("DetailsTab");
    layout_ = new QVBoxLayout(this);
    auto* splitter = named(new QSplitter(Qt::Horizontal, this), "DetailsSplitter");
    detailsTxt_ = named(new QTextEdit(splitter), "DetailsTxt");
    resultsTxt_ = named(new QTextEdit(splitter), "ResultsTxt");
    for (QTextEdit* pane : {detailsTxt_, resultsTxt_}) {
        pane->setReadOnly(true);
        pane->setMinimumWidth(200);
    }
    splitter->addWidget(detailsTxt_);
    splitter->addWidget(resultsTxt_);
    layout_->addWidget(splitter, 1);
    chkAltLines_ =
        named(new QCheckBox("Alternating line shading", this), settings::display::AltLines);
    layout_->addWidget(chkAltLines_);
}

} // namespace fw::app
