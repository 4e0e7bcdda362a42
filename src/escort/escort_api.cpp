/*
 * Opens the Escort library with dlopen and fills an EscortEntryPoints table by dlsym, one exported
 * name per field. load builds an ordered list of candidate paths and records each in lookedIn_ for
 * the not-installed message. It opens the first candidate that works, then resolves all entry
 * points, and discards the whole table through unload when the create or close entry point is
 * missing. unload closes the library and empties the table, so no function pointer is kept after
 * its library is closed; the destructor calls it.
 */
#include "escort/escort_api.h"

#include "core/translate.h"

#include <dlfcn.h>

#include <system_error>

namespace fw {

namespace {

// A symbol the library lacks comes back from dlsym as null, so its field stays null and the
// caller's null check skips it.
template <typename Function> void resolve(void* handle, const char* name, Function& target) {
    target = reinterpret_cast<Function>(dlsym(handle, name));
}

} // namespace

EscortApi::~EscortApi() {
    unload();
}

void EscortApi::unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    // Resetting the table matters as much as closing: pointers into a closed library must not be
    // called.
    calls_ = {};
}

std::filesystem::path EscortApi::currentProgramFolder() {
    std::error_code ec;
    // Linux only: an unreadable /proc/self/exe gives an empty path, which makes load skip the
    // beside-the-program candidate.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

bool EscortApi::load(const std::string& library, const std::filesystem::path& programFolder) {
    unload();
    lookedIn_.clear();
    failure_.clear();
    // Example: an empty name with programFolder /opt/fw/bin gives the candidates
    // /opt/fw/bin/libescortapi.so and then libescortapi.so.
    const std::string name = library.empty() ? DefaultEscortLibrary : library;
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos) {
        candidates.push_back(name);
    } else {
        if (!programFolder.empty()) candidates.push_back((programFolder / name).string());
        candidates.push_back(name); // the dynamic linker's own search: the library path
    }
    for (const std::string& candidate : candidates) {
        // The bare name is listed with the translated "the library path" note, because dlopen
        // searches for it there itself.
        lookedIn_.push_back(candidate == name && name.find('/') == std::string::npos
                                ? name + " (" +
                                      translate("the library path", "RSEscortLibraryPath") + ")"
                                : candidate);
        // A path beside the program is tried only when the file exists; it still appears in
        // lookedIn_, so the message shows every place checked.
        if (candidate != name && !std::filesystem::exists(candidate)) continue;
        // RTLD_NOW binds all of the library's undefined symbols during dlopen, so an incomplete
        // library fails here with a dlerror text; RTLD_LOCAL keeps its symbols from being used by
        // later loaded libraries.
        handle_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) break;
        // failure_ keeps the text of the last dlopen that failed.
        if (const char* why = dlerror()) failure_ = why;
    }
    if (!handle_) return false;
    void* h = handle_;
    EscortEntryPoints& c = calls_;
    resolve(h, "Escort_CreateDevice", c.createDevice);
    resolve(h, "Escort_CloseDevice", c.closeDevice);
    resolve(h, "Escort_ResetDevice", c.resetDevice);
    // The L and P variants resolve the same exported function; they differ only in whether the
    // hook argument is typed intptr_t or void*.
    resolve(h, "Escort_InitCallback", c.initCallbackL);
    resolve(h, "Escort_InitCallback", c.initCallbackP);
    resolve(h, "Escort_InitSerialConnection", c.initSerialConnectionL);
    resolve(h, "Escort_InitSerialConnection", c.initSerialConnectionP);
    resolve(h, "Escort_SetIdentifyOrder", c.setIdentifyOrder);
    resolve(h, "Escort_GetLastError", c.getLastError);
    resolve(h, "Escort_GetLastErrorContext", c.getLastErrorContext);
    resolve(h, "Escort_GetLastErrorEx", c.getLastErrorEx);
    resolve(h, "Escort_GetAboutInfo", c.getAboutInfo);
    resolve(h, "Escort_GetCurrentReadings", c.getCurrentReadings);
    resolve(h, "Escort_GetCustomData", c.getCustomData);
    resolve(h, "Escort_GetDataGroup", c.getDataGroup);
    resolve(h, "Escort_GetExtendedInfo", c.getExtendedInfo);
    resolve(h, "Escort_GetInfo", c.getInfo);
    resolve(h, "Escort_GetReadings", c.getReadings);
    resolve(h, "Escort_GetReadingsEx", c.getReadingsEx);
    resolve(h, "Escort_GetRecentReadings", c.getRecentReadings);
    resolve(h, "Escort_GetRecentReadingsEx", c.getRecentReadingsEx);
    resolve(h, "Escort_GetVersionInfo", c.getVersionInfo);
    resolve(h, "Escort_SetCustomData", c.setCustomData);
    resolve(h, "Escort_SetExtendedInfo", c.setExtendedInfo);
    resolve(h, "Escort_SetInfo", c.setInfo);
    resolve(h, "Escort_ConfirmPassword", c.confirmPassword);
    resolve(h, "Escort_HasPassword", c.hasPassword);
    resolve(h, "Escort_PasswordCount", c.passwordCount);
    resolve(h, "Escort_PasswordProtection", c.passwordProtection);
    resolve(h, "Escort_SetPassword", c.setPassword);
    resolve(h, "Escort_DeleteLogCycle", c.deleteLogCycle);
    resolve(h, "Escort_GetFileAttributes", c.getFileAttributes);
    resolve(h, "Escort_LoadFile", c.loadFile);
    resolve(h, "Escort_SaveFile", c.saveFile);
    resolve(h, "Escort_SetFilePassword", c.setFilePassword);
    // Stored as plain void* with no function type, so they cannot be called through this table.
    c.getApiParams = dlsym(h, "GetApiParams");
    c.setApiParams = dlsym(h, "SetApiParams");
    resolve(h, "DllGetVersion", c.dllGetVersion);
    // Without create and close no device can be made or released, so the library is closed again;
    // lookedIn_ and failure_ survive unload for the message.
    if (!loaded()) {
        failure_ = "Escort_CreateDevice or Escort_CloseDevice missing";
        unload();
        return false;
    }
    return true;
}

std::string EscortApi::notInstalledMessage() const {
    // Example: "…looked for in:" followed by the lines "  /opt/fw/bin/libescortapi.so" and "
    // libescortapi.so (the library path)", then the dlerror text when there was one.
    std::string text = translate("The Escort library is not installed. It was looked for in:",
                                 "RSEscortNotInstalled");
    for (const std::string& place : lookedIn_) {
        text += "\n  ";
        text += place;
    }
    if (!failure_.empty()) {
        text += "\n";
        text += failure_;
    }
    return text;
}

int EscortApi::dllGetVersion(void* record) const {
    // -1 marks "not called"; any other value is the entry point's own result.
    if (!handle_ || !calls_.dllGetVersion) return -1;
    return calls_.dllGetVersion(record);
}

} // namespace fw
