#pragma once
// A bare 1-Wire master for the simulated-network tests: it talks to the network only
// through onewire::Link, byte by byte, as the datasheets show the transactions.

#include "core/crc.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace fw::simtest {

using Rom = std::array<uint8_t, 8>;
using Bytes = std::vector<uint8_t>;

inline double testStart() {
    return double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0}));
}

struct Master {
    sim::SimNetwork& net;
    std::unique_ptr<onewire::Link> link = net.makeLink();

    bool reset() { return link->reset() == onewire::ResetResult::Presence; }

    Bytes xfer(Bytes bytes) {
        link->block(bytes);
        return bytes;
    }
    Bytes reads(size_t n) { return xfer(Bytes(n, 0xFF)); }

    bool select(const sim::SimLogger& lg) {
        if (!reset()) return false;
        Bytes b{0x55};
        b.insert(b.end(), lg.rom().begin(), lg.rom().end());
        xfer(b);
        return true;
    }
    bool skip() {
        if (!reset()) return false;
        link->touchByte(0xCC);
        return true;
    }

    // The ROM search (bit, complement, direction per bit) with discrepancy tracking.
    std::vector<Rom> search(uint8_t command = 0xF0) {
        std::vector<Rom> found;
        Rom rom{};
        int lastDiscrepancy = 0;
        for (;;) {
            if (!reset()) break;
            link->touchByte(command);
            int lastZero = 0;
            bool failed = false;
            for (int bit = 1; bit <= 64; ++bit) {
                const bool prev = (rom[(bit - 1) / 8] >> ((bit - 1) % 8)) & 1;
                const bool preferred = bit < lastDiscrepancy ? prev : bit == lastDiscrepancy;
                const auto t = link->triplet(preferred);
                if (!t.ok || (t.idBit && t.cmpBit)) {
                    failed = true;
                    break;
                }
                if (!t.idBit && !t.cmpBit && !t.direction) lastZero = bit;
                if (t.direction)
                    rom[(bit - 1) / 8] |= uint8_t(1 << ((bit - 1) % 8));
                else
                    rom[(bit - 1) / 8] &= uint8_t(~(1 << ((bit - 1) % 8)));
            }
            if (failed) break;
            found.push_back(rom);
            lastDiscrepancy = lastZero;
            if (lastDiscrepancy == 0) break;
        }
        return found;
    }

    // DS1921 read memory with CRC (0xA5): one page, CRC checked by the caller via `crcOk`.
    Bytes readPage1921(const sim::SimLogger& lg, int page, bool* crcOk = nullptr) {
        select(lg);
        const uint16_t a = uint16_t(page * 32);
        Bytes cmd{0xA5, uint8_t(a), uint8_t(a >> 8)};
        xfer(cmd);
        Bytes data = reads(34);
        if (crcOk) {
            Bytes all = cmd;
            all.insert(all.end(), data.begin(), data.end());
            *crcOk = crc16(all) == Crc16Residue;
        }
        data.resize(32);
        return data;
    }

    // DS1922 read memory with password and CRC (0x69), as the session layer sends it.
    Bytes readPage1922(const sim::SimLogger& lg, int page, bool* crcOk = nullptr) {
        select(lg);
        const uint16_t a = uint16_t(page * 32);
        Bytes b{0x69, uint8_t(a), uint8_t(a >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
        b.resize(b.size() + 34, 0xFF);
        b = xfer(b);
        if (crcOk) {
            Bytes crcIn{0x69, uint8_t(a), uint8_t(a >> 8)};
            crcIn.insert(crcIn.end(), b.begin() + 11, b.end());
            *crcOk = crc16(crcIn) == Crc16Residue;
        }
        return Bytes(b.begin() + 11, b.begin() + 43);
    }

    // Write scratchpad, read it back (TA1, TA2, E/S, data), copy; returns the last byte of
    // the copy exchange (the done pattern on success).
    uint8_t writeThroughScratchpad(const sim::SimLogger& lg, uint16_t addr, const Bytes& data) {
        select(lg);
        Bytes w{0x0F, uint8_t(addr), uint8_t(addr >> 8)};
        w.insert(w.end(), data.begin(), data.end());
        xfer(w);
        select(lg);
        Bytes q(4 + data.size(), 0xFF);
        q[0] = 0xAA;
        const Bytes r = xfer(q);
        const uint8_t es = r[3];
        select(lg);
        Bytes c;
        if (lg.family() == 0x21) {
            c = {0x55, uint8_t(addr), uint8_t(addr >> 8), es};
        } else {
            c = {0x99, uint8_t(addr), uint8_t(addr >> 8), es, 0, 0, 0, 0, 0, 0, 0, 0};
        }
        c.resize(c.size() + 4, 0xFF);
        return xfer(c).back();
    }

    // A DS1922 password command (clear 0x96, start 0xCC, stop 0x33) of `length` bytes.
    void passwordCommand(const sim::SimLogger& lg, uint8_t cmd, size_t length = 10) {
        select(lg);
        Bytes b{cmd, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
        b.resize(length);
        xfer(b);
        reset();
    }
};

} // namespace fw::simtest
