// frostwick-cli mail as it is run: a downloaded results file and its CSV sent through the
// tests' SMTP server with a login, and the command lines it refuses.

#include "support/run_process.h"
#include "support/smtp_test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fw {
namespace {

test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return test::runProcess(args);
}

TEST(CliMail, SendsTheFileAndItsCsvWithALogin) {
    test::TempDir dir;
    const auto [cert, key] = test::makeTestCertificate(dir);
    test::SmtpTestServer server({"--cert", cert, "--key", key, "--login", "lab:pa ss;'word"});
    const std::string sav = dir.file("fridge.sav").string();
    ASSERT_EQ(cli({"download", "--port", "sim", "-o", sav}).exitCode, 0);

    ::setenv("FROSTWICK_SMTP_PASSWORD", "pa ss;'word", 1);
    auto r = cli({"mail", sav, "--to", "qa@example.org", "--smtp", server.url(), "--user", "lab",
                  "--from", "frost@example.org", "--ca-file", cert, "--attach", "csv", "--body",
                  "Weekly check"});
    ::unsetenv("FROSTWICK_SMTP_PASSWORD");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto got = server.received(1);
    EXPECT_EQ(got["login"], "lab");
    EXPECT_EQ(got["to"], nlohmann::json::array({"qa@example.org"}));
    EXPECT_EQ(got["subject"].get<std::string>().rfind("Log results: ", 0), 0u) << got["subject"];
    EXPECT_EQ(got["attachments"], nlohmann::json::array({"fridge.sav", "fridge.csv"}));
    EXPECT_EQ(server.attachment(1, "fridge.sav"), test::readFileBytes(sav));
    const auto csv = cli({"export", sav});
    const auto sent = server.attachment(1, "fridge.csv");
    EXPECT_EQ(std::string(sent.begin(), sent.end()), csv.out);

    // Without the password in the environment nothing is sent.
    r = cli({"mail", sav, "--to", "qa@example.org", "--smtp", server.url(), "--user", "lab"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("FROSTWICK_SMTP_PASSWORD"), std::string::npos);
    // A refused send says why and exits 5; the file stays.
    r = cli({"mail", sav, "--to", "qa@example.org", "--smtp", "smtp://127.0.0.1:1"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("could not be reached"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(sav));
    EXPECT_EQ(server.messages(), 1);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"mail", sav, "--smtp", server.url()},
             {"mail", sav, "--to", "qa@example.org"},
             {"mail", sav, "--to", "qa@example.org", "--smtp", server.url(), "--attach", "doc"}})
        EXPECT_EQ(cli(args).exitCode, 1) << args.back();
    // The printed report goes along with --attach pdf.
    ::setenv("FROSTWICK_SMTP_PASSWORD", "pa ss;'word", 1);
    r = cli({"mail", sav, "--to", "qa@example.org", "--smtp", server.url(), "--user", "lab",
             "--from", "frost@example.org", "--ca-file", cert, "--attach", "pdf"});
    ::unsetenv("FROSTWICK_SMTP_PASSWORD");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto withReport = server.received(2);
    EXPECT_EQ(withReport["attachments"], nlohmann::json::array({"fridge.sav", "fridge.pdf"}));
    const auto pdf = server.attachment(2, "fridge.pdf");
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
    // A file whose name begins with '-' comes after "--", and its report goes along too.
    std::filesystem::copy_file(sav, dir.file("-fridge.sav"));
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ::setenv("FROSTWICK_SMTP_PASSWORD", "pa ss;'word", 1);
    r = cli({"mail", "--to", "qa@example.org", "--smtp", server.url(), "--user", "lab", "--ca-file",
             cert, "--attach", "pdf", "--", "-fridge.sav"});
    ::unsetenv("FROSTWICK_SMTP_PASSWORD");
    std::filesystem::current_path(cwd);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(server.received(3)["attachments"],
              nlohmann::json::array({"-fridge.sav", "-fridge.pdf"}));
    EXPECT_EQ(cli({"mail", dir.file("missing.sav").string(), "--to", "qa@example.org", "--smtp",
                   server.url()})
                  .exitCode,
              2);
}

// A login in the server's address: a password there is refused before anything is read or
// sent, and a user there logs in only over an encrypted connection.
TEST(CliMail, ALoginInTheAddressNeverGoesOutInTheClear) {
    test::TempDir dir;
    test::SmtpTestServer server({"--login", "alice:S3cretPW"}); // no STARTTLS, AUTH offered
    const std::string sav = dir.file("fridge.sav").string();
    ASSERT_EQ(cli({"download", "--port", "sim", "-o", sav}).exitCode, 0);
    const std::string at = "@127.0.0.1:" + std::to_string(server.port());
    struct Case {
        std::string url;
        const char* password; // FROSTWICK_SMTP_PASSWORD, or none
        int exitCode;
        std::string why;
    };
    const Case cases[] = {
        {"smtp://alice:S3cretPW" + at, nullptr, 1, "holds a password"},
        {"smtps://alice:S3cretPW" + at, "S3cretPW", 1, "holds a password"},
        {"smtp://alice" + at, nullptr, 1, "FROSTWICK_SMTP_PASSWORD"},
        {"smtp://alice" + at, "S3cretPW", 5, "encrypted"},
    };
    for (const Case& c : cases) {
        if (c.password) ::setenv("FROSTWICK_SMTP_PASSWORD", c.password, 1);
        const auto r = cli({"mail", sav, "--to", "qa@example.org", "--smtp", c.url});
        ::unsetenv("FROSTWICK_SMTP_PASSWORD");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.url << ": " << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.url << ": " << r.err;
    }
    EXPECT_EQ(server.authCommands(), std::vector<std::string>{});
    EXPECT_EQ(server.messages(), 0);
}

} // namespace
} // namespace fw
