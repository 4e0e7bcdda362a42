/*
 * Keeps the window's seal label and audit trail in step with what is on screen. The constructor
 * builds an eliding SealLabel and listens for decoded readings; when no file is being read, those
 * readings are treated as a download. `file_` and `downloaded_` are the shared state: a download
 * sets `downloaded_` and clears `file_`, `fileOpened` clears `downloaded_`, and `fileSaved` seals
 * only while `downloaded_` is set, then clears it. `refresh` verifies `file_` and passes the
 * result to `show`, which sets the label and enables "Sign..." whenever `file_` is non-empty. The
 * `record*` methods build compact JSON details and all go through `recordLoggerAction` and
 * `append`.
 */
#include "app/evidence_status.h"

#include "app/audit_trail_window.h"
#include "app/change_reason.h"
#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "app/sign_dialog.h"
#include "core/ini_file.h"
#include "core/settings_areas.h"
#include "desk/insert_flow.h"
#include "desk/results_session.h"
#include "evidence/file_evidence.h"
#include "evidence/workstation.h"
#include "reader/online_scanner.h"
#include "store/audit_trail_store.h"
#include "store/time_anchor.h"
#include "thermochron/memory_image.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"
#include "thermochron/thermochron_options.h"

#include <QAction>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <vector>

namespace fw::app {

using namespace fw::evidence;

namespace {

// The seal status beside the status text: as wide as its text where there is room, else cut
// short with an ellipsis (the whole text in its tooltip), so that the status text keeps the
// room it needs.
class SealLabel : public QLabel {
public:
    explicit SealLabel(QWidget* parent) : QLabel(parent) {}
    // The label may shrink to the width of "Original" plus an ellipsis. The height still comes
    // from QLabel's own hint.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("Original\u2026")),
                QLabel::minimumSizeHint().height()};
    }

protected:
    // The label paints its own elided text inside `contentsRect`, so a long status never widens or
    // overflows it. The full text stays readable through the tooltip that `show` sets.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = contentsRect();
        style()->drawItemText(&painter, r, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()),
                              foregroundRole());
    }
};

} // namespace

// `port_` is called only when a download is saved, so the seal names the port in use at that
// moment. Without a session nothing sets `downloaded_`, so `fileSaved` records saves without
// sealing them.
EvidenceStatus::EvidenceStatus(desk::ResultsSession* session, std::function<std::string()> port,
                               QWidget* parent)
    : QObject(parent), port_(std::move(port)) {
    label_ = named(new SealLabel(parent), "SealStatus");
    if (session)
        connect(session, &desk::ResultsSession::readingsDecoded, this, [this, session] {
            // Readings decoded while no file is being read are a download's.
            if (session->readingFile) return;
            // The readings on screen no longer belong to any file. Clearing `file_` blanks the
            // label and, through `show`, disables "Sign..." until the download is saved.
            downloaded_ = true;
            file_.clear();
            show({}, true);
        });
}

// Every seal, verification, report and signature here uses this one folder.
std::filesystem::path EvidenceStatus::dataFolder() {
    return userDataFolder();
}

// Trail and seal failures only reach Qt's warning log with this prefix, so they never interrupt
// the user's action.
void EvidenceStatus::warn(const std::string& what) const {
    qWarning().noquote() << "frostwick: warning:" << qs(what);
}

// `warnings` is taken by value so `appendToTrail` can add its own through the pointer. Both these
// and the ones gathered earlier by `seal` are then logged.
void EvidenceStatus::append(AuditStore& trail, const AuditRecord& record,
                            std::vector<std::string> warnings) const {
    appendToTrail(trail, record, &warnings);
    for (const std::string& w : warnings)
        warn(w);
}

// `original_` is true only for a good, non-empty text. A blank label (no file, or one that could
// not be verified) is therefore never "original". A good status clears the style; any other status
// is bold in a red taken from the label's palette.
void EvidenceStatus::show(const QString& text, bool good) {
    original_ = good && !text.isEmpty();
    if (sign_) sign_->setEnabled(!file_.isEmpty());
    label_->setText(text);
    label_->setToolTip(text);
    label_->setStyleSheet(
        good ? QString()
             : QString("color: %1; font-weight: bold;").arg(warningRed(label_->palette()).name()));
}

QString EvidenceStatus::statusText() const {
    return label_->text();
}

// A reopened file is not a download, so saving it again will not seal it.
void EvidenceStatus::fileOpened(const QString& file) {
    downloaded_ = false;
    file_ = file;
    refresh();
}

// Both "no file on screen" and a failed verification (nullopt) leave a blank, unstyled label
// rather than a red one.
void EvidenceStatus::refresh() {
    if (file_.isEmpty()) return show({}, true);
    std::string error;
    const auto v =
        verifyHere(fsPath(file_).string(), dataFolder(), AuditTrailStore::inUse(), &error);
    if (!v) return show({}, true);
    switch (v->status) {
    // Only this case reads `v->seal`, for its download time, user and host.
    case SealStatus::Original:
        return show(tx("Original as downloaded on %1 by %2 on %3", "RSSealOriginal")
                        .arg(qs(v->seal->downloadedAt), qs(v->seal->user), qs(v->seal->host)),
                    true);
    case SealStatus::Altered:
        return show(tx("Altered since it was downloaded", "RSSealAltered"), false);
    case SealStatus::BadSignature:
        return show(
            tx("Seal not made by this or a trusted workstation: origin unknown", "RSSealUntrusted"),
            false);
    // `Unsealed`, and any status value the switch does not name, falls through to the red "No
    // seal" text.
    case SealStatus::Unsealed:
        break;
    }
    show(tx("No seal: origin unknown", "RSSealNone"), false);
}

// The download is sealed before the save record is appended, so the seal's own trail entry comes
// first. Seal warnings travel in the same vector and are logged together with any trail failure.
void EvidenceStatus::fileSaved(const QString& file, const std::string& registration) {
    const std::string name = fsPath(file).string();
    AuditTrailStore trail = AuditTrailStore::inUse();
    std::vector<std::string> warnings;
    if (downloaded_) {
        SealPlace place;
        place.registration = registration;
        // With no port callback the port is empty, and the adapter is derived from that empty
        // name.
        place.port = port_ ? port_() : std::string();
        place.adapter = adapterOfPort(place.port);
        seal(name, place, trail, warnings);
        // A second save of the same download is a copy, not the original.
        downloaded_ = false;
    }
    // The caller's registration is used only when `actionRecord` left the field empty.
    AuditRecord record = actionRecord("save", name, {});
    if (record.registration.empty()) record.registration = registration;
    append(trail, record, std::move(warnings));
    // Refreshing after `file_` is set verifies the file just written. Right after a sealed
    // download, it should therefore read as original.
    file_ = file;
    refresh();
}

// A collector's file stays separate from the window: `file_`, `downloaded_` and the label stay
// untouched, and only the seal is made, with no save record.
void EvidenceStatus::collectorFileSaved(const std::filesystem::path& file,
                                        const std::string& registration, const std::string& port) {
    SealPlace place;
    place.registration = registration;
    place.port = port;
    place.adapter = CollectorAdapter;
    AuditTrailStore trail = AuditTrailStore::inUse();
    std::vector<std::string> warnings;
    seal(file.string(), place, trail, warnings);
    for (const std::string& w : warnings)
        warn(w);
}

void EvidenceStatus::seal(const std::string& file, const SealPlace& place, AuditStore& trail,
                          std::vector<std::string>& warnings) const {
    std::string error;
    // Failure is only logged, together with the error text; the file itself stays saved.
    if (!sealDownloadedFile(file, place, dataFolder(), trail, &error, &warnings))
        warn(file + " was saved but not sealed: " + error);
}

void EvidenceStatus::recordLoggerAction(const std::string& action, const std::string& registration,
                                        const std::string& details, const std::string& reason) {
    AuditRecord record;
    record.action = action;
    record.registration = registration;
    // An empty `details` becomes "{}" so that every record's details parse as a JSON object.
    record.details = details.empty() ? "{}" : details;
    record.reason = reason;
    AuditTrailStore trail = AuditTrailStore::inUse();
    append(trail, record);
}

void EvidenceStatus::recordOutput(const std::string& action, const QString& output,
                                  const QString& source, const std::string& details) {
    AuditTrailStore trail = AuditTrailStore::inUse();
    // An empty `source` is stored as an empty string rather than as a converted empty path.
    append(trail,
           actionRecord(action, fsPath(output).string(),
                        source.isEmpty() ? std::string() : fsPath(source).string(), details));
}

namespace {

// Compact output keeps each record's details on a single line.
std::string compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Every change record states its change as {"old": ..., "new": ...}.
QJsonObject oldNew(const QJsonValue& before, const QJsonValue& after) {
    return QJsonObject{{"old", before}, {"new", after}};
}

} // namespace

// The insert flow's stop and restart go into the trail with no details and no reason.
void EvidenceStatus::watch(desk::InsertFlow* insert) {
    connect(insert, &desk::InsertFlow::loggerActed, this,
            [this](const std::string& action, const std::string& registration) {
                recordLoggerAction(action, registration);
            });
}

// The alarm limits are stored as raw counts and converted to °C with the model `code`; the other
// `countToC` arguments are fixed at zeros and false. The zone and UTC offset are read when this is
// recorded.
void EvidenceStatus::recordProgram(const std::string& registration, int code, int oldLow,
                                   int oldHigh, int newLow, int newHigh,
                                   const std::string& reason) {
    const auto limits = [code](int low, int high) {
        return QJsonObject{{"low_c", countToC(low, code, 0, 0, 0, 0, false)},
                           {"high_c", countToC(high, code, 0, 0, 0, 0, false)}};
    };
    // The logger's clock was set to this computer's time: the zone it runs on from now.
    const WorkstationTime now = workstationTimeNow();
    QJsonObject details{{"result", "mission started"},
                        {"changes", QJsonObject{{"alarm_limits", oldNew(limits(oldLow, oldHigh),
                                                                        limits(newLow, newHigh))}}},
                        {"clock_set_to", "local time"},
                        {"time_zone", qs(now.timeZone)},
                        {"utc_offset_minutes", now.utcOffsetMinutes}};
    recordLoggerAction("program", registration, compact(details), reason);
}

void EvidenceStatus::recordOffset(const std::string& registration, const ThermochronImages& images,
                                  double newOffsetC, const std::string& reason) {
    // If no offset block can be read from the images taken before the write, the old offset is
    // recorded as JSON null.
    const std::optional<double> old = readOffsetBlock(userPage14(images));
    const QJsonObject details{
        {"changes",
         QJsonObject{{"offset_c", oldNew(old ? QJsonValue(*old) : QJsonValue(), newOffsetC)}}}};
    recordLoggerAction("set_offset", registration, compact(details), reason);
}

void EvidenceStatus::recordCalibration(const std::string& registration,
                                       const CalibrationSlotChange& change,
                                       const std::string& reason) {
    // A pair as its count and offset steps, and the temperature and offset they stand for.
    const auto pair = [&change](const CalibrationPair& p) {
        const CalibrationModel& m = change.model;
        return QJsonObject{{"count", p.count},
                           {"temperature_c", m.lowestC + p.count * m.resolutionC},
                           {"offset_steps", p.offset},
                           {"offset_c", p.offset * m.resolutionC}};
    };
    const QJsonObject details{
        {"slot", change.slot},
        {"changes",
         QJsonObject{{"calibration_slot",
                      oldNew(change.before ? QJsonValue(pair(*change.before)) : QJsonValue(),
                             pair(change.after))}}}};
    recordLoggerAction("calibration", registration, compact(details), reason);
}

void EvidenceStatus::recordDescription(const std::string& registration, const std::string& before,
                                       const std::string& after) {
    // `file_` is stored as well, which is empty while the description belongs to a download not
    // yet saved. No reason is asked for.
    recordLoggerAction(
        "description_changed", registration,
        compact(QJsonObject{{"description", oldNew(qs(before), qs(after))}, {"file", file_}}));
}

std::string EvidenceStatus::reportEvidence(const QString& file, TimeBasis basis) const {
    // Readings not saved yet have no hash or seal to show, but their times have a basis.
    if (file.isEmpty()) return timeBasisLine(basis);
    // The time-basis line always comes last, after the file's hash, seal and signature lines.
    return evidenceLines(fsPath(file).string(), dataFolder(), AuditTrailStore::inUse()) +
           timeBasisLine(basis);
}

// The dialog is shown through the `askText` callback, so that callback must be set before a reason
// can be asked for.
std::optional<std::string> EvidenceStatus::askReason(const IniFile* settings) const {
    return askChangeReason(settings, askText);
}

void EvidenceStatus::addMenuItems(QMenu* file, QMenu* tools,
                                  std::function<void(chart::ReportDocument&)> showReport) {
    // `showReport_` is kept for the trail window, which is created later on first use.
    showReport_ = std::move(showReport);
    auto* window = qobject_cast<QWidget*>(parent());
    // Both actions are parented to the window that owns this object. From here on, the enabled
    // state of "Sign..." follows `file_` through `show`.
    sign_ = named(new QAction(tx("Si&gn...", "RSSignMenu"), window), "DoSign");
    sign_->setEnabled(!file_.isEmpty());
    connect(sign_, &QAction::triggered, this, [this] { openSignDialog(); });
    auto* trail = named(new QAction(tx("A&udit trail...", "RSTrailMenu"), window), "DoAuditTrail");
    connect(trail, &QAction::triggered, this, [this] { openTrailWindow(); });
    if (file) {
        // Before the separator that leads to "Exit".
        QAction* before = nullptr;
        // The loop keeps the last separator. If there is none, `before` stays null and
        // `insertAction` appends "Sign..." at the end.
        const auto actions = file->actions();
        for (QAction* a : actions)
            if (a->isSeparator()) before = a;
        file->insertAction(before, sign_);
    }
    // Without a Tools menu, "Audit trail..." exists but appears in no menu.
    if (tools) tools->addAction(trail);
}

SignDialog* EvidenceStatus::openSignDialog() {
    // With no file on screen there is nothing to sign, and callers get null.
    if (file_.isEmpty()) return nullptr;
    auto* dialog = new SignDialog(file_, dataFolder(), qobject_cast<QWidget*>(parent()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The user may open another file while the dialog is up, so only a signature of the file still
    // on screen refreshes the label.
    connect(dialog, &SignDialog::signedFile, this, [this](const QString& file) {
        if (file == file_) refresh();
    });
    dialog->open();
    return dialog;
}

AuditTrailWindow* EvidenceStatus::openTrailWindow() {
    if (!trailWindow_) {
        // The window is created once and reused. It is given a factory, so each read of the trail
        // gets its own copy of the store in use.
        trailWindow_ = new AuditTrailWindow(
            [] {
                return std::unique_ptr<AuditStore>(new AuditTrailStore(AuditTrailStore::inUse()));
            },
            showReport_, qobject_cast<QWidget*>(parent()));
    } else {
        // A window that already exists re-reads the trail, because entries may have been added
        // since it was last shown.
        trailWindow_->refresh();
    }
    trailWindow_->show();
    // `raise` brings an already open window in front of the main window.
    trailWindow_->raise();
    return trailWindow_;
}

} // namespace fw::app
