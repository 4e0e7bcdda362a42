// Memory images are a file format: every field at its fixed offset, padding zero.

#include "core/byte_order.h"
#include "support/results_file_builder.h"
#include "thermochron/crc.h"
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
constexpr uint64_t DoubleBits = 0x4011223344556677ULL;
const double D = std::bit_cast<double>(DoubleBits);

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

std::set<std::size_t> zeroOffsets(const std::vector<uint8_t>& bytes) {
    std::set<std::size_t> zeros;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0) zeros.insert(i);
    return zeros;
}

std::set<std::size_t> ranges(std::initializer_list<std::pair<std::size_t, std::size_t>> spans) {
    std::set<std::size_t> out;
    for (auto [from, count] : spans)
        for (std::size_t i = 0; i < count; ++i)
            out.insert(from + i);
    return out;
}

Ds1921State filledState() {
    Ds1921State s;
    fillPattern(s.ROM, 1);
    fillPattern(s.TempLog, 2);
    fillPattern(s.Histogram, 3);
    fillPattern(s.TempAlarms, 4);
    fillPattern(s.HistData, 5);
    fillPattern(s.LogData, 6);
    fillPattern(s.TimeAlarmSetting, 7);
    fillPattern(s.RAMPages, 8);
    s.CurrentDate = D;
    s.OngoingMission = s.RolloverEnabled = s.RolloverOccured = true;
    s.TwentyFourHourMode = s.AfterMidday = true;
    s.TempConditionalHigh = s.TempConditionalLow = s.TempAlarmHigh = s.TempAlarmLow = true;
    s.TimeConditional = s.TimeAlarm = true;
    s.ClockAlarmMode = I32 + 1;
    s.MissionCount = I32 + 2;
    s.DeviceCount = I32 + 3;
    s.SampleRate = I32 + 4;
    s.LastMissionCount = I32 + 5;
    s.MissionStartDate = D * 2;
    s.MissionDelay = I32 + 6;
    s.HighThreshold = I32 + 7;
    s.HighThresholdF = D * 3;
    s.HighThresholdC = D * 4;
    s.LowThreshold = I32 + 8;
    s.LowThresholdF = D * 5;
    s.LowThresholdC = D * 6;
    s.ForceTemperature = I32 + 9;
    s.ForceTemperatureF = D * 7;
    s.ForceTemperatureC = D * 8;
    return s;
}

Ds1922State filledBig() {
    Ds1922State s;
    fillPattern(s.ROM, 1);
    s.Downloaded = D;
    s.Format = '1';
    s.SampleRateUnits = 2;
    fillPattern(s.OtherStuff, 2);
    fillPattern(s.RAMPages, 3);
    fillPattern(s.TempLog, 4);
    s.Readings = I32;
    s.LastTemperature = 0x1234;
    s.TemperatureLowAlarmEnable = s.TemperatureHighAlarmEnable = true;
    s.TemperatureLowAlarmExists = s.TemperatureHighAlarmExists = true;
    s.BatteryOnResetAlarm = s.Conversion12Bit = true;
    s.StartOnTemperatureAlarm = s.StartOnTemperaturePending = true;
    s.CurrentDate = D * 2;
    s.OngoingMission = s.RolloverEnabled = s.RolloverOccured = true;
    s.MissionCount = I32 + 1;
    s.DeviceCount = I32 + 2;
    s.SampleRate = I32 + 3;
    s.LastMissionCount = I32 + 4;
    s.MissionStartDate = D * 3;
    s.MissionDelay = -1;
    s.TwentyFourHourMode = s.AfterMidday = true;
    s.HighThreshold = I32 + 5;
    s.LowThreshold = I32 + 6;
    s.ForceTemperature = I32 + 7;
    return s;
}

TEST(MemoryImage, RecordsHaveTheirFileSizes) {
    EXPECT_EQ(Ds1921State().toBytes().size(), 19728u);
    EXPECT_EQ(Ds1922State().toBytes().size(), 9016u);
    EXPECT_EQ(HarvexMission().toBytes().size(), 3192u);
    EXPECT_EQ(HarvexMissionBig().toBytes().size(), 9000u);
}

TEST(MemoryImage, StateFieldsSitAtTheirOffsets) {
    const Ds1921State s = filledState();
    const std::vector<uint8_t> b = s.toBytes();

    // Only the padding stays zero.
    EXPECT_EQ(zeroOffsets(b), ranges({{19129, 3}, {19138, 2}, {19164, 4}, {19188, 4}, {19726, 2}}));

    EXPECT_EQ(le::i16(b, 0), s.ROM[0]);
    EXPECT_EQ(le::i16(b, 16), s.ROM[8]);
    EXPECT_EQ(b[18], s.TempLog[0]);
    EXPECT_EQ(b[18 + 2049], s.TempLog[2049]);
    EXPECT_EQ(le::u16(b, 2068), s.Histogram[0]);
    EXPECT_EQ(le::u16(b, 2068 + 2 * 128), s.Histogram[128]);
    EXPECT_EQ(b[2326], s.TempAlarms[0]);
    EXPECT_EQ(b[2326 + 97], s.TempAlarms[97]);
    EXPECT_EQ(le::i32(b, 2424), s.HistData[0]);
    EXPECT_EQ(le::i32(b, 2424 + 4 * 63), s.HistData[63]);
    EXPECT_EQ(b[2680], s.LogData[0]);
    EXPECT_EQ(b[2680 + 16391], s.LogData[16391]);
    EXPECT_EQ(le::u64(b, 19072), DoubleBits);
    EXPECT_EQ(b[19080], 1);
    EXPECT_EQ(b[19082], static_cast<uint8_t>(s.TimeAlarmSetting[0]));
    EXPECT_EQ(b[19099], static_cast<uint8_t>(s.TimeAlarmSetting[17]));
    const std::pair<std::size_t, int32_t> ints[] = {
        {19100, s.ClockAlarmMode}, {19104, s.MissionCount},     {19108, s.DeviceCount},
        {19112, s.SampleRate},     {19116, s.LastMissionCount}, {19132, s.MissionDelay},
        {19140, s.HighThreshold},  {19160, s.LowThreshold},     {19184, s.ForceTemperature}};
    for (auto [at, v] : ints)
        EXPECT_EQ(le::i32(b, at), v) << "offset " << at;
    const std::pair<std::size_t, double> reals[] = {
        {19120, s.MissionStartDate}, {19144, s.HighThresholdF}, {19152, s.HighThresholdC},
        {19168, s.LowThresholdF},    {19176, s.LowThresholdC},  {19192, s.ForceTemperatureF},
        {19200, s.ForceTemperatureC}};
    for (auto [at, v] : reals)
        EXPECT_EQ(le::f64(b, at), v) << "offset " << at;
    for (std::size_t at :
         {19080, 19081, 19128, 19136, 19137, 19208, 19209, 19210, 19211, 19212, 19213})
        EXPECT_EQ(b[at], 1) << "Boolean at " << at;
    EXPECT_EQ(b[19214], s.RAMPages[0]);
    EXPECT_EQ(b[19214 + 511], s.RAMPages[511]);

    Ds1921State back;
    back.readFrom(b);
    EXPECT_EQ(back, s);
}

TEST(MemoryImage, StateBigFieldsSitAtTheirOffsets) {
    const Ds1922State s = filledBig();
    const std::vector<uint8_t> b = s.toBytes();

    EXPECT_EQ(zeroOffsets(b),
              ranges({{18, 6}, {8946, 6}, {8963, 1}, {8980, 4}, {8998, 2}, {9012, 4}}));

    EXPECT_EQ(le::i16(b, 14), s.ROM[7]);
    EXPECT_EQ(le::u64(b, 24), DoubleBits);
    EXPECT_EQ(b[32], '1');
    EXPECT_EQ(b[33], 2);
    EXPECT_EQ(b[34], s.OtherStuff[0]);
    EXPECT_EQ(b[95], s.OtherStuff[61]);
    // RAMPages holds device 0x0000-0x027F from record offset 96: the register page 0x0200
    // lands at 608..639 and the configuration byte 0x0226 at 646.
    EXPECT_EQ(b[96], s.RAMPages[0]);
    EXPECT_EQ(b[608], s.RAMPages[0x200]);
    EXPECT_EQ(b[639], s.RAMPages[0x21F]);
    EXPECT_EQ(b[646], s.RAMPages[0x226]);
    EXPECT_EQ(b[735], s.RAMPages[639]);
    EXPECT_EQ(b[736], s.TempLog[0]);
    EXPECT_EQ(b[736 + 8195], s.TempLog[8195]);
    EXPECT_EQ(le::i32(b, 8932), s.Readings);
    EXPECT_EQ(le::u16(b, 8936), 0x1234);
    for (std::size_t at = 8938; at <= 8945; ++at)
        EXPECT_EQ(b[at], 1) << "Boolean at " << at;
    EXPECT_EQ(le::f64(b, 8952), s.CurrentDate);
    EXPECT_EQ(b[8960], 1);
    EXPECT_EQ(b[8961], 1);
    EXPECT_EQ(b[8962], 1);
    EXPECT_EQ(le::i32(b, 8964), s.MissionCount);
    EXPECT_EQ(le::i32(b, 8968), s.DeviceCount);
    EXPECT_EQ(le::i32(b, 8972), s.SampleRate);
    EXPECT_EQ(le::i32(b, 8976), s.LastMissionCount);
    EXPECT_EQ(le::f64(b, 8984), s.MissionStartDate);
    EXPECT_EQ(le::i32(b, 8992), -1);
    EXPECT_EQ(b[8996], 1);
    EXPECT_EQ(b[8997], 1);
    EXPECT_EQ(le::i32(b, 9000), s.HighThreshold);
    EXPECT_EQ(le::i32(b, 9004), s.LowThreshold);
    EXPECT_EQ(le::i32(b, 9008), s.ForceTemperature);

    Ds1922State back;
    back.readFrom(std::span<const uint8_t, Ds1922State::Size>(b));
    EXPECT_EQ(back, s);
}

TEST(MemoryImage, CollectorRecordsPlaceResultsAtNineteen) {
    HarvexMission small;
    small.DownloadDate = D;
    fillPattern(small.PCName, 1);
    fillPattern(small.Results, 2);
    HarvexMissionBig big;
    big.DownloadDate = D;
    fillPattern(big.PCName, 3);
    fillPattern(big.Results, 4);

    const auto sb = small.toBytes();
    const auto bb = big.toBytes();
    EXPECT_TRUE(zeroOffsets(sb).empty());
    EXPECT_TRUE(zeroOffsets(bb).empty());
    EXPECT_EQ(le::u64(sb, 0), DoubleBits);
    EXPECT_EQ(sb[8], static_cast<uint8_t>(small.PCName[0]));
    EXPECT_EQ(sb[18], static_cast<uint8_t>(small.PCName[10]));
    EXPECT_EQ(sb[19], small.Results[0]);
    EXPECT_EQ(sb[3191], small.Results[3172]);
    // The collector keeps a DS1922/DS1923 log at Results 672..8863: record offsets 691..8882.
    EXPECT_EQ(bb[691], big.Results[672]);
    EXPECT_EQ(bb[8882], big.Results[8863]);

    HarvexMission smallBack;
    smallBack.readFrom(std::span<const uint8_t, HarvexMission::Size>(sb));
    EXPECT_EQ(smallBack, small);
    HarvexMissionBig bigBack;
    bigBack.readFrom(std::span<const uint8_t, HarvexMissionBig::Size>(bb));
    EXPECT_EQ(bigBack, big);
}

TEST(MemoryImage, AnyNonZeroBooleanByteReadsTrueAndIsWrittenAsOne) {
    std::vector<uint8_t> b = Ds1922State().toBytes();
    b[8960] = 0x02; // OngoingMission
    b[8943] = 0xFF; // Conversion12Bit
    b[18] = 0x5A;   // padding: ignored
    Ds1922State s;
    s.readFrom(std::span<const uint8_t, Ds1922State::Size>(b));
    EXPECT_TRUE(s.OngoingMission);
    EXPECT_TRUE(s.Conversion12Bit);
    EXPECT_FALSE(s.RolloverEnabled);

    const auto out = s.toBytes();
    EXPECT_EQ(out[8960], 1);
    EXPECT_EQ(out[8943], 1);
    EXPECT_EQ(out[18], 0);
}

TEST(MemoryImage, OldLayoutReplacesOnlyTheBytesItHolds) {
    const Ds1921State incoming = filledState();
    std::vector<uint8_t> old = incoming.toBytes();
    old.resize(Ds1921State::OldLayoutSize);

    Ds1921State s;
    s.RAMPages.fill(0xAA);
    s.readFrom(old);

    // Everything up to RAMPages plus its first two bytes comes from the file ...
    EXPECT_EQ(s.TempLog, incoming.TempLog);
    EXPECT_EQ(s.TimeAlarm, incoming.TimeAlarm);
    EXPECT_EQ(s.ForceTemperatureC, incoming.ForceTemperatureC);
    EXPECT_EQ(s.RAMPages[0], incoming.RAMPages[0]);
    EXPECT_EQ(s.RAMPages[1], incoming.RAMPages[1]);
    // ... and the rest of the image keeps its value.
    for (std::size_t i = 2; i < 512; ++i)
        ASSERT_EQ(s.RAMPages[i], 0xAA) << i;
}

// The test builder puts device bytes where a download stores them; later tests rely on it.
TEST(ResultsFileBuilder, DeviceAddressesLandAtTheirFileOffsets) {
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
    EXPECT_EQ(crc8(reg), 0);
    EXPECT_EQ(b.registrationText().substr(2), "000000113B4A21");
    // A text is taken as it stands, CRC included.
    b.registration("9C000000113B4A21");
    EXPECT_EQ(b.registrationText(), "9C000000113B4A21");
    const auto bytes = b.bytes();
    EXPECT_EQ(bytes[19], 0x21);
    EXPECT_EQ(bytes[26], 0x9C);
}

} // namespace
} // namespace fw
