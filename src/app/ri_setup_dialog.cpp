/*
 * Builds the refrigeration index setup window from two radio groups, product type and starting
 * point, whose button ids are their positions in their lists. showChoices checks the given choices
 * and keeps a callback. accept hands the checked ids to that callback before closing, so the
 * caller learns the choice without the dialog being modal.
 */
#include "app/ri_setup_dialog.h"

#include "analysis/statistics.h"
#include "app/qt_strings.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fw::app {

RiSetupDialog::RiSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("RISetupFrm");
    setWindowTitle(tx("Refrigeration Index Setup", "RSRISetup"));
    auto* layout = new QVBoxLayout(this);
    // Adds one titled box of radio buttons. Each button's id is its index in `items`, which is
    // what showChoices selects by and accept reports.
    auto group = [this, layout](const char* name, const QString& title, const QStringList& items,
                                QButtonGroup*& buttons) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto* l = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* radio = new QRadioButton(items[i], box);
            buttons->addButton(radio, i);
            l->addWidget(radio);
        }
        layout->addWidget(box);
    };
    QStringList products;
    // Product ids are therefore positions in riProducts(), in its order.
    for (const RiProduct& p : riProducts())
        products << QString::fromUtf8(p.name.data(), qsizetype(p.name.size()));
    group("ProductType", tx("Product Type", "RSProductType"), products, productType_);
    group(
        "StartingPoint", tx("Starting Point", "RSStartingPoint"),
        {tx("Hot (as for initial cooling of a carcase)", "RSStartHot"), tx("Cold", "RSStartCold")},
        startingPoint_);
    auto* buttons = new QHBoxLayout;
    auto* acceptButton = new QPushButton(tx("Accept", "RSAccept"), this);
    acceptButton->setObjectName("AcceptBtn");
    auto* cancel = new QPushButton(tx("Cancel", "RSCancel"), this);
    cancel->setObjectName("CancelBtn");
    connect(acceptButton, &QPushButton::clicked, this, &RiSetupDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(acceptButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void RiSetupDialog::showChoices(int productType, int startingPoint,
                                std::function<void(int, int)> accepted) {
    // button() gives null for an id with no button, so an out-of-range choice leaves that group as
    // it was.
    if (QAbstractButton* b = productType_->button(productType)) b->setChecked(true);
    if (QAbstractButton* b = startingPoint_->button(startingPoint)) b->setChecked(true);
    // Each call replaces the callback of the call before.
    accepted_ = std::move(accepted);
    show();
    raise();
}

void RiSetupDialog::accept() {
    if (accepted_)
        accepted_(std::max(productType_->checkedId(), 0), std::max(startingPoint_->checkedId(), 0));
    QDialog::accept();
}

} // namespace fw::app
