#pragma once
// FamilyDecoder: what the file formats know of one logger family - which model a logger is,
// how its register pages decode into the memory image and what its status says in plain
// values. It sits beside LoggerFamily (the reader's driver of a family's device work); each
// family has one of each, and its register map (ds1921_registers.h, ds1922_registers.h).
//   Ds1921Decoder  the DS1921 family (family code 0x21)
//   Ds1922Decoder  the DS1922L/T/E and DS1923 (family code 0x41)
// Decoders hold no state.

#include "thermochron/memory_image.h"
#include "thermochron/status_decoding.h"

namespace fw {

class FamilyDecoder {
public:
    virtual ~FamilyDecoder() = default;

    virtual int familyCode() const = 0;
    // The model code (models.h) of the logger in the image; 0 when the family does not know it.
    virtual int modelCode(const ThermochronImages& images) const = 0;
    // The register pages of the image (registerPage1, registerPage2) into the family's decoded
    // fields.
    virtual void decodeRegisters(ThermochronImages& images) const = 0;
    // The family's decoded fields in plain values (status.family and status.modelCode are set).
    virtual void summarize(const ThermochronImages& images, DecodedStatus& status) const = 0;
};

// The decoder of a family code; null for a family the program does not know.
const FamilyDecoder* findFamilyDecoder(int familyCode);

// The decoder of a family code, the DS1921's for a code the program does not know (the
// family an image is taken for before it names one).
const FamilyDecoder& familyDecoder(int familyCode);

// The status fields every family keeps under the same names.
template <typename Status> void copyCommonStatus(const Status& s, DecodedStatus& d) {
    d.clock = s.currentDate;
    d.missionRunning = s.ongoingMission;
    d.sampleRate = s.sampleRate;
    d.missionStart = s.missionStartDate;
    d.missionCount = s.missionCount;
    d.deviceCount = s.deviceCount;
    d.lastMissionCount = s.lastMissionCount;
    d.rolloverEnabled = s.rolloverEnabled;
    d.rolloverOccurred = s.rolloverOccurred;
    d.highThreshold = s.highThreshold;
    d.lowThreshold = s.lowThreshold;
    d.missionDelay = s.missionDelay;
    d.twentyFourHourMode = s.twentyFourHourMode;
}

} // namespace fw
