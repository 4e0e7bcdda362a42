// E-mail against a real SMTP server on 127.0.0.1 (tests/support/smtp_server.py): plain, with
// STARTTLS and a login, with TLS from the start; refused logins and recipients; the message
// parsed by another MIME reader and its attachment compared byte for byte. And the hand-off
// to the desktop's mail program.

#include "mail/desktop_mail.h"
#include "mail/smtp_sender.h"
#include "support/smtp_test_server.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace fw {
namespace {

using test::SmtpTestServer;

SmtpSettings smtp(const std::string& url, const std::string& user = {},
                  const std::string& password = {}, const std::string& from = {},
                  const std::string& caFile = {}) {
    SmtpSettings s;
    s.url = url;
    s.user = user;
    s.password = password;
    s.from = from;
    s.caFile = caFile;
    return s;
}

// Bytes of every value 0..255 and a line that starts with a dot (SMTP's end of data).
std::vector<uint8_t> awkwardBytes() {
    std::vector<uint8_t> b;
    for (int r = 0; r < 40; ++r)
        for (int i = 0; i < 256; ++i) b.push_back(uint8_t(i));
    for (const char c : std::string("\r\n.\r\n..\r\n")) b.push_back(uint8_t(c));
    return b;
}

class SmtpSenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sav_ = dir_.file("0007Fridge.sav");
        test::writeFileBytes(sav_, awkwardBytes());
    }
    MailMessage message(const std::string& to = "lab@example.org") {
        return {to, "Log results: Fridge 3", "Readings attached.\r\nLine two.", {sav_}};
    }
    test::TempDir dir_;
    std::filesystem::path sav_;
};

TEST_F(SmtpSenderTest, PlainServerGetsTheFileByteForByte) {
    SmtpTestServer server;
    MailMessage m = message();
    m.subject = "Résultats: Fridge & Co? #3\r\nBcc: thief@example.org";
    const MailResult r = sendSmtp(smtp(server.url(), "", "", "frost@example.org"), m);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(server.messages(), 1);
    const auto got = server.received(1);
    EXPECT_EQ(got["from"], "frost@example.org");
    EXPECT_EQ(got["to"], nlohmann::json::array({"lab@example.org"}));
    // The line break never makes a header: the subject arrives on one line.
    EXPECT_EQ(got["subject"], "Résultats: Fridge & Co? #3 Bcc: thief@example.org");
    EXPECT_EQ(got["body"].get<std::string>().substr(0, 18), "Readings attached.");
    EXPECT_EQ(got["attachments"], nlohmann::json::array({"0007Fridge.sav"}));
    EXPECT_EQ(server.attachment(1, "0007Fridge.sav"), awkwardBytes());
    EXPECT_TRUE(std::filesystem::exists(sav_));
}

TEST_F(SmtpSenderTest, EncryptedWithLogin) {
    const auto [cert, key] = test::makeTestCertificate(dir_);
    struct Case {
        std::vector<std::string> options;
        std::string scheme;
    };
    const Case cases[] = {
        {{"--cert", cert, "--key", key, "--login", "lab:s3cret"}, "smtp"},
        {{"--cert", cert, "--key", key, "--implicit-tls", "--login", "lab:s3cret"}, "smtps"},
    };
    for (const Case& c : cases) {
        SmtpTestServer server(c.options);
        SmtpSettings s = smtp(server.url(c.scheme), "lab", "s3cret", "frost@example.org", cert);
        MailResult r = sendSmtp(s, message());
        ASSERT_TRUE(r.ok) << c.scheme << ": " << r.error;
        const auto got = server.received(1);
        EXPECT_EQ(got["tls"], true);
        EXPECT_EQ(got["login"], "lab");
        EXPECT_EQ(server.attachment(1, "0007Fridge.sav"), awkwardBytes());

        s.password = "wrong";
        r = sendSmtp(s, message());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("refused the login"), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find("wrong"), std::string::npos);
        EXPECT_EQ(server.messages(), 1);

        // A certificate nobody vouches for is refused.
        s.password = "s3cret";
        s.caFile.clear();
        r = sendSmtp(s, message());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
    }
}

TEST_F(SmtpSenderTest, FailuresSayWhy) {
    SmtpTestServer refusing({"--refuse", "nobody@example.org"});
    MailResult r = sendSmtp(smtp(refusing.url()), message("nobody@example.org"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("refused the recipient"), std::string::npos) << r.error;

    // A login is never sent over a connection that stays unencrypted.
    SmtpTestServer plainWithLogin({"--login", "lab:s3cret"});
    r = sendSmtp(smtp(plainWithLogin.url(), "lab", "s3cret"), message());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("encrypted"), std::string::npos) << r.error;
    EXPECT_EQ(plainWithLogin.messages(), 0);

    // Nothing listening.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    close(s);
    r = sendSmtp(smtp("smtp://127.0.0.1:" + std::to_string(port)), message());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("could not be reached"), std::string::npos) << r.error;

    // Bad input is refused before anything is sent.
    const std::pair<SmtpSettings, MailMessage> bad[] = {
        {smtp("http://127.0.0.1:25"), message()},
        {smtp("smtp://127.0.0.1:25\r\nRCPT TO:<x@y>"), message()},
        {smtp("smtp://127.0.0.1:25"), message("lab@example.org\r\nRCPT TO:<x@y>")},
        {smtp("smtp://127.0.0.1:25"), message("@example.org")},
        {smtp("smtp://127.0.0.1:25"), {"lab@example.org", "s", "b", {dir_.file("gone.sav")}}},
    };
    for (const auto& [settings, m] : bad) {
        r = sendSmtp(settings, m);
        EXPECT_FALSE(r.ok) << settings.url << " " << m.to;
        EXPECT_NE(r.error, "");
    }
}

TEST(Mailto, EveryPartPercentEncoded) {
    EXPECT_EQ(mailtoUrl({"lab@example.org", "", "a\r\nb", {}}),
              "mailto:lab@example.org?subject=&body=a%0D%0Ab");
    EXPECT_EQ(mailtoUrl({"a+b@example.org", "Fridge & Co? #3 100%", "é", {}}),
              "mailto:a+b@example.org?subject=Fridge%20%26%20Co%3F%20%233%20100%25&body=%C3%A9");
    EXPECT_EQ(mailtoUrl({"x@y.org", "s", "", {"/tmp/0007 a&b.sav"}}),
              "mailto:x@y.org?subject=s&body=&att:filename=%27/tmp/0007%20a%26b.sav%27");
    EXPECT_EQ(mailtoUrl({"x?cc=z@y.org", "", "", {}}), "mailto:x%3Fcc%3Dz@y.org?subject=&body=");
}

TEST(DesktopMail, EachPartIsOneArgument) {
    test::TempDir dir;
    const auto program = dir.file("fake-xdg-email");
    const auto log = dir.file("args");
    test::writeFileText(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" +
                                     log.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const MailResult r = sendWithDesktop(
        {"lab@example.org", "x; rm -rf ~ $(id)", "body", {"/tmp/a b.sav"}}, program.string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(test::readFileText(log),
              "--utf8\n--\n--subject\n--\nx; rm -rf ~ $(id)\n--\n--body\n--\nbody\n--\n--attach\n"
              "--\n/tmp/a b.sav\n--\nlab@example.org\n--\n");
    EXPECT_FALSE(sendWithDesktop({"-x@example.org", "", "", {}}, program.string()).ok);
}

} // namespace
} // namespace fw
