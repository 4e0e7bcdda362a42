// The 1-Wire layer, the session layer and the device commands against a bus that answers
// anything: every reset result, slot and byte read back comes from the fuzz input, and a
// transfer may come back short or the adapter stop answering. Nothing may crash or hang.
#include "onewire/port_provider.h"
#include "reader/thermochron_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

class FuzzLink : public fw::onewire::Link {
public:
    explicit FuzzLink(std::shared_ptr<std::span<const uint8_t>> input) : in_(std::move(input)) {}

    fw::onewire::ResetResult reset() override {
        int b = next();
        if (b < 0) return fw::onewire::ResetResult::Failed;
        return static_cast<fw::onewire::ResetResult>(b % 4);
    }
    int touchBit(bool) override {
        if (bits_ == 0) {
            cur_ = next();
            if (cur_ < 0) return -1;
            bits_ = 8;
        }
        --bits_;
        return (cur_ >> bits_) & 1;
    }
    int touchByte(uint8_t) override { return next(); }
    int block(std::span<uint8_t> data) override {
        int mode = next();
        if (mode < 0) return 0;
        std::size_t n = data.size();
        if (mode == 0xFF) n /= 2; // a short transfer
        for (std::size_t i = 0; i < n; ++i) {
            int b = next();
            if (b < 0) return static_cast<int>(i);
            data[i] = static_cast<uint8_t>(b);
        }
        return static_cast<int>(n);
    }
    bool setSpeed(fw::onewire::Speed s) override {
        speed_ = s;
        return true;
    }
    fw::onewire::Speed speed() const override { return speed_; }

private:
    int next() {
        if (in_->empty()) return -1;
        uint8_t b = in_->front();
        *in_ = in_->subspan(1);
        return b;
    }
    std::shared_ptr<std::span<const uint8_t>> in_;
    int cur_ = 0, bits_ = 0;
    fw::onewire::Speed speed_ = fw::onewire::Speed::Standard;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    auto input = std::make_shared<std::span<const uint8_t>>(data + 1, size - 1);
    auto provider = std::make_shared<fw::onewire::PortProvider>();
    provider->addPort(fw::onewire::PortTypeSim, 0,
                      [input] { return std::make_unique<FuzzLink>(input); });
    fw::ThermochronDevice dev(provider);
    dev.sleep = [](int) {};
    dev.bindDriver();
    dev.selectPort(fw::onewire::PortTypeSim, 0);
    dev.setOverdriveAllowed(data[0] & 1);
    const fw::Subscription filler = dev.events.onBuildRegisterImage.connect(
        [&] { dev.images.registerPage1ToWrite.fill(data[0]); });

    std::string rom;
    std::array<uint8_t, 32> page{};
    const std::array<uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    for (int family : {0x21, 0x41}) {
        dev.familyCode = family;
        dev.findFirstThermochron(family, rom);
        dev.findNextFamily(family, rom);
        dev.readPage(16, page, std::span<int16_t, 9>(dev.images.ds1921.rom).first<8>());
        dev.readPage2(17, page);
        dev.writePage(bytes, 8, 0x1C0 + (data[0] & 0x18));
        dev.startWriteMission();
        dev.stopMissionDirect();
        dev.forceConversion();
        dev.checkPresence();
        dev.gotoDevice(rom);
        if (input->empty()) break;
    }
    return 0;
}
