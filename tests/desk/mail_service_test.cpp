// Mail sent on its own thread: the answer on the main thread, the password asked once a run
// (kept where the user asked, asked again after a refused login), a server that never answers
// given up after its time-out, and a send stopped when the service closes.
#include "desk/mail_service.h"
#include "desk_test_app.h"

#include "support/silent_server.h"
#include "support/smtp_test_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fw::desk {
namespace {

using test::application;
using test::serveUntil;

// The user's answers and the keyring, as the window would give them.
class Passwords : public MailPasswords {
public:
    std::vector<std::string> answers; // given in turn, then "no"
    int asked = 0;
    std::map<std::string, std::string> keyring;
    std::optional<std::string> ask(const std::string&) override {
        const size_t turn = size_t(asked++);
        if (turn >= answers.size()) return std::nullopt;
        return answers[turn];
    }
    std::optional<std::string> kept(const std::string& key) override {
        const auto it = keyring.find(key);
        if (it == keyring.end()) return std::nullopt;
        return it->second;
    }
    bool keep(const std::string& key, const std::string& password, std::string&) override {
        keyring[key] = password;
        return true;
    }
    void forget(const std::string& key) override { keyring.erase(key); }
};

class MailServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        fw::test::writeFileText(dir_.file("r.sav"), "results");
    }
    MailMessage message() const {
        return {"qa@example.org", "Log results", "", {dir_.file("r.sav")}};
    }
    MailResult send(MailService& service, const SmtpSettings& s, bool remember = false) {
        std::optional<MailResult> result;
        service.send(message(), true, s, remember, [&](const MailResult& r) { result = r; });
        serveUntil([&] { return result.has_value(); });
        EXPECT_TRUE(result.has_value()) << "no answer";
        return result.value_or(MailResult{});
    }
    fw::test::TempDir dir_;
    QObject receiver_;
    Passwords passwords_;
};

TEST_F(MailServiceTest, PasswordAskedOnceKeptWhenAskedAndAskedAgainAfterARefusal) {
    const auto [cert, key] = fw::test::makeTestCertificate(dir_);
    fw::test::SmtpTestServer server({"--cert", cert, "--key", key, "--login", "lab:s3cret"});
    SmtpSettings s;
    s.url = server.url();
    s.user = "lab";
    s.from = "frost@example.org";
    s.caFile = cert;
    MailService service(&receiver_, passwords_);
    passwords_.answers = {"wrong", "s3cret"};
    MailResult r = send(service, s, true);
    EXPECT_EQ(r.kind, MailError::Login) << r.error;
    EXPECT_TRUE(passwords_.keyring.empty()); // a refused password is not kept
    r = send(service, s, true);
    EXPECT_TRUE(r.ok) << r.error;
    r = send(service, s, true);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(passwords_.asked, 2);
    EXPECT_EQ(server.messages(), 2);
    ASSERT_EQ(passwords_.keyring.size(), 1u);
    EXPECT_EQ(passwords_.keyring.begin()->second, "s3cret");

    // The next run takes it from the keyring; refused there, it is forgotten.
    MailService nextRun(&receiver_, passwords_);
    passwords_.keyring.begin()->second = "changed";
    r = send(nextRun, s, true);
    EXPECT_EQ(r.kind, MailError::Login);
    EXPECT_TRUE(passwords_.keyring.empty());
    EXPECT_EQ(passwords_.asked, 2);
}

TEST_F(MailServiceTest, NothingToSendWithSaysSoAtOnce) {
    MailService service(&receiver_, passwords_);
    SmtpSettings none;
    std::optional<MailResult> result;
    service.send(message(), true, none, false, [&](const MailResult& r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, MailError::NotSetUp);
    EXPECT_EQ(result->error, "No mail server is set in Options (Save: \"Mail server\").");
    SmtpSettings withLogin;
    withLogin.url = "smtp://127.0.0.1:1";
    withLogin.user = "lab";
    result.reset();
    service.send(message(), true, withLogin, false, [&](const MailResult& r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, MailError::NotSetUp);
    EXPECT_EQ(passwords_.asked, 1);
}

TEST_F(MailServiceTest, ASilentServerIsGivenUpAndClosingStopsTheSend) {
    fw::test::SilentServer server;
    SmtpSettings s;
    s.url = "smtp://127.0.0.1:" + std::to_string(server.port());
    s.connectTimeoutSeconds = 1;
    s.timeoutSeconds = 1;
    {
        MailService service(&receiver_, passwords_);
        const MailResult r = send(service, s);
        EXPECT_EQ(r.kind, MailError::Unreachable) << r.error;
        EXPECT_NE(r.error.find("could not be reached"), std::string::npos) << r.error;
    }
    // Closed while it waits for the server's greeting (a long time-out): no answer, and the
    // service does not wait for that time-out.
    fw::test::SilentServer quiet;
    s.url = "smtp://127.0.0.1:" + std::to_string(quiet.port());
    s.connectTimeoutSeconds = 600;
    s.timeoutSeconds = 600;
    bool answered = false;
    {
        MailService service(&receiver_, passwords_);
        service.send(message(), true, s, false, [&](const MailResult&) { answered = true; });
        ASSERT_TRUE(quiet.clientWaiting());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace fw::desk
