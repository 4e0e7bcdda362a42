#pragma once
// What the emulators on a pseudo-terminal see of the line: the bit rate the program set on
// its end (the master of a pty reports the terminal settings of its slave side).

namespace fw::test {

// The rate set on the slave side of the pty whose master is `masterFd`, in bit/s; 0 when it
// cannot be read or is none of the usual rates.
int ptyHostBaud(int masterFd);

} // namespace fw::test
