/*
 * Checks the reading, writing and conversion of old card records in memory, without touching the
 * disk. A TCrdList pairs a list of TCrd records with one byte heap, and each record finds its text
 * there through ADR (offset) and SIZ (length). Version 1 text fills both at once, while an index
 * fills the records alone and needs the heap set beside it. The later tests go the other way, from
 * records to index lines, and finally turn a list into the cards of a tCardFile. Bodies are
 * compared as raw bytes, line ends included.
 */
#include "core/CardModel.h"
#include "core/Helpers.h"
#include "legacy/OldCards.h"
#include "legacy/OldCardsConvert.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qdx;

namespace {

// Uses at(), so a wrong index throws instead of reading past the vector.
QByteArray bodyOf(const TCrdList& list, size_t i) { return list.HeapToStringStream(list.cards.at(i)); }

}  // namespace

TEST(OldCards, FirstLineVersion)
{
    // The number right after the marker is the version, and text there that is no number gives 0.
    // The older signature needs no number: bare or followed by spaces it means 1, with 2.0 it
    // means 2. It must start the line, so a single leading space gives 0.
    const struct {
        const char* line;
        int version;
    } cases[] = {
        {"<~QUIDDEX QDX FILE VERSION~>3", 3}, {"<~QUIDDEX QDX FILE VERSION~>2", 2},
        {"<~QUIDDEX QDX FILE VERSION~>x", 0}, {"QX4ZR Another cardfile", 1},
        {"QX4ZR Another cardfile   ", 1},     {"QX4ZR Another cardfile 2.0", 2},
        {" QX4ZR Another cardfile", 0},       {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstLineVersion(QString::fromLatin1(c.line)), c.version) << c.line;
}

TEST(OldCards, DayCountsAreDaysSinceTheEndOf1899)
{
    // The whole part counts days and the fraction is always a time forward from midnight, even for
    // negative counts. So -1.25 is one day back, 1899.12.29, plus a quarter of a day, 06:00, and
    // not 30 hours before the zero point.
    const struct {
        double days;
        const char* stamp;  // empty: not a time
    } cases[] = {
        {0, "1899.12.30 00:00:00:000"},
        {1.5, "1899.12.31 12:00:00:000"},
        {-1.25, "1899.12.29 06:00:00:000"},
        {45000.75, "2023.03.15 18:00:00:000"},
        {1e300, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& c : cases) {
        const QDateTime dt = DayCountToDateTime(c.days);
        // An invalid time becomes a null QString, which compares equal to the empty stamp in the
        // table.
        EXPECT_EQ(dt.isValid() ? FormatStamp(dt) : QString(), QLatin1String(c.stamp)) << c.days;
        if (dt.isValid()) {
            // The way back must keep the same rule for negative counts. The tolerance of 1e-9 days
            // is about 0.09 ms, less than the millisecond a stamp can show.
            EXPECT_NEAR(DateTimeToDayCount(dt), c.days, 1e-9);
        }
    }
    EXPECT_EQ(FormatDayCount(45000.75), "45000.7500000000");
}

TEST(OldCards, NewRecordsGetDistinctUidsAndDefaults)
{
    const TCrd a, b;
    EXPECT_NE(a.UID, b.UID);
    EXPECT_TRUE(a.UID.contains(u'-'));
    EXPECT_EQ(a.Color, kNoColor);
    EXPECT_EQ(a.ADR, 1);
    EXPECT_EQ(a.SIZ, 0);
    // A tolerance of 1e-3 days is about 86 seconds, room enough for the time between the
    // constructor and this line.
    EXPECT_NEAR(a.CreatedAt, DateTimeToDayCount(QDateTime::currentDateTime()), 1e-3);
}

TEST(OldCards, Version1TextBecomesRecords)
{
    // Covers lines that belong to no body: the one before the first title, and a <CARDS> line in
    // the middle of a card. The second card has values that are no numbers, no <LAST OPEN>, and no
    // line end at the end of the text.
    const QByteArray text =
        "QX4ZR Another cardfile\r\n<CARDS>2\r\nstray line\r\n"
        "<TITLE>First\r\n<COLOR>255\r\n<CREATED>45000.5\r\n<LAST OPEN>45001.25\r\n<PHONE>555 12\r\n"
        "line one\r\n<CARDS>9\r\n  line two \r\n"
        "<TITLE>Second\r\n<COLOR>red\r\n<CREATED>soon\r\nlast line";
    TCrdList list;
    ASSERT_TRUE(ReadVersion12Text(text, list));
    ASSERT_EQ(list.cards.size(), 2u);
    const TCrd& a = list.cards[0];
    EXPECT_EQ(a.ID, "First");
    EXPECT_EQ(a.Color, 255);
    EXPECT_DOUBLE_EQ(a.CreatedAt, 45000.5);
    EXPECT_DOUBLE_EQ(a.LastOpenAt, 45001.25);
    EXPECT_EQ(a.PhoneNr, "555 12");
    // The inner <CARDS> line is gone, while the spaces around "line two" are kept.
    EXPECT_EQ(bodyOf(list, 0), "line one\r\n  line two \r\n");
    // Unreadable values fall back; the last line of the file still belongs to the last card.
    const TCrd& b = list.cards[1];
    EXPECT_EQ(b.Color, kNoColor);
    EXPECT_EQ(b.CreatedAt, 0);
    EXPECT_EQ(b.LastOpenAt, 0);
    // The body gains a CR LF that the text lacks, since lines are stored in the heap with their
    // line ends.
    EXPECT_EQ(bodyOf(list, 1), "last line\r\n");
}

TEST(OldCards, Version1EdgeCases)
{
    TCrdList list;
    // A title on the very last line gets one empty body line; a missing creation time is now.
    ASSERT_TRUE(ReadVersion12Text("QX4ZR Another cardfile\r\n<TITLE>Only", list));
    ASSERT_EQ(list.cards.size(), 1u);
    EXPECT_EQ(bodyOf(list, 0), "\r\n");
    // Differs from an unreadable creation time, which gives 0 as in the test above.
    EXPECT_NEAR(list.cards[0].CreatedAt, DateTimeToDayCount(QDateTime::currentDateTime()), 1e-3);

    // Lone CR and LF end lines as well; CP1252 text is converted.
    ASSERT_TRUE(ReadVersion12Text("QX4ZR Another cardfile\r<TITLE>Caf\xE9\n\x80 5", list));
    // The list still held the card "Only" from the read before, so a read replaces the old cards
    // and doesn't add to them.
    ASSERT_EQ(list.cards.size(), 1u);
    EXPECT_EQ(list.cards[0].ID, QStringLiteral("Caf\u00E9"));
    // The title is decoded to Unicode, but the body comes back with its CP1252 byte 0x80 as it
    // was.
    EXPECT_EQ(bodyOf(list, 0), "\x80 5\r\n");

    // A refused text also empties the list, so the card of the previous read can't be taken for a
    // result.
    EXPECT_FALSE(ReadVersion12Text("Another cardfile\r\n<TITLE>x\r\n", list));
    EXPECT_TRUE(list.cards.empty());
    EXPECT_FALSE(ReadVersion12Text(QByteArray(), list));
}

TEST(OldCards, IndexMarkersDefaultsAndDroppedCards)
{
    TCrdList list;
    list.heap = "AAAABBBB";
    // The <~ADR~> before the first title belongs to no card, and the unknown <~NEW~> marker is
    // passed over. Markers may come in any order, as <~SIZ~> before <~ADR~> in the first card
    // shows. "Outside" would end at 6 + 400 = 406 in a heap of 8 bytes.
    const QByteArray index =
        "<~QUIDDEX QDX FILE VERSION~>2\r\n<~CARDS COUNT~>4\r\n<~ADR~>99\r\n"
        "<~TITLE~>Same\r\n<~SIZ~>4\r\n<~ADR~>0\r\n<~PUID~>p1\r\n<~COLOR~>65280\r\n<~UID~>u1\r\n"
        "<~CREATED~>45000.2500000000\r\n<~LAST OPEN~>45000.5000000000\r\n<~PHONE~>12\r\n<~NEW~>x\r\n\r\n"
        "<~TITLE~>Empty\r\n<~ADR~>4\r\n<~SIZ~>0\r\n\r\n"
        "<~TITLE~>Same\r\n<~ADR~>4\r\n<~SIZ~>4\r\n<~COLOR~>blue\r\n<~CREATED~>x\r\n\r\n"
        "<~TITLE~>Outside\r\n<~ADR~>6\r\n<~SIZ~>400\r\n\r\n"
        "<~TITLE~>Bare\r\n<~SIZ~>4\r\n";
    bool wrongVersion = false;
    list.ReadListFromIndex(index, &wrongVersion);
    // The 2 in the index header sets the flag, but the cards are read all the same.
    EXPECT_TRUE(wrongVersion);
    ASSERT_EQ(list.cards.size(), 4u);  // the card with SIZ 0 is dropped
    const TCrd& a = list.cards[0];
    EXPECT_EQ(a.ID, "Same");
    EXPECT_EQ(a.UID, "u1");
    EXPECT_EQ(a.PUID, "p1");
    EXPECT_EQ(a.Color, 65280);
    EXPECT_DOUBLE_EQ(a.CreatedAt, 45000.25);
    EXPECT_DOUBLE_EQ(a.LastOpenAt, 45000.5);
    EXPECT_EQ(a.PhoneNr, "12");
    EXPECT_EQ(bodyOf(list, 0), "AAAA");
    // Equal titles are no duplicates to be merged: both cards stay, each with its own record.
    EXPECT_EQ(list.cards[1].ID, "Same");
    EXPECT_EQ(list.cards[1].Color, kNoColor);
    EXPECT_EQ(list.cards[1].CreatedAt, 0);
    EXPECT_EQ(bodyOf(list, 1), "BBBB");
    // A record that does not lie inside the heap reads as empty, never past its end.
    EXPECT_EQ(bodyOf(list, 2), QByteArray());
    // Without its markers a card starts at offset 0, has no UID and was created now.
    const TCrd& bare = list.cards[3];
    EXPECT_EQ(bare.UID, "");
    EXPECT_EQ(bodyOf(list, 3), "AAAA");
    EXPECT_NEAR(bare.CreatedAt, DateTimeToDayCount(QDateTime::currentDateTime()), 1e-3);
}

TEST(OldCards, RecordsOutsideTheHeapAreTakenOutAndSharedBytesFound)
{
    struct Record {
        qint32 adr, siz;
    };
    // The heap has 8 bytes, so {6, 4} would end at 10 and {8, 1} starts just behind the last byte.
    // With {0x7FFFFFFF, 1} the sum of offset and size no longer fits 32 bits, so a plain qint32
    // addition would overflow. Records that merely touch, as 0-3 and 4-7, share nothing, but {0,
    // 5} and {4, 4} both hold byte 4.
    const struct {
        const char* name;
        std::vector<Record> records;
        std::vector<size_t> outside;                      // list positions taken out
        std::optional<std::pair<size_t, size_t>> shared;  // among those left
    } cases[] = {
        {"one after another", {{0, 4}, {4, 4}}, {}, std::nullopt},
        {"out of order, touching", {{4, 4}, {0, 4}}, {}, std::nullopt},
        {"past the end", {{0, 4}, {6, 4}, {8, 1}, {-1, 2}, {0x7FFFFFFF, 1}}, {1, 2, 3, 4}, std::nullopt},
        {"the same record twice", {{0, 4}, {4, 2}, {0, 4}}, {}, std::make_pair(size_t(0), size_t(2))},
        {"one inside another", {{0, 8}, {2, 2}}, {}, std::make_pair(size_t(0), size_t(1))},
        {"overlapping by a byte", {{4, 4}, {0, 5}}, {}, std::make_pair(size_t(0), size_t(1))},
    };
    for (const auto& c : cases) {
        TCrdList list;
        list.heap = "AAAABBBB";
        for (size_t i = 0; i < c.records.size(); ++i) {
            TCrd crd;
            // The title carries the list position, so the cards taken out can be told apart
            // afterwards.
            crd.ID = QString::number(i);
            crd.ADR = c.records[i].adr;
            crd.SIZ = c.records[i].siz;
            list.AddCrd(crd);
        }
        QStringList outside;
        // Taking cards out changes the list, so it comes first and SharedRecords then sees the
        // cards left.
        for (const TCrd& crd : list.TakeCardsOutsideHeap()) outside << crd.ID;
        QStringList expected;
        for (size_t i : c.outside) expected << QString::number(i);
        EXPECT_EQ(outside, expected) << c.name;
        EXPECT_EQ(list.cards.size(), c.records.size() - c.outside.size()) << c.name;
        // The pair gives list positions with the smaller first, not the order in the heap: in the
        // last case position 0 is the record at the higher offset.
        EXPECT_EQ(list.SharedRecords(), c.shared) << c.name;
    }
}

TEST(OldCards, IndexLinesLeaveOutDefaults)
{
    TCrd c;
    c.ID = "T";
    c.UID = "1-2";
    c.ADR = 0;
    c.SIZ = 3;
    // The constructor sets the current time, so it has to be cleared for the <~CREATED~> line to
    // be left out.
    c.CreatedAt = 0;
    // The empty last string becomes the blank line between two cards of the index.
    EXPECT_EQ(c.IndexLines(), QStringList({"<~TITLE~>T", "<~UID~>1-2", "<~ADR~>0", "<~SIZ~>3", ""}));
    c.PUID = "p";
    // Color 0 is a real color and gets its line; kNoColor is the value that is left out.
    c.Color = 0;
    c.CreatedAt = 1.5;
    c.LastOpenAt = 2;
    c.PhoneNr = "9";
    EXPECT_EQ(c.IndexLines(),
              QStringList({"<~TITLE~>T", "<~UID~>1-2", "<~PUID~>p", "<~ADR~>0", "<~SIZ~>3", "<~COLOR~>0",
                           "<~CREATED~>1.5000000000", "<~LAST OPEN~>2.0000000000", "<~PHONE~>9", ""}));
}

TEST(OldCards, SavedIndexReadsBackAndKeepsTitlesOutsideTheCodePage)
{
    TCrdList list;
    for (const QString& title : {QStringLiteral("Plain"), QStringLiteral("\u041C\u0438\u0440")}) {
        TCrd c;
        c.ID = title;
        // Stores the line with a CR LF and notes its offset and size in c, so it has to run before
        // c is added to the list.
        list.StringListToHeap(c, {QByteArray("x")});
        list.AddCrd(c);
    }
    const QByteArray index = list.SaveListToIndex();
    EXPECT_TRUE(index.startsWith("\xEF\xBB\xBF<~QUIDDEX QDX FILE VERSION~>3\r\n"));
    TCrdList back;
    // The index holds offsets and sizes but no texts, so the reader needs the same heap beside it.
    back.heap = list.heap;
    bool wrong = true;
    back.ReadListFromIndex(index, &wrong);
    EXPECT_FALSE(wrong);
    ASSERT_EQ(back.cards.size(), 2u);
    EXPECT_EQ(back.cards[1].ID, QStringLiteral("\u041C\u0438\u0440"));
    EXPECT_EQ(back.cards[1].UID, list.cards[1].UID);
    EXPECT_EQ(back.HeapToStringStream(back.cards[1]), "x\r\n");

    // Without the Cyrillic title the rest fits the code page, and the index is written without the
    // UTF-8 byte order mark.
    list.cards.pop_back();
    EXPECT_FALSE(list.SaveListToIndex().startsWith("\xEF\xBB\xBF"));
}

TEST(OldCards, CopyHeapCompactsInListOrder)
{
    TCrdList list;
    // "BBBB" lies at 4 and "AA" at 12, with unused bytes before each. CopyHeap drops those and
    // puts the texts in list order, so "AA" moves to 0 and "BBBB" to 2, and both offsets must
    // follow.
    list.heap = "junkBBBBjunkAA";
    TCrd a, b;
    a.ADR = 12, a.SIZ = 2;
    b.ADR = 4, b.SIZ = 4;
    list.AddCrd(a);
    list.AddCrd(b);
    list.CopyHeap();
    EXPECT_EQ(list.heap, "AABBBB");
    EXPECT_EQ(bodyOf(list, 0), "AA");
    EXPECT_EQ(bodyOf(list, 1), "BBBB");
}

TEST(OldCards, ConversionMakesCardsOfTheRecords)
{
    TCrdList list;
    auto add = [&](const char* title, const QByteArray& body, double created, double lastOpen, qint32 color) {
        TCrd c;
        c.ID = QString::fromLatin1(title);
        c.CreatedAt = created;
        c.LastOpenAt = lastOpen;
        c.Color = color;
        c.PhoneNr = QStringLiteral("555");
        // Takes the body as it is, line ends included, and sets offset and size in c before the
        // list gets it.
        list.BytesToHeap(c, body);
        list.AddCrd(c);
    };
    add("Rich", "{\\rtf1\\ansi{\\b bold} normal\\par}\r\n", 45000.5, 45001, 0x0000FF);
    add("Upper", "{\\RTF1 not rich}\r\n", 1, 0, kNoColor);
    add("Spaced", " {\\rtf1 not rich}\r\n", 1, 0, kNoColor);
    add("Lines", "one\r\ntwo\r\n", 1, 0, kNoColor);
    add("Same", "a\r\n", 1, 0, kNoColor);
    add("Same", "b\r\n", 1, 0, kNoColor);

    tCardFile file;
    ConvertOldCards(list, file);
    ASSERT_EQ(file.Cards().CardsCount(), 6);
    const TCard* rich = file.Cards().GetCard(0);
    EXPECT_EQ(rich->Title(), "Rich");
    EXPECT_EQ(rich->CreatedAt(), "2023.03.15 12:00:00:000");
    // The time of last opening becomes the modification time, since 45001 is midnight after
    // 2023.03.15.
    EXPECT_EQ(rich->ModifiedAt(), "2023.03.16 00:00:00:000");
    EXPECT_EQ(rich->PhoneNr(), "555");
    EXPECT_NE(rich->UID(), file.Cards().GetCard(1)->UID());

    RichDocument doc;
    doc.loadFromCard(rich->XMLtag());
    // Neither the closing \par nor the CR LF behind the RTF adds an empty line.
    EXPECT_EQ(doc.textDocument()->toPlainText(), "bold normal");
    EXPECT_TRUE(doc.textDocument()->begin().begin().fragment().charFormat().font().bold());
    // The old color keeps red in its lowest byte, so 0x0000FF is pure red and not blue.
    EXPECT_EQ(doc.background().color, QColor(255, 0, 0));

    // Only "{\rtf" at the very start makes RTF; a missing modification time is day 0.
    EXPECT_EQ(cardPlainText(file.Cards().GetCard(1)->XMLtag()), "{\\RTF1 not rich}");
    EXPECT_EQ(file.Cards().GetCard(1)->ModifiedAt(), "1899.12.30 00:00:00:000");
    EXPECT_EQ(cardPlainText(file.Cards().GetCard(2)->XMLtag()), " {\\rtf1 not rich}");
    doc.loadFromCard(file.Cards().GetCard(3)->XMLtag());
    // The line end after "two" closes that line and doesn't open a third block.
    EXPECT_EQ(doc.textDocument()->blockCount(), 2);
    EXPECT_EQ(doc.background().color, QColor());
    EXPECT_EQ(cardPlainText(file.Cards().GetCard(4)->XMLtag()), "a");
    EXPECT_EQ(cardPlainText(file.Cards().GetCard(5)->XMLtag()), "b");
}
