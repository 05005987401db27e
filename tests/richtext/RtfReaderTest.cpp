/*
 * Loads RTF into a RichDocument and checks what came out, from whole sample files down to single
 * control words. The results are read back as plain text, as items, and as the text and paragraph
 * styles that an item's styleNo and paraNo point to in the document's style sheet. Broken and
 * oversized input is covered too: loading either fails with a message or gives a bounded document
 * that survives being stored in a card. Expected values are in the document's own units, such as
 * points for sizes and percent for multiplied line spacing.
 */
#include "core/AnsiCodePage.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfReader.h"
#include "richtext/TestUtil.h"

#include <QTextTable>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::test;

namespace {

// Returns the first item whose whole text is equal, not one that contains it, so differently
// formatted neighbours must be looked up by their own piece of text. When nothing matches the
// result is a default item and not an error.
RichItem itemWithText(const RichDocument& doc, const QString& text)
{
    for (const RichItem& i : doc.items())
        if (i.text == text) return i;
    return {};
}

}  // namespace

TEST(RtfReader, RichEditSample)
{
    // The code page is set before loading so that the sample reads the same on any machine.
    setAnsiCodePage(QStringLiteral("CP1252"));
    RichDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadRtf(fixture("wordpad.rtf"), &error)) << error.toStdString();
    // Compared as std::string, so that a mismatch is printed as readable text.
    EXPECT_EQ(plainText(doc).toStdString(),
              QStringLiteral("Title\r\nred italic and \u041f\u0440\u0438\u0432\u0435\u0442 \u20ac\r\n"
                             "\u2022 bullet one\r\n\u2022 bullet two\r\ncode\tx\r\ny\r\nexample")
                  .toStdString());
    const StyleSheet& s = doc.styleSheet();
    const RichItem title = itemWithText(doc, QStringLiteral("Title"));
    EXPECT_TRUE(s.textStyles[title.styleNo].bold);
    EXPECT_EQ(s.textStyles[title.styleNo].size, 14);
    EXPECT_EQ(s.textStyles[title.styleNo].fontName, QStringLiteral("Calibri"));
    EXPECT_EQ(s.paraStyles[title.paraNo].alignment, ParaAlignment::Center);
    EXPECT_EQ(s.paraStyles[title.paraNo].spaceAfter, 10);
    // A percentage: 115 is 1.15 lines, not 115 points.
    EXPECT_EQ(s.paraStyles[title.paraNo].lineSpacing, 115);
    const RichItem red = itemWithText(doc, QStringLiteral("red italic"));
    EXPECT_EQ(s.textStyles[red.styleNo].color, QColor(255, 0, 0));
    EXPECT_TRUE(s.textStyles[red.styleNo].italic);
    const RichItem link = itemWithText(doc, QStringLiteral("example"));
    // The link's target is kept in the item's tag, while its text stays the visible word.
    EXPECT_EQ(link.tag, QStringLiteral("https://example.org/"));
    EXPECT_TRUE(s.textStyles[link.styleNo].underline);
    EXPECT_EQ(s.textStyles[link.styleNo].color, QColor(0, 0, 255));
    EXPECT_EQ(s.textStyles[itemWithText(doc, QStringLiteral("code")).styleNo].fontName, QStringLiteral("Courier New"));
}

TEST(RtfReader, WordProcessorSampleWithTableListAndPicture)
{
    RichDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadRtf(fixture("writer_table_picture.rtf"), &error)) << error.toStdString();
    // In plain text the cells of a row are joined by tabs and the rows by line ends. The list
    // begins at 3, so the start value from the file has to be honoured, and the second item counts
    // on from it.
    EXPECT_EQ(plainText(doc).toStdString(),
              QStringLiteral("Report\r\nBefore the table.\r\nWide\tright\r\na1 second line\ta2\tjump\r\n"
                             "3. first item\r\n4. second item\r\nPicture:  done.\r\nGreen on a new page.")
                  .toStdString());
    const QList<RichItem> items = doc.items();
    RichItem table;
    int pictures = 0, breaks = 0;
    for (const RichItem& i : items) {
        if (i.kind == ItemKind::Table) table = i;
        // A comparison adds 0 or 1, so these two lines count the items of each kind.
        pictures += i.kind == ItemKind::Picture;
        breaks += i.kind == ItemKind::PageBreak;
    }
    // Stops the test here when no table was found, as the next lines read through the pointer.
    ASSERT_NE(table.table, nullptr);
    EXPECT_EQ(table.table->rows(), 2);
    EXPECT_EQ(table.table->columns(), 3);
    // The merged cell explains the plain text above: the first row shows two texts although the
    // table has three columns.
    EXPECT_EQ(table.table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(pictures, 1);  // the metafile copy is skipped
    EXPECT_EQ(breaks, 1);
    // Positions are needed now and not the items themselves, because picture() and cellItems() are
    // asked by item index.
    int pictureIndex = -1, tableIndex = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].kind == ItemKind::Picture) pictureIndex = i;
        if (items[i].kind == ItemKind::Table) tableIndex = i;
    }
    const PictureData p = doc.picture(pictureIndex);
    EXPECT_EQ(p.format, QStringLiteral("png"));
    // The stored image decodes to 3 by 2 pixels while its shown size is 30 by 20, so the two sizes
    // have to be kept apart.
    EXPECT_EQ(QImage::fromData(p.data).size(), QSize(3, 2));
    EXPECT_EQ(p.width, 30);
    EXPECT_EQ(p.height, 20);

    const QList<RichItem> cell = doc.cellItems(tableIndex, 1, 2);
    // A link to a place inside the document keeps its # in the tag. The size is asserted first
    // because the next line reads the first entry.
    ASSERT_EQ(cell.size(), 1);
    EXPECT_EQ(cell[0].tag, QStringLiteral("#sec2"));
    const StyleSheet& s = doc.styleSheet();
    EXPECT_EQ(s.textStyles[itemWithText(doc, QStringLiteral("Report")).styleNo].fontName, QStringLiteral("Arial"));
    EXPECT_TRUE(s.paraStyles[itemWithText(doc, QStringLiteral("Report")).paraNo].keepWithNext);
    EXPECT_EQ(s.textStyles[itemWithText(doc, QStringLiteral("Green on a new page.")).styleNo].color, QColor(0, 128, 0));
}

TEST(RtfReader, UnicodeSkipsItsFallbackAndCodePagesApply)
{
    struct Case {
        const char* rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\uc2 a\\u8364\\'80\\'80b}", QStringLiteral("a\u20acb")},
        {"{\\rtf1 {\\uc0 \\u8364}x\\u-3913?}", QStringLiteral("\u20acx\uf0b7")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", QStringLiteral("\u0410\u0431")},
        {"{\\rtf1\\ansi\\ansicpg1252 \\'93q\\'94 \\'e9}", QStringLiteral("\u201cq\u201d \u00e9")},
        {"{\\rtf1 a\\~b\\emdash c\\{\\}\\\\}", QStringLiteral("a\u00a0b\u2014c{}\\")},
        {"{\\rtf1 {\\*\\unknowndest hidden}{\\info{\\title t}}shown{\\v invisible}}", QStringLiteral("shown")},
        // After \*, a word that names no destination skips its group; one that does is read.
        {"{\\rtf1 a{\\*\\b x}{\\*\\shppict b}{\\*\\tab y}{\\*\\fldinst z}\\tab c}", QStringLiteral("ab\tc")},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(QByteArray(c.rtf))) << c.rtf;
        EXPECT_EQ(plainText(doc), c.text) << c.rtf;
    }
}

TEST(RtfReader, HostileInputEndsInAnErrorOrStaysBounded)
{
    struct Case {
        const char* what;
        QByteArray rtf;
        // Whether loading is expected to succeed. Input that merely stops early or has braces too
        // many counts as readable, whereas a binary length that is negative or runs past the end
        // is an error.
        bool ok;
    } cases[] = {
        {"not rtf", "hello", false},
        {"empty", "", false},
        {"deep nesting", "{\\rtf1 " + QByteArray(100000, '{') + "x", false},
        {"binary past the end", "{\\rtf1 {\\pict\\pngblip\\bin999999 ab}}", false},
        {"negative binary", "{\\rtf1 {\\pict\\bin-5 ab}}", false},
        {"truncated", "{\\rtf1 {\\b half", true},
        {"extra closing braces", "{\\rtf1 a}}}}b", true},
        {"huge numbers", "{\\rtf1\\fs99999999999999999999\\u99999999999 \\cf-7\\f-3 x\\par}", true},
        {"frame markers", "{\\rtf1 a\\u64976?\\u64977?b}", true},
        {"thousands of cells", "{\\rtf1 " + QByteArray("\\intbl x\\cell ").repeated(5000) + "\\row}", true},
        {"broken hex", "{\\rtf1 \\'zz\\'4}", true},
        {"garbage picture", "{\\rtf1 {\\pict\\pngblip 0102zz}}", true},
        {"long control word", "{\\rtf1 \\" + QByteArray(5000, 'a') + " x}", true},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        QString error;
        EXPECT_EQ(doc.loadRtf(c.rtf, &error), c.ok) << c.what;
        // The message and the result must agree: a successful load leaves the message empty, and a
        // failed one gives a reason.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.what;
        // Whatever was read is a consistent document.
        CardXml x;
        // Done for the failed loads too, since what they leave behind must still be a document
        // that can be stored and read back with the same text.
        doc.saveToCard(x.card);
        RichDocument back;
        back.loadFromCard(x.card);
        EXPECT_EQ(plainText(back), plainText(doc)) << c.what;
    }
    RichDocument cells;
    cells.loadRtf("{\\rtf1 " + QByteArray("\\intbl x\\cell ").repeated(5000) + "\\row}");
    // Five thousand cells in a single row must not become as many columns; 64 is the most a table
    // may get.
    EXPECT_LE(cells.item(1).table->columns(), 64);
}

TEST(RtfReader, HugeSpacingsAndShiftsKeepTheirDirection)
{
    // Scaled in int these overflowed into the opposite direction.
    RichDocument doc;
    // Each value passes the int range once it is scaled: 500000000 * 5 is 2.5 thousand million for
    // the character spacing, and the raise and the line spacing are multiplied by 100 before they
    // are divided.
    ASSERT_TRUE(doc.loadRtf("{\\rtf1\\fs24\\up2147483647\\expnd500000000\\sl2147483647\\slmult1 x\\par}"));
    const RichItem x = itemWithText(doc, QStringLiteral("x"));
    const TextStyle& t = doc.styleSheet().textStyles.value(x.styleNo);
    EXPECT_GT(t.vshift, 0);
    EXPECT_GT(t.charSpacing, 0);
    const ParaStyle& p = doc.styleSheet().paraStyles.value(x.paraNo);
    // The line spacing is also capped, so the exact bound is checked here and not just the sign.
    EXPECT_EQ(p.lineSpacing, 1000);
}

TEST(RtfReader, ControlWordsTakeTheirParameterOrTheirDefault)
{
    // A flag is on unless its parameter is 0; a value without one takes its default and keeps
    // to its bounds; a word that sets a property ignores its parameter.
    struct Case {
        const char* words;
        // The lambdas capture nothing and so convert to plain function pointers. Flags, enums and
        // sizes are returned as double, which lets one table compare them all.
        double (*property)(const TextStyle&, const ParaStyle&);
        double want;
    } cases[] = {
        {"\\b", [](const TextStyle& t, const ParaStyle&) { return double(t.bold); }, 1},
        {"\\b\\b0", [](const TextStyle& t, const ParaStyle&) { return double(t.bold); }, 0},
        {"\\b\\plain", [](const TextStyle& t, const ParaStyle&) { return double(t.bold); }, 0},
        {"\\uldb", [](const TextStyle& t, const ParaStyle&) { return double(t.underline); }, 1},
        {"\\ul\\ulnone", [](const TextStyle& t, const ParaStyle&) { return double(t.underline); }, 0},
        {"\\strike\\striked0", [](const TextStyle& t, const ParaStyle&) { return double(t.strikeout); }, 0},
        {"\\fs30", [](const TextStyle& t, const ParaStyle&) { return t.size; }, 15},
        {"\\fs", [](const TextStyle& t, const ParaStyle&) { return t.size; }, 1},
        {"\\fs24\\up", [](const TextStyle& t, const ParaStyle&) { return double(t.vshift); }, 25},
        {"\\fs24\\dn12", [](const TextStyle& t, const ParaStyle&) { return double(t.vshift); }, -50},
        {"\\super", [](const TextStyle& t, const ParaStyle&) { return double(t.scriptType); }, 1},
        {"\\sub\\nosupersub", [](const TextStyle& t, const ParaStyle&) { return double(t.scriptType); }, 0},
        {"\\charscalex", [](const TextStyle& t, const ParaStyle&) { return double(t.charScale); }, 1},
        {"\\charscalex900", [](const TextStyle& t, const ParaStyle&) { return double(t.charScale); }, 600},
        {"\\expnd3", [](const TextStyle& t, const ParaStyle&) { return double(t.charSpacing); }, 15},
        {"\\expndtw7", [](const TextStyle& t, const ParaStyle&) { return double(t.charSpacing); }, 7},
        {"\\qc", [](const TextStyle&, const ParaStyle& p) { return double(p.alignment); }, 2},
        {"\\qd7", [](const TextStyle&, const ParaStyle& p) { return double(p.alignment); }, 3},
        {"\\qr\\pard", [](const TextStyle&, const ParaStyle& p) { return double(p.alignment); }, 0},
        {"\\li400\\fi-200", [](const TextStyle&, const ParaStyle& p) { return p.leftIndent + p.firstIndent; }, 10},
        {"\\sl480\\slmult1", [](const TextStyle&, const ParaStyle& p) { return double(p.lineSpacing); }, 200},
        // \slmult without a parameter is not "on": the spacing stays in points.
        {"\\sl480\\slmult", [](const TextStyle&, const ParaStyle& p) { return double(p.lineSpacing); }, 24},
        {"\\keepn", [](const TextStyle&, const ParaStyle& p) { return double(p.keepWithNext); }, 1},
        {"\\tqc\\tldot\\tx1440", [](const TextStyle&, const ParaStyle& p) { return p.tabs.value(0).position; }, 72},
        {"\\tqc\\tldot\\tx1440", [](const TextStyle&, const ParaStyle& p) { return double(p.tabs.value(0).align); }, 2},
        {"\\tqr\\tb720\\tx1440", [](const TextStyle&, const ParaStyle& p) { return double(p.tabs.value(0).align); }, 0},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        // The space before "x" ends the last control word, so "x" is the whole text of the
        // paragraph and can be looked up by it.
        const QByteArray rtf = QByteArray("{\\rtf1 ") + c.words + " x\\par}";
        ASSERT_TRUE(doc.loadRtf(rtf)) << rtf.constData();
        const RichItem x = itemWithText(doc, QStringLiteral("x"));
        // Checked before the style numbers are used, so that the property is read from the text's
        // own styles.
        ASSERT_EQ(x.kind, ItemKind::Text) << rtf.constData();
        const StyleSheet& s = doc.styleSheet();
        EXPECT_EQ(c.property(s.textStyles.value(x.styleNo), s.paraStyles.value(x.paraNo)), c.want) << rtf.constData();
    }
}
