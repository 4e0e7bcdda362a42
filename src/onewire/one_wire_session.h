#pragma once
// OneWireSession: the 1-Wire session layer. Chooses the adapter port, opens and reuses a
// session, finds a device of a family, reads 32-byte memory pages with retries and CRC checks,
// writes bytes through the device scratchpad with read-back verification and switches to
// overdrive. The reader engine derives from it (through ThermochronDevice).
//
// Every operation is synchronous and returns a 16-bit status code; none throws:
//     1    success
//    -1    device not found or not answering (also a DS1922 that does not answer its
//          selection for a page read), a transfer came back short, or no session
//    -5    DS1922 page read: the CRC was wrong on every attempt
//    -6    bad argument (page or address outside the device address space, a write of no
//          bytes, of more than 32 or across a 32-byte page); nothing is sent
//    -200  no session could be opened (page read and page write)
//    -301  the scratchpad read back differs from what was written
//    other negative: a page-read failure code of extendedReadPage passed up (one_wire_layer.h:
//          -2, -3, -4, -7)
//
// Sessions: page reads and searches leave their session open for the next operation; page
// writes close theirs. The adapter is set up once per port (DidSetup); a port change or a
// failed set-up clears DidSetup.

#include "onewire/port_provider.h"
#include "onewire/one_wire_layer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

inline constexpr int16_t StatusSuccess = 1;
inline constexpr int16_t StatusNotFound = -1;
inline constexpr int16_t StatusCrcError = -5;
inline constexpr int16_t StatusBadArgument = -6;
inline constexpr int16_t StatusNoSession = -200;
inline constexpr int16_t StatusVerifyFailed = -301;

// Family codes on the bus.
inline constexpr int FamilySerialAdapterId = 0x09;
inline constexpr int FamilyUsbAdapterId = 0x81;

class OneWireSession {
public:
    // provider: which links the ports open; a fresh empty one (no adapters) when null.
    explicit OneWireSession(std::shared_ptr<onewire::PortProvider> provider = nullptr);
    virtual ~OneWireSession();
    OneWireSession(const OneWireSession&) = delete;
    OneWireSession& operator=(const OneWireSession&) = delete;

    // Session fields.
    int16_t PortNum = 0;
    int16_t PortType = onewire::PortTypeUsb;
    bool DidSetup = false;
    int32_t FamilyCode = 0;
    std::array<uint8_t, 16> Password{}; // sent with the DS1922 copy-scratchpad; zeroed before use
    uint64_t ThePassword = 0;           // read password for DS1922 page reads
    bool driverBound = false;
    int32_t sessionHandle = 0;
    bool OverDriveEnable = false;
    bool OverDriveOn = false;
    uint16_t CRC16 = 0; // the DoCRC16 accumulator

    // Events and hooks (plain callbacks; the engine and the windows connect them).
    std::function<void()> OnSetupFail;
    std::function<void()> OnSetupOK;
    // Lets the user interface process pending messages while a session is awaited.
    std::function<void()> ProcessMessages;
    // Waits; tests and the simulated network replace it by virtual time.
    std::function<void(int ms)> Sleep;

    onewire::OneWireLayer& layer() { return layer_; }

    bool bindDriver();
    void SetCommPort(int Value);
    int CommPort() const { return PortNum; }
    int CommPortType() const { return PortType; }
    // Selects any port of the engine's model (serial 5, USB 6, simulated 7) with the DidSetup
    // rule of SetCommPort: kept only when type and number stay the same.
    void SelectPort(int16_t portType, int16_t portNum);
    bool OverdriveAllowed() const { return OverDriveEnable; }
    void SetOverdriveAllowed(bool Value);

    int16_t FindFirstFamily(int family, std::string& ROMStr);
    int16_t FindNextFamily(int family, std::string& ROMStr);
    int16_t GotoDevice(std::string_view ROMStr);

    // DS1921 family: the page of the device named by ROM (word 0 zero: the current device,
    // whose ROM is copied into the words). DS1922 family: ReadPage2.
    int16_t ReadPage(int Page, std::span<uint8_t, 32> DataP, std::span<int16_t, 8> ROM);
    int16_t ReadPage2(int Page, std::span<uint8_t, 32> DataP, int StatusPage = 1);
    int16_t ReadExPagePSW(int Page, uint64_t PSW, int MaxTries, std::span<uint8_t, 32> ReadBuf);
    int16_t WritePage(std::span<const uint8_t> Buf, int ln, int adr);

    bool DoOverdrive();
    void DoCRC16(uint8_t X);

    // Sets FamilyCode from a registration text's last two digits ("21", "41"); anything else
    // leaves it unchanged.
    void FamilyFromRomString(std::string_view romString);

protected:
    int32_t OpenSession(int16_t portNum, int16_t portType, bool CloseFirst);
    void CloseSession();
    int16_t FindUsbPort();
    int16_t WriteScratchpadVerified(std::span<const uint8_t> Buf, int ln, int adr);
    int16_t CopyScratchpad(int ln, int adr);
    int16_t CopyScratchpadWithPassword(int ln, int adr);
    virtual void DoSetupOK();
    virtual void DoSetupFail();

    void pause(int ms);
    bool sessionOpen() const { return sessionHandle > 0; }

private:
    // Sets the adapter up on the open session unless that was done for this port; false
    // (after DoSetupFail) when the set-up fails.
    bool setUpOnce();
    // Copy scratchpad (55h) or its password form (99h): command, TA1, TA2, E/S, `password`,
    // then read slots until the done pattern.
    int16_t copyScratchpad(uint8_t command, int ln, int adr, std::span<const uint8_t> password);

    onewire::OneWireLayer layer_;
};

} // namespace fw
