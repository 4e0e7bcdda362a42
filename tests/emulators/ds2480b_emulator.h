#pragma once
// An emulated DS2480B serial adapter on the master side of a pseudo-terminal. The port
// driver opens devicePath() as if it were the adapter's serial device; the emulator speaks
// the adapter's byte protocol (command and data modes, calibration, configuration, bit
// rates, reset, bits, bytes, the search accelerator, overdrive) and carries every bus
// operation out on the 1-Wire link it was given (the simulated network).
//
// Like the chip, it holds one received byte while it carries out another: bytes come in one
// character apart at the rate the driver set on its side of the pty, and a byte that
// arrives while the previous one still waits is lost (counted by lostBytes()), and the
// framing with it. With pacing on, answers also go out as the chip sends them (each byte ten
// bit times, each bus operation its 1-Wire time), so timings measured through the
// pseudo-terminal are meaningful; without it they come at once but the buffer is judged on
// the same timeline.
//
// A pseudo-terminal cannot carry a break: wire the port's break observer to signalBreak()
// (breakObserver() gives one). A NULL byte sent at 4,800 bit/s resets the adapter as a
// break does. Runs on its own thread; the public calls are thread-safe.

#include "onewire/link.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fw::onewire {

class Ds2480bEmulator {
public:
    struct Options {
        int maxBaud = 115200; // faster rates garble the line (a port or cable that cannot)
        bool pace = true;     // false: answer at once
        // Set: every byte is paced as at this rate whatever rate the driver chose (a slow line
        // for a process that cannot signal the emulator's break).
        int paceBaud = 0;
        bool hearsBreaks = true; // false: a serial bridge whose break never reaches the chip
        int powerUpMs = 0;       // deaf for this long after start() (a port-powered adapter)
    };

    explicit Ds2480bEmulator(Link& bus);
    Ds2480bEmulator(Link& bus, Options options);
    ~Ds2480bEmulator();
    Ds2480bEmulator(const Ds2480bEmulator&) = delete;
    Ds2480bEmulator& operator=(const Ds2480bEmulator&) = delete;

    // Opens the pseudo-terminal and starts answering. False when no pty could be opened.
    bool start();
    void stop();
    const std::string& devicePath() const { return slavePath_; }

    // The line was held in break: back to 9,600 bit/s and command mode, waiting for the
    // calibration byte. Returns once the emulator has taken it in.
    void signalBreak();
    std::function<void()> breakObserver() {
        return [this] { signalBreak(); };
    }

    // false: the adapter is unplugged (takes no byte and sends none).
    void setAnswering(bool answering) { answering_ = answering; }
    // Unplugged in the middle of a transfer: stops answering once `bytes` more have come in.
    void stopAnsweringAfter(long bytes) { stopAt_ = bytesIn_ + bytes; }

    int adapterBaud() const { return adapterBaud_; }
    int hostBaud() const; // the rate the driver set on its side of the pty
    long resets() const { return resets_; }
    long breaks() const { return breaks_; }
    long searchPasses() const { return searchPasses_; }
    long bytesIn() const { return bytesIn_; }
    long lostBytes() const { return lostBytes_; }
    // The next n search accelerator passes break off half way, as when a device leaves the
    // bus during the search.
    void breakSearchPasses(int n) { brokenPasses_ = n; }

private:
    class State;
    void run();

    Link& bus_;
    Options options_;
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answering_{true};
    std::atomic<int> adapterBaud_{9600};
    std::atomic<long> resets_{0}, breaks_{0}, searchPasses_{0}, bytesIn_{0}, lostBytes_{0};
    std::atomic<int> brokenPasses_{0};
    std::atomic<long> stopAt_{-1};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool breakRequested_ = false;
};

} // namespace fw::onewire
