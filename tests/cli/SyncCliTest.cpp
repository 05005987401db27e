// quiddex-cli sync end to end: the real program, two homes, a real WebDAV server.

#include "core/CardModel.h"
#include "core/Container.h"
#include "support/CliRunner.h"
#include "support/WebDavServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;
using qdx::test::CliRun;
using qdx::test::kDavPassword;
using qdx::test::RunCli;
using qdx::test::WebDavServer;

namespace {

void writeCards(const QString& path, const QStringList& titles)
{
    tCardFile f;
    for (const QString& t : titles) f.Cards().AddNewCard(t)->setUID(t);
    ASSERT_TRUE(WriteContainer(f, path));
}

QStringList titlesOf(const QString& path)
{
    ReadResult r = ReadCardFile(path, [] { return std::optional<QString>(); });
    if (!r) return {QStringLiteral("unreadable")};
    tCardFile f;
    Adopt(f, std::move(r));
    QStringList out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
    out.sort();
    return out;
}

// One machine: a home of its own, whose settings folder keeps what sync remembers.
struct Home {
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("cards.qdx")); }
    QString syncFolder() const { return dir.filePath(QStringLiteral("config/Quiddex/sync")); }
    CliRun sync(const QString& url, const QByteArray& input, const QStringList& more = {}) const
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        CliRun r =
            RunCli(QStringList{QStringLiteral("sync"), file(), url, QStringLiteral("--password-stdin")} + more, input);
        qputenv("XDG_CONFIG_HOME", saved);
        return r;
    }
};

TEST(SyncCliTest, TwoHomesSynchroniseThroughTheServer)
{
    WebDavServer server;
    const QString url = server.url(QStringLiteral("cards.qdx"));
    const QByteArray password = kDavPassword.toUtf8() + '\n';
    Home a, b;
    writeCards(a.file(), {"One", "Two"});

    CliRun r = a.sync(url, password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Synchronised cards.qdx")) << r.err.toStdString();
    r = b.sync(url, password);  // b has no file yet: it is made from the server's
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(titlesOf(b.file()), (QStringList{"One", "Two"}));

    writeCards(b.file(), {"One", "Two", "Three from b"});
    ASSERT_EQ(b.sync(url, password).code, 0);
    // What a round did, for scripts.
    r = a.sync(url, password, {QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject done = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(done.value(QStringLiteral("from_server")).toInt(), 1) << r.out.toStdString();
    EXPECT_EQ(done.value(QStringLiteral("sent")).toInt(), 0);
    EXPECT_TRUE(done.value(QStringLiteral("written")).toBool());
    EXPECT_EQ(titlesOf(a.file()), (QStringList{"One", "Three from b", "Two"}));

    // What is kept locally is the owner's alone.
    const QStringList kept = QDir(a.syncFolder()).entryList(QDir::Files);
    ASSERT_FALSE(kept.isEmpty());
    for (const QString& name : kept)
        EXPECT_EQ(
            QFileInfo(a.syncFolder() + u'/' + name).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions())
            << name.toStdString();
}

// A protected file: the server's password comes first on standard input, then the file's.
TEST(SyncCliTest, AProtectedFileTakesTheServersPasswordThenItsOwn)
{
    WebDavServer server;
    const QString url = server.url(QStringLiteral("cards.qdx"));
    Home a, b;
    {
        tCardFile f;
        f.Cards().AddNewCard(QStringLiteral("Locker code 4417"))->setUID(QStringLiteral("u1"));
        f.setProtection(QStringLiteral("file pw"), true);
        ASSERT_TRUE(WriteContainer(f, a.file()));
    }
    const QByteArray both = kDavPassword.toUtf8() + "\nfile pw\n";
    CliRun r = a.sync(url, both);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = b.sync(url, both);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ReadResult read = ReadCardFile(b.file(), [] { return std::optional<QString>(QStringLiteral("file pw")); });
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.wasProtected);
    EXPECT_FALSE(server.bytesOf(QStringLiteral("cards.qdx")).contains("4417"));

    // Without the file's password nothing is changed and the exit code says why.
    writeCards(b.file(), {"Plain now"});
    r = a.sync(url, kDavPassword.toUtf8() + '\n');
    EXPECT_EQ(r.code, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("No password given for cards.qdx")) << r.err.toStdString();
}

TEST(SyncCliTest, FailuresAreToldWithTheirExitCodes)
{
    WebDavServer server;
    Home a;
    writeCards(a.file(), {"One"});
    const QByteArray before = [&] {
        QFile f(a.file());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const struct {
        const char* name;
        QString url;
        QByteArray input;
        int code;
        const char* says;
    } cases[] = {
        {"wrong password", server.url(QStringLiteral("cards.qdx")), "wrong\n", 6, "refused the user name or password"},
        {"no password", server.url(QStringLiteral("cards.qdx")), "", 4, "No password given"},
        {"password in the address", QStringLiteral("http://alice:pw@127.0.0.1:%1/dav/cards.qdx").arg(server.port()),
         kDavPassword.toUtf8() + '\n', 2, "must not carry a password"},
        {"not http", QStringLiteral("ftp://alice@127.0.0.1/cards.qdx"), "", 2, "must start with https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = a.sync(c.url, c.input);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        QFile f(a.file());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_TRUE(server.bytesOf(QStringLiteral("cards.qdx")).isEmpty());
    }
}

}  // namespace
