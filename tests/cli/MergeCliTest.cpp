// quiddex-cli merge end to end: the real program on conflict copies beside a card file.

#include "core/CardModel.h"
#include "core/Container.h"
#include "support/CliRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <utility>
#include <vector>

using namespace qdx;

namespace {

using qdx::test::CliProgram;
using qdx::test::CliRun;
using qdx::test::ReadingStandardInput;
using qdx::test::RunCli;

// Cards as UID and title: a title that differs is a change, which is all a merge needs to see.
using Cards = std::vector<std::pair<QString, QString>>;

void writeCards(const QString& path, const Cards& cards, const QString& password = QString())
{
    tCardFile f;
    for (const auto& [uid, title] : cards) f.Cards().AddNewCard(title)->setUID(uid);
    if (!password.isEmpty()) f.setProtection(password, true);
    ASSERT_TRUE(WriteContainer(f, path));
}

// The titles of a card file, sorted; "unreadable" when it does not read with password.
QStringList titlesOf(const QString& path, const QString& password = QString())
{
    ReadResult r = ReadCardFile(path, [&]() -> std::optional<QString> { return password; });
    if (!r) return {QStringLiteral("unreadable")};
    tCardFile f;
    Adopt(f, std::move(r));
    QStringList out;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
    out.sort();
    return out;
}

// Every file of the folder with its bytes, hidden ones included.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QFileInfo& e : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(e.filePath());
        if (f.open(QIODevice::ReadOnly)) out[e.fileName()] = f.readAll();
    }
    return out;
}

const char* const kSyncthing = "Cards.sync-conflict-20270103-104530-ABCDEFG.qdx";
const char* const kDropbox = "Cards (conflicted copy 2027-01-03).qdx";
const char* const kLaptop = "Cards (laptop's conflicted copy 2027-01-04).qdx";

}  // namespace

TEST(MergeCli, ConflictCopiesMergedIntoTheFile)
{
    struct File {
        const char* name;
        Cards cards;
        QString password = {};
        QByteArray raw = {};  // instead of cards: not a card file
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        QStringList options;  // after "merge Cards.qdx"
        QByteArray input;
        int code;
        QStringList titles;  // of Cards.qdx after the run; empty: the folder is left exactly as it was
        QStringList gone;    // files the run removed
        const char* err;
    };
    const Case cases[] = {
        {"no copies",
         {{"Cards.qdx", {{"A", "a"}}}, {"Other.sync-conflict-20270103-104530-ABCDEFG.qdx", {{"B", "b"}}}},
         {},
         {},
         0,
         {},
         {},
         "no conflict copies of"},
        {"one Syncthing copy with a conflict",
         {{"Cards.qdx.bak", {{"A", "a"}, {"B", "b"}}},
          {"Cards.qdx", {{"A", "a here"}, {"B", "b"}}},
          {kSyncthing, {{"A", "a there"}, {"B", "b"}, {"C", "c"}}}},
         {},
         {},
         0,
         {"a here", "a there (changed on ABCDEFG, 2027-01-03T10:45)", "b", "c"},
         {},
         "1 taken, 1 conflicts, 0 deleted"},
        // The backup is not what both copies grew from: the copy may never have had B.
        {"a card the copy lacks stays, whatever the backup says",
         {{"Cards.qdx.bak", {{"A", "a"}, {"B", "b"}}},
          {"Cards.qdx", {{"A", "a"}, {"B", "b"}}},
          {kSyncthing, {{"A", "a"}}}},
         {},
         {},
         0,
         {"a", "b"},
         {},
         "0 taken, 0 conflicts, 0 deleted"},
        {"without a backup nothing is deleted and every difference is a conflict",
         {{"Cards.qdx", {{"A", "a"}, {"B", "b here"}, {"C", "c"}}}, {kDropbox, {{"A", "a"}, {"B", "b there"}}}},
         {},
         {},
         0,
         {"a", "b here", "b there (changed on Cards (conflicted copy 2027-01-03).qdx, 2027-01-03T00:00)", "c"},
         {},
         "no readable"},
        {"two copies, removed once written",
         {{"Cards.qdx.bak", {{"A", "a"}}},
          {"Cards.qdx", {{"A", "a"}}},
          {kSyncthing, {{"A", "a"}, {"B", "b"}}},
          {kLaptop, {{"A", "a"}, {"C", "c"}}}},
         {"--remove"},
         {},
         0,
         {"a", "b", "c"},
         {kSyncthing, kLaptop},
         "copy removed"},
        {"a dry run writes nothing, removes nothing",
         {{"Cards.qdx.bak", {{"A", "a"}}}, {"Cards.qdx", {{"A", "a"}}}, {kSyncthing, {{"A", "a"}, {"B", "b"}}}},
         {"--remove", "--dry-run"},
         {},
         0,
         {},
         {},
         "1 taken, 0 conflicts, 0 deleted; copy would be removed"},
        {"a copy that is not a card file is refused before anything is merged",
         {{"Cards.qdx", {{"A", "a"}}},
          {kSyncthing, {{"A", "a"}, {"B", "b"}}},
          {"Cards_conflict-20270105-090000.qdx", {}, {}, "just text\n"}},
         {"--remove"},
         {},
         3,
         {},
         {},
         "Cards_conflict-20270105-090000.qdx"},
        {"copies named by hand, the others beside left alone",
         {{"Cards.qdx", {{"A", "a"}}}, {"mine.qdx", {{"A", "a"}, {"B", "b"}}}, {kSyncthing, {{"C", "c"}}}},
         {"mine.qdx", "--remove"},
         {},
         0,
         {"a", "b"},
         {"mine.qdx"},
         "mine.qdx: 1 taken"},
        {"a given base instead of the backup",
         {{"Cards.qdx.bak", {{"A", "a"}}},
          {"old.qdx", {{"A", "a"}, {"B", "b"}}},
          {"Cards.qdx", {{"A", "a"}, {"B", "b"}}},
          {kSyncthing, {{"A", "a"}}}},
         {"--base", "old.qdx"},
         {},
         0,
         {"a"},
         {},
         "1 deleted"},
        {"protected file and copy, passwords in turn",
         {{"Cards.qdx", {{"A", "a"}}, "pw1"}, {kSyncthing, {{"A", "a"}, {"B", "b"}}, "pw2"}},
         {"--password-stdin"},
         "pw1\npw2\n",
         0,
         {"a", "b"},
         {},
         "1 taken"},
        {"wrong password for the copy",
         {{"Cards.qdx", {{"A", "a"}}, "pw1"}, {kSyncthing, {{"A", "a"}, {"B", "b"}}, "pw2"}},
         {"--password-stdin", "--remove"},
         "pw1\nwrong\n",
         4,
         {},
         {},
         "error: "},
        {"the file itself as a copy", {{"Cards.qdx", {{"A", "a"}}}}, {"Cards.qdx"}, {}, 2, {}, {}, "FILE itself"},
        {"a missing file", {{kSyncthing, {{"A", "a"}}}}, {}, {}, 3, {}, {}, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QString password;
        for (const File& f : c.files) {
            const QString p = dir.filePath(QString::fromUtf8(f.name));
            if (!f.raw.isEmpty()) {
                QFile out(p);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(f.raw);
            } else {
                writeCards(p, f.cards, f.password);
            }
            if (QLatin1String(f.name) == QLatin1String("Cards.qdx")) password = f.password;
        }
        const auto before = snapshot(dir.path());
        QStringList args{"merge", dir.filePath("Cards.qdx")};
        for (const QString& o : c.options) args << (o.endsWith(QLatin1String(".qdx")) ? dir.filePath(o) : o);
        const CliRun r = RunCli(args, c.input);
        const std::string err = r.err.toStdString();
        EXPECT_EQ(r.code, c.code) << err;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_TRUE(r.out.isEmpty());
        if (c.titles.isEmpty()) {
            EXPECT_TRUE(snapshot(dir.path()) == before) << "the folder changed";
            continue;
        }
        EXPECT_EQ(titlesOf(dir.filePath("Cards.qdx"), password), c.titles);
        auto after = snapshot(dir.path());
        for (const auto& [name, bytes] : before) {
            const bool removed = c.gone.contains(name);
            EXPECT_EQ(after.count(name) == 0, removed) << name.toStdString();
            if (name != QLatin1String("Cards.qdx") && !removed) {
                EXPECT_TRUE(after[name] == bytes) << name.toStdString();
            }
        }
        // Nothing left behind: no lock file, no temporary.
        EXPECT_EQ(after.size(), before.size() - size_t(c.gone.size()));
    }
}

TEST(MergeCli, JsonTellsWhatBecameOfEachCopy)
{
    QTemporaryDir dir;
    writeCards(dir.filePath("Cards.qdx.bak"), {{"A", "a"}});
    writeCards(dir.filePath("Cards.qdx"), {{"A", "a here"}});
    writeCards(dir.filePath(kSyncthing), {{"A", "a there"}, {"B", "b"}});
    writeCards(dir.filePath(kLaptop), {{"A", "a"}, {"C", "c"}});
    const CliRun r = RunCli({"merge", dir.filePath("Cards.qdx"), "--json", "--remove"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject all = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(all["base"].toString(), dir.filePath("Cards.qdx.bak"));
    EXPECT_TRUE(all["written"].toBool());
    EXPECT_FALSE(all["dryRun"].toBool());
    const QJsonArray copies = all["copies"].toArray();
    ASSERT_EQ(copies.size(), 2);
    const QJsonObject first = copies[0].toObject(), second = copies[1].toObject();
    EXPECT_EQ(first["path"].toString(), dir.filePath(kSyncthing));
    EXPECT_EQ(first["host"].toString(), "ABCDEFG");
    EXPECT_EQ(first["date"].toString(), "2027-01-03T10:45:30.000+01:00");
    EXPECT_EQ(first["taken"].toInt(), 1);
    EXPECT_EQ(first["conflicts"].toInt(), 1);
    EXPECT_EQ(second["host"].toString(), "laptop");
    EXPECT_EQ(second["taken"].toInt(), 1);
    EXPECT_EQ(second["conflicts"].toInt(), 0);
    EXPECT_TRUE(first["removed"].toBool());
    EXPECT_TRUE(second["removed"].toBool());
}

TEST(MergeCli, FailedWriteKeepsTheCopies)
{
    // The file is replaced by another program while the merge waits for its password: the
    // write is refused, and the copies must still be there to merge again.
    QTemporaryDir dir;
    const QString file = dir.filePath("Cards.qdx");
    writeCards(file, {{"A", "a"}}, "pw");
    writeCards(dir.filePath("theirs.qdx"), {{"Z", "z"}}, "pw");
    writeCards(dir.filePath(kSyncthing), {{"A", "a"}, {"B", "b"}});

    QProcess merge;
    merge.setChildProcessModifier([] { ::setsid(); });
    merge.start(CliProgram(), {"merge", file, "--password-stdin", "--remove"});
    ASSERT_TRUE(merge.waitForStarted());
    QDeadlineTimer wait(20000);
    while (!ReadingStandardInput(merge.processId()) && !wait.hasExpired()) QThread::msleep(10);
    ASSERT_TRUE(ReadingStandardInput(merge.processId()));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("theirs.qdx")).constData(), QFile::encodeName(file).constData()),
              0);
    merge.write("pw\n");
    merge.closeWriteChannel();
    ASSERT_TRUE(merge.waitForFinished(60000));
    const std::string err = merge.readAllStandardError().toStdString();
    EXPECT_EQ(merge.exitCode(), 5) << err;
    EXPECT_NE(err.find("changed on disk"), std::string::npos) << err;
    EXPECT_EQ(titlesOf(file, "pw"), QStringList{"z"});
    EXPECT_TRUE(QFile::exists(dir.filePath(kSyncthing)));
}
