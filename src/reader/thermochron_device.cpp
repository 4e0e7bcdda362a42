/*
 * Implements the synchronous logger commands: most hand the work to the family driver chosen by
 * familyCode, while the presence check and the ROM read talk to the session layer directly.
 * beginTransaction and endTransaction frame a session and turn the LED on and off through events.
 * Status text goes through doCommsStatus, which drops repeats. findFirstThermochron records the
 * found logger's family and ROM text in the images, which the family-dependent commands rely on.
 * startWriteMission chains a clear, a read-back check and the family's register-write steps,
 * choosing the engine mode and reporting through the hooks.
 */
#include "reader/thermochron_device.h"

#include "core/log.h"
#include "core/registration.h"

#include <array>

namespace fw {

namespace {

// A step of a logger command that failed, for the log.
void logFailure(const char* step, std::string_view why) {
    // Checking the level first skips formatting when verbose logging is off; %.*s prints the view
    // by its size, since a string_view need not end in a null.
    if (log::enabled(log::Tag::Reader, log::Level::Verbose))
        log::writef(log::Tag::Reader, log::Level::Verbose, "%s failed (%.*s)", step,
                    static_cast<int>(why.size()), why.data());
}

} // namespace

ThermochronDevice::ThermochronDevice(std::shared_ptr<onewire::PortProvider> provider)
    : OneWireSession(std::move(provider)) {}

void ThermochronDevice::led(bool on) {
    if (events.onLedState) events.onLedState(on);
}

void ThermochronDevice::doCommsStatus(const std::string& status) {
    // The text is stored after the event, so a listener reading commsStatusString still sees the
    // previous text.
    if (status == commsStatusString) return;
    if (events.onCommsStatus) events.onCommsStatus(status);
    commsStatusString = status;
}

void ThermochronDevice::buildRegisterImage() {
    if (events.onBuildRegisterImage) events.onBuildRegisterImage();
}

void ThermochronDevice::setDeviceGone(bool gone) {
    // The flag is set before the event, so listeners read the new value.
    deviceGone = gone;
    if (events.onDeviceGone) events.onDeviceGone(gone);
}

void ThermochronDevice::doWriteMissionComplete() {
    if (events.onWriteMissionComplete) events.onWriteMissionComplete();
}

std::span<int16_t, 8> ThermochronDevice::romWords() {
    return std::span<int16_t, 9>(family().rom(images)).first<8>();
}

DeviceStatus ThermochronDevice::beginTransaction() {
    // The LED is lit only once a session exists, so a NoSession outcome fires no onLedState.
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) {
        logFailure("opening the session", "no session");
        return DeviceStatus::NoSession;
    }
    led(true);
    return DeviceStatus::Success;
}

void ThermochronDevice::endTransaction() {
    led(false);
    closeSession();
}

bool ThermochronDevice::select() {
    const onewire::AccessResult r = layer().access(sessionHandle);
    if (r == onewire::AccessResult::Selected) return true;
    logFailure("selecting the logger", onewire::text(r));
    return false;
}

DeviceStatus ThermochronDevice::send(std::span<uint8_t> bytes) {
    // Any result but Done becomes NotFound, the outcome the engine takes as the logger gone.
    const onewire::BlockTransfer sent = layer().blockStream(sessionHandle, bytes);
    if (sent.result == onewire::TransferResult::Done) return DeviceStatus::Success;
    logFailure("a transfer to the logger", onewire::text(sent.result));
    return DeviceStatus::NotFound;
}

DeviceStatus ThermochronDevice::readRegisterPage(std::span<uint8_t, 32> into) {
    // Uses the driver of familyCode, which findFirstThermochron sets.
    return family().readPage(*this, RegisterPage, into);
}

// These commands pass this object to the driver, whose friendship opens the protected transaction
// helpers to it.
DeviceStatus ThermochronDevice::clearMemory() {
    return family().clearMemory(*this);
}

DeviceStatus ThermochronDevice::ensureClockRunning() {
    return family().ensureClockRunning(*this);
}

DeviceStatus ThermochronDevice::writeRegisters() {
    return family().writeRegisters(*this);
}

DeviceStatus ThermochronDevice::startMissionDirect() {
    return family().startMission(*this);
}

DeviceStatus ThermochronDevice::stopMissionDirect() {
    return family().stopMission(*this);
}

DeviceStatus ThermochronDevice::forceConversion() {
    return family().forceConversion(*this);
}

DeviceStatus ThermochronDevice::checkPresence() {
    // Nothing was opened, so no endTransaction is needed.
    if (beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    // Loads the ROM of the logger in use, so strongAccess addresses that logger only.
    layer().rom(sessionHandle, romWords());
    const onewire::AccessResult r = layer().strongAccess(sessionHandle);
    if (r != onewire::AccessResult::Selected)
        logFailure("checking the logger's presence", onewire::text(r));
    const DeviceStatus status =
        r == onewire::AccessResult::Selected ? DeviceStatus::Success : DeviceStatus::NotFound;
    // The session ends on both outcomes.
    endTransaction();
    return status;
}

DeviceStatus ThermochronDevice::findFirstThermochron(int family, std::string& romStr) {
    const DeviceStatus status = findFirstFamily(family, romStr);
    if (status != DeviceStatus::Success) return status;
    // rom[0] is zeroed first, so a read that does not fill it fails the family check.
    if (family == FamilyDS1921 || family == FamilyDS1922) {
        std::array<int16_t, 9>& rom = loggerFamily(family).rom(images);
        rom[0] = 0;
        layer().rom(sessionHandle, std::span<int16_t, 9>(rom).first<8>());
        // On a match, romStr becomes the registration text and familyCode is set; otherwise both
        // keep their earlier values.
        if ((rom[0] & 0x7F) == (family & 0x7F)) {
            romStr = registrationText(rom);
            familyCode = family;
            images.familyCode = family;
        }
    }
    // Set for every family, even when the check above failed.
    images.thermochronId = romStr;
    return status;
}

DeviceStatus ThermochronDevice::startWriteMission() {
    // A failed clear returns at once, with no mode change and no status text.
    DeviceStatus status = clearMemory();
    if (status != DeviceStatus::Success) return status;

    status = readRegisterPage(images.registerPage1);
    if (status == DeviceStatus::Success) {
        if (!family().memoryCleared(images.registerPage1)) {
            doCommsStatus("ERROR, memory is not clear!");
            setMode(EngineMode::WaitForLogger);
            return DeviceStatus::NothingDone;
        }
        doCommsStatus("Verify clear memory: Success");
        setMode(EngineMode::WriteMission);
        writeMissionMode = 0;
        buildRegisterImage();
        status = writeRegisters();
        if (status != DeviceStatus::Success) {
            // A NotFound from this step also becomes FirstWriteStepFailed, so it does not mark the
            // logger gone below.
            status = DeviceStatus::FirstWriteStepFailed;
        } else {
            // With three steps (DS1921), steps 1 and 2 follow step 0. The loop stops at the first
            // failure, leaving writeMissionMode at that step for the error text.
            for (int16_t step = 1; step < family().missionWriteSteps(); ++step) {
                writeMissionMode = step;
                buildRegisterImage();
                status = writeRegisters();
                if (status != DeviceStatus::Success) break;
            }
        }
    }
    // Success leaves the mode at WriteMission.
    if (status == DeviceStatus::Success) {
        doWriteMissionComplete();
        return status;
    }
    if (status == DeviceStatus::NotFound) {
        setDeviceGone(true);
    } else if (isFailure(status) && status != DeviceStatus::NoSession) {
        const std::string code = std::to_string(statusCode(status));
        doCommsStatus("Write mission: Error " + code);
        doCommsStatus("Error writing status page (" + code + "), on step (" +
                      std::to_string(writeMissionMode) + ")");
    }
    // Every outcome but success returns the engine to WaitForLogger.
    setMode(EngineMode::WaitForLogger);
    return status;
}

} // namespace fw
