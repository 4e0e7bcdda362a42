/*
 * Drives a POSIX serial device in raw mode. open() sets up termios at 9,600 bit/s and raises the
 * modem lines, and setBaud() changes the rate later. write() and read() loop over a non-blocking
 * descriptor, waiting in poll against a deadline that restarts with each bit of progress. The I/O
 * and setting methods return SerialNotOpen while no descriptor is held. Full time-outs and pauses
 * are summed in waited_, and the free functions turn a port number and the user's mapping setting
 * into a device path.
 */
#include "onewire/serial_port.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fw::serial {

namespace {

// Maps the errno of a failed open: permission errors give SerialAccessDenied, a missing node or
// device gives SerialNoDevice, and anything else gives SerialIoError.
int errnoStatus(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return SerialAccessDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return SerialNoDevice;
    default:
        return SerialIoError;
    }
}

// Clamped at 0, so a passed deadline reads as 0, which callers treat as the time-out, and poll is
// never handed a negative, unbounded wait.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

// Only the listed rates map; any other, e.g. 14400, gives B0, which setBaud reports as
// SerialBadBaud.
speed_t termiosSpeed(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

SerialPort::~SerialPort() {
    close();
}

int SerialPort::open(const std::string& path) {
    close();
    // O_NONBLOCK makes read and write return EAGAIN instead of blocking, which the poll loops
    // below rely on; O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errnoStatus(errno);
    // A node that opens but is not a terminal cannot take termios settings, so it counts as no
    // device.
    if (!isatty(fd)) {
        ::close(fd);
        return SerialNoDevice;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return SerialIoError;
    }
    // cfmakeraw turns off echo, canonical input and byte translation and sets 8 data bits; the
    // next lines add one stop bit, no parity, no flow control, and CLOCAL so modem status does not
    // gate the port.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at 0 a read returns at once with whatever is there; all timing is left
    // to poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return SerialIoError;
    }
    // The adapter draws its power from DTR and RTS; a pseudo-terminal has no modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &lines);
    // The members are set only after every step succeeded, and close() ran first, so a failed open
    // leaves the port closed.
    fd_ = fd;
    baud_ = 9600;
    path_ = path;
    // Drops any bytes received or queued while the port was being set up.
    tcflush(fd_, TCIOFLUSH);
    return SerialOk;
}

void SerialPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    baud_ = 0;
}

int SerialPort::setBaud(int baud) {
    if (fd_ < 0) return SerialNotOpen;
    const speed_t s = termiosSpeed(baud);
    if (s == B0) return SerialBadBaud;
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return SerialIoError;
    cfsetispeed(&tio, s);
    cfsetospeed(&tio, s);
    // TCSADRAIN lets queued output leave at the old rate before the change.
    if (tcsetattr(fd_, TCSADRAIN, &tio) != 0) return SerialBadBaud;
    // The rate is read back because tcsetattr reports success when any part of the request was
    // applied; baud_ changes only after this check.
    termios check{};
    if (tcgetattr(fd_, &check) != 0 || cfgetospeed(&check) != s) return SerialBadBaud;
    baud_ = baud;
    return SerialOk;
}

int SerialPort::write(std::span<const uint8_t> data, int timeoutMs) {
    if (fd_ < 0) return SerialNotOpen;
    size_t done = 0;
    // The deadline moves after each partial write, so timeoutMs bounds a stall, not the whole
    // transfer: with the default 1000, progress every 900 ms never times out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN (output queue full) and a zero-byte write fall through to wait for POLLOUT; any
        // other error is a device failure.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SerialIoError;
        pollfd p{fd_, POLLOUT, 0};
        const int left = remainingMs(deadline);
        if (left == 0) {
            // Counts the full timeoutMs, matching the time-outs that waited() sums.
            waited_ += std::chrono::milliseconds(timeoutMs);
            return SerialTimeout;
        }
        // On readiness or EINTR the loop simply retries the write, which reports the real outcome.
        const int r = poll(&p, 1, left);
        if (r < 0 && errno != EINTR) return SerialIoError;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return SerialIoError;
    }
    return SerialOk;
}

int SerialPort::read(std::span<uint8_t> data, int idleTimeoutMs) {
    if (fd_ < 0) return SerialNotOpen;
    size_t done = 0;
    // The idle time-out restarts with each byte: 4 bytes arriving one every 50 ms are all read
    // with idleTimeoutMs 100.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleTimeoutMs);
    bool hungUp = false; // the last poll said so
    while (done < data.size()) {
        const ssize_t n = ::read(fd_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleTimeoutMs);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EIO: the other end hung up (a pseudo-terminal whose master closed, a USB serial
        // adapter pulled out).
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SerialIoError;
        // A terminal that was hung up (its USB serial adapter unplugged) reads as empty while
        // poll says it is readable: no byte will ever come, and waiting out the time-out would
        // only spin.
        if (n == 0 && hungUp) return SerialIoError;
        const int left = remainingMs(deadline);
        // Running out is no error: the loop ends and the short count is returned, e.g. 2 when 2 of
        // 4 bytes came.
        if (left == 0) {
            waited_ += std::chrono::milliseconds(idleTimeoutMs);
            break;
        }
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, left);
        if (r < 0 && errno != EINTR) return SerialIoError;
        // POLLNVAL means the descriptor is not open.
        if (r > 0 && (p.revents & POLLNVAL)) return SerialIoError;
        // Hangup or error with no data fails at once; with POLLIN still set, pending bytes are
        // read first and hungUp makes the next empty read fail.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
            return SerialIoError;
        hungUp = r > 0 && (p.revents & (POLLHUP | POLLERR));
    }
    return static_cast<int>(done);
}

// The whole ms is added to waited_, however long the sleep actually took.
void SerialPort::pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    waited_ += std::chrono::milliseconds(ms);
}

int SerialPort::drain() {
    if (fd_ < 0) return SerialNotOpen;
    return tcdrain(fd_) == 0 ? SerialOk : SerialIoError;
}

int SerialPort::flushInput() {
    if (fd_ < 0) return SerialNotOpen;
    return tcflush(fd_, TCIFLUSH) == 0 ? SerialOk : SerialIoError;
}

int SerialPort::sendBreak() {
    if (fd_ < 0) return SerialNotOpen;
    // Pending output is drained first so the break does not cut it off; only tcsendbreak's result
    // decides the status.
    tcdrain(fd_);
    const int r = tcsendbreak(fd_, 0);
    // The observer is told whether or not the break worked, before the status is returned.
    if (breakObserver_) breakObserver_();
    return r == 0 ? SerialOk : SerialIoError;
}

// Splits at ';' or ',', trims spaces and keeps number=path entries: " 2=/dev/ttyACM0
// ;x=/dev/a,3=/" gives only 2 → /dev/ttyACM0, as x is no number and "/" is too short.
SerialPortMap parseSerialPortMap(std::string_view setting) {
    SerialPortMap map;
    while (!setting.empty()) {
        const size_t end = setting.find_first_of(";,");
        std::string_view entry = setting.substr(0, end);
        // When no separator is left the rest is the last entry; an empty entry between ";;" has no
        // '=' and is skipped.
        setting = end == std::string_view::npos ? std::string_view{} : setting.substr(end + 1);
        while (!entry.empty() && entry.front() == ' ')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ')
            entry.remove_suffix(1);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        int n = 0;
        const std::string_view num = entry.substr(0, eq);
        const auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
        // The number must fill the text before '=': "2 =/dev/x" keeps its inner space, from_chars
        // stops before it, and the entry is skipped.
        if (ec != std::errc{} || ptr != num.data() + num.size() || n < 1 || n > 255) continue;
        const std::string_view path = entry.substr(eq + 1);
        if (path.size() < 2 || path.front() != '/' || path.find('\0') != std::string_view::npos)
            continue;
        // A later entry for the same number replaces an earlier one.
        map[n] = std::string(path);
    }
    return map;
}

// Port 3 with an empty map tries /dev/ttyUSB2, else /dev/ttyS2; a mapped path is returned without
// checking that it exists.
std::string serialDevicePath(int portNumber, const SerialPortMap& map,
                             const std::function<bool(const std::string&)>& exists) {
    if (portNumber < 1) return {};
    if (const auto it = map.find(portNumber); it != map.end()) return it->second;
    const std::string usb = "/dev/ttyUSB" + std::to_string(portNumber - 1);
    // The default check passes an error_code, so an unreadable /dev counts as absent instead of
    // throwing.
    const bool present = exists ? exists(usb) : [&] {
        std::error_code ec;
        return std::filesystem::exists(usb, ec);
    }();
    if (present) return usb;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

} // namespace fw::serial
