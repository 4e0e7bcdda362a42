/*
 * Converts each image and collector record of memory_image.h to and from its fixed little-endian
 * byte layout. Each record has one template that lists (offset, field) pairs. A Reader walks that
 * list to fill fields from bytes, and a Writer walks it to store fields into a zeroed buffer, so
 * reading and writing share the same offsets. readFrom and writeTo only choose the template, and
 * toBytes wraps writeTo in a vector of exactly Size bytes. userMemory and userPage14 return views
 * into the RAM page copy of whichever family is in use.
 */
#include "thermochron/memory_image.h"

#include "core/byte_order.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace fw {

namespace {

// Each record's layout is written once, as a list of (offset, field) pairs, and walked by
// either a reader or a writer. Padding bytes are simply not listed: the writer zero-fills
// the buffer first and the reader never looks at them.

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : b_(bytes) {}

    // Booleans come from untrusted bytes: anything but 0 counts as true.
    void field(std::size_t at, bool& v) { v = b_[at] != 0; }
    void field(std::size_t at, char& v) { v = static_cast<char>(b_[at]); }
    void field(std::size_t at, uint8_t& v) { v = b_[at]; }
    void field(std::size_t at, int16_t& v) { v = le::i16(b_, at); }
    void field(std::size_t at, uint16_t& v) { v = le::u16(b_, at); }
    void field(std::size_t at, int32_t& v) { v = le::i32(b_, at); }
    void field(std::size_t at, double& v) { v = le::f64(b_, at); }
    // Elements of non-byte arrays are handled one at a time at at + i * sizeof(T). For example,
    // rom (nine int16_t at 0) takes bytes 0..17, with element 8 at bytes 16..17.
    template <class T, std::size_t N> void field(std::size_t at, std::array<T, N>& a) {
        if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, char>) {
            // A byte array is the same bytes in the record and in memory.
            std::memcpy(a.data(), b_.subspan(at, N).data(), N);
        } else {
            for (std::size_t i = 0; i < N; ++i)
                field(at + i * sizeof(T), a[i]);
        }
    }

private:
    std::span<const uint8_t> b_;
};

class Writer {
public:
    // The zero fill has to happen before any field is stored, because padding and unlisted bytes
    // are never written again and so stay 0.
    explicit Writer(std::span<uint8_t> bytes) : b_(bytes) { std::memset(b_.data(), 0, b_.size()); }

    // A true read from any nonzero byte is written back as 1, so a read and write round trip turns
    // such bytes into 1.
    void field(std::size_t at, bool v) { b_[at] = v ? 1 : 0; }
    void field(std::size_t at, char v) { b_[at] = static_cast<uint8_t>(v); }
    void field(std::size_t at, uint8_t v) { b_[at] = v; }
    // The cast to the unsigned type keeps the two's-complement bit pattern, so for example -1 is
    // stored as 0xFFFF.
    void field(std::size_t at, int16_t v) { le::put16(b_, at, static_cast<uint16_t>(v)); }
    void field(std::size_t at, uint16_t v) { le::put16(b_, at, v); }
    void field(std::size_t at, int32_t v) { le::put32(b_, at, static_cast<uint32_t>(v)); }
    void field(std::size_t at, double v) { le::putF64(b_, at, v); }
    template <class T, std::size_t N> void field(std::size_t at, const std::array<T, N>& a) {
        if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, char>) {
            std::memcpy(b_.subspan(at, N).data(), a.data(), N);
        } else {
            for (std::size_t i = 0; i < N; ++i)
                field(at + i * sizeof(T), a[i]);
        }
    }

private:
    std::span<uint8_t> b_;
};

// S is Ds1921State or const Ds1921State.
template <class S, class Io> void stateLayout(S& s, Io& io) {
    io.field(0, s.rom);
    io.field(18, s.tempLog);
    io.field(2068, s.histogram);
    io.field(2326, s.tempAlarms);
    io.field(2424, s.histData);
    io.field(2680, s.logData);
    io.field(19072, s.currentDate);
    io.field(19080, s.ongoingMission);
    io.field(19081, s.rolloverEnabled);
    io.field(19082, s.timeAlarmSetting);
    io.field(19100, s.clockAlarmMode);
    io.field(19104, s.missionCount);
    io.field(19108, s.deviceCount);
    io.field(19112, s.sampleRate);
    io.field(19116, s.lastMissionCount);
    io.field(19120, s.missionStartDate);
    io.field(19128, s.rolloverOccurred);
    // 19129..19131 padding
    io.field(19132, s.missionDelay);
    io.field(19136, s.twentyFourHourMode);
    io.field(19137, s.afterMidday);
    // 19138..19139 padding
    io.field(19140, s.highThreshold);
    io.field(19144, s.highThresholdF);
    io.field(19152, s.highThresholdC);
    io.field(19160, s.lowThreshold);
    // 19164..19167 padding
    io.field(19168, s.lowThresholdF);
    io.field(19176, s.lowThresholdC);
    io.field(19184, s.forceTemperature);
    // 19188..19191 padding
    io.field(19192, s.forceTemperatureF);
    io.field(19200, s.forceTemperatureC);
    io.field(19208, s.tempConditionalHigh);
    io.field(19209, s.tempConditionalLow);
    io.field(19210, s.tempAlarmHigh);
    io.field(19211, s.tempAlarmLow);
    io.field(19212, s.timeConditional);
    io.field(19213, s.timeAlarm);
    io.field(19214, s.ramPages);
    // 19726..19727 padding
}

// The rom array ends at byte 17, so bytes 18..23 are padding before downloaded. The last field,
// forceTemperature, ends at 9012, and four padding bytes make Size 9016.
template <class S, class Io> void stateBigLayout(S& s, Io& io) {
    io.field(0, s.rom);
    // 18..23 padding
    io.field(24, s.downloaded);
    io.field(32, s.format);
    io.field(33, s.sampleRateUnits);
    io.field(34, s.otherStuff);
    io.field(96, s.ramPages);
    io.field(736, s.tempLog);
    io.field(8932, s.readings);
    io.field(8936, s.lastTemperature);
    io.field(8938, s.temperatureLowAlarmEnable);
    io.field(8939, s.temperatureHighAlarmEnable);
    io.field(8940, s.temperatureLowAlarmExists);
    io.field(8941, s.temperatureHighAlarmExists);
    io.field(8942, s.batteryOnResetAlarm);
    io.field(8943, s.conversion12Bit);
    io.field(8944, s.startOnTemperatureAlarm);
    io.field(8945, s.startOnTemperaturePending);
    // 8946..8951 padding
    io.field(8952, s.currentDate);
    io.field(8960, s.ongoingMission);
    io.field(8961, s.rolloverEnabled);
    io.field(8962, s.rolloverOccurred);
    // 8963 padding
    io.field(8964, s.missionCount);
    io.field(8968, s.deviceCount);
    io.field(8972, s.sampleRate);
    io.field(8976, s.lastMissionCount);
    // 8980..8983 padding
    io.field(8984, s.missionStartDate);
    io.field(8992, s.missionDelay);
    io.field(8996, s.twentyFourHourMode);
    io.field(8997, s.afterMidday);
    // 8998..8999 padding
    io.field(9000, s.highThreshold);
    io.field(9004, s.lowThreshold);
    io.field(9008, s.forceTemperature);
    // 9012..9015 padding
}

// Both collector records share one layout; only the size of Results differs.
template <class H, class Io> void harvexLayout(H& h, Io& io) {
    io.field(0, h.downloadDate);
    io.field(8, h.pcName);
    io.field(19, h.results);
}

} // namespace

void Ds1921State::readFrom(std::span<const uint8_t> bytes) {
    if (bytes.size() >= Size) {
        // first(Size) keeps only the first Size bytes, so anything beyond Size is ignored.
        Reader r(bytes.first(Size));
        stateLayout(*this, r);
        return;
    }
    // A shorter record (the old 19,216-byte layout): lay the bytes over the current image
    // so that whatever lies beyond them keeps its value.
    std::vector<uint8_t> full(Size);
    // The current fields are serialised first, then the shorter input is copied over the front of
    // that buffer and everything is read back. Fields lying wholly past bytes.size() keep their
    // values, fields inside it are replaced, and a field the input only partly covers mixes new
    // and old bytes. An empty span changes no value.
    writeTo(std::span<uint8_t, Size>(full));
    std::copy(bytes.begin(), bytes.end(), full.begin());
    Reader r(full);
    stateLayout(*this, r);
}

void Ds1921State::writeTo(std::span<uint8_t, Size> bytes) const {
    Writer w(bytes);
    stateLayout(*this, w);
}

void Ds1922State::readFrom(std::span<const uint8_t, Size> bytes) {
    Reader r(bytes);
    stateBigLayout(*this, r);
}

void Ds1922State::writeTo(std::span<uint8_t, Size> bytes) const {
    Writer w(bytes);
    stateBigLayout(*this, w);
}

void HarvexMission::readFrom(std::span<const uint8_t, Size> bytes) {
    Reader r(bytes);
    harvexLayout(*this, r);
}

void HarvexMission::writeTo(std::span<uint8_t, Size> bytes) const {
    Writer w(bytes);
    harvexLayout(*this, w);
}

void HarvexMissionBig::readFrom(std::span<const uint8_t, Size> bytes) {
    Reader r(bytes);
    harvexLayout(*this, r);
}

void HarvexMissionBig::writeTo(std::span<uint8_t, Size> bytes) const {
    Writer w(bytes);
    harvexLayout(*this, w);
}

namespace {
// The vector is sized to exactly R::Size, so it matches the fixed-extent span that writeTo takes.
template <class R> std::vector<uint8_t> recordBytes(const R& record) {
    std::vector<uint8_t> bytes(R::Size);
    record.writeTo(std::span<uint8_t, R::Size>(bytes));
    return bytes;
}
} // namespace

std::vector<uint8_t> Ds1921State::toBytes() const {
    return recordBytes(*this);
}
std::vector<uint8_t> Ds1922State::toBytes() const {
    return recordBytes(*this);
}
std::vector<uint8_t> HarvexMission::toBytes() const {
    return recordBytes(*this);
}
std::vector<uint8_t> HarvexMissionBig::toBytes() const {
    return recordBytes(*this);
}

std::span<const uint8_t> userMemory(const ThermochronImages& images) {
    // Only FamilyDS1922 selects the ds1922 pages. Any other familyCode, 0 included, selects the
    // ds1921 pages.
    const std::span<const uint8_t> ram = images.familyCode == FamilyDS1922
                                             ? std::span<const uint8_t>(images.ds1922.ramPages)
                                             : std::span<const uint8_t>(images.ds1921.ramPages);
    // The ds1922 copy holds 640 bytes and the ds1921 copy holds 512, so the first 0x200 (512)
    // bytes fit both and always cover device 0x0000-0x01FF.
    return ram.first(0x200);
}

std::span<const uint8_t> userPage14(const ThermochronImages& images) {
    // 0x1C0 is 14 x 32 = 448, so page 14 spans bytes 448..479 of user memory.
    return userMemory(images).subspan(0x1C0, 32);
}

} // namespace fw
