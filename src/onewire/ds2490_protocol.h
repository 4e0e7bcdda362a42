#pragma once
// The DS2490 USB 1-Wire bridge's vendor commands, shared by the port driver and the
// emulated adapter used in tests. Every command is a control request: bRequest the command
// type, wValue the command (with its embedded bits), wIndex the parameters.

#include <cstdint>

namespace fw::onewire::ds2490 {

// bRequest
inline constexpr uint8_t ControlCmd = 0x00;
inline constexpr uint8_t CommCmd = 0x01;
inline constexpr uint8_t ModeCmd = 0x02;

// Control commands (wValue)
inline constexpr uint16_t CtlResetDevice = 0x0000;
inline constexpr uint16_t CtlStartExe = 0x0001;
inline constexpr uint16_t CtlResumeExe = 0x0002;
inline constexpr uint16_t CtlHaltExeIdle = 0x0003;
inline constexpr uint16_t CtlHaltExeDone = 0x0004;
inline constexpr uint16_t CtlFlushCommCmds = 0x0007;
inline constexpr uint16_t CtlFlushRcvBuffer = 0x0008;
inline constexpr uint16_t CtlFlushXmtBuffer = 0x0009;

// Mode commands (wValue; wIndex the value)
inline constexpr uint16_t ModPulseEnable = 0x0000;
inline constexpr uint16_t ModSpeedChangeEnable = 0x0001;
inline constexpr uint16_t ModOneWireSpeed = 0x0002;
inline constexpr uint16_t ModStrongPullupDuration = 0x0003;
inline constexpr uint16_t ModPulldownSlewRate = 0x0004;
inline constexpr uint16_t ModProgPulseDuration = 0x0005;
inline constexpr uint16_t ModWrite1LowTime = 0x0006;
inline constexpr uint16_t ModSampleOffsetW0Recovery = 0x0007;

// 1-Wire speeds (mode value, reset parameter)
inline constexpr uint16_t SpeedRegular = 0;
inline constexpr uint16_t SpeedFlexible = 1;
inline constexpr uint16_t SpeedOverdrive = 2;

// Communication commands (wValue low byte) and embedded bits.
inline constexpr uint16_t CommSetDuration = 0x0012;
inline constexpr uint16_t CommBitIo = 0x0020;
inline constexpr uint16_t CommPulse = 0x0030;
inline constexpr uint16_t CommOneWireReset = 0x0042;
inline constexpr uint16_t CommByteIo = 0x0052;
inline constexpr uint16_t CommMatchAccess = 0x0064;
inline constexpr uint16_t CommBlockIo = 0x0074;
inline constexpr uint16_t CommReadStraight = 0x0080;
inline constexpr uint16_t CommSearchAccess = 0x00F4;
inline constexpr uint16_t CommCodeMask = 0x00F6;

inline constexpr uint16_t BitIm = 0x0001;   // execute at once
inline constexpr uint16_t BitFlag = 0x0008; // SE / D / SM / R / CH / Z / TYPE, by command
inline constexpr uint16_t BitRst = 0x0100;  // 1-Wire reset first
inline constexpr uint16_t BitIcp = 0x0200;  // not the last command of a macro
inline constexpr uint16_t BitNtf = 0x0400;  // always report a result
inline constexpr uint16_t BitF = 0x0800;    // flush the buffers after an error
inline constexpr uint16_t BitSpu = 0x1000;  // strong pull-up
inline constexpr uint16_t BitDt = 0x2000;
inline constexpr uint16_t BitRts = 0x4000; // search: return the discrepancy info (PST, CIB,
                                           // PS for other commands)

// Status packet (EP1): 16 state bytes, then result bytes.
inline constexpr int StatusSize = 16;
inline constexpr int StatusMax = 32;
inline constexpr int StatusSpeed = 1;
inline constexpr int StatusFlags = 8;
inline constexpr int StatusCommBuffer = 11;
inline constexpr int StatusOutBuffer = 12;
inline constexpr int StatusInBuffer = 13;
inline constexpr uint8_t FlagSpua = 0x01;
inline constexpr uint8_t FlagHalt = 0x10;
inline constexpr uint8_t FlagIdle = 0x20;
inline constexpr uint8_t FlagEp0f = 0x80; // a control request was discarded: reset the device

// Alternate setting with 64-byte bulk packets and a 1 ms status interval.
inline constexpr int AltSettingFast = 3;

// Result bytes
inline constexpr uint8_t ResultDeviceDetect = 0xA5; // a device arrived (not a command result)
inline constexpr uint8_t ResultNrs = 0x01;          // no presence pulse
inline constexpr uint8_t ResultSh = 0x02;           // bus shorted
inline constexpr uint8_t ResultApp = 0x04;          // alarming presence
inline constexpr uint8_t ResultVpp = 0x08;
inline constexpr uint8_t ResultCmp = 0x10;
inline constexpr uint8_t ResultCrc = 0x20;
inline constexpr uint8_t ResultRdp = 0x40;
inline constexpr uint8_t ResultEos = 0x80; // search: fewer devices than asked for

inline constexpr int FifoSize = 128;

} // namespace fw::onewire::ds2490
