#pragma once
// Ds1921Family: the DS1921 family driver. Pages are read by the logger's ROM; the mission is
// written in three register steps (clock, alarms and thresholds; control and start delay;
// sample rate, which starts the mission); a mission is stopped by clearing MIP.

#include "reader/logger_family.h"

namespace fw {

class Ds1921Family final : public LoggerFamily {
public:
    int familyCode() const override;
    std::array<int16_t, 9>& rom(ThermochronImages& images) const override;
    void resetImage(ThermochronImages& images) const override;

    DeviceStatus readPage(ThermochronDevice& device, int page,
                          std::span<uint8_t, 32> into) const override;
    DeviceStatus readRegisters(const PageReader& read, ThermochronImages& images) const override;
    void decodeClock(ThermochronImages& images) const override;
    bool memoryCleared(std::span<const uint8_t, 32> registers) const override;
    DownloadPlan downloadPlan(const ThermochronImages& images) const override;

    MissionSettings currentMission(const ThermochronImages& images) const override;
    void buildMissionImage(ThermochronImages& images, double clock,
                           bool humidityModel) const override;
    std::string missionDifference(std::span<const uint8_t, 32> written,
                                  std::span<const uint8_t, 32> readBack) const override;
    bool missionRunning(std::span<const uint8_t, 32> registers) const override;

    DeviceStatus clearMemory(ThermochronDevice& device) const override;
    int missionWriteSteps() const override { return 3; }
    DeviceStatus writeRegisters(ThermochronDevice& device) const override;
    DeviceStatus startMission(ThermochronDevice& device) const override;
    DeviceStatus stopMission(ThermochronDevice& device) const override;
    DeviceStatus forceConversion(ThermochronDevice& device) const override;
    DeviceStatus ensureClockRunning(ThermochronDevice& device) const override;

    // Log pages a download reads for the mission's sample count (one more than the samples
    // fill, at most 64).
    static int logPages(const ThermochronImages& images);
};

} // namespace fw
