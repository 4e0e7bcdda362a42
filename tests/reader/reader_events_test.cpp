#include "reader/reader_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fw {
namespace {

// An owner's binding puts the events back as they were when it was made, taking every handler
// the owner assigned meanwhile; a second owner's binding ends first and leaves the first one's.
TEST(EventsBinding, OwnersBindAndEndInReverseOrder) {
    ReaderEvents events;
    std::string said;
    {
        EventsBinding controller(events);
        events.onCommsStatus = [&](const std::string& s) { said += "first:" + s + " "; };
        events.onLogReadComplete = [&] { said += "log "; }; // assigned later by the owner
        {
            EventsBinding window(events);
            events.onDownloadEnded = [&](DownloadEnd) { said += "ended "; };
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
