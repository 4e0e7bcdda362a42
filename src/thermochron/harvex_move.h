#pragma once
// Moving a collector mission into the memory images.
//
// The hand-held collector keeps each downloaded logger as a raw copy of its memory
// (HarvexMission / HarvexMissionBig Results). These moves spread that copy over
// the image of the logger's family, as if the logger had been read live, so the same
// decoding serves both.

#include "thermochron/memory_image.h"

namespace fw {

// Fills the decoded fields of the image in use from registerPage1/registerPage2 (register
// decoding).
using RegisterDecoder = void (*)(ThermochronImages&);

// Where the collector keeps each part of a family 0x21 logger's memory inside Results.
namespace harvex21 {
inline constexpr std::size_t Registration = 0;  // 8 bytes, family code first
inline constexpr std::size_t TimeStamp = 8;     // 7 bytes, the collector's own
inline constexpr std::size_t UserMemory = 32;   // device 0x0000-0x01FF
inline constexpr std::size_t Registers = 544;   // ds1921::RegisterPage
inline constexpr std::size_t AlarmStamps = 576; // ds1921::AlarmStamps, 96 bytes
inline constexpr std::size_t Histogram = 672;   // device 0x0800-0x087F
inline constexpr std::size_t Log = 800;         // device 0x1000-0x17FF
} // namespace harvex21

// The same for a family 0x41 logger.
namespace harvex41 {
inline constexpr std::size_t Registration = 0;
inline constexpr std::size_t TimeStamp = 8;
inline constexpr std::size_t Memory = 32;      // device from 0: user memory, both register
                                               // pages, the calibration page
inline constexpr std::size_t Registers = 544;  // ds1922::RegisterPage (inside Memory)
inline constexpr std::size_t Registers2 = 576; // ds1922::RegisterPage2 (inside Memory)
inline constexpr std::size_t Log = 672;        // device 0x1000-0x2FFF
} // namespace harvex41

// harvexStatus -> ds1921 (and registerPage1); familyCode = 0x21; then the register
// decoding (when given) and lastMissionCount = missionCount. Fields the collector does not
// carry keep their values.
void moveHarvexToStatus(ThermochronImages& images, RegisterDecoder decodeRegisters = nullptr);

// harvexStatusBig -> ds1922 (and registerPage1, registerPage2); familyCode = 0x41; then
// the register decoding (when given) and lastMissionCount = missionCount.
void moveHarvexBigToStatus(ThermochronImages& images, RegisterDecoder decodeRegisters = nullptr);

} // namespace fw
