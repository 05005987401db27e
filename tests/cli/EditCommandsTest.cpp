// quiddex-cli rm, set, group, import --dry-run and convert --unprotect, end to end: the real
// program, its exit codes and the file it leaves.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include "support/CliRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

namespace {

using qdx::test::CliProgram;
using qdx::test::CliRun;
using qdx::test::ReadingStandardInput;
using qdx::test::RunCli;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char* const kUid1 = "c00000000-0000-4000-8000-000000000001";
const char* const kUid2 = "c00000000-0000-4000-8000-000000000002";
const char* const kUid3 = "c00000000-0000-4000-8000-000000000003";
const char* const kUid4 = "c00000000-0000-4000-8000-000000000004";
const char* const kStamp = "2025.03.06 10:00:00:000";

// Alpha, two cards titled Twin, a locked card; Friends holds Alpha, one Twin and a card that
// is gone.
const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<quiddex version="4" subversion="02">
<cards>
<card UID="c00000000-0000-4000-8000-000000000001" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Alpha" phone="555-0100" iconID="7">
<document><text style="0">Visit https://example.org today</text></document>
</card>
<card UID="c00000000-0000-4000-8000-000000000002" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Twin" />
<card UID="c00000000-0000-4000-8000-000000000003" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Twin" />
<card UID="c00000000-0000-4000-8000-000000000004" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Locked" locked="Y">
<document><text style="0">Frozen</text></document>
</card>
</cards>
<groups default="Friends">
<group title="Friends" UID="g00000000-0000-4000-8000-000000000001">
<card UID="c00000000-0000-4000-8000-000000000001" />
<card UID="c00000000-0000-4000-8000-000000000002" />
<card UID="c00000000-0000-4000-8000-00000000dead" />
</group>
</groups>
</quiddex>)";

class EditCommandsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A fresh copy of the fixture, as a compressed card file.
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

    static QJsonObject cards(const QString& file)
    {
        const CliRun r = RunCli({"cards", file, "--json"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    static QJsonObject card(const QString& file, const char* uid)
    {
        for (const QJsonValue& c : cards(file)["cards"].toArray())
            if (c["uid"].toString() == QLatin1String(uid)) return c.toObject();
        return {};
    }
    static QStringList uids(const QString& file)
    {
        QStringList out;
        for (const QJsonValue& c : cards(file)["cards"].toArray()) out << c["uid"].toString();
        return out;
    }
};

}  // namespace

TEST_F(EditCommandsTest, RmDeletesTheNamedCardsOrNone)
{
    struct Case {
        QStringList keys;
        int code;
        QStringList left;  // the cards the file holds afterwards
        QByteArray out;
        QByteArray err;  // part of standard error
    };
    const Case cases[] = {
        {{kUid1}, 0, {kUid2, kUid3, kUid4}, QByteArray(kUid1) + "\n", ""},
        {{"Twin", "--all"}, 0, {kUid1, kUid4}, QByteArray(kUid2) + "\n" + kUid3 + "\n", ""},
        // The same card named twice goes once.
        {{"Alpha", kUid1}, 0, {kUid2, kUid3, kUid4}, QByteArray(kUid1) + "\n", ""},
        {{"Twin"}, 2, {kUid1, kUid2, kUid3, kUid4}, "", QByteArray(kUid2) + ", " + kUid3},
        // One missing key deletes nothing, not even the cards that are there.
        {{"Alpha", "Nobody"}, 3, {kUid1, kUid2, kUid3, kUid4}, "", "no card \"Nobody\""},
        {{"alpha"}, 3, {kUid1, kUid2, kUid3, kUid4}, "", "no card"},  // titles match exactly
    };
    for (const Case& c : cases) {
        const QString file = freshFile();
        const QByteArray before = readFile(file);
        const CliRun r = RunCli(QStringList{"rm", file} + c.keys);
        SCOPED_TRACE(c.keys.join(' ').toStdString());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_EQ(uids(file), c.left);
        if (c.code != 0) {
            EXPECT_EQ(readFile(file), before);
        }
    }

    // A deleted card leaves its groups.
    const QString file = freshFile();
    ASSERT_EQ(RunCli({"rm", file, kUid1}).code, 0);
    EXPECT_EQ(RunCli({"group", file, "members", "Friends"}).out, QByteArray("Twin\t") + kUid2 + "\n");
    EXPECT_EQ(RunCli({"rm", path("missing.qdx"), "x"}).code, 3);
    EXPECT_EQ(RunCli({"rm", file}).code, 2);
}

TEST_F(EditCommandsTest, SetChangesFieldsAndStampsOnlyANewBody)
{
    struct Case {
        QStringList args;  // after FILE
        QByteArray input;
        int code;
        std::function<void(const QJsonObject& card, const QString& file)> check;
        QByteArray err = "";
    };
    const auto unchangedStamp = [](const QJsonObject& c) { EXPECT_EQ(c["modified"].toString(), kStamp); };
    const auto body = [](const QString& file, const char* uid) { return RunCli({"cat", file, uid}).out; };
    const Case cases[] = {
        {{kUid1, "--title", "New\nname"},
         "",
         0,
         [&](const QJsonObject& c, const QString&) {
             EXPECT_EQ(c["title"].toString(), "New name");
             unchangedStamp(c);
         }},
        {{"Alpha", "--phone", " 555-0199 ", "--icon", "3", "--lock"},
         "",
         0,
         [&](const QJsonObject& c, const QString&) {
             EXPECT_EQ(c["phone"].toString(), "555-0199");
             EXPECT_EQ(c["icon"].toInt(), 3);
             EXPECT_TRUE(c["locked"].toBool());
             unchangedStamp(c);
         }},
        {{kUid1, "--phone", "", "--icon", "none"},
         "",
         0,
         [&](const QJsonObject& c, const QString&) {
             EXPECT_EQ(c["phone"].toString(), "");
             EXPECT_EQ(c["icon"].toInt(), -1);
         }},
        {{kUid1, "--body", "-"},
         "new text\n",
         0,
         [&](const QJsonObject& c, const QString& file) {
             EXPECT_NE(c["modified"].toString(), kStamp);
             EXPECT_EQ(body(file, kUid1), "new text\n");
         }},
        {{kUid1, "--scan-links"},
         "",
         0,
         [&](const QJsonObject& c, const QString& file) {
             EXPECT_NE(c["modified"].toString(), kStamp);
             EXPECT_TRUE(RunCli({"links", file, kUid1}).out.contains("web\thttps://example.org"));
         }},
        // A locked card keeps its body, unless unlocked in the same call; its fields change.
        {{"Locked", "--body", "-"},
         "thawed\n",
         2,
         [&](const QJsonObject& c, const QString& file) {
             EXPECT_TRUE(c["locked"].toBool());
             EXPECT_EQ(body(file, kUid4), "Frozen\n");
         },
         "is locked"},
        {{"Locked", "--unlock", "--body", "-"},
         "thawed\n",
         0,
         [&](const QJsonObject& c, const QString& file) {
             EXPECT_FALSE(c["locked"].toBool());
             EXPECT_EQ(body(file, kUid4), "thawed\n");
         }},
        // A title cut to the rule goes whole into the body, which a locked card refuses.
        {{kUid1, "--title", QString(1001, u'x')},
         "",
         0,
         [&](const QJsonObject& c, const QString& file) {
             EXPECT_EQ(c["title"].toString(), QString(1000, u'x'));
             EXPECT_NE(c["modified"].toString(), kStamp);
             EXPECT_TRUE(body(file, kUid1).startsWith(QByteArray(1001, 'x').append('\n')));
         },
         "the title was cut"},
        {{"Locked", "--title", QString(1001, u'x')},
         "",
         2,
         [&](const QJsonObject& c, const QString&) { EXPECT_EQ(c["title"].toString(), "Locked"); },
         "is locked"},
        {{"Locked", "--title", "Still locked"},
         "",
         0,
         [&](const QJsonObject& c, const QString&) {
             EXPECT_EQ(c["title"].toString(), "Still locked");
             EXPECT_TRUE(c["locked"].toBool());
         }},
    };
    for (const Case& c : cases) {
        const QString file = freshFile();
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = RunCli(QStringList{"set", file} + c.args, c.input);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        c.check(card(file, c.args[0] == "Locked" ? kUid4 : kUid1), file);
    }

    // Refused before anything is written.
    struct Refusal {
        QStringList args;
        int code;
    };
    const Refusal refusals[] = {
        {{kUid1}, 2},                                     // nothing to change
        {{kUid1, "--lock", "--unlock"}, 2},               //
        {{kUid1, "--title", "  "}, 2},                    // a blank title
        {{kUid1, "--icon", "x"}, 2},                      //
        {{kUid1, "--icon", "-1"}, 2},                     // none is said by name
        {{"Twin", "--title", "One"}, 2},                  // which Twin?
        {{"Nobody", "--title", "One"}, 3},                //
        {{kUid1, "--body", "/nonexistent/b.txt"}, 3},     //
        {{kUid1, "--body", "-", "--password-stdin"}, 2},  // stdin cannot carry both
    };
    const QString file = freshFile();
    const QByteArray before = readFile(file);
    for (const Refusal& c : refusals) {
        const CliRun r = RunCli(QStringList{"set", file} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(readFile(file), before);
}

TEST_F(EditCommandsTest, GroupsAreMadeRenamedDeletedAndTheirMembersChanged)
{
    const QString file = freshFile();
    struct Step {
        QStringList args;  // after FILE
        int code;
        QByteArray out;  // exact, when the step lists
    };
    const QByteArray alpha = QByteArray("Alpha\t") + kUid1 + "\n";
    const QByteArray twin2 = QByteArray("Twin\t") + kUid2 + "\n", twin3 = QByteArray("Twin\t") + kUid3 + "\n";
    const Step steps[] = {
        {{"list"}, 0, "Friends\t2\n"},  // the member that is gone does not count
        {{"members", "friends"}, 0, alpha + twin2},
        {{"add", "Work"}, 0, ""},
        {{"add", "WORK"}, 2, ""},  // taken, in another letter case
        {{"add", "All"}, 2, ""},   // a special tab's caption
        {{"add", ""}, 2, ""},
        {{"join", "Work", kUid1, "Twin"}, 2, ""},  // which Twin?
        {{"join", "Work", kUid1, "Twin", "--all"}, 0, ""},
        {{"join", "Work", "Alpha"}, 0, ""},  // already a member: not twice
        {{"members", "Work"}, 0, alpha + twin2 + twin3},
        {{"leave", "Work", kUid2}, 0, ""},
        {{"members", "Work"}, 0, alpha + twin3},
        {{"rename", "Friends", "Work"}, 2, ""},
        {{"rename", "Friends", "FRIENDS"}, 0, ""},  // its own name in another case
        {{"rename", "friends", "Pals"}, 0, ""},
        {{"list"}, 0, "Pals\t2\nWork\t2\n"},
        {{"rm", "Work"}, 0, ""},
        {{"list"}, 0, "Pals\t2\n"},
        {{"rm", "Work"}, 3, ""},
        {{"members", "Work"}, 3, ""},
        {{"join", "Pals", "Nobody"}, 3, ""},
        {{"rename", "Gone", "X"}, 3, ""},
        {{"bogus"}, 2, ""},
        {{"add"}, 2, ""},
        {{"rename", "Pals"}, 2, ""},
        {{"list", "extra"}, 2, ""},
    };
    for (const Step& s : steps) {
        const QByteArray before = readFile(file);
        const CliRun r = RunCli(QStringList{"group", file} + s.args);
        SCOPED_TRACE(s.args.join(' ').toStdString());
        EXPECT_EQ(r.code, s.code) << r.err.toStdString();
        EXPECT_EQ(r.out, s.out);
        if (s.code != 0) {
            EXPECT_FALSE(r.err.isEmpty());
            EXPECT_EQ(readFile(file), before);
        }
    }
    // Deleting a group keeps its cards; the default group followed its rename.
    EXPECT_EQ(uids(file), (QStringList{kUid1, kUid2, kUid3, kUid4}));
    EXPECT_EQ(cards(file)["default_group"].toString(), "Pals");
}

TEST_F(EditCommandsTest, AHeldLockRefusesEveryChangeAndLeavesTheFile)
{
    const QString file = freshFile();
    const QByteArray before = readFile(file);
    QLockFile held(path(".f.qdx.lock"));
    ASSERT_TRUE(held.tryLock(0));
    for (const QStringList& args : {QStringList{"rm", file, kUid1}, QStringList{"set", file, kUid1, "--lock"},
                                    QStringList{"group", file, "add", "Work"}}) {
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.code, 5) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("is in use by")) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(file), before);
    // Listing only reads.
    EXPECT_EQ(RunCli({"group", file, "list"}).code, 0);
}

TEST_F(EditCommandsTest, ImportDryRunCountsWhatTheImportWouldDoAndWritesNothing)
{
    // The source holds a newer Alpha and a new card.
    const QString source = path("source.qdx");
    ASSERT_EQ(RunCli({"add", source, "--title", "Alpha"}, "newer\n").code, 0);
    ASSERT_EQ(RunCli({"add", source, "--title", "Fresh"}, "new\n").code, 0);

    for (const char* policy : {"keep-recent", "skip", "rename", "add"}) {
        SCOPED_TRACE(policy);
        const QString target = freshFile();
        const QByteArray before = readFile(target);
        const CliRun dry = RunCli({"import", target, source, "--duplicates", policy, "--dry-run"});
        ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
        EXPECT_EQ(readFile(target), before);
        EXPECT_TRUE(QDir(dir.path()).entryList({".f.qdx*"}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(dry.err.contains("; nothing written")) << dry.err.toStdString();

        // The counts are those the import then reports.
        const CliRun real = RunCli({"import", target, source, "--duplicates", policy});
        ASSERT_EQ(real.code, 0) << real.err.toStdString();
        QByteArray expected = real.err;
        expected.replace("cards imported into", "cards would be imported into");
        expected.replace(" renamed)\n", " renamed); nothing written\n");
        EXPECT_EQ(dry.err, expected);
        EXPECT_NE(readFile(target), before);
    }
    // No target yet: none is made.
    const CliRun none = RunCli({"import", path("new.qdx"), source, "--dry-run"});
    EXPECT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains("2 of 2 cards would be imported")) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("new.qdx")));
}

TEST_F(EditCommandsTest, ConvertUnprotectWritesWithoutThePassword)
{
    const QString plain = freshFile();
    ASSERT_EQ(RunCli({"convert", plain, path("p.qdx"), "--protect", "--password-stdin"}, "s3cret\n").code, 0);
    ASSERT_EQ(RunCli({"cards", path("p.qdx")}).code, 4);

    const CliRun r =
        RunCli({"convert", path("p.qdx"), path("open.qdx"), "--unprotect", "--password-stdin"}, "s3cret\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(RunCli({"info", path("open.qdx")}).out.contains("Protected: no"));
    EXPECT_EQ(uids(path("open.qdx")), (QStringList{kUid1, kUid2, kUid3, kUid4}));
    // Into an uncompressed file it is what was asked: no warning.
    const CliRun x =
        RunCli({"convert", path("p.qdx"), path("open.qdxx"), "--unprotect", "--password-stdin"}, "s3cret\n");
    EXPECT_EQ(x.code, 0);
    EXPECT_TRUE(x.err.isEmpty()) << x.err.toStdString();

    for (const QStringList& extra : {QStringList{"--protect"}, QStringList{"--method", "aes256"}}) {
        const CliRun bad = RunCli(QStringList{"convert", path("p.qdx"), path("no.qdx"), "--unprotect"} + extra);
        EXPECT_EQ(bad.code, 2) << extra.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(path("no.qdx")));
    }
    EXPECT_EQ(RunCli({"convert", path("p.qdx"), path("no.qdx"), "--unprotect", "--password-stdin"}, "wrong\n").code, 4);
}
