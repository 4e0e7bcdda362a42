#pragma once
// LoggerFamily: how one logger family is read, cleared, programmed, started and stopped. The
// logger commands and the reader engine ask the driver of the logger in use instead of
// branching on the family; there is one driver per family:
//   Ds1921Family  the DS1921 family (family code 0x21)
//   Ds1922Family  the DS1922L/T/E and DS1923 (family code 0x41)
// Drivers hold no state: everything they change lives in the device and its images.

#include "onewire/device_status.h"
#include "reader/engine_mode.h"
#include "reader/page_plan.h"
#include "thermochron/memory_image.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace fw {

class ThermochronDevice;

class LoggerFamily {
public:
    // Reads one page of the logger in use into `into`.
    using PageReader = std::function<DeviceStatus(int page, std::span<uint8_t, 32> into)>;

    virtual ~LoggerFamily() = default;

    virtual int familyCode() const = 0;

    // The logger's ROM in the image (the words that name it for page reads and in files).
    virtual std::array<int16_t, 9>& rom(ThermochronImages& images) const = 0;
    // Forgets everything of the previous logger in the image but its ROM.
    virtual void resetImage(ThermochronImages& images) const = 0;

    // --- Reads --------------------------------------------------------------------------------
    virtual DeviceStatus readPage(ThermochronDevice& device, int page,
                                  std::span<uint8_t, 32> into) const = 0;
    // The registers (and on a DS1922/DS1923 the calibration page) into the image's buffers.
    virtual DeviceStatus readRegisters(const PageReader& read, ThermochronImages& images) const = 0;
    // The clock in the register buffer, as the image's current date.
    virtual void decodeClock(ThermochronImages& images) const = 0;
    // Did the last clear take (the memory-cleared flag of the register page)?
    virtual bool memoryCleared(std::span<const uint8_t, 32> registers) const = 0;
    // The pages a faithful results file needs, in reading order, for the registers decoded in
    // the image: the user memory, registers, alarm stamps or calibration (pages 0 to 19), the
    // DS1921 histogram and the log pages that hold samples. A running mission may need more
    // once its registers are read again.
    virtual PagePlan pagePlan(const ThermochronImages& images) const = 0;
    // Puts a page a download read into its place in the image.
    virtual void storePage(ThermochronImages& images, int page,
                           std::span<const uint8_t, 32> data) const = 0;
    // Zeroes what a download fills, so that the pages it does not read hold zeros.
    virtual void clearDownload(ThermochronImages& images) const = 0;

    // --- Missions -----------------------------------------------------------------------------
    // The sample rate, limits, resolution and rollover of the mission in the image, as the
    // settings that program it again (the rest of the settings keep their defaults).
    virtual MissionSettings currentMission(const ThermochronImages& images) const = 0;
    // The register image of images.mission into images.registerPage1ToWrite, the clock set to
    // `clock` (days since 30 December 1899). The whole image, whatever the write step.
    virtual void buildMissionImage(ThermochronImages& images, double clock,
                                   bool humidityModel) const = 0;
    // The register page read back after a mission write against the image written: empty when
    // every register the mission sets holds what was written (the clock and the registers the
    // logger keeps itself aside; a start delay may have counted down one minute), else the
    // first register that differs: its address, its name and both values (for a DS1921 whose
    // ds1921::RegRate did not take: "(sample rate): wrote 10, reads 0" after the address).
    virtual std::string missionDifference(std::span<const uint8_t, 32> written,
                                          std::span<const uint8_t, 32> readBack) const = 0;
    // The register page says a mission runs (or waits for its delay or alarm).
    virtual bool missionRunning(std::span<const uint8_t, 32> registers) const = 0;

    // --- Commands (each one short transaction or a fixed sequence of them) --------------------
    virtual DeviceStatus clearMemory(ThermochronDevice& device) const = 0;
    // Register writes a mission needs (three on a DS1921, one on a DS1922/DS1923).
    virtual int missionWriteSteps() const = 0;
    // Writes the register image of the current write step (device.writeMissionMode).
    virtual DeviceStatus writeRegisters(ThermochronDevice& device) const = 0;
    virtual DeviceStatus startMission(ThermochronDevice& device) const = 0;
    virtual DeviceStatus stopMission(ThermochronDevice& device) const = 0;
    virtual DeviceStatus forceConversion(ThermochronDevice& device) const = 0;
    // Starts the clock when it stands still (DS1922/DS1923); Success when it runs.
    virtual DeviceStatus ensureClockRunning(ThermochronDevice& device) const = 0;
};

// The registers a family's mission read-back compares (for the drivers): each one under a mask,
// and the start delay counter (`delayBytes` bytes from `delayIndex`, low byte first), which
// may have counted down one minute since it was written.
struct RegisterCheck {
    int index;
    uint8_t mask;
    const char* name;
};
std::string registerDifference(std::span<const uint8_t, 32> written,
                               std::span<const uint8_t, 32> readBack,
                               std::span<const RegisterCheck> checks, int delayIndex,
                               int delayBytes);

// The driver of a family code: the DS1922 driver for 0x41, the DS1921 driver for anything
// else (the family the engine assumes before a logger is known).
const LoggerFamily& loggerFamily(int familyCode);

} // namespace fw
