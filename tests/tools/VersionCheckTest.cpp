#include "settings/IniFile.h"
#include "tools/VersionCheck.h"
#include "tools/WebAccess.h"

#include "support/ScriptedPrompt.h"
#include "support/TinyHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qdx {
namespace {

using test::TinyHttpServer;

// The version in the query is the one run() passes to VersionCheck, so the two must change
// together.
const QByteArray kVersionPage = "/version.htm?version=4.1.15";
const QByteArray kVersionFile = "/QuiddexVersion.txt";

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    // Runs the check against the server and waits for its outcome.
    std::optional<VersionCheck::Outcome> run(int timeoutMs = 5000)
    {
        WebAccess web;
        web.timeoutMs = timeoutMs;
        WebSite site;
        site.Address = server.address();
        VersionCheck check(web, site, QStringLiteral("4.1.15"), temp.path() + u'/');
        check.userAgent = QStringLiteral("Untitled - Quiddex 4.1.15");
        // Records the address in place of opening a browser, and reports success.
        check.openUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        std::optional<VersionCheck::Outcome> outcome;
        // Connected before Start() so that the outcome cannot be missed.
        QObject::connect(&check, &VersionCheck::finished, [&](VersionCheck::Outcome o) { outcome = o; });
        check.Start();
        // The check runs in the background: nothing is decided before the event loop runs.
        EXPECT_FALSE(outcome.has_value());
        // Ten seconds is a second limit outside the check's own, five seconds by default. If it is
        // reached, the empty outcome fails the caller's comparison and the test does not hang.
        QDeadlineTimer deadline(10000);
        while (!outcome && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return outcome;
    }

    TinyHttpServer server;
    ScriptedPrompt prompt;
    // Declared after prompt because it takes its address; members are destroyed in reverse order,
    // so the scope ends while prompt still exists.
    PromptScope scope{&prompt};
    QTemporaryDir temp;
    QStringList opened;
};

TEST_F(VersionCheckTest, VersionPageThatAnswersIsOpenedAndNothingIsDownloaded)
{
    // A redirect counts as an answer too, and it is not followed: the recorded paths must hold the
    // version page alone, without "/x".
    for (const QByteArray& answer :
         {TinyHttpServer::Ok("<html>new</html>"), TinyHttpServer::Redirect("302 Found", "/x")}) {
        SCOPED_TRACE(answer.left(20).toStdString());
        server.paths.clear();
        opened.clear();
        server.set(kVersionPage, answer);
        EXPECT_EQ(run(), VersionCheck::Outcome::PageOpened);
        EXPECT_EQ(opened, QStringList{server.address() + QString::fromLatin1(kVersionPage)});
        EXPECT_EQ(server.paths, QList<QByteArray>{kVersionPage});
        EXPECT_TRUE(prompt.messages.empty());
    }
    // The page is requested with this fixed agent, whereas the download of the version file
    // carries the check's own userAgent.
    EXPECT_EQ(server.userAgents.value(0), "InetURL:/1.0");
}

TEST_F(VersionCheckTest, VersionFileDecidesWhatTheUserIsTold)
{
    const QString newer =
        QStringLiteral("You have installed version 4.1.15.\r\nNewest available version is %1.\r\n\r\n");
    const QString ask = QStringLiteral("\r\nGo to Quiddex download web site?");
    struct Case {
        const char* name;
        QByteArray file;
        VersionCheck::Outcome outcome;
        QString message;
    };
    const Case cases[] = {
        {"newer with comment", "[Quiddex Version]\r\nVersionFull=4.2.0\r\ncomment=Faster search\r\n",
         VersionCheck::Outcome::Newer, newer.arg("4.2.0") + "Faster search\r\n" + ask},
        {"newer without comment", "[Quiddex Version]\nVersionFull=5.0\n", VersionCheck::Outcome::Newer,
         newer.arg("5.0") + ask},
        // Any other version counts as newer, an older one too.
        {"older", "[Quiddex Version]\nVersionFull=4.0.1\n", VersionCheck::Outcome::Newer, newer.arg("4.0.1") + ask},
        {"same, comment not shown", "[Quiddex Version]\nVersionFull=4.1.15\ncomment=Hello\n",
         VersionCheck::Outcome::UpToDate, "Quiddex installed on your computer is up to date"},
        {"no version", "[Quiddex Version]\ncomment=Hello\n", VersionCheck::Outcome::NotAvailable,
         "Version information is not available"},
        {"not a version number", "[Quiddex Version]\nVersionFull=4.2 <a href=x>\n", VersionCheck::Outcome::NotAvailable,
         "Version information is not available"},
        {"other section", "[Version]\nVersionFull=4.2.0\n", VersionCheck::Outcome::NotAvailable,
         "Version information is not available"},
        {"binary", QByteArray("[Quiddex Version]\nVersionFull=4.2.0\n\0\x01\x02", 39),
         VersionCheck::Outcome::NotAccessible, "Version information file is not accessable"},
        {"not UTF-8", "[Quiddex Version]\nVersionFull=4.2.0\ncomment=\xff\xfe\n", VersionCheck::Outcome::NotAccessible,
         "Version information file is not accessable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.messages.clear();
        opened.clear();
        server.set(kVersionFile, TinyHttpServer::Ok(c.file));
        prompt.answers = {Button::Ok};
        EXPECT_EQ(run(), c.outcome);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, c.message);
        // The download page is offered only for another version, and opened on OK.
        if (c.outcome == VersionCheck::Outcome::Newer) {
            EXPECT_EQ(prompt.messages[0].buttons, Button::Ok | Button::Cancel);
            EXPECT_EQ(opened, QStringList{server.address() + "/download.htm"});
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "the downloaded file stayed";
        prompt.answers.clear();
    }
    EXPECT_TRUE(server.userAgents.contains("Untitled - Quiddex 4.1.15"));
}

TEST_F(VersionCheckTest, CancelLeavesTheDownloadPageClosed)
{
    server.set(kVersionFile, TinyHttpServer::Ok("[Quiddex Version]\nVersionFull=9.9\n"));
    prompt.answers = {Button::Cancel};
    // The outcome tells what was found, not what the user chose, so it stays Newer after Cancel.
    EXPECT_EQ(run(), VersionCheck::Outcome::Newer);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(VersionCheckTest, HostileOrMissingAnswersAreRefused)
{
    struct Case {
        const char* name;
        QByteArray response;
    };
    // The comment alone is 200 * 1024 = 204800 bytes, while the version in the file is valid, so
    // size is the reason for the refusal.
    QByteArray huge = "[Quiddex Version]\nVersionFull=4.2.0\ncomment=" + QByteArray(200 * 1024, 'x') + "\n";
    const Case cases[] = {
        {"missing", ""},
        {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"huge", TinyHttpServer::Ok(huge)},
        // Too large without saying so beforehand.
        {"huge, no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge},
        {"redirect to another scheme", TinyHttpServer::Redirect("302 Found", "ftp://127.0.0.1/QuiddexVersion.txt")},
        {"redirect to another site", TinyHttpServer::Redirect("301 Moved", "http://localhost:1/QuiddexVersion.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.messages.clear();
        // An empty response registers no route, so the server answers 404. That case has to come
        // first, because a route set by a later case stays in place.
        if (!c.response.isEmpty()) server.set(kVersionFile, c.response);
        EXPECT_EQ(run(), VersionCheck::Outcome::NotAccessible);
        EXPECT_EQ(prompt.shownTexts(), QStringList{"Version information file is not accessable"});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
    }
}

TEST_F(VersionCheckTest, SilentOrAbsentServerEndsAfterTheTimeLimit)
{
    // Both requests are left without an answer, so the check has to get past the silent page as
    // well as the silent file.
    server.set(kVersionPage, "hang");
    server.set(kVersionFile, "hang");
    EXPECT_EQ(run(300), VersionCheck::Outcome::NotAccessible);

    // Nobody listens on the port.
    QTcpServer closed;
    // Listening briefly yields a port number that was free; once the socket is closed, a
    // connection to it finds no listener.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // Starts as true so that the final check passes only if the callback really reported false.
    bool reachable = true;
    bool done = false;
    WebAccess web;
    web.TestReachable(QStringLiteral("http://127.0.0.1:%1/").arg(port), [&](bool r) {
        reachable = r;
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(done);
    EXPECT_FALSE(reachable);
}

TEST(WebAccessTest, OnlyWebAddressesAreRequested)
{
    struct Case {
        const char* address;
        const char* url;  // empty: refused
    };
    // Surrounding spaces are dropped, scheme and host become lower case, and an address without a
    // scheme gets https, while an explicit http is kept.
    const Case cases[] = {
        {"quiddex.example", "https://quiddex.example"},
        {"  HTTP://Quiddex.example/a?b=1 ", "http://quiddex.example/a?b=1"},
        {"https://quiddex.example/version.htm", "https://quiddex.example/version.htm"},
        {"ftp://quiddex.example/", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A refused address comes back as an empty URL, whose text is empty as well.
        EXPECT_EQ(WebAccess::NormalizeAddress(QString::fromLatin1(c.address)).toString(), QString::fromLatin1(c.url));
    }
}

TEST(WebSiteTest, AddressComesFromTheSettingsOrTheDefault)
{
    IniFile ini;
    EXPECT_EQ(WebSite::FromSettings(ini).Address, WebSite::DefaultAddress);
    ini.writeString(QStringLiteral("Web"), QStringLiteral("Address"), QStringLiteral("https://mirror.example/q/"));
    const WebSite site = WebSite::FromSettings(ini);
    // The address ends in a slash here and the file name follows it without a second one; run()
    // uses an address without a slash and reaches the same file name.
    EXPECT_EQ(site.VersionFile(), "https://mirror.example/q/QuiddexVersion.txt");
    EXPECT_EQ(site.HomePage(), "https://mirror.example/q/");
    ini.writeString(QStringLiteral("Web"), QStringLiteral("Address"), QStringLiteral("file:///tmp"));
    // An address that is not a web address is replaced by the default and is not passed on.
    EXPECT_EQ(WebSite::FromSettings(ini).Address, WebSite::DefaultAddress);
}

}  // namespace
}  // namespace qdx
