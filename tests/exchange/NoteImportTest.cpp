// The readers of other note programs' files (Evernote exports, Tomboy and Gnote notes, vCards)
// and the vCard writer: what each makes of files written to the published formats, with their
// awkward cases, and what they say about files that are not.

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "exchange/EnexImport.h"
#include "exchange/Export.h"
#include "exchange/ImportMerge.h"
#include "exchange/NoteImport.h"
#include "exchange/TomboyImport.h"
#include "exchange/VCard.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"
#include "support/ScriptedPrompt.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// Adjacent string literals are joined at compile time, so QDX_TEST_DATA_DIR has to expand to a
// quoted literal without a trailing slash.
const QString kData = QStringLiteral(QDX_TEST_DATA_DIR "/exchange");

// A file that cannot be opened gives an empty array, the same as an empty file, so a missing
// sample shows up only in the checks that use the bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and write() took all the bytes. The QFile closes, and so flushes,
// on return, which lets a test read the file back straight after the call.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Takes the text below the card's document element. With the newline and tab strings passed here,
// the expected texts of the tests can be written as plain literals with \n between paragraphs.
QString textOf(const TCard* card)
{
    return collectPlainText(card->XMLtag()->findChild("document"), QStringLiteral("\n"), QStringLiteral("\t"));
}

// The tests take a null result to mean that no card has the title, so they assert on it before
// they use the card.
TCard* cardTitled(const tCardFile& file, const QString& title) { return file.Cards().GetCardbyTitle(title); }

// Titles come in the order of the file's groups, not in the order in which the card joined them. A
// comparison with a list thus also fixes the group order: Travel has to stand before Family.
QStringList groupsOf(const tCardFile& file, const TCard* card)
{
    QStringList out;
    for (int i = 0; i < file.Groups().Count(); ++i)
        if (file.Groups().GetGroup(i)->ContainsCard(card)) out << file.Groups().GetGroup(i)->Title();
    return out;
}

// The body of a card, to look at its items and formats.
struct Body {
    // Loads a private RichDocument from the card's XML. The document belongs to the Body, so
    // blocks and lists taken from it must not outlive the Body.
    explicit Body(const TCard* card) { doc.loadFromCard(card->XMLtag()); }
    RichDocument doc;
    // The first text item holding the text.
    std::optional<RichItem> item(const QString& text) const
    {
        // Searches item by item, so the text looked for has to lie within one run of equal format.
        // A phrase that is half bold and half plain is spread over two items and gives nullopt.
        for (const RichItem& i : doc.items())
            if (i.kind == ItemKind::Text && i.text.contains(text)) return i;
        return std::nullopt;
    }
    // Goes from the item's style number to the style in the document's own sheet. Text that is not
    // found gives a default TextStyle, not a failure, so look the text up with item() first where
    // its presence is the point.
    TextStyle style(const QString& text) const
    {
        const std::optional<RichItem> i = item(text);
        return i ? doc.styleSheet().textStyles.value(i->styleNo) : TextStyle{};
    }
    // picture() is asked by the item's index in the whole document and not by a count of pictures,
    // which is why the loop runs over the indexes and skips other kinds.
    QList<PictureData> pictures() const
    {
        QList<PictureData> out;
        const QList<RichItem> items = doc.items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].kind == ItemKind::Picture) out << doc.picture(i);
        return out;
    }
    // Searches whole paragraphs, so unlike item() it finds text that crosses a change of format.
    // No match gives an invalid block, whose textList() is null.
    QTextBlock block(const QString& text) const
    {
        for (QTextBlock b = doc.textDocument()->begin(); b.isValid(); b = b.next())
            if (b.text().contains(text)) return b;
        return {};
    }
};

}  // namespace

// ---- Evernote

TEST(EnexImport, NotesOfAnExportBecomeCards)
{
    tCardFile file;
    const NotesReadResult r = ReadEnex(file, kData + QStringLiteral("/awkward.enex"));
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(r.cards, 3);
    // Stops the test here if a note is missing, since the cases below look each card up by its
    // title.
    ASSERT_EQ(file.Cards().CardsCount(), 3);

    struct Case {
        const char* title;
        const char* created;   // stamp, or empty: the card's own
        const char* modified;  // the same
        QStringList groups;
        QStringList texts;  // in the body, in this order
        int pictures;
    };
    // The stamps are in UTC; the tests run in a fixed local zone.
    const auto local = [](const char* iso) {
        // The Z marks the time as UTC; toLocalTime() brings it to the zone of the test run before
        // it is formatted. In Berlin's time, 2023-12-31T23:00:00Z becomes midnight at the start of
        // 2024, so a reader that kept UTC would be wrong by a year as well as an hour.
        return FormatStamp(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toLocalTime());
    };
    // The first note has the full set: two tags, a no-break space, ticked and open boxes, an
    // attached file, encrypted text and a source address. The second lacks title, stamps and tags
    // and names an attachment that the export does not hold. The third has a picture that its text
    // never mentions, which must still reach the card.
    const Case cases[] = {
        {"Grüße aus Köln & mehr ☕",
         "2024-01-05T09:00:00Z",
         "2024-01-06T10:15:30Z",
         {QStringLiteral("Travel"), QStringLiteral("Family")},
         {QStringLiteral("Ein fetter Gruß\u00A0aus Köln."), QStringLiteral("\u2611 Dom besucht"),
          QStringLiteral("\u2610 Rhein"), QStringLiteral("Plan: [file: Plan Köln.pdf]"),
          QStringLiteral("[encrypted text]"), QStringLiteral("Source: https://example.com/koeln?a=1&b=2")},
         1},
        {"Untitled note",
         "",
         "",
         {},
         {QStringLiteral("Nur Text, [attachment missing from the export] und ein Bild")},
         0},
        {"Picture at the end",
         "2023-12-31T23:00:00Z",
         "2023-12-31T23:00:00Z",
         {QStringLiteral("Travel")},
         {QStringLiteral("The picture is not placed in the text.")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const TCard* card = cardTitled(file, QString::fromUtf8(c.title));
        ASSERT_NE(card, nullptr);
        // The first character of an empty string is the terminating zero, so the "Untitled note"
        // case skips both stamp checks instead of comparing with an invalid date.
        if (*c.created) {
            EXPECT_EQ(card->CreatedAt(), local(c.created));
        }
        if (*c.modified) {
            EXPECT_EQ(card->ModifiedAt(), local(c.modified));
        }
        EXPECT_EQ(groupsOf(file, card), c.groups);
        const QString text = textOf(card);
        // Each text is searched from the end of the one found before it, which checks the order as
        // well as the presence. A text that is not found leaves the position alone, so that one
        // miss does not make the later ones fail too.
        qsizetype at = 0;
        for (const QString& t : c.texts) {
            const qsizetype found = text.indexOf(t, at);
            EXPECT_GE(found, 0) << t.toStdString() << " in " << text.toStdString();
            if (found >= 0) at = found + t.size();
        }
        EXPECT_EQ(Body(card).pictures().size(), c.pictures);
    }

    // The picture is the resource whose MD5 the note named, byte for byte; bold stays bold and
    // the source URL is a link.
    const Body first(cardTitled(file, QStringLiteral("Grüße aus Köln & mehr ☕")));
    const QList<PictureData> pictures = first.pictures();
    // The count is asserted first because the next line indexes the list.
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(QCryptographicHash::hash(pictures[0].data, QCryptographicHash::Md5).toHex(),
              "7b8a70c6721ea1568c92b444599441ee");
    // Both words come from one sentence, so the pair shows that the bold run ends before "aus
    // Köln" and does not spread over the paragraph.
    EXPECT_TRUE(first.style(QStringLiteral("fetter")).bold);
    EXPECT_FALSE(first.style(QStringLiteral("aus Köln")).bold);
    const std::optional<RichItem> link = first.item(QStringLiteral("https://example.com/koeln"));
    ASSERT_TRUE(link);
    // The tag of a text item holds the link target. It must have the plain ampersand of the
    // address, not the entity that XML needs in the export.
    EXPECT_EQ(link->tag, QStringLiteral("https://example.com/koeln?a=1&b=2"));
}

// Builds an export in memory with bounds set just for this test, so that one resource and one note
// exceed them while their neighbours do not.
TEST(EnexImport, LargeResourcesStreamPastBlocksAndBoundsKeepNotesSmall)
{
    // A picture of 700 kB spans several read blocks; its hash must still match and its bytes
    // arrive whole. A second one is beyond the bound and only named; a note whose text is
    // beyond the bound is left out and named, and the note after it still comes.
    QByteArray picture = QByteArray::fromHex("89504e470d0a1a0a");
    for (int i = 0; picture.size() < 700 * 1024; ++i) picture += char(i * 7919 % 251);
    // 1,228,800 bytes, over the 1,048,576 set as maxResource below. The picture has 716,800 bytes
    // and stays under that bound even as base64 text, which is 955,736 characters long.
    const QByteArray big(1200 * 1024, 'x');
    // The export format ties an en-media element to its resource by the MD5 of the decoded bytes,
    // in hex. Computing it from the data keeps both ends in step if the sizes are changed.
    const auto md5 = [](const QByteArray& d) { return QCryptographicHash::hash(d, QCryptographicHash::Md5).toHex(); };
    // Each note has its content before its resources, so the reader meets the hash before it has
    // seen the data. The name backup.zip comes even later, after the data that is too large to
    // keep.
    QByteArray enex =
        "<?xml version=\"1.0\"?><en-export>"
        "<note><title>Big</title><content><![CDATA[<en-note><en-media type=\"image/png\" hash=\"" +
        md5(picture) + "\"/><en-media type=\"application/zip\" hash=\"" + md5(big) +
        "\"/></en-note>]]></content>"
        "<resource><data encoding=\"base64\">" +
        picture.toBase64() +
        "</data><mime>image/png</mime></resource>"
        "<resource><data encoding=\"base64\">" +
        big.toBase64() +
        "</data><mime>application/zip</mime><resource-attributes><file-name>backup.zip</file-name>"
        "</resource-attributes></resource></note>"
        "<note><title>Huge text</title><content><![CDATA[<en-note>" +
        QByteArray(200 * 1024, 'y') +
        "</en-note>]]></content></note>"
        "<note><title>After</title><content><![CDATA[<en-note>still here</en-note>]]></content></note>"
        "</en-export>";
    // QBuffer works on the array it is given and makes no copy, so enex must stay alive and
    // unchanged until the read is over.
    QBuffer device(&enex);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EnexLimits limits;
    // Only maxResource and maxContent come into play. The two resources together have 1,945,600
    // bytes, below the 4,194,304 allowed for one note, so the sum cannot be what drops the second.
    // The huge text has 204,800 characters against 102,400 allowed.
    limits.maxResource = 1024 * 1024;
    limits.maxContent = 100 * 1024;
    limits.maxNoteResources = 4 * 1024 * 1024;
    tCardFile file;
    QList<qint64> reported;
    const NotesReadResult r = ReadEnex(
        file, device, QStringLiteral("big.enex"),
        [&](qint64 done, qint64) {
            // Records the position and returns true to let the read go on; a false here would
            // cancel it, as CancelStopsTheRead shows.
            reported << done;
            return true;
        },
        limits);
    ASSERT_TRUE(r) << r.message.toStdString();
    // "Big" counts as read although one of its files was left out: skipped counts notes, not
    // resources.
    EXPECT_EQ(r.cards, 2);
    EXPECT_EQ(r.skipped, 1);
    ASSERT_TRUE(cardTitled(file, QStringLiteral("After")));
    EXPECT_FALSE(cardTitled(file, QStringLiteral("Huge text")));
    const TCard* card = cardTitled(file, QStringLiteral("Big"));
    ASSERT_TRUE(card);
    const QList<PictureData> pictures = Body(card).pictures();
    ASSERT_EQ(pictures.size(), 1);
    // Compares the whole array, so a byte lost or doubled where two read blocks meet would show.
    EXPECT_EQ(pictures[0].data, picture);
    // The mark stands in the text in place of the file and carries its name, so the reader has to
    // read on through the resource after giving up on its data.
    EXPECT_TRUE(textOf(card).contains(QStringLiteral("[file not imported, too large: backup.zip]")));
    // filter() returns the warnings that contain the text; a size of 1 means that the loss is told
    // once and not repeated.
    EXPECT_EQ(r.warnings.filter(QStringLiteral("backup.zip")).size(), 1);
    EXPECT_EQ(r.warnings.filter(QStringLiteral("\"Huge text\" left out")).size(), 1);
    // Progress went up as the file was read, to its end.
    ASSERT_GE(reported.size(), 2);
    // Equal neighbours are allowed, a step back is not. At least two reports are asked for above,
    // so a single call at the end would not pass as progress.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), enex.size());
}

// The 300 nested div elements make the note too deep for the formatted import. The fallback must
// drop the tags and still turn the entity into a plain ampersand.
TEST(EnexImport, ANoteTooComplexForTheRichTextImportKeepsItsWords)
{
    QByteArray enex = "<en-export><note><title>Deep</title><content><![CDATA[<en-note>" +
                      QByteArray("<div>").repeated(300) + "deep words &amp; more" + QByteArray("</div>").repeated(300) +
                      "</en-note>]]></content></note></en-export>";
    QBuffer device(&enex);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    tCardFile file;
    const NotesReadResult r = ReadEnex(file, device, QStringLiteral("deep.enex"));
    ASSERT_TRUE(r) << r.message.toStdString();
    ASSERT_EQ(file.Cards().CardsCount(), 1);
    // Trimmed because white space around the words is not what matters here; the words themselves
    // must match exactly.
    EXPECT_EQ(textOf(file.Cards().GetCard(0)).trimmed(), QStringLiteral("deep words & more"));
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("came in without formatting")));
}

// The 400 notes carry 1.6 million characters of filler, enough for the progress callback to be
// asked long before the end. It refuses at its first call.
TEST(EnexImport, CancelStopsTheRead)
{
    QByteArray enex = "<en-export>";
    for (int i = 0; i < 400; ++i)
        enex += "<note><title>N" + QByteArray::number(i) + "</title><content><![CDATA[<en-note>" +
                QByteArray(4000, 'z') + "</en-note>]]></content></note>";
    enex += "</en-export>";
    QBuffer device(&enex);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    tCardFile file;
    const NotesReadResult r = ReadEnex(file, device, QStringLiteral("n.enex"), [](qint64, qint64) { return false; });
    EXPECT_TRUE(r.cancelled);
    // Cards read before the first callback may stay in the file. Their number depends on the
    // reader's block size, so the test asks just for fewer than 400.
    EXPECT_LT(file.Cards().CardsCount(), 400);
}

// Every case must fail with a message that fits its fault, while notes completed before the fault
// remain in the file.
TEST(EnexImport, FilesThatAreNoExportSayWhy)
{
    const QByteArray full = readFile(kData + QStringLiteral("/awkward.enex"));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;  // part of it
        int cards;            // read before the fault
    };
    // The cut falls 20 bytes from the start of the empty title element, which is 15 characters
    // long, so five bytes after it and inside the second note. The first note is complete by then
    // and accounts for the one card expected.
    const Case cases[] = {
        {"empty", QByteArray(), "is empty", 0},
        {"another XML document", "<?xml version=\"1.0\"?><note-book/>", "is not an Evernote export", 0},
        {"cut off inside the second note", full.left(full.indexOf("<title></title>") + 20),
         "may be cut off (1 note read)", 1},
        {"not XML", "en-export, but not as XML", "at line 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QBuffer needs an array that it may write to, and the case is const, so each turn works
        // on a copy of its own.
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        tCardFile file;
        const NotesReadResult r = ReadEnex(file, device, QStringLiteral("x.enex"));
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
        EXPECT_EQ(file.Cards().CardsCount(), c.cards);
    }
}

// ---- Tomboy and Gnote

TEST(TomboyImport, ANotesFolderBecomesCardsWithMarksListsLinksAndNotebooks)
{
    tCardFile file;
    const NotesReadResult r = ReadTomboyFolder(file, kData + QStringLiteral("/tomboy"));
    // Success despite a damaged note: one bad file in the folder must not cost the others.
    ASSERT_TRUE(r) << r.message.toStdString();
    // The template stays out, the cut-off note is named.
    EXPECT_EQ(r.cards, 3);
    // The template is in neither number. It is left out on purpose, so it counts as no card, no
    // skipped note and no warning.
    EXPECT_EQ(r.skipped, 1);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("bb-broken.note left out")));
    EXPECT_FALSE(cardTitled(file, QStringLiteral("Kitchen Notebook Template")));

    struct Case {
        const char* title;
        const char* created;
        const char* modified;
        QStringList groups;
        const char* text;
    };
    const auto local = [](const char* iso) {
        // ISODateWithMs is needed for the fraction of a second, and the offset in the stamp is
        // honoured. In Berlin, 08:00+01:00 in January stays 08:00, while 12:00Z in June becomes
        // 14:00 by summer time.
        return FormatStamp(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toLocalTime());
    };
    // The texts are compared whole, unlike those of the Evernote test, so nothing extra may slip
    // in. The title must not be repeated as the first line of the body; in the last case the title
    // comes from that first line, and the rest alone is the body.
    const Case cases[] = {
        {"Shopping & errands",
         "2010-01-02T08:00:00.000+01:00",
         "2010-03-04T18:30:15.123+01:00",
         {QStringLiteral("Home")},
         "Buy bread and milk, not cake.\nUrgent: call 555-0100\nsmall large huge\nApples\nPears\nWilliams\n"
         "See Crème brûlée, A deleted note and https://example.org/shop."},
        {"Crème brûlée",
         "2012-06-30T12:00:00.000Z",
         "2012-07-01T12:00:00.000Z",
         {QStringLiteral("Kitchen"), QStringLiteral("dessert")},
         "Zucker, Sahne — 砂糖とクリーム; back to Shopping & errands"},
        {"First line names it", "", "", {}, "and the rest is text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const TCard* card = cardTitled(file, QString::fromUtf8(c.title));
        ASSERT_NE(card, nullptr);
        if (*c.created) {
            EXPECT_EQ(card->CreatedAt(), local(c.created));
        }
        if (*c.modified) {
            EXPECT_EQ(card->ModifiedAt(), local(c.modified));
        }
        // Exact lists again: a card without a notebook or tag has to be in no group at all.
        EXPECT_EQ(groupsOf(file, card), c.groups);
        EXPECT_EQ(textOf(card), QString::fromUtf8(c.text));
    }

    // The words looked up below each stand in a run of their own format within this one note, with
    // plain words such as "Buy" and "call" between them to compare with.
    const Body body(cardTitled(file, QStringLiteral("Shopping & errands")));
    EXPECT_TRUE(body.style(QStringLiteral("bread")).bold);
    EXPECT_FALSE(body.style(QStringLiteral("Buy")).bold);
    EXPECT_TRUE(body.style(QStringLiteral("milk")).italic);
    EXPECT_TRUE(body.style(QStringLiteral("cake")).strikeout);
    EXPECT_TRUE(body.style(QStringLiteral("Urgent")).backColor.isValid());
    // Compares with the plain word beside it instead of a font name, so the test does not depend
    // on which fixed-width font the import chooses.
    EXPECT_NE(body.style(QStringLiteral("555-0100")).fontName, body.style(QStringLiteral("call")).fontName);
    // The size of plain text serves as the measure. Only the order small, normal, large, huge is
    // fixed, so the factors can be tuned without touching the test.
    const double normal = body.style(QStringLiteral("call")).size;
    EXPECT_LT(body.style(QStringLiteral("small")).size, normal);
    EXPECT_GT(body.style(QStringLiteral("large")).size, normal);
    EXPECT_GT(body.style(QStringLiteral("huge")).size, body.style(QStringLiteral("large")).size);
    // Nested list items are list paragraphs, the inner one deeper.
    ASSERT_TRUE(body.block(QStringLiteral("Apples")).textList());
    ASSERT_TRUE(body.block(QStringLiteral("Williams")).textList());
    EXPECT_GT(body.block(QStringLiteral("Williams")).textList()->format().indent(),
              body.block(QStringLiteral("Apples")).textList()->format().indent());
    // The paragraph after the list must be out of it again; a list left open would take it in.
    EXPECT_FALSE(body.block(QStringLiteral("See ")).textList());
    // A note link is a card link, a broken one plain text, a web link a link.
    ASSERT_TRUE(body.item(QStringLiteral("Crème brûlée")));
    // Links between notes go by title, with "card:" in front of it, where a web link keeps its
    // address as it is.
    EXPECT_EQ(body.item(QStringLiteral("Crème brûlée"))->tag, QStringLiteral("card:Crème brûlée"));
    EXPECT_EQ(body.item(QStringLiteral("A deleted note"))->tag, QString());
    EXPECT_EQ(body.item(QStringLiteral("https://example.org/shop"))->tag, QStringLiteral("https://example.org/shop"));
}

// Two ends of the scale: one note of 20,000 lines that each switch to bold and back, and a folder
// with nothing to read.
TEST(TomboyImport, AHugeNoteAndFoldersWithoutNotes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray lines;
    for (int i = 0; i < 20000; ++i) lines += "Line " + QByteArray::number(i) + " with <bold>bold</bold> text\n";
    // The content repeats the title as its first line, "Huge", which the import has to take off.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("huge.note")),
                          "<note version=\"0.3\" xmlns=\"http://beatniksoftware.com/tomboy\"><title>Huge</title>"
                          "<text><note-content>Huge\n" +
                              lines + "</note-content></text></note>"));
    tCardFile file;
    const NotesReadResult r = ReadTomboyFolder(file, dir.path());
    ASSERT_TRUE(r) << r.message.toStdString();
    ASSERT_EQ(file.Cards().CardsCount(), 1);
    const QString text = textOf(file.Cards().GetCard(0));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Line 0 with bold text\nLine 1 ")));
    // The line feed after the last line must not become an empty paragraph at the end.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Line 19999 with bold text")));

    QTemporaryDir empty;
    ASSERT_TRUE(writeFile(empty.filePath(QStringLiteral("readme.txt")), "no notes"));
    tCardFile none;
    // A folder with files but no notes is a failure with a message, not a success with zero cards.
    const NotesReadResult nothing = ReadTomboyFolder(none, empty.path());
    EXPECT_FALSE(nothing);
    EXPECT_TRUE(nothing.message.contains(QStringLiteral("holds no Tomboy or Gnote notes")));
}

// Three notes in one folder of two kinds: one .note beside two Markdown files makes it a Markdown
// folder. Text files alone, like an empty folder, give None.
TEST(NoteImport, FolderKindIsToldByTheFilesInIt)
{
    struct Case {
        QStringList files;
        NoteFolderKind kind;
    };
    const Case cases[] = {
        {{QStringLiteral("a.note"), QStringLiteral("b.note")}, NoteFolderKind::Tomboy},
        {{QStringLiteral("a.md"), QStringLiteral("b.markdown")}, NoteFolderKind::Markdown},
        {{QStringLiteral("a.note"), QStringLiteral("b.md"), QStringLiteral("c.md")}, NoteFolderKind::Markdown},
        {{QStringLiteral("a.txt")}, NoteFolderKind::None},
        {{}, NoteFolderKind::None},
    };
    for (const Case& c : cases) {
        // A new folder for each case, removed at the end of the turn, so that the files of one
        // case do not count in the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A lone "x" is not a valid Tomboy note, yet the folder must be told as one: the kind goes
        // by the file names.
        for (const QString& f : c.files) ASSERT_TRUE(writeFile(dir.filePath(f), "x"));
        EXPECT_EQ(NoteFolderKindOf(dir.path()), c.kind) << c.files.join(u' ').toStdString();
        // Holds for the empty folder and the one with text files too, so the import type says just
        // that the path is a folder. What lies in it is a separate question.
        EXPECT_EQ(ImportTypeOfExtension(dir.path()), ImportType::NoteFolder);
    }
    // A path that does not exist is answered like a folder without notes.
    EXPECT_EQ(NoteFolderKindOf(QStringLiteral("/nonexistent/folder")), NoteFolderKind::None);
}

// ---- vCard

TEST(VCardImport, ContactsOfEachVersionBecomeCards)
{
    tCardFile file;
    const NotesReadResult r = ReadVCards(file, kData + QStringLiteral("/vcard/contacts.vcf"));
    ASSERT_TRUE(r) << r.message.toStdString();
    ASSERT_EQ(file.Cards().CardsCount(), 4);
    // text is the whole body, so the order of the lines and the blank line before a note are fixed
    // as well.
    struct Case {
        const char* title;
        const char* phone;
        const char* text;
    };
    // The number chosen as the card's phone is not repeated among the lines. For the first contact
    // +49 170 7654321 becomes the phone, and the work number and the fax stay in the body with
    // their types in brackets.
    const Case cases[] = {
        // 3.0: the preferred voice number is the phone; the fax is a line; the folded note
        // unfolded and unescaped.
        {"Dr. José Müller", "+49 170 7654321",
         "Organisation: Ärzte GmbH, Notaufnahme\nJob title: Oberarzt\nPhone (work): +49 30 1234567\n"
         "Phone (work, fax): +49 30 1234568\nE-mail (work): jose@example.de\n"
         "Address (home): Hauptstraße 1, Berlin, 10115, Deutschland\n\n"
         "Erste Zeile\nzweite Zeile, mit Komma; und Semikolon und einer sehr langen Fortsetzung über die "
         "Faltgrenze hinaus"},
        // 2.1: titled by N, quoted-printable in Latin-1 and in UTF-8 with a soft line break.
        {"Jörg Müller", "030 555 01", "Phone (cell): 0170 555 02\n\nGrüße an alle, ein langer Satz\nin zwei Zeilen"},
        // 4.0: tel URIs, the lowest PREF wins; the photo is left out.
        {"Zoë Ωmega", "+1-555-0199",
         "Phone (home): +1-555-0100\nE-mail: zoe@example.org\nWeb: https://zoe.example.org/\nBirthday: 19850412"},
        // No name: the first field names it; a fax is no phone to dial.
        {"nobody@example.net", "", "E-mail: nobody@example.net\nPhone (fax): +44 20 7946 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const TCard* card = cardTitled(file, QString::fromUtf8(c.title));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->PhoneNr(), QString::fromUtf8(c.phone));
        EXPECT_EQ(textOf(card), QString::fromUtf8(c.text));
    }
    // Addresses in the lines are links.
    const Body body(cardTitled(file, QStringLiteral("Zoë Ωmega")));
    ASSERT_TRUE(body.item(QStringLiteral("zoe@example.org")));
    // Only the presence of a target is checked, not its form.
    EXPECT_FALSE(body.item(QStringLiteral("zoe@example.org"))->tag.isEmpty());
}

// Each case damages the file in one way and checks what survives. Only a file without any vCard is
// a failure; the rest succeed, with a warning where something was lost.
TEST(VCardImport, DamagedFilesLoseNothingTheyHold)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
        int cards;
        // An empty string here means that nothing is checked about messages, not that there must
        // be none.
        const char* said;   // in the message or a warning
        const char* title;  // of the first card
        const char* phone;
    };
    // The byte-order mark is a literal of its own because a hex escape takes in all hex digits
    // that follow, and BEGIN starts with two of them. For the nested agent, the phone must be
    // empty: the 2 belongs to the inner card. The photo has 9,437,184 characters, and its folded
    // second line must go with it instead of being read as a field.
    const Case cases[] = {
        {"no vCard at all", "hello\r\nworld\r\n", false, 0, "holds no vCard", "", ""},
        {"cut off before END", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Half\r\nTEL:1", true, 1, "no END:VCARD", "Half", "1"},
        {"LF line ends and a nested agent",
         "BEGIN:VCARD\nFN:Boss\nAGENT:\nBEGIN:VCARD\nFN:Agent\nTEL:2\nEND:VCARD\nEND:VCARD\n", true, 1, "", "Boss", ""},
        // Windows programs begin UTF-8 files with a byte-order mark.
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\r\nFN:Bom\r\nTEL:5\r\nEND:VCARD\r\n",
         true, 1, "", "Bom", "5"},
        {"a line without a colon", "BEGIN:VCARD\r\nFN:Kept\r\ngarbage\r\nTEL:3\r\nEND:VCARD\r\n", true, 1, "", "Kept",
         "3"},
        // A photo past the bound, folded: it goes, the fields around it stay.
        {"a field beyond the bound",
         "BEGIN:VCARD\r\nFN:Big\r\nPHOTO;ENCODING=b:" + QByteArray(9 * 1024 * 1024, 'A') +
             "\r\n AAAA\r\nTEL:4\r\nEND:VCARD\r\n",
         true, 1, "more than 8 MB", "Big", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        tCardFile file;
        const NotesReadResult r = ReadVCards(file, device, QStringLiteral("x.vcf"));
        EXPECT_EQ(bool(r), c.ok) << r.message.toStdString();
        // Asserted, since the checks below take the first card.
        ASSERT_EQ(file.Cards().CardsCount(), c.cards);
        if (c.cards > 0) {
            EXPECT_EQ(file.Cards().GetCard(0)->Title(), QString::fromUtf8(c.title));
            EXPECT_EQ(file.Cards().GetCard(0)->PhoneNr(), QString::fromUtf8(c.phone));
        }
        // Message and warnings are joined, so a case need not say through which of the two the
        // reader spoke.
        const QString said = r.message + QLatin1Char('\n') + r.warnings.join(u'\n');
        if (*c.said) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        }
    }
}

namespace {

// Makes the body the way a card stores it, by way of a RichDocument with the factory styles that
// is saved into the card's XML. The card is kept by the file, so the file has to outlive the
// returned pointer.
TCard* addCard(tCardFile& file, const QString& title, const QString& phone, const QString& text)
{
    TCard* c = file.Cards().AddNewCard(title);
    RichDocument d;
    d.setStyleSheet(StyleSheet::factoryTemplates());
    d.loadPlainText(text);
    d.saveToCard(c->XMLtag());
    c->setPhoneNr(phone);
    return c;
}

}  // namespace

// Checks the bytes against the rules for physical lines, then some fields word for word, and last
// reads the export back to compare the cards.
TEST(VCardExport, WritesFoldedEscapedVCardsThatReadBack)
{
    tCardFile file;
    // The 60 euro signs take 180 bytes, so the line must be folded more than once. "NOTE:" and the
    // first word with its space fill 17 bytes, and 19 signs bring that to 74: a plain cut at 75
    // would go through the 20th.
    const QString longNote = QStringLiteral("Ünïcödé ") + QString(60, QChar(0x20AC)) + QStringLiteral(" end");
    // A braced list is evaluated from left to right, so the cards enter the file in the order of
    // the list. The last two lack a phone and a body respectively.
    QList<TCard*> cards{addCard(file, QStringLiteral("Ada Lovelace"), QStringLiteral("+44 20 1234"),
                                QStringLiteral("First, line; with \\ marks\nSecond line")),
                        addCard(file, QStringLiteral("Müller, Jörg"), QString(), longNote),
                        addCard(file, QStringLiteral("Cher"), QStringLiteral("555"), QString())};
    QByteArray out;
    QBuffer device(&out);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteVCards(cards, device));

    // Splitting at the line feed leaves the carriage return at the end of each line and an empty
    // piece after the last one, which is skipped.
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        EXPECT_TRUE(line.endsWith('\r'));
        // The limit of 75 counts bytes, not characters, and leaves out the line break, hence one
        // less for the carriage return.
        EXPECT_LE(line.size() - 1, 75) << line.constData();
        // A fold never splits a UTF-8 sequence: every physical line is valid UTF-8 alone.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8(line);
        EXPECT_FALSE(utf8.hasError()) << line.constData();
    }
    // The last word of a title becomes the family name and comes first in N, while FN keeps the
    // title as it is.
    EXPECT_TRUE(out.contains("FN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\nTEL;TYPE=VOICE:+44 20 1234\r\n"));
    // With its escapes the note line has 46 bytes, so no fold can fall inside the text looked for.
    EXPECT_TRUE(out.contains("NOTE:First\\, line\\; with \\\\ marks\\nSecond line\r\n"));
    // A comma in the title means that the family name already stands first, so the parts are not
    // swapped.
    EXPECT_TRUE(out.contains("N:Müller;Jörg;;;\r\n"));
    // A single word counts as the family name, and the other four parts stay empty.
    EXPECT_TRUE(out.contains("N:Cher;;;;\r\n"));

    tCardFile back;
    // The buffer was open for writing only. Opening it again also puts the position back to the
    // start.
    device.close();
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const NotesReadResult r = ReadVCards(back, device, QStringLiteral("out.vcf"));
    ASSERT_TRUE(r);
    ASSERT_EQ(back.Cards().CardsCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Cards are matched by position, so the export has to keep the order of the list and the
        // import that of the file.
        const TCard* a = cards[i];
        const TCard* b = back.Cards().GetCard(i);
        EXPECT_EQ(b->Title(), a->Title());
        EXPECT_EQ(b->PhoneNr(), a->PhoneNr());
        EXPECT_EQ(textOf(b), textOf(a));
    }
}

// Reads the export with a parser from outside the program, so that an error shared by the writer
// and the reader here cannot hide.
TEST(VCardExport, AnAddressBookParserReadsTheExport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tCardFile file;
    // The 80 accented letters take 160 bytes in UTF-8, which forces folds, and the marks before
    // them need escaping.
    const QString text = QStringLiteral("Notes, with; marks \\ and a long line ") + QString(80, QChar(0x00E9)) +
                         QStringLiteral("\nsecond line");
    ExportJob job;
    job.cards = {addCard(file, QStringLiteral("Grace Brewster Hopper"), QStringLiteral("+1 555 0100"), text),
                 addCard(file, QStringLiteral("Ωmega"), QString(), QStringLiteral("plain"))};
    const QString out = dir.filePath(QStringLiteral("out.vcf"));
    ASSERT_TRUE(ExportFormatOfFile(out));
    // The format is found by the file's extension alone, as the file does not exist yet.
    ASSERT_EQ(ExportFormatOfFile(out)->cliName, QStringLiteral("vcf"));
    ASSERT_TRUE(ExportFormatOfFile(out)->write(job, out));

    // python3-vobject, as address-book programs of Debian's read vCards.
    const char* script =
        "import sys, json, vobject\n"
        "out = []\n"
        "for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
        "    out.append({'fn': c.fn.value, 'family': c.n.value.family, 'given': c.n.value.given,\n"
        "                'tel': c.tel.value if hasattr(c, 'tel') else '',\n"
        "                'note': c.note.value if hasattr(c, 'note') else ''})\n"
        "print(json.dumps(out))\n";
    QProcess python;
    // Debian's own interpreter, which has the packaged module, whatever else is on the path.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), out});
    // Also false when the interpreter cannot be started. A missing vobject module ends the script
    // with an error, so the next check fails and prints its traceback.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QByteArray json = python.readAllStandardOutput().trimmed();
    const QJsonArray cards = QJsonDocument::fromJson(json).array();
    // Output that is not JSON gives an empty array and stops here, with the raw text shown.
    ASSERT_EQ(cards.size(), 2) << json.constData();
    EXPECT_EQ(cards[0][QStringLiteral("fn")].toString(), QStringLiteral("Grace Brewster Hopper"));
    EXPECT_EQ(cards[0][QStringLiteral("family")].toString(), QStringLiteral("Hopper"));
    EXPECT_EQ(cards[0][QStringLiteral("given")].toString(), QStringLiteral("Grace Brewster"));
    EXPECT_EQ(cards[0][QStringLiteral("tel")].toString(), QStringLiteral("+1 555 0100"));
    // Equal to the original text, so folds, escapes and the line break are all undone by the other
    // parser.
    EXPECT_EQ(cards[0][QStringLiteral("note")].toString(), text);
    EXPECT_EQ(cards[1][QStringLiteral("fn")].toString(), QStringLiteral("Ωmega"));
    EXPECT_EQ(cards[1][QStringLiteral("tel")].toString(), QString());
}

// ---- the import's loader

TEST(NoteImport, TheImportReadsEachKindByItsExtensionAndTellsWhatItLeftOut)
{
    ScriptedPrompt ui;
    // While the scope lives, messages meant for the user land in ui.messages. It is declared after
    // ui and therefore ends before it.
    PromptScope scope{&ui};
    struct Case {
        QString path;
        int cards;
        bool warned;
    };
    // The Tomboy folder holds the cut-off note, so it alone must bring a message. The attachment
    // missing from the Evernote export and the photo left out of the contacts do not count as
    // skipped.
    const Case cases[] = {
        {kData + QStringLiteral("/awkward.enex"), 3, false},
        {kData + QStringLiteral("/vcard/contacts.vcf"), 4, false},
        {kData + QStringLiteral("/tomboy"), 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // One prompt serves all the cases, so messages of the last one have to go first.
        ui.messages.clear();
        tCardFile scratch;
        // Starts at -1 so that the check for 0 proves that the loader wrote the count.
        int skipped = -1;
        ASSERT_TRUE(LoadForImport(scratch, c.path, ImportType::ByExtension, {}, &skipped));
        EXPECT_EQ(scratch.Cards().CardsCount(), c.cards);
        EXPECT_EQ(skipped, c.warned ? 1 : 0);
        EXPECT_EQ(!ui.messages.empty(), c.warned);
    }
    tCardFile scratch;
    ui.messages.clear();
    // A type named by the caller overrules the extension: the note is sound, but it is read as an
    // Evernote export and refused, with a single message to the user.
    EXPECT_FALSE(
        LoadForImport(scratch, kData + QStringLiteral("/tomboy/1b3e8f2a-shopping.note"), ImportType::Evernote));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("is not an Evernote export")));
}
