#pragma once
// A small scripted 1-Wire bus for the adapter driver tests: a few devices that take part in
// Search ROM, and a scripted answer stream (a byte written as 0xFF reads back the next
// scripted byte; any other byte echoes). Records what crossed the bus and at which speed.

#include "onewire/link.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace fw::onewire::test {

using Rom = std::array<uint8_t, 8>;

// A bus with a few devices that take part in Search ROM, and a scripted answer stream:
// a byte written as 0xFF reads back the next scripted byte, any other byte echoes.
class ScriptedBus final : public Link {
public:
    explicit ScriptedBus(std::vector<Rom> roms) : roms_(std::move(roms)) {}

    ResetResult reset() override {
        ++resets;
        resetSpeeds.push_back(speed_);
        searching_ = false;
        romCommandNext_ = true;
        return roms_.empty() ? ResetResult::NoPresence : ResetResult::Presence;
    }
    int touchBit(bool bit) override {
        if (!searching_) return bit;
        if (active_.empty()) return 1;
        const int pos = slot_ / 3, phase = slot_ % 3;
        ++slot_;
        auto bitOf = [&](size_t i) { return (roms_[i][pos / 8] >> (pos % 8)) & 1; };
        if (phase == 0)
            return std::all_of(active_.begin(), active_.end(),
                               [&](size_t i) { return bitOf(i) == 1; });
        if (phase == 1)
            return std::all_of(active_.begin(), active_.end(),
                               [&](size_t i) { return bitOf(i) == 0; });
        std::erase_if(active_, [&](size_t i) { return bitOf(i) != int(bit); });
        return bit;
    }
    int touchByte(uint8_t byte) override {
        written.push_back(byte);
        byteSpeeds.push_back(speed_);
        // Only the first byte after a reset is a ROM command.
        const bool romCommand = romCommandNext_;
        romCommandNext_ = false;
        if (!searching_ && byte == 0xF0 && romCommand) {
            searching_ = true;
            slot_ = 0;
            active_.clear();
            for (size_t i = 0; i < roms_.size(); ++i)
                active_.push_back(i);
            return byte;
        }
        if (byte == 0xFF && !script.empty()) {
            const uint8_t r = script.front();
            script.pop_front();
            return r;
        }
        return byte;
    }
    bool setSpeed(Speed s) override {
        speed_ = s;
        return true;
    }
    Speed speed() const override { return speed_; }

    std::vector<uint8_t> written;
    std::vector<Speed> byteSpeeds, resetSpeeds;
    std::deque<uint8_t> script;
    int resets = 0;

private:
    std::vector<Rom> roms_;
    std::vector<size_t> active_;
    bool searching_ = false;
    bool romCommandNext_ = false;
    int slot_ = 0;
    Speed speed_ = Speed::Standard;
};

// Registration numbers with good CRCs (the search accelerators check them).
inline const std::vector<Rom> ThreeRoms = {
    Rom{0x41, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x0A},
    Rom{0x41, 0x12, 0x22, 0x33, 0x44, 0x55, 0x00, 0x53},
    Rom{0x21, 0xE3, 0xE3, 0x00, 0x00, 0x01, 0x00, 0xF2},
};

} // namespace fw::onewire::test
