#pragma once
// The desktop's keyring (Secret Service or KWallet through QtKeychain) for a password the
// user asked to remember. Never a file of the program's own: without a keyring nothing is
// remembered and the password is asked again in the next run.

#include <optional>
#include <string>

namespace fw::app {

class PasswordKeyring {
public:
    // The password kept under `key`; nullopt when there is none or no keyring answers.
    static std::optional<std::string> read(const std::string& key);
    // Keeps `secret` under `key`; false with `error` set when no keyring took it.
    static bool write(const std::string& key, const std::string& secret, std::string& error);
    static void remove(const std::string& key);
};

} // namespace fw::app
