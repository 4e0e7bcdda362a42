#pragma once
// Ds1922Family: the DS1922L/T/E and DS1923 driver. Pages are read with the read password and
// a CRC-16; the mission is one register page written through the scratchpad with the
// password, then started with the Start Mission command; clear, start and stop send the
// 8 password bytes and one dummy byte, and every path keeps the real-time clock running.

#include "reader/logger_family.h"

namespace fw {

class Ds1922Family final : public LoggerFamily {
public:
    int familyCode() const override;
    std::array<int16_t, 9>& rom(ThermochronImages& images) const override;
    void resetImage(ThermochronImages& images) const override;

    DeviceStatus readPage(ThermochronDevice& device, int page,
                          std::span<uint8_t, 32> into) const override;
    DeviceStatus readRegisters(const PageReader& read, ThermochronImages& images) const override;
    void decodeClock(ThermochronImages& images) const override;
    bool memoryCleared(std::span<const uint8_t, 32> registers) const override;
    PagePlan pagePlan(const ThermochronImages& images) const override;
    void storePage(ThermochronImages& images, int page,
                   std::span<const uint8_t, 32> data) const override;
    void clearDownload(ThermochronImages& images) const override;

    MissionSettings currentMission(const ThermochronImages& images) const override;
    void buildMissionImage(ThermochronImages& images, double clock,
                           bool humidityModel) const override;
    std::string missionDifference(std::span<const uint8_t, 32> written,
                                  std::span<const uint8_t, 32> readBack) const override;
    bool missionRunning(std::span<const uint8_t, 32> registers) const override;

    DeviceStatus clearMemory(ThermochronDevice& device) const override;
    int missionWriteSteps() const override { return 1; }
    DeviceStatus writeRegisters(ThermochronDevice& device) const override;
    DeviceStatus startMission(ThermochronDevice& device) const override;
    DeviceStatus stopMission(ThermochronDevice& device) const override;
    DeviceStatus forceConversion(ThermochronDevice& device) const override;
    DeviceStatus ensureClockRunning(ThermochronDevice& device) const override;

    // The pages a download reads for a mission of `samples` samples on a logger of `model`
    // (models.h) whose mission control register holds `control`: pages 0 to 19, then
    // the pages of each log (temperature, DS1923 humidity) that hold samples.
    static PagePlan planFor(int model, uint8_t control, int32_t samples);

private:
    // Start Mission with password (session open).
    static DeviceStatus startTransaction(ThermochronDevice& device);
    // RTC control := EOSC, the clock running (session open).
    static DeviceStatus restartOscillator(ThermochronDevice& device);
};

} // namespace fw
