#pragma once
// A virtual DS1921 (G, H, Z and the L variants): 2,048 one-byte samples, histogram, alarm
// time stamps, missions started by writing the sample rate.
//
// Memory functions: write scratchpad 0x0F, read scratchpad 0xAA, copy scratchpad 0x55, read
// memory 0xF0, read memory with CRC 0xA5, clear memory 0x3C, convert temperature 0x44.
// A DS1921H or DS1921Z takes a mission start only once its oscillator has run for a second.

#include "sim/sim_logger.h"
#include "sim/sim_scratchpad.h"
#include "thermochron/ds1921_registers.h"

#include <array>
#include <vector>

namespace fw::sim {

class SimDs1921 : public SimLogger {
public:
    SimDs1921(Model model, const std::array<uint8_t, 8>& rom);

    bool missionInProgress() const override;
    std::string recordMission(const MissionSetup& setup, int64_t clockNow) override;

    // The sample count the model stores for a temperature (0 at or below the range floor,
    // the top code at or above the ceiling).
    uint8_t countFor(double celsius) const;
    // The inverse, for choosing thresholds.
    uint8_t thresholdFor(double celsius) const { return countFor(celsius); }

protected:
    uint8_t functionOutput() override;
    void functionInput(uint8_t line) override;
    void functionReset(int pendingBits) override;
    bool alarmCondition() const override;
    void runUntil(double t) override;
    void refreshClockRegisters() override;

private:
    enum class Fn {
        Command,
        WsTa1,
        WsTa2,
        WsData,
        WsCrcLo,
        WsCrcHi,
        Queue,
        CpTa1,
        CpTa2,
        CpEs,
        Done,
        RmTa1,
        RmTa2,
        RmData,
        RmCrcLo,
        RmCrcHi,
        Ones,
    };
    struct AlarmTrack {
        bool active = false;
        int entries = 0; // entries used (0..12)
        int duration = 0;
    };

    uint8_t readByte(uint16_t addr) const;
    void copyScratchpad();
    void clearMemory();
    void startMission();
    bool clockRanASecond() const;
    void endMission();
    void convert();
    void sample(int64_t t);
    void alarmSample(AlarmTrack& track, uint16_t base, bool inAlarm);
    void checkTimerAlarm(double from, double to);
    uint8_t& reg(uint16_t addr) { return memory_[addr]; }
    uint32_t counter(uint16_t addr) const;
    void setCounter(uint16_t addr, uint32_t value);

    Fn fn_ = Fn::Command;
    uint8_t cmd_ = 0;
    Scratchpad sp_;
    uint8_t cpTa1_ = 0, cpTa2_ = 0;
    std::vector<uint8_t> queue_;
    size_t queuePos_ = 0;
    uint32_t addr_ = 0;
    uint16_t crc_ = 0;
    bool crcRead_ = false;
    bool spoilCrc_ = false;
    bool emclrArmed_ = false;

    // mission
    double missionStart_ = 0; // logger time the sample rate was written
    int64_t nextSample_ = 0;
    int delayMinutes_ = 0;
    double oscStartedAt_ = -1e9; // network time the oscillator last started
    AlarmTrack low_, high_;
};

} // namespace fw::sim
