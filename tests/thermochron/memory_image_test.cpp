// Memory images are a file format: every field at its fixed offset, padding zero.

#include "core/byte_order.h"
#include "core/crc.h"
#include "support/results_file_builder.h"
#include "thermochron/memory_image.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <utility>
#include <vector>

namespace fw {
namespace {

// Values chosen so that none of their bytes is zero: after writing a record filled with
// them, the zero bytes are exactly the padding.
constexpr int32_t I32 = 0x11223344;
// Checks on currentDate and downloadDate compare the eight stored bytes with these bits, which
// shows the double is written as its little-endian IEEE pattern.
constexpr uint64_t DoubleBits = 0x4011223344556677ULL;
const double D = std::bit_cast<double>(DoubleBits);

// Each element gets one byte value repeated across its width. low runs from 1 to 251 starting at
// the seed and wraps, so seed 1 gives element 0 the value 2, 0x0202 or 0x02020202. Keeping low
// below 256 means the 4-byte product never carries into a zero byte. Different seeds start each
// array at a different value, so an array read from the wrong place shows up as a mismatch.
template <class T, std::size_t N> void fillPattern(std::array<T, N>& a, unsigned seed) {
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned low = (i + seed) % 251 + 1; // never 0
        if constexpr (sizeof(T) == 1)
            a[i] = static_cast<T>(low);
        else if constexpr (sizeof(T) == 2)
            a[i] = static_cast<T>(low | 0x0100 * low);
        else
            a[i] = static_cast<T>(0x01010101u * low);
    }
}

// Collects the index of every zero byte. Compared with ranges(...), it checks that the padding,
// and nothing else, is zero.
std::set<std::size_t> zeroOffsets(const std::vector<uint8_t>& bytes) {
    std::set<std::size_t> zeros;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0) zeros.insert(i);
    return zeros;
}

// Expands (start, count) pairs into one offset set: {19129, 3} gives 19129, 19130 and 19131.
std::set<std::size_t> ranges(std::initializer_list<std::pair<std::size_t, std::size_t>> spans) {
    std::set<std::size_t> out;
    for (auto [from, count] : spans)
        for (std::size_t i = 0; i < count; ++i)
            out.insert(from + i);
    return out;
}

// Sets every field to a non-zero value. Each int gets a different I32 + k and each double a
// different multiple of D, so a field written at another field's offset reads back wrong. All the
// booleans are true, so each must serialise as byte 1.
Ds1921State filledState() {
    Ds1921State s;
    fillPattern(s.rom, 1);
    fillPattern(s.tempLog, 2);
    fillPattern(s.histogram, 3);
    fillPattern(s.tempAlarms, 4);
    fillPattern(s.histData, 5);
    fillPattern(s.logData, 6);
    fillPattern(s.timeAlarmSetting, 7);
    fillPattern(s.ramPages, 8);
    s.currentDate = D;
    s.ongoingMission = s.rolloverEnabled = s.rolloverOccurred = true;
    s.twentyFourHourMode = s.afterMidday = true;
    s.tempConditionalHigh = s.tempConditionalLow = s.tempAlarmHigh = s.tempAlarmLow = true;
    s.timeConditional = s.timeAlarm = true;
    s.clockAlarmMode = I32 + 1;
    s.missionCount = I32 + 2;
    s.deviceCount = I32 + 3;
    s.sampleRate = I32 + 4;
    s.lastMissionCount = I32 + 5;
    s.missionStartDate = D * 2;
    s.missionDelay = I32 + 6;
    s.highThreshold = I32 + 7;
    s.highThresholdF = D * 3;
    s.highThresholdC = D * 4;
    s.lowThreshold = I32 + 8;
    s.lowThresholdF = D * 5;
    s.lowThresholdC = D * 6;
    s.forceTemperature = I32 + 9;
    s.forceTemperatureF = D * 7;
    s.forceTemperatureC = D * 8;
    return s;
}

// Same scheme for the large record. missionDelay -1 is four 0xFF bytes, and lastTemperature 0x1234
// and format '1' have no zero byte either.
Ds1922State filledBig() {
    Ds1922State s;
    fillPattern(s.rom, 1);
    s.downloaded = D;
    s.format = '1';
    s.sampleRateUnits = 2;
    fillPattern(s.otherStuff, 2);
    fillPattern(s.ramPages, 3);
    fillPattern(s.tempLog, 4);
    s.readings = I32;
    s.lastTemperature = 0x1234;
    s.temperatureLowAlarmEnable = s.temperatureHighAlarmEnable = true;
    s.temperatureLowAlarmExists = s.temperatureHighAlarmExists = true;
    s.batteryOnResetAlarm = s.conversion12Bit = true;
    s.startOnTemperatureAlarm = s.startOnTemperaturePending = true;
    s.currentDate = D * 2;
    s.ongoingMission = s.rolloverEnabled = s.rolloverOccurred = true;
    s.missionCount = I32 + 1;
    s.deviceCount = I32 + 2;
    s.sampleRate = I32 + 3;
    s.lastMissionCount = I32 + 4;
    s.missionStartDate = D * 3;
    s.missionDelay = -1;
    s.twentyFourHourMode = s.afterMidday = true;
    s.highThreshold = I32 + 5;
    s.lowThreshold = I32 + 6;
    s.forceTemperature = I32 + 7;
    return s;
}

// These are the record sizes on disk. The fixed-extent spans passed to readFrom below must match
// them.
TEST(MemoryImage, RecordsHaveTheirFileSizes) {
    EXPECT_EQ(Ds1921State().toBytes().size(), 19728u);
    EXPECT_EQ(Ds1922State().toBytes().size(), 9016u);
    EXPECT_EQ(HarvexMission().toBytes().size(), 3192u);
    EXPECT_EQ(HarvexMissionBig().toBytes().size(), 9000u);
}

TEST(MemoryImage, StateFieldsSitAtTheirOffsets) {
    const Ds1921State s = filledState();
    // Each padding span runs from the end of one field to the next aligned field. Three bytes
    // follow the boolean at 19128 up to missionDelay at 19132. Four follow lowThreshold
    // (19160..19163) up to the double at 19168. Two follow ramPages (19214..19725), bringing the
    // record to 19728, a multiple of 8.
    const std::vector<uint8_t> b = s.toBytes();

    // Only the padding stays zero.
    EXPECT_EQ(zeroOffsets(b), ranges({{19129, 3}, {19138, 2}, {19164, 4}, {19188, 4}, {19726, 2}}));

    // The arrays run back to back: rom is nine int16 at 0..17, tempLog 2050 bytes from 18,
    // histogram 129 uint16 from 2068, tempAlarms 98 bytes from 2326, histData 64 int32 from 2424,
    // and logData 16392 bytes from 2680 up to currentDate at 19072.
    EXPECT_EQ(le::i16(b, 0), s.rom[0]);
    EXPECT_EQ(le::i16(b, 16), s.rom[8]);
    EXPECT_EQ(b[18], s.tempLog[0]);
    EXPECT_EQ(b[18 + 2049], s.tempLog[2049]);
    EXPECT_EQ(le::u16(b, 2068), s.histogram[0]);
    EXPECT_EQ(le::u16(b, 2068 + 2 * 128), s.histogram[128]);
    EXPECT_EQ(b[2326], s.tempAlarms[0]);
    EXPECT_EQ(b[2326 + 97], s.tempAlarms[97]);
    EXPECT_EQ(le::i32(b, 2424), s.histData[0]);
    EXPECT_EQ(le::i32(b, 2424 + 4 * 63), s.histData[63]);
    EXPECT_EQ(b[2680], s.logData[0]);
    EXPECT_EQ(b[2680 + 16391], s.logData[16391]);
    EXPECT_EQ(le::u64(b, 19072), DoubleBits);
    EXPECT_EQ(b[19080], 1);
    EXPECT_EQ(b[19082], static_cast<uint8_t>(s.timeAlarmSetting[0]));
    EXPECT_EQ(b[19099], static_cast<uint8_t>(s.timeAlarmSetting[17]));
    const std::pair<std::size_t, int32_t> ints[] = {
        {19100, s.clockAlarmMode}, {19104, s.missionCount},     {19108, s.deviceCount},
        {19112, s.sampleRate},     {19116, s.lastMissionCount}, {19132, s.missionDelay},
        {19140, s.highThreshold},  {19160, s.lowThreshold},     {19184, s.forceTemperature}};
    for (auto [at, v] : ints)
        EXPECT_EQ(le::i32(b, at), v) << "offset " << at;
    const std::pair<std::size_t, double> reals[] = {
        {19120, s.missionStartDate}, {19144, s.highThresholdF}, {19152, s.highThresholdC},
        {19168, s.lowThresholdF},    {19176, s.lowThresholdC},  {19192, s.forceTemperatureF},
        {19200, s.forceTemperatureC}};
    for (auto [at, v] : reals)
        EXPECT_EQ(le::f64(b, at), v) << "offset " << at;
    // Eleven one-byte booleans: two before timeAlarmSetting, one after missionStartDate, two
    // before highThreshold and six after forceTemperatureC.
    for (std::size_t at :
         {19080, 19081, 19128, 19136, 19137, 19208, 19209, 19210, 19211, 19212, 19213})
        EXPECT_EQ(b[at], 1) << "Boolean at " << at;
    EXPECT_EQ(b[19214], s.ramPages[0]);
    EXPECT_EQ(b[19214 + 511], s.ramPages[511]);

    // Reading the bytes back must reproduce every field.
    Ds1921State back;
    back.readFrom(b);
    EXPECT_EQ(back, s);
}

TEST(MemoryImage, StateBigFieldsSitAtTheirOffsets) {
    const Ds1922State s = filledBig();
    const std::vector<uint8_t> b = s.toBytes();

    // Six bytes pad the nine-int16 rom (0..17) so that downloaded starts at 24. One byte follows
    // the booleans at 8960..8962, and four at the end reach 9016.
    EXPECT_EQ(zeroOffsets(b),
              ranges({{18, 6}, {8946, 6}, {8963, 1}, {8980, 4}, {8998, 2}, {9012, 4}}));

    EXPECT_EQ(le::i16(b, 14), s.rom[7]);
    EXPECT_EQ(le::u64(b, 24), DoubleBits);
    EXPECT_EQ(b[32], '1');
    EXPECT_EQ(b[33], 2);
    // format and sampleRateUnits are single bytes at 32 and 33. otherStuff then fills the 62 bytes
    // 34..95, up to ramPages.
    EXPECT_EQ(b[34], s.otherStuff[0]);
    EXPECT_EQ(b[95], s.otherStuff[61]);
    // ramPages holds device 0x0000-0x027F from record offset 96: the register page 0x0200
    // lands at 608..639 and the configuration byte 0x0226 at 646.
    EXPECT_EQ(b[96], s.ramPages[0]);
    EXPECT_EQ(b[608], s.ramPages[0x200]);
    EXPECT_EQ(b[639], s.ramPages[0x21F]);
    EXPECT_EQ(b[646], s.ramPages[0x226]);
    EXPECT_EQ(b[735], s.ramPages[639]);
    // tempLog holds 8196 bytes from 736 and ends at 8931, just before readings at 8932.
    EXPECT_EQ(b[736], s.tempLog[0]);
    EXPECT_EQ(b[736 + 8195], s.tempLog[8195]);
    EXPECT_EQ(le::i32(b, 8932), s.readings);
    EXPECT_EQ(le::u16(b, 8936), 0x1234);
    // Eight one-byte booleans follow lastTemperature, from 8938 to 8945.
    for (std::size_t at = 8938; at <= 8945; ++at)
        EXPECT_EQ(b[at], 1) << "Boolean at " << at;
    EXPECT_EQ(le::f64(b, 8952), s.currentDate);
    EXPECT_EQ(b[8960], 1);
    EXPECT_EQ(b[8961], 1);
    EXPECT_EQ(b[8962], 1);
    EXPECT_EQ(le::i32(b, 8964), s.missionCount);
    EXPECT_EQ(le::i32(b, 8968), s.deviceCount);
    EXPECT_EQ(le::i32(b, 8972), s.sampleRate);
    EXPECT_EQ(le::i32(b, 8976), s.lastMissionCount);
    EXPECT_EQ(le::f64(b, 8984), s.missionStartDate);
    EXPECT_EQ(le::i32(b, 8992), -1);
    EXPECT_EQ(b[8996], 1);
    EXPECT_EQ(b[8997], 1);
    EXPECT_EQ(le::i32(b, 9000), s.highThreshold);
    EXPECT_EQ(le::i32(b, 9004), s.lowThreshold);
    EXPECT_EQ(le::i32(b, 9008), s.forceTemperature);

    Ds1922State back;
    // Building the fixed-extent span requires b to hold exactly Ds1922State::Size bytes.
    back.readFrom(std::span<const uint8_t, Ds1922State::Size>(b));
    EXPECT_EQ(back, s);
}

// Both collector records are downloadDate (0..7), eleven pcName chars (8..18) and results from 19,
// with no padding, so no byte stays zero. 19 + 3173 result bytes gives 3192, and 19 + 8981 gives
// 9000.
TEST(MemoryImage, CollectorRecordsPlaceResultsAtNineteen) {
    HarvexMission small;
    small.downloadDate = D;
    fillPattern(small.pcName, 1);
    fillPattern(small.results, 2);
    HarvexMissionBig big;
    big.downloadDate = D;
    fillPattern(big.pcName, 3);
    fillPattern(big.results, 4);

    const auto sb = small.toBytes();
    const auto bb = big.toBytes();
    EXPECT_TRUE(zeroOffsets(sb).empty());
    EXPECT_TRUE(zeroOffsets(bb).empty());
    EXPECT_EQ(le::u64(sb, 0), DoubleBits);
    EXPECT_EQ(sb[8], static_cast<uint8_t>(small.pcName[0]));
    EXPECT_EQ(sb[18], static_cast<uint8_t>(small.pcName[10]));
    EXPECT_EQ(sb[19], small.results[0]);
    EXPECT_EQ(sb[3191], small.results[3172]);
    // The collector keeps a DS1922/DS1923 log at Results 672..8863: record offsets 691..8882.
    EXPECT_EQ(bb[691], big.results[672]);
    EXPECT_EQ(bb[8882], big.results[8863]);

    HarvexMission smallBack;
    smallBack.readFrom(std::span<const uint8_t, HarvexMission::Size>(sb));
    EXPECT_EQ(smallBack, small);
    HarvexMissionBig bigBack;
    bigBack.readFrom(std::span<const uint8_t, HarvexMissionBig::Size>(bb));
    EXPECT_EQ(bigBack, big);
}

TEST(MemoryImage, AnyNonZeroBooleanByteReadsTrueAndIsWrittenAsOne) {
    // Bytes not changed below come from a default record; rolloverEnabled at 8961 is left as
    // written and must read false.
    std::vector<uint8_t> b = Ds1922State().toBytes();
    b[8960] = 0x02; // ongoingMission
    b[8943] = 0xFF; // conversion12Bit
    b[18] = 0x5A;   // padding: ignored
    Ds1922State s;
    s.readFrom(std::span<const uint8_t, Ds1922State::Size>(b));
    EXPECT_TRUE(s.ongoingMission);
    EXPECT_TRUE(s.conversion12Bit);
    EXPECT_FALSE(s.rolloverEnabled);

    // Writing back turns any truth value into 1 and rewrites padding as 0, so the stray 0x5A is
    // not kept.
    const auto out = s.toBytes();
    EXPECT_EQ(out[8960], 1);
    EXPECT_EQ(out[8943], 1);
    EXPECT_EQ(out[18], 0);
}

TEST(MemoryImage, OldLayoutReplacesOnlyTheBytesItHolds) {
    const Ds1921State incoming = filledState();
    // Truncating the full serialisation gives an old-layout file whose bytes match incoming up to
    // the cut.
    std::vector<uint8_t> old = incoming.toBytes();
    old.resize(Ds1921State::OldLayoutSize);

    Ds1921State s;
    // 0xAA marks bytes readFrom must leave alone; a read that filled the missing tail would
    // overwrite them.
    s.ramPages.fill(0xAA);
    s.readFrom(old);

    // Everything up to ramPages plus its first two bytes comes from the file ...
    EXPECT_EQ(s.tempLog, incoming.tempLog);
    EXPECT_EQ(s.timeAlarm, incoming.timeAlarm);
    EXPECT_EQ(s.forceTemperatureC, incoming.forceTemperatureC);
    EXPECT_EQ(s.ramPages[0], incoming.ramPages[0]);
    EXPECT_EQ(s.ramPages[1], incoming.ramPages[1]);
    // ... and the rest of the image keeps its value.
    for (std::size_t i = 2; i < 512; ++i)
        ASSERT_EQ(s.ramPages[i], 0xAA) << i;
}

// The test builder puts device bytes where a download stores them; later tests rely on it.
TEST(ResultsFileBuilder, DeviceAddressesLandAtTheirFileOffsets) {
    // Each case maps a device address to the file offset where that layout stores it. For
    // StateBig, 0x0226 lands at 96 + 0x226 = 646. For Harvex, device 0x0000 sits at Results offset
    // 32 (record offset 51) and 0x1000 at 819. A DS1921 image is not in device order: 0x1000 goes
    // to tempLog at 18, 0x0800 to histogram at 2068, 0x0220 to tempAlarms at 2326 and 0x0000 to
    // ramPages at 19214.
    struct Case {
        ResultsLayout layout;
        uint16_t address;
        std::size_t fileOffset;
    } cases[] = {
        {ResultsLayout::State, 0x0000, 19214},    {ResultsLayout::State, 0x01FF, 19725},
        {ResultsLayout::State, 0x0220, 2326},     {ResultsLayout::State, 0x0800, 2068},
        {ResultsLayout::State, 0x0801, 2069},     {ResultsLayout::State, 0x1000, 18},
        {ResultsLayout::StateOld, 0x0001, 19215}, {ResultsLayout::StateBig, 0x0000, 96},
        {ResultsLayout::StateBig, 0x0200, 608},   {ResultsLayout::StateBig, 0x0226, 646},
        {ResultsLayout::StateBig, 0x1000, 736},   {ResultsLayout::StateBig, 0x2FFF, 8927},
        {ResultsLayout::Harvex, 0x0000, 51},      {ResultsLayout::Harvex, 0x0200, 563},
        {ResultsLayout::Harvex, 0x0220, 595},     {ResultsLayout::Harvex, 0x0800, 691},
        {ResultsLayout::Harvex, 0x1000, 819},     {ResultsLayout::HarvexBig, 0x0226, 601},
        {ResultsLayout::HarvexBig, 0x1000, 691},  {ResultsLayout::HarvexBig, 0x2FFF, 8882},
    };
    for (const auto& c : cases) {
        // A fresh builder per case, so only the one planted 0xA5 differs from its defaults.
        // deviceByte must read it back through the same address mapping.
        test::ResultsFileBuilder b(c.layout);
        b.device(c.address, {0xA5});
        const auto bytes = b.bytes();
        ASSERT_EQ(bytes.size(), layoutSize(c.layout));
        EXPECT_EQ(bytes[c.fileOffset], 0xA5)
            << layoutName(c.layout) << " device 0x" << std::hex << c.address;
        EXPECT_EQ(b.deviceByte(c.address), 0xA5);
    }
    // Registers are not kept in a DS1921 image.
    EXPECT_THROW(test::ResultsFileBuilder(ResultsLayout::State).device(0x0200, {1}),
                 std::out_of_range);
}

TEST(ResultsFileBuilder, RegistrationsCarryAValidCrc) {
    test::ResultsFileBuilder b(ResultsLayout::Harvex);
    b.serial({0x4A, 0x3B, 0x11, 0, 0, 0});
    const auto reg = b.registrationBytes();
    EXPECT_EQ(reg[0], 0x21);
    // Running the CRC-8 over all eight bytes, the CRC byte included, gives 0 exactly when the last
    // byte is the CRC of the first seven.
    EXPECT_EQ(crc8(reg), 0);
    // The text lists the bytes last to first, CRC first. Dropping its two hex digits leaves the
    // serial reversed, followed by the family code 21.
    EXPECT_EQ(b.registrationText().substr(2), "000000113B4A21");
    // A text is taken as it stands, CRC included.
    b.registration("9C000000113B4A21");
    EXPECT_EQ(b.registrationText(), "9C000000113B4A21");
    const auto bytes = b.bytes();
    // In a Harvex record the registration sits at record offsets 19..26 (Results 0..7) in byte
    // order: family first, the given CRC last.
    EXPECT_EQ(bytes[19], 0x21);
    EXPECT_EQ(bytes[26], 0x9C);
}

} // namespace
} // namespace fw
