#pragma once
// EscortApi: the Escort loggers' API library, opened at run time with dlopen and every entry
// point resolved by name with dlsym. It counts as loaded only when both Escort_CreateDevice
// and Escort_CloseDevice were found; any other missing entry point stays null and the call
// that needs it fails.
//
// The library is looked for by the name set in the options (default libescortapi.so): a
// name with a slash is taken as it stands; a bare name is looked for beside the program,
// then on the system's library path. lookedIn() lists where, for the message when there is
// none.

#include "escort/escort_records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fw {

inline constexpr const char* DefaultEscortLibrary = "libescortapi.so";

struct EscortEntryPoints {
    Escort_CreateDevice_t createDevice = nullptr;
    Escort_CloseDevice_t closeDevice = nullptr;
    Escort_ResetDevice_t resetDevice = nullptr;
    Escort_InitCallbackL_t initCallbackL = nullptr;
    Escort_InitCallbackP_t initCallbackP = nullptr;
    Escort_InitSerialConnectionL_t initSerialConnectionL = nullptr;
    Escort_InitSerialConnectionP_t initSerialConnectionP = nullptr;
    Escort_SetIdentifyOrder_t setIdentifyOrder = nullptr;
    Escort_GetLastError_t getLastError = nullptr;
    Escort_GetLastErrorContext_t getLastErrorContext = nullptr;
    Escort_GetLastErrorEx_t getLastErrorEx = nullptr;
    Escort_GetAboutInfo_t getAboutInfo = nullptr;
    Escort_GetCurrentReadings_t getCurrentReadings = nullptr;
    Escort_GetCustomData_t getCustomData = nullptr;
    Escort_GetDataGroup_t getDataGroup = nullptr;
    Escort_GetExtendedInfo_t getExtendedInfo = nullptr;
    Escort_GetInfo_t getInfo = nullptr;
    Escort_GetReadings_t getReadings = nullptr;
    Escort_GetReadingsEx_t getReadingsEx = nullptr;
    Escort_GetRecentReadings_t getRecentReadings = nullptr;
    Escort_GetRecentReadingsEx_t getRecentReadingsEx = nullptr;
    Escort_GetVersionInfo_t getVersionInfo = nullptr;
    Escort_SetCustomData_t setCustomData = nullptr;
    Escort_SetExtendedInfo_t setExtendedInfo = nullptr;
    Escort_SetInfo_t setInfo = nullptr;
    Escort_ConfirmPassword_t confirmPassword = nullptr;
    Escort_HasPassword_t hasPassword = nullptr;
    Escort_PasswordCount_t passwordCount = nullptr;
    Escort_PasswordProtection_t passwordProtection = nullptr;
    Escort_SetPassword_t setPassword = nullptr;
    Escort_DeleteLogCycle_t deleteLogCycle = nullptr;
    Escort_GetFileAttributes_t getFileAttributes = nullptr;
    Escort_LoadFile_t loadFile = nullptr;
    Escort_SaveFile_t saveFile = nullptr;
    Escort_SetFilePassword_t setFilePassword = nullptr;
    void* getApiParams = nullptr; // resolved, never called
    void* setApiParams = nullptr;
    DllGetVersion_t dllGetVersion = nullptr;
};

class EscortApi {
public:
    EscortApi() = default;
    ~EscortApi();
    EscortApi(const EscortApi&) = delete;
    EscortApi& operator=(const EscortApi&) = delete;

    // Opens the library named `library` (closing one opened before) and resolves every
    // entry point; true only with create and close.
    bool load(const std::string& library = DefaultEscortLibrary,
              const std::filesystem::path& programFolder = currentProgramFolder());
    bool loaded() const { return handle_ && calls_.createDevice && calls_.closeDevice; }
    void unload();
    const EscortEntryPoints& calls() const { return calls_; }

    // Where the last load() looked, in order, and why it found nothing usable ("" once loaded).
    const std::vector<std::string>& lookedIn() const { return lookedIn_; }
    const std::string& failure() const { return failure_; }
    // "The Escort library is not installed. It was looked for in: ..." (translated).
    std::string notInstalledMessage() const;

    // DllGetVersion with the caller's record; -1 when not loaded or not exported.
    int dllGetVersion(void* record) const;

    // The folder of the running program (for a library beside it).
    static std::filesystem::path currentProgramFolder();

private:
    void* handle_ = nullptr;
    EscortEntryPoints calls_;
    std::vector<std::string> lookedIn_;
    std::string failure_;
};

} // namespace fw
