// quiddex-cli import and export of other note programs' files: Evernote exports, folders of
// Tomboy and Gnote notes, vCards.

#include "core/CardModel.h"
#include "core/Container.h"
#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;
using qdx::test::CliRun;
using qdx::test::RunCli;

namespace {

const QString kData = QStringLiteral(QDX_TEST_DATA_DIR "/exchange");

class NotesCliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The card file as read back: nullopt when it does not read.
    std::unique_ptr<tCardFile> read(const QString& file)
    {
        ReadResult r = ReadCardFile(file, [] { return std::optional<QString>(); });
        if (!r) return nullptr;
        auto f = std::make_unique<tCardFile>();
        Adopt(*f, std::move(r));
        return f;
    }
    static QStringList titles(const tCardFile& f)
    {
        QStringList out;
        for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
        out.sort();
        return out;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(NotesCliTest, ImportTakesEachKindByExtensionFolderOrFormat)
{
    QFile::copy(kData + QStringLiteral("/vcard/contacts.vcf"), path("contacts.txt"));
    struct Case {
        QStringList args;
        QStringList titles;
        QStringList groups;
        const char* err;  // part of standard error
    };
    const Case cases[] = {
        {{kData + QStringLiteral("/awkward.enex")},
         {QStringLiteral("Grüße aus Köln & mehr ☕"), QStringLiteral("Picture at the end"),
          QStringLiteral("Untitled note")},
         {QStringLiteral("Travel"), QStringLiteral("Family")},
         "3 of 3 cards imported into"},
        {{kData + QStringLiteral("/tomboy")},
         {QStringLiteral("Crème brûlée"), QStringLiteral("First line names it"), QStringLiteral("Shopping & errands")},
         {QStringLiteral("Home"), QStringLiteral("Kitchen"), QStringLiteral("dessert")},
         "bb-broken.note left out"},
        // Not the extension: --format says what it is.
        {{path("contacts.txt"), QStringLiteral("--format"), QStringLiteral("vcf")},
         {QStringLiteral("Dr. José Müller"), QStringLiteral("Jörg Müller"), QStringLiteral("Zoë Ωmega"),
          QStringLiteral("nobody@example.net")},
         {},
         "4 of 4 cards imported into"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const QString target = dir.filePath(QStringLiteral("t%1.qdx").arg(n++));
        const CliRun r = RunCli(QStringList{QStringLiteral("import"), target} + c.args);
        EXPECT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.constData();
        const auto f = read(target);
        ASSERT_TRUE(f);
        QStringList expected = c.titles;
        expected.sort();
        EXPECT_EQ(titles(*f), expected);
        QStringList groups;
        for (int i = 0; i < f->Groups().Count(); ++i) groups << f->Groups().GetGroup(i)->Title();
        EXPECT_EQ(groups, c.groups);
    }
    // The folder's left-out note is counted as a damaged record.
    EXPECT_TRUE(RunCli({QStringLiteral("import"), path("t1.qdx"), kData + QStringLiteral("/tomboy"),
                        QStringLiteral("--duplicates"), QStringLiteral("skip")})
                    .err.contains("1 damaged records of"));
}

TEST_F(NotesCliTest, SourcesThatCannotBeReadWriteNothing)
{
    QDir(dir.path()).mkdir(QStringLiteral("empty"));
    QFile f(path("bad.enex"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html>not an export</html>");
    f.close();
    struct Case {
        QStringList args;
        int code;
        const char* err;
    };
    const Case cases[] = {
        {{path("bad.enex")}, 3, "is not an Evernote export"},
        {{path("empty")}, 3, "holds no notes to import"},
        {{path("bad.enex"), QStringLiteral("--format"), QStringLiteral("vcf")}, 3, "holds no vCard"},
        {{path("bad.enex"), QStringLiteral("--format"), QStringLiteral("word")}, 2, "unknown --format value \"word\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun r = RunCli(QStringList{QStringLiteral("import"), path("t.qdx")} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.constData();
        EXPECT_FALSE(QFile::exists(path("t.qdx")));
    }
}

TEST_F(NotesCliTest, ExportWritesVCardsByFormatOrExtensionThatImportBack)
{
    ASSERT_EQ(RunCli({QStringLiteral("import"), path("c.qdx"), kData + QStringLiteral("/vcard/contacts.vcf")}).code, 0);
    CliRun r =
        RunCli({QStringLiteral("export"), path("c.qdx"), QStringLiteral("--format"), QStringLiteral("vcf"),
                QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--cards"), QStringLiteral("filter:Zoë")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Ωmega\r\nN:Ωmega;Zoë;;;\r\nTEL;TYPE=VOICE:+1-555-0199\r\n"))
        << r.out.constData();
    EXPECT_EQ(r.out.count("BEGIN:VCARD"), 1);

    r = RunCli({QStringLiteral("export"), path("c.qdx"), QStringLiteral("-o"), path("all.vcf")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    ASSERT_EQ(RunCli({QStringLiteral("import"), path("back.qdx"), path("all.vcf")}).code, 0);
    const auto original = read(path("c.qdx"));
    const auto back = read(path("back.qdx"));
    ASSERT_TRUE(original && back);
    EXPECT_EQ(titles(*back), titles(*original));
    for (int i = 0; i < original->Cards().CardsCount(); ++i) {
        const TCard* a = original->Cards().GetCard(i);
        const TCard* b = back->Cards().GetCardbyTitle(a->Title());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->PhoneNr(), a->PhoneNr());
    }
    // Neither a format nor an extension that names one.
    r = RunCli({QStringLiteral("export"), path("c.qdx"), QStringLiteral("-o"), path("out.contacts")});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(QFile::exists(path("out.contacts")));
}
