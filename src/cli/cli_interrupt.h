#pragma once
// Ctrl+C (SIGINT) and SIGTERM during the verbs that talk to a logger at length (download,
// stop). While an InterruptScope stands, either signal is only noted; the verb's run loop
// (DeviceSession::runUntil) sees it soon (blocking serial reads time out), cancels what the
// engine does, closes the port, writes nothing and ends with 128 + the signal's number:
// 130 for SIGINT, 143 for SIGTERM. Outside a scope the signals keep their usual effect.

namespace fw::cli {

class InterruptScope {
public:
    InterruptScope();  // installs the handlers and forgets any earlier signal
    ~InterruptScope(); // puts the previous handlers back
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// For the whole run, called first: outside an InterruptScope, SIGINT and SIGTERM remove the
// temporary files being written (nothing half-made stays behind) and then end the program as
// the signal does by default. A signal the caller ignores stays ignored.
void removeTemporaryFilesOnSignal();

// The signal received in the current scope, 0 when none.
int interruptSignal();
// The exit status for it (128 + the signal's number).
inline int interruptExitStatus() {
    return 128 + interruptSignal();
}

} // namespace fw::cli
