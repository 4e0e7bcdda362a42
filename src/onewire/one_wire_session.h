#pragma once
// OneWireSession: the 1-Wire session layer. Chooses the adapter port, opens and reuses a
// session, finds a device of a family, reads 32-byte memory pages with retries and CRC checks,
// writes bytes through the device scratchpad with read-back verification and switches to
// overdrive. The reader engine derives from it (through ThermochronDevice).
//
// Every operation is synchronous and returns a DeviceStatus (device_status.h); none throws.
// Success; NotFound when the device is not found or not answering (also a DS1922 that does
// not answer its selection for a page read), a transfer came back short, or no session;
// CrcError when a DS1922 page read had a wrong CRC on every attempt; BadArgument for a page or
// address outside the device (nothing is sent); NoSession when no session could be opened
// (page read and page write); VerifyFailed when the scratchpad read back differs; and a DS1921
// page read passes up the 1-Wire layer's Page* outcome when the device still answers.
//
// Sessions: page reads and searches leave their session open for the next operation; page
// writes close theirs. The adapter is set up once per port (didSetup); a port change or a
// failed set-up clears didSetup.

#include "onewire/one_wire_layer.h"
#include "onewire/port_provider.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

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
    int16_t portNum = 0;
    int16_t portType = onewire::PortTypeUsb;
    bool didSetup = false;
    int32_t familyCode = 0;
    std::array<uint8_t, 16> password{}; // sent with the DS1922 copy-scratchpad; zeroed before use
    uint64_t thePassword = 0;           // read password for DS1922 page reads
    bool driverBound = false;
    int32_t sessionHandle = 0;
    bool overDriveEnable = false;
    bool overDriveOn = false;
    uint16_t crcAccumulator = 0; // running CRC-16 of doCrc16

    // Events and hooks (plain callbacks; the engine and the windows connect them).
    std::function<void()> onSetupFail;
    std::function<void()> onSetupOk;
    // Lets the user interface process pending messages while a session is awaited.
    std::function<void()> processMessages;
    // Waits; tests and the simulated network replace it by virtual time.
    std::function<void(int ms)> sleep;

    onewire::OneWireLayer& layer() { return layer_; }

    bool bindDriver();
    void setCommPort(int value);
    int commPort() const { return portNum; }
    int commPortType() const { return portType; }
    // Selects any port of the engine's model (serial 5, USB 6, simulated 7) with the didSetup
    // rule of setCommPort: kept only when type and number stay the same.
    void selectPort(int16_t type, int16_t number);
    bool overdriveAllowed() const { return overDriveEnable; }
    void setOverdriveAllowed(bool value);

    DeviceStatus findFirstFamily(int family, std::string& romStr);
    DeviceStatus findNextFamily(int family, std::string& romStr);
    // True when the last findFirstFamily/findNextFamily found nothing because its search pass
    // failed (the adapter failed the transfer, or a ROM came with a bad CRC) rather than because
    // no further device answered: the devices found so far are then not all there are.
    bool lastSearchFailed() const { return lastSearchFailed_; }
    DeviceStatus gotoDevice(std::string_view romStr);

    // DS1921 family: the page of the device named by ROM (word 0 zero: the current device,
    // whose ROM is copied into the words). DS1922 family: readPage2.
    DeviceStatus readPage(int page, std::span<uint8_t, 32> dataP, std::span<int16_t, 8> rom);
    DeviceStatus readPage2(int page, std::span<uint8_t, 32> dataP, int statusPage = 1);
    DeviceStatus readExPagePsw(int page, uint64_t psw, int maxTries,
                               std::span<uint8_t, 32> readBuf);
    DeviceStatus writePage(std::span<const uint8_t> buf, int ln, int adr);

    // Streamed read: `count` pages from `firstPage` with one read-memory-with-CRC command
    // (DS1921 family 0xA5 to the device named by `rom` as in readPage; DS1922 family 0x69 with
    // the read password), each page's CRC-16 checked as it arrives. A good page goes to
    // `sink`; a page with a bad CRC is listed in badPages and the read goes on. `pages` pages
    // were read (good or bad); fewer than `count` when `sink` returned false (status Success)
    // or the device fell silent or the transfer came back short (NotFound; page
    // firstPage + pages is the one that did not arrive). No page is retried here.
    struct StretchRead {
        int pages = 0;
        DeviceStatus status = DeviceStatus::Success;
        std::vector<int> badPages;
    };
    using PageSink = std::function<bool(int page, std::span<const uint8_t, 32> data)>;
    StretchRead readStretch(int firstPage, int count, std::span<int16_t, 8> rom,
                            const PageSink& sink);

    bool doOverdrive();
    // Searches the whole network once: every device's ROM in search order (none when nobody
    // answered or the adapter failed). The last device found is the current device.
    std::vector<std::array<int16_t, 8>> searchAll();
    // Searches the whole network: true when it holds at least one device and every device's
    // family is one of `families`. The current device stays the current device.
    bool everyDeviceIsOf(std::span<const int> families);
    static bool everyDeviceIsOf(std::span<const std::array<int16_t, 8>> roms,
                                std::span<const int> families);

    // Memory pages that came over the bus (each page's data and CRC, whether the CRC held or
    // not; a page nobody answered for is not one), and how many of them were a page read
    // again after it had come with a bad CRC.
    struct PageTraffic {
        long pages = 0;
        long repeats = 0;
    };
    const PageTraffic& pageTraffic() const { return pageTraffic_; }
    void doCrc16(uint8_t x);

    // Sets familyCode from a registration text's last two digits ("21", "41"); anything else
    // leaves it unchanged.
    void familyFromRomString(std::string_view romString);

protected:
    int32_t openSession(int16_t portNum, int16_t portType, bool closeFirst);
    void closeSession();
    int16_t findUsbPort();
    DeviceStatus writeScratchpadVerified(std::span<const uint8_t> buf, int ln, int adr);
    DeviceStatus copyScratchpad(int ln, int adr);
    DeviceStatus copyScratchpadWithPassword(int ln, int adr);
    virtual void doSetupOk();
    virtual void doSetupFail();

    void pause(int ms);
    bool sessionOpen() const { return sessionHandle > 0; }

private:
    bool lastSearchFailed_ = false;
    // Sets the adapter up on the open session unless that was done for this port; false
    // (after doSetupFail) when the set-up fails.
    bool setUpOnce();
    // True when the search found a device; notes in lastSearchFailed_ whether it failed.
    bool searchFound(onewire::SearchResult result);
    // Copy scratchpad (55h) or its password form (99h): command, TA1, TA2, E/S, `password`,
    // then read slots until the done pattern.
    DeviceStatus copyScratchpad(uint8_t command, int ln, int adr,
                                std::span<const uint8_t> password);

    // A page came over the bus, with a good CRC or not (pageTraffic()).
    void pageArrived(int page, bool good);

    onewire::OneWireLayer layer_;
    PageTraffic pageTraffic_;
    std::set<int> failedPages_; // pages whose last transfer had a bad CRC
};

} // namespace fw
