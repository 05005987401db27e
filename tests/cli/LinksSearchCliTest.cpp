// quiddex-cli: the cards that link to a card, and searching by group and over several files.

#include "support/CliRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qdx::test::CliRun;
using qdx::test::RunCli;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LinksSearchCliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void add(const QString& file, const char* title, const QByteArray& body)
    {
        ASSERT_EQ(RunCli({"add", file, "--title", title, "--scan-links"}, body).code, 0) << title;
    }
    QString uidOf(const QString& file, const char* title)
    {
        for (const QByteArray& line : RunCli({"cards", file}).out.split('\n'))
            if (line.startsWith(QByteArray(QByteArray(title) + '\t')))
                return QString::fromUtf8(line.split('\t').value(1));
        return {};
    }
};

QStringList column(const CliRun& r, int index)
{
    QStringList out;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.isEmpty()) out << QString::fromUtf8(line.split('\t').value(index));
    return out;
}

}  // namespace

TEST_F(LinksSearchCliTest, LinksToListsTheCardsWhoseLinksGoThere)
{
    const QString file = path("l.qdx");
    add(file, "Home", "the place");
    add(file, "Diary", "went card:Home twice and card:Home again");
    add(file, "Wrong case", "Card:Home goes to the desktop and card:home names another title");
    add(file, "Self", "card:Self and card:Home");
    add(file, "Elsewhere", "card:Diary");
    const QByteArray before = readFile(file);

    const CliRun r = RunCli({"links", file, "Home", "--to"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(column(r, 0), (QStringList{"Diary", "Self"}));
    EXPECT_EQ(column(r, 1), (QStringList{uidOf(file, "Diary"), uidOf(file, "Self")}));
    // By UID too; a card's link to itself is left out.
    EXPECT_EQ(column(RunCli({"links", file, uidOf(file, "Self"), "--to"}), 0), QStringList{});
    EXPECT_EQ(column(RunCli({"links", file, "--to", "Diary"}), 0), QStringList{"Elsewhere"});

    EXPECT_EQ(RunCli({"links", file, "Nobody", "--to"}).code, 3);  // no such card
    const CliRun noCard = RunCli({"links", file, "--to"});
    EXPECT_EQ(noCard.code, 2);
    EXPECT_TRUE(noCard.err.contains("--to needs the CARD")) << noCard.err.toStdString();
    EXPECT_EQ(readFile(file), before);
}

TEST_F(LinksSearchCliTest, SearchByGroupAndOverSeveralFiles)
{
    const QString a = path("a.qdx"), b = path("b.qdx");
    add(a, "Work tea", "tea at ten");
    add(a, "Shared tea", "tea for two");
    add(a, "Home coffee", "coffee");
    add(a, "Loose tea", "tea alone");
    add(b, "Other tea", "tea elsewhere");
    for (const QStringList& g : {QStringList{"join", "Work", "Work tea", "Shared tea"},
                                 QStringList{"join", "Home", "Shared tea", "Home coffee"}}) {
        ASSERT_EQ(RunCli({"group", a, "add", g[1]}).code, 0);
        ASSERT_EQ(RunCli(QStringList{"group", a} + g).code, 0);
    }

    struct Case {
        QStringList args;
        int code;
        QStringList titles;
    } cases[] = {
        {{"", "--group", "work"}, 0, {"Work tea", "Shared tea"}},
        {{"", "--group", "Work", "--group", "Home"}, 0, {"Shared tea"}},
        {{"tea", "--not-group", "Work"}, 0, {"Loose tea"}},
        {{"", "--not-group", "Work", "--not-group", "Home"}, 0, {"Loose tea"}},
        {{"", "--no-group"}, 0, {"Loose tea"}},
        {{"coffee", "--no-group"}, 1, {}},
        {{"", "--group", "Garden"}, 1, {}},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(QStringList{"search", a} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(column(r, 0), c.titles) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(RunCli({"search", a, "", "--group", "Garden"}).err.contains("has no group \"Garden\""));

    // Several files: each hit led by its file.
    const CliRun both = RunCli({"search", a, "tea", b, "--no-group"});
    EXPECT_EQ(both.code, 0);
    EXPECT_EQ(both.out,
              (a + "\tLoose tea\t" + uidOf(a, "Loose tea") + "\n" + b + "\tOther tea\t" + uidOf(b, "Other tea") + "\n")
                  .toUtf8());
    const QJsonArray json =
        QJsonDocument::fromJson(RunCli({"search", a, "elsewhere", b, "--json"}).out).object().value("cards").toArray();
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0].toObject().value("file").toString(), b);
    // A file that cannot be read is told of and fails the command; the others are still searched.
    const CliRun missing = RunCli({"search", a, "elsewhere", path("missing.qdx"), b});
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(column(missing, 1), QStringList{"Other tea"});
}
