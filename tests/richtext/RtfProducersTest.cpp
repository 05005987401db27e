// RTF as other programs write it: code pages, numbering, nested tables and deep groups, each
// a small reduction of a real document; and our own RTF read back.

#include "core/AnsiCodePage.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "richtext/TestUtil.h"

#include <QTextTable>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::test;

namespace {

struct TextCase {
    const char* name;
    QByteArray rtf;
    QString text;
};

// Loads each case into a fresh document, so list counters and styles cannot leak from one case to
// the next. A failed load ends this helper at once and leaves the remaining cases unrun, but the
// calling test goes on after it; a wrong text is reported and the loop continues.
void expectTexts(std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases) {
        RichDocument doc;
        QString error;
        ASSERT_TRUE(doc.loadRtf(c.rtf, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(plainText(doc), c.text) << c.name;
    }
}

// A list table of one list (id 7, \ls1) with the levels given as their level text.
QByteArray listTable(std::initializer_list<const char*> levelTexts, const char* nfc = "\\levelnfc0")
{
    // In a level text the first byte is a length, and the bytes 00 and 01 are placeholders for the
    // numbers of the first and second level. So \'04\'00.\'01. is four characters long and gives
    // "2.1." when the levels stand at 2 and 1. One \listlevel is written for each text, in order,
    // so the position in the list is the \ilvl number.
    QByteArray t = "{\\*\\listtable{\\list";
    for (const char* text : levelTexts)
        t += QByteArray("{\\listlevel") + nfc + "\\levelstartat1{\\leveltext" + text + ";}}";
    // Paragraphs refer to the override \ls1 and not to the list id, so both tables must be there
    // and agree on id 7.
    t += "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}";
    return t;
}

// Paragraph texts, lines ("---") and tables with their cells, nested ones included.
std::string scopeShape(QTextFrame::iterator it)
{
    // Walks one frame in document order and calls itself for each table cell, so the brackets nest
    // as the tables do. A one-row table with the cells "a" and "b" becomes " [1x2 | a | b]".
    std::string s;
    for (; !it.atEnd(); ++it) {
        // The iterator has no current frame while it stands on a block; the cast then gives null
        // and the block branch is taken.
        if (const auto* t = qobject_cast<const QTextTable*>(it.currentFrame())) {
            s += " [" + std::to_string(t->rows()) + "x" + std::to_string(t->columns());
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) s += " |" + scopeShape(t->cellAt(r, c).begin());
            s += "]";
        } else if (const QTextBlock b = it.currentBlock(); b.isValid()) {
            // Empty blocks are left out, because Qt keeps blocks around a table that hold no text
            // and would otherwise show up as differences.
            if (!b.text().isEmpty()) s += " " + b.text().toStdString();
            if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) s += " ---";
        }
    }
    return s;
}

// Looks at the given items without descending into cells, so for a document's own items the result
// is an outer table. The table belongs to the document, which must outlive the pointer.
const QTextTable* firstTable(const QList<RichItem>& items)
{
    for (const RichItem& i : items)
        if (i.kind == ItemKind::Table) return i.table;
    return nullptr;
}

}  // namespace

TEST(RtfProducers, FontCharsetDecidesItsTextsCodePage)
{
    // Fixed before loading, so that the result does not depend on the code page of the machine
    // running the test.
    setAnsiCodePage(QStringLiteral("CP1252"));
    // The same byte reads differently by font: in the 1251 document \'c0 is U+0410 in the font
    // without a charset, but U+00C0 in the font with charset 0. In the Japanese document \'93
    // would start a two-byte character under 932, yet charset 0 makes it a quotation mark. In the
    // Hebrew case the font switch follows the last letter directly, so that letter has to come out
    // before the next code page applies; of the two spaces after \f1 the first ends the control
    // word and the second is text.
    expectTexts({
        {"western font in a Japanese document",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 \\'93quoted\\'94 \\'a9}",
         QStringLiteral("\u201cquoted\u201d \u00a9")},
        {"western font in a Chinese document",
         "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset136 MingLiU;}}"
         "\\f0 \\'93q\\'94 \\f1 \\'a7\\'41}",
         QStringLiteral("\u201cq\u201d \u4f60")},
        {"font without a charset takes the document's code page",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1 Old;}}\\f1 \\'c0\\f0 \\'c0}",
         QStringLiteral("\u0410\u00c0")},
        {"text outside any font is in the default font",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\'c0}", QStringLiteral("\u0410")},
        {"Hebrew and Vietnamese keep the last letter of a run",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset177 David;}{\\f1\\fcharset163 Arial;}}\\f0 \\'f9\\'ec\\'e5\\'ed\\f1  \\'f5}",
         QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u01a1")},
        {"Mac Roman by its charset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 Geneva;}}\\f0 \\'80\\'8a}",
         QStringLiteral("\u00c4\u00e4")},
        {"Mac Japanese by its charset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset78 Osaka;}}\\f0 \\'82\\'a0}",
         QStringLiteral("\u3042")},
        {"a Mac document", "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\fswiss Geneva;}}\\f0 \\'80\\'8a}",
         QStringLiteral("\u00c4\u00e4")},
        {"Mac Roman by its code page", "{\\rtf1\\ansi\\ansicpg10000 \\'80}", QStringLiteral("\u00c4")},
        {"Mac Japanese by its code page", "{\\rtf1\\ansi\\ansicpg10001 \\'82\\'a0}", QStringLiteral("\u3042")},
    });
}

TEST(RtfProducers, ListsCountThroughTheDocument)
{
    // One level for the flat lists; the outline adds a second level whose text names its parent's
    // number as well as its own.
    const QByteArray flat = listTable({"\\'02\\'00."});
    const QByteArray outline = listTable({"\\'02\\'00.", "\\'04\\'00.\\'01."});
    const QByteArray headings = "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}}";
    // The expected text holds the number, a space and then the paragraph's own text, and the
    // closing \par adds no empty line. In the outline case A and B take 1 and 2; "c" comes after B
    // and a plain note and is 2.1, because B restarted the second level and the note did not
    // disturb the count. The Word 6 paragraphs repeat \pnstart1 each time, yet the second one is
    // 2: the start value counts for the first item of a sequence.
    expectTexts({
        {"items go on counting across plain paragraphs",
         "{\\rtf1" + flat + "\\pard\\ls1 one\\par\\pard between\\par\\pard\\ls1 two\\par\\pard\\ls1 three\\par}",
         QStringLiteral("1. one\r\nbetween\r\n2. two\r\n3. three")},
        {"numbered headings count on across their text",
         "{\\rtf1" + headings + flat +
             "\\pard\\s1\\ls1 Intro\\par\\pard text\\par\\pard\\s1\\ls1 Method\\par\\pard text\\par"
             "\\pard\\s1\\ls1 End\\par}",
         QStringLiteral("1. Intro\r\ntext\r\n2. Method\r\ntext\r\n3. End")},
        {"a level shows its parents as its level text names them, and restarts under a new one",
         "{\\rtf1" + outline +
             "\\pard\\ls1 A\\par\\pard\\ls1\\ilvl1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1 B\\par"
             "\\pard note\\par\\pard\\ls1\\ilvl1 c\\par}",
         QStringLiteral("1. A\r\n1.1. a\r\n1.2. b\r\n2. B\r\nnote\r\n2.1. c")},
        {"Word 6 numbers go on counting across plain paragraphs",
         "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}one\\par\\pard plain\\par"
         "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}two\\par}",
         QStringLiteral("1. one\r\nplain\r\n2. two")},
        {"Word 6 numbers keep the text around them",
         "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1{\\pntxtb (}{\\pntxta )}}x\\par"
         "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1{\\pntxtb (}{\\pntxta )}}y\\par}",
         QStringLiteral("(I) x\r\n(II) y")},
        {"Word 6 outline levels take the section's numbering and restart below a new parent",
         "{\\rtf1{\\*\\pnseclvl1\\pnucrm\\pnstart1{\\pntxta .}}{\\*\\pnseclvl2\\pnucltr\\pnstart1{\\pntxta )}}"
         "\\pard{\\*\\pn\\pnlvl1}Intro\\par\\pard text\\par\\pard{\\*\\pn\\pnlvl2}Part\\par"
         "\\pard{\\*\\pn\\pnlvl2}More\\par\\pard{\\*\\pn\\pnlvl1}End\\par\\pard{\\*\\pn\\pnlvl2}Sub\\par}",
         QStringLiteral("I. Intro\r\ntext\r\nA) Part\r\nB) More\r\nII. End\r\nA) Sub")},
    });
}

TEST(RtfProducers, ListNumbersSurviveTheCard)
{
    // The numbers are kept in list styles of their own, which the card stores.
    RichDocument doc;
    // The plain paragraph splits the list in two, so B has to be stored as a continuation at 2 and
    // not as a new list. The last paragraph then needs both its own level and B's number to give
    // 2.1.
    ASSERT_TRUE(doc.loadRtf("{\\rtf1" + listTable({"\\'02\\'00.", "\\'04\\'00.\\'01."}) +
                            "\\pard\\ls1 A\\par\\pard gap\\par\\pard\\ls1 B\\par\\pard\\ls1\\ilvl1 b\\par}"));
    CardXml x;
    doc.saveToCard(x.card);
    // Loaded from the card's XML alone, so a number that was not stored would be missing or start
    // again here.
    RichDocument back;
    back.loadFromCard(x.card);
    EXPECT_EQ(plainText(back), QStringLiteral("1. A\r\ngap\r\n2. B\r\n2.1. b"));
}

TEST(RtfProducers, NestedTablesAreTablesInTheirCell)
{
    // As word processors write them: the nested rows defined after their cells, and text for
    // readers that cannot nest tables, which would show the cells twice.
    for (const char* fallback : {"{\\nonesttables in1 in2\\par}", "{\\*\\nonesttables in1 in2\\par}"}) {
        // The outer row announces its two cells first, while the inner row's \cellx widths arrive
        // after the text of its cells. A reader therefore has to hold "in1" and "in2" until
        // \nestrow says what they belong to, and then return to the same outer cell for "after".
        const QByteArray rtf = QByteArray(
                                   "{\\rtf1\\trowd\\cellx4000\\cellx8000\n"
                                   "\\pard\\intbl before\\par\n"
                                   "\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell\n"
                                   "{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}") +
                               fallback +
                               "\n\\pard\\intbl after\\cell outer b\\cell\\row\n"
                               "\\pard end\\par}";
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(rtf)) << fallback;
        const QList<RichItem> items = doc.items();
        const QTextTable* outer = firstTable(items);
        ASSERT_NE(outer, nullptr) << fallback;
        EXPECT_EQ(outer->rows(), 1);
        EXPECT_EQ(outer->columns(), 2);
        // The loop has no bound of its own; it ends because the check above found a table among
        // these same items.
        int tableIndex = 0;
        while (items[tableIndex].kind != ItemKind::Table) ++tableIndex;
        // The index counts the document's items, and the two numbers after it are the row and the
        // column of the cell.
        const QList<RichItem> cell = doc.cellItems(tableIndex, 0, 0);
        QStringList texts;
        const QTextTable* inner = nullptr;
        for (const RichItem& i : cell) {
            if (i.kind == ItemKind::Table) inner = i.table;
            else if (!i.text.isEmpty()) texts << i.text;
        }
        // The text on both sides of the inner table stays in the outer cell, in order, and no
        // inner text is mixed into it.
        EXPECT_EQ(texts, QStringList({QStringLiteral("before"), QStringLiteral("after")})) << fallback;
        ASSERT_NE(inner, nullptr) << fallback;
        EXPECT_EQ(inner->rows(), 1);
        EXPECT_EQ(inner->columns(), 2);
        EXPECT_EQ(inner->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("in2"));
        // A second "in1" would mean that the fallback text had been read as well.
        EXPECT_EQ(plainText(doc).count(QStringLiteral("in1")), 1) << fallback;
        EXPECT_TRUE(plainText(doc).endsWith(QStringLiteral("end"))) << fallback;
    }
}

TEST(RtfProducers, UnbalancedGroupsOfAMailMessageAreRead)
{
    // Mail programs wrap their HTML in RTF groups they never close; thousands of them.
    QByteArray open;
    // The \htmltag group closes itself, but the group opened before \htmlrtf0 does not, so each
    // round leaves one more open and "Dear Ann" sits 3000 groups deep. The limit on open groups
    // must stay above that.
    for (int i = 0; i < 3000; ++i) open += "{\\*\\htmltag19 <p>}\\htmlrtf {\\htmlrtf0 ";
    RichDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadRtf("{\\rtf1\\ansi\\fromhtml1 " + open + "Dear Ann\\par}", &error)) << error.toStdString();
    EXPECT_EQ(plainText(doc), QStringLiteral("Dear Ann"));
    // The groups of skipped destinations are only counted, however deep.
    ASSERT_TRUE(doc.loadRtf("{\\rtf1 a{\\*\\skipped " + QByteArray(300000, '{') + "}b}", &error))
        << error.toStdString();
    EXPECT_EQ(plainText(doc), QStringLiteral("a"));
}

TEST(RtfProducers, OwnRtfKeepsLinesAndNestedTables)
{
    setAnsiCodePage(QStringLiteral("CP1252"));
    RichDocument doc;
    // The line, the table inside a cell and the third table inside that one each exercise a
    // different part of the writer.
    ASSERT_TRUE(
        doc.loadHtml(QStringLiteral("<p>above</p><hr><p>below</p>"
                                    "<table><tr><td>a<table><tr><td>x</td><td>y</td></tr>"
                                    "<tr><td>z</td><td><table><tr><td>deep</td></tr></table></td></tr>"
                                    "</table></td><td>b</td></tr></table><p>after</p>")));
    // Starts at the root frame, so the comparison takes in the whole document down to the
    // innermost cell.
    const auto shape = [](const RichDocument& d) { return scopeShape(d.textDocument()->rootFrame()->begin()); };
    const std::string original = shape(doc);
    // These three checks come before the round trip: if loadHtml dropped the line or a nested
    // table, both shapes would lack it and the comparison at the end would still succeed.
    ASSERT_NE(original.find("---"), std::string::npos) << original;
    ASSERT_NE(original.find("| a [2x2"), std::string::npos) << original;
    ASSERT_NE(original.find("[1x1 | deep]"), std::string::npos) << original;
    RichDocument back;
    QString error;
    ASSERT_TRUE(back.loadRtf(RtfWriter(doc).toByteArray(), &error)) << error.toStdString();
    EXPECT_EQ(shape(back), original);
}
