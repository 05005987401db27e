// quiddex-cli end to end: the real program, its exit codes, output and files.

#include "support/CliRunner.h"
#include "support/ZipFixture.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <memory>
#include <utility>
#include <vector>

namespace {

using qdx::test::CliProgram;
using qdx::test::CliRun;
using qdx::test::ReadingStandardInput;
using qdx::test::RunCli;

QString fixture(const char* name) { return QStringLiteral(QDX_TEST_DATA_DIR "/core/") + QString::fromUtf8(name); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

class CliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

}  // namespace

TEST_F(CliTest, UsageErrorsAndVersionCodes)
{
    struct Case {
        QStringList args;
        int code;
    };
    const Case usage[] = {
        {{}, 2},
        {{"nonsense"}, 2},
        {{"version"}, 2},
        {{"version", "a", "b"}, 2},
        {{"cards", "x", "--bogus"}, 2},
        {{"convert", "a.qdx", "b.qdxx", "--protect"}, 2},
        {{"--help"}, 0},
    };
    for (const auto& c : usage) EXPECT_EQ(RunCli(c.args).code, c.code) << c.args.join(' ').toStdString();

    QFile junk(path("junk.txt"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("just text\n");
    junk.close();
    EXPECT_EQ(RunCli({"version", path("missing.qdx")}).out, "-1\n");
    EXPECT_EQ(RunCli({"version", path("junk.txt")}).out, "0\n");
    EXPECT_EQ(RunCli({"version", fixture("two-cards-old.qdxx")}).out, "40\n");
    const CliRun notCards = RunCli({"cards", path("junk.txt")});
    EXPECT_EQ(notCards.code, 3);
    EXPECT_FALSE(notCards.err.isEmpty());
    EXPECT_EQ(RunCli({"cards", path("missing.qdx")}).code, 3);
}

TEST_F(CliTest, OptionsInEitherFormAndPlace)
{
    // --name=value, an option before the positional arguments, a value that looks like an option.
    ASSERT_EQ(RunCli({"add", path("n.qdx"), "--title=Inline"}, "one\n").code, 0);
    ASSERT_EQ(RunCli({"add", "--title", "-dash", path("n.qdx")}, "two\n").code, 0);
    EXPECT_TRUE(RunCli({"cat", "--format=html", path("n.qdx"), "Inline"}).out.contains("<title>Inline</title>"));
    // After "--" nothing is an option: a card title and a file name that start with dashes.
    EXPECT_EQ(RunCli({"cat", path("n.qdx"), "--", "-dash"}).out, "two\n");
    ASSERT_TRUE(QFile::copy(path("n.qdx"), path("--json")));
    const CliRun dashed = RunCli({"cards", "--", "--json"}, QByteArray(), dir.path());
    EXPECT_EQ(dashed.code, 0) << dashed.err.toStdString();
    EXPECT_TRUE(dashed.out.startsWith("Inline\t")) << dashed.out.toStdString();

    struct Case {
        QStringList args;
        int code;
        QByteArray err;  // part of the message on standard error
    };
    const Case cases[] = {
        {{"cards", path("n.qdx"), "--bogus=1"}, 2, "error: unknown option --bogus\nusage: quiddex-cli cards FILE"},
        {{"cards", "--json=yes", path("n.qdx")}, 2, "error: --json takes no value\n"},
        {{"info", path("n.qdx"), "--passwd=s3cret"}, 2, "error: unknown option --passwd\n"},
        {{"cat", path("n.qdx"), "Inline", "-x"}, 2, "usage: quiddex-cli cat FILE CARD"},
        {{"add", path("n.qdx"), "--title"}, 2, "error: --title needs a value"},
        {{"cards", "--", path("n.qdx"), "--json"}, 2, "usage: quiddex-cli cards FILE"},  // two files
        {{"cards", "--help", "--json"}, 0, ""},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("s3cret"));
        if (c.code == 0) {
            EXPECT_TRUE(r.out.startsWith("usage: quiddex-cli cards FILE")) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
}

TEST_F(CliTest, CardsListsWhatTheModelReads)
{
    const CliRun plain = RunCli({"cards", fixture("two-cards-old.qdxx")});
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    EXPECT_EQ(plain.out,
              "Tab and \"quote\" a>b\tc00000000-0000-4000-8000-000000000001\n"
              "Locked one\tc00000000-0000-4000-8000-000000000002\n");

    const CliRun json = RunCli({"cards", fixture("two-cards-old.qdxx"), "--json"});
    ASSERT_EQ(json.code, 0);
    QJsonParseError pe;
    const QJsonObject o = QJsonDocument::fromJson(json.out, &pe).object();
    ASSERT_EQ(pe.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(o["version"].toInt(), 40);
    EXPECT_EQ(o["recent"].toString(), "c00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(o["default_group"].toString(), "Friends");
    const QJsonArray cards = o["cards"].toArray();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]["title"].toString(), "Tab and \"quote\" a>b");
    EXPECT_EQ(cards[0]["created"].toString(), "2025.03.05 09:07:03:045");
    EXPECT_EQ(cards[0]["phone"].toString(), "555-0100");
    EXPECT_EQ(cards[0]["icon"].toInt(), 7);
    EXPECT_FALSE(cards[0]["locked"].toBool());
    EXPECT_EQ(cards[1]["icon"].toInt(), -1);  // "x" is not a number
    EXPECT_TRUE(cards[1]["locked"].toBool());
    const QJsonObject g = o["groups"].toArray()[0].toObject();
    EXPECT_EQ(g["uid"].toString(), "g00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(g["description"].toString(), "d & e");
    EXPECT_EQ(g["members"].toArray().size(), 2);  // as loaded, stale member included
}

TEST_F(CliTest, ConvertPreparesAndWritesEachContainer)
{
    const CliRun r = RunCli({"convert", fixture("two-cards-old.qdxx"), path("out.qdx")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(RunCli({"version", path("out.qdx")}).out, "4\n");
    ASSERT_EQ(RunCli({"convert", path("out.qdx"), path("back.qdxx")}).code, 0);
    const QByteArray xml = readFile(path("back.qdxx"));
    EXPECT_TRUE(
        xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex version=\"4\" subversion=\"02\">\r\n"));
    EXPECT_FALSE(xml.contains("default_group"));
    EXPECT_FALSE(xml.contains("dead"));  // the stale member went
    EXPECT_FALSE(xml.contains("zoom"));  // editor settings were cleaned up
    EXPECT_TRUE(xml.contains("<style />"));
    EXPECT_TRUE(xml.contains("<document>\r\n<text style=\"0\">Hello</text>"));
    EXPECT_TRUE(xml.contains("C00000000-0000-4000-8000-000000000001"));
}

TEST_F(CliTest, PasswordsComeFromStandardInput)
{
    ASSERT_EQ(
        RunCli({"convert", fixture("two-cards-old.qdxx"), path("p.qdx"), "--protect", "--password-stdin"}, "s3cret\n")
            .code,
        0);
    EXPECT_EQ(readFile(path("p.qdx")).indexOf("Locked one"), -1);

    struct Case {
        QByteArray input;
        QStringList extra;
        int code;
    };
    const Case cases[] = {
        {"s3cret\n", {"--password-stdin"}, 0},
        {"wrong\n", {"--password-stdin"}, 4},
        {"", {"--password-stdin"}, 4},  // no line at all
        {"s3cret\n", {}, 4},            // stdin is not read without the option, and there is no terminal
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(QStringList{"cards", path("p.qdx")} + c.extra, c.input);
        EXPECT_EQ(r.code, c.code) << c.input.toStdString();
        if (c.code == 0) {
            EXPECT_TRUE(r.out.contains("Locked one"));
        }
    }

    // A protected input keeps its password in a compressed output.
    ASSERT_EQ(RunCli({"convert", path("p.qdx"), path("p2.qdx"), "--password-stdin"}, "s3cret\n").code, 0);
    EXPECT_EQ(RunCli({"cards", path("p2.qdx"), "--password-stdin"}, "s3cret\n").code, 0);
    EXPECT_EQ(RunCli({"cards", path("p2.qdx"), "--password-stdin"}, "other\n").code, 4);
    // --protect on a protected input: the old password first, then the new one.
    ASSERT_EQ(
        RunCli({"convert", path("p2.qdx"), path("p3.qdx"), "--protect", "--password-stdin"}, "s3cret\nnew\n").code, 0);
    EXPECT_EQ(RunCli({"cards", path("p3.qdx"), "--password-stdin"}, "new\n").code, 0);

    // A failed read leaves the output as it was.
    QFile keep(path("keep.qdx"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("previous");
    keep.close();
    EXPECT_EQ(RunCli({"convert", path("p.qdx"), path("keep.qdx"), "--password-stdin"}, "bad\n").code, 4);
    EXPECT_EQ(readFile(path("keep.qdx")), "previous");

    const CliRun info = RunCli({"info", path("p.qdx")});
    EXPECT_EQ(info.code, 0);
    EXPECT_TRUE(info.out.contains("Protected: yes"));
    EXPECT_TRUE(info.out.contains("behind the password"));
    const CliRun opened = RunCli({"info", path("p.qdx"), "--password-stdin"}, "s3cret\n");
    EXPECT_EQ(opened.code, 0);
    EXPECT_TRUE(opened.out.contains("Protected: yes")) << opened.out.toStdString();
    EXPECT_TRUE(opened.out.contains("Cards:     2")) << opened.out.toStdString();

    // Out of protection into the open: done, and said.
    const CliRun plain = RunCli({"convert", path("p.qdx"), path("open.qdxx"), "--password-stdin"}, "s3cret\n");
    EXPECT_EQ(plain.code, 0);
    EXPECT_TRUE(plain.err.contains("holds its cards without a password")) << plain.err.toStdString();
}

TEST_F(CliTest, ConvertChoosesTheProtectionMethodAndInfoNamesIt)
{
    const QByteArray strong = "Method:    aes256, Strong (AES-256)\n";
    const QByteArray weak = "Method:    zipcrypto, Compatible (traditional zip encryption, weak)\n";
    const QString in = fixture("two-cards-old.qdxx");

    struct Case {
        const char* out;
        QStringList args;
        QByteArray input;
        QByteArray method;
    };
    const Case cases[] = {
        {"default.qdx", {"--protect"}, "pw\n", strong},
        {"weak.qdx", {"--protect", "--method", "zipcrypto"}, "pw\n", weak},
        {"strong.qdx", {"--protect", "--method=AES256"}, "pw\n", strong},
        // A protected input keeps its method, or changes it and keeps its password.
        {"kept.qdx", {}, "pw\n", weak},
        {"upgraded.qdx", {"--method", "aes256"}, "pw\n", strong},
    };
    for (const auto& c : cases) {
        const QString source = c.args.contains("--protect") ? in : path("weak.qdx");
        const CliRun r = RunCli(QStringList{"convert", source, path(c.out), "--password-stdin"} + c.args, c.input);
        ASSERT_EQ(r.code, 0) << c.out << ": " << r.err.toStdString();
        // info reads the method from the package, without the password.
        const CliRun info = RunCli({"info", path(c.out)});
        EXPECT_TRUE(info.out.contains(c.method)) << c.out << ":\n" << info.out.toStdString();
        EXPECT_EQ(RunCli({"cards", path(c.out), "--password-stdin"}, "pw\n").code, 0) << c.out;
        EXPECT_EQ(RunCli({"cards", path(c.out), "--password-stdin"}, "wrong\n").code, 4) << c.out;
    }
    EXPECT_FALSE(RunCli({"info", in}).out.contains("Method:"));

    // Wrong usage leaves no file behind.
    const struct {
        const char* out;
        QStringList args;
        const char* message;
    } wrong[] = {
        {"out.qdx", {"--protect", "--method", "rot13"}, "error: unknown method rot13 (aes256 or zipcrypto)"},
        {"out.qdx", {"--method", "aes256"}, "error: --method needs --protect or a protected IN"},
        {"out.qdxx", {"--method", "zipcrypto"}, "error: an uncompressed .qdxx file cannot be protected"},
    };
    for (const auto& w : wrong) {
        const CliRun r = RunCli(QStringList{"convert", in, path(w.out), "--password-stdin"} + w.args, "pw\n");
        EXPECT_EQ(r.code, 2) << w.message;
        EXPECT_TRUE(r.err.contains(w.message)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("out.qdx")));
    EXPECT_FALSE(QFileInfo::exists(path("out.qdxx")));
}

TEST_F(CliTest, XmlDatabaseExportAndImport)
{
    const QString tpl = QStringLiteral(QDX_XMLDB_TEMPLATE);
    const QString db = path("cards.xmldb");
    CliRun r = RunCli({"export", fixture("two-cards-old.qdxx"), "--format", "xmldb", "-o", db, "--template", tpl});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(db).startsWith("\xEF\xBB\xBF"));
    r = RunCli({"import", path("t.qdx"), db});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject back = QJsonDocument::fromJson(RunCli({"cards", path("t.qdx"), "--json"}).out).object();
    const QJsonObject source =
        QJsonDocument::fromJson(RunCli({"cards", fixture("two-cards-old.qdxx"), "--json"}).out).object();
    ASSERT_EQ(back["cards"].toArray().size(), source["cards"].toArray().size());
    for (qsizetype i = 0; i < source["cards"].toArray().size(); ++i)
        EXPECT_EQ(back["cards"].toArray()[i].toObject()["title"], source["cards"].toArray()[i].toObject()["title"]);

    // Failures: no template, and a file that is not a dataset; nothing is written or merged.
    r = RunCli({"export", fixture("two-cards-old.qdxx"), "--format", "xmldb", "-o", path("x.xmldb"), "--template",
                path("missing.xml")});
    EXPECT_EQ(r.code, 6);
    EXPECT_FALSE(QFile::exists(path("x.xmldb")));
    QFile other(path("other.xmldb"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<quiddex/>");
    other.close();
    r = RunCli({"import", path("u.qdx"), path("other.xmldb")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("Card records didn't find in file")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("u.qdx")));
}

TEST_F(CliTest, ImportMergesAndSaves)
{
    // Into a missing target: everything comes in, groups included, with new UIDs.
    ASSERT_EQ(RunCli({"import", path("t.qdx"), fixture("two-cards-old.qdxx")}).code, 0);
    CliRun listed = RunCli({"cards", path("t.qdx"), "--json"});
    QJsonObject o = QJsonDocument::fromJson(listed.out).object();
    ASSERT_EQ(o["cards"].toArray().size(), 2);
    EXPECT_NE(o["cards"].toArray()[0].toObject()["uid"].toString(), "c00000000-0000-4000-8000-000000000001");
    ASSERT_EQ(o["groups"].toArray().size(), 1);
    EXPECT_EQ(o["groups"].toArray()[0].toObject()["members"].toArray().size(), 1);  // the stale member stayed behind

    struct Case {
        QStringList options;
        int cards;       // after importing the same file a second time
        int inDupGroup;  // members of the group named by --group
    };
    const Case cases[] = {
        {{}, 2, -1},  // keep most recent: equal stamps, skipped
        {{"--duplicates", "skip", "--group", "Dup"}, 2, -1},
        {{"--duplicates", "add", "--group", "Dup"}, 4, 2},
        {{"--duplicates", "rename"}, 4, -1},
        {{"--duplicates", "overwrite"}, 2, -1},
    };
    for (const auto& c : cases) {
        QFile::remove(path("u.qdx"));
        ASSERT_TRUE(QFile::copy(path("t.qdx"), path("u.qdx")));
        const CliRun r = RunCli(QStringList{"import", path("u.qdx"), path("t.qdx")} + c.options);
        ASSERT_EQ(r.code, 0) << c.options.join(' ').toStdString() << r.err.toStdString();
        o = QJsonDocument::fromJson(RunCli({"cards", path("u.qdx"), "--json"}).out).object();
        EXPECT_EQ(o["cards"].toArray().size(), c.cards) << c.options.join(' ').toStdString();
        int members = -1;
        for (const auto& g : o["groups"].toArray())
            if (g.toObject()["title"].toString() == "Dup") members = int(g.toObject()["members"].toArray().size());
        EXPECT_EQ(members, c.inDupGroup) << c.options.join(' ').toStdString();
    }
    EXPECT_EQ(RunCli({"import", path("u.qdx"), path("t.qdx"), "--duplicates", "maybe"}).code, 2);
    EXPECT_EQ(RunCli({"import", path("u.qdx"), path("nothing.qdx")}).code, 3);
}

// Rows of one title are all cards of their own: the duplicate policy only meets cards that
// were in the target before, and the count says what became of each row.
TEST_F(CliTest, ImportOfRowsSharingATitleKeepsEveryRowAndCountsWhatHappened)
{
    QByteArray csv = "Title;Room\n";
    for (int i = 0; i < 1000; ++i) csv += "Meeting;" + QByteArray::number(i) + "\n";
    QFile f(path("meetings.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    const QString target = path("new.qdxx");
    struct Case {
        QStringList options;
        const char* counts;
    };
    const Case cases[] = {
        {{}, "1000 of 1000 cards imported into %1 (1000 added, 0 replaced, 0 skipped, 0 renamed)\n"},
        // The same rows again, against the cards the first import made.
        {{"--duplicates", "overwrite"},
         "1000 of 1000 cards imported into %1 (0 added, 1000 replaced, 0 skipped, 0 renamed)\n"},
        {{"--duplicates", "skip"}, "0 of 1000 cards imported into %1 (0 added, 0 replaced, 1000 skipped, 0 renamed)\n"},
    };
    QByteArray first;
    for (const Case& c : cases) {
        const CliRun r = RunCli(QStringList{"import", target, path("meetings.csv")} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(), QString::fromUtf8(c.counts).arg(target).toStdString());
        const QJsonArray cards = QJsonDocument::fromJson(RunCli({"cards", target, "--json"}).out)["cards"].toArray();
        ASSERT_EQ(cards.size(), 1000) << c.options.join(' ').toStdString();
        // Each row is there once, in the order of the rows.
        QByteArray rooms;
        for (int i = 0; i < 1000; i += 250) rooms += RunCli({"cat", target, cards[i].toObject()["uid"].toString()}).out;
        EXPECT_EQ(rooms, "Meeting\n0\nMeeting\n250\nMeeting\n500\nMeeting\n750\n");
    }
}

TEST_F(CliTest, AddAndImportKeepTitlesToOneLineOfBoundedLength)
{
    const QString tail = QStringLiteral("x").repeated(1500);
    CliRun r = RunCli({"add", path("t.qdx"), "--title", "Long\n" + tail}, "body\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "the title was cut to 1000 characters; its whole text is in the card's body\n");
    r = RunCli({"add", path("t.qdx"), "--title", "two\r\nlines"}, "text\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    const QString fitted = "Long " + tail.left(1000 - 5);
    const QJsonArray cards = QJsonDocument::fromJson(RunCli({"cards", path("t.qdx"), "--json"}).out)["cards"].toArray();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toObject()["title"].toString(), fitted);
    EXPECT_EQ(cards[1].toObject()["title"].toString(), "two lines");
    EXPECT_EQ(QString::fromUtf8(RunCli({"cat", path("t.qdx"), fitted}).out), "Long\n" + tail + "\nbody\n");
    EXPECT_EQ(RunCli({"cat", path("t.qdx"), "two lines"}).out, "text\n");

    QFile csv(path("long.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Title;Note\n" + tail.toUtf8() + ";a\n" + tail.toUtf8() + ";b\n");
    csv.close();
    r = RunCli({"import", path("t.qdx"), path("long.csv"), "--duplicates", "add"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.toStdString(),
              "2 of 2 cards imported into " + path("t.qdx").toStdString() +
                  " (2 added, 0 replaced, 0 skipped, 0 renamed)\n"
                  "2 titles cut to 1000 characters; the whole text of each is in its card's body\n");
}

TEST_F(CliTest, AddAndCatCardBodies)
{
    // A plain-text body from standard input into a file that does not exist yet.
    const CliRun added = RunCli({"add", path("n.qdx"), "--title", "Notes"}, "First line\r\nSecond: caf\xC3\xA9\n");
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const QByteArray uid = added.out.trimmed();
    EXPECT_EQ(uid.size(), 37);
    // Standard output takes Linux line ends.
    EXPECT_EQ(RunCli({"cat", path("n.qdx"), "Notes"}).out, "First line\nSecond: caf\xC3\xA9\n");
    EXPECT_EQ(RunCli({"cat", path("n.qdx"), QString::fromLatin1(uid).toLower()}).code, 0);  // UIDs ignore case

    // An RTF body keeps its formatting through the file and comes out as RTF again.
    QFile rtf(path("b.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Plain \\b bold\\b0  and caf\\'e9\\par}");
    rtf.close();
    ASSERT_EQ(RunCli({"add", path("n.qdx"), "--title", "Styled", "--from", path("b.rtf")}).code, 0);
    EXPECT_EQ(RunCli({"cat", path("n.qdx"), "Styled"}).out, "Plain bold and caf\xC3\xA9\n");
    const QByteArray out = RunCli({"cat", path("n.qdx"), "Styled", "--format", "rtf"}).out;
    EXPECT_TRUE(out.startsWith("{\\rtf1"));
    EXPECT_TRUE(out.contains("\\b") && out.contains("bold"));
    const QByteArray html = RunCli({"cat", path("n.qdx"), "Styled", "--format", "html"}).out;
    EXPECT_TRUE(html.contains("<title>Styled</title>"));
    // A page's pictures are read from beside it and kept in the card.
    ASSERT_EQ(RunCli({"add", path("n.qdx"), "--title", "Office", "--from",
                      QStringLiteral(QDX_TEST_DATA_DIR "/richtext/office/writer.html")})
                  .code,
              0);
    EXPECT_TRUE(
        RunCli({"cat", path("n.qdx"), "Office", "--format", "html"}).out.contains("src=\"data:image/gif;base64,"));

    struct Case {
        QStringList args;
        int code;
    };
    const Case errors[] = {
        {{"cat", path("n.qdx"), "Nobody"}, 3},
        {{"cat", path("n.qdx"), "Notes", "--format", "pdf"}, 2},
        {{"add", path("n.qdx")}, 2},
        {{"add", path("n.qdx"), "--title", "x", "--from", path("missing.txt")}, 3},
    };
    for (const auto& e : errors) EXPECT_EQ(RunCli(e.args).code, e.code) << e.args.join(' ').toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(RunCli({"cards", path("n.qdx"), "--json"}).out)["cards"].toArray().size(), 3);
}

TEST_F(CliTest, WritersTakeTurnsThroughTheLockBesideTheFile)
{
    // Five adds at once: every card lands.
    std::vector<std::unique_ptr<QProcess>> adds;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(CliProgram(), {"add", path("w.qdx"), "--title", QStringLiteral("Card %1").arg(i)});
        p->closeWriteChannel();
        adds.push_back(std::move(p));
    }
    for (auto& p : adds) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QByteArray listed = RunCli({"cards", path("w.qdx")}).out;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(listed.contains(QStringLiteral("Card %1\t").arg(i).toUtf8())) << i;

    // Held by a live program (this test, as the window would): refused after a wait, file kept.
    const QByteArray before = readFile(path("w.qdx"));
    {
        QLockFile held(path(".w.qdx.lock"));
        ASSERT_TRUE(held.tryLock(0));
        for (const QStringList& args : {QStringList{"add", path("w.qdx"), "--title", "Late"},
                                        QStringList{"import", path("w.qdx"), fixture("two-cards-old.qdxx")},
                                        QStringList{"convert", fixture("two-cards-old.qdxx"), path("w.qdx")}}) {
            const CliRun r = RunCli(args);
            EXPECT_EQ(r.code, 5) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains("w.qdx is in use by")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QByteArray::number(::getpid()))) << r.err.toStdString();
        }
        EXPECT_EQ(readFile(path("w.qdx")), before);
        // Reading needs no lock.
        EXPECT_EQ(RunCli({"cards", path("w.qdx")}).code, 0);
    }

    // Left by another machine minutes ago: its process cannot be asked, so age alone never
    // makes the lock stale.
    {
        QFile left(path(".w.qdx.lock"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("4242\nquiddex\nelsewhere.example\n");
        ASSERT_TRUE(left.flush());
        ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTime().addSecs(-300), QFileDevice::FileModificationTime));
        left.close();
        const CliRun r = RunCli({"add", path("w.qdx"), "--title", "Late"});
        EXPECT_EQ(r.code, 5);
        EXPECT_TRUE(r.err.contains("w.qdx is in use by quiddex (process 4242 on elsewhere.example)"))
            << r.err.toStdString();
        EXPECT_EQ(readFile(path("w.qdx")), before);
        ASSERT_TRUE(QFile::remove(path(".w.qdx.lock")));
    }

    // Left by a process that died: taken over.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile left(path(".w.qdx.lock"));
        left.tryLock(0);
        ::_exit(0);  // without unlocking
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(QFile::exists(path(".w.qdx.lock")));
    const CliRun after = RunCli({"add", path("w.qdx"), "--title", "After"});
    EXPECT_EQ(after.code, 0) << after.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(".w.qdx.lock")));
}

TEST_F(CliTest, LockFilesLeftBehindAreJudgedByWhatTheyHold)
{
    struct Case {
        const char* name;
        QByteArray content;
        int secondsAgo;
        int code;
        const char* said;
    };
    const Case cases[] = {
        // What a power cut between making and writing a lock file leaves.
        {"empty, a minute old", "", 60, 0, ""},
        {"garbled, a minute old", QByteArray("\0\xff\x01 junk", 8), 60, 0, ""},
        // Its writer may still be about to write it.
        {"empty, just made", "", 0, 5, ".c.qdx.lock is empty, written"},
        // Another machine's process cannot be checked: its lock stays.
        {"from another machine", "4242\nquiddex-cli\nsome-other-host\n", 3600, 5,
         "c.qdx is in use by quiddex-cli (process 4242 on some-other-host)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(".c.qdx.lock"));
        ASSERT_EQ(RunCli({"convert", fixture("two-cards-old.qdxx"), path("c.qdx")}).code, 0);
        const QByteArray before = readFile(path("c.qdx"));
        QFile lock(path(".c.qdx.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(c.content);
        lock.close();
        const QDateTime when = QDateTime::currentDateTime().addSecs(-c.secondsAgo);
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite) && lock.setFileTime(when, QFileDevice::FileModificationTime));
        lock.close();

        const CliRun r = RunCli({"add", path("c.qdx"), "--title", "New"});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        if (c.code == 0) {
            EXPECT_TRUE(RunCli({"cards", path("c.qdx")}).out.contains("New\t"));
            EXPECT_FALSE(QFile::exists(path(".c.qdx.lock")));
        } else {
            EXPECT_EQ(readFile(path("c.qdx")), before);
            EXPECT_EQ(readFile(path(".c.qdx.lock")), c.content);
        }
    }
}

TEST_F(CliTest, AddTakesTheLockOnlyOnceItHasItsInput)
{
    writeFile(path("body.txt"), "from a file");
    ASSERT_EQ(RunCli({"convert", fixture("two-cards-old.qdxx"), path("plain.qdx")}).code, 0);
    ASSERT_EQ(
        RunCli({"convert", fixture("two-cards-old.qdxx"), path("prot.qdx"), "--protect", "--password-stdin"}, "pw\n")
            .code,
        0);
    struct Case {
        const char* name;
        QStringList args;  // after "add FILE --title TITLE"
        const char* file;
        QByteArray input;
    };
    const Case cases[] = {
        {"the body", {}, "plain.qdx", "typed slowly\n"},
        {"the password", {"--from", path("body.txt"), "--password-stdin"}, "prot.qdx", "pw\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.file);
        QProcess slow;
        slow.setChildProcessModifier([] { ::setsid(); });
        slow.start(CliProgram(), QStringList{"add", file, "--title", "Slow"} + c.args);
        ASSERT_TRUE(slow.waitForStarted());
        QDeadlineTimer wait(20000);
        while (!ReadingStandardInput(slow.processId()) && !wait.hasExpired()) QThread::msleep(10);
        ASSERT_TRUE(ReadingStandardInput(slow.processId()));

        // Another writer meanwhile is not kept waiting.
        const CliRun quick = RunCli(QStringList{"add", file, "--title", "Quick"} + c.args, c.input);
        EXPECT_EQ(quick.code, 0) << quick.err.toStdString();

        slow.write(c.input);
        slow.closeWriteChannel();
        ASSERT_TRUE(slow.waitForFinished(60000));
        EXPECT_EQ(slow.exitCode(), 0) << slow.readAllStandardError().toStdString();
        const QByteArray listed = RunCli({"cards", file, "--password-stdin"}, "pw\n").out;
        EXPECT_TRUE(listed.contains("Slow\t") && listed.contains("Quick\t")) << listed.toStdString();
    }
}

TEST_F(CliTest, AFileAnotherProgramReplacedMeanwhileIsLeftAsItIs)
{
    // import reads TARGET, then waits for SOURCE's password: meanwhile a sync client puts
    // another version of TARGET in place.
    ASSERT_EQ(RunCli({"convert", fixture("two-cards-old.qdxx"), path("target.qdx")}).code, 0);
    ASSERT_EQ(RunCli({"convert", fixture("two-cards-old.qdxx"), path("theirs.qdx")}).code, 0);
    ASSERT_EQ(RunCli({"add", path("theirs.qdx"), "--title", "Theirs"}, "written elsewhere\n").code, 0);
    ASSERT_EQ(
        RunCli({"convert", fixture("two-cards-old.qdxx"), path("source.qdx"), "--protect", "--password-stdin"}, "pw\n")
            .code,
        0);
    const QByteArray theirs = readFile(path("theirs.qdx"));

    QProcess importer;
    importer.setChildProcessModifier([] { ::setsid(); });
    importer.start(CliProgram(),
                   {"import", path("target.qdx"), path("source.qdx"), "--password-stdin", "--duplicates", "add"});
    ASSERT_TRUE(importer.waitForStarted());
    QDeadlineTimer wait(20000);
    while (!ReadingStandardInput(importer.processId()) && !wait.hasExpired()) QThread::msleep(10);
    ASSERT_TRUE(ReadingStandardInput(importer.processId()));
    ASSERT_TRUE(QFile::rename(path("theirs.qdx"), path("target.qdx.new")));
    ASSERT_EQ(::rename(QFile::encodeName(path("target.qdx.new")).constData(),
                       QFile::encodeName(path("target.qdx")).constData()),
              0);

    importer.write("pw\n");
    importer.closeWriteChannel();
    ASSERT_TRUE(importer.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(importer.readAllStandardError());
    EXPECT_EQ(importer.exitCode(), 5) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("was changed on disk by another program"))) << err.toStdString();
    EXPECT_EQ(readFile(path("target.qdx")), theirs);
    EXPECT_TRUE(QDir(dir.path()).entryList({".target.qdx.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CliTest, TenWritersAtOnceOnALargeFileAllGetTheirTurn)
{
    // 2,000 cards of four paragraphs each: every add reads and writes the whole file, so the
    // ten take turns for a good while.
    const QByteArray kWords[] = {"alpha", "beta",   "gamma", "delta",   "epsilon", "zeta", "theta",
                                 "kappa", "lambda", "sigma", "omicron", "upsilon", "omega"};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiddex version=\"4\" subversion=\"01\">\n<cards>\n";
    for (int i = 0; i < 2000; ++i) {
        xml += QStringLiteral(
                   "<card UID=\"c00000000-0000-4000-8000-%1\" created=\"2025.03.05 09:07:03:045\" "
                   "modified=\"2025.03.06 10:00:00:000\" title=\"Card %2\">\n"
                   "<document backstyle=\"color\" backcolor=\"clNone\" zoom=\"100\">\n")
                   .arg(i, 12, 10, QLatin1Char('0'))
                   .arg(i)
                   .toUtf8();
        for (int p = 0; p < 4; ++p) {
            xml += "<text style=\"0\">";
            for (int w = 0; w < 40; ++w) xml += kWords[(i * 31 + p * 7 + w * w) % std::size(kWords)] + ' ';
            xml += "</text>\n";
        }
        xml += "</document>\n</card>\n";
    }
    xml += "</cards>\n<groups />\n</quiddex>\n";
    writeFile(path("gen.qdxx"), xml);
    ASSERT_EQ(RunCli({"convert", path("gen.qdxx"), path("big.qdx")}).code, 0);

    std::vector<std::unique_ptr<QProcess>> adds;
    for (int i = 0; i < 10; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(CliProgram(), {"add", path("big.qdx"), "--title", QStringLiteral("Added %1").arg(i)});
        p->closeWriteChannel();
        adds.push_back(std::move(p));
    }
    for (auto& p : adds) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QByteArray listed = RunCli({"cards", path("big.qdx")}).out;
    EXPECT_EQ(listed.count('\n'), 2010);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(listed.contains(QStringLiteral("Added %1\t").arg(i).toUtf8())) << i;
}

TEST_F(CliTest, PipesAndDevicesAreWrittenIntoAndAFolderIsRefused)
{
    const auto typeOf = [](const QString& p) {
        struct stat st {};
        ::lstat(QFile::encodeName(p).constData(), &st);
        return st.st_mode & S_IFMT;
    };
    ASSERT_EQ(RunCli({"convert", fixture("two-cards-old.qdxx"), path("in.qdx")}).code, 0);
    const QByteArray text = RunCli({"export", path("in.qdx"), "--format", "txt", "-o", "-"}).out;
    ASSERT_FALSE(text.isEmpty());

    QDir(dir.path()).mkdir("out");
    const QString fifo = dir.filePath("out/fifo.qdx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"export", {"export", path("in.qdx"), "--format", "txt", "-o", fifo}},
        {"convert", {"convert", path("in.qdx"), fifo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess reader;
        reader.start(QStringLiteral("cat"), {fifo});
        ASSERT_TRUE(reader.waitForStarted());
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        if (!reader.waitForFinished(5000)) reader.kill();  // the pipe was never opened
        const QByteArray got = reader.readAllStandardOutput();
        if (c.args[0] == "export") {
            EXPECT_EQ(got, text);
        } else {
            // The package as a file would hold it.
            writeFile(path("got.qdx"), got);
            EXPECT_EQ(RunCli({"cards", path("got.qdx")}).out, RunCli({"cards", path("in.qdx")}).out);
        }
        EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
        // Neither a lock file nor a temporary beside it.
        EXPECT_EQ(
            QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"fifo.qdx"});
    }

    // A device node of our own in place of /dev/null (making one needs the privilege).
    const QString device = path("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_EQ(RunCli({"export", path("in.qdx"), "--format", "csv", "-o", device}).code, 0);
        EXPECT_EQ(RunCli({"convert", path("in.qdx"), device}).code, 0);
        EXPECT_EQ(typeOf(device), mode_t(S_IFCHR));
    }

    const CliRun folder = RunCli({"export", path("in.qdx"), "--format", "txt", "-o", dir.filePath("out")});
    EXPECT_EQ(folder.code, 6);
    EXPECT_TRUE(folder.err.contains("out: Filename refers to a directory")) << folder.err.toStdString();
}

TEST_F(CliTest, OutputThatIsLostFailsTheCommand)
{
    ASSERT_EQ(RunCli({"convert", fixture("two-cards-old.qdxx"), path("in.qdx")}).code, 0);
    const QStringList commands[] = {
        {"cards", path("in.qdx")},
        {"cards", path("in.qdx"), "--json"},
        {"cat", path("in.qdx"), "c00000000-0000-4000-8000-000000000001"},
        {"info", path("in.qdx")},
        {"export", path("in.qdx"), "--format", "txt", "-o", "-"},
        {"--help"},
    };
    // A full disk, and a pipe whose reader has gone while the broken-pipe signal is ignored
    // (as some callers have it).
    struct Sink {
        const char* name;
        const char* said;
        bool closedPipe;
    };
    const Sink sinks[] = {{"/dev/full", "No space left on device", false}, {"closed pipe", "Broken pipe", true}};
    for (const Sink& s : sinks) {
        for (const QStringList& args : commands) {
            SCOPED_TRACE(std::string(s.name) + ": " + args.join(' ').toStdString());
            QProcess p;
            if (s.closedPipe) {
                p.setChildProcessModifier([] {
                    int fds[2];
                    if (::pipe(fds) != 0) ::_exit(99);
                    ::dup2(fds[1], STDOUT_FILENO);
                    ::close(fds[0]);
                    ::signal(SIGPIPE, SIG_IGN);
                });
            } else {
                p.setStandardOutputFile(QStringLiteral("/dev/full"));
            }
            p.start(CliProgram(), args);
            p.closeWriteChannel();
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 6);
            const QByteArray err = p.readAllStandardError();
            EXPECT_TRUE(err.contains(s.said)) << err.toStdString();
        }
    }
}

TEST_F(CliTest, ExportWritesTheChosenCardsInEachFormat)
{
    const QString file = fixture("two-cards-old.qdxx");
    // The tab of the stored title reads back as a space.
    const QString first = QStringLiteral("Tab and \"quote\" a>b");

    // CSV defaults: header, comma, title and text; a title with a tab and quotes is quoted.
    CliRun r = RunCli({"export", file, "--format", "csv", "-o", "-", "--fields", "title,phone"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("Title,Phone Nr.\r\nLocked one,\r\n\"Tab and \"\"quote\"\" a>b\",555-0100\r\n"));
    r = RunCli({"export", file, "--format=csv", "--output", "-", "--fields", "title", "--separator", "tab",
                "--no-header", "--sort", "created"});
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("\"Tab and \"\"quote\"\" a>b\"\r\nLocked one\r\n"));

    // The CSV layout options, on a card whose text has two lines.
    ASSERT_EQ(RunCli({"add", path("lines.qdx"), "--title", "T"}, "one\ntwo\n").code, 0);
    const struct {
        QStringList options;
        QByteArray csv;
    } layouts[] = {
        {{}, "Title,Card Text\r\nT,one two\r\n"},
        {{"--header", "--single-line"}, "Title,Card Text\r\nT,one two\r\n"},
        {{"--multi-line"}, "Title,Card Text\r\nT,\"one\r\ntwo\"\r\n"},
        {{"--line-between", "~~"}, "Title,Card Text\r\nT,one two\r\n~~\r\n"},
        {{"--bom", "--no-header"}, QByteArray("\xEF\xBB\xBF") + "T,one two\r\n"},
    };
    for (const auto& l : layouts) {
        r = RunCli(QStringList{"export", path("lines.qdx"), "--format", "csv", "-o", "-"} + l.options);
        EXPECT_EQ(r.code, 0) << l.options.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out, l.csv) << l.options.join(' ').toStdString();
    }

    struct Case {
        QStringList options;
        QString text;  // of a --format txt --list-only export
    } cases[] = {
        {{}, "Locked one\r\n" + first + "\r\n"},
        {{"--sort", "modified"}, first + "\r\nLocked one\r\n"},
        {{"--cards", "group:friends"}, first + "\r\n"},
        {{"--cards", "filter:LOCK"}, "Locked one\r\n"},
        {{"--cards", "uid:c00000000-0000-4000-8000-000000000002,C00000000-0000-4000-8000-000000000001"},
         "Locked one\r\n" + first + "\r\n"},
    };
    for (const Case& c : cases) {
        r = RunCli(QStringList{"export", file, "--format", "txt", "--list-only", "-o", path("list.txt")} + c.options);
        ASSERT_EQ(r.code, 0) << c.options.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(readFile(path("list.txt"))), c.text) << c.options.join(' ').toStdString();
    }

    ASSERT_EQ(RunCli({"export", file, "--format", "pdf", "-o", path("a.pdf"), "--page-breaks"}).code, 0);
    EXPECT_TRUE(readFile(path("a.pdf")).startsWith("%PDF"));
    ASSERT_EQ(RunCli({"export", file, "--format", "rtf", "-o", path("a.rtf"), "--page-breaks"}).code, 0);
    EXPECT_EQ(readFile(path("a.rtf")).count("\\pagebb"), 1);
    ASSERT_EQ(RunCli({"export", file, "--format", "html", "-o", "-"}).code, 0);

    const CliRun usage[] = {
        RunCli({"export", file, "--format", "doc", "-o", path("x")}),
        RunCli({"export", file, "--format", "txt"}),
        RunCli({"export", file, "--format", "pdf", "-o", "-"}),
        RunCli({"export", file, "--format", "txt", "-o", "-", "--cards", "group:Nobody"}),
        RunCli({"export", file, "--format", "txt", "-o", "-", "--cards", "some"}),
        RunCli({"export", file, "--format", "txt", "-o", "-", "--sort", "size"}),
        RunCli({"export", file, "--format", "csv", "-o", "-", "--fields", "title,colour"}),
        RunCli({"export", file, "--format", "csv", "-o", "-", "--single-line", "--multi-line"}),
    };
    for (const CliRun& u : usage) {
        EXPECT_EQ(u.code, 2) << u.err.toStdString();
        EXPECT_TRUE(u.out.isEmpty());
    }
    EXPECT_EQ(RunCli({"export", path("none.qdx"), "--format", "txt", "-o", path("x.txt")}).code, 3);

    // A failed write (a folder stands where OUT goes) says why and leaves OUT and the folder as they were.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    r = RunCli({"export", file, "--format", "txt", "-o", path("taken")});
    EXPECT_EQ(r.code, 6);
    EXPECT_TRUE(r.err.startsWith("error: ")) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(path("taken")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(CliTest, AddScansLinksOnRequestAndLinksListsThem)
{
    const QByteArray body = "Web www.example.org, mail ann@example.org.\nSee card:Home or dial:555-1234\n";
    ASSERT_EQ(RunCli({"add", path("l.qdx"), "--title", "Plain"}, body).code, 0);
    ASSERT_EQ(RunCli({"add", path("l.qdx"), "--title", "Scanned", "--scan-links"}, body).code, 0);
    // Without the option the text stays text.
    EXPECT_EQ(RunCli({"links", path("l.qdx"), "Plain"}).out, "");
    const QByteArray expected =
        "Scanned\tweb\twww.example.org\n"
        "Scanned\tmail\tmailto:ann@example.org\n"
        "Scanned\tcard\tcard:Home\n"
        "Scanned\tdial\tdial:555-1234\n";
    EXPECT_EQ(RunCli({"links", path("l.qdx"), "Scanned"}).out, expected);
    EXPECT_EQ(RunCli({"links", path("l.qdx")}).out, expected);
    // The scanned text itself is unchanged, and the links reach RTF and HTML.
    EXPECT_EQ(RunCli({"cat", path("l.qdx"), "Scanned"}).out,
              "Web www.example.org, mail ann@example.org.\nSee card:Home or dial:555-1234\n");
    EXPECT_TRUE(
        RunCli({"cat", path("l.qdx"), "Scanned", "--format", "rtf"}).out.contains("HYPERLINK \"www.example.org\""));
    EXPECT_TRUE(
        RunCli({"cat", path("l.qdx"), "Scanned", "--format", "html"}).out.contains("href=\"mailto:ann@example.org\""));
    EXPECT_EQ(RunCli({"links", path("l.qdx"), "Nobody"}).code, 3);
    EXPECT_EQ(RunCli({"links", path("missing.qdx")}).code, 3);
}

TEST_F(CliTest, OlderAndForeignFilesConvertImportAndExport)
{
    auto write = [](const QString& p, const QByteArray& data) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    auto titles = [](const QString& file) {
        QStringList out;
        const QJsonObject o = QJsonDocument::fromJson(RunCli({"cards", file, "--json"}).out).object();
        for (const auto& c : o["cards"].toArray()) out << c.toObject()["title"].toString();
        return out;
    };

    // A version-1 file converts, leaving its backup beside it.
    write(path("v1.qdx"), "QX4ZR Another cardfile\r\n<TITLE>Alpha\r\nfirst\r\n<TITLE>Beta\r\nsecond\r\n");
    const CliRun converted = RunCli({"convert", path("v1.qdx"), path("v4.qdx")});
    ASSERT_EQ(converted.code, 0) << converted.err.toStdString();
    EXPECT_EQ(titles(path("v4.qdx")), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(QFile::exists(path("v1.version1.qdx.bak")));

    // Exported as version 3 and read back, bodies included.
    ASSERT_EQ(RunCli({"export", path("v4.qdx"), "--format", "qdx3", "-o", path("v3.qdx")}).code, 0);
    EXPECT_EQ(RunCli({"version", path("v3.qdx")}).out, "3\n");
    ASSERT_EQ(RunCli({"convert", path("v3.qdx"), path("back.qdxx")}).code, 0);
    EXPECT_EQ(titles(path("back.qdxx")), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(RunCli({"cat", path("back.qdxx"), "Beta"}).out, "second\n");

    // Delimited text with the wizard's choices as options.
    write(path("people.csv"), "Name;Phone;Town\r\nAnn;555;Oslo\r\nBob;;Rome\r\n");
    struct Case {
        QStringList options;
        QStringList titles;
        const char* firstBody;
    };
    const Case cases[] = {
        {{}, {"Ann", "Bob"}, "Ann\n555\nOslo\n"},
        {{"--title-field", "Town", "--no-title-field"}, {"Oslo", "Rome"}, "Ann\n555\n"},
        {{"--fields", "1,Phone", "--include-field-names"}, {"Ann", "Bob"}, "Name:   Ann\nPhone:   555\n"},
        {{"--no-header", "--keep-empty"}, {"Name", "Ann", "Bob"}, "Name\nPhone\nTown\n"},
        {{"--delimiter", ","}, {"Ann;555;Oslo", "Bob;;Rome"}, "Ann;555;Oslo\n"},
    };
    for (const auto& c : cases) {
        QFile::remove(path("t.qdx"));
        const CliRun r =
            RunCli(QStringList{"import", path("t.qdx"), path("people.csv"), "--duplicates", "add"} + c.options);
        ASSERT_EQ(r.code, 0) << c.options.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(titles(path("t.qdx")), c.titles) << c.options.join(' ').toStdString();
        EXPECT_EQ(RunCli({"cat", path("t.qdx"), c.titles.first()}).out, c.firstBody)
            << c.options.join(' ').toStdString();
    }
    // Another qualifier, or none: a delimiter inside it stays in the field, else it splits.
    write(path("quoted.csv"), "Name;Town\r\n'Ann;Bo';Oslo\r\n");
    const std::pair<const char*, const char*> qualifiers[] = {{"'", "Ann;Bo"}, {"none", "'Ann"}};
    for (const auto& [qualifier, title] : qualifiers) {
        QFile::remove(path("t.qdx"));
        const CliRun r = RunCli({"import", path("t.qdx"), path("quoted.csv"), "--qualifier", qualifier});
        ASSERT_EQ(r.code, 0) << qualifier << r.err.toStdString();
        EXPECT_EQ(titles(path("t.qdx")), QStringList{title}) << qualifier;
    }
    // RFC 4180: records span the lines of a quoted field; without it every line is a record.
    write(path("notes.csv"), "Name,Note\r\n\"Books, to read\",\"Dune\r\n\r\nEmma\"\r\n");
    const struct {
        const char* option;
        QStringList titles;
        const char* firstBody;
    } readings[] = {
        {"--rfc4180", {"Books, to read"}, "Dune\n\nEmma\n"},
        {"--keep-empty", {"Books, to read", "Emma\""}, "Dune\n"},
    };
    for (const auto& c : readings) {
        QFile::remove(path("t.qdx"));
        const CliRun r = RunCli({"import", path("t.qdx"), path("notes.csv"), "--no-title-field", c.option});
        ASSERT_EQ(r.code, 0) << c.option << r.err.toStdString();
        EXPECT_EQ(titles(path("t.qdx")), c.titles) << c.option;
        EXPECT_EQ(RunCli({"cat", path("t.qdx"), c.titles.first()}).out, c.firstBody) << c.option;
    }
    EXPECT_EQ(RunCli({"import", path("t.qdx"), path("quoted.csv"), "--qualifier", "''"}).code, 2);
    EXPECT_EQ(RunCli({"import", path("t.qdx"), path("people.csv"), "--fields", "Age"}).code, 2);
    EXPECT_EQ(RunCli({"import", path("t.qdx"), path("people.csv"), "--no-header", "--title-field", "2"}).code, 2);

    // A damaged Cardfile file changes nothing and exits 3 with the reason.
    write(path("bad.crd"), QByteArray("MGC\x05\x00", 5));
    const QByteArray before = readFile(path("t.qdx"));
    const CliRun bad = RunCli({"import", path("t.qdx"), path("bad.crd")});
    EXPECT_EQ(bad.code, 3);
    EXPECT_TRUE(bad.err.contains("damaged")) << bad.err.toStdString();
    EXPECT_EQ(readFile(path("t.qdx")), before);
    write(path("v2.qdx"), QByteArray("PK\x03\x04 broken", 11));
    const CliRun v2 = RunCli({"convert", path("v2.qdx"), path("out.qdx")});
    EXPECT_EQ(v2.code, 3);
    EXPECT_FALSE(QFile::exists(path("out.qdx")));
}

TEST_F(CliTest, SearchListsMatchingCardsWithoutChangingTheFile)
{
    const QString file = path("s.qdxx");
    for (const auto& [title, body] : {std::pair{"Apple pie", "green tea and apple"},
                                      std::pair{"Tea time", "Green tea with an apple"}, std::pair{"Zoo", "zebra"}})
        ASSERT_EQ(RunCli({"add", file, "--title", title}, body).code, 0);
    const QByteArray before = readFile(file);
    const auto titles = [](const CliRun& r) {
        QStringList out;
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.isEmpty()) out << QString::fromUtf8(line.split('\t').value(0));
        return out;
    };

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        QStringList args;
        int code;
        QStringList titles;
    } cases[] = {
        {{"apple -pie"}, 0, {"Tea time"}},
        {{"apple -pie", "--no-titles"}, 0, {"Apple pie", "Tea time"}},
        {{"Green", "--match-case"}, 0, {"Tea time"}},
        {{"app", "--whole-words"}, 1, {}},
        {{"z.b", "--regex"}, 0, {"Zoo"}},
        {{"", "--created", today + ".."}, 0, {"Apple pie", "Tea time", "Zoo"}},
        {{"tea", "--modified", "..2000-01-01"}, 1, {}},
        {{"tea", "--created", "yesterday"}, 2, {}},
        {{"(", "--regex"}, 2, {}},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(QStringList{"search", file} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(titles(r), c.titles) << c.args.join(' ').toStdString();
    }
    EXPECT_EQ(RunCli({"search", path("missing.qdx"), "x"}).code, 3);

    const CliRun json = RunCli({"search", file, "+apple", "--json"});
    ASSERT_EQ(json.code, 0);
    const QJsonArray cards = QJsonDocument::fromJson(json.out).object().value("cards").toArray();
    ASSERT_EQ(cards.size(), 2);
    const QJsonArray snippets = cards[1].toObject().value("snippets").toArray();
    ASSERT_EQ(snippets.size(), 1);
    EXPECT_EQ(snippets[0].toObject().value("match").toString(), "apple");
    EXPECT_EQ(snippets[0].toObject().value("text").toString(), "Green tea with an apple");
    EXPECT_EQ(readFile(file), before);
}

TEST_F(CliTest, SpellListsMisspelledWordsPerCardHonouringTheCustomDictionary)
{
    const QString file = path("sp.qdxx");
    ASSERT_EQ(RunCli({"add", file, "--title", "Letter", "--scan-links"},
                     "Teh quick brown fox, teh end of teh road. See www.exampel.com or bob@exampel.com, R2D2, Quiddex.")
                  .code,
              0);
    ASSERT_EQ(RunCli({"add", file, "--title", "Clean"}, "All words here are right.").code, 0);
    const QByteArray before = readFile(file);

    // The custom dictionary of the settings: UTF-16, one word a line.
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Quiddex/dictionaries";
    QDir().mkpath(folder);
    QFile custom(folder + "/Custom Dictionary.txt");
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
    custom.write(QByteArray("Q\0u\0i\0d\0d\0e\0x\0\r\0\n\0", 18));
    custom.close();

    const CliRun r = RunCli({"spell", file, "--lang", "en_US"});
    EXPECT_EQ(r.code, 1);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Letter\tTeh\t1\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Letter\tteh\t2\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].split('\t').value(3).replace(" ", "").split(',').contains("the")) << lines[1].toStdString();

    EXPECT_EQ(RunCli({"spell", file, "Clean", "--lang", "en_US"}).code, 0);
    EXPECT_EQ(RunCli({"spell", file, "Nobody", "--lang", "en_US"}).code, 3);
    const CliRun json = RunCli({"spell", file, "Letter", "--lang=en_US", "--json"});
    EXPECT_EQ(json.code, 1);
    const QJsonArray cards = QJsonDocument::fromJson(json.out).object().value("cards").toArray();
    ASSERT_EQ(cards.size(), 1);
    const QJsonArray words = cards[0].toObject().value("words").toArray();
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[1].toObject().value("word").toString(), "teh");
    EXPECT_EQ(words[1].toObject().value("count").toInt(), 2);

    const CliRun missing = RunCli({"spell", file, "--lang", "xx_XX"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.contains("no dictionary \"xx_XX\"")) << missing.err.toStdString();
    EXPECT_EQ(readFile(file), before);
}

TEST_F(CliTest, ImportAndOpenNameTheDamagedRecordsTheyLeaveOut)
{
    // A version-3 file whose second card's text lies beyond its heap, and a dataset with a
    // row that holds no record: the rest comes in, and standard error says what did not.
    qdx::fixture::makeZip(path("old.qdx"), {{"c.~i",
                                             "<~QUIDDEX QDX FILE VERSION~>3\r\n"
                                             "<~TITLE~>Good\r\n<~ADR~>0\r\n<~SIZ~>5\r\n\r\n"
                                             "<~TITLE~>Lost\r\n<~ADR~>5\r\n<~SIZ~>90\r\n\r\n"},
                                            {"c.~h", "abc\r\nde"}});
    CliRun r = RunCli({"import", path("t.qdx"), path("old.qdx")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1 card skipped, its text lies beyond the end of its heap: \"Lost\""))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QByteArray("1 damaged records of " + path("old.qdx").toLocal8Bit() + " skipped")))
        << r.err.toStdString();
    EXPECT_EQ(RunCli({"cat", path("t.qdx"), "Good"}).out, "abc\n");
    const CliRun cards = RunCli({"cards", path("old.qdx")});
    EXPECT_EQ(cards.code, 0);
    EXPECT_TRUE(cards.err.contains("warning: ") && cards.err.contains("\"Lost\"")) << cards.err.toStdString();

    QFile db(path("rows.xmldb"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(
        "<FDBS><Manager><TableList><Table><TableRowList><Row><Original title=\"Row\"/></Row><Row/>"
        "</TableRowList></Table></TableList></Manager></FDBS>");
    db.close();
    r = RunCli({"import", path("u.qdx"), path("rows.xmldb")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1 row skipped")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1 damaged records of")) << r.err.toStdString();
}
