#pragma once
// What the window waits for before it goes: the files and database records the user asked for
// and that are not written yet. The wait keeps the event loop running (each answer is said as
// always), and ends once every service has nothing left to finish, also what an answer asked
// in turn.

#include "desk/serial_worker.h"

#include <functional>
#include <vector>

namespace fw::desk {

class CloseWait {
public:
    explicit CloseWait(std::vector<FinishedAtClose*> services);

    // Begins the close on every service; `written` runs on the main thread once none has
    // anything left to finish. False (and `written` not called) when there is nothing to wait
    // for.
    bool start(std::function<void()> written);
    bool waiting() const { return waiting_; }
    // Jobs left to finish, over all services.
    int pending() const;

private:
    void next();

    std::vector<FinishedAtClose*> services_;
    std::function<void()> written_;
    bool waiting_ = false;
};

} // namespace fw::desk
