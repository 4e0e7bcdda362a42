/*
 * Tests the update check's two pure rules, when a check is due and whether a remote version is
 * newer, and then a full request against a local HTTP server. askSite starts a one-shot site that
 * serves a fixed body and points the "UpdateURL" setting at it. It then serves events until
 * UpdateCheck emits answered, collecting newerVersion and upToDate along the way. The last test
 * never reaches a site; it only checks that checkIfDue stamps LastUpdate when a check is due.
 */
#include "core/ini_file.h"
#include "core/version.h"
#include "desk/update_check.h"
#include "desk_test_app.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>

namespace fw::desk {
namespace {

TEST(UpdateCheck, MonthlyAndOnlyForNewerVersions) {
    // A check is due only when the first value exceeds the second by more than 30: 45030 - 45000 =
    // 30 is not due, while 45031 is.
    EXPECT_FALSE(updateCheckDue(45020, 45000));
    EXPECT_FALSE(updateCheckDue(45030, 45000));
    EXPECT_TRUE(updateCheckDue(45031, 45000));
    EXPECT_TRUE(updateCheckDue(45031, 32)); // never checked
    struct Case {
        const char *remote, *local;
        bool newer;
    };
    // Parts are compared as numbers, so "9.9" is older than "9.15", and an extra ".1" makes
    // "9.15.1" newer. Non-numeric text and an empty string are never newer.
    for (const Case& c :
         {Case{"9.16", "9.15", true}, Case{"10.0", "9.15", true}, Case{"9.15", "9.15", false},
          Case{"9.9", "9.15", false}, Case{"9.15.1", "9.15", true}, Case{"<html>", "9.15", false},
          Case{"", "9.15", false}})
        EXPECT_EQ(isNewerVersion(c.remote, c.local), c.newer) << c.remote;
}

// A web site on the loopback address that answers every request with `body`.
class VersionSite {
public:
    explicit VersionSite(QByteArray body) : body_(std::move(body)) {
        // No port is given, so the system picks a free one, which url() reads back through
        // serverPort().
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            // The site ignores the request and answers its first read with a complete response.
            // Content-Length tells the client where the body ends before the socket closes.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                              body_);
                socket->disconnectFromHost();
            });
        });
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/version.txt";
    }

private:
    QByteArray body_;
    QTcpServer server_;
};

struct Answer {
    std::optional<QString> newer;
    bool newerAsked = false;
    bool upToDate = false;
};

Answer askSite(const QByteArray& body, bool asked) {
    test::application();
    VersionSite site(body);
    IniFile settings;
    writeIniString("Global", "UpdateURL", &settings, site.url());
    UpdateCheck check;
    Answer answer;
    bool done = false;
    // The second argument repeats whether the user asked, which the test checks as newerAsked.
    QObject::connect(&check, &UpdateCheck::newerVersion, [&](const QString& remote, bool a) {
        answer.newer = remote;
        answer.newerAsked = a;
    });
    QObject::connect(&check, &UpdateCheck::upToDate, [&] { answer.upToDate = true; });
    QObject::connect(&check, &UpdateCheck::answered, [&] { done = true; });
    check.ask(&settings, asked);
    test::serveUntil([&] { return done; });
    // Fails the test if the check never emitted answered while events were served.
    EXPECT_TRUE(done);
    return answer;
}

TEST(UpdateCheck, TellsWhatTheSiteNames) {
    // Only the first line, "999.0", is reported; the text after the newline is ignored.
    const Answer newer = askSite("999.0\nrest", false);
    ASSERT_TRUE(newer.newer.has_value());
    EXPECT_EQ(*newer.newer, "999.0");
    EXPECT_FALSE(newer.newerAsked);
    EXPECT_FALSE(newer.upToDate);

    // This very version: "up to date" only when the user asked.
    const Answer same = askSite(QByteArray(kVersion) + "\n", true);
    EXPECT_FALSE(same.newer.has_value());
    EXPECT_TRUE(same.upToDate);
    // The same version without the user asking raises no "up to date".
    EXPECT_FALSE(askSite(QByteArray(kVersion) + "\n", false).upToDate);

    // A page that is no version number says nothing.
    const Answer page = askSite("<html>not found</html>", true);
    EXPECT_FALSE(page.newer.has_value());
    EXPECT_FALSE(page.upToDate);
}

TEST(UpdateCheck, AsksOnlyWhenAMonthHasPassed) {
    IniFile settings;
    writeIniString("Global", "UpdateURL", &settings, "ftp://127.0.0.1/none"); // never asked
    writeIniInteger("Global", "LastUpdate", &settings, 45000);
    UpdateCheck check;
    // 20 apart is not due, so LastUpdate keeps 45000. 31 apart is due, so it is stamped with the
    // new value even though the site cannot answer.
    check.checkIfDue(&settings, 45020);
    EXPECT_EQ(readIniInteger("Global", "LastUpdate", &settings, 0), 45000);
    check.checkIfDue(&settings, 45031);
    EXPECT_EQ(readIniInteger("Global", "LastUpdate", &settings, 0), 45031);
}

} // namespace
} // namespace fw::desk
