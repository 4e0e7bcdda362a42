#pragma once
// A raw serial port over POSIX termios: 8 data bits, no parity, one stop bit, no flow
// control, no line discipline. Every read has a time-out, so a device that stops answering
// (an adapter pulled out mid-transfer) gives a status code, never a hang.
//
// Results are integer status codes (SerialOk and the negative codes below); nothing throws.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <termios.h>

namespace fw::serial {

// The termios constant of a line rate in bit/s; B0 for a rate the list does not have.
speed_t termiosSpeed(int baud);

inline constexpr int SerialOk = 1;
inline constexpr int SerialTimeout = -2;      // no byte within the time-out
inline constexpr int SerialIoError = -3;      // the device failed (unplugged, hung up)
inline constexpr int SerialNotOpen = -4;      // no port open
inline constexpr int SerialBadBaud = -5;      // a rate this port cannot be set to
inline constexpr int SerialAccessDenied = -6; // the device node exists but may not be opened
inline constexpr int SerialNoDevice = -7;     // no such device node

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device raw at 9,600 bit/s with DTR and RTS raised (they power the
    // adapter). Closes any port open before.
    int open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // 9600, 19200, 57600 or 115200 (any rate termios knows is accepted).
    int setBaud(int baud);
    int baud() const { return baud_; }

    // Writes every byte (waiting while the output queue is full, at most timeoutMs without
    // progress). Returns SerialOk or a negative code.
    int write(std::span<const uint8_t> data, int timeoutMs = 1000);

    // Reads exactly data.size() bytes unless no byte arrives for idleTimeoutMs. Returns the
    // number of bytes read (less than asked after a time-out) or a negative code when the
    // device failed.
    int read(std::span<uint8_t> data, int idleTimeoutMs);

    // Waits `ms` on purpose (an adapter's power-up or settling time).
    void pause(int ms);
    // The time spent waiting for nothing since the port was made: the pauses, and each
    // time-out that ran out in full. Every machine waits at least this long, however fast, so
    // a bound on how long a failure takes can be checked on it.
    std::chrono::milliseconds waited() const { return waited_; }

    int drain();      // waits until the output has gone out
    int flushInput(); // drops whatever has been received and not read

    // Holds the line in the break condition (about 0.25 s on a real line). A pseudo-terminal
    // has no line to break: the observer (tests wire an emulated adapter to it) is told
    // instead, before the call returns.
    int sendBreak();
    void setBreakObserver(std::function<void()> observer) { breakObserver_ = std::move(observer); }

private:
    int fd_ = -1;
    int baud_ = 0;
    std::string path_;
    std::function<void()> breakObserver_;
    std::chrono::milliseconds waited_{0};
};

// Map from serial port numbers (1, 2, ...) to device paths, set by the user.
using SerialPortMap = std::map<int, std::string>;

// Parses the setting that maps port numbers to device paths: "1=/dev/ttyACM0;2=/dev/ttyUSB3"
// (';' or ',' between entries). Entries that are not a number 1..255, '=', an absolute path
// are skipped; the result holds the good ones.
SerialPortMap parseSerialPortMap(std::string_view setting);

// Device path of serial port n: the mapped path when the map has n; else /dev/ttyUSB(n-1)
// when that node exists (USB serial adapters); else /dev/ttyS(n-1). Empty for n < 1.
// `exists` is the file check (tests pass their own).
std::string serialDevicePath(int portNumber, const SerialPortMap& map = {},
                             const std::function<bool(const std::string&)>& exists = {});

} // namespace fw::serial
