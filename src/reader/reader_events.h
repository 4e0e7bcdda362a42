#pragma once
// ReaderEvents: everything the logger commands and the reader engine tell their owner, in one
// place. Each event is typed (its arguments are its type) and has as many listeners as connect
// to it: a second listener is heard beside the first, never instead of it. An engine event with
// a default action runs that action when nobody listens.
//
// connect() hands back a Subscription; the listener is heard while the subscription lives, so
// an owner keeps its subscriptions as members (a Subscriptions list) and its handlers go with
// it: an engine that outlives a window never calls into it.

#include "onewire/device_status.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fw {

// How a download ended.
enum class DownloadEnd {
    Complete,   // every page arrived with a good CRC; the completion event has been fired
    Failed,     // a failure limit or a failed page read
    DeviceGone, // the logger left the reader
    Cancelled,  // cancelDownload, or the owner chose another mode
};

// One listener's place on an event: ending it (reset, destruction, assignment) takes the
// listener off. Outliving the event is harmless.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset() {
        if (auto end = std::exchange(end_, nullptr)) end();
    }
    bool active() const { return bool(end_); }

private:
    std::function<void()> end_;
};

template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a listener, heard after those connected before it.
    [[nodiscard]] Subscription connect(Handler handler) {
        return add(listeners_, std::move(handler));
    }

    // While the returned subscription lives, the event goes to `handler` alone (an empty one:
    // to nobody, and the event counts as unheard); the listeners hear it again afterwards. For
    // a step that takes over an event for its own duration (writing a mission builds its own
    // register image). The latest diversion wins.
    [[nodiscard]] Subscription divert(Handler handler) {
        return add(diversions_, std::move(handler));
    }

    // Somebody hears the event.
    explicit operator bool() const {
        if (!diversions_->empty()) return bool(diversions_->back()->handler);
        return !listeners_->empty();
    }

    // Tells every listener, in the order they connected. A listener connected or ended while
    // the event is told takes effect from the next time.
    void operator()(Args... args) const {
        if (!diversions_->empty()) {
            const auto diversion = diversions_->back();
            if (diversion->handler) diversion->handler(args...);
            return;
        }
        const List now = *listeners_;
        for (const auto& listener : now)
            if (listener->connected) listener->handler(args...);
    }

private:
    struct Listener {
        Handler handler;
        bool connected = true;
    };
    using List = std::vector<std::shared_ptr<Listener>>;

    static Subscription add(const std::shared_ptr<List>& list, Handler handler) {
        auto listener = std::make_shared<Listener>(Listener{std::move(handler)});
        list->push_back(listener);
        return Subscription([weakList = std::weak_ptr<List>(list), listener] {
            listener->connected = false;
            if (auto alive = weakList.lock()) std::erase(*alive, listener);
        });
    }

    // Shared with the subscriptions, which may outlive the event.
    std::shared_ptr<List> listeners_ = std::make_shared<List>();
    std::shared_ptr<List> diversions_ = std::make_shared<List>();
};

// The subscriptions of one owner, ended together when it ends (or on clear()).
class Subscriptions {
public:
    template <typename... Args, typename Handler>
    void on(Event<Args...>& event, Handler&& handler) {
        list_.push_back(
            event.connect(typename Event<Args...>::Handler(std::forward<Handler>(handler))));
    }
    bool empty() const { return list_.empty(); }
    void clear() {
        while (!list_.empty())
            list_.pop_back(); // the latest first
    }
    ~Subscriptions() { clear(); }

private:
    std::vector<Subscription> list_;
};

struct ReaderEvents {
    // --- Logger commands --------------------------------------------------------------------
    Event<bool> onLedState;                  // state: a transaction begins / ends
    Event<const std::string&> onCommsStatus; // a new status text
    Event<> onWriteMissionComplete;
    Event<bool> onDeviceGone; // gone
    // Fills images.registerPage1ToWrite for the current writeMissionMode from the mission record.
    Event<> onBuildRegisterImage;
    Event<> beep;

    // --- Engine -----------------------------------------------------------------------------
    Event<> onThermochronConnected;    // default checkMission
    Event<> onThermochronDisconnected; // afterwards EngineMode::WaitForLogger
    Event<> onCheckMissionComplete;    // default verify
    Event<> onReadTimeComplete;        // default verify
    Event<DeviceStatus> onReadError;   // default verify
    Event<> onLogReadComplete;         // none
    Event<> onReadBigComplete;         // default verify
    Event<> onClearMemoryComplete;     // default clearVerify
    Event<> onClearVerifyComplete;     // none
    Event<> onClearVerifyFail;         // default clear
    Event<> onStopMissionComplete;     // default readTime
    // Download progress: pages read so far (done) of the pages the download needs (total; it
    // can grow when pages are read again).
    Event<int, int> onDownloadProgress;
    // Every end of a download started by download(), after the completion event when complete.
    Event<DownloadEnd> onDownloadEnded;
    // Microseconds of bus time so far (a monotonic count): a source, not an event, so there is
    // one. Unset: the time spent in the download's page reads by the steady clock. The
    // simulated network gives its exact bus time here.
    std::function<double()> busTimeSource;
};

} // namespace fw
