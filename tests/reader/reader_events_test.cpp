#include "reader/reader_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fw {
namespace {

// An owner's binding puts the events back as they were when it ends, handlers it assigned in
// the meantime included; a second owner's binding ends first and leaves the first one's.
TEST(EventsBinding, OwnersBindAndEndInReverseOrder) {
    ReaderEvents events;
    std::string said;
    {
        ReaderEvents first;
        first.onCommsStatus = [&](const std::string& s) { said += "first:" + s + " "; };
        EventsBinding controller(events, std::move(first));
        events.onLogReadComplete = [&] { said += "log "; }; // assigned later by the owner
        {
            ReaderEvents second;
            second.onDownloadEnded = [&](DownloadEnd) { said += "ended "; };
            EventsBinding window(events, std::move(second));
            events.onCommsStatus("a");
            events.onDownloadEnded(DownloadEnd::Complete);
        }
        EXPECT_FALSE(events.onDownloadEnded);
        ASSERT_TRUE(events.onCommsStatus);
        events.onCommsStatus("b");
        events.onLogReadComplete();
    }
    EXPECT_EQ(said, "first:a ended first:b log ");
    EXPECT_FALSE(events.onCommsStatus);
    EXPECT_FALSE(events.onLogReadComplete);
}

} // namespace
} // namespace fw
