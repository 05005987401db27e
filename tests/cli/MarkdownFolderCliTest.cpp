// quiddex-cli export --format md-folder and import of a folder of Markdown notes, end to end.

#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qdx::test::CliRun;
using qdx::test::RunCli;

const QString kCards = QStringLiteral(QDX_TEST_DATA_DIR "/core/two-cards-old.qdxx");
const QString kVault = QStringLiteral(QDX_TEST_DATA_DIR "/exchange/markdown-vault");

QJsonObject listed(const QString& file)
{
    return QJsonDocument::fromJson(RunCli({"cards", file, "--json"}).out).object();
}

QStringList titles(const QJsonObject& o)
{
    QStringList out;
    for (const auto& c : o["cards"].toArray()) out << c.toObject()["title"].toString();
    out.sort();
    return out;
}

class MarkdownFolderCliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(MarkdownFolderCliTest, ExportToAFolderAndImportItBack)
{
    CliRun r = RunCli({"export", kCards, "--format", "md-folder", "-o", path("notes")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList files = QDir(path("notes")).entryList({"*.md"}, QDir::Files);
    EXPECT_EQ(files.size(), listed(kCards)["cards"].toArray().size());

    r = RunCli({"import", path("back.qdx"), path("notes")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject source = listed(kCards), back = listed(path("back.qdx"));
    EXPECT_EQ(titles(back), titles(source));
    // The same folder again under the default policy: equal stamps, every card skipped.
    r = RunCli({"import", path("back.qdx"), path("notes")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("0 of 2 cards imported")) << r.err.toStdString();

    // A folder cannot go to standard output.
    EXPECT_EQ(RunCli({"export", kCards, "--format", "md-folder", "-o", "-"}).code, 2);
}

TEST_F(MarkdownFolderCliTest, ImportTellsFoldersByTheirFiles)
{
    CliRun r = RunCli({"import", path("t.qdx"), kVault});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = listed(path("t.qdx"));
    EXPECT_EQ(o["cards"].toArray().size(), 5);
    QStringList groups;
    for (const auto& g : o["groups"].toArray()) groups << g.toObject()["title"].toString();
    EXPECT_TRUE(groups.contains("project/alpha")) << groups.join(',').toStdString();

    // A folder without notes is refused, and nothing is written.
    QDir().mkpath(path("empty"));
    r = RunCli({"import", path("u.qdx"), path("empty")});
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains("holds no Markdown")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("u.qdx")));

    // An export onto a file that is no folder fails and leaves the file.
    QFile f(path("plain"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    r = RunCli({"export", kCards, "--format", "md-folder", "-o", path("plain")});
    EXPECT_EQ(r.code, 6);  // a failed write
    EXPECT_TRUE(r.err.contains("is a file, not a folder")) << r.err.toStdString();
}

}  // namespace
