/*
 * Emulates a collector unit on the master end of a pty. A worker thread started by start() reads
 * bytes through readByte and assembles 15-byte frames that begin with Esc and end with Eot. It
 * logs each frame and hands it to handle, whose reply sendOut writes back, with the banner in
 * front when asked. Pages, read counts, corruptions and the frame log sit behind mutex_ for test
 * calls from other threads, while the stop, answering, frame and write flags are atomics.
 */
#include "emulators/harvex_emulator.h"
#include "emulators/pty_line.h"

#include "core/byte_order.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace fw::test {

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr uint8_t Eot = 0x04;
constexpr std::size_t PageBytes = 528;

// Two decimal digits packed in one byte: 0x59 gives 5*10+9 = 59.
int fromBcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// The 46-character text is padded with spaces to the 52 bytes the banner takes.
std::vector<uint8_t> bannerBytes() {
    std::string text = "Blockstore ready, card 2 MB, firmware emulated";
    text.resize(52, ' ');
    return {text.begin(), text.end()};
}

} // namespace

HarvexEmulator::HarvexEmulator() : HarvexEmulator(Options{}) {}
HarvexEmulator::HarvexEmulator(Options options) : options_(options) {
    // A clock of 0 means the host's local time at construction.
    if (options_.clock == 0) options_.clock = nowLocal();
}
HarvexEmulator::~HarvexEmulator() {
    stop();
}

bool HarvexEmulator::start() {
    // A second start() while the thread runs keeps the existing pty and thread.
    if (thread_.joinable()) return true;
    if (!openRawPty(master_, slave_, slavePath_)) return false;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void HarvexEmulator::stop() {
    // The thread is joined before the descriptors close, since run reads and writes master_; a
    // second call finds both at -1 and closes nothing.
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    for (int* fd : {&master_, &slave_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

int HarvexEmulator::hostBaud() const {
    return ptyHostBaud(master_);
}

void HarvexEmulator::setPage(int page, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    Page p{};
    // Shorter input leaves the tail zero, longer input is cut at 528 bytes, and an existing page
    // is replaced whole.
    std::copy_n(bytes.begin(), std::min(bytes.size(), PageBytes), p.begin());
    pages_[page] = p;
}

HarvexEmulator::Page HarvexEmulator::page(int page) const {
    std::lock_guard lock(mutex_);
    const auto it = pages_.find(page);
    // A page never set reads as all zeros.
    return it == pages_.end() ? Page{} : it->second;
}

void HarvexEmulator::loadMissions(const std::vector<std::vector<uint8_t>>& missions) {
    int next = 1;
    for (const auto& m : missions) {
        // Each mission fills consecutive pages, with a partial last page zero-padded. Missions of
        // 1000 and 528 bytes take pages 1-2 and 3, leaving next at 4, and an empty mission takes
        // no page.
        for (std::size_t at = 0; at < m.size(); at += PageBytes)
            setPage(next++,
                    std::span<const uint8_t>(m).subspan(at, std::min(PageBytes, m.size() - at)));
    }
    // Page 0 is the index: little-endian words for the first mission page, the first free page,
    // the value 100 and the mission count, plus two fixed bytes.
    Page index{};
    le::put16(index, 0, 1);
    le::put16(index, 2, uint16_t(next));
    le::put16(index, 4, 100);
    le::put16(index, 6, uint16_t(missions.size()));
    index[102] = 0x13;
    index[103] = 0x1A;
    setPage(0, index);
}

void HarvexEmulator::corrupt(int page, std::vector<int> bytes, int reads) {
    std::lock_guard lock(mutex_);
    // A new call for the same page replaces its pending corruption.
    corruptions_[page] = {std::move(bytes), reads};
}

int HarvexEmulator::pageReads(int page) const {
    std::lock_guard lock(mutex_);
    const auto it = reads_.find(page);
    return it == reads_.end() ? 0 : it->second;
}

bool HarvexEmulator::waitForFrames(long count, int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 5 ms; frames dropped while answering is off are never counted.
    while (framesHeard_ < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string HarvexEmulator::letters() const {
    std::lock_guard lock(mutex_);
    std::string s;
    for (const auto& f : frames_)
        s += char(f[1]);
    return s;
}

std::vector<std::array<uint8_t, 15>> HarvexEmulator::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

// One byte from the line (-1 when none came in time, -2 when stopping). Bytes sent at another
// rate than the unit's are noise: they come back as 0xFF garbage.
int HarvexEmulator::readByte(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stop_) {
        if (pending_.empty()) {
            pollfd fd{master_, POLLIN, 0};
            // The 20 ms poll bounds each pass so stop_ and the deadline get checked on a silent
            // line; the master is non-blocking, so the read returns at once after a timed-out
            // poll.
            poll(&fd, 1, 20);
            // Paced: take in what a line carries in a few milliseconds at most.
            std::array<uint8_t, 512> buf{};
            // At 19200 baud pacing reads 19200/10/200+1 = 10 bytes, about 5 ms of line at 10 bits
            // per byte.
            const std::size_t want =
                options_.pace ? std::size_t(options_.baud / 10 / 200 + 1) : buf.size();
            const ssize_t n = ::read(master_, buf.data(), want);
            if (n > 0) {
                // With a different host rate every byte becomes 0xFF, so run never finds an Esc
                // and nothing is answered.
                const bool noise = hostBaud() != options_.baud;
                for (ssize_t i = 0; i < n; ++i)
                    pending_.push_back(noise ? 0xFF : buf[std::size_t(i)]);
                // The sleep is the bytes' line time: 10 bytes at 19200 baud give 100,000,000/19200
                // ≈ 5208 µs.
                if (options_.pace)
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(n * 10'000'000L / options_.baud));
            }
        }
        if (!pending_.empty()) {
            const int b = pending_.front();
            pending_.erase(pending_.begin());
            return b;
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
    }
    // -2 differs from -1 so run leaves its loop instead of waiting for another Esc.
    return -2;
}

bool HarvexEmulator::takeData(std::vector<uint8_t>& into, std::size_t n) {
    into.clear();
    while (into.size() < n) {
        // Each byte gets 2000 ms; on timeout or stop false makes the caller send no reply.
        const int b = readByte(2000);
        if (b < 0) return false;
        into.push_back(uint8_t(b));
    }
    return true;
}

void HarvexEmulator::sendOut(std::span<const uint8_t> bytes) {
    // Pacing sends 32-byte chunks and sleeps their line time, about 16.7 ms at 19200 baud.
    const std::size_t chunk = options_.pace ? 32 : bytes.size();
    for (std::size_t at = 0; at < bytes.size() && !stop_;) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        std::size_t done = 0;
        while (done < n && !stop_) {
            // A full buffer (EAGAIN), an interrupt or a zero write retries after 1 ms; any other
            // error abandons the rest.
            const ssize_t w = ::write(master_, bytes.data() + at + done, n - done);
            if (w > 0) {
                done += std::size_t(w);
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        at += n;
        if (options_.pace)
            std::this_thread::sleep_for(
                std::chrono::microseconds(long(n) * 10'000'000L / options_.baud));
    }
}

void HarvexEmulator::handle(const std::array<uint8_t, 15>& frame, std::vector<uint8_t>& reply) {
    const uint8_t letter = frame[1];
    const uint8_t* p = frame.data() + 2;
    // After a version query the page numbers come high byte first.
    const bool newMode = letters().find('M') != std::string::npos;
    // Bytes 0x01 0x02 give page 513 before a version query and 258 after.
    const int pageNumber = newMode ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    // HH:MM:SS CR LF DD-MM-YY CR LF is exactly 20 characters, so the terminator is not sent; an
    // undecodable clock prints as a default CivilDateTime.
    auto clockText = [&] {
        const auto c = decodeDateTime(options_.clock).value_or(CivilDateTime{});
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d\r\n%02d-%02d-%02d\r\n", c.hour, c.minute,
                      c.second, c.day, c.month, c.year % 100);
        reply.insert(reply.end(), text, text + 20);
    };
    switch (letter) {
    case 'M':
        reply.insert(reply.end(), {'V', 'e', 'r', uint8_t('0' + options_.version)});
        break;
    case 'H': {
        // page() takes mutex_ itself, so it runs before the lock; it returns a copy, so corruption
        // never reaches the stored page.
        Page page = this->page(pageNumber);
        std::lock_guard lock(mutex_);
        const int reading = reads_[pageNumber]++;
        auto it = corruptions_.find(pageNumber);
        if (it != corruptions_.end() && it->second.reads > 0) {
            --it->second.reads;
            for (int i : it->second.bytes)
                page[std::size_t(i)] ^= uint8_t(0x11 * (reading % 15 + 1));
        }
        reply.insert(reply.end(), page.begin(), page.end());
        reply.insert(reply.end(), {0x0D, 0x0A});
        break;
    }
    case 'I': {
        std::vector<uint8_t> data;
        // The 528 data bytes are consumed even for a refused write; if they do not arrive the
        // reply stays empty.
        if (!takeData(data, PageBytes)) return;
        if (options_.writeReply == WriteReply::Refuse) {
            reply.push_back(0x04);
            break;
        }
        if (options_.writeReply == WriteReply::Split) {
            // Asks for the data, takes it again and only then says it is written.
            std::vector<uint8_t> ask{0x02};
            if (options_.banner) {
                // run adds the banner only to the final reply, so this mid-exchange 0x02 gets its
                // own.
                ask = bannerBytes();
                ask.push_back(0x02);
            }
            sendOut(ask);
            if (!takeData(data, PageBytes)) return;
            // Only the second copy of the data is stored.
            setPage(pageNumber, data);
            ++writes_;
            reply.push_back(0x03);
            break;
        }
        setPage(pageNumber, data);
        ++writes_;
        reply.insert(reply.end(), {0x02, 0x03});
        break;
    }
    case 'E':
        clockText();
        break;
    case 'F': {
        // Frame bytes 2-8 hold BCD seconds, minutes, hours, day, month, an unused byte and the
        // year after 2000; the clock changes only if these encode, and the clock text is answered
        // either way.
        const auto t = encodeDateTime({2000 + fromBcd(p[6]), fromBcd(p[4]), fromBcd(p[3]),
                                       fromBcd(p[2]), fromBcd(p[1]), fromBcd(p[0]), 0});
        if (t) options_.clock = *t;
        clockText();
        break;
    }
    case 'G':
        reply.insert(reply.end(), {0x30, 0x0D, 0x0A});
        break;
    case 'K': {
        std::lock_guard lock(mutex_);
        pages_.clear();
        break;
    }
    default: // 'A'-'D' start-up lines and 'N' settings: taken, not answered
        break;
    }
}

void HarvexEmulator::run() {
    while (!stop_) {
        const int b = readByte(50);
        if (b == -2) break;
        // Bytes outside a frame, noise included, are skipped until an Esc.
        if (b != Esc) continue;
        std::array<uint8_t, 15> frame{};
        frame[0] = Esc;
        bool whole = true;
        for (std::size_t i = 1; i < frame.size() && whole; ++i) {
            const int c = readByte(500);
            if (c < 0)
                whole = false;
            else
                frame[i] = uint8_t(c);
        }
        // While answering is off, frames are neither logged nor counted.
        if (!whole || frame[14] != Eot || !answering_) continue;
        {
            // The frame is logged before framesHeard_ rises, so a waiter that sees the count finds
            // it in frames().
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
        }
        ++framesHeard_;
        std::vector<uint8_t> reply;
        handle(frame, reply);
        if (reply.empty()) continue;
        if (options_.banner) {
            auto withBanner = bannerBytes();
            withBanner.insert(withBanner.end(), reply.begin(), reply.end());
            reply = std::move(withBanner);
        }
        sendOut(reply);
    }
}

std::vector<uint8_t> collectorMissionPages(const std::array<uint8_t, 8>& rom,
                                           std::span<const uint8_t> memory,
                                           std::array<uint8_t, 7> clockBcd) {
    // Family 0x41 takes 17 pages (8976 bytes), any other family 6 (3168 bytes); unfilled bytes
    // stay zero.
    const bool large = rom[0] == 0x41;
    std::vector<uint8_t> pages(PageBytes * (large ? 17 : 6), 0);
    std::copy(rom.begin(), rom.end(), pages.begin());
    std::copy(clockBcd.begin(), clockBcd.end(), pages.begin() + 8);
    auto put = [&](std::size_t at, std::size_t from, std::size_t count) {
        // memory must hold at least 0x3000 bytes for family 0x41 and 0x1800 otherwise, the end of
        // the last piece copied.
        std::copy_n(memory.begin() + long(from), count, pages.begin() + long(at));
    };
    if (large) {
        put(32, 0x0000, 0x280);
        put(672, 0x1000, 0x2000);
    } else {
        // The five pieces fill bytes 32 to 2847 back to back.
        put(32, 0x0000, 0x200);
        put(544, 0x0200, 0x20);
        put(576, 0x0220, 0x60);
        put(672, 0x0800, 0x80);
        put(800, 0x1000, 0x800);
    }
    return pages;
}

} // namespace fw::test
