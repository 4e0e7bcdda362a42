#pragma once
// The DS1921 family's decoder (family code 0x21): the model from the registration number,
// the register page (ds1921_registers.h) into ds1921.

#include "thermochron/family_decoder.h"

namespace fw {

class Ds1921Decoder final : public FamilyDecoder {
public:
    int familyCode() const override;
    int modelCode(const ThermochronImages& images) const override;
    // The clock alarm's mode and text, thresholds in °C and °F and the alarm flags too;
    // forceTemperature and its °C/°F values keep what the image holds.
    void decodeRegisters(ThermochronImages& images) const override;
    void summarize(const ThermochronImages& images, DecodedStatus& status) const override;
};

} // namespace fw
