#pragma once
// The window's side of the evidence a results file carries: a download saved from the window
// is sealed at once (FILE.seal beside it, the download in the audit trail), the window's
// actions go into the trail, and a label says what the file on screen is against its seal
// ("Original as downloaded on ... by ... on ...", or in red "Altered since it was downloaded"
// / "No seal: origin unknown"). A trail that cannot be written is a logged warning; the save
// or the action stands.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace fw {
struct ThermochronImages;
}
namespace fw::evidence {
class AuditStore;
struct AuditRecord;
} // namespace fw::evidence
namespace fw::desk {
class InsertFlow;
class ResultsSession;
} // namespace fw::desk

namespace fw::app {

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

    // A logger action (program, start, stop, clear, description, offset ...) with its details
    // (a JSON object, or empty).
    void recordLoggerAction(const std::string& action, const std::string& registration,
                            const std::string& details = {});
    // The logger actions the insert flow does (stop, restart).
    void watch(desk::InsertFlow* insert);
    // A mission written to the logger `registration` of model `code`: the alarm limits it
    // had and gets (raw counts), and this computer's zone, which its clock now runs on.
    void recordProgram(const std::string& registration, int code, int oldLow, int oldHigh,
                       int newLow, int newHigh);
    // The temperature offset stored in the logger: `images` as read before the write.
    void recordOffset(const std::string& registration, const ThermochronImages& images,
                      double newOffsetC);
    // The description of the results on screen changed from `before` to `after`.
    void recordDescription(const std::string& registration, const std::string& before,
                           const std::string& after);
    // An output written from the results file `source` (export, report, print, e-mail).
    void recordOutput(const std::string& action, const QString& output, const QString& source,
                      const std::string& details = {});

    // The evidence lines a report of `file` carries (hash, seal status, signatures, times).
    std::string reportEvidence(const QString& file) const;

    // The results file on screen ("" for none or a download not saved yet).
    const QString& currentFile() const { return file_; }
    // The seal status shown, and whether it is the original's.
    QString statusText() const;
    bool original() const { return original_; }

    // The folder of the key and the audit log ($XDG_DATA_HOME/frostwick).
    static std::filesystem::path dataFolder();

    // Shows the seal status of `file` again (after a signature).
    void refresh();

private:
    void warn(const std::string& what) const;
    // Appends `record` to the trail; what went wrong (with `warnings` already gathered) is
    // logged, and the action stands.
    void append(evidence::AuditStore& trail, const evidence::AuditRecord& record,
                std::vector<std::string> warnings = {}) const;
    void show(const QString& text, bool good);

    QLabel* label_ = nullptr;
    std::function<std::string()> port_;
    QString file_;
    bool downloaded_ = false; // the results on screen came from a logger, not a file
    bool original_ = false;
};

} // namespace fw::app
