#include "onewire/device_status.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace fw {
namespace {

// Every outcome with the number status texts have always shown for it, and whether the
// engine counts it as a failure.
TEST(DeviceStatus, EveryOutcomeHasItsNumberMessageAndName) {
    struct Case {
        DeviceStatus status;
        int code;
        bool failure;
    };
    const Case cases[] = {
        {DeviceStatus::Success, 1, false},
        {DeviceStatus::NothingDone, 0, false},
        {DeviceStatus::NotFound, -1, true},
        {DeviceStatus::NoSession, -200, true},
        {DeviceStatus::BadArgument, -6, true},
        {DeviceStatus::CrcError, -5, true},
        {DeviceStatus::VerifyFailed, -301, true},
        {DeviceStatus::FirstWriteStepFailed, -55, true},
        {DeviceStatus::PageNoSession, -2, true},
        {DeviceStatus::PageNotSelected, -3, true},
        {DeviceStatus::PageShortTransfer, -4, true},
        {DeviceStatus::PageOutOfRange, -6, true},
        {DeviceStatus::PageCrcError, -7, true},
    };
    std::set<std::string> messages, names;
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.status;
        SCOPED_TRACE(name.str());
        EXPECT_EQ(statusCode(c.status), c.code);
        EXPECT_EQ(isFailure(c.status), c.failure);
        EXPECT_FALSE(statusMessage(c.status).empty());
        messages.insert(std::string(statusMessage(c.status)));
        names.insert(name.str());
    }
    // No two outcomes read alike, even the two that share -6 in status texts.
    EXPECT_EQ(messages.size(), std::size(cases));
    EXPECT_EQ(names.size(), std::size(cases));
}

} // namespace
} // namespace fw
