/*
 * Turns the online list's hand-over into engine and insert-flow state. After an automatic-cycle
 * download, it signals the save, tells the list, and moves on to the next logger. handOver_ and
 * savedSinceHandOver_ are reset on each hand-over and read later by downloadEnded.
 */
#include "desk/online_watch.h"

#include "desk/insert_flow.h"
#include "reader/reader_engine.h"

#include <QTimer>

namespace fw::desk {

OnlineWatch::OnlineWatch(ReaderEngine& engine, InsertFlow& insert, QObject* parent)
    : QObject(parent), engine_(engine), insert_(insert) {}

void OnlineWatch::handOver(const std::string& registration, ListHandOver why) {
    handOver_ = why;
    savedSinceHandOver_ = false;
    // The engine waits for this logger only, and the insert rule reads it.
    engine_.onlyLogger = registration;
    // This is emitted before the insert state is reset, so the logger's settings are loaded first.
    emit insertSettingsNeeded();
    insert_.deviceCurrent.clear();
    insert_.listDownload = why == ListHandOver::AutoDownload;
    if (engine_.isRunning())
        engine_.resumeCommunicating();
    else
        engine_.startCommunicating();
}

void OnlineWatch::downloadEnded(bool complete) {
    if (handOver_ != ListHandOver::AutoDownload || !listOpen_) return;
    // The state is checked again inside, because the list may close, or another hand-over may
    // arrive, before the deferred call runs.
    QTimer::singleShot(0, this, [this, complete] {
        if (handOver_ != ListHandOver::AutoDownload || !listOpen_) return;
        if (complete && !savedSinceHandOver_) emit saveRequested();
        // If a handler of saveRequested calls fileSaved before it returns, this check sees it and
        // the list is told in the same turn.
        if (savedSinceHandOver_) emit listFileSaved();
        handOver_ = ListHandOver::None;
        emit nextLoggerDue();
    });
}

} // namespace fw::desk
