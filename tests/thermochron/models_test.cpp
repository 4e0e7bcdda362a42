/*
 * Tests the model layer: mapping a ThermochronImages snapshot to a numeric model code, what the
 * model table reports for each code, and how raw counts convert to °C, °F, counts again, humidity
 * and display text. The code from getType is the key every other function takes, and unknown codes
 * give 0 or an empty string. Calibration runs in two steps. calcCoefficients reads the words of
 * the calibration page in ds1922.ramPages and stores tempA..tempC and humA..humC in the images.
 * countToC and humidityFromCount then take those coefficients as plain arguments.
 */
#include "thermochron/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace fw {
namespace {

// Every code the conversion sweeps run over, including 0, which converts like the -40..85 DS1921
// codes.
constexpr int AllModels[] = {0, 1, 2, 16, 32, 48, 64, 128, 131, 132, 256};
// The degree sign and the letter are separate literals because C and F are hex digits: written as
// one literal, "\xB0C" would be read as a single escape.
const std::string DegC = "\xC2\xB0"
                         "C";
const std::string DegF = "\xC2\xB0"
                         "F";

// ThermochronImages is large: keep it off the stack.
std::unique_ptr<ThermochronImages> makeImages() {
    return std::make_unique<ThermochronImages>();
}

// Only ROM bytes 5 and 6 change between cases, so they alone pick the DS1921 variant; the family
// 0x21 and the other bytes stay fixed.
TEST(ModelIdentification, DS1921FromRegistrationBytes) {
    struct Case {
        int rom5, rom6, code;
    } cases[] = {
        {0x0F, 0x00, 64}, {0x40, 0x06, 48}, {0xC0, 0x15, 32},
        {0x4F, 0x25, 16}, {0x20, 0x3B, 2},  {0x2A, 0x4F, 1}, // 1266 = 0x4F2: DS1921H
        {0x30, 0x4F, 0},  {0x00, 0x01, 0},                   // unrecognised: code 0
    };
    for (const auto& c : cases) {
        auto images = makeImages();
        images->familyCode = FamilyDS1921;
        images->ds1921.rom = {0x21, 0x11, 0x22, 0x33, 0x44, int16_t(c.rom5), int16_t(c.rom6),
                              0x99, 0};
        EXPECT_EQ(getType(*images), c.code) << std::hex << c.rom5 << " " << c.rom6;
    }
}

// The large family is told apart by the configuration byte at device 0x0226, kept in
// registerPage2[6]. Values other than 0x20, 0x40, 0x60 and 0x80 give 0.
TEST(ModelIdentification, DS1922FromConfigurationByte) {
    const std::pair<uint8_t, int> cases[] = {{0x20, 256}, {0x40, 128}, {0x60, 131},
                                             {0x80, 132}, {0x00, 0},   {0xA0, 0}};
    for (const auto& [config, code] : cases) {
        auto images = makeImages();
        images->familyCode = FamilyDS1922;
        images->ds1922.rom[0] = 0x41;
        images->registerPage2[6] = config; // device 0x0226
        EXPECT_EQ(getType(*images), code) << int(config);
    }
}

// The configuration 0x40 that gave 128 above, but without the family byte 0x41 in rom[0], gives 0.
// The registration must match before the configuration byte counts.
TEST(ModelIdentification, NoLoggerIsCodeZero) {
    auto images = makeImages();
    images->familyCode = FamilyDS1922;
    images->registerPage2[6] = 0x40;
    EXPECT_EQ(getType(*images), 0);
}

// The model table against the parts' data sheets: the temperature range each part measures,
// its resolution with one- and two-byte samples, the size of its log, which part logs
// humidity and which belong to the family with the 8 KB log. The DS1923's range is the span
// its counts express (as the DS1922L's); its data sheet specifies operation from -20 degC.
TEST(ModelTable, AgreesWithTheDataSheets) {
    struct Part {
        int code;
        const char* part; // the part number the program shows starts so
        double low, high; // measurement range, degC
        // Degrees Celsius per count for 8-bit and 11-bit samples. DS1921 parts have a single
        // resolution, listed twice.
        double resolution8, resolution11;
        const char* logSize;
        const char* sampleMode;
    } parts[] = {
        {model::DS1921G, "DS1921G", -40, 85, 0.5, 0.5, "2048", "8 bit"},
        {model::DS1921H, "DS1921H", 15, 46, 0.125, 0.125, "2048", "8 bit"},
        {model::DS1921Z, "DS1921Z", -5, 26, 0.125, 0.125, "2048", "8 bit"},
        {model::DS1921L_F50, "DS1921L", -40, 85, 0.5, 0.5, "2048", "8 bit"},
        {model::DS1921L_F51, "DS1921L", -40, 85, 0.5, 0.5, "2048", "8 bit"},
        {model::DS1921L_F52, "DS1921L", -40, 85, 0.5, 0.5, "2048", "8 bit"},
        {model::DS1921L_F53, "DS1921L", -40, 85, 0.5, 0.5, "2048", "8 bit"},
        {model::DS1922L, "DS1922L", -40, 85, 0.5, 0.0625, "4096/8192", "8/11 bit"},
        {model::DS1922T, "DS1922T", 0, 125, 0.5, 0.0625, "4096/8192", "8/11 bit"},
        {model::DS1922E, "DS1922E", 15, 140, 0.5, 0.0625, "4096/8192", "8/11 bit"},
        {model::DS1923, "DS1923", -40, 85, 0.5, 0.0625, "4096/2048", "8/11 bit"},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part);
        // Four DS1921L codes share the prefix, so only the start of partNumber is compared.
        EXPECT_TRUE(std::string_view(partNumber(p.code)).starts_with(p.part));
        EXPECT_EQ(rangeMinC(p.code), p.low);
        EXPECT_EQ(rangeMaxC(p.code), p.high);
        EXPECT_EQ(resolutionC(p.code, false), p.resolution8);
        EXPECT_EQ(resolutionC(p.code, true), p.resolution11);
        EXPECT_EQ(logSizeText(p.code), p.logSize);
        EXPECT_EQ(sampleModeText(p.code), p.sampleMode);
        EXPECT_EQ(isHumidityModel(p.code), p.code == model::DS1923);
        EXPECT_EQ(isLargeFamily(p.code), std::string_view(p.part).substr(0, 6) != "DS1921");
        EXPECT_TRUE(isKnownModel(p.code));
        EXPECT_FALSE(modelName(p.code).empty());
        EXPECT_FALSE(modelFeatures(p.code).empty());
        EXPECT_GT(accuracyC(p.code), 0);
        // Both ends of the range are counts the part can log: whole steps of its one-byte
        // resolution from the count that reads the low end.
        const int span = static_cast<int>((p.high - p.low) / p.resolution8);
        for (int count = 0; count <= 255; ++count) {
            const double t = countToC(count, p.code, 0, 0, 0, 0, false);
            if (t == p.low) {
                EXPECT_LE(count + span, 255) << "the high end fits a byte";
                EXPECT_DOUBLE_EQ(countToC(count + span, p.code, 0, 0, 0, 0, false), p.high);
                break;
            }
            // Counts before the one that reads the low end must read lower. A count above the low
            // end without an exact match stops the case.
            ASSERT_LT(t, p.low) << "no count reads the low end";
        }
    }
    // Codes next to real ones (2, 128, 256) must still count as unknown.
    for (int unknown : {3, -1, 129, 257}) {
        EXPECT_EQ(partNumber(unknown), "") << unknown;
        EXPECT_EQ(accuracyC(unknown), 0) << unknown;
        EXPECT_EQ(rangeMinC(unknown), 0) << unknown;
        EXPECT_EQ(rangeMaxC(unknown), 0) << unknown;
        EXPECT_FALSE(isKnownModel(unknown)) << unknown;
    }
}

TEST(ModelTable, ResolutionAndDisplayTexts) {
    // DS1921 codes ignore the high-resolution flag, and an unknown code has resolution 0.
    EXPECT_EQ(resolutionC(64, true), 0.5);
    EXPECT_EQ(resolutionC(1, false), 0.125);
    EXPECT_EQ(resolutionC(128, false), 0.5);
    EXPECT_EQ(resolutionC(128, true), 0.0625);
    EXPECT_EQ(resolutionC(99, true), 0);

    // Large-family parts show the 11-bit resolution, then the 8-bit one, while DS1923 (256) shows
    // only the 11-bit one. In °F each step is multiplied by 1.8: 0.0625 becomes 0.1125, printed
    // 0.113, and 0.5 becomes 0.9.
    EXPECT_EQ(resolutionText(128, TempFormat::Celsius), "0.063 " + DegC + "/0.5 " + DegC);
    EXPECT_EQ(resolutionText(256, TempFormat::Celsius), "0.063 " + DegC);
    EXPECT_EQ(resolutionText(132, TempFormat::Fahrenheit), "0.113 " + DegF + "/0.9 " + DegF);
    EXPECT_EQ(resolutionText(2, TempFormat::Raw), "0.125 " + DegC); // °C unless °F
    EXPECT_EQ(rangeMinText(64, TempFormat::Celsius), "-40 " + DegC);
    EXPECT_EQ(rangeMinText(64, TempFormat::Fahrenheit), "-40 " + DegF);
    // Range ends get the +32 offset: 140 °C is 284 °F and 46 °C is 114.8 °F. -40 reads the same in
    // both scales.
    EXPECT_EQ(rangeMaxText(132, TempFormat::Fahrenheit), "284 " + DegF);
    EXPECT_EQ(rangeMaxText(1, TempFormat::Fahrenheit), "114.8 " + DegF);
    EXPECT_EQ(accuracyText(1, TempFormat::Celsius), "0.5 " + DegC);
    EXPECT_EQ(accuracyText(1, TempFormat::Fahrenheit), "0.9 " + DegF); // a difference: no +32
}

TEST(NumberFormat, ThreeDecimalsAtMost) {
    // Rounds to at most three decimals, halves away from zero (0.0625 gives 0.063, -0.0625 gives
    // -0.063). Trailing zeros are dropped, there is no negative zero (-0.0004 gives 0) and no
    // exponent (1e20 is printed in full), and NaN and INF are spelled out.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {2.5, "2.5"},
        {100, "100"},
        {-40, "-40"},
        {46.375, "46.375"},
        {0.0625, "0.063"},
        {-0.0625, "-0.063"},
        {1.0005, "1.001"},
        {2.0004, "2"},
        {-0.0004, "0"},
        {-0.0005, "-0.001"},
        {0.1 + 0.2, "0.3"},
        {9.9996, "10"},
        {-41.000001, "-41"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatNumber3(value), text) << value;
}

TEST(Conversions, CountToCelsiusAtRangeEnds) {
    // These rows follow linear rules. Codes 0 to 64 read count / 2 - 40 (81 gives 0.5, 255 gives
    // 87.5). Code 1 reads 14.5 + count / 8 and code 2 reads -5.5 + count / 8. Codes 128 and 256
    // read count / 2 - 41, or count / 16 - 41 at 11 bits (2047 gives 86.9375). Code 131 reads
    // count / 2 - 1 and code 132 count / 2 + 14. The unknown code 7 reads 0.
    struct Case {
        int code, count;
        bool highRes;
        double celsius;
    } cases[] = {
        {0, 0, false, -40},      {0, 250, false, 85},     {16, 255, false, 87.5},
        {32, 0, false, -40},     {48, 250, false, 85},    {64, 81, false, 0.5},
        {1, 0, false, 14.5},     {1, 255, false, 46.375}, {2, 0, false, -5.5},
        {2, 255, false, 26.375}, {128, 0, false, -41},    {128, 252, false, 85},
        {128, 164, false, 41},   {128, 1312, true, 41},   {128, 2047, true, 86.9375},
        {256, 2, false, -40},    {131, 0, false, -1},     {131, 252, false, 125},
        {132, 2, false, 15},     {132, 252, false, 140},  {7, 100, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(countToC(c.count, c.code, 0, 0, 0, 0, c.highRes), c.celsius)
            << c.code << " " << c.count;
}

TEST(Conversions, CalibrationPolynomialAndOffset) {
    // T = 20 (DS1922L count 122): T - (a T^2 + b T + c).
    EXPECT_DOUBLE_EQ(countToC(122, 128, 0, 0.5, 0.01, 0.001, false), 20 - (0.4 + 0.2 + 0.5));
    // A stored offset replaces the factory correction.
    EXPECT_DOUBLE_EQ(countToC(122, 128, 0.3, 0.5, 0.01, 0.001, false), 20.3);
    EXPECT_DOUBLE_EQ(countToC(122, 128, -1.5, 0.5, 0.01, 0.001, false), 18.5);
}

TEST(Conversions, FahrenheitShowsTheSameReadingAsCelsius) {
    // On code 64, count 80 is 0 °C and count 250 is 85 °C, hence 32 and 185 °F.
    EXPECT_DOUBLE_EQ(countToF(80, 64, 0, 0, 0, 0, false), 32);
    EXPECT_DOUBLE_EQ(countToF(250, 64, 0, 0, 0, 0, false), 185);
    // The calibrated 18.9 °C from the test above, converted to °F.
    EXPECT_DOUBLE_EQ(countToF(122, 128, 0, 0.5, 0.01, 0.001, false), 18.9 * 1.8 + 32);
    // The offset is a °C difference: scaled by 1.8, applied whatever its sign.
    EXPECT_DOUBLE_EQ(countToF(122, 128, 2.0, 0, 0, 0, false), 22 * 1.8 + 32);
    EXPECT_DOUBLE_EQ(countToF(122, 128, -2.0, 0, 0, 0, false), 18 * 1.8 + 32);
    // For every model, offset and coefficient set, countToF must equal countToC scaled. The
    // correction is therefore applied in °C before the unit changes.
    for (int code : AllModels)
        for (double offset : {-2.0, -0.3, 0.0, 0.7})
            for (int count : {0, 100, 255}) {
                double c = countToC(count, code, offset, 0.2, -0.01, 0.0002, false);
                EXPECT_NEAR(countToF(count, code, offset, 0.2, -0.01, 0.0002, false), c * 1.8 + 32,
                            1e-9);
            }
}

TEST(Conversions, DisplayUnitAndText) {
    // Count 81 on code 64 is 0.5 °C, which is 32.9 °F. Raw returns the count unchanged.
    EXPECT_DOUBLE_EQ(tcCountToFloat(81, 64, 0, 0, 0, 0, false, TempFormat::Celsius), 0.5);
    EXPECT_DOUBLE_EQ(tcCountToFloat(81, 64, 0, 0, 0, 0, false, TempFormat::Fahrenheit), 32.9);
    EXPECT_DOUBLE_EQ(tcCountToFloat(81, 64, 0, 0, 0, 0, false, TempFormat::Raw), 81);

    // Views in the table, the display built per case: GCC 12 warns falsely on an array of
    // aggregates holding strings.
    struct Case {
        // showUnits 1 appends the unit directly, with no space. 0 leaves it out, and any other
        // value (2 and -1 here) gives an empty string. In Raw the unit is whatever the display
        // holds: "cnt" gives "1313cnt". At 11 bits 1313 / 16 - 41 = 41.0625, printed 41.063.
        int count, code;
        bool highRes;
        TempFormat format;
        int showUnits;
        std::string_view unit, text, textUnit;
    } const cases[] = {
        {81, 64, false, TempFormat::Celsius, 1, DegC, "0.5", DegC},
        {81, 64, false, TempFormat::Celsius, 0, DegC, "0.5", ""},
        {81, 64, false, TempFormat::Fahrenheit, 1, DegF, "32.9", DegF},
        {81, 64, false, TempFormat::Raw, 0, "", "81", ""},
        {1313, 128, true, TempFormat::Raw, 1, "cnt", "1313cnt", ""},
        {1313, 128, true, TempFormat::Celsius, 0, DegC, "41.063", ""},
        {80, 64, false, TempFormat::Celsius, 0, DegC, "0", ""},
        {79, 64, false, TempFormat::Celsius, 0, DegC, "-0.5", ""},
        {81, 64, false, TempFormat::Celsius, 2, DegC, "", ""},
        {81, 64, false, TempFormat::Celsius, -1, DegC, "", ""},
    };
    for (const auto& c : cases) {
        const TempDisplay display{c.format, c.showUnits, std::string(c.unit)};
        EXPECT_EQ(tcCountToString(c.count, c.code, 0, 0, 0, 0, c.highRes, display),
                  std::string(c.text) + std::string(c.textUnit))
            << c.count << " " << c.code;
    }
}

TEST(Conversions, TemperatureToCountRoundsAndClamps) {
    // The inverse of countToC rounds to the nearest count, halves away from zero, and clamps to
    // 0..255. Code 1 takes (14.5625 - 14.5) * 8 = 0.5 to 1, and code 132 takes (14.25 - 14) * 2 =
    // 0.5 to 1. 100 °C on code 64 is 280, clamped to 255. Unknown codes and NaN give 0.
    struct Case {
        int code;
        double celsius;
        int count;
    } cases[] = {
        {64, 100, 255},
        {64, -50, 0},
        {64, 0.25, 81}, // 80.5 rounds away from zero
        {64, 0.24, 80},
        {64, 85, 250},
        {1, 14.5625, 1}, // 0.5 -> 1
        {1, 14.55, 0},
        {1, 46.375, 255},
        {2, -5.5, 0},
        {2, 0, 44},
        {128, 41, 164},
        {256, -41.2, 0},
        {131, 125, 252},
        {132, 14.25, 1},
        {132, 140, 252},
        {99, 20, 0},
        {64, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tempCToCount(c.code, c.celsius), c.count) << c.code << " " << c.celsius;
    EXPECT_EQ(tempFToCount(64, 32), 80);
    EXPECT_EQ(tempFToCount(64, 212), 255);
    // 35.6 °F is 2 °C, and (2 + 41) * 2 = 86.
    EXPECT_EQ(tempFToCount(128, 35.6), 86); // 2 °C
}

TEST(Conversions, EveryEightBitCountSurvivesARoundTrip) {
    // With zero calibration, tempCToCount exactly inverts countToC for every one-byte count of
    // every model.
    for (int code : AllModels)
        for (int count = 0; count <= 255; ++count)
            ASSERT_EQ(tempCToCount(code, countToC(count, code, 0, 0, 0, 0, false)), count)
                << code << " " << count;
}

TEST(Conversions, Humidity) {
    // %RH from an 8-bit count is count * 5.02 / 256, less 0.958, divided by 0.0307. A
    // high-resolution count is 16 times finer, so 1600 reads as 100 does at 8 bits.
    const double rh100 = ((100 * 5.02 / 256) - 0.958) / 0.0307;
    EXPECT_NEAR(humidityFromCount(100, false, 0, 0, 0), rh100, 1e-12);
    EXPECT_NEAR(humidityFromCount(1600, true, 0, 0, 0), rh100, 1e-12);
    // Humidity coefficients come in the order a, b, c, unlike countToC's c, b, a. The correction
    // subtracts a rh² + b rh + c.
    EXPECT_NEAR(humidityFromCount(100, false, 0.001, -0.2, 0.6),
                rh100 - (0.001 * rh100 * rh100 - 0.2 * rh100 + 0.6), 1e-12);
    EXPECT_NEAR(humidityFromCount(49, false, 0, 0, 0), ((49 * 5.02 / 256) - 0.958) / 0.0307,
                1e-12); // below 0 %RH is not clipped here
}

// Calibration page bytes at device 0x0240.. in the large image.
void putPair(ThermochronImages& images, int address, int word) {
    images.ds1922.ramPages[address] = uint8_t(word >> 8);
    images.ds1922.ramPages[address + 1] = uint8_t(word & 0xFF);
}

// Reference and measured points close to the worked example of the datasheets:
// Tr2 -10.129 °C, Tc2 -10.0625 °C, Tr3 24.648 °C, Tc3 24.5 °C; humidity references 20, 60,
// 90 %RH measured as 17.65, 56.41, 89.57 %RH.
std::unique_ptr<ThermochronImages> datasheetPage() {
    // 0x240..0x246 hold Tr2, Tc2, Tr3 and Tc3. 0x248..0x252 hold three humidity pairs, each a
    // reference word followed by its measured word.
    auto images = makeImages();
    putPair(*images, 0x240, 0x3DBE);
    putPair(*images, 0x242, 0x3DE0);
    putPair(*images, 0x244, 0x834C);
    putPair(*images, 0x246, 0x8300);
    putPair(*images, 0x248, 0x5030);
    putPair(*images, 0x24A, 0x4C80);
    putPair(*images, 0x24C, 0x8ED0);
    putPair(*images, 0x24E, 0x8930);
    putPair(*images, 0x250, 0xBDC0);
    putPair(*images, 0x252, 0xBD10);
    return images;
}

TEST(FactoryCalibration, DatasheetExampleForDS1922LAndDS1923) {
    // Codes 128 and 256 share the calculation. At 11 bits, 1016 / 16 - 41 = 22.5 before
    // correction.
    for (int code : {128, 256}) {
        auto images = datasheetPage();
        calcCoefficients(*images, code);
        EXPECT_NEAR(images->tempA, 0.000175, 2e-6) << code;
        EXPECT_NEAR(images->tempB, -0.008741, 5e-5) << code;
        EXPECT_NEAR(images->tempC, -0.039332, 1e-3) << code;
        // A DS1922L reading of 22.5 °C (count 1016 at 11 bits) corrects to about 22.647 °C.
        EXPECT_NEAR(countToC(1016, code, 0, images->tempC, images->tempB, images->tempA, true),
                    22.647275, 1e-3);
        EXPECT_NEAR(images->humA, 0.001948, 1e-5) << code;
        EXPECT_NEAR(images->humB, -0.186810, 1e-3) << code;
        EXPECT_NEAR(images->humC, 0.607143, 0.01) << code;
    }
}

TEST(FactoryCalibration, CurvesPassThroughTheCalibrationPoints) {
    auto images = datasheetPage();
    calcCoefficients(*images, 131); // DS1922T: reference 90 °C, offset 1
    // t turns a calibration word into °C for this model: the high byte in half degrees, plus the
    // low byte / 512, less the offset 1. For example, 0x3D00 reads 61 / 2 - 1 = 29.5.
    auto t = [&](int hi, int lo) { return hi / 2.0 + lo / 512.0 - 1; };
    auto err = [&](double r) { return images->tempA * r * r + images->tempB * r + images->tempC; };
    // The fitted quadratic must pass exactly through (Tr2, Tc2 - Tr2), (Tr3, Tc3 - Tr3) and (90,
    // Tc2 - Tr2). Three points fix a quadratic, hence the 1e-9 tolerance.
    double r2 = t(0x3D, 0xBE), c2 = t(0x3D, 0xE0), r3 = t(0x83, 0x4C), c3 = t(0x83, 0x00);
    EXPECT_NEAR(err(r2), c2 - r2, 1e-9);
    EXPECT_NEAR(err(r3), c3 - r3, 1e-9);
    EXPECT_NEAR(err(90), c2 - r2, 1e-9); // the error at the reference equals the cold one

    // Humidity words are 16-bit, hence / 65536 where humidityFromCount's 8-bit counts use / 256.
    // Each herr check pairs a reference word with its measured word.
    auto h = [](int word) { return (word * 5.02 / 65536 - 0.958) / 0.0307; };
    auto herr = [&](double q) { return images->humA * q * q + images->humB * q + images->humC; };
    EXPECT_NEAR(herr(h(0x5030)), h(0x4C80) - h(0x5030), 1e-9);
    EXPECT_NEAR(herr(h(0x8ED0)), h(0x8930) - h(0x8ED0), 1e-9);
    EXPECT_NEAR(herr(h(0xBDC0)), h(0xBD10) - h(0xBDC0), 1e-9);
}

TEST(FactoryCalibration, DegenerateTemperaturePointsLeaveHumidityAlone) {
    auto images = makeImages();
    // R2 = R3 = R1 = 60 °C (offset 41: 101 °C = 0xCA / 2) makes the determinant 0.
    putPair(*images, 0x240, 0xCA00);
    // 0xCA is 202 half degrees, or 101 °C, less 41: 60 °C for R2 and R3 alike, matching the
    // reference.
    putPair(*images, 0x242, 0xCA10);
    putPair(*images, 0x244, 0xCA00);
    putPair(*images, 0x246, 0xCA20);
    images->tempA = images->tempB = images->tempC = 9;
    images->humA = 1.5;
    images->humB = 2.5;
    images->humC = 3.5;
    // The zeroed temperature coefficients replace the preset 9s, while the preset humidity values
    // must come through unchanged.
    calcCoefficients(*images, 128);
    EXPECT_EQ(images->tempA, 0);
    EXPECT_EQ(images->tempB, 0);
    EXPECT_EQ(images->tempC, 0);
    EXPECT_EQ(images->humA, 1.5);
    EXPECT_EQ(images->humB, 2.5);
    EXPECT_EQ(images->humC, 3.5);
}

TEST(FactoryCalibration, NoCorrectionWithoutUsableData) {
    // DS1922E and loggers outside the family: temperature coefficients 0, humidity untouched.
    for (int code : {132, 64, 0, 999}) {
        auto images = datasheetPage();
        images->tempA = images->tempB = images->tempC = 9;
        images->humA = images->humB = images->humC = 4;
        calcCoefficients(*images, code);
        EXPECT_EQ(images->tempA, 0) << code;
        EXPECT_EQ(images->tempB, 0) << code;
        EXPECT_EQ(images->tempC, 0) << code;
        EXPECT_EQ(images->humA, 4) << code;
    }
    // A humidity block whose reference points coincide defines no curve: no correction.
    auto images = datasheetPage();
    // Setting the other two reference words to 0x5030 makes all three humidity references equal.
    // The temperature fit still runs, as the non-zero tempB shows.
    putPair(*images, 0x24C, 0x5030);
    putPair(*images, 0x250, 0x5030);
    calcCoefficients(*images, 256);
    EXPECT_NE(images->tempB, 0);
    EXPECT_EQ(images->humA, 0);
    EXPECT_EQ(images->humB, 0);
    EXPECT_EQ(images->humC, 0);
    // With zero coefficients, humidityFromCount gives the uncorrected formula.
    EXPECT_DOUBLE_EQ(humidityFromCount(150, false, images->humA, images->humB, images->humC),
                     ((150 * 5.02 / 256) - 0.958) / 0.0307);

    // clearCoefficients resets both blocks, whatever calcCoefficients left in them.
    clearCoefficients(*images);
    EXPECT_EQ(images->tempA + images->tempB + images->tempC, 0);
    EXPECT_EQ(images->humA + images->humB + images->humC, 0);
}

} // namespace
} // namespace fw
