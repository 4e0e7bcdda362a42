/*
 * Implements the wire trace as a wrapper around another Link. Each operation checks whether trace
 * logging is enabled and, if it is not, calls straight through. Otherwise it logs a sent line,
 * forwards the call and logs a recv line built from the result, and the inner result is what it
 * returns. The check is made on every call, so turning the trace on or off affects links already
 * open.
 */
#include "onewire/tracing_link.h"

#include "core/log.h"

#include <cstdio>

namespace fw::onewire {

namespace {

constexpr log::Tag Wire = log::Tag::Wire;
constexpr log::Level Trace = log::Level::Trace;

void line(std::string_view text) {
    log::write(Wire, Trace, text);
}

// Appends a space and two uppercase hex digits per byte, high nibble first: 0xA5 becomes " A5".
void appendHex(std::string& to, std::span<const uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        to.push_back(' ');
        to.push_back(Digits[b >> 4]);
        to.push_back(Digits[b & 0xF]);
    }
}

// Failed, and any value outside the listed cases, print "recv reset failed".
std::string_view resetText(ResetResult r) {
    switch (r) {
    case ResetResult::Presence:
        return "recv reset presence";
    case ResetResult::NoPresence:
        return "recv reset no presence";
    case ResetResult::Short:
        return "recv reset short";
    case ResetResult::Failed:
        break;
    }
    return "recv reset failed";
}

const char* speedName(Speed s) {
    return s == Speed::Overdrive ? "overdrive" : "standard";
}

} // namespace

bool wireTraceOn() {
    return log::enabled(Wire, Trace);
}

TracingLink::TracingLink(std::unique_ptr<Link> inner) : inner_(std::move(inner)) {}

ResetResult TracingLink::reset() {
    if (!wireTraceOn()) return inner_->reset();
    line("sent reset");
    const ResetResult r = inner_->reset();
    line(resetText(r));
    return r;
}

int TracingLink::touchBit(bool bit) {
    if (!wireTraceOn()) return inner_->touchBit(bit);
    line(bit ? "sent bit 1" : "sent bit 0");
    const int r = inner_->touchBit(bit);
    // A negative result is a failure; any other non-zero result is logged as bit 1.
    line(r < 0 ? "recv bit failed" : r ? "recv bit 1" : "recv bit 0");
    return r;
}

int TracingLink::touchByte(uint8_t byte) {
    if (!wireTraceOn()) return inner_->touchByte(byte);
    log::writef(Wire, Trace, "sent byte %02X", byte);
    const int r = inner_->touchByte(byte);
    // A result outside 0..0xFF is logged as failed; the value is still returned as the inner link
    // gave it.
    if (r < 0 || r > 0xFF)
        line("recv byte failed");
    else
        log::writef(Wire, Trace, "recv byte %02X", r);
    return r;
}

int TracingLink::block(std::span<uint8_t> data) {
    if (!wireTraceOn()) return inner_->block(data);
    // The buffer is logged before and after the call, since the inner link writes the received
    // bytes into the same span.
    line_.assign("sent block");
    appendHex(line_, data);
    line(line_);
    const int n = inner_->block(data);
    // Only the first n bytes count as received, clamped to the buffer, and a negative n counts as
    // none: with 4 bytes asked and n = 1 the line reads "recv block A5 (1 of 4, failed)".
    const size_t got = n < 0 ? 0 : std::min(static_cast<size_t>(n), data.size());
    line_.assign("recv block");
    appendHex(line_, data.first(got));
    if (got < data.size()) {
        char tail[48];
        std::snprintf(tail, sizeof tail, " (%zu of %zu, failed)", got, data.size());
        line_.append(tail);
    }
    line(line_);
    return n;
}

TripletResult TracingLink::triplet(bool preferred) {
    if (!wireTraceOn()) return inner_->triplet(preferred);
    line(preferred ? "sent triplet 1" : "sent triplet 0");
    const TripletResult r = inner_->triplet(preferred);
    if (r.ok)
        log::writef(Wire, Trace, "recv triplet id %d cmp %d dir %d", int(r.idBit), int(r.cmpBit),
                    int(r.direction));
    else
        line("recv triplet failed");
    return r;
}

SearchPass TracingLink::searchPass(std::span<const uint8_t, 8> path) {
    if (!wireTraceOn()) return inner_->searchPass(path);
    if (!inner_->searchesByItself()) return Link::searchPass(path); // each step traced
    line("sent search pass");
    const SearchPass pass = inner_->searchPass(path);
    // The ROM prints from rom[7] down to rom[0], the highest byte first.
    if (pass.result == PassResult::Found)
        log::writef(Wire, Trace, "recv search pass %02X%02X%02X%02X%02X%02X%02X%02X", pass.rom[7],
                    pass.rom[6], pass.rom[5], pass.rom[4], pass.rom[3], pass.rom[2], pass.rom[1],
                    pass.rom[0]);
    else
        line(pass.result == PassResult::NoDevice ? "recv search pass: no device"
                                                 : "recv search pass failed");
    return pass;
}

bool TracingLink::setSpeed(Speed speed) {
    if (!wireTraceOn()) return inner_->setSpeed(speed);
    log::writef(Wire, Trace, "sent speed %s", speedName(speed));
    const bool ok = inner_->setSpeed(speed);
    // On success the requested speed is logged as the one now in use.
    if (ok)
        log::writef(Wire, Trace, "recv speed %s", speedName(speed));
    else
        line("recv speed failed");
    return ok;
}

} // namespace fw::onewire
