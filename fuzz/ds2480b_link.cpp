// The DS2480B serial adapter's answers are untrusted: the driver runs on one end of a
// pseudo-terminal while the other end answers each burst of its commands with the next
// piece of the fuzz input (a length byte, then that many bytes: too few, too many, any
// values), through the detection, resets, bit, byte and block transfers, speed changes and
// search passes. When the input runs out the adapter falls silent. Nothing may crash or hang.
#include "onewire/ds2480b_link.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <span>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers what the driver writes to the master end with the input's pieces.
void answer(int master, std::span<const uint8_t> input, const std::atomic<bool>& done) {
    std::array<uint8_t, 256> heard{};
    while (!done.load()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        const ssize_t n = ::read(master, heard.data(), heard.size());
        if (n <= 0) continue;
        if (input.empty()) continue; // silent from now on
        const std::size_t length = std::min<std::size_t>(input[0] % 32, input.size() - 1);
        if (length > 0 && ::write(master, input.data() + 1, length) < 0) return;
        input = input.subspan(1 + length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fw::onewire;
    int master = -1, slave = -1;
    std::array<char, 128> name{};
    if (::openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) return 0;
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    std::atomic<bool> done{false};
    std::thread adapter(answer, master, std::span<const uint8_t>(data, size), std::cref(done));
    {
        Ds2480bLink::Options options;
        options.idleTimeoutMs = 3;
        options.powerUpMs = 0;
        options.attempts = 2;
        Ds2480bLink link(options);
        if (link.open(name.data()) == SerialLinkResult::Ok) {
            link.reset();
            link.touchBit(true);
            link.touchByte(0xCC);
            uint8_t block[24] = {0xF0, 0x00, 0x02};
            link.block(block);
            std::array<uint8_t, 8> preferred{}, rom{}, discrepancies{};
            link.searchPass(preferred, rom, discrepancies);
            link.setSpeed(Speed::Overdrive);
            link.triplet(true);
            link.searchPass(preferred, rom, discrepancies, 0xEC);
            link.setSpeed(Speed::Standard);
            link.reset();
        }
        link.close();
    }
    done.store(true);
    adapter.join();
    ::close(slave);
    ::close(master);
    return 0;
}
