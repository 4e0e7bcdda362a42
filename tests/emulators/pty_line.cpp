#include "emulators/pty_line.h"

#include <termios.h>

namespace fw::test {

int ptyHostBaud(int masterFd) {
    termios tio{};
    if (masterFd < 0 || tcgetattr(masterFd, &tio) != 0) return 0;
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
