// Documents as an office suite writes them: tests/data/richtext/office holds one text
// (writer.fodt) saved by LibreOffice as RTF, as its default HTML, as XHTML and, through a .docx,
// as RTF again (regenerate.sh makes them).

#include "core/AnsiCodePage.h"
#include "richtext/HtmlWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"
#include "richtext/TestUtil.h"

#include <QRegularExpression>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qdx;
using namespace qdx::test;

namespace {

// A file of the office folder as bytes. The joined path is a temporary that lives until fixture
// returns, so the pointer is good for the duration of that call.
QByteArray office(const char* name) { return fixture((std::string("office/") + name).c_str()); }

// One saved form of the office text. The flag chooses the reader in load and, in some tests, what
// can be expected of the format.
struct OfficeFile {
    const char* name;
    bool rtf;
};

// Reads one of the files into doc. It returns nothing because the ASSERT macros need a void
// function; a failed one leaves this function but not the calling test, which then goes on with
// whatever doc holds. HTML also gets the folder of the page, against which its picture files are
// looked up.
void load(RichDocument& doc, const OfficeFile& f)
{
    QString error;
    const QByteArray bytes = office(f.name);
    ASSERT_FALSE(bytes.isEmpty()) << f.name;
    if (f.rtf) ASSERT_TRUE(doc.loadRtf(bytes, &error)) << error.toStdString();
    else
        ASSERT_TRUE(
            doc.loadHtml(QString::fromUtf8(bytes), &error, QStringLiteral(QDX_TEST_DATA_DIR "/richtext/office")))
            << error.toStdString();
}

// The body's paragraphs as text, list paragraphs with their numbers or bullets.
QStringList lines(const RichDocument& doc)
{
    PlainTextWriter w(doc);
    w.setLineEnd(QStringLiteral("\n"));
    QStringList out;
    // Empty lines are kept, so a stray empty paragraph shifts the lines after it and the list and
    // table tests notice.
    for (const QString& l : w.toString().split(QLatin1Char('\n'))) out << l.trimmed();
    return out;
}

// The first item in document order whose trimmed text matches. A miss records a failure without
// ending the test and hands back a default item, so the checks that follow a miss say nothing
// about the document.
RichItem itemWithText(const RichDocument& doc, const QString& text)
{
    // QTextDocument keeps the space a line end in the page stands for.
    for (const RichItem& i : doc.items())
        if (i.text.trimmed() == text) return i;
    ADD_FAILURE() << "no item " << text.toStdString();
    return {};
}

// Index of the first item of this kind, or -1. Callers assert that it is not negative before they
// use it to look up a picture or a table.
int indexOfKind(const RichDocument& doc, ItemKind kind)
{
    const QList<RichItem> items = doc.items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].kind == kind) return i;
    return -1;
}

// The text of one cell, joined from all its items because a cell may hold several. The table
// argument is an item index as indexOfKind returns it, not a count of tables.
QString cellText(const RichDocument& doc, int table, int row, int column)
{
    QString t;
    for (const RichItem& i : doc.cellItems(table, row, column)) t += i.text;
    return t.trimmed();
}

const OfficeFile kRtf{"writer.rtf", true};
const OfficeFile kDocxRtf{"writer_from_docx.rtf", true};
const OfficeFile kHtml{"writer.html", false};
const OfficeFile kXhtml{"writer_xhtml.html", false};

// GoogleTest takes letters, digits and underscores in parameter names, so "writer.rtf" becomes
// "writer_rtf". The names must stay distinct after this, which matters when a file is added. The
// cast is needed because isalnum is undefined for negative char values.
std::string testName(const testing::TestParamInfo<OfficeFile>& info)
{
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// For what all four files must bring along: pictures, headings and the table. Tests that ask for
// more than XHTML or HTML can say use the narrower classes below.
class OfficeFiles : public testing::TestWithParam<OfficeFile> {};
INSTANTIATE_TEST_SUITE_P(LibreOffice, OfficeFiles, testing::Values(kRtf, kDocxRtf, kHtml, kXhtml), testName);
// XHTML writes its list numbers as text.
class OfficeListFiles : public testing::TestWithParam<OfficeFile> {};
INSTANTIATE_TEST_SUITE_P(LibreOffice, OfficeListFiles, testing::Values(kRtf, kDocxRtf, kHtml), testName);
// Footnotes and tab stops: HTML writes notes as paragraphs already and has no tab stops.
class OfficeRtfFiles : public testing::TestWithParam<OfficeFile> {};
INSTANTIATE_TEST_SUITE_P(LibreOffice, OfficeRtfFiles, testing::Values(kRtf, kDocxRtf), testName);

}  // namespace

// ---------------------------------------------------------------- backgrounds

TEST(OfficeHtml, TransparentBackgroundsAreNoColour)
{
    RichDocument doc;
    load(doc, kHtml);
    const StyleSheet& s = doc.styleSheet();
    for (const RichItem& i : doc.items()) {
        // Pictures, tables and empty text are passed over, as the check is about the styles of
        // visible words.
        if (i.kind != ItemKind::Text || i.text.isEmpty()) continue;
        EXPECT_FALSE(s.paraStyles[i.paraNo].backgroundColor.isValid()) << i.text.toStdString();
        if (i.text != QLatin1String("marked")) {
            EXPECT_FALSE(s.textStyles[i.styleNo].backColor.isValid()) << i.text.toStdString();
        }
    }
    // The counterpart to the loop: the one real highlight must survive, or a reader that dropped
    // every background would pass.
    EXPECT_EQ(s.textStyles[itemWithText(doc, QStringLiteral("marked")).styleNo].backColor, QColor(255, 255, 0));
}

TEST(OfficeHtml, BackgroundKeywordsMeanNoColour)
{
    for (const char* value : {"transparent", "inherit", "initial", "none", "no-such-colour", "rgba(10, 20, 30, 0)"}) {
        RichDocument doc;
        // The same value goes into all three places, since arg replaces each %1: a paragraph, a
        // span and a table cell. These end up in a paragraph style, a text style and a cell
        // format, which are checked one by one.
        const QString html = QStringLiteral(
                                 "<p style=\"background: %1\"><span style=\"background-color: %1\">x</span></p>"
                                 "<table><tr><td style=\"background: %1\">c</td></tr></table>")
                                 .arg(QLatin1String(value));
        ASSERT_TRUE(doc.loadHtml(html));
        const RichItem x = itemWithText(doc, QStringLiteral("x"));
        EXPECT_FALSE(doc.styleSheet().paraStyles[x.paraNo].backgroundColor.isValid()) << value;
        EXPECT_FALSE(doc.styleSheet().textStyles[x.styleNo].backColor.isValid()) << value;
        const int table = indexOfKind(doc, ItemKind::Table);
        ASSERT_GE(table, 0);
        EXPECT_EQ(doc.items()[table].table->cellAt(0, 0).format().background().style(), Qt::NoBrush) << value;
        // Nor does any background come back in the exports.
        const QByteArray rtf = RtfWriter(doc).toByteArray();
        // "cbpat" covers the paragraph and cell forms of RTF shading, and "\cb" the background of
        // characters.
        EXPECT_FALSE(rtf.contains("cbpat") || rtf.contains("\\cb")) << value;
        EXPECT_FALSE(HtmlWriter(doc).toByteArray().contains("background")) << value;
    }
}

// ---------------------------------------------------------------- pictures

TEST_P(OfficeFiles, PictureIsReadWithItsSize)
{
    RichDocument doc;
    load(doc, GetParam());
    const int at = indexOfKind(doc, ItemKind::Picture);
    ASSERT_GE(at, 0);
    const PictureData p = doc.picture(at);
    // The stored bytes are decoded to check the image itself; the size at which it is shown is
    // kept apart from them in width and height.
    const QImage image = QImage::fromData(p.data);
    // The default HTML refers to a GIF that LibreOffice wrote at the shown size.
    const bool gif = QLatin1String(GetParam().name) == QLatin1String("writer.html");
    EXPECT_EQ(p.format, gif ? QStringLiteral("gif") : QStringLiteral("png"));
    EXPECT_EQ(image.size(), gif ? QSize(76, 38) : QSize(8, 4));
    // The middle pixel is compared, at (38, 19) in the GIF and at (4, 2) in the PNG, to show that
    // the picture holds the expected colour and not just the expected size.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(200, 30, 30));
    // 2 cm by 1 cm; XHTML gives the size in a style QTextDocument does not read.
    if (QLatin1String(GetParam().name) != QLatin1String("writer_xhtml.html")) {
        // At 96 pixels to the inch 2 cm are 75.6 and 1 cm is 37.8, hence 76 and 38 with a
        // tolerance of one.
        EXPECT_NEAR(p.width, 76, 1);
        EXPECT_NEAR(p.height, 38, 1);
    }
    int pictures = 0;
    // The comparison counts as 1 or 0, so this adds up the picture items.
    for (const RichItem& i : doc.items()) pictures += i.kind == ItemKind::Picture;
    EXPECT_EQ(pictures, 1);  // neither the shape's fill nor the metafile copy
}

TEST(OfficeRtf, MetafilesLeaveANoteThatNamesThem)
{
    RichDocument doc;
    // Both metafile kinds sit in the middle of a sentence. Each must leave its note in place, and
    // the hex digits of the data must not turn up as text.
    ASSERT_TRUE(
        doc.loadRtf("{\\rtf1 a {\\pict\\wmetafile8\\picw10\\pich10 0100090000} b "
                    "{\\pict\\emfblip 01000000} c}"));
    EXPECT_EQ(lines(doc), QStringList{QStringLiteral("a [WMF picture] b [EMF picture] c")});
}

TEST(OfficeHtml, PicturesOutsideThePageFolderAreNotRead)
{
    RichDocument doc;
    // One path climbs out of the folder and the other is absolute. Both are dropped without a
    // placeholder, so the letters on either side meet as "ab".
    ASSERT_TRUE(doc.loadHtml(QStringLiteral("<p>a<img src=\"../wordpad.rtf\"><img src=\"/etc/hostname\">b</p>"),
                             nullptr, QStringLiteral(QDX_TEST_DATA_DIR "/richtext/office")));
    EXPECT_EQ(indexOfKind(doc, ItemKind::Picture), -1);
    EXPECT_EQ(lines(doc), QStringList{QStringLiteral("ab")});
}

TEST(OfficeHtml, OwnHtmlKeepsItsPictures)
{
    RichDocument doc, back;
    PictureData p;
    // The picture is 5 by 3 pixels but shown at 50 by 30, so a reader that fell back on the
    // natural size would fail the checks below.
    p.data = pngBytes(5, 3, Qt::blue);
    p.width = 50;
    p.height = 30;
    doc.insertPicture(p);
    // No folder is given to loadHtml, so the picture has to travel inside the page, and its bytes
    // must come back unchanged.
    ASSERT_TRUE(back.loadHtml(QString::fromUtf8(HtmlWriter(doc).toByteArray())));
    const int at = indexOfKind(back, ItemKind::Picture);
    ASSERT_GE(at, 0);
    EXPECT_EQ(back.picture(at).data, p.data);
    EXPECT_EQ(back.picture(at).width, 50);
    EXPECT_EQ(back.picture(at).height, 30);
}

TEST(OfficeHtml, PictureSizesKeepWithinBounds)
{
    // A number of 120 digits, far beyond what any integer type holds, so parsing has to end at the
    // upper bound and not wrap around or fall back to zero.
    const QString huge = QString(120, QLatin1Char('9'));
    // Each side is bounded by itself: with a width of 64 and a huge height the width stays 64 and
    // the height becomes 10000, without scaling to keep the proportions. Zero and negative sizes
    // count as not given.
    const struct {
        QString size;
        int width, height;  // 0: natural size
    } cases[] = {
        {QStringLiteral("width=40 height=20"), 40, 20},
        {QString(), 0, 0},
        {QStringLiteral("width=0 height=-5"), 0, 0},
        {QStringLiteral("width=") + huge + " height=" + huge, 10000, 10000},
        {QStringLiteral("width=64 height=") + huge, 64, 10000},
    };
    const QString png = QString::fromLatin1(pngBytes(5, 3, Qt::blue).toBase64());
    for (const auto& c : cases) {
        RichDocument doc;
        ASSERT_TRUE(
            doc.loadHtml(QStringLiteral("<p>a<img src=\"data:image/png;base64,%1\" %2>b</p>").arg(png, c.size)));
        const int at = indexOfKind(doc, ItemKind::Picture);
        ASSERT_GE(at, 0) << c.size.left(30).toStdString();
        // The message shows the first 30 characters of the size, enough to tell the cases apart
        // without printing the long digits.
        EXPECT_EQ(doc.picture(at).width, c.width) << c.size.left(30).toStdString();
        EXPECT_EQ(doc.picture(at).height, c.height) << c.size.left(30).toStdString();
    }
}

// ---------------------------------------------------------------- headings and lists

TEST_P(OfficeFiles, HeadingsHaveNoBulletAndKeepTheirLevel)
{
    RichDocument doc;
    load(doc, GetParam());
    const QStringList l = lines(doc);
    // The whole line must match, so a bullet or number in front of the heading would make this
    // fail.
    EXPECT_TRUE(l.contains(QStringLiteral("First heading"))) << l.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("Lists")));
    if (QLatin1String(GetParam().name) == QLatin1String("writer_xhtml.html")) return;  // headings as classes only
    EXPECT_EQ(doc.styleSheet().paraStyles[itemWithText(doc, QStringLiteral("First heading")).paraNo].name,
              QStringLiteral("Heading 1"));
    EXPECT_EQ(doc.styleSheet().paraStyles[itemWithText(doc, QStringLiteral("Lists")).paraNo].name,
              QStringLiteral("Heading 2"));
}

TEST_P(OfficeListFiles, NestedListsKeepLevelsNumbersAndMarkers)
{
    RichDocument doc;
    load(doc, GetParam());
    const QStringList l = lines(doc);
    // The list is found by its first line, which makes the comparison independent of what stands
    // above it.
    const qsizetype first = l.indexOf(QStringLiteral("1. One"));
    ASSERT_GE(first, 0) << l.join(QLatin1Char('|')).toStdString();
    // HTML has no way to say "a)".
    const QString a = GetParam().rtf ? QStringLiteral(")") : QStringLiteral(".");
    // The outer list goes on with 3 after the nested letters, so its count must survive the inner
    // list. Three bullet levels follow, each with its own marker, and then a list that starts at 5
    // and not at 1.
    const QStringList expected{QStringLiteral("1. One"),           QStringLiteral("2. Two"),
                               QStringLiteral("a%1 Two a").arg(a), QStringLiteral("b%1 Two b").arg(a),
                               QStringLiteral("3. Three"),         QStringLiteral("\u2022 Disc"),
                               QStringLiteral("\u25E6 Circle"),    QStringLiteral("\u25AA Square"),
                               QStringLiteral("5. Five"),          QStringLiteral("6. Six")};
    EXPECT_EQ(l.mid(first, expected.size()), expected);
    // The level is a property of the block, so the item's position is used to find its block. A
    // block without the property also yields 0, so for "Two" it is the comparison of lines above
    // that shows it is in a list.
    const auto level = [&](const char* text) {
        const RichItem i = itemWithText(doc, QString::fromUtf8(text));
        return doc.textDocument()->findBlock(i.position).blockFormat().intProperty(RichProp::ListLevel);
    };
    EXPECT_EQ(level("Two"), 0);
    EXPECT_EQ(level("Two b"), 1);
    EXPECT_EQ(level("Square"), 2);
}

TEST(OfficeRtf, ListsAndHeadingsSurviveOurOwnRtfAndHtml)
{
    RichDocument doc;
    load(doc, kRtf);
    // The lines from "1. One" to "6. Six", both included. If either is missing or they are out of
    // order, all lines come back, so that a failed comparison prints the whole text.
    const auto listLines = [](const RichDocument& d) {
        const QStringList l = lines(d);
        const qsizetype from = l.indexOf(QStringLiteral("1. One")), to = l.indexOf(QStringLiteral("6. Six"));
        return from >= 0 && to > from ? l.mid(from, to - from + 1) : l;
    };
    const QStringList before = listLines(doc);
    // Ten lines show that the list was really found and cut out; otherwise the comparisons below
    // would run on the whole text.
    ASSERT_EQ(before.size(), 10);
    RichDocument viaRtf, viaHtml;
    ASSERT_TRUE(viaRtf.loadRtf(RtfWriter(doc).toByteArray()));
    EXPECT_EQ(listLines(viaRtf), before);
    EXPECT_EQ(viaRtf.styleSheet().paraStyles[itemWithText(viaRtf, QStringLiteral("Lists")).paraNo].name,
              QStringLiteral("Heading 2"));
    // The comparison is with the lines from the RTF, "a) Two a" among them. Our own page therefore
    // has to bring back the bracket that the office suite's HTML loses.
    ASSERT_TRUE(viaHtml.loadHtml(QString::fromUtf8(HtmlWriter(doc).toByteArray())));
    EXPECT_EQ(listLines(viaHtml), before);
}

// ---------------------------------------------------------------- tables

TEST_P(OfficeFiles, MergedCellsAndShadingFollowTheColumnGrid)
{
    RichDocument doc;
    load(doc, GetParam());
    const int at = indexOfKind(doc, ItemKind::Table);
    ASSERT_GE(at, 0);
    // The table belongs to the document, so the pointer is good while doc lives and the table is
    // not removed.
    QTextTable* t = doc.items()[at].table;
    ASSERT_EQ(t->rows(), 2);
    ASSERT_EQ(t->columns(), 3);
    // "Wide" covers columns 0 and 1, so the next cell of that row is found at column 2. Counting
    // cells instead of grid columns would put "Green" and its shading in the wrong place.
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(cellText(doc, at, 0, 0), QStringLiteral("Wide"));
    EXPECT_EQ(cellText(doc, at, 0, 2), QStringLiteral("Green"));
    EXPECT_EQ(cellText(doc, at, 1, 0), QStringLiteral("A2"));
    EXPECT_EQ(cellText(doc, at, 1, 2), QStringLiteral("C2"));
    EXPECT_EQ(t->cellAt(0, 2).format().background().color(), QColor(0xcc, 0xff, 0xcc));
    EXPECT_EQ(t->cellAt(1, 0).format().background().style(), Qt::NoBrush);
    // No empty paragraph of our own around the table.
    const QStringList l = lines(doc);
    const qsizetype before = l.indexOf(QStringLiteral("Before the table."));
    ASSERT_GE(before, 0);
    // PlainTextWriter gives each table row a line of its own. With two rows the table takes the
    // lines at +1 and +2, and the paragraph behind it must follow at +3.
    EXPECT_TRUE(l.value(before + 1).startsWith(QLatin1String("Wide"))) << l.value(before + 1).toStdString();
    EXPECT_TRUE(l.value(before + 3).startsWith(QLatin1String("After the table"))) << l.value(before + 3).toStdString();
}

TEST(OfficeRtf, CellBoundariesOfEveryRowMakeTheGrid)
{
    // Row 1: one cell over the whole width; row 2: three; row 3: a wide cell on the right.
    const char* rtf =
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}"
        "\\trowd\\clcbpat1\\cellx3000\\pard\\intbl all\\cell\\row"
        "\\trowd\\cellx1000\\cellx2000\\clshdng2500\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
        "\\trowd\\cellx1010\\cellx2990\\pard\\intbl x\\cell yz\\cell\\row\\pard after\\par}";
    // The right edges are 1000, 2000 and 3000 in row 2, and 1010 and 2990 in row 3. Edges that lie
    // 10 twips apart must fall together, or the grid would have five columns and not three.
    RichDocument doc;
    ASSERT_TRUE(doc.loadRtf(rtf));
    const int at = indexOfKind(doc, ItemKind::Table);
    ASSERT_GE(at, 0);
    QTextTable* t = doc.items()[at].table;
    ASSERT_EQ(t->rows(), 3);
    ASSERT_EQ(t->columns(), 3);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 3);
    // The cell "yz" runs from 1010 to 2990, which is from the first boundary to the last, so it
    // covers columns 1 and 2.
    EXPECT_EQ(t->cellAt(2, 1).columnSpan(), 2);
    EXPECT_EQ(cellText(doc, at, 2, 1), QStringLiteral("yz"));
    // The colour table starts with an empty entry for the automatic colour, so index 1 is the red
    // one.
    EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(255, 0, 0));
    // 25 % shading: a quarter of black over white.
    EXPECT_EQ(t->cellAt(1, 2).format().background().color(), QColor(191, 191, 191));
}

// ---------------------------------------------------------------- footnotes

TEST_P(OfficeRtfFiles, FootnoteStaysVisible)
{
    RichDocument doc;
    load(doc, GetParam());
    const QStringList l = lines(doc);
    EXPECT_TRUE(l.contains(QStringLiteral("After the table, with a note1 and H2O and x2.")))
        << l.join('|').toStdString();
    // The note's text is moved behind the whole body, with its number in front, so it is the last
    // line of the document.
    EXPECT_EQ(l.last(), QStringLiteral("1The note text."));
    // The mark in the body comes before the one at the note, so the first item that reads "1" is
    // the reference in the sentence.
    const RichItem mark = itemWithText(doc, QStringLiteral("1"));
    EXPECT_EQ(doc.styleSheet().textStyles[mark.styleNo].scriptType, ScriptType::Superscript);
}

TEST(OfficeRtf, FootnoteWithinAParagraphDoesNotSplitIt)
{
    RichDocument doc;
    // Each note sits inside a running paragraph and brings its own \pard, \plain and, in the
    // first, a \par. None of these may act on the paragraph around it: " two " still belongs to
    // the first line, and the notes follow after "next" in the order of their marks.
    ASSERT_TRUE(
        doc.loadRtf("{\\rtf1 one{\\super\\chftn{\\*\\footnote\\pard\\plain{\\super\\chftn} first\\par second}} two "
                    "{\\super\\chftn{\\*\\footnote\\pard\\plain{\\super\\chftn} third}}\\par next\\par}"));
    EXPECT_EQ(lines(doc), (QStringList{QStringLiteral("one1 two 2"), QStringLiteral("next"), QStringLiteral("1 first"),
                                       QStringLiteral("second"), QStringLiteral("2 third")}));
}

// ---------------------------------------------------------------- paragraph formatting

TEST(OfficeHtml, AlignmentIndentsAndStrikeAsOfficeSuitesWriteThem)
{
    RichDocument doc;
    load(doc, kHtml);
    const StyleSheet& s = doc.styleSheet();
    for (const RichItem& i : doc.items()) {
        if (!i.text.startsWith(QLatin1String("A justified"))) continue;
        EXPECT_EQ(s.paraStyles[i.paraNo].alignment, ParaAlignment::Justify);
        EXPECT_NEAR(s.paraStyles[i.paraNo].leftIndent, 28.1, 0.5);  // 0.39in
    }
    EXPECT_TRUE(s.textStyles[itemWithText(doc, QStringLiteral("struck")).styleNo].strikeout);

    // The left indent is expected in points, whatever unit the page uses.
    struct Case {
        const char* html;
        double left;
        ParaAlignment align;
    };
    // One inch and 2.54 cm both give 72 points, 10 mm gives 28.35, and 2em gives 24, at 12 points
    // to the em. The last case takes its values from a class in a style element and has spaces
    // around the "!" of the important mark, which must not hide the alignment.
    const Case cases[] = {
        {"<p style=\"margin-left: 1in; text-align: justify\">x</p>", 72, ParaAlignment::Justify},
        {"<p style=\"margin-left: 2.54cm\">x</p>", 72, ParaAlignment::Left},
        {"<p style=\"margin-left:36pt;text-align:right\">x</p>", 36, ParaAlignment::Right},
        {"<p style=\"margin-left: 2em\">x</p>", 24, ParaAlignment::Left},
        {"<style>p.j { text-align: justify ! important; margin-left: 10mm }</style><p class=\"j\">x</p>", 28.35,
         ParaAlignment::Justify},
    };
    for (const Case& c : cases) {
        RichDocument d;
        ASSERT_TRUE(d.loadHtml(QString::fromUtf8(c.html)));
        const ParaStyle& p = d.styleSheet().paraStyles[itemWithText(d, QStringLiteral("x")).paraNo];
        EXPECT_NEAR(p.leftIndent, c.left, 0.5) << c.html;
        EXPECT_EQ(p.alignment, c.align) << c.html;
    }
    for (const char* struck : {"<p><del>x</del></p>", "<p><strike>x</strike></p>", "<p><s>x</s></p>"}) {
        RichDocument d;
        ASSERT_TRUE(d.loadHtml(QString::fromUtf8(struck)));
        EXPECT_TRUE(d.styleSheet().textStyles[itemWithText(d, QStringLiteral("x")).styleNo].strikeout) << struck;
    }
    // Units in the text are text.
    RichDocument prose;
    // The conversion of units must keep to style declarations. Run over the whole page, it would
    // change this sentence.
    ASSERT_TRUE(prose.loadHtml(QStringLiteral("<p>margin-left: 2cm</p>")));
    EXPECT_EQ(lines(prose), QStringList{QStringLiteral("margin-left: 2cm")});
}

TEST(OfficeHtml, LineHeightIsKeptWithinTheSpacingRange)
{
    // Percentages are held between 10 and 1000: 1% becomes 10 and 5000% becomes 1000. The very
    // long number must end at the upper limit too, not at the lower one or at a wrapped value.
    const struct {
        const char* css;
        int percent;
    } cases[] = {
        {"line-height: 150%", 150},
        {"line-height: 100%", 100},
        {"line-height: 1%", 10},
        {"line-height: 5000%", 1000},
        // Beyond what an int holds.
        {"line-height: 88888888888888888888888888888888888888888888888888888888888888888888888888888%", 1000},
    };
    for (const auto& c : cases) {
        RichDocument d;
        ASSERT_TRUE(d.loadHtml(QStringLiteral("<p style=\"%1\">x</p>").arg(QLatin1String(c.css))));
        const ParaStyle& p = d.styleSheet().paraStyles[itemWithText(d, QStringLiteral("x")).paraNo];
        // Even 100% is kept as a percentage, not turned into some other kind of spacing.
        EXPECT_EQ(p.lineSpacingType, LineSpacingType::Percent) << c.css;
        EXPECT_EQ(p.lineSpacing, c.percent) << c.css;
    }
}

TEST_P(OfficeRtfFiles, TabStopsKeepPositionAlignmentAndLeader)
{
    RichDocument doc;
    load(doc, GetParam());
    const ParaStyle& p = doc.styleSheet().paraStyles[itemWithText(doc, QStringLiteral("Name")).paraNo];
    ASSERT_EQ(p.tabs.size(), 2);
    // RTF counts in twentieths of a point, so these values are whole numbers there: 2835 and 4535.
    // That is why they can be compared exactly.
    EXPECT_EQ(p.tabs[0], (TabStop{141.75, 1, QStringLiteral(".")}));
    EXPECT_EQ(p.tabs[1], (TabStop{226.75, 2, QString()}));
    RichDocument back;
    ASSERT_TRUE(back.loadRtf(RtfWriter(doc).toByteArray()));
    // Position, alignment and leader must all come through our own RTF without rounding.
    EXPECT_EQ(back.styleSheet().paraStyles[itemWithText(back, QStringLiteral("Name")).paraNo].tabs, p.tabs);
}

// ---------------------------------------------------------------- HTML out

// What a reader that ignores the style sheet sees: the page without its <style> element.
TEST(OfficeHtml, ExportCarriesFormattingInlineListsAndHeadings)
{
    RichDocument doc;
    load(doc, kRtf);
    QString html = QString::fromUtf8(HtmlWriter(doc).toByteArray());
    // The dot has to match line ends as well, or a style element that runs over several lines
    // would stay in the page and the test would no longer show what the inline formatting carries.
    html.remove(
        QRegularExpression(QStringLiteral("<style>.*</style>"), QRegularExpression::DotMatchesEverythingOption));
    EXPECT_TRUE(html.contains(QLatin1String("<h1"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<h2")));
    // The start number must be written out, since a list begun anew would otherwise count from 1.
    EXPECT_TRUE(html.contains(QLatin1String("<ol start=\"5\">")));
    RichDocument back;
    ASSERT_TRUE(back.loadHtml(html));
    const StyleSheet& s = back.styleSheet();
    EXPECT_TRUE(s.textStyles[itemWithText(back, QStringLiteral("bold")).styleNo].bold);
    EXPECT_TRUE(s.textStyles[itemWithText(back, QStringLiteral("italic")).styleNo].italic);
    EXPECT_TRUE(s.textStyles[itemWithText(back, QStringLiteral("struck")).styleNo].strikeout);
    const TextStyle& red = s.textStyles[itemWithText(back, QStringLiteral("red mono")).styleNo];
    EXPECT_EQ(red.color, QColor(0xc0, 0, 0));
    EXPECT_EQ(red.fontName, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(red.size, 14);
    EXPECT_EQ(s.paraStyles[itemWithText(back, QStringLiteral("First heading")).paraNo].name,
              QStringLiteral("Heading 1"));
    const QStringList l = lines(back);
    // Shows that the outer numbering goes on behind the nested list even without the style sheet.
    EXPECT_TRUE(l.contains(QStringLiteral("3. Three"))) << l.join('|').toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("\u25AA Square")));
    EXPECT_EQ(s.paraStyles[itemWithText(back, QStringLiteral("A justified paragraph indented by one centimetre, long "
                                                             "enough to wrap across the line so that the "
                                                             "justification shows in the result."))
                               .paraNo]
                  .alignment,
              ParaAlignment::Justify);
}

TEST(OfficeHtml, TableWidthsAsGiven)
{
    RichDocument doc;
    QTextTable* t = doc.insertTable(1, 2);
    QTextTableFormat f = t->format();
    // The table's own width is a percentage, while the columns get one fixed and one open width,
    // so each kind of length has to be written in its own way.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 60));
    f.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 120), QTextLength(QTextLength::VariableLength, 0)});
    t->setFormat(f);
    const QString html = QString::fromUtf8(HtmlWriter(doc).toByteArray());
    EXPECT_TRUE(html.contains(QLatin1String("<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" width=\"60%\"")))
        << html.toStdString();
    // The open column must still write its col element, without a width, so that the columns keep
    // their places.
    EXPECT_TRUE(html.contains(QLatin1String("<col width=\"120\"><col>")));
}
