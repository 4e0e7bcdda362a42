/*
 * Drives a collector over a serial port with frames of an escape byte, a command letter, up to
 * twelve parameter bytes and an end byte, gathering each answer in answer_, which sendCommand
 * empties and receive fills until enough bytes came and the line fell quiet. open must come first;
 * queryVersion then finds a working baud rate by alternating 9600 and 19200 and sets newMode_,
 * which fixes the byte order of page numbers for later reads and writes. Pages are read until
 * PageVote has seen each byte twice alike, missions page by page, and page writes follow the
 * collector's data requests.
 */
#include "harvex/harvex_collector.h"

#include "core/byte_order.h"
#include "thermochron/device_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace fw::harvex {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t Esc = 0x1B;
constexpr uint8_t Eot = 0x04;
constexpr std::size_t MaxAnswer = 4096;
constexpr std::size_t PageAnswerTrail = 2;
constexpr std::size_t ClockAnswerSize = 20;
constexpr std::size_t MemoryStatusAnswerSize = 3; // status, CR, LF
constexpr int MemoryStatusWaitMs = 200;
constexpr std::size_t VersionAnswerSize = 4;

// Reads the ASCII digits at `at` and `at`+1 as one number, so "07" gives 7; nullopt when either is
// not a digit. The caller must keep `at`+1 inside text.
std::optional<int> twoDigits(std::span<const uint8_t> text, std::size_t at) {
    const uint8_t a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    return (a - '0') * 10 + (b - '0');
}

// A zero or negative setting means no pause at all.
void sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

std::string_view statusText(CollectorStatus status) {
    switch (status) {
    case CollectorStatus::Ok:
        return "done";
    case CollectorStatus::PortFailed:
        return "the port cannot be opened";
    case CollectorStatus::NoAnswer:
        return "no answer from the collector";
    case CollectorStatus::Inconsistent:
        return "the pages never read the same twice";
    case CollectorStatus::WriteFailed:
        return "the collector refused the write";
    case CollectorStatus::BadAnswer:
        return "the collector's answer makes no sense";
    }
    // Reached only for a value outside the listed statuses.
    return "";
}

std::array<uint8_t, FrameSize> commandFrame(char letter, std::span<const uint8_t> params) {
    // Zero-filled, so unused parameter positions stay zero; parameters past twelve are dropped and
    // byte 14 always holds the end byte.
    std::array<uint8_t, FrameSize> frame{};
    frame[0] = Esc;
    frame[1] = uint8_t(letter);
    std::copy_n(params.begin(), std::min<std::size_t>(params.size(), 12), frame.begin() + 2);
    frame[14] = Eot;
    return frame;
}

// Old mode sends the low byte first, new mode the high byte first: page 258 (0x0102) goes as
// {0x02, 0x01} in old mode and {0x01, 0x02} in new mode.
std::array<uint8_t, 2> pageNumberBytes(int page, bool newMode) {
    const auto hi = uint8_t((page >> 8) & 0xFF), lo = uint8_t(page & 0xFF);
    return newMode ? std::array<uint8_t, 2>{hi, lo} : std::array<uint8_t, 2>{lo, hi};
}

// Seconds, minutes, hours, day and month in BCD, then the weekday as a plain number, then the
// year's last two digits in BCD; only years 2000 to 2099 can be sent, since the century is
// dropped.
std::optional<std::array<uint8_t, 7>> clockParameters(DeviceDateTime when) {
    const auto c = decodeDateTime(when);
    if (!c || c->year < 2000 || c->year > 2099) return std::nullopt;
    return std::array<uint8_t, 7>{toBcd(c->second),    toBcd(c->minute), toBcd(c->hour),
                                  toBcd(c->day),       toBcd(c->month),  uint8_t(dayOfWeek(when)),
                                  toBcd(c->year % 100)};
}

// An answer longer than three bytes that starts with "Blo" carries a banner of BannerSize bytes
// before its payload; every parser and receive's length check start after it.
std::size_t bannerOffset(std::span<const uint8_t> answer) {
    if (answer.size() > 3 && answer[0] == 'B' && answer[1] == 'l' && answer[2] == 'o')
        return BannerSize;
    return 0;
}

// Needs ClockAnswerSize bytes after any banner: hh:mm:ss at positions 0 to 7, then dd-mm-yy at 10
// to 17, with positions 8 and 9 unchecked. The year is 2000 plus its two digits, and the date and
// time must both be valid.
std::optional<DeviceDateTime> parseClockAnswer(std::span<const uint8_t> answer) {
    const std::size_t at = bannerOffset(answer);
    if (answer.size() < at + ClockAnswerSize) return std::nullopt;
    const auto text = answer.subspan(at, ClockAnswerSize);
    if (text[2] != ':' || text[5] != ':' || text[12] != '-' || text[15] != '-') return std::nullopt;
    const auto h = twoDigits(text, 0), n = twoDigits(text, 3), s = twoDigits(text, 6);
    const auto d = twoDigits(text, 10), m = twoDigits(text, 13), y = twoDigits(text, 16);
    if (!h || !n || !s || !d || !m || !y) return std::nullopt;
    if (!isValidDate(2000 + *y, *m, *d) || !isValidTime(*h, *n, *s, 0)) return std::nullopt;
    return encodeDateTime({2000 + *y, *m, *d, *h, *n, *s, 0});
}

std::optional<WriteAnswer> interpretWriteAnswer(std::span<const uint8_t> answer) {
    // The final byte may come in the same read as the data request: look at every byte.
    const std::size_t at = bannerOffset(answer);
    bool dataRequest = false;
    // The first 0x03 or 0x04 met decides; 0x02 gives SendData only when neither of those is
    // present, and bytes with none of them give nullopt so the caller keeps waiting.
    for (std::size_t i = at; i < answer.size(); ++i) {
        if (answer[i] == 0x03) return WriteAnswer::Written;
        if (answer[i] == 0x04) return WriteAnswer::Failed;
        if (answer[i] == 0x02) dataRequest = true;
    }
    if (dataRequest) return WriteAnswer::SendData;
    return std::nullopt;
}

// Clears every vote, so the next take counts as a first reading.
void PageVote::reset() {
    previous_ = {};
    good_ = {};
    confirmed_ = {};
    readings_ = 0;
}

// A byte is confirmed once two readings in a row agree on it and is skipped afterwards; true once
// every byte is confirmed, so two readings are the least. E.g. readings 1 and 2 differ only at
// byte 5: reading 2 confirms all others, and reading 3 returns true when its byte 5 equals reading
// 2's.
bool PageVote::take(std::span<const uint8_t, PageSize> reading) {
    bool all = true;
    for (std::size_t i = 0; i < PageSize; ++i) {
        if (confirmed_[i]) continue;
        if (readings_ > 0 && reading[i] == previous_[i]) {
            good_[i] = reading[i];
            confirmed_[i] = true;
        } else {
            previous_[i] = reading[i];
            all = false;
        }
    }
    ++readings_;
    return all;
}

// Four little-endian 16-bit fields at offsets 0, 2, 4 and 6; a first page of 0 is taken as 1.
IndexPage IndexPage::parse(std::span<const uint8_t, PageSize> page) {
    IndexPage index;
    index.firstPage = le::u16(page, 0);
    if (index.firstPage == 0) index.firstPage = 1;
    index.nextFreePage = le::u16(page, 2);
    index.odometerBase = le::u16(page, 4);
    index.missions = le::u16(page, 6);
    return index;
}

// Bytes 0 and 2 set to 1 make parse see first page 1, next free page 1 and no missions.
Page emptyIndexPage() {
    Page page{};
    page[0] = 1;
    page[2] = 1;
    page[102] = 0x13;
    page[103] = 0x1A;
    return page;
}

// Next free page 1 and the odometer at offset 4, while the first page stays 0, which parse reads
// as 1. With keepListed, the mission count goes to offset 6 and firstPage plus SmallMissionPages
// to offset 106.
Page clearedIndexPage(int odometer, bool keepListed, int missions, int firstPage) {
    Page page{};
    page[2] = 1;
    le::put16(page, 4, uint16_t(odometer));
    page[102] = 0x13;
    page[103] = 0x1A;
    if (keepListed) {
        le::put16(page, 6, uint16_t(missions));
        le::put16(page, 106, uint16_t(firstPage + SmallMissionPages));
    }
    return page;
}

HarvexCollector::HarvexCollector(CollectorTiming timing) : timing_(timing) {}

// Hands each progress code to the trace callback when one is set; the codes have no other effect.
void HarvexCollector::step(std::string_view code) const {
    if (trace_) trace_(code);
}

// Always starts at 19200 baud in old mode, dropping whatever an earlier queryVersion found; a port
// that opens but refuses the baud rate is closed again.
CollectorStatus HarvexCollector::open(const std::string& devicePath) {
    step("7");
    path_ = devicePath;
    baud_ = 19200;
    newMode_ = false;
    if (port_.open(devicePath) != serial::SerialOk || port_.setBaud(baud_) != serial::SerialOk) {
        port_.close();
        return CollectorStatus::PortFailed;
    }
    return CollectorStatus::Ok;
}

void HarvexCollector::close() {
    port_.close();
}

// Reopens at the remembered path and the current baud_, as needed after queryVersion closed the
// port; false when open never supplied a path.
bool HarvexCollector::ensureOpen() {
    step("20");
    if (port_.isOpen()) return true;
    if (path_.empty()) return false;
    if (port_.open(path_) != serial::SerialOk || port_.setBaud(baud_) != serial::SerialOk) {
        port_.close();
        return false;
    }
    return true;
}

bool HarvexCollector::send(std::span<const uint8_t> bytes) {
    // A write waits at most answerTimeoutMs.
    return port_.write(bytes, timing_.answerTimeoutMs) == serial::SerialOk;
}

bool HarvexCollector::sendCommand(char letter, std::span<const uint8_t> params) {
    step("27.1");
    // Each command's answer starts empty, so receive and the parsers see only this command's
    // bytes.
    answer_.clear();
    if (!ensureOpen()) return false;
    // Only what came in before is stale; bytes of the previous command may still be on their
    // way out and must not be thrown away.
    port_.flushInput();
    step("27.4");
    const auto frame = commandFrame(letter, params);
    return send(frame);
}

// Appends to answer_ until it holds `need` bytes past any banner and a read then came back short
// of the room, meaning the line was quiet for idleGapMs; at the deadline it reports whether enough
// arrived, and a read error gives false. E.g. need 20 with no banner: 12 bytes then silence keep
// it reading, and 8 more make 20 and return true.
bool HarvexCollector::receive(std::size_t need, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::array<uint8_t, MaxAnswer> buf{};
    for (;;) {
        // The space left before answer_ reaches MaxAnswer; at zero no read is made.
        const std::size_t room = MaxAnswer - std::min(answer_.size(), MaxAnswer);
        // Returns once the line has been quiet for the idle gap (or the buffer is full).
        const int n =
            room == 0 ? 0 : port_.read(std::span<uint8_t>(buf.data(), room), timing_.idleGapMs);
        if (n < 0) return false;
        answer_.insert(answer_.end(), buf.begin(), buf.begin() + n);
        // Complete once long enough and the line has then been quiet: a read that came back
        // short has waited out the gap already (a line that never goes quiet ends at the
        // deadline all the same).
        const bool longEnough = answer_.size() >= bannerOffset(answer_) + need;
        if (longEnough && (room == 0 || n < int(room))) return true;
        if (Clock::now() >= deadline) return longEnough;
    }
}

// Sends 'M' and waits versionRetryMs for four bytes past any banner; on failure it closes the port
// and swaps between 9600 and 19200 baud so that ensureOpen reopens at the other rate, for
// versionRetries plus one tries in all. Success sets newMode_ and returns the fourth byte as a
// digit, so '3' gives 3.
std::optional<int> HarvexCollector::queryVersion() {
    step("4");
    newMode_ = false;
    attempts_ = 0;
    for (;;) {
        step("4.1");
        if (sendCommand('M')) {
            step("4.2");
            if (receive(VersionAnswerSize, timing_.versionRetryMs)) {
                step("21.A");
                newMode_ = true;
                return answer_[bannerOffset(answer_) + 3] - '0';
            }
        }
        if (attempts_ >= timing_.versionRetries) return std::nullopt;
        ++attempts_;
        port_.close();
        baud_ = baud_ == 9600 ? 19200 : 9600;
    }
}

// Reads the page up to maxReadsPerPage times, voting byte by byte; `readings`, when given, ends as
// the number of reads made. A failed send or a missing answer ends at once, and running out of
// reads returns Inconsistent after out is set from the vote.
CollectorStatus HarvexCollector::readPage(int page, Page& out, int* readings) {
    step("5");
    PageVote vote;
    const auto number = pageNumberBytes(page, newMode_);
    for (int i = 0; i < timing_.maxReadsPerPage; ++i) {
        if (readings) *readings = i + 1;
        step("5.1");
        if (!sendCommand('H', number)) return CollectorStatus::PortFailed;
        step("5.2");
        // Waits for the page plus its two trailing bytes, past any banner.
        if (!receive(PageSize + PageAnswerTrail, timing_.answerTimeoutMs))
            return CollectorStatus::NoAnswer;
        step("21.7");
        // The page proper starts after the banner, when there is one.
        const std::size_t at = bannerOffset(answer_);
        if (vote.take(std::span<const uint8_t, PageSize>(answer_.data() + at, PageSize))) {
            out = vote.page();
            return CollectorStatus::Ok;
        }
    }
    out = vote.page();
    return CollectorStatus::Inconsistent;
}

// The first page's first byte is the family code: FamilyLarge means LargeMissionPages pages,
// FamilySmall means SmallMissionPages, and any other asks askType; with no askType or on Abandon,
// the whole first page is kept and BadAnswer returned. The following pages are read in order and
// appended, and a failure returns at once with the bytes read so far.
CollectorStatus HarvexCollector::readMission(int startPage, MissionPages& out,
                                             const TypeQuestion& askType) {
    step("27");
    out = {};
    out.startPage = startPage;
    Page page{};
    const CollectorStatus first = readPage(startPage, page);
    if (first != CollectorStatus::Ok) {
        // The size still follows from the family code when that byte read true.
        out.large = page[0] == FamilyLarge;
        // Only the first eight bytes are kept when the first page could not be read.
        out.bytes.assign(page.begin(), page.begin() + 8);
        return first;
    }
    step("21.9");
    if (page[0] == FamilyLarge) {
        out.large = true;
    } else if (page[0] != FamilySmall) {
        const TypeChoice choice = askType ? askType(page[0]) : TypeChoice::Abandon;
        if (choice == TypeChoice::Abandon) {
            out.bytes.assign(page.begin(), page.end());
            return CollectorStatus::BadAnswer;
        }
        out.large = choice == TypeChoice::Large;
    }
    step("21.10");
    const int count = out.large ? LargeMissionPages : SmallMissionPages;
    out.bytes.reserve(std::size_t(count) * PageSize);
    out.bytes.insert(out.bytes.end(), page.begin(), page.end());
    // E.g. a small mission starting at page 10 reads pages 11 up to 10 plus SmallMissionPages
    // minus 1; any page past MaxPage stops with BadAnswer.
    for (int p = startPage + 1; p < startPage + count; ++p) {
        step("21.16");
        if (p > MaxPage) return CollectorStatus::BadAnswer;
        const CollectorStatus s = readPage(p, page);
        if (s != CollectorStatus::Ok) return s;
        out.bytes.insert(out.bytes.end(), page.begin(), page.end());
    }
    step("21.15");
    return CollectorStatus::Ok;
}

// Sends the 'I' command and the page straight after it, then reads answers: Written gives Ok,
// Failed gives WriteFailed, a data request sends the page again, and anything else keeps waiting.
// answer_ is not emptied between rounds, so seen marks how far it has been read and each verdict
// looks only at new bytes.
CollectorStatus HarvexCollector::writePage(int page, std::span<const uint8_t, PageSize> data) {
    step("8");
    step("8.2");
    if (!sendCommand('I', pageNumberBytes(page, newMode_))) return CollectorStatus::PortFailed;
    step("8.3");
    if (!send(data)) return CollectorStatus::PortFailed;
    step("21.2");
    int resends = 0;
    std::size_t seen = 0;
    for (;;) {
        // One byte more than before (counted, as every need, from the banner's end).
        const std::size_t need = seen - std::min(seen, bannerOffset(answer_)) + 1;
        // With no banner and three bytes already seen, need is 4, so receive waits for one new
        // byte; with a banner, seen includes it and is reduced by its length.
        if (!receive(need, timing_.answerTimeoutMs)) return CollectorStatus::NoAnswer;
        step("21.1");
        const auto fresh = std::span<const uint8_t>(answer_).subspan(seen);
        seen = answer_.size();
        const auto verdict = interpretWriteAnswer(fresh);
        if (verdict == WriteAnswer::Written) return CollectorStatus::Ok;
        if (verdict == WriteAnswer::Failed) return CollectorStatus::WriteFailed;
        if (verdict != WriteAnswer::SendData) {
            step("21.3");
            continue;
        }
        // The count rises before the check, so maxDataResends resends are made and the request
        // after them gives NoAnswer.
        if (++resends > timing_.maxDataResends) return CollectorStatus::NoAnswer;
        if (!send(data)) return CollectorStatus::PortFailed;
        step("21.2");
    }
}

// Waits only MemoryStatusWaitMs for status, CR and LF, and takes the first byte after any banner
// as the status.
CollectorStatus HarvexCollector::memoryStatus(uint8_t& status) {
    step("15");
    if (!sendCommand('G')) return CollectorStatus::PortFailed;
    if (!receive(MemoryStatusAnswerSize, MemoryStatusWaitMs)) return CollectorStatus::NoAnswer;
    status = answer_[bannerOffset(answer_)];
    return CollectorStatus::Ok;
}

// Ok means only that the frame was written; no answer is read.
CollectorStatus HarvexCollector::clearMemory() {
    step("14");
    return sendCommand('K') ? CollectorStatus::Ok : CollectorStatus::PortFailed;
}

CollectorStatus HarvexCollector::readClock(DeviceDateTime& out) {
    step("16");
    if (!sendCommand('E')) return CollectorStatus::PortFailed;
    if (!receive(ClockAnswerSize, timing_.answerTimeoutMs)) return CollectorStatus::NoAnswer;
    step("21.4");
    const auto t = parseClockAnswer(answer_);
    if (!t) return CollectorStatus::BadAnswer;
    step("21.5");
    out = *t;
    return CollectorStatus::Ok;
}

// Gives BadAnswer before sending when the time cannot be encoded or lies outside 2000 to 2099; on
// success out holds the clock the collector answers with, parsed as readClock parses it.
CollectorStatus HarvexCollector::setClock(DeviceDateTime when, DeviceDateTime& out) {
    step("18");
    const auto params = clockParameters(when);
    if (!params) return CollectorStatus::BadAnswer;
    step("18.4");
    if (!sendCommand('F', *params)) return CollectorStatus::PortFailed;
    if (!receive(ClockAnswerSize, timing_.answerTimeoutMs)) return CollectorStatus::NoAnswer;
    const auto t = parseClockAnswer(answer_);
    if (!t) return CollectorStatus::BadAnswer;
    out = *t;
    return CollectorStatus::Ok;
}

// Sends the four lines as commands 'A' to 'D', each cut or padded with blanks to twelve bytes,
// pausing startupLineMs between lines; no answers are read.
CollectorStatus HarvexCollector::writeStartup(const std::array<std::string, 4>& lines) {
    step("9");
    static constexpr char Letters[] = {'A', 'B', 'C', 'D'};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            step("11");
            sleepMs(timing_.startupLineMs);
        }
        std::array<uint8_t, 12> text{};
        text.fill(' ');
        std::copy_n(lines[i].begin(), std::min<std::size_t>(lines[i].size(), 12), text.begin());
        if (!sendCommand(Letters[i], text)) return CollectorStatus::PortFailed;
        step("12");
    }
    return CollectorStatus::Ok;
}

CollectorStatus HarvexCollector::writeSettings(const TimingSettings& s) {
    step("15.0");
    // The startup screen value fills the first two parameter bytes, and every value is cut to one
    // byte.
    const std::array<uint8_t, 7> params{uint8_t(s.startupScreen), uint8_t(s.startupScreen),
                                        uint8_t(s.showAlarms),    uint8_t(s.downloadCountdown),
                                        uint8_t(s.stopCountdown), uint8_t(s.startCountdown),
                                        uint8_t(s.powerDown)};
    step("15.1");
    if (!sendCommand('N', params)) return CollectorStatus::PortFailed;
    step("15.2");
    return CollectorStatus::Ok;
}

// Sends 'N' with no parameters, then reports progress in steps of 32 bytes, sleeping
// firmwareTickMs before each; e.g. a size of 100 reports 32, 64, 96 and 100. A zero size is
// refused before it could divide.
CollectorStatus HarvexCollector::startFirmware(std::size_t imageSize,
                                               const std::function<void(int)>& progress) {
    step("100.0");
    if (imageSize == 0) return CollectorStatus::BadAnswer;
    step("100.1");
    if (!sendCommand('N')) return CollectorStatus::PortFailed;
    step("15.2");
    for (std::size_t done = 0; done < imageSize;) {
        sleepMs(timing_.firmwareTickMs);
        done += 32;
        const auto percent = int(std::min<std::size_t>(done, imageSize) * 100 / imageSize);
        if (progress) progress(percent);
    }
    return CollectorStatus::Ok;
}

} // namespace fw::harvex
