/*
 * Compares a register page read back after a mission write against the page written, and picks the
 * driver for a family code. The drivers hold no state, so each one is a function-local static
 * shared by every caller.
 */
#include "reader/logger_family.h"

#include "reader/ds1921_family.h"
#include "reader/ds1922_family.h"
#include "thermochron/register_pages.h"

#include <cstdio>

namespace fw {

namespace {

std::string registerText(int index, const char* name, long wrote, long reads) {
    char text[120];
    std::snprintf(text, sizeof text, "0x%03X (%s): wrote %ld, reads %ld",
                  RegisterPages::First + index, name, wrote, reads);
    return text;
}

} // namespace

std::string registerDifference(std::span<const uint8_t, 32> written,
                               std::span<const uint8_t, 32> readBack,
                               std::span<const RegisterCheck> checks, int delayIndex,
                               int delayBytes) {
    for (const RegisterCheck& c : checks) {
        // Registers are checked in the order given, each under its mask, and the first mismatch is
        // the one reported.
        const int w = written[size_t(c.index)] & c.mask, r = readBack[size_t(c.index)] & c.mask;
        if (w != r) return registerText(c.index, c.name, w, r);
    }
    long w = 0, r = 0;
    // The counter is built from its highest byte down, so the byte at delayIndex is the low one;
    // for example, bytes 0x05, 0x01 give 0x0105 = 261.
    for (int i = delayBytes - 1; i >= 0; --i) {
        w = w << 8 | written[size_t(delayIndex + i)];
        r = r << 8 | readBack[size_t(delayIndex + i)];
    }
    // A read-back one less than a positive written value passes, because the counter may have
    // ticked once. For example, wrote 10 and reads 9 passes, but reads 8 is reported.
    if (r != w && !(w > 0 && r == w - 1)) return registerText(delayIndex, "start delay", w, r);
    return {};
}

const LoggerFamily& loggerFamily(int familyCode) {
    static const Ds1921Family ds1921;
    static const Ds1922Family ds1922;
    // Every family the reader drives: a new family is one more line.
    static const LoggerFamily* const families[] = {&ds1921, &ds1922};
    for (const LoggerFamily* family : families)
        if (family->familyCode() == familyCode) return *family;
    return ds1921;
}

} // namespace fw
