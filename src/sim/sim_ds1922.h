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

#include <array>
#include <vector>

namespace fw::sim {

namespace ds1922 {
inline constexpr uint16_t RegRtc = 0x200;
inline constexpr uint16_t RegRate = 0x206;
inline constexpr uint16_t RegTempLow = 0x208;
inline constexpr uint16_t RegTempHigh = 0x209;
inline constexpr uint16_t RegHumLow = 0x20A;
inline constexpr uint16_t RegHumHigh = 0x20B;
inline constexpr uint16_t RegLatestTemp = 0x20C; // TRL, TRH
inline constexpr uint16_t RegLatestHum = 0x20E;  // HRL, HRH
inline constexpr uint16_t RegTempAlarmEnable = 0x210;
inline constexpr uint16_t RegHumAlarmEnable = 0x211;
inline constexpr uint16_t RegRtcControl = 0x212;
inline constexpr uint16_t RegMissionControl = 0x213;
inline constexpr uint16_t RegAlarmStatus = 0x214;
inline constexpr uint16_t RegGeneralStatus = 0x215;
inline constexpr uint16_t RegDelay = 0x216;
inline constexpr uint16_t RegMissionStamp = 0x219;
inline constexpr uint16_t RegMissionCount = 0x220;
inline constexpr uint16_t RegDeviceCount = 0x223;
inline constexpr uint16_t RegConfiguration = 0x226;
inline constexpr uint16_t RegPasswordControl = 0x227;
inline constexpr uint16_t RegReadPassword = 0x228;
inline constexpr uint16_t RegFullPassword = 0x230;
inline constexpr uint16_t Calibration = 0x240;
inline constexpr uint16_t Log = 0x1000;
inline constexpr int LogBytes = 8192;
inline constexpr uint16_t MemorySize = 0x3000;

// RTC control 0x212
inline constexpr uint8_t EOSC = 0x01, EHSS = 0x02;
// Mission control 0x213
inline constexpr uint8_t ETL = 0x01, EHL = 0x02, TLFS = 0x04, HLFS = 0x08, RO = 0x10, SUTA = 0x20;
// Alarm status 0x214
inline constexpr uint8_t TLF = 0x01, THF = 0x02, HLF = 0x04, HHF = 0x08, BOR = 0x80;
// General status 0x215 (bits 7 and 6 always read 1)
inline constexpr uint8_t MIP = 0x02, MEMCLR = 0x08, WFTA = 0x10;
} // namespace ds1922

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
