/*
 * Supplies what this workstation records about itself: a UTC timestamp with the local offset in
 * minutes and the zone's name, the host name and the operating-system user.
 */
#include "workstation.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace fw::evidence {

namespace {

// The zone's name: TZ when set, else the zone /etc/localtime links to, else the
// abbreviation the C library gives.
std::string zoneName(const std::tm& local) {
    // A leading ':' in TZ is dropped, so ":Europe/Berlin" gives "Europe/Berlin".
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz[0] == ':' ? tz + 1 : tz;
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/etc/localtime", ec).string();
    // The zone's name is the link target's text after "zoneinfo/", which is nine characters long.
    if (const auto at = target.find("zoneinfo/"); !ec && at != std::string::npos)
        return target.substr(at + 9);
    return local.tm_zone ? local.tm_zone : "";
}

} // namespace

WorkstationTime workstationTime(std::time_t at) {
    std::tm utc{}, local{};
    gmtime_r(&at, &utc);
    localtime_r(&at, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    // tm_gmtoff counts seconds east of UTC, so 3600 becomes 60 minutes.
    return {text.data(), static_cast<int>(local.tm_gmtoff / 60), zoneName(local)};
}

WorkstationTime workstationTimeNow() {
    return workstationTime(std::time(nullptr));
}

std::string hostName() {
    std::array<char, 256> name{};
    // One byte is held back so the zero-filled buffer stays terminated when the name is cut.
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

} // namespace fw::evidence
