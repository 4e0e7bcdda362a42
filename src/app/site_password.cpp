/*
 * Checks and stores the site password through a registry-style store, hashing the upper-cased text
 * with libsodium. check() first enforces the wait after repeated wrong tries. It then replaces any
 * value still in the clear by its hash and compares. The injectable clock drives both the wait and
 * secondsToWait.
 */
#include "app/site_password.h"

#include <QString>
#include <sodium.h>

namespace fw::app {

namespace {

bool sodiumReady() {
    // The static makes sodium_init run once per process; a failed init makes every later hash or
    // verify report failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::string passwordKey(std::string_view typed) {
    const QString text = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
    return text.toUpper().toStdString();
}

std::string hashPassword(std::string_view text) {
    if (!sodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(out, text.data(), text.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // crypto_pwhash_str writes a NUL-terminated string, so the array converts up to that
    // terminator.
    return out;
}

bool isPasswordHash(std::string_view stored) {
    return stored.starts_with(crypto_pwhash_STRPREFIX);
}

SitePassword::SitePassword(const RegistryStore& store, Clock now)
    : store_(store), now_(std::move(now)) {
    if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
}

std::string SitePassword::stored() const {
    return store_.readString(kValueName, "");
}

bool SitePassword::isSet() const {
    return !stored().empty();
}

bool SitePassword::set(std::string_view password) {
    // An empty password is written as an empty value, which isSet() reads as no password.
    if (password.empty()) return store_.writeString(kValueName, "");
    const std::string hash = hashPassword(passwordKey(password));
    return !hash.empty() && store_.writeString(kValueName, hash);
}

bool SitePassword::upgradeStored() {
    const std::string value = stored();
    if (value.empty() || isPasswordHash(value)) return true;
    // Stored in the clear by an older version (upper-cased, as it was compared).
    const std::string hash = hashPassword(passwordKey(value));
    return !hash.empty() && store_.writeString(kValueName, hash);
}

SitePassword::Check SitePassword::check(std::string_view typed) {
    // During the wait nothing is compared and the wrong-try count does not grow.
    if (now_() < waitUntil_) return Check::Wait;
    upgradeStored();
    const std::string value = stored();
    const std::string key = passwordKey(typed);
    bool match = false;
    if (value.empty())
        match = key.empty();
    else if (isPasswordHash(value))
        match =
            sodiumReady() && crypto_pwhash_str_verify(value.c_str(), key.data(), key.size()) == 0;
    else // could not be replaced by its hash: still compared, and replaced next time
        match = key == passwordKey(value);
    if (match) {
        wrongInARow_ = 0;
        return Check::Match;
    }
    // The count is only reset by a match. So the fifth wrong try in a row, and each wrong one
    // after it, starts a fresh kWait from now.
    if (++wrongInARow_ >= kFreeTries) waitUntil_ = now_() + kWait;
    return Check::Wrong;
}

int SitePassword::secondsToWait() const {
    const auto left = waitUntil_ - now_();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounds up: 1.2 s left is reported as 2.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

SitePassword& sitePassword() {
    static SitePassword password(registryStore());
    return password;
}

} // namespace fw::app
