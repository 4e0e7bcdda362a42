/*
 * Hands a message to the desktop mail program: hand checks the address and runs xdg-email (or the
 * given program) with each part of the message as its own argument, and when that fails tries
 * xdg-open with a mailto: URL built by mailtoUrl and percentEncode. runProgram spawns without a
 * shell and waits, so the call blocks until the program exits.
 */
#include "mail/desktop_mail.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

// Passed to posix_spawnp so the spawned program gets this process's environment.
extern char** environ;

namespace fw {

namespace {

// Runs `argv` (looked up on PATH) and waits for it; its exit status, or -1 when it could not
// be started.
int runProgram(const std::vector<std::string>& argv) {
    // The pointers point into argv's strings, so argv must outlive the spawn; the list ends with
    // the null posix_spawnp needs.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A wait interrupted by a signal is retried; any other wait error gives -1, as does a child
    // ended by a signal.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string percentEncode(const std::string& text, const std::string& keep) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Working on the unsigned byte keeps bytes above 0x7F from indexing hex with a negative
        // value: é (0xC3 0xA9) becomes %C3%A9.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || keep.find(ch) != std::string::npos) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string mailtoUrl(const MailMessage& m) {
    std::string url = "mailto:";
    // The address keeps @ and + literal; the attachment keeps /, so /tmp/a b.csv goes out as
    // %27/tmp/a%20b.csv%27. Only the first attachment is put in the URL.
    url += percentEncode(m.to, "@+");
    url += "?subject=";
    url += percentEncode(m.subject);
    url += "&body=";
    url += percentEncode(m.body);
    if (!m.attachments.empty()) {
        std::string quoted = "'";
        quoted += m.attachments.front().string();
        quoted += '\'';
        url += "&att:filename=";
        url += percentEncode(quoted, "/");
    }
    return url;
}

namespace {

MailResult hand(const MailMessage& m, const std::string& program) {
    // An empty recipient is allowed: then no address argument is passed.
    if (!m.to.empty() && !isMailAddress(m.to))
        return {false, "\"" + m.to + "\" is not an e-mail address.", MailError::BadAddress};
    std::vector<std::string> argv{program, "--utf8", "--subject", m.subject, "--body", m.body};
    for (const auto& file : m.attachments) {
        argv.push_back("--attach");
        argv.push_back(file.string());
    }
    if (!m.to.empty()) argv.push_back(m.to);
    const int status = runProgram(argv);
    if (status == 0) return {true, {}};
    // The fallback runs after any failure of the first program, even one that started and refused;
    // only when both fail does status pick the message, with -1 (not started, or ended by a
    // signal) giving NotSetUp.
    if (runProgram({"xdg-open", mailtoUrl(m)}) == 0) return {true, {}};
    if (status < 0)
        return {false, "No mail program was found (xdg-email, xdg-open).", MailError::NotSetUp};
    return {false, "The desktop's mail program did not take the message.", MailError::Refused};
}

} // namespace

MailResult sendWithDesktop(const MailMessage& message, const std::string& program) {
    return logMailResult(hand(message, program));
}

} // namespace fw
