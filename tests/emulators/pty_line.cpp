/*
 * Opens raw pseudo-terminals for the emulators and reads back, through the master, the bit rate
 * the tested program set on the slave side.
 */
#include "emulators/pty_line.h"

#include <array>
#include <fcntl.h>
#include <pty.h>

namespace fw::test {

bool openRawPty(int& master, int& slave, std::string& slavePath, speed_t speed) {
    std::array<char, 128> name{};
    if (openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) return false;
    slavePath = name.data();
    termios tio{};
    // If the settings cannot be read, the pty is still returned in its default mode.
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        if (speed != B0) {
            cfsetispeed(&tio, speed);
            cfsetospeed(&tio, speed);
        }
        tcsetattr(slave, TCSANOW, &tio);
    }
    // A non-blocking master lets the emulators poll without stalling.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

int ptyHostBaud(int masterFd) {
    termios tio{};
    if (masterFd < 0 || tcgetattr(masterFd, &tio) != 0) return 0;
    // Only the listed rates map to numbers; any other setting, B0 included, yields 0.
    switch (cfgetospeed(&tio)) {
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

} // namespace fw::test
