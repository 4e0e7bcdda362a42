#pragma once
// MissionWriter: everything written to a logger that the user asks for, as synchronous
// commands on the logger in use: a new mission with its descriptions, a restart with the
// logger's own mission, the stored temperature offset and the user calibration table.
//
// Nothing reports success unless the logger reads back what was written: after a mission the
// register page is read again and compared with the register image (the clock and the
// registers the logger keeps itself aside), and the mission must be running; descriptions,
// the offset block and the calibration table are read back page by page. A logger whose
// memory was cleared but whose mission did not start says so.
//
// On the reader engine a completed register write leaves the engine reading the registers
// again (its default on a completed write), so the new mission is shown as it stands.
//
// Preconditions: the logger's registers have been read (the reader engine's checkMission, or
// readRegisters() here), so that its model is known.

#include "reader/thermochron_device.h"
#include "thermochron/description_slots.h"
#include "thermochron/results_record.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace fw {

struct WriteOutcome {
    bool ok = false;
    DeviceStatus status = DeviceStatus::Success; // the device outcome that ended a failure
    std::string message;                         // "Done", or what went wrong and what to do
    double busMicros = 0;                        // bus time the write took (when measured)
};

class MissionWriter {
public:
    using Clock = std::function<double()>; // device date-time now
    // `now` defaults to the PC's local time; the clock written is one second ahead of it.
    explicit MissionWriter(ThermochronDevice& device, Clock now = {});

    // Reads the register pages into the image and decodes them.
    DeviceStatus readRegisters();

    // Refused (nothing written) when the registers read last show a running mission.
    // Clears the logger, writes the register image of `mission` and starts it, then writes
    // `descriptions` to user memory from address 0 in 32-byte pages (none when empty), and
    // reads everything back.
    WriteOutcome program(const MissionSettings& mission, std::span<const uint8_t> descriptions);
    // The logger's own mission again (rate, unit, resolution, thresholds, rollover), started
    // now; the descriptions stay.
    WriteOutcome restart();
    // The offset block in user memory page 14 (replaces a calibration table there).
    WriteOutcome writeOffset(double offsetC);
    // The user calibration table in page 14, bytes 0 to 15 (replaces an offset block).
    WriteOutcome writeCalibration(std::span<const CalibrationPair> pairs);

    // The description bytes of `texts` (texts[0] for slot 1, ...; missing texts are empty)
    // packed by `slots`: up to the end of the last slot in use, never beyond the user memory
    // descriptions may take (DescriptionSlots::UserMemoryLimit).
    static std::vector<uint8_t> packDescriptions(const DescriptionSlots& slots,
                                                 std::span<const std::string> texts);

    // Told when the registers are written and the descriptions come next.
    std::function<void()> onStoringDescriptions;
    // Bus time source for WriteOutcome::busMicros (the simulated network's bus clock).
    std::function<double()> busTime;

private:
    WriteOutcome writeMission(const MissionSettings& mission,
                              std::span<const uint8_t> descriptions);
    DeviceStatus readPage(int page, std::span<uint8_t, 32> into);
    // Writes `bytes` from `address` page by page and reads each page back.
    WriteOutcome writeAndVerify(std::span<const uint8_t> bytes, int address,
                                const std::string& mismatchMessage);
    WriteOutcome failed(DeviceStatus status, const std::string& message) const;
    WriteOutcome done() const;

    ThermochronDevice& device_;
    Clock now_;
    double busStart_ = 0;
};

} // namespace fw
