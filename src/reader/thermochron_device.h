#pragma once
// ThermochronDevice: the synchronous logger commands of the reader engine. The engine
// (ReaderEngine, with its timer-driven modes) derives from this class; the commands sit here
// so that they can be used and tested without the engine's state machine. What a command
// sends is the business of the family driver of the logger in use (logger_family.h); this
// class frames the transactions and keeps the images.
//
// Outcomes (device_status.h): Success; NothingDone (startMissionDirect on a DS1921;
// startWriteMission when the memory did not read back as cleared); NotFound (the logger did
// not answer or is no longer there, a DS1922 whose mission still runs after a stop command);
// FirstWriteStepFailed (the first register-write step of startWriteMission failed, whatever
// the write returned); NoSession (no session could be opened); and the session layer's
// outcomes passed up.
//
// Transaction frame: a command opens a session (closing any open one first), fires
// events.onLedState(true) before and events.onLedState(false) after its transaction and ends the
// session; forceConversion leaves its session open, findFirstThermochron and startWriteMission use
// the frames of the operations they call.
//
// DS1922/DS1923 loggers stop their real-time clock when bit 0 (EOSC) of the RTC control
// register (ds1922::RegRtcControl) is 0, and a conversion with the clock stopped can leave the
// logger unusable. The clear sequence writes 0 there; so clearMemory starts the clock again before
// it returns, the register image of a mission write always has EOSC set, and forceConversion starts
// a stopped clock before it converts.

#include "onewire/device_status.h"
#include "onewire/one_wire_session.h"
#include "reader/engine_mode.h"
#include "reader/logger_family.h"
#include "reader/reader_events.h"
#include "thermochron/memory_image.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

class ThermochronDevice : public OneWireSession {
public:
    // The register page (ds1921::RegisterPage, ds1922::RegisterPage) of both families.
    static constexpr int RegisterPage = 16;

    explicit ThermochronDevice(std::shared_ptr<onewire::PortProvider> provider = nullptr);

    // The memory images and register buffers of the logger in use.
    ThermochronImages images;
    int16_t writeMissionMode = 0; // DS1921 register write step: 0, 1, 2
    EngineMode engineMode = EngineMode::Idle;
    bool deviceGone = true;
    std::string commsStatusString; // the last status text reported

    // What the commands and the engine tell their owner (connect, keep the subscriptions).
    ReaderEvents events;

    // The driver of the logger in use (by familyCode).
    const LoggerFamily& family() const { return loggerFamily(familyCode); }

    DeviceStatus clearMemory();
    DeviceStatus writeRegisters();
    DeviceStatus startMissionDirect();
    DeviceStatus stopMissionDirect();
    DeviceStatus forceConversion();
    DeviceStatus checkPresence();
    DeviceStatus findFirstThermochron(int family, std::string& romStr);
    // Clear, check the clear, write the registers (three steps on a DS1921); reports through
    // the status channel and the hooks below. Returns the outcome of the step that ended it.
    DeviceStatus startWriteMission();

    // DS1922/DS1923: reads the registers and starts the clock if it stands still. Success when
    // it runs (or the logger is a DS1921), else the failure.
    DeviceStatus ensureClockRunning();

    // The engine's status channel: fires events.onCommsStatus only when the text changes.
    void doCommsStatus(const std::string& status);

protected:
    friend class Ds1921Family;
    friend class Ds1922Family;

    virtual void buildRegisterImage();
    virtual void setDeviceGone(bool gone);
    virtual void doWriteMissionComplete();
    virtual void setMode(EngineMode mode) { engineMode = mode; }

    void led(bool on);
    // Opens the command's session (closing any open one) and lights the LED; NoSession when
    // no session could be opened.
    DeviceStatus beginTransaction();
    // Puts the LED out and ends the session.
    void endTransaction();
    // Selects the logger in use (reset and match ROM).
    bool select();
    // The byte read after a copy scratchpad whose high nibble says it is done (the bits
    // alternate: 0xA or 0x5, depending on phase).
    static bool copyDone(uint8_t b) { return (b >> 4) == 0x5 || (b >> 4) == 0xA; }
    // One exchange of fixed bytes; NotFound when the count comes back short.
    DeviceStatus send(std::span<uint8_t> bytes);
    DeviceStatus readRegisterPage(std::span<uint8_t, 32> into);
    std::span<int16_t, 8> romWords();
};

} // namespace fw
