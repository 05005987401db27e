// quiddex-cli add --template, history and restore, end to end: the real program, its exit
// codes and the files it leaves.

#include "support/CliRunner.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qdx::test::CliRun;
using qdx::test::RunCli;

const char* const kPlanUid = "c00000000-0000-4000-8000-000000000001";
const char* const kTplUid = "c00000000-0000-4000-8000-000000000002";

// A card Plan, and a template in the group Templates with fields in a plain run and in a
// table cell, a phone number and an icon.
const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<quiddex version="4" subversion="02">
<cards>
<card UID="c00000000-0000-4000-8000-000000000001" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Plan">
<document><text style="0">first</text></document>
</card>
<card UID="c00000000-0000-4000-8000-000000000002" created="2025.03.05 09:00:00:000" modified="2025.03.06 10:00:00:000" title="Call {date}" phone="555-0100" iconID="7">
<document bgcolor="#ffeedd"><text style="0">Call with {title} on {date} at {time}</text><table><row><cell><text style="0">{title}</text></cell></row></table></document>
</card>
</cards>
<groups>
<group title="Templates" UID="g00000000-0000-4000-8000-000000000001">
<card UID="c00000000-0000-4000-8000-000000000002" />
</group>
</groups>
</quiddex>)";

class HistoryCliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("f.qdx"));

    void SetUp() override
    {
        QFile f(dir.filePath(QStringLiteral("fixture.qdxx")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFixture);
        f.close();
        ASSERT_EQ(RunCli({"convert", f.fileName(), file}).code, 0);
    }
    static QString text(const CliRun& r) { return QString::fromUtf8(r.out); }
    QString body(const QString& card, const QString& of = QString()) const
    {
        const CliRun r = RunCli({"cat", of.isEmpty() ? file : of, card});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return text(r).trimmed();
    }
    void setBody(const char* card, const char* newBody)
    {
        const CliRun r = RunCli({"set", file, card, "--body", "-"}, newBody);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    QStringList column(const CliRun& r, int n) const
    {
        QStringList out;
        for (const QString& line : text(r).split(u'\n', Qt::SkipEmptyParts)) out << line.section(u'\t', n, n);
        return out;
    }
};

TEST_F(HistoryCliTest, AddFromATemplateFillsItsFields)
{
    const CliRun r = RunCli({"add", file, "--template", "call {DATE}", "--title", "Ann"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString uid = text(r).trimmed();
    const QString made = body(uid);
    EXPECT_TRUE(made.startsWith(QStringLiteral("Call with Ann on "))) << made.toStdString();
    EXPECT_FALSE(made.contains(u'{')) << made.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" at \\d\\d:\\d\\d")).match(made).hasMatch()) << made.toStdString();
    EXPECT_TRUE(made.contains(QStringLiteral("Ann\n")) || made.endsWith(QStringLiteral("Ann"))) << made.toStdString();
    const QString cards = text(RunCli({"cards", file}));
    EXPECT_TRUE(cards.contains(QStringLiteral("Ann\t") + uid)) << cards.toStdString();
    EXPECT_TRUE(body(QString::fromLatin1(kTplUid)).contains(QStringLiteral("{title}"))) << "the template stays";
    // The new card is no template.
    EXPECT_FALSE(text(RunCli({"group", file, "members", "Templates"})).contains(uid));

    struct Case {
        QStringList args;
        int code;
        const char* err;
    };
    const Case cases[] = {
        {{"--template", "Plan"}, 3, "no template \"Plan\""},
        {{"--template", "Call {date}", "--from", "x.txt"}, 2, "not --from"},
    };
    for (const Case& c : cases) {
        const CliRun bad = RunCli(QStringList{"add", file} + c.args);
        EXPECT_EQ(bad.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(bad.err.contains(c.err)) << bad.err.toStdString();
    }
}

TEST_F(HistoryCliTest, VersionsListedAndRestored)
{
    setBody("Plan", "second");
    setBody("Plan", "third");
    setBody("Call {date}", "changed template");  // a version in which Plan is as it is now

    const CliRun all = RunCli({"history", file});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    const QStringList versions = column(all, 0);
    ASSERT_EQ(versions.size(), 3) << all.out.toStdString();

    const CliRun plan = RunCli({"history", file, "Plan"});
    ASSERT_EQ(plan.code, 0) << plan.err.toStdString();
    // Newest first: "second" (the save before "third"), then "first".
    const QStringList planVersions = column(plan, 0);
    ASSERT_EQ(planVersions, (QStringList{versions[1], versions[2]})) << plan.out.toStdString();
    EXPECT_EQ(column(plan, 2), (QStringList{"Plan", "Plan"}));
    // The same lists as JSON: the versions with their dates in ISO 8601.
    const CliRun json = RunCli({"history", file, "Plan", "--json"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray listed = QJsonDocument::fromJson(json.out).object().value(QStringLiteral("versions")).toArray();
    ASSERT_EQ(listed.size(), 2) << json.out.toStdString();
    EXPECT_EQ(listed[0].toObject().value(QStringLiteral("version")).toString(), planVersions[0]);
    EXPECT_EQ(listed[0].toObject().value(QStringLiteral("title")).toString(), "Plan");
    EXPECT_TRUE(QDateTime::fromString(listed[0].toObject().value(QStringLiteral("date")).toString(), Qt::ISODateWithMs)
                    .isValid());
    const QJsonArray whole =
        QJsonDocument::fromJson(RunCli({"history", file, "--json"}).out).object().value("versions").toArray();
    ASSERT_EQ(whole.size(), 3);
    EXPECT_GT(whole[0].toObject().value(QStringLiteral("size")).toDouble(), 0);

    // One card back as its current body, then as a new card.
    CliRun r = RunCli({"restore", file, planVersions[1], "Plan"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(text(r).trimmed(), QString::fromLatin1(kPlanUid));
    EXPECT_EQ(body(QString::fromLatin1(kPlanUid)), QStringLiteral("first"));
    r = RunCli({"restore", file, planVersions[0], kPlanUid, "--as-new"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString added = text(r).trimmed();
    EXPECT_NE(added, QString::fromLatin1(kPlanUid));
    EXPECT_EQ(body(added), QStringLiteral("second"));
    r = RunCli({"restore", file, planVersions[0], kPlanUid, "--as-new", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString addedAgain = QJsonDocument::fromJson(r.out).object().value("card").toObject().value("uid").toString();
    EXPECT_EQ(body(addedAgain), QStringLiteral("second")) << r.out.toStdString();
    EXPECT_EQ(body(QString::fromLatin1(kPlanUid)), QStringLiteral("first"));

    // A whole version only as a copy beside the file.
    const QString copy = dir.filePath(QStringLiteral("copy.qdx"));
    struct Case {
        QStringList args;
        int code;
        const char* err;
    };
    const Case cases[] = {
        {{versions[2]}, 2, "-o OUT"},
        {{versions[2], "-o", file}, 2, "never over it"},
        {{"20000101-000000-000"}, 3, "no version"},
        {{versions[2], "Nobody"}, 3, "no card \"Nobody\""},
    };
    const QString before = text(RunCli({"cards", file}));
    for (const Case& c : cases) {
        const CliRun bad = RunCli(QStringList{"restore", file} + c.args);
        EXPECT_EQ(bad.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(bad.err.contains(c.err)) << bad.err.toStdString();
    }
    EXPECT_EQ(text(RunCli({"cards", file})), before);
    r = RunCli({"restore", file, versions[2], "-o", copy});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(body(QStringLiteral("Plan"), copy), QStringLiteral("first"));
}

}  // namespace
