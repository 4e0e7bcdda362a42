#pragma once
// A virtual DS1922L/T/E or DS1923: 8 KB log of 8- or 16-bit samples (and humidity on the
// DS1923), password-protected functions, missions started by command.
//
// Memory and control functions: write scratchpad 0x0F, read scratchpad 0xAA, copy
// scratchpad with password 0x99, read memory with password and CRC 0x69, clear memory 0x96,
// forced conversion 0x55, start mission 0xCC, stop mission 0x33. The password commands act
// only after their 8 password bytes and one dummy byte.

#include "sim/sim_logger.h"
#include "sim/sim_scratchpad.h"
#include "thermochron/ds1922_registers.h"

#include <array>
#include <vector>

namespace fw::sim {

class SimDs1922 : public SimLogger {
public:
    SimDs1922(Model model, const std::array<uint8_t, 8>& rom);

    bool missionInProgress() const override;
    std::string recordMission(const MissionSetup& setup, int64_t clockNow) override;

    // 11-bit temperature count (1/16 degC) and the 8-bit threshold count (1/2 degC).
    int count11For(double celsius) const;
    uint8_t thresholdFor(double celsius) const;
    // 12-bit humidity count (DS1923).
    int humidityCount12For(double rh) const;

    // Samples the log holds for the mission control register, and where humidity starts.
    int capacity() const;
    int humidityOffset() const;

protected:
    uint8_t functionOutput() override;
    void functionInput(uint8_t line) override;
    void functionReset(int pendingBits) override;
    bool alarmCondition() const override;
    bool supportsResume() const override { return true; }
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
        CpPassword,
        Done,
        RmTa1,
        RmTa2,
        RmPassword,
        RmData,
        RmCrcLo,
        RmCrcHi,
        Password, // clear / start / stop: 8 password bytes
        Dummy,    // ... and the dummy byte
        FcDummy,  // forced conversion: the byte after the command
        Ones,
    };

    bool humidity() const { return model_ == Model::DS1923; }
    uint8_t readByte(uint16_t addr) const;
    bool writable(uint16_t addr) const;
    bool passwordOk(bool fullAccessOnly) const;
    bool copyScratchpad();
    void clearMemory();
    void startMission();
    void stopMission();
    void forcedConversion();
    void convert(int64_t t, size_t index, int& c11, int& h12);
    void sample(int64_t t);
    int rateSeconds() const;
    uint32_t counter(uint16_t addr) const;
    void setCounter(uint16_t addr, uint32_t value);

    Fn fn_ = Fn::Command;
    uint8_t cmd_ = 0;
    Scratchpad sp_;
    uint8_t ta1_ = 0, ta2_ = 0, es_ = 0;
    std::array<uint8_t, 8> password_{};
    int passwordBytes_ = 0;
    std::vector<uint8_t> queue_;
    size_t queuePos_ = 0;
    uint32_t addr_ = 0;
    uint16_t crc_ = 0;
    bool spoilCrc_ = false;

    double missionStart_ = 0;
    int64_t nextSample_ = 0;
    int delayMinutes_ = 0;
    int logged_ = 0; // entries written to the log in this mission
};

} // namespace fw::sim
