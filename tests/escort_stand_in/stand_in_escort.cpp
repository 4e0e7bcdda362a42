// A stand-in for the Escort loggers' API library, built only for the tests: every entry point
// over made-up readings. A device on serial port 1 to 99 answers with a logger of eight
// readings; port 0 refuses the connection; port 13 connects but refuses the about
// information (error 0x1F). Its files are text:
//
//   ESCORT STAND-IN
//   serial=ESC0001234
//   description=Walk-in freezer
//   start=2024-03-12 10:00:00
//   interval=600
//   readings=-18.5,-18.25,...
//
// Built with STAND_IN_WITHOUT_CLOSE it lacks Escort_CloseDevice.

#include "escort/escort_records.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds the state behind one ESCORT_HANDLE. A fresh one has port 0, no readings and no error, so
// the reading calls fail with 0x57 until Escort_InitSerialConnection or Escort_LoadFile fills it.
struct Device {
    uint16_t port = 0;
    // Set only through fail(). It is cleared by Escort_ResetDevice or by a successful
    // Escort_LoadFile, which replaces the whole Device. Successful calls otherwise leave an
    // earlier error in place.
    uint32_t lastError = 0;
    std::string serial = "ESC0000000";
    std::string description;
    ESCORT_SYSTEMTIME start{};
    uint32_t interval = 600;
    std::vector<double> readings;
};

// Counts handles created minus handles closed, and is read back through StandIn_OpenDevices so a
// caller can check that every handle was closed. Built without Escort_CloseDevice, it only rises.
int openDevices = 0;

// The handle is the Device pointer itself, so a handle that did not come from Escort_CreateDevice,
// or that is already closed, leads to undefined behaviour in every entry point.
Device* device(ESCORT_HANDLE h) {
    return static_cast<Device*>(h);
}

// snprintf truncates to size and still ends the text with a null whenever size is at least one.
// With size zero, nothing is written.
void copyText(char* target, std::size_t size, const std::string& text) {
    std::snprintf(target, size, "%s", text.c_str());
}

// Records the error on the device and returns the API's false, so each failing path is a single
// return statement.
ESCORT_BOOL fail(Device* d, uint32_t error) {
    d->lastError = error;
    return 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int StandIn_OpenDevices() {
    return openDevices;
}

__attribute__((visibility("default"))) ESCORT_HANDLE Escort_CreateDevice() {
    ++openDevices;
    return new Device;
}

#ifndef STAND_IN_WITHOUT_CLOSE
__attribute__((visibility("default"))) ESCORT_BOOL Escort_CloseDevice(ESCORT_HANDLE h) {
    --openDevices;
    delete device(h);
    return 1;
}
#endif

__attribute__((visibility("default"))) void Escort_ResetDevice(ESCORT_HANDLE h) {
    // Clears only the error; the port, serial and readings stay as they were.
    device(h)->lastError = 0;
}

__attribute__((visibility("default"))) ESCORT_BOOL Escort_InitCallback(ESCORT_HANDLE,
                                                                       PFNESCORTCALLBACK, void*) {
    // Accepts the callback and ignores it; only Escort_InitSerialConnection ever calls one.
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_InitSerialConnection(ESCORT_HANDLE h, uint16_t port, PFNESCORTCALLBACK callback,
                            void* hook) {
    Device* d = device(h);
    // Port 0 and ports above 99 fail with 0x15 before the callback runs. Port 13 passes here and
    // fails later, in Escort_GetAboutInfo.
    if (port == 0 || port > 99) return fail(d, 0x15);
    // The callback receives 1, the port and the hook pointer as an integer. A zero return fails
    // with 0x16 and leaves the device's fields untouched.
    if (callback && !callback(1, port, reinterpret_cast<intptr_t>(hook))) return fail(d, 0x16);
    d->port = port;
    // The port's decimal digits are appended, so port 5 gives "ESC000005" and port 42 gives
    // "ESC0000042"; the serial's length varies with the port.
    d->serial = "ESC00000" + std::to_string(port);
    d->description = "Stand-in logger on port " + std::to_string(port);
    d->start = ESCORT_SYSTEMTIME{2024, 3, 2, 12, 10, 0, 0, 0};
    d->interval = 300;
    // Eight readings; the last one, 3.5, is what Escort_GetCurrentReadings reports.
    d->readings = {4.0, 4.5, 5.0, 5.5, 5.0, 4.5, 4.0, 3.5};
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_SetIdentifyOrder(ESCORT_HANDLE, const uint32_t*, uint16_t) {
    return 1;
}

__attribute__((visibility("default"))) uint32_t Escort_GetLastError(ESCORT_HANDLE h) {
    return device(h)->lastError;
}
__attribute__((visibility("default"))) uint32_t Escort_GetLastErrorEx(ESCORT_HANDLE h) {
    return device(h)->lastError;
}
__attribute__((visibility("default"))) void Escort_GetLastErrorContext(ESCORT_HANDLE h, char* text,
                                                                       uint32_t length) {
    // The code is written in decimal, so lastError 0x57 reads "error 87".
    copyText(text, length, "error " + std::to_string(device(h)->lastError));
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetAboutInfo(ESCORT_HANDLE h, ABOUTINFO* about, ESCORT_BOOL) {
    Device* d = device(h);
    // The caller must set cbSize to the struct's size first; a null pointer or any other size
    // fails with 0x57.
    if (!about || about->cbSize != sizeof(ABOUTINFO)) return fail(d, 0x57);
    // Only a device connected on port 13 fails here. Escort_LoadFile resets the port to 0, so a
    // loaded file never reaches this failure.
    if (d->port == 13) return fail(d, 0x1F);
    about->dwType = 7;
    copyText(about->szSerialNum, sizeof about->szSerialNum, d->serial);
    copyText(about->szDescription, sizeof about->szDescription, d->description);
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetCurrentReadings(ESCORT_HANDLE h, SENSORREADING* r, uint32_t count) {
    Device* d = device(h);
    // Only the first slot is written, however large count is, and it holds the newest reading,
    // readings.back().
    if (!r || count == 0 || d->readings.empty()) return fail(d, 0x57);
    r[0].dReading = d->readings.back();
    copyText(r[0].szUnits, sizeof r[0].szUnits,
             "\xC2\xB0"
             "C");
    return 1;
}

__attribute__((visibility("default"))) int32_t Escort_GetCustomData(ESCORT_HANDLE, void*,
                                                                    uint32_t) {
    // Returns 0 and leaves lastError as it was, as do the other unimplemented getters and setters
    // below.
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetDataGroup(ESCORT_HANDLE, ESCORT_HANDLE*, uint32_t, ESCORT_BOOL, ESCORT_BOOL) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL Escort_GetExtendedInfo(ESCORT_HANDLE, uint32_t,
                                                                          uint32_t, uint32_t, void*,
                                                                          uint32_t, uint32_t*,
                                                                          uint32_t*, ESCORT_BOOL) {
    return 0;
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetInfo(ESCORT_HANDLE h, LOGGERINFO* li, PROGRAMINFO* pi, READINGSINFO* ri, uint16_t,
               SENSORINFO*, DISPLAYINFO*, void*, ESCORT_BOOL) {
    Device* d = device(h);
    // Each of the three records is optional, and they are filled in order. A size mismatch returns
    // 0x57 at once, leaving any earlier records already filled. With all three null, the call
    // succeeds and writes nothing.
    if (li) {
        if (li->cbSize != sizeof(LOGGERINFO)) return fail(d, 0x57);
        copyText(li->szSerialNum, sizeof li->szSerialNum, d->serial);
        copyText(li->szDescription, sizeof li->szDescription, d->description);
        copyText(li->szProductCode, sizeof li->szProductCode, "STAND-IN");
        li->wSensorsPresent = 1;
        li->stRealTimeClock = d->start;
    }
    if (pi) {
        if (pi->cbSize != sizeof(PROGRAMINFO)) return fail(d, 0x57);
        pi->dwInterval = d->interval;
        pi->dwReadingCount = static_cast<uint32_t>(d->readings.size());
        pi->stStartLogCycle = d->start;
    }
    if (ri) {
        if (ri->cbSize != sizeof(READINGSINFO)) return fail(d, 0x57);
        ri->wSensorCount = 1;
        ri->dwReadingCount = static_cast<uint32_t>(d->readings.size());
        ri->dwInterval = d->interval;
        ri->stFirstReading = d->start;
    }
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetReadings(ESCORT_HANDLE h, SAMPLEINFO* si, uint16_t sensor, uint32_t from, uint32_t to,
                   ESCORT_BOOL) {
    Device* d = device(h);
    // Only sensor 0 exists.
    if (!si || si->cbSize != sizeof(SAMPLEINFO) || sensor != 0) return fail(d, 0x57);
    const uint32_t count = static_cast<uint32_t>(d->readings.size());
    // to is clamped to the last index: with eight readings, to = 100 becomes 7. from is not
    // clamped, so a from beyond the end falls into the empty case below.
    if (to >= count) to = count ? count - 1 : 0;
    // An empty device, or from after to, is a success with zero samples and a null pointer.
    // dwInterval, the start time and the units are then left as the caller had them.
    if (count == 0 || from > to) {
        si->dwCount = 0;
        si->lpdSamples = nullptr;
        return 1;
    }
    // For example, from 2 and to 5 give four samples starting at readings[2].
    si->dwCount = to - from + 1;
    si->dwInterval = d->interval;
    si->stFirstSample = d->start;
    copyText(si->szUnits, sizeof si->szUnits,
             "\xC2\xB0"
             "C");
    // Points into the device's own vector, not a copy. It stays usable only until Escort_LoadFile
    // or Escort_InitSerialConnection replaces the readings, or the handle is closed.
    si->lpdSamples = d->readings.data() + from;
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL Escort_GetReadingsEx(ESCORT_HANDLE h, uint32_t,
                                                                        SAMPLEINFO* si, uint16_t s,
                                                                        uint32_t f, uint32_t t,
                                                                        ESCORT_BOOL r) {
    // The second argument is ignored.
    return Escort_GetReadings(h, si, s, f, t, r);
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetRecentReadings(ESCORT_HANDLE h, SAMPLEINFO* si, uint16_t s, uint32_t count,
                         ESCORT_BOOL r) {
    const uint32_t n = static_cast<uint32_t>(device(h)->readings.size());
    // The window is the last count readings. With eight readings, count 3 asks for 5..7, count 20
    // for 0..7, and count 0 for 8..7, which Escort_GetReadings answers with zero samples.
    return Escort_GetReadings(h, si, s, n > count ? n - count : 0, n ? n - 1 : 0, r);
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetRecentReadingsEx(ESCORT_HANDLE h, uint32_t, SAMPLEINFO* si, uint16_t s, uint32_t c,
                           ESCORT_BOOL r) {
    return Escort_GetRecentReadings(h, si, s, c, r);
}

__attribute__((visibility("default"))) ESCORT_BOOL Escort_GetVersionInfo(ESCORT_HANDLE,
                                                                         LOGGERVERSIONINFO* v) {
    // Neither the handle nor lastError is used; a wrong cbSize just returns 0.
    if (!v || v->cbSize != sizeof(LOGGERVERSIONINFO)) return 0;
    v->wMajor = 1;
    v->wMinor = 2;
    v->chRevision = u'a';
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL Escort_SetCustomData(ESCORT_HANDLE, const void*,
                                                                        uint32_t) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL Escort_SetExtendedInfo(ESCORT_HANDLE, uint32_t,
                                                                          uint32_t, uint32_t,
                                                                          const void*, uint32_t,
                                                                          uint32_t, ESCORT_BOOL) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_SetInfo(ESCORT_HANDLE, LOGGERINFO*, PROGRAMINFO*, READINGSINFO*, uint16_t, SENSORINFO*,
               DISPLAYINFO*, void*, ESCORT_BOOL) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_ConfirmPassword(ESCORT_HANDLE, const char*, uint16_t, uint16_t) {
    return 1;
}
__attribute__((visibility("default"))) uint16_t Escort_HasPassword(ESCORT_HANDLE) {
    return 0;
}
__attribute__((visibility("default"))) uint16_t Escort_PasswordCount(ESCORT_HANDLE) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_PasswordProtection(ESCORT_HANDLE, PASSWORDINFO*, uint16_t) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_SetPassword(ESCORT_HANDLE, const char*, uint16_t, uint16_t, ESCORT_BOOL) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL Escort_DeleteLogCycle(ESCORT_HANDLE, const char*,
                                                                         const char*, uint32_t) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_GetFileAttributes(ESCORT_HANDLE, const char* name, FILEINFO* info) {
    if (!name || !info) return 0;
    // dwLogCycles is set before the file is probed, so it is written even when the call returns 0.
    info->dwLogCycles = 1;
    // Success means only that the file opens for reading; its content is not checked.
    return std::ifstream(name).good() ? 1 : 0;
}

__attribute__((visibility("default"))) ESCORT_BOOL
Escort_LoadFile(ESCORT_HANDLE h, const char* name, const char*, uint32_t logCycle) {
    Device* d = device(h);
    // A null name becomes an empty path, which fails to open and so takes the 0x02 path below.
    std::ifstream in(name ? name : "");
    std::string line;
    if (!in || !std::getline(in, line) || line != "ESCORT STAND-IN" || logCycle != 0)
        return fail(d, 0x02);
    // Parsing goes into a fresh Device, so a failure part way, such as a bad start line giving
    // 0x0D, leaves the handle's old state intact. On success the whole device is replaced, which
    // resets the port and lastError to 0.
    Device loaded;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        // Lines without '=' are skipped and unknown keys are ignored. A repeated scalar key keeps
        // its last value, while repeated readings lines append to one another.
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "serial") loaded.serial = value;
        if (key == "description") loaded.description = value;
        if (key == "interval") loaded.interval = static_cast<uint32_t>(std::stoul(value));
        if (key == "start") {
            unsigned y = 0, mo = 0, da = 0, hh = 0, mi = 0, ss = 0;
            if (std::sscanf(value.c_str(), "%u-%u-%u %u:%u:%u", &y, &mo, &da, &hh, &mi, &ss) != 6)
                return fail(d, 0x0D);
            // "2024-03-12 10:00:00" gives year 2024, month 3, 0 in the third field and day 12 in
            // the fourth, then 10, 0 and 0, with 0 last.
            loaded.start =
                ESCORT_SYSTEMTIME{uint16_t(y),  uint16_t(mo), 0, uint16_t(da), uint16_t(hh),
                                  uint16_t(mi), uint16_t(ss), 0};
        }
        if (key == "readings") {
            std::istringstream values(value);
            for (std::string v; std::getline(values, v, ',');)
                loaded.readings.push_back(std::stod(v));
        }
    }
    *d = std::move(loaded);
    return 1;
}

__attribute__((visibility("default"))) ESCORT_BOOL Escort_SaveFile(ESCORT_HANDLE, const char*,
                                                                   const char*, uint32_t, int32_t) {
    return 0;
}
__attribute__((visibility("default"))) ESCORT_BOOL
Escort_SetFilePassword(ESCORT_HANDLE, const char*, uint16_t, const char*, const char*) {
    return 0;
}
__attribute__((visibility("default"))) int32_t GetApiParams() {
    return 0;
}
__attribute__((visibility("default"))) int32_t SetApiParams() {
    return 0;
}

// Fills the caller's record: its first word is the size, the next two major and minor.
__attribute__((visibility("default"))) int32_t DllGetVersion(void* record) {
    // A null pointer returns -1. The size word is never read, and words 1 and 2 are set to 1 and
    // 2.
    if (!record) return -1;
    auto* words = static_cast<uint32_t*>(record);
    words[1] = 1;
    words[2] = 2;
    return 0;
}

} // extern "C"
