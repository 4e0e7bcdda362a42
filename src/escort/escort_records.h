/*
 * Declares the C records and function-pointer types shared with the Escort library, with C linkage
 * so C and C++ code can both include it. Every record starts with a 32-bit cbSize. The fields use
 * fixed-width integers, doubles and fixed byte arrays, so the layout does not depend on the width
 * of int or long, and explicit padding fields fill the gaps. In C++ the trailing static_asserts
 * pin each record's size and its key offsets, so a changed field stops the build instead of
 * shifting what the library reads. EscortApi resolves the function types by exported name, and
 * every entry point except CreateDevice and DllGetVersion takes the device handle first.
 */
#pragma once
/* The records and entry points of the Escort loggers' API library, as C: a library for
   Linux, or a bridge to another system's library, implements the entry points below with
   these records. Every record begins with cbSize, which the caller sets to the record's size
   in bytes. Texts are fixed arrays of bytes. BOOL results are 32-bit: non-zero is true.

   The sizes are the 32-bit layout's; SAMPLEINFO ends with a pointer and is 64 bytes where
   pointers are 8 bytes. */

#include <stddef.h>
#include <stdint.h>

/* NOLINTBEGIN(readability-identifier-naming): the library's own names. */
#ifdef __cplusplus
extern "C" {
#endif

// Any non-zero value is true, so results are tested with != 0 rather than == 1.
typedef int32_t ESCORT_BOOL;
// An opaque pointer: only the library knows what it points to.
typedef void* ESCORT_HANDLE;

/* A calendar time as the library gives it (16 bytes). */
typedef struct {
    // Eight 16-bit fields, 8 × 2 = 16 bytes, with no padding.
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} ESCORT_SYSTEMTIME;

// 4 + 4 + 32 + 256 = 296 bytes; szDescription starts at 40.
typedef struct {
    uint32_t cbSize;
    uint32_t dwType;
    char szSerialNum[32];
    char szDescription[256];
} ABOUTINFO;

typedef struct {
    uint32_t cbSize;
    uint32_t dwType;
    uint16_t wBitsInADC;
    uint16_t wSensorsPresent;
    uint32_t dwSensorsExist;
    uint32_t dwFeatures;
    uint32_t dwBufferSize;
    uint16_t wGeneralFlags;
    uint16_t wBattery;
    // Starts at 28: eight 32-bit and 16-bit fields make up bytes 0 to 27.
    ESCORT_SYSTEMTIME stRealTimeClock;
    int32_t lSenderToLocal;
    uint16_t wMaxDescription;
    uint16_t wMaxDescriptionUpgrade;
    // The texts follow at 52, 84 and 340; the last 32-bit field sits at 468, for 472 bytes in all.
    char szSerialNum[32];
    char szDescription[256];
    char szProductCode[128];
    uint32_t dwDataGroupCount;
} LOGGERINFO;

typedef struct {
    uint32_t cbSize;
    uint32_t dwBufferSize;
    uint16_t wFlagsSupported;
    uint16_t wFlags;
    uint32_t dwMaxInterval;
    uint32_t dwMinInterval;
    uint32_t dwInterval;
    uint16_t wActivateMethod;
    uint16_t wActivationMethods;
    uint16_t wGeneralFlags;
    // These explicit padding fields put dwReadingCount at 32 and dReadingPercent at 72 without
    // relying on the compiler to add gaps.
    uint16_t wPadding;
    uint32_t dwReadingCount;
    uint32_t dwMaxReadings;
    ESCORT_SYSTEMTIME stStartLogCycle;
    int32_t lSenderToLocal;
    uint32_t dwMinActivateDelay;
    uint32_t dwMaxActivateDelay;
    uint32_t dwPadding;
    // At 72, 8-byte aligned, ending the record at 80.
    double dReadingPercent;
} PROGRAMINFO;

typedef struct {
    uint32_t cbSize;
    uint32_t dwCount;
    uint32_t dwInterval; /* seconds */
    uint16_t wScale;
    uint16_t wSync;
    // At 16, after four 32-bit and 16-bit fields.
    ESCORT_SYSTEMTIME stFirstSample;
    int32_t lSenderToLocal;
    // szUnits runs from 36 to 52; where the pointer that follows is 8 bytes, 4 bytes of padding
    // move it to 56.
    char szUnits[16];
    double* lpdSamples; /* dwCount readings, owned by the library */
} SAMPLEINFO;

typedef struct {
    uint32_t cbSize;
    uint16_t wType;
    uint16_t wScale;
    char szUnits[16];
    // At 24: 4 + 2 + 2 + 16 bytes before it, 32 bytes in all.
    double dReading;
} SENSORREADING;

typedef struct {
    uint32_t cbSize;
    uint16_t wGeneralFlags;
    uint16_t wPasswordLength;
    uint32_t dwFileFormat;
    // At 12, for a 16-byte record.
    uint32_t dwLogCycles;
} FILEINFO;

typedef struct {
    uint32_t cbSize;
    uint32_t dwType;
    uint16_t wMajor;
    uint16_t wMinor;
    // The 16-bit revision fields keep every field after cbSize and dwType 2 bytes wide, for 24
    // bytes in all.
    uint16_t chRevision; /* a 16-bit character */
    uint16_t wDataMajor;
    uint16_t wDataMinor;
    uint16_t chDataRevision;
    uint16_t wRevision;
    uint16_t wDataRevision;
} LOGGERVERSIONINFO;

typedef struct {
    uint32_t cbSize;
    // Six 16-bit fields after cbSize: 4 + 12 = 16 bytes.
    uint16_t wChangable;
    uint16_t wEnabled;
    uint16_t wSupported;
    uint16_t wGeneralFlags;
    uint16_t wMaxLength;
    uint16_t wMaxLengthUpgrade;
} PASSWORDINFO;

typedef struct {
    uint32_t cbSize;
    uint16_t wGeneralFlags;
    uint16_t wSensorCount;
    uint32_t dwSensorsActive;
    uint32_t dwReadingCount;
    uint32_t dwInterval;
    // Two calendar times at 20 and 36, then lSenderToLocal at 52, for 56 bytes.
    ESCORT_SYSTEMTIME stFirstReading;
    ESCORT_SYSTEMTIME stStartLogCycle;
    int32_t lSenderToLocal;
} READINGSINFO;

typedef struct {
    uint32_t cbSize;
    uint16_t wGeneralFlags;
    uint16_t wFlagsSupported;
    uint16_t wUnitsSupported;
    uint16_t wDefaultScale;
    // Eleven doubles from 16: 16 + 11 × 8 = 104 bytes, the last at 96. The 12-byte header reaches
    // 16 only where the compiler aligns double to 8 bytes.
    double dAutoOffTime;
    double dBackLightOffTime;
    double dContrast;
    double dMinAutoOffTime;
    double dMinBackLightOffTime;
    double dMinContrast;
    double dMaxAutoOffTime;
    double dMaxBackLightOffTime;
    double dMaxContrast;
    double dAutoOffTimeUnits;
    double dBackLightOffTimeUnits;
} DISPLAYINFO;

/* The sensor set-up: passed through unchanged, so only its outline is fixed here. */
typedef struct {
    uint32_t cbSize;
    // Kept as opaque bytes: 4 + 52 puts Scope at 56.
    uint8_t setup[52]; /* type, range, mode, alarm, pulse and display fields */
    // Scope ends at 1848; the four texts add 64 + 32 + 32 + 16 to reach 1992.
    uint8_t Scope[1792];
    char szDescription[64];
    char szDisplay[32];
    char szRangeId[32];
    char szUnits[16];
} SENSORINFO;

/* Progress: return non-zero to go on. */
typedef ESCORT_BOOL (*PFNESCORTCALLBACK)(uint32_t uEvent, intptr_t lParam, intptr_t lHookParam);

/* The entry points, by the names the library exports. */
typedef ESCORT_HANDLE (*Escort_CreateDevice_t)(void);
// Returns a BOOL, which EscortDevice::destroy does not check.
typedef ESCORT_BOOL (*Escort_CloseDevice_t)(ESCORT_HANDLE);
typedef void (*Escort_ResetDevice_t)(ESCORT_HANDLE);
// The L and P forms of the callback setup share one exported name and differ only in the type of
// the hook argument.
typedef ESCORT_BOOL (*Escort_InitCallbackL_t)(ESCORT_HANDLE, PFNESCORTCALLBACK, intptr_t);
typedef ESCORT_BOOL (*Escort_InitCallbackP_t)(ESCORT_HANDLE, PFNESCORTCALLBACK, void*);
typedef ESCORT_BOOL (*Escort_InitSerialConnectionL_t)(ESCORT_HANDLE, uint16_t, PFNESCORTCALLBACK,
                                                      intptr_t);
typedef ESCORT_BOOL (*Escort_InitSerialConnectionP_t)(ESCORT_HANDLE, uint16_t, PFNESCORTCALLBACK,
                                                      void*);
typedef ESCORT_BOOL (*Escort_SetIdentifyOrder_t)(ESCORT_HANDLE, const uint32_t*, uint16_t);
// A 32-bit code; 0 is also what EscortDevice returns when it cannot call.
typedef uint32_t (*Escort_GetLastError_t)(ESCORT_HANDLE);
// Writes into the caller's buffer of the given length.
typedef void (*Escort_GetLastErrorContext_t)(ESCORT_HANDLE, char*, uint32_t);
typedef uint32_t (*Escort_GetLastErrorEx_t)(ESCORT_HANDLE);
typedef ESCORT_BOOL (*Escort_GetAboutInfo_t)(ESCORT_HANDLE, ABOUTINFO*, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetCurrentReadings_t)(ESCORT_HANDLE, SENSORREADING*, uint32_t);
// Signed 32-bit result rather than a BOOL.
typedef int32_t (*Escort_GetCustomData_t)(ESCORT_HANDLE, void*, uint32_t);
// The second handle is an out-parameter filled by the library.
typedef ESCORT_BOOL (*Escort_GetDataGroup_t)(ESCORT_HANDLE, ESCORT_HANDLE*, uint32_t, ESCORT_BOOL,
                                             ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetExtendedInfo_t)(ESCORT_HANDLE, uint32_t, uint32_t, uint32_t, void*,
                                                uint32_t, uint32_t*, uint32_t*, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetInfo_t)(ESCORT_HANDLE, LOGGERINFO*, PROGRAMINFO*, READINGSINFO*,
                                        uint16_t, SENSORINFO*, DISPLAYINFO*, void*, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetReadings_t)(ESCORT_HANDLE, SAMPLEINFO*, uint16_t, uint32_t,
                                            uint32_t, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetReadingsEx_t)(ESCORT_HANDLE, uint32_t, SAMPLEINFO*, uint16_t,
                                              uint32_t, uint32_t, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetRecentReadings_t)(ESCORT_HANDLE, SAMPLEINFO*, uint16_t, uint32_t,
                                                  ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetRecentReadingsEx_t)(ESCORT_HANDLE, uint32_t, SAMPLEINFO*, uint16_t,
                                                    uint32_t, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_GetVersionInfo_t)(ESCORT_HANDLE, LOGGERVERSIONINFO*);
typedef ESCORT_BOOL (*Escort_SetCustomData_t)(ESCORT_HANDLE, const void*, uint32_t);
typedef ESCORT_BOOL (*Escort_SetExtendedInfo_t)(ESCORT_HANDLE, uint32_t, uint32_t, uint32_t,
                                                const void*, uint32_t, uint32_t, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_SetInfo_t)(ESCORT_HANDLE, LOGGERINFO*, PROGRAMINFO*, READINGSINFO*,
                                        uint16_t, SENSORINFO*, DISPLAYINFO*, void*, ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_ConfirmPassword_t)(ESCORT_HANDLE, const char*, uint16_t, uint16_t);
// Both password queries answer a 16-bit value, not a BOOL.
typedef uint16_t (*Escort_HasPassword_t)(ESCORT_HANDLE);
typedef uint16_t (*Escort_PasswordCount_t)(ESCORT_HANDLE);
typedef ESCORT_BOOL (*Escort_PasswordProtection_t)(ESCORT_HANDLE, PASSWORDINFO*, uint16_t);
typedef ESCORT_BOOL (*Escort_SetPassword_t)(ESCORT_HANDLE, const char*, uint16_t, uint16_t,
                                            ESCORT_BOOL);
typedef ESCORT_BOOL (*Escort_DeleteLogCycle_t)(ESCORT_HANDLE, const char*, const char*, uint32_t);
typedef ESCORT_BOOL (*Escort_GetFileAttributes_t)(ESCORT_HANDLE, const char*, FILEINFO*);
typedef ESCORT_BOOL (*Escort_LoadFile_t)(ESCORT_HANDLE, const char*, const char*, uint32_t);
typedef ESCORT_BOOL (*Escort_SaveFile_t)(ESCORT_HANDLE, const char*, const char*, uint32_t,
                                         int32_t);
typedef ESCORT_BOOL (*Escort_SetFilePassword_t)(ESCORT_HANDLE, const char*, uint16_t, const char*,
                                                const char*);
// The only entry point without a device handle; EscortApi calls it directly.
typedef int32_t (*DllGetVersion_t)(void*);

#ifdef __cplusplus
} /* extern "C" */

// The layout a library is built against: sizes and the offsets that pin each record.
static_assert(sizeof(ESCORT_SYSTEMTIME) == 16);
// The asserts below are C++ only, since the C side has no static_assert in this form.
static_assert(sizeof(ABOUTINFO) == 296 && offsetof(ABOUTINFO, szDescription) == 40);
static_assert(sizeof(LOGGERINFO) == 472 && offsetof(LOGGERINFO, stRealTimeClock) == 28 &&
              offsetof(LOGGERINFO, szSerialNum) == 52 &&
              offsetof(LOGGERINFO, szProductCode) == 340 &&
              offsetof(LOGGERINFO, dwDataGroupCount) == 468);
static_assert(sizeof(PROGRAMINFO) == 80 && offsetof(PROGRAMINFO, dwReadingCount) == 32 &&
              offsetof(PROGRAMINFO, stStartLogCycle) == 40 &&
              offsetof(PROGRAMINFO, dReadingPercent) == 72);
// The only record whose size depends on pointer width: 56 bytes with 4-byte pointers, 64 with
// 8-byte pointers.
static_assert(offsetof(SAMPLEINFO, stFirstSample) == 16 && offsetof(SAMPLEINFO, szUnits) == 36 &&
              offsetof(SAMPLEINFO, lpdSamples) == (sizeof(void*) == 4 ? 52 : 56) &&
              sizeof(SAMPLEINFO) == (sizeof(void*) == 4 ? 56 : 64));
static_assert(sizeof(SENSORREADING) == 32 && offsetof(SENSORREADING, dReading) == 24);
static_assert(sizeof(FILEINFO) == 16 && offsetof(FILEINFO, dwLogCycles) == 12);
static_assert(sizeof(LOGGERVERSIONINFO) == 24 && offsetof(LOGGERVERSIONINFO, wDataRevision) == 22);
static_assert(sizeof(PASSWORDINFO) == 16 && offsetof(PASSWORDINFO, wMaxLengthUpgrade) == 14);
static_assert(sizeof(READINGSINFO) == 56 && offsetof(READINGSINFO, stFirstReading) == 20 &&
              offsetof(READINGSINFO, lSenderToLocal) == 52);
static_assert(sizeof(DISPLAYINFO) == 104 && offsetof(DISPLAYINFO, dAutoOffTime) == 16 &&
              offsetof(DISPLAYINFO, dBackLightOffTimeUnits) == 96);
// 4 + 52 bytes before Scope, 1992 in total, as worked out in the record above.
static_assert(sizeof(SENSORINFO) == 1992 && offsetof(SENSORINFO, Scope) == 56);
#endif
/* NOLINTEND(readability-identifier-naming) */
