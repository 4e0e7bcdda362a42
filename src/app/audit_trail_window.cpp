#include "app/audit_trail_window.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "desk/audit_trail_listing.h"
#include "evidence/audit_store.h"
#include "report/report_document.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fw::app {

using evidence::AuditEntry;

struct AuditTrailWindow::Shown {
    desk::AuditTrailListing listing;
    evidence::AuditFilter filter;
};

namespace {

const QColor BrokenColor(0xc0, 0x00, 0x00);

// The filter's choices: "All" (no filter) and `values`, keeping the one chosen when it is
// still there.
void fillChoices(QComboBox* box, const std::vector<std::string>& values) {
    const QString chosen = box->currentData().toString();
    box->blockSignals(true);
    box->clear();
    box->addItem(tx("All", "RSTrailAll"), QString());
    for (const std::string& v : values)
        box->addItem(qs(v), qs(v));
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
    box->blockSignals(false);
}

} // namespace

AuditTrailWindow::AuditTrailWindow(std::function<std::unique_ptr<evidence::AuditStore>()> trail,
                                   std::function<void(chart::ReportDocument&)> showReport,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), trail_(std::move(trail)), showReport_(std::move(showReport)),
      shown_(std::make_unique<Shown>()) {
    setObjectName("AuditTrailFrm");
    setWindowTitle(tx("Audit trail", "RSTrailTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    const auto add = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        filters->addWidget(label);
        filters->addWidget(field);
    };
    from_ = named(new QLineEdit(this), "TrailFrom");
    to_ = named(new QLineEdit(this), "TrailTo");
    for (QLineEdit* e : {from_, to_}) {
        e->setPlaceholderText("YYYY-MM-DD");
        e->setClearButtonEnabled(true);
        connect(e, &QLineEdit::editingFinished, this, [this] { refresh(); });
    }
    registration_ = named(new QComboBox(this), "TrailRegistration");
    action_ = named(new QComboBox(this), "TrailAction");
    for (QComboBox* box : {registration_, action_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    add(tx("From (UTC)", "RSTrailFrom"), from_);
    add(tx("To (UTC)", "RSTrailTo"), to_);
    add(tx("Logger", "RSTrailLogger"), registration_);
    add(tx("Action", "RSTrailAction"), action_);
    auto* print = named(new QPushButton(tx("Print...", "RSTrailPrint"), this), "TrailPrint");
    connect(print, &QPushButton::clicked, this, &AuditTrailWindow::print);
    filters->addStretch();
    filters->addWidget(print);
    layout->addLayout(filters);
    problem_ = named(new QLabel(this), "TrailProblem");
    problem_->setStyleSheet(QString("color: %1;").arg(warningRed(palette()).name()));
    problem_->hide();
    layout->addWidget(problem_);
    table_ = named(new QTableWidget(this), "TrailTable");
    table_->setColumnCount(9);
    table_->setHorizontalHeaderLabels(
        {"#", tx("Time (UTC)", "RSTrailTime"), tx("User", "RSTrailUser"),
         tx("Action", "RSTrailAction"), tx("Logger", "RSTrailLogger"), tx("File", "RSTrailFile"),
         "SHA-256", tx("Details", "RSTrailDetails"), tx("Reason", "RSTrailReason")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    chain_ = named(new QLabel(this), "TrailChain");
    chain_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(chain_);
    resize(1000, 600);
    refresh();
}

AuditTrailWindow::~AuditTrailWindow() = default;

bool AuditTrailWindow::refresh() {
    evidence::AuditFilter filter;
    const auto bound = [](QLineEdit* e, bool end, std::string& into) {
        const std::string text = e->text().trimmed().toStdString();
        if (text.empty()) return true;
        const auto t = evidence::auditFilterTime(text, end);
        if (t) into = *t;
        return t.has_value();
    };
    if (!bound(from_, false, filter.from) || !bound(to_, true, filter.to)) {
        problem_->setText(
            tx("A date is YYYY-MM-DD, or YYYY-MM-DDTHH:MM in UTC.", "RSTrailBadDate"));
        problem_->show();
        return false;
    }
    problem_->hide();
    filter.registration = registration_->currentData().toString().toStdString();
    filter.action = action_->currentData().toString().toStdString();
    const auto store = trail_();
    shown_->listing = desk::listAuditTrail(*store, filter);
    shown_->filter = filter;
    const desk::AuditTrailListing& listing = shown_->listing;
    fillChoices(registration_, listing.registrations);
    fillChoices(action_, listing.actions);

    table_->setRowCount(int(listing.entries.size()));
    for (std::size_t r = 0; r < listing.entries.size(); ++r) {
        const AuditEntry& e = listing.entries[r];
        const QStringList texts{QString::number(e.seq),
                                qs(e.at),
                                qs(e.user + "@" + e.host),
                                qs(e.action),
                                qs(e.registration),
                                qs(e.file),
                                qs(e.sha256),
                                e.details == "{}" ? QString() : qs(e.details),
                                qs(e.reason)};
        const bool broken = listing.brokenRow && *listing.brokenRow == r;
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (broken) item->setForeground(BrokenColor);
            table_->setItem(int(r), c, item);
        }
    }
    table_->resizeColumnsToContents();
    if (!listing.error.empty()) {
        chain_->setText(
            tx("The audit trail cannot be read: %1", "RSTrailUnreadable").arg(qs(listing.error)));
    } else if (listing.broken) {
        chain_->setText(tx("The audit trail is broken at line %1 (entry %2): %3", "RSTrailBroken")
                            .arg(listing.broken->line)
                            .arg(listing.broken->seq)
                            .arg(qs(listing.broken->why)));
    } else {
        chain_->setText(
            tx("The audit trail holds: %1 entries, none changed or removed", "RSTrailHolds")
                .arg(listing.total));
    }
    const bool good = listing.error.empty() && !listing.broken;
    chain_->setStyleSheet(
        good ? QString()
             : QString("color: %1; font-weight: bold;").arg(warningRed(palette()).name()));
    return true;
}

void AuditTrailWindow::print() {
    if (!refresh()) return;
    chart::ReportDocument document;
    document.setTitle("Audit trail");
    const std::string now =
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    document.append(desk::auditTrailReport(shown_->listing, shown_->filter, now), nullptr, {});
    if (showReport_) showReport_(document);
}

} // namespace fw::app
