#include "desk/close_wait.h"

#include <utility>

namespace fw::desk {

CloseWait::CloseWait(std::vector<FinishedAtClose*> services) : services_(std::move(services)) {}

int CloseWait::pending() const {
    int n = 0;
    for (const FinishedAtClose* s : services_)
        n += s->pendingToFinish();
    return n;
}

bool CloseWait::start(std::function<void()> written) {
    if (waiting_) return true;
    for (FinishedAtClose* s : services_)
        s->beginClosing();
    if (pending() == 0) return false;
    waiting_ = true;
    written_ = std::move(written);
    next();
    return true;
}

void CloseWait::next() {
    // The first service with work left is waited for; then all are looked at again, since an
    // answer may have asked another service for more (a workbook after a text export).
    for (FinishedAtClose* s : services_) {
        if (s->pendingToFinish() > 0) {
            s->afterJobsToFinish([this] { next(); });
            return;
        }
    }
    waiting_ = false;
    if (written_) std::exchange(written_, {})();
}

} // namespace fw::desk
