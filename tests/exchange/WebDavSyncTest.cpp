// Synchronisation through a real WebDAV server (lighttpd): two machines, each with its own
// card file and its own state folder, editing one file on the server.

#include "exchange/WebDavSync.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "support/TinyHttpServer.h"
#include "support/WebDavServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace qdx;
using qdx::test::CuttingProxy;
using qdx::test::kDavPassword;
using qdx::test::TinyHttpServer;
using qdx::test::WebDavServer;

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Cards by UID with their titles: a title that differs is a change, which is all a merge sees.
using Cards = std::map<QString, QString>;

void writeCards(const QString& path, const Cards& cards, const QString& password = QString())
{
    tCardFile f;
    for (const auto& [uid, title] : cards) f.Cards().AddNewCard(title)->setUID(uid);
    if (!password.isEmpty()) f.setProtection(password, true);
    ASSERT_TRUE(WriteContainer(f, path));
}

// The cards of a file by UID; conflict cards, whose UIDs are new, under "conflict:TITLE".
Cards cardsOf(const QString& path, const QString& password = QString())
{
    ReadResult r = ReadCardFile(path, [&]() -> std::optional<QString> { return password; });
    if (!r) return {{QStringLiteral("unreadable"), path}};
    tCardFile f;
    Adopt(f, std::move(r));
    const tCardGroup* conflicts = f.Groups().FindGroup(kSyncConflictsGroup);
    Cards out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) {
        const TCard* c = f.Cards().GetCard(i);
        if (conflicts && conflicts->ContainsCard(c)) {
            // "TITLE (changed on HOST, DATE)": the date varies, the title before it does not.
            out[QStringLiteral("conflict:") + c->Title().section(QStringLiteral(" (changed on "), 0, 0)] = c->Title();
        } else {
            out[c->UID()] = c->Title();
        }
    }
    return out;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

// One machine: its own card file and its own state folder.
class Machine {
public:
    explicit Machine(QString url) : url(std::move(url)) {}
    QString file() const { return m_home.path() + QStringLiteral("/cards.qdx"); }
    QString stateFolder() const { return m_home.path() + QStringLiteral("/config/sync"); }

    WebDavSyncResult sync(const std::function<void(WebDavSync&)>& prepare = {})
    {
        WebDavSyncRequest req;
        req.localPath = file();
        req.url = QUrl(url);
        req.stateFolder = stateFolder();
        req.timeoutMs = timeoutMs;
        WebDavSync s(req);
        s.askServerPassword = [this](const QString&, const QString&, bool again) -> std::optional<QString> {
            ++serverAsks;
            if (again) return std::nullopt;
            return serverPassword;
        };
        s.askFilePassword = [this](const QString&) -> std::optional<QString> {
            ++fileAsks;
            return filePassword;
        };
        if (prepare) prepare(s);
        return RunWebDavSync(s);
    }

    QString url;
    QString serverPassword = kDavPassword;
    std::optional<QString> filePassword;
    int timeoutMs = 20000;
    int serverAsks = 0;
    int fileAsks = 0;

private:
    QTemporaryDir m_home;
};

#define EXPECT_SYNCED(r) EXPECT_TRUE((r).ok()) << (r).message.toStdString()

class WebDavSyncTest : public ::testing::Test {
protected:
    WebDavServer server;
    Machine a{server.url(QStringLiteral("cards.qdx"))};
    Machine b{server.url(QStringLiteral("cards.qdx"))};

    // Both machines hold the file as synchronised: a put it on the server, b made its copy from it.
    void startShared(const Cards& cards)
    {
        writeCards(a.file(), cards);
        EXPECT_SYNCED(a.sync());
        EXPECT_SYNCED(b.sync());
        ASSERT_EQ(cardsOf(b.file()), cards);
    }
};

TEST_F(WebDavSyncTest, FirstSynchronisationUploadsAndAMissingLocalFileIsMadeFromTheServer)
{
    writeCards(a.file(), {{"u1", "Alpha"}});
    const WebDavSyncResult up = a.sync();
    EXPECT_SYNCED(up);
    EXPECT_TRUE(up.uploaded);
    EXPECT_EQ(server.bytesOf(QStringLiteral("cards.qdx")), bytesOf(a.file()));
    EXPECT_EQ(a.serverAsks, 1);
    ASSERT_TRUE(up.serverPassword);
    EXPECT_EQ(*up.serverPassword, kDavPassword);

    ASSERT_FALSE(QFileInfo::exists(b.file()));
    const WebDavSyncResult down = b.sync();
    EXPECT_SYNCED(down);
    EXPECT_TRUE(down.localWritten);
    EXPECT_FALSE(down.uploaded);
    EXPECT_EQ(cardsOf(b.file()), (Cards{{"u1", "Alpha"}}));
}

// Edits on both machines, different cards, synchronised in either order: both end with
// every change, and a card deleted on one side and untouched on the other is gone.
TEST_F(WebDavSyncTest, EditsOnBothMachinesMeetInEitherOrder)
{
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "a first" : "b first");
        WebDavServer fresh;
        Machine x(fresh.url(QStringLiteral("cards.qdx"))), y(fresh.url(QStringLiteral("cards.qdx")));
        writeCards(x.file(), {{"u1", "One"}, {"u2", "Two"}, {"u3", "Three"}});
        EXPECT_SYNCED(x.sync());
        EXPECT_SYNCED(y.sync());

        writeCards(x.file(), {{"u1", "One, edited on x"}, {"u2", "Two"}, {"u3", "Three"}, {"x1", "New on x"}});
        writeCards(y.file(), {{"u1", "One"}, {"u2", "Two, edited on y"}, {"y1", "New on y"}});  // u3 deleted

        Machine& first = aFirst ? x : y;
        Machine& second = aFirst ? y : x;
        EXPECT_SYNCED(first.sync());
        EXPECT_SYNCED(second.sync());
        EXPECT_SYNCED(first.sync());

        const Cards expected{
            {"u1", "One, edited on x"}, {"u2", "Two, edited on y"}, {"x1", "New on x"}, {"y1", "New on y"}};
        EXPECT_EQ(cardsOf(x.file()), expected);
        EXPECT_EQ(cardsOf(y.file()), expected);
        EXPECT_EQ(cardsOf(fresh.pathOf(QStringLiteral("cards.qdx"))), expected);
        // Nothing left to do: a further round changes nothing anywhere.
        const QByteArray before = fresh.bytesOf(QStringLiteral("cards.qdx"));
        const WebDavSyncResult again = second.sync();
        EXPECT_SYNCED(again);
        EXPECT_FALSE(again.uploaded);
        EXPECT_EQ(fresh.bytesOf(QStringLiteral("cards.qdx")), before);
    }
}

TEST_F(WebDavSyncTest, ACardChangedOnBothMachinesKeepsBothVersions)
{
    startShared({{"u1", "Phone"}, {"u2", "Keep"}});
    writeCards(a.file(), {{"u1", "Phone 555-1234"}, {"u2", "Keep"}});
    writeCards(b.file(), {{"u1", "Phone 555-9876"}});  // and u2 deleted on b
    writeCards(a.file(), {{"u1", "Phone 555-1234"}, {"u2", "Keep, edited on a"}});

    EXPECT_SYNCED(a.sync());
    const WebDavSyncResult r = b.sync();
    EXPECT_SYNCED(r);
    EXPECT_EQ(r.summary.conflicts, 1);
    EXPECT_EQ(r.summary.revived, 1);
    EXPECT_SYNCED(a.sync());

    // b's own version stays; a's comes as a conflict card; u2, changed on a, outlives its deletion.
    const Cards expected{{"u1", "Phone 555-9876"},
                         {"conflict:Phone 555-1234", "Phone 555-1234 (changed on 127.0.0.1, DATE)"},
                         {"u2", "Keep, edited on a"}};
    for (const QString& path : {a.file(), b.file()}) {
        Cards got = cardsOf(path);
        for (auto& [key, title] : got)
            if (key.startsWith(QLatin1String("conflict:")))
                title = title.section(u',', 0, 0) + QStringLiteral(", DATE)");
        EXPECT_EQ(got, expected) << path.toStdString();
    }
}

// Another machine writes the file between this one's download and its upload: the upload's
// If-Match fails, and the second round merges that machine's change too.
TEST_F(WebDavSyncTest, AChangeBetweenDownloadAndUploadIsMergedNotOverwritten)
{
    startShared({{"u1", "One"}});
    writeCards(b.file(), {{"u1", "One"}, {"b1", "Written by b meanwhile"}});
    writeCards(a.file(), {{"u1", "One"}, {"a1", "Written by a"}});

    bool injected = false;
    const WebDavSyncResult r = a.sync([&](WebDavSync& s) {
        QObject::connect(&s, &WebDavSync::progress, [&](const QString& text) {
            if (injected || !text.startsWith(QLatin1String("Merging"))) return;
            injected = true;
            EXPECT_SYNCED(b.sync());  // a nested round of the other machine, while a merges
        });
    });
    EXPECT_SYNCED(r);
    EXPECT_TRUE(injected);
    EXPECT_EQ(r.rounds, 2);
    const Cards expected{{"u1", "One"}, {"a1", "Written by a"}, {"b1", "Written by b meanwhile"}};
    EXPECT_EQ(cardsOf(server.pathOf(QStringLiteral("cards.qdx"))), expected);
    EXPECT_EQ(cardsOf(a.file()), expected);
    EXPECT_SYNCED(b.sync());
    EXPECT_EQ(cardsOf(b.file()), expected);
}

// The upload breaks halfway: the server stops, or only the connection is cut. Both files stay
// whole and as they were, and the next round, with the server back, completes.
TEST_F(WebDavSyncTest, AnUploadBrokenHalfwayLeavesBothFilesWhole)
{
    for (const bool stopServer : {true, false}) {
        SCOPED_TRACE(stopServer ? "server stopped" : "connection cut");
        WebDavServer fresh;
        CuttingProxy proxy(fresh.port(), [&] {
            if (stopServer) fresh.stop();
        });
        Machine x(fresh.url(QStringLiteral("cards.qdx"), proxy.port()));
        Cards shared;
        for (int i = 0; i < 2000; ++i) shared[QStringLiteral("u%1").arg(i)] = QStringLiteral("Card %1").arg(i);
        writeCards(x.file(), shared);
        Machine direct(fresh.url(QStringLiteral("cards.qdx")));
        writeCards(direct.file(), shared);
        EXPECT_SYNCED(direct.sync());
        EXPECT_SYNCED(x.sync());

        Cards edited = shared;
        edited[QStringLiteral("u7")] = QStringLiteral("Card 7, edited");
        writeCards(x.file(), edited);
        const QByteArray localBefore = bytesOf(x.file());
        const QByteArray serverBefore = fresh.bytesOf(QStringLiteral("cards.qdx"));

        proxy.armed = true;
        const WebDavSyncResult r = x.sync();
        proxy.armed = false;
        EXPECT_TRUE(proxy.cut);
        EXPECT_EQ(r.status, WebDavSyncResult::Failed);
        EXPECT_TRUE(r.message.contains(QLatin1String("Nothing was changed"))) << r.message.toStdString();
        EXPECT_EQ(bytesOf(x.file()), localBefore);
        EXPECT_EQ(fresh.bytesOf(QStringLiteral("cards.qdx")), serverBefore);
        EXPECT_EQ(cardsOf(fresh.pathOf(QStringLiteral("cards.qdx"))), shared);

        if (stopServer) fresh.start();
        EXPECT_SYNCED(x.sync());
        EXPECT_EQ(cardsOf(fresh.pathOf(QStringLiteral("cards.qdx"))), edited);
        EXPECT_SYNCED(direct.sync());
        EXPECT_EQ(cardsOf(direct.file()), edited);
    }
}

// The server sees the file only as it is stored: a protected file stays encrypted there and
// in the base kept here, and the other machine opens it with the password.
TEST_F(WebDavSyncTest, AProtectedFileStaysEncryptedOnTheServer)
{
    const QString secret = QStringLiteral("Vault combination 31-7-42");
    writeCards(a.file(), {{"u1", secret}}, QStringLiteral("pw"));
    a.filePassword = QStringLiteral("pw");
    EXPECT_SYNCED(a.sync());
    b.filePassword = QStringLiteral("pw");
    EXPECT_SYNCED(b.sync());
    EXPECT_EQ(b.fileAsks, 1);
    EXPECT_EQ(cardsOf(b.file(), QStringLiteral("pw")), (Cards{{"u1", secret}}));

    writeCards(b.file(), {{"u1", secret}, {"u2", QStringLiteral("Second secret line")}}, QStringLiteral("pw"));
    EXPECT_SYNCED(b.sync());
    EXPECT_SYNCED(a.sync());
    EXPECT_EQ(cardsOf(a.file(), QStringLiteral("pw")).size(), 2u);

    const QByteArray onServer = server.bytesOf(QStringLiteral("cards.qdx"));
    ASSERT_FALSE(onServer.isEmpty());
    EXPECT_EQ(cardsOf(server.pathOf(QStringLiteral("cards.qdx"))).begin()->first, QStringLiteral("unreadable"));
    for (const QByteArray& text : {secret.toUtf8(), QByteArray("Second secret"), QByteArray("31-7-42")}) {
        EXPECT_FALSE(onServer.contains(text));
        for (const QString& name : QDir(a.stateFolder()).entryList(QDir::Files))
            EXPECT_FALSE(bytesOf(a.stateFolder() + u'/' + name).contains(text)) << name.toStdString();
    }
}

// Errors leave the local file and the server's copy as they were, keep no base, and say what
// happened.
TEST_F(WebDavSyncTest, ServerErrorsLeaveEverythingAsItWas)
{
    startShared({{"u1", "One"}});
    writeCards(a.file(), {{"u1", "One, edited"}});
    const QByteArray local = bytesOf(a.file());
    const QByteArray remote = server.bytesOf(QStringLiteral("cards.qdx"));
    const auto stateOf = [&] {
        std::map<QString, QByteArray> s;
        for (const QString& n : QDir(a.stateFolder()).entryList(QDir::Files))
            s[n] = bytesOf(a.stateFolder() + u'/' + n);
        return s;
    };
    const auto state = stateOf();

    struct Case {
        const char* name;
        std::function<void()> before, after;
        const char* says;
        WebDavSyncResult::Status status;
    };
    const Case cases[] = {
        {"wrong password", [&] { a.serverPassword = QStringLiteral("wrong"); },
         [&] { a.serverPassword = kDavPassword; }, "refused the user name or password (401", WebDavSyncResult::Failed},
        {"no user name", [&] { a.url = QStringLiteral("http://127.0.0.1:%1/dav/cards.qdx").arg(server.port()); },
         [&] { a.url = server.url(QStringLiteral("cards.qdx")); }, "asks for a user name", WebDavSyncResult::Failed},
        {"server down", [&] { server.stop(); }, [&] { server.start(); }, "Cannot reach the server",
         WebDavSyncResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const WebDavSyncResult r = a.sync();
        c.after();
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.message.contains(QLatin1String(c.says))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QLatin1String("Nothing was changed"))) << r.message.toStdString();
        EXPECT_EQ(bytesOf(a.file()), local);
        EXPECT_EQ(server.bytesOf(QStringLiteral("cards.qdx")), remote);
        EXPECT_EQ(stateOf(), state);
    }
    EXPECT_SYNCED(a.sync());
    EXPECT_EQ(cardsOf(server.pathOf(QStringLiteral("cards.qdx"))), (Cards{{"u1", "One, edited"}}));
}

TEST(WebDavBasicAuthTest, BasicAuthenticationWorksAndAWrongPasswordIsAskedAgain)
{
    WebDavServer server(WebDavServer::Auth::Basic);
    Machine a(server.url(QStringLiteral("cards.qdx")));
    writeCards(a.file(), {{"u1", "One"}});
    a.serverPassword = QStringLiteral("wrong");
    const WebDavSyncResult refused = a.sync();
    EXPECT_EQ(refused.status, WebDavSyncResult::Failed);
    EXPECT_EQ(a.serverAsks, 2);  // asked again after the refusal, then given up
    EXPECT_TRUE(server.bytesOf(QStringLiteral("cards.qdx")).isEmpty());
    a.serverPassword = kDavPassword;
    EXPECT_SYNCED(a.sync());
    EXPECT_EQ(cardsOf(server.pathOf(QStringLiteral("cards.qdx"))), (Cards{{"u1", "One"}}));
}

// Answers lighttpd does not give on demand, from a small server of the test's own: a full
// quota (507), a forbidden file (403) and a server that never answers.
TEST(WebDavAnswersTest, FailuresAreToldAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray propfind, put;
        const char* says;
    };
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const Case cases[] = {
        {"full quota", notFound, "HTTP/1.1 507 Insufficient Storage\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "no room for the file (507 Insufficient Storage)"},
        {"forbidden", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", "",
         "does not allow this user to read the file (403 Forbidden)"},
        {"no answer", "hang", "", "did not answer within 1 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyHttpServer http;
        http.set("PROPFIND /dav/cards.qdx", c.propfind);
        http.set("PUT /dav/cards.qdx", c.put);
        Machine a(http.address().replace(QStringLiteral("http://"), QStringLiteral("http://alice@")) +
                  QStringLiteral("/dav/cards.qdx"));
        a.timeoutMs = 1000;
        writeCards(a.file(), {{"u1", "One"}});
        const QByteArray before = bytesOf(a.file());
        const WebDavSyncResult r = a.sync();
        EXPECT_EQ(r.status, WebDavSyncResult::Failed);
        EXPECT_TRUE(r.message.contains(QLatin1String(c.says))) << r.message.toStdString();
        EXPECT_EQ(bytesOf(a.file()), before);
        EXPECT_TRUE(QDir(a.stateFolder()).entryList(QDir::Files).isEmpty());
    }
}

// https keeps the certificate check: a server whose certificate nothing vouches for (here one
// made for the test, self-signed) is refused before a byte of the file leaves.
TEST(WebDavHttpsTest, AnUntrustedCertificateIsRefused)
{
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                              dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0)
        << "openssl cannot make a certificate: " << openssl.readAllStandardError().toStdString();
    QFile cert(dir.filePath("cert.pem")), key(dir.filePath("key.pem"));
    ASSERT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(cert.readAll()));
    conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(conf);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int received = 0;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* s = server.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, [&, s] { received += int(s->readAll().size()); });
    });

    Machine a(QStringLiteral("https://alice@127.0.0.1:%1/dav/cards.qdx").arg(server.serverPort()));
    writeCards(a.file(), {{"u1", "One"}});
    const QByteArray before = bytesOf(a.file());
    const WebDavSyncResult r = a.sync();
    EXPECT_EQ(r.status, WebDavSyncResult::Failed);
    EXPECT_TRUE(r.message.contains(QLatin1String("certificate was refused"))) << r.message.toStdString();
    EXPECT_EQ(a.serverAsks, 0);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(bytesOf(a.file()), before);
}

// Cancel stops the round wherever it is: while the server is silent at the upload, or while
// the worker merges. Nothing is written on either side.
TEST_F(WebDavSyncTest, CancelLeavesBothFilesAsTheyWere)
{
    startShared({{"u1", "One"}});
    writeCards(a.file(), {{"u1", "One, edited"}});
    const QByteArray local = bytesOf(a.file());
    const QByteArray remote = server.bytesOf(QStringLiteral("cards.qdx"));
    const QByteArray base = bytesOf(a.stateFolder() + u'/' + QDir(a.stateFolder()).entryList({"*.base"}).value(0));
    for (const char* at : {"Merging", "Uploading"}) {
        SCOPED_TRACE(at);
        const WebDavSyncResult r = a.sync([&](WebDavSync& s) {
            QObject::connect(&s, &WebDavSync::progress, &s, [&s, at](const QString& text) {
                if (text.startsWith(QLatin1String(at))) s.cancel();
            });
        });
        EXPECT_EQ(r.status, WebDavSyncResult::Cancelled) << r.message.toStdString();
        EXPECT_FALSE(r.uploaded);
        EXPECT_EQ(bytesOf(a.file()), local);
        EXPECT_EQ(server.bytesOf(QStringLiteral("cards.qdx")), remote);
        EXPECT_EQ(bytesOf(a.stateFolder() + u'/' + QDir(a.stateFolder()).entryList({"*.base"}).value(0)), base);
    }
    EXPECT_SYNCED(a.sync());
    EXPECT_EQ(cardsOf(server.pathOf(QStringLiteral("cards.qdx"))), (Cards{{"u1", "One, edited"}}));
}

}  // namespace
