#pragma once
// The DS1922L/T/E and DS1923 decoder (family code 0x41): the model from the configuration
// register, the two register pages (ds1922_registers.h) into ds1922.

#include "thermochron/family_decoder.h"

namespace fw {

class Ds1922Decoder final : public FamilyDecoder {
public:
    int familyCode() const override;
    int modelCode(const ThermochronImages& images) const override;
    // The log capacity behind rolloverOccurred comes from the model the configuration
    // register names.
    void decodeRegisters(ThermochronImages& images) const override;
    void summarize(const ThermochronImages& images, DecodedStatus& status) const override;
};

// The model code a configuration register names; 0 for a code the program does not know.
int modelOfConfiguration(uint8_t configuration);

// The register pages from the copy of the logger's memory in ds1922.ramPages into registerPage1
// and registerPage2 (a results file and a download hold them there).
void registerPagesFromMemoryDS1922(ThermochronImages& images);

} // namespace fw
