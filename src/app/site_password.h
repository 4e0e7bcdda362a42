#pragma once
// SitePassword: the password a site sets to lock the options that change what users may do
// (the "Enable security" windows).
//
// It is kept in the per-machine store (value LockDown of the program's default key) as a salted
// Argon2id hash (libsodium's crypto_pwhash_str), never as the password itself. Passwords are not
// case-sensitive: the upper-cased text is what is hashed and checked. A value stored by an older
// version in the clear is hashed the first time it is read, and checked as such from then on.
// No stored value (or an empty one) means no password is set: then only an empty password
// matches, which is how the first password is set.
//
// Five wrong passwords in a row make the next try wait: until kWait has passed since the last
// wrong one, a try is refused without being checked.

#include "core/registry_store.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace fw::app {

// The upper-cased text (Unicode case rules), as UTF-8.
std::string passwordKey(std::string_view typed);
// A salted Argon2id hash of `text` in libsodium's string form; empty when it could not be made.
std::string hashPassword(std::string_view text);
// True when `stored` is a hash hashPassword makes (not a value in the clear).
bool isPasswordHash(std::string_view stored);

class SitePassword {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kFreeTries = 5;
    static constexpr std::chrono::seconds kWait{5};
    static constexpr const char* kValueName = "LockDown";

    // `store` must outlive this object; `now` defaults to the steady clock.
    explicit SitePassword(const RegistryStore& store, Clock now = {});

    enum class Check { Match, Wrong, Wait };
    // Compares the typed password with the stored one (case-blind). Wait: too many wrong tries,
    // nothing was checked (secondsToWait() says how long is left).
    Check check(std::string_view typed);
    int secondsToWait() const;

    bool isSet() const;
    // Stores `password` (hashed); an empty one removes the password. False when it could not
    // be hashed or written (nothing changed then).
    bool set(std::string_view password);
    // A value found in the clear is replaced by its hash; true when nothing is left in the
    // clear afterwards.
    bool upgradeStored();

private:
    std::string stored() const;

    const RegistryStore& store_;
    Clock now_;
    int wrongInARow_ = 0;
    std::chrono::steady_clock::time_point waitUntil_{};
};

// The site password of this run, on the run's per-machine store (registryStore()).
SitePassword& sitePassword();

} // namespace fw::app
