#include "support/smtp_test_server.h"

#include "support/run_process.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fw::test {

SmtpTestServer::SmtpTestServer(const std::vector<std::string>& options) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argv{"python3", FW_SOURCE_DIR "/tests/support/smtp_server.py",
                                  dir_.path().string()};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (!f || std::fscanf(f, "%d", &port_) != 1) port_ = 0;
    if (f) std::fclose(f);
    if (port_ == 0) throw std::runtime_error("the test SMTP server did not start");
}

SmtpTestServer::~SmtpTestServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

int SmtpTestServer::messages() const {
    int n = 0;
    while (std::filesystem::exists(dir_.file(std::to_string(n + 1) + ".json")))
        ++n;
    return n;
}

nlohmann::json SmtpTestServer::received(int n) const {
    return nlohmann::json::parse(readFileText(dir_.file(std::to_string(n) + ".json")));
}

std::vector<uint8_t> SmtpTestServer::attachment(int n, const std::string& name) const {
    return readFileBytes(dir_.file(std::to_string(n) + "-" + name));
}

std::vector<std::string> SmtpTestServer::authCommands() const {
    std::vector<std::string> lines;
    const auto log = dir_.file("auth.log");
    if (!std::filesystem::exists(log)) return lines;
    std::istringstream in(readFileText(log));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::pair<std::string, std::string> makeTestCertificate(const TempDir& dir) {
    const std::string cert = dir.file("cert.pem").string(), key = dir.file("key.pem").string();
    const auto r = runProcess({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                               "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                               "-addext", "subjectAltName=IP:127.0.0.1"});
    if (r.exitCode != 0) throw std::runtime_error("openssl: " + r.err);
    return {cert, key};
}

} // namespace fw::test
