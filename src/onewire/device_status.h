#pragma once
// DeviceStatus: the one outcome of every session-layer, logger-command and engine operation.
// No operation throws on a bus fault; each says here what happened.
//
// Status texts and the details of a failed read show a failure as a number (for example
// "Error reading status (-7)"); statusCode() gives that number. Two outcomes share -6 in
// those texts, which users quote to support and which must stay stable: a bad argument of the
// session layer and a page number the 1-Wire layer refuses.

#include <iosfwd>
#include <string_view>

namespace fw {

enum class DeviceStatus {
    Success,              // the operation did what was asked
    NothingDone,          // nothing was done: a direct start on a DS1921, a mission write whose
                          // clear did not read back as cleared
    NotFound,             // the logger did not answer or is no longer there, an exchange came
                          // back short, or a DS1922 mission still runs after a stop
    NoSession,            // no session could be opened on the port
    BadArgument,          // page or address outside the logger, a write of no bytes, of more
                          // than 32 or across a 32-byte page: nothing was sent
    CrcError,             // DS1922 page read: the CRC was wrong on every attempt
    VerifyFailed,         // the scratchpad read back differs from what was written
    FirstWriteStepFailed, // the first register-write step of a mission write failed
    // Page reads of the 1-Wire layer (read memory with CRC), passed up by a DS1921 page read
    // when the logger still answers its presence test:
    PageNoSession,     // the handle is not an open session
    PageNotSelected,   // nobody answered the reset or the selection, or the whole answer was
                       // 0xFF (nobody drove the bus)
    PageShortTransfer, // the adapter exchanged fewer bytes than asked
    PageOutOfRange,    // page number outside the 16-bit address space
    PageCrcError,      // the answer's CRC-16 is wrong: data corrupted on the bus or in the
                       // logger (on a logger that keeps failing, a dead battery)
};

// The number status texts show: 1, 0, -1, -200, -6, -5, -301, -55, -2, -3, -4, -6, -7.
int statusCode(DeviceStatus status);

// What happened, in a few words (logs and the command-line tool).
std::string_view statusMessage(DeviceStatus status);

// Success and NothingDone are not failures; everything else is.
inline bool isFailure(DeviceStatus status) {
    return status != DeviceStatus::Success && status != DeviceStatus::NothingDone;
}

// Test output: the name of the value.
std::ostream& operator<<(std::ostream& out, DeviceStatus status);

} // namespace fw
