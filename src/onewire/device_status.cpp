/*
 * Maps each DeviceStatus to the number shown in status texts, a name for test output and a short
 * message, all held in one constant table. statusCode(), statusMessage() and operator<< each find
 * the value's row with a linear scan.
 */
#include "onewire/device_status.h"

#include <ostream>

namespace fw {

namespace {

struct Row {
    DeviceStatus status;
    int code;
    std::string_view name;
    std::string_view message;
};

// The numbers are what users see and quote, so they must not change. Rows[2] also serves as the
// lookup's fallback, so its place in the table matters.
constexpr Row Rows[] = {
    {DeviceStatus::Success, 1, "Success", "done"},
    {DeviceStatus::NothingDone, 0, "NothingDone", "nothing was done"},
    {DeviceStatus::NotFound, -1, "NotFound", "the logger did not answer"},
    {DeviceStatus::NoSession, -200, "NoSession", "the adapter's port could not be opened"},
    {DeviceStatus::BadArgument, -6, "BadArgument", "address outside the logger's memory"},
    {DeviceStatus::CrcError, -5, "CrcError", "the page's CRC was wrong on every attempt"},
    {DeviceStatus::VerifyFailed, -301, "VerifyFailed",
     "the scratchpad read back differs from what was written"},
    {DeviceStatus::FirstWriteStepFailed, -55, "FirstWriteStepFailed",
     "the first step of the mission write failed"},
    {DeviceStatus::PageNoSession, -2, "PageNoSession", "no open session for the page read"},
    {DeviceStatus::PageNotSelected, -3, "PageNotSelected", "no logger answered its selection"},
    {DeviceStatus::PageShortTransfer, -4, "PageShortTransfer",
     "the adapter exchanged fewer bytes than asked"},
    {DeviceStatus::PageOutOfRange, -6, "PageOutOfRange", "page number outside the address space"},
    {DeviceStatus::PageCrcError, -7, "PageCrcError",
     "the page's CRC-16 is wrong (dead or low battery?)"},
};

// Returns the first row whose status matches.
const Row& row(DeviceStatus status) {
    for (const Row& r : Rows)
        if (r.status == status) return r;
    return Rows[2]; // not reached: every value has its row
}

} // namespace

int statusCode(DeviceStatus status) {
    return row(status).code;
}

std::string_view statusMessage(DeviceStatus status) {
    return row(status).message;
}

std::ostream& operator<<(std::ostream& out, DeviceStatus status) {
    // For example, PageCrcError prints as "PageCrcError (-7)".
    return out << row(status).name << " (" << row(status).code << ')';
}

} // namespace fw
