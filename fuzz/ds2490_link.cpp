// The DS2490 USB adapter's answers are untrusted: every control, bulk and status transfer of
// the transport comes from the fuzz input (a result code, short packets, any status bytes,
// any bulk data), through opening, resets, byte and block transfers, speed changes and search
// passes. Nothing may crash or hang.
#include "onewire/ds2490_link.h"
#include "onewire/usb_transport.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

class FuzzTransport : public fw::usb::UsbTransport {
public:
    explicit FuzzTransport(std::span<const uint8_t> input) : in_(input) {}

    int control(uint8_t, uint16_t, uint16_t) override { return result(); }
    int bulkOut(std::span<const uint8_t> data, int) override {
        const int r = result();
        return r < 0 ? r : int(data.size());
    }
    int bulkIn(std::span<uint8_t> data, int) override { return fill(data); }
    int readStatus(std::span<uint8_t> data, int) override { return fill(data); }
    int clearHalt(uint8_t) override { return result(); }
    int selectAltSetting(int) override { return result(); }

private:
    int next() {
        if (in_.empty()) return -1;
        const int b = in_.front();
        in_ = in_.subspan(1);
        return b;
    }
    // 0 (done) or one of the failures a transfer can give; an ended input fails everything.
    int result() {
        const int b = next();
        if (b < 0) return -1;
        return b < 0xF0 ? 0 : -(b - 0xEF);
    }
    // A count byte (0xFF: a failure), then that many bytes (at most what fits).
    int fill(std::span<uint8_t> data) {
        const int count = next();
        if (count < 0 || count == 0xFF) return -1;
        const std::size_t n = std::min<std::size_t>({std::size_t(count), data.size(), in_.size()});
        std::copy_n(in_.begin(), n, data.begin());
        in_ = in_.subspan(n);
        return int(n);
    }
    std::span<const uint8_t> in_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fw::onewire;
    Ds2490Link link(std::make_unique<FuzzTransport>(std::span<const uint8_t>(data, size)));
    link.open();
    link.reset();
    link.touchByte(0xCC);
    link.touchBit(true);
    uint8_t block[40] = {0x55, 1, 2, 3};
    link.block(block);
    link.setSpeed(Speed::Overdrive);
    std::array<uint8_t, 8> preferred{}, rom{}, discrepancies{};
    for (int pass = 0; pass < 3; ++pass) {
        if (link.searchRom(preferred, rom, discrepancies) != UsbLinkResult::Ok) break;
        preferred = discrepancies;
    }
    link.setSpeed(Speed::Standard);
    link.reset();
    return 0;
}
