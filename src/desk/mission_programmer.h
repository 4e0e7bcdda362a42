#pragma once
// Writing a mission from the Settings tab: the checks a mission must pass before anything is
// written (a description, what the model can take, a logger on the reader), the write itself
// with its descriptions and the recorder's note of the start, bulk programming (each logger put
// on gets the next number after its description), and the temperature offset of the Details
// view. What it does is told by signals; the questions and the messages are the window's.

#include "reader/mission_request.h"
#include "reader/mission_writer.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace fw {
class IniFile;
class ReaderEngine;
} // namespace fw

namespace fw::desk {

class InsertFlow;
class ResultsSession;

class MissionProgrammer : public QObject {
    Q_OBJECT
public:
    MissionProgrammer(ReaderEngine& engine, ResultsSession& session, InsertFlow& insert,
                      QObject* parent = nullptr);

    // What refuses `request` before anything changes (the results unsaved, the settings):
    // a description left "Unknown", a start on alarm the model lacks. Empty: it may go on.
    std::string refusal(const MissionRequest& request, const std::vector<std::string>& texts) const;
    // Stores the request in `settings` (when given), then writes it with the description
    // `texts` (slot 1 first; with bulk programming the counter follows the first). A logger
    // that cannot take it is refused before the write: the refusal. Else nullopt, and
    // lastWrite() says how the write went.
    std::optional<std::string> start(const MissionRequest& request, std::vector<std::string> texts,
                                     double now, IniFile* settings);
    // The stored temperature offset of the logger on the reader.
    void writeOffset(double offsetC);

    // A logger is on the reader and no results file is being read: a mission may be written
    // and the Settings tab's controls may change.
    bool loggerOnReader() const;
    // The offset may be stored: the options allow it and a logger is on the reader.
    bool offsetMayBeSet() const;
    // The readings a new mission would clear that no saved results file holds (0: none, or
    // the mission on the logger was saved).
    int unsavedReadings() const;
    // Bulk programming takes each logger put on: it is on, Start is enabled, and the logger on
    // the reader was not just written (a failed write waits until the logger is put on again).
    bool programsEachInsert(bool startEnabled) const;
    const WriteOutcome& lastWrite() const { return lastWrite_; }

    bool bulk() const { return bulk_; }
    void setBulk(bool on) { bulk_ = on; }
    // The number the next logger of a bulk programming run gets.
    const int& bulkCount() const { return bulkCount_; }
    // Only a number made of digits replaces the counter; false (the counter kept) otherwise.
    bool setBulkCount(const QString& answer);

signals:
    // A step of the write for the status line ("Writing mission", "Storing description",
    // "Done" or what went wrong).
    void statusChanged(const QString& text);

private:
    ReaderEngine& engine_;
    ResultsSession& session_;
    InsertFlow& insert_;
    WriteOutcome lastWrite_;
    bool bulk_ = false;
    int bulkCount_ = 0;
};

} // namespace fw::desk
