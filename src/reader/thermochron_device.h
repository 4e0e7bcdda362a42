#pragma once
// ThermochronDevice: the synchronous device commands of the reader engine. The engine
// (ReaderEngine, with its timer-driven modes) derives from this class; the commands sit
// here so that they can be used and tested without the engine's state machine. Each command
// runs one short 1-Wire transaction, or a fixed sequence of them, and returns a status code:
//
//     1    done
//     0    nothing was done (startMissionDirect on a DS1921; startWriteMission when the
//          memory did not read back as cleared)
//    -1    the logger did not answer or is no longer there; a DS1922 whose mission still runs
//          after a stop command
//    -55   the first register-write step of startWriteMission failed (whatever the write
//          returned)
//    -200  no session could be opened
//    other negative: codes of the session layer (one_wire_session.h) passed up
//
// Transaction frame: a command opens a session (closing any open one first), fires
// onLedState(true) before and onLedState(false) after its transaction and ends the session;
// forceConversion leaves its session open, findFirstThermochron and startWriteMission use the
// frames of the operations they call.
//
// DS1922/DS1923 loggers stop their real-time clock when bit 0 (EOSC) of the RTC control
// register 0x212 is 0, and a conversion with the clock stopped can leave the logger unusable.
// The clear sequence writes 0 there; so clearMemory starts the clock again before it returns,
// the register image of a mission write always has EOSC set, and forceConversion starts a
// stopped clock before it converts.

#include "onewire/one_wire_session.h"
#include "thermochron/memory_image.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

inline constexpr int16_t StatusNothingDone = 0;
inline constexpr int16_t StatusFirstWriteStepFailed = -55;

// Engine mode numbers the commands set (the engine's modes are its own business otherwise).
inline constexpr int16_t ModeWaitForLogger = 1;
inline constexpr int16_t ModeWriteMission = 10;

class ThermochronDevice : public OneWireSession {
public:
    explicit ThermochronDevice(std::shared_ptr<onewire::PortProvider> provider = nullptr);

    // The memory images and register buffers of the logger in use.
    ThermochronImages images;
    int16_t writeMissionMode = 0; // DS1921 register write step: 0, 1, 2
    int16_t engineMode = 255;     // the engine's mode
    bool deviceGone = true;
    std::string commsStatusString; // the last status text reported

    // Events (the engine connects them).
    std::function<void(bool state)> onLedState;
    std::function<void(const std::string& status)> onCommsStatus;
    std::function<void()> onWriteMissionComplete;
    std::function<void(bool gone)> onDeviceGone;
    // Fills Images.writeStatusBuf for the current writeMissionMode from the mission record.
    std::function<void()> onBuildRegisterImage;
    std::function<void()> beep;

    int16_t clearMemory();
    int16_t writeRegisters();
    int16_t startMissionDirect();
    int16_t stopMissionDirect();
    int16_t forceConversion();
    int16_t checkPresence();
    int16_t findFirstThermochron(int family, std::string& romStr);
    // Clear, check the clear, write the registers (three steps on a DS1921); reports through
    // the status channel and the hooks below. Returns the status of the step that ended it.
    int16_t startWriteMission();

    // DS1922/DS1923: reads the registers and starts the clock if it stands still. 1 when it
    // runs (or the logger is a DS1921), else a failure code.
    int16_t ensureClockRunning();

    // The engine's status channel: fires onCommsStatus only when the text changes.
    void doCommsStatus(const std::string& status);

protected:
    virtual void buildRegisterImage();
    virtual void setDeviceGone(bool gone);
    virtual void doWriteMissionComplete();
    virtual void setMode(int16_t mode) { engineMode = mode; }

    void led(bool on);
    // One exchange of fixed bytes; -1 when the count comes back short.
    int16_t send(std::span<uint8_t> bytes);
    int16_t startTransaction();  // DS1922: start mission with password (session open)
    int16_t restartOscillator(); // DS1922: 0x212 := 0x01 (session open)
    int16_t readRegisterPage(std::span<uint8_t, 32> into);
    std::span<int16_t, 8> romWords();
    bool isBig() const { return familyCode == FamilyDS1922; }
};

} // namespace fw
