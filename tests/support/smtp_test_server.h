#pragma once
// The tests' SMTP server (tests/support/smtp_server.py) in a process of its own on 127.0.0.1,
// stopped when this object goes. received(n) is what it parsed of the n-th message.

#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace fw::test {

class SmtpTestServer {
public:
    explicit SmtpTestServer(const std::vector<std::string>& options = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& scheme = "smtp") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }
    int messages() const; // messages received so far
    nlohmann::json received(int n) const;
    std::vector<uint8_t> attachment(int n, const std::string& name) const;
    // Every AUTH command received: "tls " or "plain " and the command's argument.
    std::vector<std::string> authCommands() const;

private:
    TempDir dir_;
    int pid_ = -1;
    int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 made with openssl: {certificate, key} paths.
std::pair<std::string, std::string> makeTestCertificate(const TempDir& dir);

} // namespace fw::test
