#pragma once
// The desktop's keyring (Secret Service or KWallet through QtKeychain) for a password the
// user asked to remember. Never a file of the program's own: without a keyring nothing is
// remembered and the password is asked again in the next run.

#include "desk/mail_service.h"

#include <QString>

#include <functional>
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

// The mail server's password: asked through `ask` (a prompt in the window), kept in the
// desktop's keyring.
class KeyringMailPasswords : public desk::MailPasswords {
public:
    explicit KeyringMailPasswords(std::function<std::optional<QString>(const QString&)> ask)
        : ask_(std::move(ask)) {}
    std::optional<std::string> ask(const std::string& user) override;
    std::optional<std::string> kept(const std::string& key) override {
        return PasswordKeyring::read(key);
    }
    bool keep(const std::string& key, const std::string& password, std::string& why) override {
        return PasswordKeyring::write(key, password, why);
    }
    void forget(const std::string& key) override { PasswordKeyring::remove(key); }

private:
    std::function<std::optional<QString>(const QString&)> ask_;
};

} // namespace fw::app
