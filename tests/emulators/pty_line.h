#pragma once
// What the emulators on a pseudo-terminal see of the line: the bit rate the program set on
// its end (the master of a pty reports the terminal settings of its slave side).

#include <string>
#include <termios.h>

namespace fw::test {

// Opens a pseudo-terminal in raw mode, its slave side at `speed` (B0: as it opened), both
// ends closed on exec and the master non-blocking; false when no pty could be had.
bool openRawPty(int& master, int& slave, std::string& slavePath, speed_t speed = B0);

// The rate set on the slave side of the pty whose master is `masterFd`, in bit/s; 0 when it
// cannot be read or is none of the usual rates.
int ptyHostBaud(int masterFd);

} // namespace fw::test
