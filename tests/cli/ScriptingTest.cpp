// quiddex-cli from scripts, end to end: JSON objects alike in every command and JSON errors,
// escaped and NUL-ended plain output, - for standard input and output, help, quiet, exit codes,
// and the README's command table and examples.

#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qdx::test::CliRun;
using qdx::test::RunCli;

const char* const kUid1 = "c00000000-0000-4000-8000-000000000001";
const char* const kUid2 = "c00000000-0000-4000-8000-000000000002";

// A title with a tab, one with a backslash and a line break, a stamp in summer time, a group
// whose name holds a tab.
const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<quiddex version="4" subversion="02">
<cards>
<card UID="c00000000-0000-4000-8000-000000000001" created="2025.03.05 09:07:03:045" modified="2025.07.06 10:00:00:500" title="Tab&#9;here" phone="555-0100" iconID="7">
<document><text style="0">apple pie</text></document>
</card>
<card UID="c00000000-0000-4000-8000-000000000002" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Back\slash&#10;two lines" locked="Y">
<document><text style="0">Frozen apple</text></document>
</card>
</cards>
<groups>
<group title="G&#9;1" UID="g00000000-0000-4000-8000-000000000001">
<card UID="c00000000-0000-4000-8000-000000000001" />
</group>
</groups>
</quiddex>)";

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject json(const QByteArray& out)
{
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(out, &e).object();
    EXPECT_EQ(e.error, QJsonParseError::NoError) << out.toStdString();
    return o;
}

QSet<QString> keysOf(const QJsonObject& o)
{
    const QStringList keys = o.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

class ScriptingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QString freshFile(const char* name = "f.qdx")
    {
        QFile f(path("fixture.qdxx"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFixture);
        f.close();
        QFile::remove(path(name));
        EXPECT_EQ(RunCli({"convert", path("fixture.qdxx"), path(name)}).code, 0);
        return path(name);
    }
};

}  // namespace

TEST_F(ScriptingTest, ACardIsTheSameJsonObjectInEveryCommand)
{
    const QString file = freshFile();
    ASSERT_EQ(RunCli({"add", file, "--title", "Linked", "--scan-links"}, "see www.example.org\n").code, 0);

    const QJsonArray listed = json(RunCli({"cards", file, "--json"}).out)["cards"].toArray();
    QJsonObject expected;
    for (const QJsonValue& c : listed)
        if (c["uid"].toString() == QLatin1String(kUid1)) expected = c.toObject();
    EXPECT_EQ(expected["created_iso"].toString(), "2025-03-05T09:07:03.045+01:00");
    EXPECT_EQ(expected["modified_iso"].toString(), "2025-07-06T10:00:00.500+02:00");
    EXPECT_EQ(expected["created"].toString(), "2025.03.05 09:07:03:045");
    EXPECT_EQ(expected["groups"].toArray(), QJsonArray{"G\t1"});
    const QSet<QString> keys{"uid",          "title", "created", "created_iso", "modified",
                             "modified_iso", "phone", "icon",    "locked",      "groups"};
    EXPECT_EQ(keysOf(expected), keys);

    // The card as each command gives it, less the keys the command adds of its own.
    const auto strip = [](QJsonObject o) {
        for (const char* own : {"snippets", "words", "links"}) o.remove(QLatin1String(own));
        return o;
    };
    struct Case {
        QStringList args;
        std::function<QJsonObject(const QJsonObject&)> card;
    };
    const Case cases[] = {
        {{"search", file, "pie", "--json"}, [](const QJsonObject& o) { return o["cards"][0].toObject(); }},
        {{"cat", file, kUid1, "--json"}, [](const QJsonObject& o) { return o["card"].toObject(); }},
        {{"group", file, "members", "G\t1", "--json"}, [](const QJsonObject& o) { return o["cards"][0].toObject(); }},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(strip(c.card(json(r.out))), expected) << c.args.join(' ').toStdString() << r.out.toStdString();
    }
    const QJsonObject linked = json(RunCli({"links", file, "Linked", "--json"}).out)["cards"][0].toObject();
    EXPECT_EQ(linked["links"].toArray(), (QJsonArray{QJsonObject{{"kind", "web"}, {"target", "www.example.org"}}}));
    EXPECT_EQ(keysOf(strip(linked)), keys);

    // The changing commands give the card as it is after the change, rm as it was.
    const QJsonObject set = json(RunCli({"set", file, kUid1, "--phone", "555-0199", "--json"}).out)["card"].toObject();
    expected["phone"] = "555-0199";
    EXPECT_EQ(set, expected);
    const QJsonObject removed = json(RunCli({"rm", file, kUid1, "--json"}).out)["removed"][0].toObject();
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(RunCli({"cat", file, kUid1}).code, 3);
}

TEST_F(ScriptingTest, JsonOfTheOtherCommands)
{
    const QString file = freshFile();
    const QJsonObject info = json(RunCli({"info", file, "--json"}).out);
    EXPECT_EQ(info["version"].toInt(), 4);
    EXPECT_EQ(info["cards"].toInt(), 2);
    EXPECT_EQ(info["locked"].toInt(), 1);
    EXPECT_FALSE(info["protected"].toBool());
    EXPECT_EQ(info["groups"][0]["title"].toString(), "G\t1");
    EXPECT_EQ(json(RunCli({"version", file, "--json"}).out)["version_text"].toString(), "version 4, compressed");

    const QJsonObject groups = json(RunCli({"group", file, "list", "--json"}).out);
    EXPECT_EQ(groups["groups"][0]["members"].toArray(), QJsonArray{QString::fromLatin1(kUid1)});
    const QJsonObject added = json(RunCli({"group", file, "add", "New", "--json"}).out);
    EXPECT_EQ(added["group"]["title"].toString(), "New");
    EXPECT_EQ(
        json(RunCli({"group", file, "join", "New", kUid2, "--json"}).out)["group"].toObject()["members"].toArray(),
        QJsonArray{QString::fromLatin1(kUid2)});
    EXPECT_EQ(json(RunCli({"group", file, "rm", "New", "--json"}).out)["removed"].toObject()["title"].toString(),
              "New");

    // import's summary goes to standard output instead of standard error.
    QFile csv(path("in.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Title,Text\nOne,1\nTwo,2\n");
    csv.close();
    const CliRun imported = RunCli({"import", file, path("in.csv"), "--dry-run", "--json"});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.isEmpty()) << imported.err.toStdString();
    const QJsonObject summary = json(imported.out);
    EXPECT_EQ(summary["added"].toInt(), 2);
    EXPECT_TRUE(summary["dry_run"].toBool());
    EXPECT_FALSE(summary["written"].toBool());
}

TEST_F(ScriptingTest, WithJsonErrorsAreJsonOnStandardError)
{
    const QString file = freshFile();
    QFile junk(path("junk.qdx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a card file");
    junk.close();
    struct Case {
        QStringList args;
        int code;
        const char* said;  // part of the error text
    };
    const Case cases[] = {
        {{"cat", file, "Nobody", "--json"}, 3, "no card \"Nobody\""},
        {{"cards", path("missing.qdx"), "--json"}, 3, "does not exist"},
        {{"cards", path("junk.qdx"), "--json"}, 3, "junk.qdx"},
        {{"cards", file, "--json", "--passwd=s3cret"}, 2, "unknown option --passwd"},
        {{"cards", file, "extra", "--json"}, 2, "usage: quiddex-cli cards"},
        {{"rm", file, "Nobody", "--json"}, 3, "no card \"Nobody\""},
        {{"group", file, "add", "all", "--json"}, 2, "all"},
        {{"set", file, kUid2, "--title", "x\ny", "--body", "-", "--json"}, 2, "locked"},
        {{"cards", file, "--json", "--null"}, 2, "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = RunCli(c.args, "text\n");
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        const QJsonObject e = json(lines.last());
        EXPECT_EQ(e["code"].toInt(), c.code);
        EXPECT_TRUE(e["error"].toString().contains(QString::fromUtf8(c.said))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("s3cret"));
    }
    // Nothing matched is an answer, not an error.
    const CliRun none = RunCli({"search", file, "zebra", "--json"});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.isEmpty()) << none.err.toStdString();
    EXPECT_EQ(json(none.out)["cards"].toArray().size(), 0);
}

TEST_F(ScriptingTest, PlainFieldsAreEscapedAndNullEndsThemUnescaped)
{
    const QString file = freshFile();
    struct Case {
        QStringList args;
        QByteArray plain, null;
    };
    const Case cases[] = {
        {{"cards", file},
         QByteArray("Tab\\there\t") + kUid1 + "\nBack\\\\slash\\ntwo lines\t" + kUid2 + "\n",
         QByteArray("Tab\there\0", 9) + kUid1 + QByteArray(1, '\0') + "Back\\slash\ntwo lines" + QByteArray(1, '\0') +
             kUid2 + QByteArray(1, '\0')},
        {{"search", file, "frozen"},
         QByteArray("Back\\\\slash\\ntwo lines\t") + kUid2 + "\n",
         QByteArray("Back\\slash\ntwo lines") + QByteArray(1, '\0') + kUid2 + QByteArray(1, '\0')},
        {{"group", file, "list"},
         "G\\t1\t1\n",
         QByteArray("G\t1\0"
                    "1\0",
                    6)},
        {{"group", file, "members", "G\t1"},
         QByteArray("Tab\\there\t") + kUid1 + "\n",
         QByteArray("Tab\there\0", 9) + kUid1 + QByteArray(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun plain = RunCli(c.args);
        EXPECT_EQ(plain.code, 0) << plain.err.toStdString();
        EXPECT_EQ(plain.out, c.plain);
        EXPECT_EQ(RunCli(c.args + QStringList{"--null"}).out, c.null);
    }
    // A list from a changing command too.
    const CliRun rm = RunCli({"rm", file, kUid1, kUid2, "--null"});
    EXPECT_EQ(rm.out, QByteArray(kUid1) + QByteArray(1, '\0') + kUid2 + QByteArray(1, '\0'));
}

TEST_F(ScriptingTest, DashIsStandardInputAndOutput)
{
    const QString file = freshFile();
    const QByteArray bytes = readFile(file);
    // Each reading command gives from standard input what it gives from the file.
    const QStringList reading[] = {
        {"cards", "F", "--json"}, {"cat", "F", kUid1},    {"search", "F", "apple"},
        {"version", "F"},         {"group", "F", "list"}, {"export", "F", "--format", "txt", "-o", "-"},
        {"info", "F", "--json"},
    };
    for (const QStringList& args : reading) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QStringList fromFile = args, fromStdin = args;
        fromFile.replace(1, file);
        fromStdin.replace(1, "-");
        const CliRun a = RunCli(fromFile), b = RunCli(fromStdin, bytes);
        EXPECT_EQ(b.code, 0) << b.err.toStdString();
        if (args[0] == QLatin1String("info")) {
            QJsonObject ja = json(a.out), jb = json(b.out);
            EXPECT_EQ(jb["file"].toString(), "standard input");
            ja.remove("file");
            jb.remove("file");
            EXPECT_EQ(ja, jb);
        } else {
            EXPECT_EQ(a.out, b.out);
        }
    }

    // convert IN - writes the card file to standard output, not to a file named "-".
    const CliRun converted = RunCli({"convert", file, "-"}, QByteArray(), dir.path());
    ASSERT_EQ(converted.code, 0) << converted.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("-")));
    EXPECT_TRUE(converted.out.startsWith("PK"));
    EXPECT_EQ(RunCli({"cards", "-"}, converted.out).out, RunCli({"cards", file}).out);
    ASSERT_EQ(RunCli({"convert", "-", path("back.qdxx")}, converted.out).code, 0);
    EXPECT_EQ(RunCli({"cards", path("back.qdxx")}).out, RunCli({"cards", file}).out);

    // import TARGET - reads delimited text.
    const CliRun imported = RunCli({"import", file, "-"}, "Title,Text\nFrom a pipe,body\n");
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(RunCli({"cards", file}).out.contains("From a pipe\t"));

    struct Case {
        QStringList args;
        QByteArray input;
        int code;
        const char* said;
    };
    const Case errors[] = {
        {{"cards", "-"}, "not a card file at all", 3, "error: standard input: "},
        {{"cards", "-"}, "", 3, "error: standard input: "},
        {{"cards", "-", "--password-stdin"}, bytes, 2, "cannot carry both"},
        {{"import", file, "-", "--password-stdin"}, "Title\nx\n", 2, "cannot carry both"},
        {{"add", "-", "--title", "x"}, "body\n", 2, "cannot be standard input"},
        {{"rm", "-", kUid1}, bytes, 2, "cannot be standard input"},
        {{"import", "-", file}, "", 2, "cannot be standard input"},
        {{"merge", "-"}, bytes, 2, "cannot be standard input"},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = RunCli(c.args, c.input, dir.path());
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.startsWith("error: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("stdin")) << r.err.toStdString();  // no temporary copy named
        EXPECT_FALSE(QFile::exists(path("-")));
    }
}

TEST_F(ScriptingTest, HelpQuietAndUnknownOptions)
{
    const CliRun all = RunCli({"--help"});
    ASSERT_EQ(all.code, 0);
    QStringList names;
    static const QRegularExpression usageLine(QStringLiteral("^  ([a-z]+) "), QRegularExpression::MultilineOption);
    for (auto it = usageLine.globalMatch(QString::fromUtf8(all.out)); it.hasNext();) names << it.next().captured(1);
    ASSERT_GE(names.size(), 15) << all.out.toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const CliRun help = RunCli({"help", name}), flag = RunCli({name, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out, flag.out);
        EXPECT_TRUE(help.out.startsWith(QByteArray("usage: quiddex-cli " + name.toUtf8() + ' ')))
            << help.out.toStdString();
        EXPECT_EQ(help.out.count("usage: "), 1);
        EXPECT_LT(help.out.size(), all.out.size() / 4);
    }

    struct Case {
        QStringList args;
        int code;
        bool out;  // anything on standard output
    };
    const Case usage[] = {
        {{}, 2, false},
        {{"help", "nonsense"}, 2, false},
        {{"help", "cards", "info"}, 2, false},
        {{"info", "x.qdx", "--password=s3cret"}, 2, false},
        {{"info", "x.qdx", "-ps3cret"}, 2, false},
        {{"add", "x.qdx", "--title", "t", "--passphrase", "s3cret"}, 2, false},
    };
    for (const Case& c : usage) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(!r.out.isEmpty(), c.out) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("usage: ") || r.err.contains("error: ")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("s3cret")) << r.err.toStdString();
    }

    // -q silences the summaries, not the work or a warning.
    const QString file = freshFile();
    QFile csv(path("in.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Title,Text\nOne,1\n");
    csv.close();
    ASSERT_TRUE(QFile::copy(file, path("f.sync-conflict-20270103-104530-ABCDEFG.qdx")));
    struct Summary {
        QStringList args;
        const char* said;   // without -q
        const char* stays;  // with -q too
    };
    const Summary summaries[] = {
        {{"import", file, path("in.csv")}, "1 of 1 cards imported", nullptr},
        {{"merge", file, "--dry-run"}, "dry run: ", "warning: no readable"},
    };
    for (const Summary& c : summaries) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun loud = RunCli(c.args);
        EXPECT_EQ(loud.code, 0) << loud.err.toStdString();
        EXPECT_TRUE(loud.err.contains(c.said)) << loud.err.toStdString();
        for (const char* quiet : {"-q", "--quiet"}) {
            const CliRun r = RunCli(c.args + QStringList{quiet});
            EXPECT_EQ(r.code, 0);
            EXPECT_FALSE(r.err.contains(c.said)) << r.err.toStdString();
            if (c.stays) EXPECT_TRUE(r.err.contains(c.stays)) << r.err.toStdString();
            else EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
    }
    EXPECT_TRUE(RunCli({"cards", file}).out.contains("One\t"));  // the quiet imports were written

    // With --json a warning is a JSON line too, and the summary is the object on standard output.
    const CliRun merged = RunCli({"merge", file, "--dry-run", "--json"});
    ASSERT_EQ(merged.code, 0);
    const QList<QByteArray> lines = merged.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << merged.err.toStdString();
    EXPECT_TRUE(json(lines[0])["warning"].toString().startsWith("no readable")) << merged.err.toStdString();
    EXPECT_TRUE(json(merged.out)["dryRun"].toBool());
}

TEST_F(ScriptingTest, EveryExitCodeIsDocumented)
{
    const QByteArray help = RunCli({"--help"}).out, manual = RunCli({"--help-man"}).out;
    const QByteArray readme = readFile(QStringLiteral(QDX_SOURCE_DIR "/README.md"));
    for (int code = 0; code <= 6; ++code) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(help.contains(QByteArray("\n  " + QByteArray::number(code) + "  "))) << help.toStdString();
        EXPECT_TRUE(manual.contains(QByteArray(".TP\n.B " + QByteArray::number(code) + "\n")));
        EXPECT_TRUE(readme.contains(QByteArray("\n| " + QByteArray::number(code) + " | ")));
    }
}

TEST_F(ScriptingTest, ReadmeTableListsEveryCommand)
{
    const QString readme = QString::fromUtf8(readFile(QStringLiteral(QDX_SOURCE_DIR "/README.md")));
    QSet<QString> inTable;
    static const QRegularExpression row(QStringLiteral("^\\| `([a-z]+)[ `]"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(readme); it.hasNext();) inTable << it.next().captured(1);
    static const QRegularExpression usageLine(QStringLiteral("^  ([a-z]+) "), QRegularExpression::MultilineOption);
    for (auto it = usageLine.globalMatch(QString::fromUtf8(RunCli({"--help"}).out)); it.hasNext();) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(inTable.contains(name)) << name.toStdString();
    }
}

TEST_F(ScriptingTest, ReadmeExamplesRunAsWritten)
{
    const QStringList lines = QString::fromUtf8(readFile(QStringLiteral(QDX_SOURCE_DIR "/README.md"))).split(u'\n');
    const qsizetype mark = lines.indexOf(QStringLiteral("<!-- cli-examples -->"));
    ASSERT_GE(mark, 0);
    ASSERT_EQ(lines.value(mark + 1), "```sh");
    QStringList examples;
    for (qsizetype i = mark + 2; i < lines.size() && lines[i] != QLatin1String("```"); ++i)
        if (!lines[i].trimmed().isEmpty()) examples << lines[i];
    ASSERT_FALSE(examples.isEmpty());

    ASSERT_EQ(RunCli({"convert", QStringLiteral(QDX_SOURCE_DIR "/data/sample/Sample.qdxx"), path("Sample.qdx")}).code,
              0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", qEnvironmentVariable("QDX_BIN_DIR") + ':' + env.value("PATH"));
    for (const QString& example : examples) {
        SCOPED_TRACE(example.toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("set -e; ") + example});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}
