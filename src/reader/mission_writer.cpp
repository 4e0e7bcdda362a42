/*
 * Writes missions, descriptions and page-14 blocks to the logger in use through its family object,
 * and checks each by reading it back. program, restart, writeOffset and writeCalibration each
 * reset busStart_, so busMicros covers only that command. program and restart go through
 * writeMission, which refuses a running mission, builds the register image from the given mission
 * with the clock one second ahead, and starts the write. It then judges the result from a fresh
 * read of the register page. Descriptions and page-14 blocks go through writeAndVerify, and every
 * outcome comes from failed() or done().
 */
#include "reader/mission_writer.h"

#include "core/date_time.h"
#include "core/translate.h"
#include "thermochron/calibration_table.h"
#include "thermochron/models.h"
#include "thermochron/offset_block.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <array>

namespace fw {

namespace {

constexpr int UserPage14 = 14;
// Page 14 starts at byte 448.
constexpr int Page14Address = UserPage14 * 32; // 0x1C0
// Device date-time counts days, so one second is 1/86400.
constexpr double OneSecond = 1.0 / 86400.0;

// "{0}" in a translated pattern replaced by `value`.
std::string fill(std::string text, const std::string& value) {
    // Only the first "{0}" is replaced.
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

} // namespace

MissionWriter::MissionWriter(ThermochronDevice& device, Clock now)
    : device_(device), now_(now ? std::move(now) : Clock([] { return double(nowLocal()); })) {}

DeviceStatus MissionWriter::readPage(int page, std::span<uint8_t, 32> into) {
    return device_.family().readPage(device_, page, into);
}

DeviceStatus MissionWriter::readRegisters() {
    // The family reads through this writer's readPage. The images are decoded only after a fully
    // successful read.
    const DeviceStatus status = device_.family().readRegisters(
        [this](int page, std::span<uint8_t, 32> into) { return readPage(page, into); },
        device_.images);
    if (status == DeviceStatus::Success) decodeRegisters(device_.images);
    return status;
}

WriteOutcome MissionWriter::failed(DeviceStatus status, const std::string& message) const {
    WriteOutcome o;
    o.status = status;
    o.message = message;
    // The bus time is measured only when busTime is set, from the busStart_ of the command in
    // progress.
    if (busTime) o.busMicros = busTime() - busStart_;
    return o;
}

WriteOutcome MissionWriter::done() const {
    WriteOutcome o;
    o.ok = true;
    o.message = translate("Done", "RSDone");
    if (busTime) o.busMicros = busTime() - busStart_;
    return o;
}

std::vector<uint8_t> MissionWriter::packDescriptions(const DescriptionSlots& slots,
                                                     std::span<const std::string> texts) {
    // The buffer is capped at UserMemoryLimit and zero-filled, so bytes no slot stores stay 0.
    const int bytes = std::min(slots.getNumberBytes(), int(DescriptionSlots::UserMemoryLimit));
    std::vector<uint8_t> buffer(size_t(bytes), 0);
    int position = 0;
    // Every slot from 1 to SlotCount is stored, and slots beyond texts get an empty text.
    for (int n = 1; n <= DescriptionSlots::SlotCount; ++n) {
        const std::string text = size_t(n - 1) < texts.size() ? texts[size_t(n - 1)] : "";
        slots.storeSlot(n, position, text, buffer);
    }
    return buffer;
}

WriteOutcome MissionWriter::program(const MissionSettings& mission,
                                    std::span<const uint8_t> descriptions) {
    busStart_ = busTime ? busTime() : 0;
    return writeMission(mission, descriptions);
}

WriteOutcome MissionWriter::restart() {
    busStart_ = busTime ? busTime() : 0;
    // The mission is taken from the images read last. It is then made to start now, with no delay
    // and no alarm start, and the empty descriptions leave user memory as it is.
    MissionSettings s = device_.family().currentMission(device_.images);
    s.setTime = true;
    s.startOnAlarm = false;
    s.missionStartDelay = 0;
    s.respondToHigh = true;
    s.respondToLow = true;
    return writeMission(s, {});
}

WriteOutcome MissionWriter::writeMission(const MissionSettings& mission,
                                         std::span<const uint8_t> descriptions) {
    ThermochronImages& images = device_.images;
    // A running mission is stopped by the user (and downloaded) first, never by a Start.
    if (device_.family().missionRunning(images.registerPage1))
        return failed(DeviceStatus::NothingDone,
                      translate("The logger is still on its mission: stop it first, then start "
                                "it again (nothing was written)",
                                "RSStillRunning"));
    // The model is taken from the images before they are rebuilt.
    const bool humidity = isHumidityModel(getType(images));
    images.mission = mission;
    DeviceStatus status;
    {
        // The image is built here for every step; completion is reported by the outcome.
        const Subscription build = device_.events.onBuildRegisterImage.divert(
            [&] { device_.family().buildMissionImage(images, now_() + OneSecond, humidity); });
        const Subscription complete = device_.events.onWriteMissionComplete.divert(nullptr);
        status = device_.startWriteMission();
    }
    // A copy of the image written, kept for comparison with the read-back.
    const std::array<uint8_t, 32> written = images.registerPage1ToWrite;

    // What the logger holds now decides the message, whatever the write returned.
    std::array<uint8_t, 32> regs{};
    // The register page is read even when the write failed.
    const DeviceStatus read = readPage(ThermochronDevice::RegisterPage, regs);
    if (read != DeviceStatus::Success) {
        // A write failure is reported in preference to the read failure.
        const DeviceStatus cause = isFailure(status) ? status : read;
        return failed(cause, fill(translate("Writing the mission failed ({0}): put the logger "
                                            "back on the reader and press Start again",
                                            "RSWriteMissionFailed"),
                                  std::string(statusMessage(cause))));
    }
    if (!device_.family().missionRunning(regs)) {
        // Not running but cleared is told apart from a write that changed nothing.
        if (device_.family().memoryCleared(regs))
            return failed(isFailure(status) ? status : DeviceStatus::NothingDone,
                          translate("The logger was cleared but did not start: put it back on "
                                    "the reader and press Start again",
                                    "RSClearedNotStarted"));
        const DeviceStatus cause = isFailure(status) ? status : DeviceStatus::NothingDone;
        return failed(cause, fill(translate("Writing the mission failed ({0}): put the logger "
                                            "back on the reader and press Start again",
                                            "RSWriteMissionFailed"),
                                  std::string(statusMessage(cause))));
    }
    // The logger runs but the write did not report success; NothingDone is reported as
    // VerifyFailed.
    if (isFailure(status) || status == DeviceStatus::NothingDone)
        return failed(status == DeviceStatus::NothingDone ? DeviceStatus::VerifyFailed : status,
                      fill(translate("Writing the mission failed ({0}): put the logger back on "
                                     "the reader and press Start again",
                                     "RSWriteMissionFailed"),
                           std::string(statusMessage(status))));
    // The family compares written and read registers and names any difference; an empty string
    // means they match.
    const std::string difference = device_.family().missionDifference(written, regs);
    if (!difference.empty())
        return failed(DeviceStatus::VerifyFailed,
                      fill(translate("The logger does not hold the mission as written ({0}): "
                                     "put it back on the reader and press Start again",
                                     "RSMissionMismatch"),
                           difference));

    if (!descriptions.empty()) {
        if (onStoringDescriptions) onStoringDescriptions();
        // Whole pages, the rest of the last one zero.
        std::vector<uint8_t> pages(descriptions.begin(), descriptions.end());
        // Rounded up to whole pages: 70 bytes become 96.
        pages.resize((pages.size() + 31) / 32 * 32, 0);
        const WriteOutcome stored = writeAndVerify(
            pages, 0,
            translate("The mission started, but the descriptions did not read back as written: "
                      "put the logger back on the reader and press Start again",
                      "RSDescriptionMismatch"));
        // The mission stays running when the descriptions fail.
        if (!stored.ok) return stored;
    }
    return done();
}

WriteOutcome MissionWriter::writeAndVerify(std::span<const uint8_t> bytes, int address,
                                           const std::string& mismatchMessage) {
    // 32-byte chunks from `address`; 96 bytes from 0 write pages 0, 1 and 2.
    for (size_t at = 0; at < bytes.size(); at += 32) {
        const int adr = address + int(at);
        const int ln = int(std::min<size_t>(32, bytes.size() - at));
        const auto chunk = bytes.subspan(at, size_t(ln));
        DeviceStatus status = device_.writePage(chunk, ln, adr);
        std::array<uint8_t, 32> back{};
        // The page holding adr is read back, and the chunk is compared from offset adr % 32.
        if (status == DeviceStatus::Success) status = readPage(adr / 32, back);
        if (status != DeviceStatus::Success)
            return failed(status,
                          mismatchMessage + " (" + std::string(statusMessage(status)) + ")");
        // Only the bytes written are compared.
        if (!std::equal(chunk.begin(), chunk.end(), back.begin() + (adr % 32)))
            return failed(DeviceStatus::VerifyFailed, mismatchMessage);
    }
    return done();
}

WriteOutcome MissionWriter::writeOffset(double offsetC) {
    busStart_ = busTime ? busTime() : 0;
    const std::array<uint8_t, 32> block = makeOffsetBlock(offsetC);
    return writeAndVerify(block, Page14Address,
                          translate("The offset did not read back as written: put the logger "
                                    "back on the reader and set it again",
                                    "RSOffsetMismatch"));
}

WriteOutcome MissionWriter::writeCalibration(std::span<const CalibrationPair> pairs) {
    busStart_ = busTime ? busTime() : 0;
    const std::array<uint8_t, 32> table = makeCalibrationTable(pairs);
    // Only the first 16 bytes of the table are written; the rest of page 14 is not touched.
    return writeAndVerify(std::span<const uint8_t>(table).first(16), Page14Address,
                          translate("The calibration did not read back as written: put the "
                                    "logger back on the reader and calibrate it again",
                                    "RSCalibrationMismatch"));
}

} // namespace fw
