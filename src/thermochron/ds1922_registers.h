#pragma once
// The DS1922L/T/E and DS1923 register map (family code 0x41): the addresses of their
// registers and the bits in them, as the datasheets name them. Addresses are device memory
// addresses; the two register pages (0x0200-0x021F, 0x0220-0x023F) are read into 32-byte
// buffers, where a register sits at pageOffset(address) of its page.

#include <cstdint>

namespace fw::ds1922 {

// --- Memory ------------------------------------------------------------------------------
inline constexpr uint16_t RegisterPage = 0x200;  // page 16: clock, thresholds, control, status
inline constexpr uint16_t RegisterPage2 = 0x220; // page 17: counters, configuration, passwords
inline constexpr uint16_t Calibration = 0x240;   // page 18: calibration
inline constexpr uint16_t Log = 0x1000;
inline constexpr int LogBytes = 8192;
inline constexpr uint16_t MemorySize = 0x3000;

// --- Registers ---------------------------------------------------------------------------
inline constexpr uint16_t RegRtc = 0x200; // seconds, minutes, hours, date, month, year
inline constexpr int RtcBytes = 6;
inline constexpr uint16_t RegRtcMonth = 0x204; // CENT in bit 7
inline constexpr uint16_t RegRate = 0x206;     // sample rate, 2 bytes
inline constexpr uint16_t RegRateHigh = 0x207;
inline constexpr uint16_t RegTempLow = 0x208;        // temperature low alarm threshold
inline constexpr uint16_t RegTempHigh = 0x209;       // temperature high alarm threshold
inline constexpr uint16_t RegHumLow = 0x20A;         // humidity low alarm threshold (DS1923)
inline constexpr uint16_t RegHumHigh = 0x20B;        // humidity high alarm threshold (DS1923)
inline constexpr uint16_t RegLatestTemp = 0x20C;     // latest temperature: TRL, TRH
inline constexpr uint16_t RegLatestTempHigh = 0x20D; // TRH
inline constexpr uint16_t RegLatestHum = 0x20E;      // latest humidity: HRL, HRH
inline constexpr uint16_t RegTempAlarmEnable = 0x210;
inline constexpr uint16_t RegHumAlarmEnable = 0x211;
inline constexpr uint16_t RegRtcControl = 0x212;
inline constexpr uint16_t RegMissionControl = 0x213;
inline constexpr uint16_t RegAlarmStatus = 0x214;
inline constexpr uint16_t RegGeneralStatus = 0x215;
inline constexpr uint16_t RegDelay = 0x216; // mission start delay, minutes, 3 bytes
inline constexpr int DelayBytes = 3;
inline constexpr uint16_t RegMissionStamp = 0x219; // seconds, minutes, hours, date, month, year
inline constexpr int MissionStampBytes = 6;
inline constexpr uint16_t RegMissionStampHours = 0x21B;
inline constexpr uint16_t RegMissionCount = 0x220;  // mission samples counter, 3 bytes
inline constexpr uint16_t RegDeviceCount = 0x223;   // device samples counter, 3 bytes
inline constexpr uint16_t RegConfiguration = 0x226; // the model (ConfigDS19xx)
inline constexpr uint16_t RegPasswordControl = 0x227;
inline constexpr uint16_t RegReadPassword = 0x228; // 8 bytes
inline constexpr uint16_t RegFullPassword = 0x230; // 8 bytes

// Calibration: reference (Tr) and measured (Tc) temperatures at two points, two bytes each,
// high byte first; on the DS1923 reference and measured humidity at three points.
inline constexpr uint16_t CalTr2 = 0x240, CalTc2 = 0x242, CalTr3 = 0x244, CalTc3 = 0x246;
inline constexpr uint16_t CalHr1 = 0x248, CalHc1 = 0x24A, CalHr2 = 0x24C, CalHc2 = 0x24E,
                          CalHr3 = 0x250, CalHc3 = 0x252;

// --- Bits and codes ----------------------------------------------------------------------
// RTC control 0x212
inline constexpr uint8_t EOSC = 0x01, EHSS = 0x02;
// Temperature alarm enable 0x210
inline constexpr uint8_t ETLA = 0x01, ETHA = 0x02;
// Mission control 0x213
inline constexpr uint8_t ETL = 0x01, EHL = 0x02, TLFS = 0x04, HLFS = 0x08, RO = 0x10, SUTA = 0x20;
// Alarm status 0x214
inline constexpr uint8_t TLF = 0x01, THF = 0x02, HLF = 0x04, HHF = 0x08, BOR = 0x80;
// General status 0x215 (bits 7 and 6 always read 1)
inline constexpr uint8_t MIP = 0x02, MEMCLR = 0x08, WFTA = 0x10;
// Month registers: the century bit
inline constexpr uint8_t CENT = 0x80;
// Hours registers: 12-hour mode, and PM in 12-hour mode
inline constexpr uint8_t Hour12 = 0x40, HourPm = 0x20;
// Configuration 0x226: the model
inline constexpr uint8_t ConfigDS1923 = 0x20, ConfigDS1922L = 0x40, ConfigDS1922T = 0x60,
                         ConfigDS1922E = 0x80;

// Where a register sits in the buffer of its register page.
constexpr int pageOffset(uint16_t address) {
    return address < RegisterPage2 ? address - RegisterPage : address - RegisterPage2;
}

} // namespace fw::ds1922
