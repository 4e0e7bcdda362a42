/*
 * Builds the Details view's offset row and switches it between two states: the Adjust offset
 * button, or the panel with the spin box, Set and Cancel. Clicking the button opens the panel and
 * hides the button. Cancel hides the panel and emits cancelled. Set only emits setRequested and
 * leaves the panel open, so the window closes it with closePanel.
 */
#include "app/offset_panel.h"

#include "app/qt_strings.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fw::app {

OffsetPanel::OffsetPanel(QWidget* tab, QBoxLayout* layout) : QObject(tab) {
    btnAdjustOffset_ =
        named(new QPushButton(tx("Adjust offset", "RSAdjustOffset"), tab), "BtnAdjustOffset");
    btnAdjustOffset_->setVisible(false);
    panelOffset_ = named(new QWidget(tab), "PanelOffset");
    auto* pl = new QHBoxLayout(panelOffset_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(tx("Offset (\xC2\xB0"
                                "C):",
                                "RSOffsetCaption"),
                             panelOffset_));
    spinOffset_ = named(new QDoubleSpinBox(panelOffset_), "SpinOffset");
    spinOffset_->setDecimals(1);
    // The offset is kept within ±2.0 with one decimal in steps of 0.1; the spin box clamps any
    // value typed outside that range.
    spinOffset_->setRange(-2.0, 2.0);
    spinOffset_->setSingleStep(0.1);
    spinOffset_->setValue(0);
    pl->addWidget(spinOffset_);
    auto* set = named(new QPushButton(tx("Set", "RSSetOffset"), panelOffset_), "Button6");
    auto* cancel = named(new QPushButton(tx("Cancel", "RSCancel"), panelOffset_), "Button7");
    pl->addWidget(set);
    pl->addWidget(cancel);
    pl->addStretch(1);
    // The button and the panel both start hidden, so nothing in the row shows until
    // showButton(true).
    panelOffset_->setVisible(false);
    auto* row = new QHBoxLayout;
    row->addWidget(btnAdjustOffset_);
    // The panel gets stretch 1, so it takes the row's spare width next to the button.
    row->addWidget(panelOffset_, 1);
    row->addStretch(1);
    layout->addLayout(row);
    connect(btnAdjustOffset_, &QPushButton::clicked, this, [this] {
        panelOffset_->setVisible(true);
        btnAdjustOffset_->setVisible(false);
    });
    connect(set, &QPushButton::clicked, this, &OffsetPanel::setRequested);
    connect(cancel, &QPushButton::clicked, this, [this] {
        panelOffset_->setVisible(false);
        emit cancelled();
    });
}

void OffsetPanel::showButton(bool allowed) {
    // isHidden reports the panel's own hidden flag and not its ancestors', so this test still
    // holds while the tab itself is not on screen.
    btnAdjustOffset_->setVisible(allowed && panelOffset_->isHidden());
}

void OffsetPanel::closePanel() {
    // The button stays hidden here; it comes back only through showButton.
    panelOffset_->setVisible(false);
}

double OffsetPanel::value() const {
    return spinOffset_->value();
}

} // namespace fw::app
