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
    int missionWriteSteps() const override { return 3; }
    DeviceStatus writeRegisters(ThermochronDevice& device) const override;
    DeviceStatus startMission(ThermochronDevice& device) const override;
    DeviceStatus stopMission(ThermochronDevice& device) const override;
    DeviceStatus forceConversion(ThermochronDevice& device) const override;
    DeviceStatus ensureClockRunning(ThermochronDevice& device) const override;

    // The pages a download reads for a mission of `samples` samples: the histogram, the log
    // pages that hold samples (all 64 once the log rolled over), then pages 0 to 19, so that
    // the registers are read after the log.
    static PagePlan planFor(int32_t samples);
};

} // namespace fw
