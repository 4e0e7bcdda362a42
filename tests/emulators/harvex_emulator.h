#pragma once
// An emulated Harvex collector on the master side of a pseudo-terminal: its memory as
// 528-byte pages, its clock, and the answers to the 15-byte command frames.
//
// It sits at one rate: frames sent at another rate (as the driver set its side of the pty)
// are heard as noise and get no answer. It can corrupt chosen bytes of chosen page reads,
// answer page writes in one piece or split (0x02 first, the final byte after the data came
// again), refuse writes, and put the 52-byte banner in front of every answer. With pacing,
// bytes are taken in and sent out at the line's rate, so what the driver writes sits in the
// pty for as long as it would on a real line. Runs on its own thread; public calls are
// thread-safe.

#include "core/date_time.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace fw::test {

class HarvexEmulator {
public:
    enum class WriteReply { Joined, Split, Refuse };
    struct Options {
        int baud = 19200;
        bool banner = false;
        bool pace = false;
        int version = 3;
        WriteReply writeReply = WriteReply::Joined;
        DeviceDateTime clock = 0; // the unit's clock (0: the computer's)
    };
    using Page = std::array<uint8_t, 528>;

    HarvexEmulator();
    explicit HarvexEmulator(Options options);
    ~HarvexEmulator();
    HarvexEmulator(const HarvexEmulator&) = delete;
    HarvexEmulator& operator=(const HarvexEmulator&) = delete;

    bool start();
    void stop();
    const std::string& devicePath() const { return slavePath_; }

    void setPage(int page, std::span<const uint8_t> bytes); // up to 528 bytes, rest 0
    Page page(int page) const;
    // Stores missions (each its pages' bytes) from page 1 on and writes the index.
    void loadMissions(const std::vector<std::vector<uint8_t>>& missions);
    // The next `reads` readings of `page` come with `bytes` (page offsets) changed, each
    // reading differently.
    void corrupt(int page, std::vector<int> bytes, int reads);
    void setAnswering(bool on) { answering_ = on; }

    int pageReads(int page) const;
    long framesHeard() const { return framesHeard_; }
    // Waits until `count` frames were heard in all (frames the unit does not answer arrive
    // after the sender has moved on); false when they were not within `timeoutMs`.
    bool waitForFrames(long count, int timeoutMs) const;
    // The letters of the frames heard, in order, and every frame whole.
    std::string letters() const;
    std::vector<std::array<uint8_t, 15>> frames() const;
    int writes() const { return writes_; }
    int hostBaud() const;

private:
    void run();
    void handle(const std::array<uint8_t, 15>& frame, std::vector<uint8_t>& reply);
    void sendOut(std::span<const uint8_t> bytes);
    // Takes n bytes of page data (blocking, at the line's pace).
    bool takeData(std::vector<uint8_t>& into, std::size_t n);
    int readByte(int timeoutMs);

    Options options_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> answering_{true};
    std::atomic<long> framesHeard_{0};
    std::atomic<int> writes_{0};
    mutable std::mutex mutex_;
    std::map<int, Page> pages_;
    std::map<int, int> reads_;
    struct Corruption {
        std::vector<int> bytes;
        int reads = 0;
    };
    std::map<int, Corruption> corruptions_;
    std::vector<std::array<uint8_t, 15>> frames_;
    std::vector<uint8_t> pending_;
};

// The collector's pages of a logger read in the field: its registration number, the
// collector's clock as BCD, then the parts of its memory where the collector keeps them.
// `memory` is the logger's whole device memory (0x0000 on); family from rom[0].
std::vector<uint8_t> collectorMissionPages(const std::array<uint8_t, 8>& rom,
                                           std::span<const uint8_t> memory,
                                           std::array<uint8_t, 7> clockBcd);

} // namespace fw::test
