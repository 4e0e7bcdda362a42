#pragma once
// EscortDevice: one device handle of the Escort library, closed when the device goes. Each
// method passes the handle first, then its own arguments, to the entry point of the same name
// (Escort_ + name). A missing entry point, or a device without a handle, answers false (0,
// nothing) without calling anything.

#include "escort/escort_api.h"

#include <cstdint>

namespace fw {

class EscortDevice {
public:
    explicit EscortDevice(const EscortApi& api) : api_(api) {}
    ~EscortDevice() { destroy(); }
    EscortDevice(const EscortDevice&) = delete;
    EscortDevice& operator=(const EscortDevice&) = delete;

    // Adopts `handle` when non-null, else takes a new one from Escort_CreateDevice.
    void create(ESCORT_HANDLE handle = nullptr);
    // Closes the handle, when there is one.
    void destroy();
    bool valid() const { return handle_ != nullptr; }
    ESCORT_HANDLE handle() const { return handle_; }

    bool confirmPassword(const char* password, uint16_t length, uint16_t protection);
    bool deleteLogCycle(const char* fileName, const char* password, uint32_t logCycle);
    bool getAboutInfo(ABOUTINFO* about, bool reload);
    bool getCurrentReadings(SENSORREADING* readings, uint32_t sensors);
    int32_t getCustomData(void* data, uint32_t size);
    bool getDataGroup(ESCORT_HANDLE* group, uint32_t dataGroup, bool loadReadings, bool reload);
    bool getExtendedInfo(uint32_t type, uint32_t structure, uint32_t level, void* data,
                         uint32_t size, uint32_t* needed, uint32_t* returned, bool reload);
    bool getFileAttributes(const char* fileName, FILEINFO* info);
    bool getInfo(LOGGERINFO* logger, PROGRAMINFO* program, READINGSINFO* readings, uint16_t sensors,
                 SENSORINFO* sensor, DISPLAYINFO* display, void* extra, bool reload);
    uint32_t getLastError();
    uint32_t getLastErrorEx();
    void getLastErrorContext(char* context, uint32_t length);
    bool getReadings(SAMPLEINFO* samples, uint16_t sensor, uint32_t from, uint32_t to, bool reload);
    bool getReadingsEx(uint32_t level, SAMPLEINFO* samples, uint16_t sensor, uint32_t from,
                       uint32_t to, bool reload);
    bool getRecentReadings(SAMPLEINFO* samples, uint16_t sensor, uint32_t count, bool reload);
    bool getRecentReadingsEx(uint32_t level, SAMPLEINFO* samples, uint16_t sensor, uint32_t count,
                             bool reload);
    bool getVersionInfo(LOGGERVERSIONINFO* version);
    uint16_t hasPassword();
    uint16_t passwordCount();
    bool initCallbackL(PFNESCORTCALLBACK callback, intptr_t hook);
    bool initCallbackP(PFNESCORTCALLBACK callback, void* hook);
    bool initSerialConnectionL(uint16_t port, PFNESCORTCALLBACK callback, intptr_t hook);
    bool initSerialConnectionP(uint16_t port, PFNESCORTCALLBACK callback, void* hook);
    bool loadFile(const char* fileName, const char* password, uint32_t logCycle);
    bool passwordProtection(PASSWORDINFO* info, uint16_t password);
    void resetDevice();
    bool saveFile(const char* fileName, const char* password, uint32_t fileFormat,
                  int32_t timeZoneBias);
    bool setCustomData(const void* data, uint32_t size);
    bool setExtendedInfo(uint32_t type, uint32_t structure, uint32_t level, const void* data,
                         uint32_t size, uint32_t count, bool commit);
    bool setIdentifyOrder(const uint32_t* order, uint16_t count);
    bool setInfo(LOGGERINFO* logger, PROGRAMINFO* program, READINGSINFO* readings, uint16_t sensors,
                 SENSORINFO* sensor, DISPLAYINFO* display, void* extra, bool commit);
    bool setPassword(const char* password, uint16_t length, uint16_t protection, bool commit);
    bool setFilePassword(const char* fileName, uint16_t password, const char* existing,
                         const char* replacement);

private:
    // Calls `entry` with the handle and `args`; `otherwise` without a handle or entry point.
    template <typename Entry, typename Result, typename... Args>
    Result call(Entry entry, Result otherwise, Args... args) {
        if (!handle_ || !entry) return otherwise;
        return static_cast<Result>(entry(handle_, args...));
    }
    template <typename Entry, typename... Args> bool flag(Entry entry, Args... args) {
        return call(entry, ESCORT_BOOL{0}, args...) != 0;
    }

    const EscortApi& api_;
    ESCORT_HANDLE handle_ = nullptr;
};

} // namespace fw
