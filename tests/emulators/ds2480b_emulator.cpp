#include "emulators/ds2480b_emulator.h"
#include "emulators/pty_line.h"

#include "onewire/ds2480b_protocol.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace fw::onewire {

namespace b = ds2480b;
using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

// The adapter's protocol state, driven byte by byte.
class Ds2480bEmulator::State {
public:
    State(Ds2480bEmulator& e) : e_(e) {}

    void reset() {
        mode_ = Mode::Command;
        calibrationPending_ = true;
        escapePending_ = false;
        accelerator_ = false;
        lineDead_ = false;
        params_ = {};
        params_[b::ParamBaud] = b::Baud9600;
        setBusSpeed(b::SpeedRegular);
        e_.adapterBaud_ = 9600;
        inCursor_ = outCursor_ = busFree_ = lastStart_ = batchBase_ = Clock::now();
        out_.clear();
    }

    // Ten bit times at the line's rate.
    Nanos lineByteTime() const {
        int rate = e_.options_.paceBaud;
        if (rate <= 0) rate = hostBaud_ > 0 ? hostBaud_ : e_.adapterBaud_.load();
        return Nanos(b::characterNs(rate));
    }

    // Bytes the host wrote after what it had read: they come in from `now`, or once the
    // host can have had the last answer when answers are not paced.
    void beginBatch(Clock::time_point now, int hostBaud) {
        hostBaud_ = hostBaud;
        batchBase_ = std::max(now, outCursor_);
    }

    // Handles the next byte of the batch.
    void input(uint8_t byte) {
        if (hostBaud_ == 4800 && byte == 0x00) {
            // A NULL at 4,800 bit/s holds the line low like a break.
            reset();
            ++e_.breaks_;
            return;
        }
        if (lineDead_) return;
        inCursor_ = std::max(inCursor_, batchBase_) + lineByteTime();
        // One byte waits while another is carried out; a third has no room.
        if (lastStart_ > inCursor_) {
            ++e_.lostBytes_;
            return;
        }
        opStart_ = std::max(inCursor_, busFree_);
        lastStart_ = opStart_;
        busFree_ = opStart_;
        if (mode_ == Mode::Data) {
            if (escapePending_) {
                escapePending_ = false;
                if (byte == b::ModeCommand) {
                    dataByte(byte);
                    return;
                }
                mode_ = Mode::Command;
                commandByte(byte);
                return;
            }
            if (byte == b::ModeCommand) {
                escapePending_ = true;
                return;
            }
            dataByte(byte);
            return;
        }
        commandByte(byte);
    }

    // Answer bytes due by `now` go out; returns when the next one is due.
    std::optional<Clock::time_point> nextDue() const {
        if (out_.empty()) return std::nullopt;
        return out_.front().due;
    }
    void flush(int fd) {
        const auto now = Clock::now();
        std::array<uint8_t, 256> buf{};
        size_t n = 0;
        while (!out_.empty() && n < buf.size() && (!e_.options_.pace || out_.front().due <= now)) {
            buf[n++] = out_.front().byte;
            out_.pop_front();
        }
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buf.data() + done, n - done);
            if (w > 0) {
                done += static_cast<size_t>(w);
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else {
                // The pty is full or gone: keep the rest for later.
                for (size_t i = n; i > done; --i)
                    out_.push_front({buf[i - 1], now});
                return;
            }
        }
    }
    void dropOutput() { out_.clear(); }

private:
    enum class Mode { Command, Data };
    struct Out {
        uint8_t byte;
        Clock::time_point due;
    };

    const b::BusTimes& times() const {
        return busSpeed_ == b::SpeedOverdrive ? b::OverdriveBusTimes : b::StandardBusTimes;
    }

    void setBusSpeed(uint8_t bits) {
        busSpeed_ = bits;
        e_.bus_.setSpeed(bits == b::SpeedOverdrive ? Speed::Overdrive : Speed::Standard);
    }

    void answer(uint8_t byte, int64_t busNs) {
        busFree_ = opStart_ + Nanos(busNs);
        outCursor_ = std::max(outCursor_, busFree_) + lineByteTime();
        out_.push_back({byte, outCursor_});
    }

    void dataByte(uint8_t byte) {
        if (accelerator_) {
            searchByte(byte);
            return;
        }
        const int r = e_.bus_.touchByte(byte);
        answer(r < 0 ? 0xFF : static_cast<uint8_t>(r), times().byte);
    }

    // Four search positions per byte: r (chosen direction) in the odd bits going in; the
    // discrepancy flag and the direction taken coming back.
    void searchByte(uint8_t byte) {
        uint8_t result = 0;
        for (int j = 0; j < 4; ++j) {
            const bool preferred = (byte >> (2 * j + 1)) & 1;
            bool d = true, taken = true;
            if (searchBytes_ == 8 && brokenPass_) searchError_ = true;
            if (!searchError_) {
                const TripletResult t = e_.bus_.triplet(preferred);
                if (!t.ok || (t.idBit && t.cmpBit)) {
                    searchError_ = true; // nobody answered: ones from here on
                } else {
                    d = t.idBit == t.cmpBit;
                    taken = t.direction;
                }
            }
            if (d) result |= static_cast<uint8_t>(1 << (2 * j));
            if (taken) result |= static_cast<uint8_t>(1 << (2 * j + 1));
        }
        if (++searchBytes_ == 16) ++e_.searchPasses_;
        answer(result, times().searchByte);
    }

    void commandByte(uint8_t cmd) {
        if (calibrationPending_) {
            // The first byte after power-up or a break only times the host's bit rate.
            calibrationPending_ = false;
            return;
        }
        if (cmd == b::ModeData) {
            mode_ = Mode::Data;
            return;
        }
        if ((cmd & 0x80) == 0) {
            configByte(cmd);
            return;
        }
        if ((cmd & 1) == 0) return; // not a command
        const uint8_t speed = cmd & b::SpeedMask;
        switch (cmd & b::FunctionMask) {
        case b::FunctionBit: {
            if (speed != busSpeed_) setBusSpeed(speed);
            const int r = e_.bus_.touchBit(cmd & b::CmdBitOne);
            answer(static_cast<uint8_t>((cmd & 0x9C) | (r > 0 ? 3 : 0)), times().bit);
            return;
        }
        case b::FunctionSearch:
            if (speed != busSpeed_) setBusSpeed(speed);
            accelerator_ = cmd & 0x10;
            searchError_ = false;
            searchBytes_ = 0;
            brokenPass_ = false;
            if (accelerator_ && e_.brokenPasses_ > 0) {
                --e_.brokenPasses_;
                brokenPass_ = true;
            }
            return;
        case b::FunctionReset: {
            if (speed != busSpeed_) setBusSpeed(speed);
            ++e_.resets_;
            uint8_t code = b::ResetNoPresence;
            switch (e_.bus_.reset()) {
            case ResetResult::Presence:
                code = b::ResetPresence;
                break;
            case ResetResult::Short:
                code = b::ResetShort;
                break;
            default:
                break;
            }
            answer(static_cast<uint8_t>(b::ResetAnswerBase | code), times().reset);
            return;
        }
        default: // pulse commands: no strong pull-up or programming voltage here
            if (cmd == 0xF1) return;
            answer(static_cast<uint8_t>(cmd & 0xFC), 0);
            return;
        }
    }

    void configByte(uint8_t cmd) {
        if ((cmd & 1) == 0) return;
        const uint8_t param = (cmd >> 4) & 7;
        if (param == 0) { // read
            const uint8_t which = (cmd >> 1) & 7;
            answer(static_cast<uint8_t>((params_[which] & 7) << 1), 0);
            return;
        }
        const uint8_t value = (cmd >> 1) & 7;
        params_[param] = value;
        if (param == b::ParamBaud) {
            const int rate = b::baudOf(value);
            e_.adapterBaud_ = rate;
            // Beyond what the line carries nothing gets through until the next break.
            if (rate > e_.options_.maxBaud) {
                lineDead_ = true;
                return;
            }
        }
        answer(static_cast<uint8_t>(cmd & 0xFE), 0);
    }

    Ds2480bEmulator& e_;
    Mode mode_ = Mode::Command;
    bool calibrationPending_ = true;
    bool escapePending_ = false;
    bool accelerator_ = false;
    bool searchError_ = false;
    bool brokenPass_ = false;
    int searchBytes_ = 0;
    int hostBaud_ = 0;
    bool lineDead_ = false;
    uint8_t busSpeed_ = 0xFF;
    std::array<uint8_t, 8> params_{};
    // The chip's timeline: when the last byte came in, its answer went out, the 1-Wire side
    // is free, the current and the last byte were started, and the batch began.
    Clock::time_point inCursor_{}, outCursor_{}, busFree_{}, opStart_{}, lastStart_{}, batchBase_{};
    std::deque<Out> out_;
};

Ds2480bEmulator::Ds2480bEmulator(Link& bus) : Ds2480bEmulator(bus, Options{}) {}
Ds2480bEmulator::Ds2480bEmulator(Link& bus, Options options) : bus_(bus), options_(options) {}
Ds2480bEmulator::~Ds2480bEmulator() {
    stop();
}

bool Ds2480bEmulator::start() {
    if (thread_.joinable()) return true;
    if (!fw::test::openRawPty(master_, slave_, slavePath_, B9600)) return false;
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        stop();
        return false;
    }
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void Ds2480bEmulator::stop() {
    if (thread_.joinable()) {
        stop_ = true;
        const char c = 's';
        if (::write(wake_[1], &c, 1) < 0) {
        } // the wake-up pipe is full: the thread wakes anyway
        thread_.join();
    }
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

int Ds2480bEmulator::hostBaud() const {
    return fw::test::ptyHostBaud(master_);
}

void Ds2480bEmulator::signalBreak() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    breakRequested_ = true;
    const char c = 'b';
    if (::write(wake_[1], &c, 1) < 0) {
    } // the wake-up pipe is full: the thread wakes anyway
    cv_.wait_for(lock, std::chrono::seconds(1), [this] { return !breakRequested_; });
}

void Ds2480bEmulator::run() {
    State state(*this);
    state.reset();
    const auto poweredAt = Clock::now() + std::chrono::milliseconds(options_.powerUpMs);
    std::array<uint8_t, 512> buf{};
    while (!stop_) {
        int timeout = -1;
        if (const auto due = state.nextDue()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(*due - Clock::now());
            timeout = options_.pace && left.count() > 0 ? int((left.count() + 999) / 1000) : 0;
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int r = poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            char c;
            while (::read(wake_[0], &c, 1) > 0) {
            }
            std::lock_guard lock(mutex_);
            if (breakRequested_) {
                if (options_.hearsBreaks && Clock::now() >= poweredAt) {
                    // Everything the host sent before the break is lost in it.
                    while (::read(master_, buf.data(), buf.size()) > 0) {
                    }
                    state.reset();
                    ++breaks_;
                }
                breakRequested_ = false;
                cv_.notify_all();
            }
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buf.data(), buf.size());
            const auto now = Clock::now();
            if (n > 0 && now >= poweredAt) {
                state.beginBatch(now, hostBaud());
                for (ssize_t i = 0; i < n; ++i) {
                    if (stopAt_ >= 0 && bytesIn_ >= stopAt_) {
                        answering_ = false;
                        stopAt_ = -1;
                    }
                    ++bytesIn_;
                    if (answering_) state.input(buf[size_t(i)]);
                }
            }
        }
        if (!answering_) state.dropOutput();
        state.flush(master_);
    }
}

} // namespace fw::onewire
