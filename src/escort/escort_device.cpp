/*
 * Wraps one Escort device handle. Each method forwards to the matching entry point in the
 * EscortApi table through the private call and flag helpers, which pass the handle as the first
 * argument and return a default when the handle or the entry point is null. Bool arguments become
 * ESCORT_BOOL 1 or 0 through b, and ESCORT_BOOL results become bool by comparing with zero. The
 * device holds the EscortApi by reference, so that object must outlive it. create and destroy
 * manage the handle, and the destructor calls destroy.
 */
#include "escort/escort_device.h"

namespace fw {

namespace {

// The library takes its flags as 32-bit ESCORT_BOOL, so a C++ bool is widened to exactly 1 or 0.
ESCORT_BOOL b(bool value) {
    return value ? 1 : 0;
}

} // namespace

void EscortDevice::create(ESCORT_HANDLE handle) {
    // Any handle held before is closed first, so calling create twice does not leave the first one
    // open.
    destroy();
    // An adopted handle is owned from here on: destroy will pass it to Escort_CloseDevice like one
    // this object created.
    if (handle)
        handle_ = handle;
    else if (api_.loaded())
        handle_ = api_.calls().createDevice();
}

void EscortDevice::destroy() {
    if (!handle_) return;
    // After EscortApi::unload the table is empty, so the handle is just forgotten without a call;
    // the result of close is not checked.
    if (api_.calls().closeDevice) api_.calls().closeDevice(handle_);
    handle_ = nullptr;
}

bool EscortDevice::confirmPassword(const char* password, uint16_t length, uint16_t protection) {
    // The protection value is passed through unchanged; false means refused, not supported, or no
    // handle.
    return flag(api_.calls().confirmPassword, password, length, protection);
}
bool EscortDevice::deleteLogCycle(const char* fileName, const char* password, uint32_t logCycle) {
    // Works on a file through the device handle; the handle is still required, or false comes back
    // without a call.
    return flag(api_.calls().deleteLogCycle, fileName, password, logCycle);
}
bool EscortDevice::getAboutInfo(ABOUTINFO* about, bool reload) {
    // reload is passed as ESCORT_BOOL 1 or 0, so the library decides whether to read the logger
    // again.
    return flag(api_.calls().getAboutInfo, about, b(reload));
}
bool EscortDevice::getCurrentReadings(SENSORREADING* readings, uint32_t sensors) {
    // sensors is passed to the library next to the readings pointer; the wrapper does not check
    // it.
    return flag(api_.calls().getCurrentReadings, readings, sensors);
}
int32_t EscortDevice::getCustomData(void* data, uint32_t size) {
    // Returns the library's signed count unchanged, or 0 without a handle or entry point, so 0
    // cannot tell "nothing" from "not called".
    return call(api_.calls().getCustomData, int32_t{0}, data, size);
}
bool EscortDevice::getDataGroup(ESCORT_HANDLE* group, uint32_t dataGroup, bool loadReadings,
                                bool reload) {
    // On success the library writes another handle into group; this object neither owns nor closes
    // that handle.
    return flag(api_.calls().getDataGroup, group, dataGroup, b(loadReadings), b(reload));
}
bool EscortDevice::getExtendedInfo(uint32_t type, uint32_t structure, uint32_t level, void* data,
                                   uint32_t size, uint32_t* needed, uint32_t* returned,
                                   bool reload) {
    // needed and returned are out-parameters filled by the library; with no call they are left as
    // the caller set them.
    return flag(api_.calls().getExtendedInfo, type, structure, level, data, size, needed, returned,
                b(reload));
}
bool EscortDevice::getFileAttributes(const char* fileName, FILEINFO* info) {
    // info's cbSize must be set by the caller before this call; the wrapper passes the record
    // pointer as it is.
    return flag(api_.calls().getFileAttributes, fileName, info);
}
bool EscortDevice::getInfo(LOGGERINFO* logger, PROGRAMINFO* program, READINGSINFO* readings,
                           uint16_t sensors, SENSORINFO* sensor, DISPLAYINFO* display, void* extra,
                           bool reload) {
    // Every record pointer goes through untouched, so each record's cbSize is the caller's job;
    // sensors is the count for the sensor argument.
    return flag(api_.calls().getInfo, logger, program, readings, sensors, sensor, display, extra,
                b(reload));
}
uint32_t EscortDevice::getLastError() {
    // 0 doubles as "no error" and "not called", since uint32_t{0} is the fallback.
    return call(api_.calls().getLastError, uint32_t{0});
}
uint32_t EscortDevice::getLastErrorEx() {
    // Same fallback as getLastError: 0 without a handle or entry point.
    return call(api_.calls().getLastErrorEx, uint32_t{0});
}
void EscortDevice::getLastErrorContext(char* context, uint32_t length) {
    // Without a handle or entry point the caller's buffer is left unchanged, so it should be
    // initialised before the call.
    if (handle_ && api_.calls().getLastErrorContext)
        api_.calls().getLastErrorContext(handle_, context, length);
}
bool EscortDevice::getReadings(SAMPLEINFO* samples, uint16_t sensor, uint32_t from, uint32_t to,
                               bool reload) {
    // from and to go through as given; no range check is made here.
    return flag(api_.calls().getReadings, samples, sensor, from, to, b(reload));
}
bool EscortDevice::getReadingsEx(uint32_t level, SAMPLEINFO* samples, uint16_t sensor,
                                 uint32_t from, uint32_t to, bool reload) {
    // Same as getReadings, with level placed before the samples pointer as the entry point
    // expects.
    return flag(api_.calls().getReadingsEx, level, samples, sensor, from, to, b(reload));
}
bool EscortDevice::getRecentReadings(SAMPLEINFO* samples, uint16_t sensor, uint32_t count,
                                     bool reload) {
    // count goes through as given, next to the sensor number.
    return flag(api_.calls().getRecentReadings, samples, sensor, count, b(reload));
}
bool EscortDevice::getRecentReadingsEx(uint32_t level, SAMPLEINFO* samples, uint16_t sensor,
                                       uint32_t count, bool reload) {
    // level goes first, matching the Ex entry point's order.
    return flag(api_.calls().getRecentReadingsEx, level, samples, sensor, count, b(reload));
}
bool EscortDevice::getVersionInfo(LOGGERVERSIONINFO* version) {
    // The version record's cbSize is left to the caller.
    return flag(api_.calls().getVersionInfo, version);
}
uint16_t EscortDevice::hasPassword() {
    // Raw 16-bit value from the library, 0 when not called.
    return call(api_.calls().hasPassword, uint16_t{0});
}
uint16_t EscortDevice::passwordCount() {
    // 0 without a handle or entry point, the same as a real count of zero.
    return call(api_.calls().passwordCount, uint16_t{0});
}
bool EscortDevice::initCallbackL(PFNESCORTCALLBACK callback, intptr_t hook) {
    // The hook value is handed back to callback as its third argument, typed intptr_t.
    return flag(api_.calls().initCallbackL, callback, hook);
}
bool EscortDevice::initCallbackP(PFNESCORTCALLBACK callback, void* hook) {
    // Same as initCallbackL, with the hook typed as a pointer.
    return flag(api_.calls().initCallbackP, callback, hook);
}
bool EscortDevice::initSerialConnectionL(uint16_t port, PFNESCORTCALLBACK callback, intptr_t hook) {
    // The port number goes before the callback, matching the entry point.
    return flag(api_.calls().initSerialConnectionL, port, callback, hook);
}
bool EscortDevice::initSerialConnectionP(uint16_t port, PFNESCORTCALLBACK callback, void* hook) {
    // Pointer-typed hook variant of initSerialConnectionL.
    return flag(api_.calls().initSerialConnectionP, port, callback, hook);
}
bool EscortDevice::loadFile(const char* fileName, const char* password, uint32_t logCycle) {
    // The password and log cycle go through as given; false covers a refusal and no call.
    return flag(api_.calls().loadFile, fileName, password, logCycle);
}
bool EscortDevice::passwordProtection(PASSWORDINFO* info, uint16_t password) {
    // The library fills info; its cbSize is set by the caller.
    return flag(api_.calls().passwordProtection, info, password);
}
void EscortDevice::resetDevice() {
    // Void entry point: a missing handle or entry point cannot be told from a done reset.
    if (handle_ && api_.calls().resetDevice) api_.calls().resetDevice(handle_);
}
bool EscortDevice::saveFile(const char* fileName, const char* password, uint32_t fileFormat,
                            int32_t timeZoneBias) {
    // timeZoneBias is signed, so a negative bias goes through intact.
    return flag(api_.calls().saveFile, fileName, password, fileFormat, timeZoneBias);
}
bool EscortDevice::setCustomData(const void* data, uint32_t size) {
    // size is the byte count of data; nothing is copied here.
    return flag(api_.calls().setCustomData, data, size);
}
bool EscortDevice::setExtendedInfo(uint32_t type, uint32_t structure, uint32_t level,
                                   const void* data, uint32_t size, uint32_t count, bool commit) {
    // commit is passed as 1 or 0.
    return flag(api_.calls().setExtendedInfo, type, structure, level, data, size, count, b(commit));
}
bool EscortDevice::setIdentifyOrder(const uint32_t* order, uint16_t count) {
    // count is the number of entries in order, passed as uint16_t.
    return flag(api_.calls().setIdentifyOrder, order, count);
}
bool EscortDevice::setInfo(LOGGERINFO* logger, PROGRAMINFO* program, READINGSINFO* readings,
                           uint16_t sensors, SENSORINFO* sensor, DISPLAYINFO* display, void* extra,
                           bool commit) {
    // Mirror of getInfo, with commit in place of reload.
    return flag(api_.calls().setInfo, logger, program, readings, sensors, sensor, display, extra,
                b(commit));
}
bool EscortDevice::setPassword(const char* password, uint16_t length, uint16_t protection,
                               bool commit) {
    // length is passed beside the pointer, so the text need not be terminated for the wrapper.
    return flag(api_.calls().setPassword, password, length, protection, b(commit));
}
bool EscortDevice::setFilePassword(const char* fileName, uint16_t password, const char* existing,
                                   const char* replacement) {
    // The existing and replacement texts go through as given.
    return flag(api_.calls().setFilePassword, fileName, password, existing, replacement);
}

} // namespace fw
