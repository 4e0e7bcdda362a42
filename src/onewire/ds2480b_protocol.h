#pragma once
// The DS2480B serial 1-Wire line driver's byte protocol, shared by the port driver and the
// emulated adapter used in tests.
//
// Command mode (after power-up, a break or 0xE3): every byte is a command. Data mode (after
// 0xE1): every byte goes out on the 1-Wire bus and the byte read back is returned; 0xE3
// switches back to command mode, and a data byte 0xE3 is sent twice.

#include <cstdint>

namespace fw::onewire::ds2480b {

inline constexpr uint8_t ModeData = 0xE1;
inline constexpr uint8_t ModeCommand = 0xE3;

// Speed field (bits 3..2) of the communication commands.
inline constexpr uint8_t SpeedRegular = 0x00;
inline constexpr uint8_t SpeedFlexible = 0x04;
inline constexpr uint8_t SpeedOverdrive = 0x08;
inline constexpr uint8_t SpeedMask = 0x0C;

// Communication commands (bit 7 set, bit 0 set).
inline constexpr uint8_t CmdReset = 0xC1;          // 110 0 ss 01
inline constexpr uint8_t CmdSingleBit = 0x81;      // 100 d ss 01
inline constexpr uint8_t CmdBitOne = 0x10;         // the d bit
inline constexpr uint8_t CmdSearchAccelOn = 0xB1;  // 101 1 ss 01
inline constexpr uint8_t CmdSearchAccelOff = 0xA1; // 101 0 ss 01
inline constexpr uint8_t FunctionMask = 0xE0;      // 100: bit, 101: search, 110: reset
inline constexpr uint8_t FunctionBit = 0x80;
inline constexpr uint8_t FunctionSearch = 0xA0;
inline constexpr uint8_t FunctionReset = 0xC0;
inline constexpr uint8_t FunctionPulse = 0xE0;

// Reset answer: 11 vvv 0 rr; vvv is the chip revision, rr the bus state.
inline constexpr uint8_t ResetAnswerBase = 0xCC;
inline constexpr uint8_t ResetShort = 0x00;
inline constexpr uint8_t ResetPresence = 0x01;
inline constexpr uint8_t ResetAlarmingPresence = 0x02;
inline constexpr uint8_t ResetNoPresence = 0x03;

// Configuration commands: 0 ppp vvv 1 writes parameter ppp (answer: the same byte with bit 0
// clear); 0 000 ppp 1 reads it (answer: 0 000 vvv 0).
inline constexpr uint8_t ParamSlew = 1;      // pull-down slew rate
inline constexpr uint8_t ParamProgPulse = 2; // 12 V programming pulse duration
inline constexpr uint8_t ParamPullup = 3;    // strong pull-up duration
inline constexpr uint8_t ParamWrite1Low = 4; // write-1 low time
inline constexpr uint8_t ParamSampleOff = 5; // data sample offset / write-0 recovery
inline constexpr uint8_t ParamBaud = 7;      // RS232 bit rate
constexpr uint8_t configWrite(uint8_t param, uint8_t value) {
    return static_cast<uint8_t>((param << 4) | ((value & 7) << 1) | 1);
}
constexpr uint8_t configRead(uint8_t param) {
    return static_cast<uint8_t>((param << 1) | 1);
}

// Values of the bit-rate parameter.
inline constexpr uint8_t Baud9600 = 0;
inline constexpr uint8_t Baud19200 = 1;
inline constexpr uint8_t Baud57600 = 2;
inline constexpr uint8_t Baud115200 = 3;

// The code of a bit rate; 0xFF for a rate the adapter does not offer.
constexpr uint8_t baudCode(int rate) {
    switch (rate) {
    case 9600:
        return Baud9600;
    case 19200:
        return Baud19200;
    case 57600:
        return Baud57600;
    case 115200:
        return Baud115200;
    default:
        return 0xFF;
    }
}

constexpr int baudOf(uint8_t code) {
    switch (code & 3) {
    case Baud19200:
        return 19200;
    case Baud57600:
        return 57600;
    case Baud115200:
        return 115200;
    default:
        return 9600;
    }
}

// The flexible-speed settings written after calibration (the values the adapter's
// application notes recommend for most networks): slew 1.37 V/us, write-1 low time 10 us,
// sample offset 8 us.
inline constexpr uint8_t SlewValue = 3;
inline constexpr uint8_t Write1LowValue = 2;
inline constexpr uint8_t SampleOffsetValue = 5;

// Nominal 1-Wire time of what the adapter does for one command or data byte, in ns. The
// adapter holds one received byte while it carries out another: a byte that arrives while
// the previous one still waits is lost, and the adapter's framing with it. At standard speed
// a data byte takes longer than a character at 19,200 bit/s or more; in overdrive it is
// shorter than a character at 115,200 bit/s.
struct BusTimes {
    int64_t reset, bit, byte, searchByte; // searchByte: four positions of three slots each
};
inline constexpr BusTimes StandardBusTimes{1'100'000, 70'000, 560'000, 840'000};
inline constexpr BusTimes OverdriveBusTimes{150'000, 10'000, 80'000, 120'000};

// Time of one character (start bit, 8 data bits, stop bit) on the serial line, in ns.
constexpr int64_t characterNs(int baud) {
    return baud > 0 ? 10'000'000'000LL / baud : 0;
}

} // namespace fw::onewire::ds2480b
