/*
 * Lets a set of handlers stand in for the events of a ReaderEvents while an EventsBinding lives.
 * The binding keeps the events as they were, puts each set handler in place of its event, and
 * assigns the kept events back when it ends. forEachEvent pairs the fields of two ReaderEvents by
 * name, so binding and restoring walk the same list.
 */
#include "reader/reader_events.h"

#include <utility>

namespace fw {

namespace {

// Calls f(field of a, field of b) for every event.
template <class F> void forEachEvent(ReaderEvents& a, ReaderEvents& b, F f) {
    // A field left out of this list is never bound by EventsBinding.
    f(a.onLedState, b.onLedState);
    f(a.onCommsStatus, b.onCommsStatus);
    f(a.onWriteMissionComplete, b.onWriteMissionComplete);
    f(a.onDeviceGone, b.onDeviceGone);
    f(a.onBuildRegisterImage, b.onBuildRegisterImage);
    f(a.beep, b.beep);
    f(a.onThermochronConnected, b.onThermochronConnected);
    f(a.onThermochronDisconnected, b.onThermochronDisconnected);
    f(a.onCheckMissionComplete, b.onCheckMissionComplete);
    f(a.onReadTimeComplete, b.onReadTimeComplete);
    f(a.onReadError, b.onReadError);
    f(a.onReadAlarmComplete, b.onReadAlarmComplete);
    f(a.onHistogramReadComplete, b.onHistogramReadComplete);
    f(a.onLogReadComplete, b.onLogReadComplete);
    f(a.onReadBigComplete, b.onReadBigComplete);
    f(a.onClearMemoryComplete, b.onClearMemoryComplete);
    f(a.onClearVerifyComplete, b.onClearVerifyComplete);
    f(a.onClearVerifyFail, b.onClearVerifyFail);
    f(a.onStopMissionComplete, b.onStopMissionComplete);
    f(a.onDownloadProgress, b.onDownloadProgress);
    f(a.onDownloadEnded, b.onDownloadEnded);
    f(a.busTimeSource, b.busTimeSource);
}

} // namespace

EventsBinding::EventsBinding(ReaderEvents& events, ReaderEvents handlers)
    : events_(events), before_(events) {
    // An unset handler leaves its event as it was, so a binding can supply a few events and keep
    // the rest.
    forEachEvent(events_, handlers, [](auto& bound, auto& handler) {
        if (handler) bound = std::move(handler);
    });
}

// Puts back every event as it stood when the binding was made.
EventsBinding::~EventsBinding() {
    events_ = std::move(before_);
}

} // namespace fw
