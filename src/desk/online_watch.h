#pragma once
// The online logger list's hand-overs to the main window: the logger the list hands over
// becomes the only one the reader engine addresses, and after a download handed over by the
// list's automatic cycle the results are saved (when the download completed and nothing saved
// them yet), the list is told and its next logger taken. The list itself is a window; this is
// the flow between it and the reader.

#include <QObject>

#include <string>

namespace fw {
class ReaderEngine;
}

namespace fw::desk {

class InsertFlow;

// Why the list handed a logger over (the list's own numbering).
enum class ListHandOver { None = 0, AutoDownload = 1, Display = 2, Reprogram = 3, Details = 4 };

class OnlineWatch : public QObject {
    Q_OBJECT
public:
    OnlineWatch(ReaderEngine& engine, InsertFlow& insert, QObject* parent = nullptr);

    // The list exists: its hand-overs are followed.
    void setListOpen(bool open) { listOpen_ = open; }
    // The list hands `registration` over (already the engine's logger in use): the engine
    // waits for this logger only and starts (or resumes) communicating.
    void handOver(const std::string& registration, ListHandOver why);
    ListHandOver lastHandOver() const { return handOver_; }
    // The logger was handed over by the automatic cycle: nobody is there to answer.
    bool unattended() const { return handOver_ == ListHandOver::AutoDownload; }
    // A results file was saved since the hand-over.
    void fileSaved() { savedSinceHandOver_ = true; }
    // A download ended; after the automatic cycle's, on the next turn of the event loop: the
    // save, the list told, the next logger.
    void downloadEnded(bool complete);

signals:
    // Before the insert flow is handed the logger: its settings are to be loaded now.
    void insertSettingsNeeded();
    // The automatic cycle's download completed and nothing has saved it yet.
    void saveRequested();
    // The automatic cycle's results file is saved: the list is told.
    void listFileSaved();
    // The automatic cycle goes on with its next logger.
    void nextLoggerDue();

private:
    ReaderEngine& engine_;
    InsertFlow& insert_;
    bool listOpen_ = false;
    ListHandOver handOver_ = ListHandOver::None; // the reason of the last hand-over
    bool savedSinceHandOver_ = false;
};

} // namespace fw::desk
