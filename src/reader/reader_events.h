#pragma once
// ReaderEvents: everything the logger commands and the reader engine tell their owner, in one
// place. An engine event with a default action runs that action when no handler is set.
//
// An owner makes an EventsBinding before it assigns its handlers: whatever was bound before
// comes back when the binding ends, so an owner never clears the engine's events by hand (and
// an engine that outlives a window never calls into it).

#include "onewire/device_status.h"

#include <functional>
#include <string>
#include <utility>

namespace fw {

// How a download ended.
enum class DownloadEnd {
    Complete,   // every page arrived with a good CRC; the completion event has been fired
    Failed,     // a failure limit or a failed page read
    DeviceGone, // the logger left the reader
    Cancelled,  // cancelDownload, or the owner chose another mode
};

struct ReaderEvents {
    // --- Logger commands --------------------------------------------------------------------
    std::function<void(bool state)> onLedState;                   // a transaction begins / ends
    std::function<void(const std::string& status)> onCommsStatus; // a new status text
    std::function<void()> onWriteMissionComplete;
    std::function<void(bool gone)> onDeviceGone;
    // Fills images.writeStatusBuf for the current writeMissionMode from the mission record.
    std::function<void()> onBuildRegisterImage;
    std::function<void()> beep;

    // --- Engine -----------------------------------------------------------------------------
    std::function<void()> onThermochronConnected;        // default checkMission
    std::function<void()> onThermochronDisconnected;     // afterwards EngineMode::WaitForLogger
    std::function<void()> onCheckMissionComplete;        // default verify
    std::function<void()> onReadTimeComplete;            // default verify
    std::function<void(DeviceStatus error)> onReadError; // default verify
    std::function<void()> onLogReadComplete;             // none
    std::function<void()> onReadBigComplete;             // default verify
    std::function<void()> onClearMemoryComplete;         // default clearVerify
    std::function<void()> onClearVerifyComplete;         // none
    std::function<void()> onClearVerifyFail;             // default clear
    std::function<void()> onStopMissionComplete;         // default readTime
    // Download progress: pages read so far of the pages the download needs (the total can
    // grow when pages are read again).
    std::function<void(int done, int total)> onDownloadProgress;
    // Every end of a download started by readAlarm, after the completion event when complete.
    std::function<void(DownloadEnd)> onDownloadEnded;
    // Microseconds of bus time so far (a monotonic count). Unset: the time spent in the
    // download's page reads by the steady clock. The simulated network gives its exact bus
    // time here.
    std::function<double()> busTimeSource;
};

// Remembers an owner's view of the events when it is made and puts the events back as they
// were then when it ends: the handlers the owner assigns while it lives go with it. Bindings
// of one ReaderEvents end in the reverse order of their making (members of one owner, or an
// owner and what it owns, do).
class EventsBinding {
public:
    explicit EventsBinding(ReaderEvents& events) : events_(events), before_(events) {}
    ~EventsBinding() { events_ = std::move(before_); }
    EventsBinding(const EventsBinding&) = delete;
    EventsBinding& operator=(const EventsBinding&) = delete;

private:
    ReaderEvents& events_;
    ReaderEvents before_;
};

} // namespace fw
