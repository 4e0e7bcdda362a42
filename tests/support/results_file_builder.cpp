#include "support/results_file_builder.h"

#include "core/crc.h"
#include "core/registration.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace fw::test {

namespace fs = std::filesystem;

namespace {

std::string hex(unsigned v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

// Family 0x21 models are told by the 12-bit value (registration byte 6) * 16 + byte 5 / 16.
int ds1921Value(int modelCode) {
    switch (modelCode) {
    case 64:
        return 0;
    case 48:
        return 100;
    case 32:
        return 348;
    case 16:
        return 596;
    case 2:
        return 946;
    case 1:
        return 1266;
    case 0:
        return 1; // no model has it: an unrecognised DS1921
    default:
        return -1;
    }
}

// Family 0x41 models are told by the configuration byte at device 0x0226.
int ds1922Config(int modelCode) {
    switch (modelCode) {
    case 256:
        return 0x20;
    case 128:
        return 0x40;
    case 131:
        return 0x60;
    case 132:
        return 0x80;
    default:
        return -1;
    }
}

} // namespace

std::array<uint8_t, 8> withValidCrc(std::array<uint8_t, 8> bytes) {
    bytes[7] = crc8(std::span<const uint8_t>(bytes.data(), 7));
    return bytes;
}

std::array<uint8_t, 8> registrationBytes(uint8_t family, std::array<uint8_t, 6> serial) {
    std::array<uint8_t, 8> bytes{};
    bytes[0] = family;
    std::copy(serial.begin(), serial.end(), bytes.begin() + 1);
    return withValidCrc(bytes);
}

std::string registrationTextOf(std::span<const uint8_t, 8> familyFirst) {
    return fw::registrationText(familyFirst);
}

ResultsFileBuilder::ResultsFileBuilder(ResultsLayout layout) : layout_(layout) {
    registration(
        test::registrationBytes(static_cast<uint8_t>(family()), {0x01, 0x02, 0x03, 0x04, 0, 0}));
}

ResultsFileBuilder ResultsFileBuilder::forModel(int modelCode) {
    const bool large = ds1922Config(modelCode) >= 0;
    return forModel(modelCode, large ? ResultsLayout::StateBig : ResultsLayout::State);
}

ResultsFileBuilder ResultsFileBuilder::forModel(int modelCode, ResultsLayout layout) {
    ResultsFileBuilder b(layout);
    b.model(modelCode);
    return b;
}

namespace {
[[noreturn]] void wrongRecord(const char* record, ResultsLayout layout) {
    throw std::logic_error(std::string("results file builder: ") + record +
                           " asked of a builder of layout " + std::string(layoutName(layout)));
}
} // namespace

Ds1921State& ResultsFileBuilder::state() {
    return const_cast<Ds1921State&>(std::as_const(*this).state());
}
Ds1922State& ResultsFileBuilder::big() {
    return const_cast<Ds1922State&>(std::as_const(*this).big());
}
HarvexMission& ResultsFileBuilder::harvex() {
    return const_cast<HarvexMission&>(std::as_const(*this).harvex());
}
HarvexMissionBig& ResultsFileBuilder::harvexBig() {
    return const_cast<HarvexMissionBig&>(std::as_const(*this).harvexBig());
}

const Ds1921State& ResultsFileBuilder::state() const {
    if (layout_ != ResultsLayout::State && layout_ != ResultsLayout::StateOld)
        wrongRecord("state()", layout_);
    return state_;
}
const Ds1922State& ResultsFileBuilder::big() const {
    if (layout_ != ResultsLayout::StateBig) wrongRecord("big()", layout_);
    return big_;
}
const HarvexMission& ResultsFileBuilder::harvex() const {
    if (layout_ != ResultsLayout::Harvex) wrongRecord("harvex()", layout_);
    return harvex_;
}
const HarvexMissionBig& ResultsFileBuilder::harvexBig() const {
    if (layout_ != ResultsLayout::HarvexBig) wrongRecord("harvexBig()", layout_);
    return harvexBig_;
}

ResultsFileBuilder& ResultsFileBuilder::registration(std::string_view text) {
    const auto bytes = fw::registrationBytes(text);
    if (!bytes) throw std::invalid_argument("not a registration text: " + std::string(text));
    return registration(*bytes, true);
}

ResultsFileBuilder& ResultsFileBuilder::registration(std::array<uint8_t, 8> familyFirst,
                                                     bool keepCrc) {
    if (!keepCrc) familyFirst = withValidCrc(familyFirst);
    switch (layout_) {
    case ResultsLayout::State:
    case ResultsLayout::StateOld:
        for (std::size_t i = 0; i < 8; ++i)
            state_.rom[i] = familyFirst[i];
        break;
    case ResultsLayout::StateBig:
        for (std::size_t i = 0; i < 8; ++i)
            big_.rom[i] = familyFirst[i];
        break;
    case ResultsLayout::Harvex:
        std::copy(familyFirst.begin(), familyFirst.end(), harvex_.results.begin());
        break;
    case ResultsLayout::HarvexBig:
        std::copy(familyFirst.begin(), familyFirst.end(), harvexBig_.results.begin());
        break;
    }
    return *this;
}

ResultsFileBuilder& ResultsFileBuilder::serial(std::array<uint8_t, 6> serialBytes) {
    auto bytes = registrationBytes();
    std::copy(serialBytes.begin(), serialBytes.end(), bytes.begin() + 1);
    return registration(bytes);
}

std::array<uint8_t, 8> ResultsFileBuilder::registrationBytes() const {
    std::array<uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        switch (layout_) {
        case ResultsLayout::State:
        case ResultsLayout::StateOld:
            bytes[i] = static_cast<uint8_t>(state_.rom[i]);
            break;
        case ResultsLayout::StateBig:
            bytes[i] = static_cast<uint8_t>(big_.rom[i]);
            break;
        case ResultsLayout::Harvex:
            bytes[i] = harvex_.results[i];
            break;
        case ResultsLayout::HarvexBig:
            bytes[i] = harvexBig_.results[i];
            break;
        }
    }
    return bytes;
}

std::string ResultsFileBuilder::registrationText() const {
    const auto bytes = registrationBytes();
    return fw::registrationText(std::span<const uint8_t, 8>(bytes));
}

ResultsFileBuilder& ResultsFileBuilder::model(int modelCode) {
    if (family() == FamilyDS1921) {
        const int v = ds1921Value(modelCode);
        if (v < 0)
            throw std::invalid_argument("model " + std::to_string(modelCode) +
                                        " is not a family 0x21 model");
        auto bytes = registrationBytes();
        bytes[6] = static_cast<uint8_t>(v >> 4);
        bytes[5] = static_cast<uint8_t>(((v & 0x0F) << 4) | (bytes[5] & 0x0F));
        return registration(bytes);
    }
    const int config = ds1922Config(modelCode);
    if (config < 0)
        throw std::invalid_argument("model " + std::to_string(modelCode) +
                                    " is not a family 0x41 model");
    return device(0x0226, {static_cast<uint8_t>(config)});
}

ResultsFileBuilder::Slot ResultsFileBuilder::slot(uint16_t a) {
    auto in = [a](unsigned from, unsigned to) { return a >= from && a <= to; };
    Slot s;
    switch (layout_) {
    case ResultsLayout::State:
    case ResultsLayout::StateOld:
        if (in(0x0000, 0x01FF))
            s.byte = &state_.ramPages[a];
        else if (in(0x0220, 0x027F))
            s.byte = &state_.tempAlarms[a - 0x0220];
        else if (in(0x0800, 0x087F)) {
            s.bin = &state_.histogram[(a - 0x0800) / 2];
            s.high = (a - 0x0800) % 2 == 1;
        } else if (in(0x1000, 0x17FF))
            s.byte = &state_.tempLog[a - 0x1000];
        break;
    case ResultsLayout::StateBig:
        if (in(0x0000, 0x027F))
            s.byte = &big_.ramPages[a];
        else if (in(0x1000, 0x2FFF))
            s.byte = &big_.tempLog[a - 0x1000];
        break;
    case ResultsLayout::Harvex: {
        auto& r = harvex_.results;
        if (in(0x0000, 0x01FF))
            s.byte = &r[32 + a];
        else if (in(0x0200, 0x021F))
            s.byte = &r[544 + (a - 0x0200)];
        else if (in(0x0220, 0x027F))
            s.byte = &r[576 + (a - 0x0220)];
        else if (in(0x0800, 0x087F))
            s.byte = &r[672 + (a - 0x0800)];
        else if (in(0x1000, 0x17FF))
            s.byte = &r[800 + (a - 0x1000)];
        break;
    }
    case ResultsLayout::HarvexBig: {
        auto& r = harvexBig_.results;
        if (in(0x0000, 0x027F))
            s.byte = &r[32 + a];
        else if (in(0x1000, 0x2FFF))
            s.byte = &r[672 + (a - 0x1000)];
        break;
    }
    }
    if (!s.byte && !s.bin)
        throw std::out_of_range("results file builder: device address " + hex(a) +
                                " is not kept in layout " + std::string(layoutName(layout_)));
    return s;
}

ResultsFileBuilder& ResultsFileBuilder::device(uint16_t address, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const Slot s = slot(static_cast<uint16_t>(address + i));
        if (s.byte) {
            *s.byte = bytes[i];
        } else if (s.high) {
            *s.bin = static_cast<uint16_t>((*s.bin & 0x00FF) | bytes[i] << 8);
        } else {
            *s.bin = static_cast<uint16_t>((*s.bin & 0xFF00) | bytes[i]);
        }
    }
    return *this;
}

ResultsFileBuilder& ResultsFileBuilder::device(uint16_t address,
                                               std::initializer_list<uint8_t> bytes) {
    return device(address, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

uint8_t ResultsFileBuilder::deviceByte(uint16_t address) const {
    const Slot s = const_cast<ResultsFileBuilder*>(this)->slot(address);
    if (s.byte) return *s.byte;
    return static_cast<uint8_t>(s.high ? *s.bin >> 8 : *s.bin & 0xFF);
}

std::vector<uint8_t> ResultsFileBuilder::deviceBytes(uint16_t address, std::size_t count) const {
    std::vector<uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = deviceByte(static_cast<uint16_t>(address + i));
    return out;
}

ResultsFileBuilder& ResultsFileBuilder::log(std::span<const uint8_t> bytes) {
    return device(0x1000, bytes);
}

ResultsFileBuilder& ResultsFileBuilder::log(std::initializer_list<uint8_t> bytes) {
    return device(0x1000, bytes);
}

ResultsFileBuilder& ResultsFileBuilder::histogram(std::span<const uint16_t> bins) {
    if (family() != FamilyDS1921)
        throw std::logic_error("results file builder: only family 0x21 keeps a histogram");
    if (bins.size() > 64) throw std::out_of_range("results file builder: 64 histogram bins");
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const uint8_t pair[2] = {static_cast<uint8_t>(bins[i] & 0xFF),
                                 static_cast<uint8_t>(bins[i] >> 8)};
        device(static_cast<uint16_t>(0x0800 + 2 * i), pair);
    }
    return *this;
}

ResultsFileBuilder& ResultsFileBuilder::userPage(int page, std::span<const uint8_t> bytes) {
    if (page < 0 || page > 15 || bytes.size() > 32)
        throw std::out_of_range("results file builder: user page 0-15, at most 32 bytes");
    return device(static_cast<uint16_t>(page * 32), bytes);
}

ResultsFileBuilder& ResultsFileBuilder::userPage(int page, std::string_view text) {
    return userPage(page, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> ResultsFileBuilder::bytes() const {
    switch (layout_) {
    case ResultsLayout::State:
        return state_.toBytes();
    case ResultsLayout::StateOld: {
        auto b = state_.toBytes();
        b.resize(Ds1921State::OldLayoutSize);
        return b;
    }
    case ResultsLayout::StateBig:
        return big_.toBytes();
    case ResultsLayout::Harvex:
        return harvex_.toBytes();
    case ResultsLayout::HarvexBig:
        return harvexBig_.toBytes();
    }
    return {};
}

fs::path ResultsFileBuilder::writeTo(const fs::path& file) const {
    writeFileBytes(file, bytes());
    return file;
}

fs::path ResultsFileBuilder::writeIn(const TempDir& dir, std::string_view name) const {
    return writeTo(dir.file(name));
}

ThermochronImages ResultsFileBuilder::load(bool checked) const {
    ThermochronImages images;
    const auto content = bytes();
    ResultsFile file;
    file.setRegisterDecoder(decodeRegisters); // as the program loads collector records
    const LoadResult r =
        checked ? file.loadBytes(content, images) : file.loadUncheckedBytes(content, images);
    if (!r.loaded())
        throw std::logic_error("results file builder: built file did not load: " + r.message);
    return images;
}

} // namespace fw::test
