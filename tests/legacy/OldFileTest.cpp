/*
 * Runs old card files of versions 1 to 3 through the disk: finding out the version, reading,
 * exporting, opening and importing. ReadOldFile returns records and a message, LoadCardfile_v1_3
 * converts them to cards, and Open_v1_3 puts them in the place of the open file. Tests build plain
 * or zipped files in a temporary directory, then compare the result, the messages shown and the
 * files left behind. Prompts are answered by a script, so the passwords for opening have to be set
 * before the call that asks for them.
 */
#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/ImportMerge.h"
#include "exchange/LoadLegacy.h"
#include "legacy/OldCardsConvert.h"
#include "legacy/OldFile.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "support/FailingDevice.h"
#include "support/ScriptedPrompt.h"
#include "support/ZipFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::fixture;

namespace {

// A whole version 1 file; the same text also serves as the inner file of version 2 packages.
// "Beta" has no creation time.
const std::string kV1 =
    "QX4ZR Another cardfile\r\n<CARDS>2\r\n<TITLE>Alpha\r\n<CREATED>45000.5\r\nfirst\r\n"
    "<TITLE>Beta\r\nsecond\r\n";

const std::string kIndex =
    "<~QUIDDEX QDX FILE VERSION~>3\r\n<~TITLE~>One\r\n<~UID~>1-1\r\n<~ADR~>0\r\n<~SIZ~>5\r\n\r\n"
    "<~TITLE~>Two\r\n<~UID~>1-2\r\n<~ADR~>5\r\n<~SIZ~>5\r\n\r\n";
// Ten bytes that match kIndex: "One" takes 0 to 4 and "Two" 5 to 9, each with its CR LF. A change
// here needs new offsets and sizes there.
const std::string kHeap = "aaa\r\nbbb\r\n";

class OldFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt ui;
    // Must stay below ui: members are built in this order and destroyed in reverse, so the prompt
    // outlives the scope that points to it.
    PromptScope scope{&ui};
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Hidden files are listed too, so a temporary file left behind would show up in the
    // comparisons.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static QStringList titles(const tCardFile& f)
    {
        QStringList out;
        for (int i = 0; i < f.Cards().CardsCount(); ++i) out << f.Cards().GetCard(i)->Title();
        return out;
    }
};

}  // namespace

TEST_F(OldFileTest, FileSpecOfEachKind)
{
    writeFile(path("v1.qdx"), QByteArray::fromStdString(kV1));
    writeFile(path("text.qdx"), "just text\r\n");
    makeZip(path("v2.qdx"), {{"cards.tmp", kV1}});
    makeZip(path("v2p.qdx"), {{"cards.~QD", kV1}}, "pw");
    makeZip(path("v3.qdx"), {{"c.~i", kIndex}, {"c.~h", kHeap}});
    makeZip(path("v3p.qdx"), {{"c.~i", kIndex}, {"c.~h", kHeap}, {"c.~p", "x"}}, "pw");
    makeZip(path("mixed.qdx"), {{"c.~i", kIndex}, {"c.TMP", kV1}});
    // The names inside the package decide the version: .tmp or .~QD means 2, and an index with a
    // heap means 3. When both kinds are there, version 2 wins, whatever the case of .TMP, although
    // the index name is still reported. A text without signature gives 0, just like a missing
    // file.
    const struct {
        const char* file;
        int version;
        bool isProtected;
        const char* index;
    } cases[] = {
        {"v1.qdx", 1, false, ""},     {"text.qdx", 0, false, ""},      {"missing.qdx", 0, false, ""},
        {"v2.qdx", 2, false, ""},     {"v2p.qdx", 2, true, ""},        {"v3.qdx", 3, false, "c.~i"},
        {"v3p.qdx", 3, true, "c.~i"}, {"mixed.qdx", 2, false, "c.~i"},
    };
    for (const auto& c : cases) {
        const tQDXfileSpec found = GetOldFileSpec(path(c.file));
        EXPECT_EQ(found.Version, c.version) << c.file;
        EXPECT_EQ(found.IsProtected, c.isProtected) << c.file;
        EXPECT_EQ(found.IndexFile, QLatin1String(c.index)) << c.file;
    }
    EXPECT_EQ(GetOldFileSpec(path("v3p.qdx")).ProtectedFile, "c.~p");
    EXPECT_EQ(GetOldFileSpec(path("v3p.qdx")).HeapFile, "c.~h");
}

TEST_F(OldFileTest, ReadingLeavesAVersionedBackupAndNothingElse)
{
    makeZip(path("cards.qdx"), {{"c.~i", kIndex}, {"c.~h", kHeap}});
    // A backup of that name already exists and has to give way to a copy of the file now being
    // read.
    writeFile(path("cards.version3.qdx.bak"), "older copy");
    TCrdList list;
    // The package has no password, so an empty callback will do.
    const OldReadResult r = ReadOldFile(path("cards.qdx"), list, {});
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.version, 3);
    ASSERT_EQ(list.cards.size(), 2u);
    EXPECT_EQ(list.HeapToStringStream(list.cards[1]), "bbb\r\n");
    EXPECT_EQ(readFile(path("cards.version3.qdx.bak")), readFile(path("cards.qdx")));
    EXPECT_EQ(files(), QStringList({"cards.qdx", "cards.version3.qdx.bak"}));
    // The dot in the directory name b.c must not be taken for the start of an extension.
    EXPECT_EQ(OldBackupName(QStringLiteral("/a/b.c/cards"), 1), "/a/b.c/cards.version1.qdx.bak");
}

TEST_F(OldFileTest, FailuresSayWhyAndReadNothing)
{
    writeFile(path("text.qdx"), "no signature\r\n");
    makeZip(path("two.qdx"), {{"a.tmp", kV1}, {"b.tmp", kV1}});
    makeZip(path("v2p.qdx"), {{"cards.~QD", kV1}}, "pw");
    makeZip(path("v3p.qdx"), {{"c.~i", kIndex}, {"c.~h", kHeap}, {"c.~p", "x"}}, "pw");
    makeZip(path("noheap.qdx"), {{"c.~i", kIndex}});
    // A zip keeps its directory of entries at the end, so the first 60 bytes alone can't be opened
    // as a package. The file then counts as one of no known version, and no password is asked for.
    writeFile(path("cut.qdx"), readFile(path("v3p.qdx")).left(60));

    const QString notFound = QStringLiteral(" not found.");
    const QString notQuiddex = QStringLiteral(" is not Quiddex file.");
    const QString noIndex = OldIndexNotFoundMessage();
    // A file of no known version gets the same message as a missing one. A wrong password isn't
    // reported as such: version 2 then says that the file is not a Quiddex file, and version 3
    // that its index was not found. Declining the prompt ends like a wrong password, and neither
    // leads to a second prompt.
    const struct {
        const char* file;
        std::optional<QString> password;
        QString message;  // after the path, or the whole text for the index
        size_t cards;
        int asks;  // password prompts
        int skipped = 0;
    } cases[] = {
        {"missing.qdx", std::nullopt, notFound, 0, 0},
        {"text.qdx", std::nullopt, notFound, 0, 0},
        {"two.qdx", std::nullopt, notQuiddex, 0, 0},
        {"v2p.qdx", QStringLiteral("bad"), notQuiddex, 0, 1},
        {"v2p.qdx", std::nullopt, notQuiddex, 0, 1},
        {"v2p.qdx", QStringLiteral("pw"), QString(), 2, 1},
        {"v3p.qdx", QStringLiteral("bad"), noIndex, 0, 1},
        {"v3p.qdx", QStringLiteral("pw"), QString(), 2, 1},
        // Without its heap no card has a body: each is skipped, and said to be.
        {"noheap.qdx", std::nullopt, QString(), 0, 0, 2},
        {"cut.qdx", QStringLiteral("pw"), notFound, 0, 0},
    };
    for (const auto& c : cases) {
        TCrdList list;
        // These leftover bytes must never serve a new read. In noheap.qdx the card "One" needs
        // bytes 0 to 4, which the five letters of "stale" would supply, so it would not be
        // skipped.
        list.heap = "stale";
        int asked = 0;
        const OldReadResult r = ReadOldFile(path(c.file), list, [&] {
            ++asked;
            return c.password;
        });
        // The index message stands alone; the others start with the path of the file.
        const QString expected = c.message.isEmpty() || c.message == noIndex ? c.message : path(c.file) + c.message;
        EXPECT_EQ(r.message, expected) << c.file;
        EXPECT_EQ(r.ok(), c.message.isEmpty()) << c.file;
        EXPECT_EQ(list.cards.size(), c.cards) << c.file;
        EXPECT_EQ(r.skippedTitles.size(), c.skipped) << c.file;
        if (!r.ok()) {
            EXPECT_TRUE(list.heap.isEmpty()) << c.file;
        }
        EXPECT_EQ(asked, c.asks) << c.file;
    }
}

TEST_F(OldFileTest, WrittenVersion3ReadsBackWithFormattingAndStamps)
{
    tCardFile src;
    RichDocument body;
    body.loadRtf("{\\rtf1\\ansi {\\b Bold} and {\\i italic}\\par second line\\par}");
    TCard* a = src.Cards().AddNewCard(QStringLiteral("Caf\u00E9"));
    body.saveToCard(a->XMLtag());
    a->setCreatedAt(QStringLiteral("2020.01.02 03:04:05:000"));
    a->setModifiedAt(QStringLiteral("2021.06.07 08:09:10:000"));
    a->setPhoneNr(QStringLiteral("+1 555"));
    // The second card has the same title and no body, so neither may cost it its place in the
    // file.
    src.Cards().AddNewCard(QStringLiteral("Caf\u00E9"));
    std::vector<const TCard*> cards{src.Cards().GetCard(0), src.Cards().GetCard(1)};

    // The export has to replace a file that already stands at the target.
    writeFile(path("out.qdx"), "an older file of that name");
    ASSERT_TRUE(Export_qdx_3(cards, path("out.qdx")).ok());
    EXPECT_EQ(int(GetQDXfileVersion(path("out.qdx"))), 3);

    tCardFile back;
    ASSERT_TRUE(LoadCardfile_v1_3(back, path("out.qdx")));
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(back.Cards().CardsCount(), 2);
    const TCard* b = back.Cards().GetCard(0);
    EXPECT_EQ(b->Title(), QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(b->CreatedAt(), "2020.01.02 03:04:05:000");
    EXPECT_EQ(b->ModifiedAt(), "2021.06.07 08:09:10:000");
    EXPECT_EQ(b->PhoneNr(), "+1 555");
    // Conversion gives the card a new UID, so the one of the source card doesn't survive the round
    // trip.
    EXPECT_NE(b->UID(), a->UID());
    RichDocument got;
    got.loadFromCard(b->XMLtag());
    // toPlainText() puts a line feed between blocks, so the \par of the source shows as \n.
    EXPECT_EQ(got.textDocument()->toPlainText(), QStringLiteral("Bold and italic\nsecond line"));
    EXPECT_TRUE(got.textDocument()->begin().begin().fragment().charFormat().font().bold());
    EXPECT_EQ(back.Cards().GetCard(1)->Title(), QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(ui.progressCaptions, QStringList({"Open version 3 file", "Converting to version 4"}));
    // Back at zero, so no progress display is left open after the load.
    EXPECT_EQ(ui.progressOpen, 0);
    // The backup comes from the load and carries the version of the file read; the export itself
    // leaves nothing but its target.
    EXPECT_EQ(files(), QStringList({"out.qdx", "out.version3.qdx.bak"}));
}

TEST_F(OldFileTest, ListOnlyExportAndRefusedStamps)
{
    tCardFile src;
    TCard* a = src.Cards().AddNewCard(QStringLiteral("A"));
    RichDocument body;
    body.loadPlainText(QStringLiteral("text"));
    body.saveToCard(a->XMLtag());
    // The last argument asks for the list alone, without the texts of the cards.
    ASSERT_TRUE(Export_qdx_3({a}, path("list.qdx"), true).ok());
    tCardFile back;
    ASSERT_TRUE(LoadCardfile_v1_3(back, path("list.qdx")));
    // The card must not vanish for having no text: ReadListFromIndex drops cards with SIZ 0, so a
    // list-only export still has to give each card a record.
    ASSERT_EQ(back.Cards().CardsCount(), 1);
    EXPECT_EQ(cardPlainText(back.Cards().GetCard(0)->XMLtag()), "");

    // Old files store times as day counts, and this text can't be turned into one. The export is
    // refused with the bad value in its message, and no target is created.
    a->setModifiedAt(QStringLiteral("yesterday"));
    const IoResult r = Export_qdx_3({a}, path("bad.qdx"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.message.contains(QStringLiteral("yesterday")));
    EXPECT_FALSE(QFile::exists(path("bad.qdx")));
}

TEST_F(OldFileTest, AFailedWriteLeavesTheTargetAsItWas)
{
    tCardFile src;
    TCard* a = src.Cards().AddNewCard(QStringLiteral("A"));
    writeFile(path("keep.qdx"), "previous");
    {
        FailingWrites failing(10);
        EXPECT_FALSE(Export_qdx_3({a}, path("keep.qdx")).ok());
    }
    EXPECT_EQ(readFile(path("keep.qdx")), "previous");
    // The unfinished output must be gone as well, not just kept away from the target.
    EXPECT_EQ(files(), QStringList({"keep.qdx"}));
}

TEST_F(OldFileTest, OpeningReplacesTheFileOnlyWhenItWasRead)
{
    makeZip(path("v3p.qdx"), {{"c.~i", kIndex}, {"c.~h", kHeap}, {"c.~p", "x"}}, "pw");
    writeFile(path("v1.qdx"), QByteArray::fromStdString(kV1));
    tCardFile open;
    open.Cards().AddNewCard(QStringLiteral("Mine"));

    // The wrong password makes the read fail, and the card "Mine" has to survive that. The file
    // may therefore be replaced only after the read has succeeded.
    ui.passwords = {QStringLiteral("wrong")};
    EXPECT_FALSE(Open_v1_3(open, path("v3p.qdx")));
    EXPECT_EQ(ui.shownTexts(), QStringList({OldIndexNotFoundMessage()}));
    EXPECT_EQ(titles(open), QStringList({"Mine"}));

    // A protected file keeps its password in the converted file.
    ui.passwords = {QStringLiteral("pw")};
    ASSERT_TRUE(Open_v1_3(open, path("v3p.qdx")));
    EXPECT_EQ(titles(open), QStringList({"One", "Two"}));
    EXPECT_TRUE(open.EncryptOnSave());
    EXPECT_EQ(open.Password(), "pw");
    EXPECT_EQ(open.Encryption(), ProtectionMethod::ZipCrypto);  // as its old package was

    // The same tCardFile was just set to encrypt. Opening an unprotected file must reset that, or
    // the next save would use the password and method of the file before.
    ASSERT_TRUE(Open_v1_3(open, path("v1.qdx")));
    EXPECT_EQ(titles(open), QStringList({"Alpha", "Beta"}));
    EXPECT_FALSE(open.EncryptOnSave());
    EXPECT_EQ(open.Encryption(), kDefaultProtection);
    EXPECT_EQ(open.Cards().GetCard(0)->CreatedAt(), "2023.03.15 12:00:00:000");
    EXPECT_EQ(open.Cards().GetCard(0)->IconID(), -1);
}

TEST_F(OldFileTest, IndexOfAnotherVersionIsReportedAndStillRead)
{
    std::string index = kIndex;
    // Changes the first "~>3", the one in the header line, so the index claims version 2 while the
    // package is still built like version 3.
    index.replace(index.find("~>3"), 3, "~>2");
    makeZip(path("v.qdx"), {{"c.~i", index}, {"c.~h", kHeap}});
    tCardFile scratch;
    // The mismatch is shown to the user but doesn't stop the load.
    ASSERT_TRUE(LoadCardfile_v1_3(scratch, path("v.qdx")));
    EXPECT_EQ(ui.shownTexts(), QStringList({"incorrect file version"}));
    EXPECT_EQ(titles(scratch), QStringList({"One", "Two"}));
}

TEST_F(OldFileTest, ImportTakesOldFilesThroughTheQuiddexLoader)
{
    makeZip(path("old.qdx"), {{"cards.tmp", kV1}});
    tCardFile scratch;
    ASSERT_TRUE(LoadForImport(scratch, path("old.qdx"), ImportType::ByExtension));
    EXPECT_EQ(titles(scratch), QStringList({"Alpha", "Beta"}));
    // The CR LF that ends the stored body doesn't show up in the text of the card.
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(1)->XMLtag()), "second");
}

TEST_F(OldFileTest, CardsBeyondTheHeapAreSkippedAndNamed)
{
    // Of four cards only "Kept" lies inside the heap: one starts past its end, one runs past it
    // and one has a negative offset.
    const std::string index =
        "<~QUIDDEX QDX FILE VERSION~>3\r\n"
        "<~TITLE~>Kept\r\n<~ADR~>0\r\n<~SIZ~>5\r\n\r\n"
        "<~TITLE~>Past the end\r\n<~ADR~>40\r\n<~SIZ~>5\r\n\r\n"
        "<~TITLE~>Running over\r\n<~ADR~>5\r\n<~SIZ~>50\r\n\r\n"
        "<~TITLE~>Negative\r\n<~ADR~>-3\r\n<~SIZ~>5\r\n\r\n";
    makeZip(path("v3.qdx"), {{"c.~i", index}, {"c.~h", kHeap}});
    tCardFile scratch;
    // Starts at a value no count can have, so the check shows that the call really set it.
    int skipped = -1;
    ASSERT_TRUE(LoadForImport(scratch, path("v3.qdx"), ImportType::ByExtension, {}, &skipped));
    EXPECT_EQ(titles(scratch), QStringList({"Kept"}));
    EXPECT_EQ(cardPlainText(scratch.Cards().GetCard(0)->XMLtag()), "aaa");
    EXPECT_EQ(skipped, 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    // A warning and not an error, since the load goes on with the cards that remain.
    EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(ui.messages[0].text, path("v3.qdx") +
                                       " is damaged: 3 cards skipped, their texts lie beyond the end of its heap: "
                                       "\"Past the end\", \"Running over\", \"Negative\".");

    // Opening says the same; many skipped cards are named up to a few.
    std::string many = "<~QUIDDEX QDX FILE VERSION~>3\r\n";
    // All seven cards start at 100, far behind the ten bytes of the heap. The message names the
    // first five and counts the rest, 7 - 5 = 2.
    for (int i = 1; i <= 7; ++i) many += "<~TITLE~>C" + std::to_string(i) + "\r\n<~ADR~>100\r\n<~SIZ~>1\r\n\r\n";
    makeZip(path("many.qdx"), {{"c.~i", many}, {"c.~h", kHeap}});
    tCardFile open;
    ASSERT_TRUE(Open_v1_3(open, path("many.qdx"), &skipped));
    // A file whose cards are all skipped still opens, just without cards.
    EXPECT_EQ(open.Cards().CardsCount(), 0);
    EXPECT_EQ(skipped, 7);
    EXPECT_TRUE(ui.messages.back().text.endsWith(
        "7 cards skipped, their texts lie beyond the end of its heap: \"C1\", \"C2\", \"C3\", \"C4\", \"C5\" and 2 "
        "more."))
        << ui.messages.back().text.toStdString();
}

TEST_F(OldFileTest, CardsSharingHeapBytesAreRefusedWhole)
{
    // A package of a few hundred bytes whose cards all name one record would convert that
    // record once per card: the file is refused, with nothing read.
    std::string index = "<~QUIDDEX QDX FILE VERSION~>3\r\n<~TITLE~>Own\r\n<~ADR~>5\r\n<~SIZ~>5\r\n\r\n";
    // All copies claim bytes 0 to 4, while "Own" has 5 to 9 to itself. The message thus names the
    // first two copies and not the first card of the index.
    for (int i = 0; i < 50; ++i) index += "<~TITLE~>Copy " + std::to_string(i) + "\r\n<~ADR~>0\r\n<~SIZ~>5\r\n\r\n";
    makeZip(path("shared.qdx"), {{"c.~i", index}, {"c.~h", kHeap}});
    TCrdList list;
    const OldReadResult r = ReadOldFile(path("shared.qdx"), list, {});
    EXPECT_EQ(r.status, IoResult::BadDocument);
    EXPECT_EQ(r.message, path("shared.qdx") +
                             " is damaged: the cards \"Copy 0\" and \"Copy 1\" claim the same "
                             "bytes of its heap. Nothing was read.");
    // Unlike cards outside the heap, which are skipped one by one, shared bytes cost the whole
    // list, "Own" included.
    EXPECT_TRUE(list.cards.empty());

    tCardFile scratch;
    EXPECT_FALSE(LoadForImport(scratch, path("shared.qdx"), ImportType::ByExtension));
    EXPECT_EQ(scratch.Cards().CardsCount(), 0);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().kind, MessageKind::Error);
    // The import shows the text that ReadOldFile returned, unchanged and as an error.
    EXPECT_EQ(ui.messages.back().text, r.message);
}
