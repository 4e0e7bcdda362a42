#pragma once
// The DS1921 register map (family code 0x21): the addresses of its registers and the bits in
// them, as the datasheet names them. Addresses are device memory addresses; the register
// page (0x0200-0x021F) is read into a 32-byte buffer, where a register sits at
// pageOffset(address).

#include <cstdint>

namespace fw::ds1921 {

// --- Memory ------------------------------------------------------------------------------
inline constexpr uint16_t RegisterPage = 0x200; // page 16: clock, alarms, control, counters
inline constexpr uint16_t AlarmStamps = 0x220;  // low then high temperature alarm time stamps
inline constexpr uint16_t Histogram = 0x800;
inline constexpr uint16_t Log = 0x1000;
inline constexpr int LogSize = 2048; // one-byte samples
inline constexpr uint16_t MemorySize = 0x2000;

// --- Registers ---------------------------------------------------------------------------
inline constexpr uint16_t RegRtc = 0x200; // seconds, minutes, hours, day, date, month, year
inline constexpr int RtcBytes = 7;
inline constexpr uint16_t RegRtcMonth = 0x205; // CENT in bit 7
inline constexpr uint16_t RegAlarm = 0x207;    // clock alarm: seconds, minutes, hours, day
inline constexpr uint16_t RegAlarmMinutes = 0x208;
inline constexpr uint16_t RegAlarmHours = 0x209; // also holds the 12/24-hour and PM bits
inline constexpr uint16_t RegAlarmDay = 0x20A;
inline constexpr uint16_t RegLow = 0x20B;  // temperature low alarm threshold
inline constexpr uint16_t RegHigh = 0x20C; // temperature high alarm threshold
inline constexpr uint16_t RegRate = 0x20D; // sample rate, minutes; writing it starts a mission
inline constexpr uint16_t RegControl = 0x20E;
inline constexpr uint16_t RegTemperature = 0x211; // the latest conversion
inline constexpr uint16_t RegDelay = 0x212;       // mission start delay, minutes, 2 bytes
inline constexpr int DelayBytes = 2;
inline constexpr uint16_t RegStatus = 0x214;
inline constexpr uint16_t RegMissionStamp = 0x215; // minutes, hours, date, month, year
inline constexpr int MissionStampBytes = 5;
inline constexpr uint16_t RegMissionStampMonth = 0x218; // CENT in bit 7
inline constexpr uint16_t RegMissionStampYear = 0x219;
inline constexpr uint16_t RegMissionCount = 0x21A; // mission samples counter, 3 bytes
inline constexpr uint16_t RegDeviceCount = 0x21D;  // device samples counter, 3 bytes

// --- Bits --------------------------------------------------------------------------------
// Control register 0x20E
inline constexpr uint8_t EOSC = 0x80, EMCLR = 0x40, EM = 0x10, RO = 0x08, TLS = 0x04, THS = 0x02,
                         TAS = 0x01;
// Status register 0x214
inline constexpr uint8_t TCB = 0x80, MEMCLR = 0x40, MIP = 0x20, SIP = 0x10, TLF = 0x04, THF = 0x02,
                         TAF = 0x01;
// Month registers: the century bit
inline constexpr uint8_t CENT = 0x80;
// Clock alarm registers: the register takes no part in the match (MS, MM, MH, MD)
inline constexpr uint8_t AlarmMask = 0x80;
// Hours registers: 12-hour mode, and PM in 12-hour mode
inline constexpr uint8_t Hour12 = 0x40, HourPm = 0x20;

// Where a register sits in the register page buffer.
constexpr int pageOffset(uint16_t address) {
    return address - RegisterPage;
}

} // namespace fw::ds1921
