#pragma once
// Thermochron models: the model table, identification of the model from the memory image,
// the conversions between raw sample counts and temperature / humidity, the texts the
// program shows for a model, and the factory calibration polynomials of the DS1922/DS1923.
//
// Model codes: 0, 1, 2, 16, 32, 48, 64 for DS1921 variants (0 also stands for an
// unrecognised DS1921), 128, 131, 132 for DS1922L/T/E and 256 for the DS1923.

#include "thermochron/memory_image.h"

#include <string>
#include <string_view>

namespace fw {

namespace model {
inline constexpr int DS1921L_F51 = 0;
inline constexpr int DS1921H = 1;
inline constexpr int DS1921Z = 2;
inline constexpr int DS1921L_F52 = 16;
inline constexpr int DS1921L_F53 = 32;
inline constexpr int DS1921L_F50 = 48;
inline constexpr int DS1921G = 64;
inline constexpr int DS1922L = 128;
inline constexpr int DS1922T = 131;
inline constexpr int DS1922E = 132;
inline constexpr int DS1923 = 256;
} // namespace model

// The options that decide how temperatures are shown (the options window fills this in).
enum class TempFormat { Celsius = 0, Fahrenheit = 1, Raw = 2 };

struct TempDisplay {
    TempFormat format = TempFormat::Celsius; // optTempFormat
    int showUnits = 0;                       // OptShowUnits: 0 hide, 1 show, others: no text
    std::string unitText = "\xC2\xB0"
                           "C"; // OptDisplayText (UTF-8 "°C")
};

// --- Identification ---------------------------------------------------------------------

// The model code of the logger in `images`: 0 when no logger (ROM word 0 is 0 in both
// images); by images.familyCode, from the registration bytes 5/6 of ds1921 for
// family 0x21, from the device configuration byte (ds1922::RegConfiguration, registerPage2[6]) for
// family 0x41; 0 for anything unrecognised.
int getType(const ThermochronImages& images);

// --- Model table ------------------------------------------------------------------------

std::string_view partNumber(int code);
std::string_view modelName(int code);
std::string_view modelFeatures(int code);
std::string_view logSizeText(int code);
std::string_view sampleModeText(int code);
double accuracyC(int code); // 0 for unknown codes
double rangeMinC(int code); // 0 for unknown codes
double rangeMaxC(int code); // 0 for unknown codes
bool isHumidityModel(int code);
bool isLargeFamily(int code); // DS1922/DS1923 (codes 128, 131, 132, 256)
bool isKnownModel(int code);

// Degrees C per count; for the large family 0.0625 with 11-bit samples, else 0.5.
double resolutionC(int code, bool highRes);

// Texts in the display unit: "0.### °C" / "0.### °F" (°F when format is Fahrenheit, °C
// otherwise). Range ends convert with x1.8 + 32, accuracy and resolution with x1.8.
std::string rangeMinText(int code, TempFormat format);
std::string rangeMaxText(int code, TempFormat format);
std::string accuracyText(int code, TempFormat format);
// The high-resolution figure; for DS1922L/T/E followed by "/0.5 °C" ("/0.9 °F").
std::string resolutionText(int code, TempFormat format);

// --- Number formatting ------------------------------------------------------------------

// "0.###": rounded to three decimals, no trailing zeros or trailing point, never "-0".
// The decimal separator is always '.' (exports and reports stay machine-readable).
std::string formatNumber3(double value);

// --- Conversions ------------------------------------------------------------------------

// Base temperature of a count before calibration (°C); 11-bit counts are divided by 8.
double countToBaseC(int count, int code, bool highRes);

// Count to °C: with a non-zero offset, base + offset; otherwise the base minus the factory
// calibration polynomial a*T^2 + b*T + c.
double countToC(int count, int code, double offset, double c, double b, double a, bool highRes);

// Count to °F: the °C value converted with x1.8 + 32; the offset is a °C difference and
// so enters as offset x 1.8, whatever its sign.
double countToF(int count, int code, double offset, double c, double b, double a, bool highRes);

// The count in the display unit: °C, °F or the count itself.
double tcCountToFloat(int theCount, int modelCode, double offset, double c, double b, double a,
                      bool highRes, TempFormat format);

// Text of tcCountToFloat: "0.###" (integer for raw), followed directly by the unit text when
// units are shown; empty for any other show-units choice.
std::string tcCountToString(int theCount, int modelCode, double offset, double c, double b,
                            double a, bool highRes, const TempDisplay& display);

// °C / °F value to an 8-bit count of the model (rounded half away from zero, clamped to
// 0..255); 0 for unknown codes.
int tempCToCount(int code, double celsius);
int tempFToCount(int code, double fahrenheit);

// Humidity count to %RH, corrected by the humidity polynomial; 12-bit (high resolution)
// counts are divided by 16.
double humidityFromCount(int count, bool highRes, double humA, double humB, double humC);

// --- Factory calibration ----------------------------------------------------------------

// Fill TempA..HumC from the calibration page (ds1922::CalTr2 to ds1922::CalHc3 in the large
// image's ramPages).
void calcCoefficients(ThermochronImages& images, int typeCode);
void clearCoefficients(ThermochronImages& images);

} // namespace fw
