#pragma once
// The window's side of the evidence a results file carries: a download saved from the window
// is sealed at once (FILE.seal beside it, the download in the audit trail), the window's
// actions go into the trail, and a label says what the file on screen is against its seal
// ("Original as downloaded on ... by ... on ...", or in red "Altered since it was downloaded"
// / "No seal: origin unknown"). A trail that cannot be written is a logged warning; the save
// or the action stands.

#include "thermochron/thermochron_options.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace fw {
class IniFile;
struct CalibrationSlotChange;
struct ThermochronImages;
} // namespace fw
namespace fw::chart {
class ReportDocument;
}
namespace fw::evidence {
class AuditStore;
struct AuditRecord;
struct SealPlace;
} // namespace fw::evidence
namespace fw::desk {
class InsertFlow;
class ResultsSession;
} // namespace fw::desk

namespace fw::app {

class AuditTrailWindow;
class SignDialog;

class EvidenceStatus : public QObject {
    Q_OBJECT
public:
    // `port` names the port the window downloads through ("sim", "usb", a serial port).
    EvidenceStatus(desk::ResultsSession* session, std::function<std::string()> port,
                   QWidget* parent);

    // The seal status line, for the window's status bar.
    QLabel* label() const { return label_; }

    // A results file was opened: its seal status shows.
    void fileOpened(const QString& file);
    // The results on screen were saved in `file`: sealed when they are a download (not a
    // file opened again), and the save recorded.
    void fileSaved(const QString& file, const std::string& registration);
    // A results file a collector's download wrote, of the logger `registration`, its missions
    // taken off the unit through `port`: sealed at once, as the window's own downloads are.
    void collectorFileSaved(const std::filesystem::path& file, const std::string& registration,
                            const std::string& port);

    // A logger action (program, start, stop, clear, description, offset ...) with its details
    // (a JSON object, or empty) and the reason the user gave.
    void recordLoggerAction(const std::string& action, const std::string& registration,
                            const std::string& details = {}, const std::string& reason = {});

    // The reason for a change of the logger's settings or of a profile, when `settings` ask
    // for one ([Evidence] AskReason=1): asked for with `askText`; "" when not asked; nullopt
    // when the user cancelled or gave none, and then nothing is to be changed.
    std::optional<std::string> askReason(const IniFile* settings) const;
    std::function<std::optional<QString>(const QString& title, const QString& prompt)> askText;
    // The logger actions the insert flow does (stop, restart).
    void watch(desk::InsertFlow* insert);
    // A mission written to the logger `registration` of model `code`: the alarm limits it
    // had and gets (raw counts), and this computer's zone, which its clock now runs on.
    void recordProgram(const std::string& registration, int code, int oldLow, int oldHigh,
                       int newLow, int newHigh, const std::string& reason = {});
    // The temperature offset stored in the logger: `images` as read before the write.
    void recordOffset(const std::string& registration, const ThermochronImages& images,
                      double newOffsetC, const std::string& reason = {});
    // A calibration table the logger `registration` took: the slot's pair before and after.
    void recordCalibration(const std::string& registration, const CalibrationSlotChange& change,
                           const std::string& reason = {});
    // The description of the results on screen changed from `before` to `after`.
    void recordDescription(const std::string& registration, const std::string& before,
                           const std::string& after);
    // An output written from the results file `source` (export, report, print, e-mail).
    void recordOutput(const std::string& action, const QString& output, const QString& source,
                      const std::string& details = {});

    // The evidence lines a report of `file` carries (hash, seal status, signatures, times).
    std::string reportEvidence(const QString& file, TimeBasis basis = TimeBasis::Logger) const;

    // The results file on screen ("" for none or a download not saved yet).
    const QString& currentFile() const { return file_; }
    // The seal status shown, and whether it is the original's.
    QString statusText() const;
    bool original() const { return original_; }

    // The folder of the key and the audit log ($XDG_DATA_HOME/frostwick).
    static std::filesystem::path dataFolder();

    // Shows the seal status of `file` again (after a signature).
    void refresh();

    // "Sign..." at the end of `file` (enabled while a results file is on screen) and "Audit
    // trail..." in `tools`; `showReport` shows the trail's printed listing.
    void addMenuItems(QMenu* file, QMenu* tools,
                      std::function<void(chart::ReportDocument&)> showReport);
    // "Sign...": the signature dialog for the results file on screen, shown (not waited for);
    // null when there is none.
    SignDialog* openSignDialog();
    // "Audit trail...": the trail window, shown with the trail as it is now.
    AuditTrailWindow* openTrailWindow();

private:
    void warn(const std::string& what) const;
    // Seals the download `file` as `place` says (FILE.seal, then the download in `trail`); a
    // seal that cannot be made is a logged warning, and the file stands.
    void seal(const std::string& file, const evidence::SealPlace& place,
              evidence::AuditStore& trail, std::vector<std::string>& warnings) const;
    // Appends `record` to the trail; what went wrong (with `warnings` already gathered) is
    // logged, and the action stands.
    void append(evidence::AuditStore& trail, const evidence::AuditRecord& record,
                std::vector<std::string> warnings = {}) const;
    void show(const QString& text, bool good);

    QLabel* label_ = nullptr;
    QAction* sign_ = nullptr;
    std::function<void(chart::ReportDocument&)> showReport_;
    AuditTrailWindow* trailWindow_ = nullptr;
    std::function<std::string()> port_;
    QString file_;
    bool downloaded_ = false; // the results on screen came from a logger, not a file
    bool original_ = false;
};

} // namespace fw::app
