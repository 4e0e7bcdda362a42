#include "reader/reader_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fw {
namespace {

// Every listener hears the event, in the order they connected; a listener goes when its
// subscription ends, whoever connected first, and a second one never replaces the first.
TEST(ReaderEvents, EveryListenerHearsTheEventUntilItsSubscriptionEnds) {
    ReaderEvents events;
    std::string said;
    EXPECT_FALSE(events.onCommsStatus);
    {
        Subscriptions controller;
        controller.on(events.onCommsStatus,
                      [&](const std::string& s) { said += "first:" + s + " "; });
        {
            Subscriptions window;
            window.on(events.onCommsStatus,
                      [&](const std::string& s) { said += "second:" + s + " "; });
            window.on(events.onDownloadEnded, [&](DownloadEnd) { said += "ended "; });
            events.onCommsStatus("a");
            events.onDownloadEnded(DownloadEnd::Complete);
        }
        EXPECT_FALSE(events.onDownloadEnded);
        ASSERT_TRUE(events.onCommsStatus);
        events.onCommsStatus("b");
    }
    EXPECT_EQ(said, "first:a second:a ended first:b ");
    EXPECT_FALSE(events.onCommsStatus);
}

// A listener that ends another one (or itself) while the event is told: the one ended is not
// told any more, even later in the same round; one connected meanwhile hears the next round.
TEST(ReaderEvents, ListenersEndedOrAddedWhileTheEventIsToldTakeEffectAtOnceOrNextTime) {
    Event<int> event;
    std::string said;
    Subscription second, third;
    const Subscription first = event.connect([&](int n) {
        said += "1:" + std::to_string(n) + " ";
        second.reset();
        if (!third.active())
            third = event.connect([&](int m) { said += "3:" + std::to_string(m) + " "; });
    });
    second = event.connect([&](int n) { said += "2:" + std::to_string(n) + " "; });
    event(1);
    event(2);
    EXPECT_EQ(said, "1:1 1:2 3:2 ");
}

// A diversion takes the event for as long as it lives and hands it back; an empty one makes
// the event unheard (so the engine's default action would run). Subscriptions that outlive
// their event end quietly.
TEST(ReaderEvents, ADiversionTakesTheEventWhileItLives) {
    std::string said;
    Subscription late;
    {
        Event<> event;
        const Subscription listener = event.connect([&] { said += "listener "; });
        {
            const Subscription divert = event.divert([&] { said += "diverted "; });
            event();
            {
                const Subscription silence = event.divert(nullptr);
                EXPECT_FALSE(event);
                event();
            }
            event();
        }
        event();
        late = event.connect([&] { said += "late "; });
    }
    EXPECT_EQ(said, "diverted diverted listener ");
    late.reset();
    EXPECT_FALSE(late.active());
}

} // namespace
} // namespace fw
