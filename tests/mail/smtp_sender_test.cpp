// E-mail against a real SMTP server on 127.0.0.1 (tests/support/smtp_server.py): plain, with
// STARTTLS and a login, with TLS from the start; refused logins and recipients; the message
// parsed by another MIME reader and its attachment compared byte for byte. And the hand-off
// to the desktop's mail program.

#include "mail/desktop_mail.h"
#include "mail/smtp_sender.h"
#include "support/run_process.h"
#include "support/smtp_test_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

namespace fw {
namespace {

using test::SmtpTestServer;

// Builds the settings a case needs in one call; every field not passed stays an empty string, as
// in the plain-server cases that give no user, password or CA file.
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
    // Forty full rounds of 0..255 make 10240 bytes, so every byte value appears forty times in the
    // attachment.
    for (int r = 0; r < 40; ++r)
        for (int i = 0; i < 256; ++i)
            b.push_back(uint8_t(i));
    // The std::string built from the literal stops at its terminating NUL, so exactly 9 bytes
    // follow: a lone-dot line, which would end SMTP data, and a line starting with two dots. The
    // result is 10249 bytes.
    for (const char c : std::string("\r\n.\r\n..\r\n"))
        b.push_back(uint8_t(c));
    return b;
}

// Each test gets a fresh temporary folder holding 0007Fridge.sav with the awkward bytes, written
// in SetUp before the test body runs.
class SmtpSenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sav_ = dir_.file("0007Fridge.sav");
        test::writeFileBytes(sav_, awkwardBytes());
    }
    // Fields are in the order recipient, subject, body, attachments; the body carries a CRLF so
    // line breaks inside it are exercised too.
    MailMessage message(const std::string& to = "lab@example.org") {
        return {to, "Log results: Fridge 3", "Readings attached.\r\nLine two.", {sav_}};
    }
    test::TempDir dir_;
    std::filesystem::path sav_;
};

TEST_F(SmtpSenderTest, PlainServerGetsTheFileByteForByte) {
    SmtpTestServer server;
    MailMessage m = message();
    // Non-ASCII text, punctuation and a CRLF followed by a Bcc line, to check that the break
    // cannot start a new header.
    m.subject = "Résultats: Fridge & Co? #3\r\nBcc: thief@example.org";
    const MailResult r = sendSmtp(smtp(server.url(), "", "", "frost@example.org"), m);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(server.messages(), 1);
    const auto got = server.received(1);
    EXPECT_EQ(got["from"], "frost@example.org");
    EXPECT_EQ(got["to"], nlohmann::json::array({"lab@example.org"}));
    // The line break never makes a header: the subject arrives on one line.
    EXPECT_EQ(got["subject"], "Résultats: Fridge & Co? #3 Bcc: thief@example.org");
    // Only the first 18 bytes, exactly "Readings attached.", are compared.
    EXPECT_EQ(got["body"].get<std::string>().substr(0, 18), "Readings attached.");
    EXPECT_EQ(got["attachments"], nlohmann::json::array({"0007Fridge.sav"}));
    // Compared against a freshly built awkwardBytes, so all 10249 bytes, dot lines included, must
    // arrive unchanged.
    EXPECT_EQ(server.attachment(1, "0007Fridge.sav"), awkwardBytes());
    EXPECT_TRUE(std::filesystem::exists(sav_));
}

// One case per way of encrypting: STARTTLS on an smtp address and TLS from the first byte on an
// smtps address, both with the same login.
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
        // The test certificate is given as the CA file, so the server's self-made certificate is
        // accepted.
        SmtpSettings s = smtp(server.url(c.scheme), "lab", "s3cret", "frost@example.org", cert);
        MailResult r = sendSmtp(s, message());
        ASSERT_TRUE(r.ok) << c.scheme << ": " << r.error;
        const auto got = server.received(1);
        EXPECT_EQ(got["tls"], true);
        EXPECT_EQ(got["login"], "lab");
        EXPECT_EQ(server.attachment(1, "0007Fridge.sav"), awkwardBytes());

        // A wrong password must give the Login kind, must not echo the password in the error, and
        // must leave the message count at one.
        s.password = "wrong";
        r = sendSmtp(s, message());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("refused the login"), std::string::npos) << r.error;
        EXPECT_EQ(r.kind, MailError::Login);
        EXPECT_EQ(r.error.find("wrong"), std::string::npos);
        EXPECT_EQ(server.messages(), 1);

        // A certificate nobody vouches for is refused.
        s.password = "s3cret";
        // With no CA file the self-made certificate has nothing to vouch for it, so the send fails
        // as an Encryption error.
        s.caFile.clear();
        r = sendSmtp(s, message());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
        EXPECT_EQ(r.kind, MailError::Encryption);
    }
}

TEST_F(SmtpSenderTest, FailuresSayWhy) {
    SmtpTestServer refusing({"--refuse", "nobody@example.org"});
    MailResult r = sendSmtp(smtp(refusing.url()), message("nobody@example.org"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("refused the recipient"), std::string::npos) << r.error;
    EXPECT_EQ(r.kind, MailError::Refused);

    // A login is never sent over a connection that stays unencrypted.
    SmtpTestServer plainWithLogin({"--login", "lab:s3cret"});
    r = sendSmtp(smtp(plainWithLogin.url(), "lab", "s3cret"), message());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("encrypted"), std::string::npos) << r.error;
    EXPECT_EQ(r.kind, MailError::Encryption);
    EXPECT_EQ(plainWithLogin.messages(), 0);

    // Nothing listening.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 (the zeroed sockaddr_in) lets the kernel pick a free loopback port;
    // getsockname reads it back and close releases it, so nothing listens there.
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
    EXPECT_EQ(r.kind, MailError::Unreachable);

    // Bad input is refused before anything is sent.
    const std::tuple<SmtpSettings, MailMessage, MailError> bad[] = {
        {smtp("http://127.0.0.1:25"), message(), MailError::BadAddress},
        {smtp("smtp://127.0.0.1:25\r\nRCPT TO:<x@y>"), message(), MailError::BadAddress},
        {smtp("smtp://127.0.0.1:25"), message("lab@example.org\r\nRCPT TO:<x@y>"),
         MailError::BadAddress},
        {smtp("smtp://127.0.0.1:25"), message("@example.org"), MailError::BadAddress},
        {smtp("smtp://127.0.0.1:25"),
         {"lab@example.org", "s", "b", {dir_.file("gone.sav")}},
         MailError::Attachment},
    };
    // Each case is an http scheme, a CRLF in the server address, a CRLF in the recipient, a
    // recipient with no local part, or a missing attachment. Each must fail with its own kind and
    // a non-empty error; no server listens on port 25 for these.
    for (const auto& [settings, m, kind] : bad) {
        r = sendSmtp(settings, m);
        EXPECT_FALSE(r.ok) << settings.url << " " << m.to;
        EXPECT_NE(r.error, "");
        EXPECT_EQ(r.kind, kind) << settings.url << " " << m.to;
    }
}

// The kind of a failed send follows the server's reply, whichever command it answered.
TEST_F(SmtpSenderTest, TheServersReplyDecidesTheKind) {
    // The reply string names the command the server answers (RCPT, MAIL or END, the end of data)
    // followed by the reply code and text.
    struct Case {
        std::string reply; // what the server answers, and to which command
        MailError kind;
        std::string says;
    };
    // Permanent RCPT codes 550, 551, 553 and 554 count as a refused recipient, while the transient
    // 452 only refuses the message. 530 and 535 to MAIL are login failures even though MAIL is not
    // AUTH.
    const Case cases[] = {
        {"RCPT 550 no such user here", MailError::Refused, "refused the recipient"},
        {"RCPT 551 user not local", MailError::Refused, "refused the recipient"},
        {"RCPT 553 mailbox name not allowed", MailError::Refused, "refused the recipient"},
        {"RCPT 554 transaction failed", MailError::Refused, "refused the recipient"},
        {"RCPT 452 too many recipients", MailError::Refused, "refused the message"},
        {"MAIL 530 authentication required", MailError::Login, "refused the login"},
        {"MAIL 535 authentication failed", MailError::Login, "refused the login"},
        {"MAIL 451 local error in processing", MailError::Refused, "refused the message"},
        {"END 552 message size exceeds the limit", MailError::Refused, "refused the message"},
        {"END 451 try again later", MailError::Refused, "refused the message"},
    };
    for (const Case& c : cases) {
        // A fresh server per case, so each case's reply and message count stand alone.
        SmtpTestServer server({"--reply", c.reply});
        const MailResult r = sendSmtp(smtp(server.url()), message());
        EXPECT_FALSE(r.ok) << c.reply;
        EXPECT_EQ(r.kind, c.kind) << c.reply << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.reply << ": " << r.error;
        // No case stores a message, including those refused at END after the data was sent.
        EXPECT_EQ(server.messages(), 0) << c.reply;
    }
}

// A login goes over an encrypted connection or not at all, whether the settings or the address
// give it; a password is never taken from the address.
TEST_F(SmtpSenderTest, ALoginNeverTravelsInTheClear) {
    // The server offers AUTH on a plain connection, so only the client can keep the login from
    // going out in the clear.
    SmtpTestServer plain({"--login", "alice:S3cretPW"}); // offers AUTH without encryption
    const std::string at = "127.0.0.1:" + std::to_string(plain.port());
    struct Case {
        std::string url, user, password, why;
    };
    const Case cases[] = {
        {"smtp://alice:S3cretPW@" + at, "", "", "holds a password"},
        {"smtp://alice:S3cretPW@" + at, "alice", "S3cretPW", "holds a password"},
        {"smtps://alice:S3cretPW@" + at, "", "", "holds a password"},
        {"smtp://alice@" + at, "", "S3cretPW", "encrypted"},
        {"smtp://alice:@" + at, "", "S3cretPW", "encrypted"},
        {"smtp://" + at, "alice", "S3cretPW", "encrypted"},
    };
    // A password in the address is refused whatever the scheme or settings say. A user from the
    // address or from the settings, with the password from the settings, fails only because the
    // connection is not encrypted.
    for (const Case& c : cases) {
        const MailResult r = sendSmtp(smtp(c.url, c.user, c.password), message());
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.url << ": " << r.error;
        // The error text never contains the password, even when the address carried it.
        EXPECT_EQ(r.error.find("S3cretPW"), std::string::npos) << r.error;
    }
    // None of the six cases got as far as sending an AUTH command.
    EXPECT_EQ(plain.authCommands(), std::vector<std::string>{});
    EXPECT_EQ(plain.messages(), 0);

    // The user the address names logs in once the connection is encrypted.
    const auto [cert, key] = test::makeTestCertificate(dir_);
    // This server needs TLS; the user comes only from the address ("lab@") and the password only
    // from the settings.
    SmtpTestServer tls({"--cert", cert, "--key", key, "--login", "lab:s3cret"});
    const std::string url = "smtp://lab@127.0.0.1:" + std::to_string(tls.port());
    const MailResult r = sendSmtp(smtp(url, "", "s3cret", "frost@example.org", cert), message());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(tls.received(1)["login"], "lab");
    ASSERT_EQ(tls.authCommands().size(), 1u);
    // Exactly one AUTH command reached the server, and its record starts with "tls ".
    EXPECT_EQ(tls.authCommands()[0].rfind("tls ", 0), 0u);
}

// Each attachment as another mail reader sees it: its name as it was, whatever bytes it holds,
// its content type, and no header of its own making. The message has a Message-ID.
TEST_F(SmtpSenderTest, AttachmentsKeepTheirNamesAndTypes) {
    // The names cover a space, non-ASCII with an upper-case extension, a CRLF header injection,
    // quote and parameter injection, and a backslash with a percent sign.
    const std::vector<std::string> names = {"0007Fridge.sav",        "Fridge 3.csv",
                                            "Réfrigérateur 5°C.PDF", "a\r\nX-Injected: 1.sav",
                                            "b\"; name=\"x.csv",     "c\\d%41.sav"};
    // Types follow the extension regardless of case: .PDF gives application/pdf, .csv gives UTF-8
    // text/csv, and everything else, including the injected names ending in .sav, gives
    // octet-stream.
    const std::vector<std::string> types = {"application/octet-stream", "text/csv; charset=utf-8",
                                            "application/pdf",          "application/octet-stream",
                                            "text/csv; charset=utf-8",  "application/octet-stream"};
    MailMessage m = message();
    m.attachments.clear();
    for (const std::string& name : names) {
        // Each file holds "data of " plus its own name, so the bytes identify which file arrived.
        test::writeFileText(dir_.file(name), "data of " + name);
        m.attachments.push_back(dir_.file(name));
    }
    SmtpTestServer server;
    // The same message is sent twice so the two Message-IDs can be compared.
    for (int send = 0; send < 2; ++send)
        ASSERT_TRUE(sendSmtp(smtp(server.url(), "", "", "frost@example.org"), m).ok);
    const auto got = server.received(1);
    EXPECT_EQ(got["attachments"], nlohmann::json(names));
    EXPECT_EQ(got["attachment_types"], nlohmann::json(types));
    // Headers are sorted because only the set matters; each part must carry exactly these three,
    // none injected by its name.
    for (const auto& part : got["attachment_headers"]) {
        auto headers = part.get<std::vector<std::string>>();
        std::sort(headers.begin(), headers.end());
        EXPECT_EQ(headers, (std::vector<std::string>{"content-disposition",
                                                     "content-transfer-encoding", "content-type"}));
    }
    EXPECT_EQ(got["defects"], nlohmann::json::array());
    const std::string id = got["message_id"];
    // The Message-ID is angle-bracketed and ends in the sender's domain, example.org here.
    EXPECT_TRUE(id.starts_with('<') && id.ends_with("@example.org>")) << id;
    EXPECT_NE(server.received(2)["message_id"], id);
    const auto bytes = server.attachment(1, "0007Fridge.sav");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "data of 0007Fridge.sav");

    // Plain ASCII names, spaces included, go in a quoted filename. Non-ASCII, CR, LF, quotes,
    // apostrophes or percent signs switch to the filename*=utf-8'' form. In that form every such
    // byte is percent-encoded, so é becomes %C3%A9 and a space becomes %20.
    const std::pair<std::string, std::string> dispositions[] = {
        {"0007Fridge.sav", "attachment; filename=\"0007Fridge.sav\""},
        {"Fridge 3.csv", "attachment; filename=\"Fridge 3.csv\""},
        {"é.pdf", "attachment; filename*=utf-8''%C3%A9.pdf"},
        {"a\r\nB: c", "attachment; filename*=utf-8''a%0D%0AB%3A%20c"},
        {"q\"'%", "attachment; filename*=utf-8''q%22%27%25"},
    };
    for (const auto& [name, header] : dispositions)
        EXPECT_EQ(attachmentDisposition(name), "Content-Disposition: " + header) << name;
}

// A subject is one header of printable ASCII, folded between encoded words, whatever it holds.
TEST(SmtpSubject, EncodedWordsWhateverTheBytes) {
    // Three 0x80 bytes encode to "gICA"; fifteen of them give the 45 bytes that fill the first
    // encoded word.
    std::string continuation; // 45 bytes 0x80 in base64
    for (int i = 0; i < 15; ++i)
        continuation += "gICA";
    // DEL (0x7F) is not printable, so "a\x7F" becomes the word YX8=. A CRLF becomes one space. The
    // 50 bytes 0x80 split into 45 and 5, the second word "gICAgIA=" after a folded CRLF and space.
    const std::pair<std::string, std::string> cases[] = {
        {"Log results: Fridge 3", "Log results: Fridge 3"},
        {"a\x7F", "=?UTF-8?B?YX8=?="},
        {"a\r\nBcc: x", "a Bcc: x"},
        {std::string(50, '\x80'), "=?UTF-8?B?" + continuation + "?=\r\n =?UTF-8?B?gICAgIA=?="},
    };
    for (const auto& [subject, header] : cases)
        EXPECT_EQ(encodeSubject(subject), header);
}

// Subject and body are always present, even when empty. A '+' in the address survives, but '?' and
// '=' in it are encoded so they cannot add fields.
TEST(Mailto, EveryPartPercentEncoded) {
    EXPECT_EQ(mailtoUrl({"lab@example.org", "", "a\r\nb", {}}),
              "mailto:lab@example.org?subject=&body=a%0D%0Ab");
    EXPECT_EQ(mailtoUrl({"a+b@example.org", "Fridge & Co? #3 100%", "é", {}}),
              "mailto:a+b@example.org?subject=Fridge%20%26%20Co%3F%20%233%20100%25&body=%C3%A9");
    // The attachment path goes in as att:filename wrapped in encoded single quotes (%27); '/'
    // stays and the space and & are encoded.
    EXPECT_EQ(mailtoUrl({"x@y.org", "s", "", {"/tmp/0007 a&b.sav"}}),
              "mailto:x@y.org?subject=s&body=&att:filename=%27/tmp/0007%20a%26b.sav%27");
    EXPECT_EQ(mailtoUrl({"x?cc=z@y.org", "", "", {}}), "mailto:x%3Fcc%3Dz@y.org?subject=&body=");
}

// The fake program writes each argument it received followed by a "--" line, so the log shows
// exactly how the arguments were split.
TEST(DesktopMail, EachPartIsOneArgument) {
    test::TempDir dir;
    const auto program = dir.file("fake-xdg-email");
    const auto log = dir.file("args");
    test::writeFileText(program,
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" +
                            log.string() + "'\n");
    // owner_all lets the test user execute the script.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const MailResult r = sendWithDesktop(
        {"lab@example.org", "x; rm -rf ~ $(id)", "body", {"/tmp/a b.sav"}}, program.string());
    ASSERT_TRUE(r.ok) << r.error;
    // The subject's shell syntax arrives as one unchanged argument. The options come first, and
    // the recipient comes last after the attachment.
    EXPECT_EQ(test::readFileText(log),
              "--utf8\n--\n--subject\n--\nx; rm -rf ~ $(id)\n--\n--body\n--\nbody\n--\n--attach\n"
              "--\n/tmp/a b.sav\n--\nlab@example.org\n--\n");
    // A recipient starting with '-' is refused, since the program would read it as an option.
    EXPECT_FALSE(sendWithDesktop({"-x@example.org", "", "", {}}, program.string()).ok);
}

} // namespace
} // namespace fw
