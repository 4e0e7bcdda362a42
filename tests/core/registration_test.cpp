#include "core/crc.h"
#include "core/registration.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace fw {
namespace {

TEST(Crc8, KnownRegistrationNumber) {
    // Family 0x02, serial 0x000000 01B81C, CRC 0xA2 (the worked example of the 1-Wire CRC).
    const std::array<uint8_t, 7> rom = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(crc8(rom), 0xA2);
    const std::array<uint8_t, 8> withCrc = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
    EXPECT_EQ(crc8(withCrc), 0); // a block closed by its CRC sums to zero
    std::array<uint8_t, 8> corrupt = withCrc;
    corrupt[3] ^= 0x10;
    EXPECT_NE(crc8(corrupt), 0);
    EXPECT_EQ(crc8(std::span<const uint8_t>{}), 0);
}

TEST(Crc16, CheckValueAndResidue) {
    const std::string_view check = "123456789";
    std::vector<uint8_t> data(check.begin(), check.end());
    EXPECT_EQ(crc16(data), 0xBB3D);
    // Seeded continuation equals one pass over the whole.
    std::span<const uint8_t> all(data);
    EXPECT_EQ(crc16(all.subspan(4), crc16(all.first(4))), 0xBB3D);

    // The device appends the inverted CRC, low byte first; the whole then leaves the residue.
    uint16_t inverted = static_cast<uint16_t>(~crc16(data));
    data.push_back(static_cast<uint8_t>(inverted & 0xFF));
    data.push_back(static_cast<uint8_t>(inverted >> 8));
    EXPECT_EQ(crc16(data), Crc16Residue);
    EXPECT_TRUE(crc16Valid(data));
    data[2] ^= 0x01;
    EXPECT_FALSE(crc16Valid(data));
    EXPECT_FALSE(crc16Valid(std::span<const uint8_t>(data).first(1)));
}

TEST(RegistrationText, CrcFirstFamilyLast) {
    const std::array<int16_t, 9> rom = {0x21, 0x4A, 0x3B, 0x11, 0x00, 0x00, 0x00, 0x9C, 0x77};
    EXPECT_EQ(registrationText(rom), "9C000000113B4A21");
    const std::array<uint8_t, 8> bytes = {0x41, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x0F};
    EXPECT_EQ(registrationText(std::span<const uint8_t, 8>(bytes)), "0F452301EFCDAB41");
}

TEST(RegistrationText, OnlyTheLowByteOfEachRomWordCounts) {
    // Words read back from a file may carry sign-extended or stray high bytes.
    const std::array<int16_t, 9> rom = {0x0141, -1, static_cast<int16_t>(0xFF80), 0, 0,
                                        0,      0,  static_cast<int16_t>(0xA5C3), 0};
    EXPECT_EQ(registrationText(rom), "C30000000080FF41");
}

TEST(RegistrationText, BytesBackFromText) {
    auto bytes = registrationBytes("9C000000113B4A21");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::array<uint8_t, 8>{0x21, 0x4A, 0x3B, 0x11, 0, 0, 0, 0x9C}));
    EXPECT_EQ(registrationBytes("9c000000113b4a21"), bytes);
    EXPECT_FALSE(registrationBytes("9C000000113B4A2"));
    EXPECT_FALSE(registrationBytes("9C000000113B4A2G"));
    EXPECT_FALSE(registrationBytes(""));
}

TEST(FamilyFromRomString, LastTwoCharacters) {
    const std::pair<std::string_view, std::optional<int>> cases[] = {
        {"9C000000113B4A21", 0x21},
        {"0F452301EFCDAB41", 0x41},
        {"0F452301EFCDAB10", std::nullopt},
        {"41", 0x41},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"0F452301EFCDAB4", std::nullopt}, // ends in "B4"
    };
    for (const auto& [text, family] : cases)
        EXPECT_EQ(familyFromRomString(text), family) << text;
}

} // namespace
} // namespace fw
