#include "cli/cli_interrupt.h"

#include "core/atomic_file.h"

#include <atomic>
#include <csignal>

namespace fw::cli {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction previousInt, previousTerm;

extern "C" void noteSignal(int signal) {
    received.store(signal);
}

extern "C" void removeTemporariesAndEnd(int signal) {
    removeTemporaryFilesNow();
    // The handler was reset to the default on entry: the signal ends the program on return.
    ::raise(signal);
}

} // namespace

void removeTemporaryFilesOnSignal() {
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

InterruptScope::InterruptScope() {
    received.store(0);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes of the port go on as if nothing happened; the run loop looks.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptScope::~InterruptScope() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

int interruptSignal() {
    return received.load();
}

} // namespace fw::cli
