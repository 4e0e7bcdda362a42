#pragma once
// One virtual logger on the simulated 1-Wire network: its registration number, its device
// memory, its real-time clock and the 1-Wire ROM layer (presence, search, match/skip,
// overdrive), all at the level of single time slots. The memory and control functions of
// each family live in sim_ds1921.* and sim_ds1922.*.

#include "onewire/link.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::sim {

enum class Model {
    DS1921G,
    DS1921H,
    DS1921Z,
    DS1921L_F50,
    DS1921L_F51,
    DS1921L_F52,
    DS1921L_F53,
    DS1922L,
    DS1922T,
    DS1922E,
    DS1923,
};

// "DS1921G", "DS1921L-F50", "DS1922L", "DS1923", ... (case-blind); nullopt when unknown.
std::optional<Model> modelFromName(std::string_view name);
std::string_view modelName(Model model);
bool isDs1921Family(Model model);
uint8_t familyCode(Model model); // 0x21 or 0x41

// A temperature excursion (and optional humidity) inside a profile, counted from the
// profile's origin.
struct Excursion {
    double afterHours = 0;
    double hours = 1;
    std::optional<double> temperatureC;
    std::optional<double> humidityRh;
};

// What the logger's sensor sees over time: a daily wave, a little deterministic noise and
// excursions.
struct Profile {
    double baseC = 20.0;
    double amplitudeC = 0.0;
    double periodHours = 24.0;
    double noiseC = 0.0;
    double humidityRh = 45.0;
    double humidityAmplitudeRh = 0.0;
    uint32_t seed = 1;
    int64_t origin = 0; // naive seconds the excursions and the wave count from
    std::vector<Excursion> excursions;

    double temperatureAt(int64_t t) const;
    double humidityAt(int64_t t) const;
};

struct LoggerFaults {
    int crcErrorOnRead = 0;   // the n-th page read (1-based) sends a wrong CRC; 0: never
    int crcErrorRepeat = 1;   // ... and so do the following (repeat - 1) page reads
    int vanishAfterReads = 0; // after n page reads the logger leaves the bus halfway through
                              // the next one and answers no presence any more; 0: never
    bool deadBattery = false; // clock stopped, no sampling, data corrupted on every read
};

// A mission to put into a logger's memory as if the logger had recorded it.
struct MissionSetup {
    int64_t start = 0;           // logger time of the first sample
    int rateSeconds = 600;       // DS1921: a multiple of 60
    bool rateInSeconds = false;  // DS1922/DS1923: program the rate in seconds (EHSS)
    int startDelayMinutes = 0;   // only for a mission still waiting to start
    bool highResolution = false; // DS1922/DS1923: 16-bit temperature samples
    bool humidityHighResolution = false;
    bool logTemperature = true;
    bool logHumidity = true; // DS1923 only
    bool rollover = false;
    bool startOnAlarm = false; // DS1922/DS1923 (SUTA)
    bool running = true;
    int samples = -1; // a stopped mission: how many samples it took (default: the list)
    std::optional<double> lowLimitC, highLimitC;
    std::optional<double> humidityLowRh, humidityHighRh;
    std::vector<double> temperaturesC; // recorded samples, oldest first; the profile goes on
    std::vector<double> humiditiesRh;  // after them
};

class SimLogger {
public:
    // Registration number, family code first and CRC last.
    SimLogger(Model model, const std::array<uint8_t, 8>& rom, size_t memorySize);
    virtual ~SimLogger();
    SimLogger(const SimLogger&) = delete;
    SimLogger& operator=(const SimLogger&) = delete;

    static std::unique_ptr<SimLogger> create(Model model, const std::array<uint8_t, 8>& rom);
    // A registration number for the model with a valid CRC-8, serial derived from `serial`
    // (for DS1921 variants the model bits sit in bytes 5 and 6).
    static std::array<uint8_t, 8> makeRom(Model model, uint32_t serial);

    Model model() const { return model_; }
    uint8_t family() const { return rom_[0]; }
    const std::array<uint8_t, 8>& rom() const { return rom_; }
    const std::string& registrationText() const { return registration_; }

    // The whole device memory (DS1921 0x0000-0x1FFF, DS1922/DS1923 0x0000-0x2FFF) as the
    // logger holds it now; tests may change it.
    std::span<const uint8_t> memory() const { return memory_; }
    std::span<uint8_t> memoryForTest() { return memory_; }

    LoggerFaults& faults() { return faults_; }
    Profile& profile() { return profile_; }

    // The logger's clock (naive seconds) as of the last synchronisation.
    double clock() const { return loggerNow_; }
    bool oscillatorRunning() const { return oscRunning_; }
    virtual bool missionInProgress() const = 0;
    // A DS1922/DS1923 that was asked to convert while its oscillator stood still.
    bool unusable() const { return unusable_; }
    bool vanished() const { return vanished_; }
    void revive() {
        vanished_ = false;
        vanishNext_ = false;
    }
    int pageReads() const { return pageReads_; }
    // ROM commands this logger received since it was made: Search ROM (and the steps of the
    // searches it took part in, up to where it dropped out), and Match ROM at either speed.
    long searchRoms() const { return searchRoms_; }
    long searchSteps() const { return searchSteps_; }
    long matchRoms() const { return matchRoms_; }
    bool overdrive() const { return overdrive_; }

    // Text at the start of user memory page 0.
    void writeDescription(std::string_view text);

    // Records a mission as if it had been programmed and run; afterwards the logger's clock
    // reads `clockNow`. Returns an error text, empty on success.
    virtual std::string recordMission(const MissionSetup& setup, int64_t clockNow) = 0;

    // --- Used by the network -----------------------------------------------------------
    // Brings clock, mission and registers up to network time `netNow`.
    void syncTo(double netNow);
    // Sets the logger's clock to `loggerTime` at network time `netNow` (oscillator on).
    void setClock(double loggerTime, double netNow);
    // Reset pulse at the link speed; true when the logger answers with a presence pulse.
    bool busReset(onewire::Speed speed);
    // One time slot at the link speed: the bit the logger drives (1: leaves the line
    // high), then what the line showed.
    bool slotDrive(onewire::Speed speed);
    void slotObserve(onewire::Speed speed, bool line);
    bool takesPart(onewire::Speed speed) const;
    // Taken off the reader: the transaction is lost, the next contact starts at standard
    // speed and waits for a reset.
    void leaveBus();

protected:
    // --- Function layer, one byte at a time (implemented per family) ------------------
    virtual uint8_t functionOutput() = 0;         // the byte driven in the next 8 slots
    virtual void functionInput(uint8_t line) = 0; // what the line carried in those slots
    virtual void functionReset(int pendingBits) = 0;
    virtual bool alarmCondition() const = 0; // answers a conditional search
    virtual bool supportsResume() const { return false; }
    // Runs the mission's sampling up to logger time `t` and refreshes clock registers.
    virtual void runUntil(double t) = 0;
    virtual void refreshClockRegisters() = 0;

    // Page-read bookkeeping for fault injection: call when a page's last byte (and its CRC)
    // is about to go out; returns true when this page's CRC must be spoiled.
    bool countPageRead();
    // Call after each data byte of a read; may make the logger vanish halfway.
    void dataByteSent(int offsetInPage);
    uint8_t corruptIfDead(uint8_t value);

    // The reading for sample `index` of a mission (recorded samples first, then the
    // profile) at logger time `t`.
    double temperatureFor(int64_t t, size_t index) const {
        return index < recordedT_.size() ? recordedT_[index] : profile_.temperatureAt(t);
    }
    double humidityFor(int64_t t, size_t index) const {
        return index < recordedH_.size() ? recordedH_[index] : profile_.humidityAt(t);
    }

    // Packed-BCD clock registers: seconds, minutes, hours, [day of week,] date, month, year.
    void writeRtc(uint8_t* regs, int64_t t, bool withDayOfWeek) const;
    // The time the registers hold (invalid fields are brought into range).
    int64_t readRtc(const uint8_t* regs, bool withDayOfWeek);

    // Clock helpers for the families.
    void stopOscillator();
    void startOscillator();
    void setLoggerTime(double t); // keeps the oscillator state

    Model model_;
    std::array<uint8_t, 8> rom_;
    std::string registration_;
    std::vector<uint8_t> memory_;
    LoggerFaults faults_;
    Profile profile_;
    double netNow_ = 0;      // network time of the last synchronisation
    double loggerNow_ = 0;   // logger time of the last synchronisation
    double clockOffset_ = 0; // logger time - network time while the oscillator runs
    bool oscRunning_ = true;
    bool unusable_ = false;
    std::vector<double> recordedT_, recordedH_; // samples of a recorded mission
    uint32_t noise_ = 0x1234567;
    bool hour12_ = false; // the clock was last set in 12-hour mode
    // CENT bit as last written. A logger whose clock was set this century carries it (the
    // program sets it when it writes the clock), so a described or demo logger starts with it.
    bool century_ = true;
    int dowShift_ = 0; // day-of-week register minus the calendar's day (1 = Sunday)

private:
    enum class RomState { Idle, Command, Search, Match, ReadRom, Function };
    void romCommand(uint8_t cmd);
    bool romBit(int index) const { return (rom_[index / 8] >> (index % 8)) & 1; }

    RomState state_ = RomState::Idle;
    bool overdrive_ = false;
    bool resumeFlag_ = false;
    int bitIndex_ = 0;
    int searchPhase_ = 0;
    uint8_t shift_ = 0;
    // function layer byte assembly
    int fnBits_ = 0;
    uint8_t fnOut_ = 0xFF;
    uint8_t fnIn_ = 0;
    int pageReads_ = 0;
    long searchRoms_ = 0, searchSteps_ = 0, matchRoms_ = 0;
    int vanishPendingAt_ = -1;
    bool vanished_ = false;
    bool vanishNext_ = false;
};

} // namespace fw::sim
