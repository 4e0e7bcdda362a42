#include "thermochron/models.h"

#include "thermochron/ds1922_registers.h"
#include "thermochron/family_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fw {

namespace {

struct ModelInfo {
    int code;
    std::string_view partNumber;
    std::string_view name;
    std::string_view features;
    std::string_view logSize;
    std::string_view sampleMode;
    double accuracy;
    double rangeMin;
    double rangeMax;
};

constexpr std::string_view DS1921Features = "Histogram, Alarms";
constexpr std::string_view DS1922Features = "Security, Temperature trigger";

constexpr ModelInfo Models[] = {
    {0, "DS1921L-F51", "Thermochron: General Purpose", DS1921Features, "2048", "8 bit", 1, -40, 85},
    {1, "DS1921H-F5", "Thermochron: Body Temperature", DS1921Features, "2048", "8 bit", 0.5, 15,
     46},
    {2, "DS1921Z-F5", "Thermochron: Fridge", DS1921Features, "2048", "8 bit", 0.5, -5, 26},
    {16, "DS1921L-F52", "Thermochron: General Purpose", DS1921Features, "2048", "8 bit", 1, -40,
     85},
    {32, "DS1921L-F53", "Thermochron: Low Temperature", DS1921Features, "2048", "8 bit", 1, -40,
     85},
    {48, "DS1921L-F50", "Thermochron: Low Temperature", DS1921Features, "2048", "8 bit", 1, -40,
     85},
    {64, "DS1921G-F50", "Thermochron: General Full Range", DS1921Features, "2048", "8 bit", 0.5,
     -40, 85},
    {128, "DS1922L-F50", "Thermochron: Super", DS1922Features, "4096/8192", "8/11 bit", 0.5, -40,
     85},
    {131, "DS1922T-F50", "Thermochron: High Range", DS1922Features, "4096/8192", "8/11 bit", 0.5, 0,
     125},
    {132, "DS1922E-F50", "Thermochron: Sterilisation", DS1922Features, "4096/8192", "8/11 bit", 1,
     15, 140},
    {256, "DS1923", "Hygrocron: Humidity+Temperature", "Humidity, Security, Alarm Trig",
     "4096/2048", "8/11 bit", 0.5, -40, 85},
};

const ModelInfo* findModel(int code) {
    for (const ModelInfo& m : Models)
        if (m.code == code) return &m;
    return nullptr;
}

// One column of the model table; empty text or 0 for an unknown code.
template <typename T> T modelField(int code, T ModelInfo::*field) {
    const ModelInfo* m = findModel(code);
    return m ? m->*field : T{};
}

constexpr std::string_view DegreeC = "\xC2\xB0"
                                     "C";
constexpr std::string_view DegreeF = "\xC2\xB0"
                                     "F";

double toF(double celsius) {
    return celsius * 1.8 + 32;
}

// "0.### °C" or "0.### °F" of a temperature (isDifference: a span, scaled without +32).
std::string unitText(double celsius, TempFormat format, bool isDifference) {
    std::string text;
    if (format == TempFormat::Fahrenheit) {
        text = formatNumber3(isDifference ? celsius * 1.8 : toF(celsius));
        text += ' ';
        text += DegreeF;
    } else {
        text = formatNumber3(celsius);
        text += ' ';
        text += DegreeC;
    }
    return text;
}

// Clamp a rounded count into 0..255; NaN gives 0.
int clampCount(double value) {
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<int>(std::round(value)); // halves away from zero
}

} // namespace

// --- Identification ---------------------------------------------------------------------

int getType(const ThermochronImages& images) {
    if (images.ds1921.rom[0] == 0 && images.ds1922.rom[0] == 0) return 0;
    const FamilyDecoder* decoder = findFamilyDecoder(images.familyCode);
    return decoder ? decoder->modelCode(images) : 0;
}

// --- Model table ------------------------------------------------------------------------

std::string_view partNumber(int code) {
    return modelField(code, &ModelInfo::partNumber);
}
std::string_view modelName(int code) {
    return modelField(code, &ModelInfo::name);
}
std::string_view modelFeatures(int code) {
    return modelField(code, &ModelInfo::features);
}
std::string_view logSizeText(int code) {
    return modelField(code, &ModelInfo::logSize);
}
std::string_view sampleModeText(int code) {
    return modelField(code, &ModelInfo::sampleMode);
}
double accuracyC(int code) {
    return modelField(code, &ModelInfo::accuracy);
}
double rangeMinC(int code) {
    return modelField(code, &ModelInfo::rangeMin);
}
double rangeMaxC(int code) {
    return modelField(code, &ModelInfo::rangeMax);
}
bool isHumidityModel(int code) {
    return code == model::DS1923;
}
bool isLargeFamily(int code) {
    return code == model::DS1922L || code == model::DS1922T || code == model::DS1922E ||
           code == model::DS1923;
}
bool isKnownModel(int code) {
    return findModel(code) != nullptr;
}

double resolutionC(int code, bool highRes) {
    switch (code) {
    case 0:
    case 16:
    case 32:
    case 48:
    case 64:
        return 0.5;
    case 1:
    case 2:
        return 0.125;
    case 128:
    case 131:
    case 132:
    case 256:
        return highRes ? 0.0625 : 0.5;
    default:
        return 0;
    }
}

std::string rangeMinText(int code, TempFormat format) {
    return unitText(rangeMinC(code), format, false);
}
std::string rangeMaxText(int code, TempFormat format) {
    return unitText(rangeMaxC(code), format, false);
}
std::string accuracyText(int code, TempFormat format) {
    return unitText(accuracyC(code), format, true);
}
std::string resolutionText(int code, TempFormat format) {
    std::string text = unitText(resolutionC(code, true), format, true);
    if (code == model::DS1922L || code == model::DS1922T || code == model::DS1922E) {
        text += '/';
        text += unitText(0.5, format, true);
    }
    return text;
}

// --- Number formatting ------------------------------------------------------------------

std::string formatNumber3(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Scale to thousandths and drop the binary noise of the multiplication by going through
    // 15 significant digits, so that 1.0005 rounds up as it reads.
    double scaled = value * 1000;
    if (std::fabs(scaled) < 9e15) {
        // Only values next to a half need the slow clean-up.
        double frac = std::fabs(scaled - std::trunc(scaled));
        if (frac != 0.5 && std::fabs(frac - 0.5) < 1e-6) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", scaled);
            scaled = std::strtod(buf, nullptr);
        }
        auto thousandths = static_cast<long long>(std::llround(scaled)); // halves away from 0
        if (thousandths == 0) return "0";
        std::string text = thousandths < 0 ? "-" : "";
        unsigned long long mag = static_cast<unsigned long long>(std::llabs(thousandths));
        text += std::to_string(mag / 1000);
        unsigned fraction = static_cast<unsigned>(mag % 1000);
        if (fraction != 0) {
            char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                              char('0' + fraction % 10)};
            std::size_t length = 4;
            while (digits[length - 1] == '0')
                --length;
            text.append(digits, length);
        }
        return text;
    }
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
}

// --- Conversions ------------------------------------------------------------------------

double countToBaseC(int count, int code, bool highRes) {
    double f = highRes ? count / 8.0 : count;
    switch (code) {
    case 0:
    case 16:
    case 32:
    case 48:
    case 64:
        return 0.5 * f - 40;
    case 1:
        return 0.125 * f + 14.5;
    case 2:
        return 0.125 * f - 5.5;
    case 128:
    case 256:
        return 0.5 * f - 41;
    case 131:
        return 0.5 * f - 1;
    case 132:
        return 0.5 * f + 14;
    default:
        return 0;
    }
}

double countToC(int count, int code, double offset, double c, double b, double a, bool highRes) {
    double t = countToBaseC(count, code, highRes);
    if (offset != 0) return t + offset;
    return t - (a * t * t + b * t + c);
}

double countToF(int count, int code, double offset, double c, double b, double a, bool highRes) {
    // The same reading as in °C, converted: a stored offset is a °C difference, so it is
    // scaled by 1.8 like the rest of the value, whether it is positive or negative.
    return toF(countToC(count, code, offset, c, b, a, highRes));
}

double tcCountToFloat(int theCount, int modelCode, double offset, double c, double b, double a,
                      bool highRes, TempFormat format) {
    switch (format) {
    case TempFormat::Celsius:
        return countToC(theCount, modelCode, offset, c, b, a, highRes);
    case TempFormat::Fahrenheit:
        return countToF(theCount, modelCode, offset, c, b, a, highRes);
    case TempFormat::Raw:
        return theCount;
    }
    return theCount;
}

std::string tcCountToString(int theCount, int modelCode, double offset, double c, double b,
                            double a, bool highRes, const TempDisplay& display) {
    if (display.showUnits != 0 && display.showUnits != 1) return {};
    std::string text = display.format == TempFormat::Raw
                           ? std::to_string(theCount)
                           : formatNumber3(tcCountToFloat(theCount, modelCode, offset, c, b, a,
                                                          highRes, display.format));
    if (display.showUnits == 1) text += display.unitText;
    return text;
}

int tempCToCount(int code, double celsius) {
    double v;
    switch (code) {
    case 0:
    case 16:
    case 32:
    case 48:
    case 64:
        v = (celsius + 40) * 2;
        break;
    case 1:
        v = (celsius - 14.5) * 8;
        break;
    case 2:
        v = (celsius + 5.5) * 8;
        break;
    case 128:
    case 256:
        v = (celsius + 41) * 2;
        break;
    case 131:
        v = (celsius + 1) * 2;
        break;
    case 132:
        v = (celsius - 14) * 2;
        break;
    default:
        return 0;
    }
    return clampCount(v);
}

int tempFToCount(int code, double fahrenheit) {
    return tempCToCount(code, (fahrenheit - 32) / 1.8);
}

double humidityFromCount(int count, bool highRes, double humA, double humB, double humC) {
    double v = highRes ? count / 16.0 : count;
    double rh = ((v * 5.02 / 256) - 0.958) / 0.0307;
    return rh - (humA * rh * rh + humB * rh + humC);
}

// --- Factory calibration ----------------------------------------------------------------

void calcCoefficients(ThermochronImages& images, int typeCode) {
    const auto& ram = images.ds1922.ramPages;
    auto byteAt = [&](int address) { return static_cast<double>(ram[address]); };

    // Reference temperature R1 and count offset of the model. The DS1922L and the DS1923
    // share the DS1922L's conversion (offset 41) and its 60 °C reference point; the DS1922T
    // uses 90 °C and offset 1. The DS1922E and loggers outside the family get no
    // temperature correction.
    double r1;
    double offset;
    switch (typeCode) {
    case model::DS1922L:
    case model::DS1923:
        r1 = 60;
        offset = 41;
        break;
    case model::DS1922T:
        r1 = 90;
        offset = 1;
        break;
    default:
        images.tempA = images.tempB = images.tempC = 0;
        return;
    }

    auto temp = [&](int address) {
        return byteAt(address) / 2 + byteAt(address + 1) / 512 - offset;
    };
    double r2 = temp(ds1922::CalTr2), c2 = temp(ds1922::CalTc2), r3 = temp(ds1922::CalTr3),
           c3 = temp(ds1922::CalTc3);
    double e2 = c2 - r2, e3 = c3 - r3;
    double d = (r2 * r2 - r1 * r1) * (r3 - r1) + (r3 * r3 - r1 * r1) * (r1 - r2);
    if (std::fabs(d) < 0.00001) {
        images.tempA = images.tempB = images.tempC = 0;
        return;
    }
    images.tempB = (r2 * r2 - r1 * r1) * (e3 - e2) / d;
    images.tempA = images.tempB * (r1 - r2) / (r2 * r2 - r1 * r1);
    images.tempC = e2 - images.tempA * r1 * r1 - images.tempB * r1;

    auto hum = [&](int address) {
        return ((256 * byteAt(address) + byteAt(address + 1)) * 5.02 / 65536 - 0.958) / 0.0307;
    };
    double q1 = hum(ds1922::CalHr1), k1 = hum(ds1922::CalHc1), q2 = hum(ds1922::CalHr2),
           k2 = hum(ds1922::CalHc2), q3 = hum(ds1922::CalHr3), k3 = hum(ds1922::CalHc3);
    double f1 = k1 - q1, f2 = k2 - q2, f3 = k3 - q3;
    double g = (q2 * q2 - q1 * q1) * (q3 - q1) + (q3 * q3 - q1 * q1) * (q1 - q2);
    double q21 = q2 * q2 - q1 * q1;
    if (g == 0 || q21 == 0) {
        // Reference points that coincide (a blank calibration page) define no curve: leave
        // humidity uncorrected rather than apply an arbitrary polynomial.
        images.humA = images.humB = images.humC = 0;
        return;
    }
    images.humB = (q21 * (f3 - f1) + q3 * q3 * (f1 - f2) + q1 * q1 * (f2 - f1)) / g;
    images.humA = (f2 - f1 + (q1 - q2) * images.humB) / q21;
    images.humC = f1 - images.humA * q1 * q1 - images.humB * q1;
}

void clearCoefficients(ThermochronImages& images) {
    images.tempA = images.tempB = images.tempC = 0;
    images.humA = images.humB = images.humC = 0;
}

} // namespace fw
