#include "core/CardModel.h"
#include "richtext/BodyText.h"
#include "richtext/HtmlLimits.h"
#include "richtext/RichDocument.h"
#include "richtext/TestUtil.h"

#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

using namespace qdx;
using namespace qdx::test;

namespace {

// A sheet with a few styles to put items in.
StyleSheet threeStyles()
{
    StyleSheet s = StyleSheet::cardDefault();
    TextStyle bold = s.textStyles[0];
    bold.name = QStringLiteral("Bold");
    bold.bold = true;
    s.textStyles.append(bold);
    TextStyle link = s.textStyles[0];
    link.name = QStringLiteral("Link");
    link.jump = true;
    link.underline = true;
    s.textStyles.append(link);
    ParaStyle centred = s.paraStyles[0];
    centred.name = QStringLiteral("Centred");
    centred.alignment = ParaAlignment::Center;
    s.paraStyles.append(centred);
    ListStyle bullets;
    bullets.name = QStringLiteral("Bullets");
    bullets.levels = {ListLevel()};
    s.listStyles.append(bullets);
    return s;
}

struct RoundTripCase {
    const char* kind;
    std::function<void(RichDocument&)> build;
    const char* plainText;  // what the XML walk gives
};

const RoundTripCase kRoundTrips[] = {
    {"text runs",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("Hello "), 0, 0);
         d.insertTextItemAfter(0, QStringLiteral("bold"), 1);
         d.insertTextItemAfter(1, QStringLiteral(" again"), 1);  // same style: a separate item
         d.appendParagraph(QStringLiteral("Centred line\u2028second line"), 0, 1);
         d.appendParagraph(QString(), 1, 0);  // empty paragraph keeps its style
     },
     "Hello bold again\r\nCentred line\u2028second line\r\n"},
    {"tab", [](RichDocument& d) { d.appendParagraph(QStringLiteral("\tindented\tand more"), 1, 0); },
     "\tindented\tand more"},
    {"picture",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("before"), 0, 0);
         d.insertPictureAfter(0, {pngBytes(3, 2), QStringLiteral("png"), 30, 20}, 1);
         d.appendParagraph(QString(), 0, 0);
         d.insertPictureAfter(2, {pngBytes(1, 1, Qt::blue), QString(), 0, 0}, 0);
     },
     "before\r\n"},
    {"table",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("above"), 0, 0);
         QTextCursor c(d.textDocument());
         c.movePosition(QTextCursor::End);
         d.cursor() = c;
         QTextTable* t = d.insertTable(2, 3);
         t->mergeCells(0, 0, 1, 2);
         QTextCursor cell = t->cellAt(0, 0).firstCursorPosition();
         cell.insertText(QStringLiteral("wide"), d.charFormatFor(1));
         cell.insertBlock(d.blockFormatFor(1), d.charFormatFor(0));
         cell.insertText(QStringLiteral("second para"), d.charFormatFor(0));
         t->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("c"), d.charFormatFor(0));
     },
     "above\r\nwide\r\nsecond para\r\n\r\n\r\n\r\nc\r\n"},
    {"horizontal line",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("over the line"), 0, 0);
         d.cursor().movePosition(QTextCursor::End);
         d.insertHorizontalLine();
         d.insertText(QStringLiteral("under"));
     },
     "over the line\r\n\r\nunder"},
    {"page break",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("page one"), 0, 0);
         d.appendParagraph(QStringLiteral("page two"), 1, 1, true);
     },
     "page one\r\npage two"},
    {"hyperlink tag",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("see "), 0, 0);
         d.insertTextItemAfter(0, QStringLiteral("the site"), 2, QStringLiteral("https://example.org/?a=1&b=<2>"));
         d.insertTextItemAfter(1, QStringLiteral("card"), 2, QStringLiteral("c{1234}"));
     },
     "see the sitecard"},
    {"list",
     [](RichDocument& d) {
         d.appendParagraph(QStringLiteral("one\r\ntwo"), 0, 0);
         d.applyListStyle(0, 0, 0, d.textDocument()->characterCount() - 1);
         d.appendParagraph(QStringLiteral("after"), 0, 0);
     },
     "one\r\ntwo\r\nafter"},
};

class BodyRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

}  // namespace

TEST_P(BodyRoundTrip, SavedBodyLoadsBackUnchanged)
{
    const RoundTripCase& c = GetParam();
    RichDocument doc;
    doc.setStyleSheet(threeStyles());
    c.build(doc);

    CardXml first;
    doc.saveToCard(first.card);

    RichDocument back;  // starts from another sheet: loading replaces it
    back.setStyleSheet(StyleSheet::factoryTemplates());
    back.insertText(QStringLiteral("edited"));
    ASSERT_TRUE(back.textDocument()->isModified());
    back.loadFromCard(first.card);
    EXPECT_FALSE(back.textDocument()->isModified());
    EXPECT_TRUE(back.styleSheet() == doc.styleSheet());
    EXPECT_EQ(itemsSummary(back), itemsSummary(doc));
    EXPECT_EQ(plainText(back), plainText(doc));

    CardXml second;
    back.saveToCard(second.card);
    EXPECT_EQ(written(second.card), written(first.card));

    // What the card model and the exports rely on.
    EXPECT_EQ(cardPlainText(first.card).toStdString(), std::string(c.plainText));
    auto card = TCard::CreateFromXMLtag(first.card);
    EXPECT_FALSE(card->IsEmpty());
    const std::string before = written(first.card);
    card->CleanUp();
    EXPECT_EQ(written(first.card), before);
}

INSTANTIATE_TEST_SUITE_P(ItemKinds, BodyRoundTrip, ::testing::ValuesIn(kRoundTrips), [](const auto& info) {
    std::string n = info.param.kind;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(RichDocument, WritesTheBodyShape)
{
    RichDocument doc;
    doc.setStyleSheet(threeStyles());
    doc.appendParagraph(QStringLiteral("Hi "), 0, 1);
    doc.insertTextItemAfter(0, QStringLiteral("there"), 2, QStringLiteral("http://x.org/"));
    doc.appendParagraph(QStringLiteral("\tend"), 1, 0, true);
    CardXml x;
    doc.saveDocumentElement(x.card->appendChild("document"));
    EXPECT_EQ(written(x.card->findChild("document")),
              "<document>\r\n"
              "<text style=\"0\" para=\"1\">Hi </text>\r\n"
              "<text style=\"2\" br=\"0\" tag=\"http://x.org/\">there</text>\r\n"
              "<pagebreak />\r\n"
              "<text style=\"1\" para=\"0\" />\r\n"
              "<tab style=\"1\" br=\"0\" />\r\n"
              "<text style=\"1\" br=\"0\">end</text>\r\n"
              "</document>");
}

TEST(RichDocument, BackgroundRoundTripsAndSurvivesCardCleanUp)
{
    struct Case {
        Background bg;
        const char* attrs;
    } cases[] = {
        {{}, ""},
        {{QColor(255, 255, 0), BackgroundPlacement::Color, {}}, " backstyle=\"color\" backcolor=\"#ffff00\""},
        {{QColor(255, 255, 255), BackgroundPlacement::Center, "PIC"},
         " backstyle=\"center\" backcolor=\"#ffffff\" backimg=\"UElD\""},
        {{QColor(), BackgroundPlacement::Tile, "PIC"}, " backstyle=\"tile\" backimg=\"UElD\""},
        {{QColor(), BackgroundPlacement::FixedTile, "PIC"}, " backstyle=\"fixedtile\" backimg=\"UElD\""},
        {{QColor(1, 2, 3), BackgroundPlacement::Stretch, "PIC"},
         " backstyle=\"stretch\" backcolor=\"#010203\" backimg=\"UElD\""},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        doc.background() = c.bg;
        CardXml x;
        doc.saveToCard(x.card);
        const std::string doc1 = written(x.card->findChild("document"));
        EXPECT_EQ(doc1.substr(0, doc1.find('>')), std::string("<document") + c.attrs);
        auto card = TCard::CreateFromXMLtag(x.card);
        card->CleanUp();
        EXPECT_EQ(written(x.card->findChild("document")), doc1);
        RichDocument back;
        back.loadFromCard(x.card);
        EXPECT_TRUE(back.background() == c.bg) << c.attrs;
    }
}

TEST(RichDocument, ReadsOlderBodies)
{
    // utext items, Delphi colour names, a table first and an unknown element to keep.
    CardXml x;
    XmlDocument src;
    ASSERT_TRUE(
        src.loadFromBuffer(QByteArray("<card><document backstyle=\"center\" backcolor=\"clWhite\">"
                                      "<table><row><cell><utext style=\"0\">in cell</utext></cell></row></table>"
                                      "<utext style=\"7\" para=\"9\">out of range styles</utext>"
                                      "<control kind=\"ole\" size=\"3\"><data>AAEC</data></control>"
                                      "<text br=\"0\"> </text>"
                                      "</document></card>")));
    RichDocument doc;
    doc.loadFromCard(src.documentElement());
    EXPECT_EQ(doc.background().color, QColor(255, 255, 255));
    EXPECT_EQ(doc.background().placement, BackgroundPlacement::Center);
    EXPECT_TRUE(doc.styleSheet() == StyleSheet::cardDefault());  // no style element
    const QList<RichItem> items = doc.items();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[1].kind, ItemKind::Table);
    EXPECT_EQ(doc.cellItems(1, 0, 0).value(0).text, QStringLiteral("in cell"));
    EXPECT_EQ(items[2].text, QStringLiteral("out of range styles"));
    EXPECT_EQ(items[2].styleNo, 0);
    EXPECT_EQ(items[3].kind, ItemKind::Object);
    EXPECT_EQ(items[3].text, QStringLiteral("control"));
    EXPECT_EQ(items[4].text, QStringLiteral(" "));

    doc.saveToCard(x.card);
    const std::string saved = written(x.card->findChild("document"));
    EXPECT_NE(saved.find("<control kind=\"ole\" size=\"3\">\r\n<data>AAEC</data>\r\n</control>"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<text style=\"0\" br=\"0\"> </text>"), std::string::npos);
}

TEST(RichDocument, EmptyBodyStillHasATextElement)
{
    RichDocument doc;
    CardXml x;
    doc.saveToCard(x.card);
    auto card = TCard::CreateFromXMLtag(x.card);
    EXPECT_FALSE(card->IsEmpty());
    EXPECT_EQ(cardPlainText(x.card), QString());
}

TEST(RichDocument, ItemsSplitInsertAndTag)
{
    RichDocument doc;
    doc.setStyleSheet(threeStyles());
    doc.loadPlainText(QStringLiteral("Visit www.example.org today\r\nSecond\tline"));
    ASSERT_EQ(doc.itemCount(), 4);
    EXPECT_EQ(doc.item(2).kind, ItemKind::Tab);
    EXPECT_EQ(doc.item(2).paragraph, 1);

    // Make the address a link, as the address scanner does.
    ASSERT_TRUE(doc.splitTextItem(0, 6));
    ASSERT_TRUE(doc.splitTextItem(1, 15));
    EXPECT_FALSE(doc.splitTextItem(1, 0));
    EXPECT_FALSE(doc.splitTextItem(4, 1));  // the tab
    ASSERT_TRUE(doc.setItemTag(1, QStringLiteral("http://www.example.org")));
    ASSERT_TRUE(doc.setItemStyle(1, 2));
    QStringList texts;
    for (const RichItem& i : doc.items()) texts << i.text;
    EXPECT_EQ(texts, (QStringList{"Visit ", "www.example.org", " today", "Second", "\t", "line"}));
    EXPECT_EQ(doc.item(1).tag, QStringLiteral("http://www.example.org"));
    EXPECT_EQ(doc.item(1).styleNo, 2);
    EXPECT_EQ(doc.item(2).tag, QString());

    EXPECT_EQ(doc.insertTextItemAfter(5, QStringLiteral("!"), 0), 6);
    EXPECT_EQ(doc.item(6).text, QStringLiteral("!"));
    EXPECT_TRUE(doc.setItemText(0, QStringLiteral("Go to ")));
    EXPECT_EQ(plainText(doc), QStringLiteral("Go to www.example.org today\r\nSecond\tline!"));

    // Tags survive saving and loading.
    CardXml x;
    doc.saveToCard(x.card);
    RichDocument back;
    back.loadFromCard(x.card);
    EXPECT_EQ(back.item(1).tag, QStringLiteral("http://www.example.org"));
    EXPECT_EQ(back.itemCount(), 7);
}

TEST(RichDocument, CaretAndSelectionByItem)
{
    RichDocument doc;
    doc.setStyleSheet(threeStyles());
    doc.appendParagraph(QStringLiteral("abc"), 0, 0);
    doc.insertTextItemAfter(0, QStringLiteral("DEF"), 1);
    doc.appendParagraph(QStringLiteral("xyz"), 0, 0);

    doc.setCaret({1, 2});
    EXPECT_EQ(doc.cursor().position(), 5);
    EXPECT_EQ(doc.caret(), (ItemPosition{1, 2}));
    doc.setSelection({0, 1}, {2, 2});
    EXPECT_EQ(doc.selectedText(), QStringLiteral("bcDEF\r\nxy"));
    EXPECT_EQ(doc.selectionStart(), (ItemPosition{0, 1}));
    EXPECT_EQ(doc.selectionEnd(), (ItemPosition{2, 2}));
    doc.setCaret({2, 99});  // clamped to the item
    EXPECT_EQ(doc.caret(), (ItemPosition{2, 3}));
}

TEST(RichDocument, SearchAcrossItems)
{
    RichDocument doc;
    doc.setStyleSheet(threeStyles());
    doc.appendParagraph(QStringLiteral("The cat"), 0, 0);
    doc.insertTextItemAfter(0, QStringLiteral("alog lists Cat"), 1);
    doc.appendParagraph(QStringLiteral("and a CAT."), 0, 0);

    struct Case {
        SearchOptions options;
        QList<int> starts;  // successive matches from the start
    } cases[] = {
        {{false, false, false}, {4, 18, 28}},
        {{true, false, false}, {4}},
        {{false, true, false}, {18, 28}},
        {{true, true, false}, {}},
    };
    for (const Case& c : cases) {
        doc.setCaret({0, 0});
        QList<int> starts;
        for (int guard = 0; guard < 10; ++guard) {
            const SearchResult r = doc.find(QStringLiteral("cat"), c.options);
            if (!r.found) break;
            EXPECT_EQ(doc.cursor().selectedText().toLower(), QStringLiteral("cat"));
            starts << r.start;
        }
        EXPECT_EQ(starts, c.starts);
    }
    // A match across two items reports both ends by item.
    doc.setCaret({0, 0});
    const SearchResult r = doc.find(QStringLiteral("catalog"), {});
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.startItem, (ItemPosition{0, 4}));
    EXPECT_EQ(r.endItem, (ItemPosition{1, 4}));
}

TEST(RichDocument, InsertPlainTextSplitsParagraphsOnLineEnds)
{
    RichDocument doc;
    doc.setStyleSheet(threeStyles());
    doc.appendParagraph(QStringLiteral("x"), 1, 1);
    doc.cursor().movePosition(QTextCursor::End);
    doc.insertText(QStringLiteral("a\r\nb\rc\nd"));
    EXPECT_EQ(plainText(doc), QStringLiteral("xa\r\nb\r\nc\r\nd"));
    for (const RichItem& i : doc.items()) {
        EXPECT_EQ(i.styleNo, 1);
        EXPECT_EQ(i.paraNo, 1);
    }
}

TEST(RichDocument, ApplyingStylesKeepsTagsAndDeletingUnusedRenumbers)
{
    RichDocument doc;
    StyleSheet sheet = threeStyles();
    TextStyle spare = sheet.textStyles[0];
    spare.name = QStringLiteral("Spare");
    spare.standard = false;
    spare.italic = true;
    sheet.textStyles.insert(1, spare);  // 0 Default, 1 Spare, 2 Bold, 3 Link
    ParaStyle sparePara = sheet.paraStyles[0];
    sparePara.standard = false;
    sparePara.spaceAfter = 3;
    sheet.paraStyles.insert(0, sparePara);  // 0 spare, 1 Default, 2 Centred
    sheet.listStyles[0].standard = false;
    doc.setStyleSheet(sheet);
    doc.appendParagraph(QStringLiteral("plain "), 0, 1);
    doc.insertTextItemAfter(0, QStringLiteral("link"), 3, QStringLiteral("http://a.b/"));
    doc.applyTextStyle(2, 0, doc.textDocument()->characterCount() - 1);
    EXPECT_EQ(doc.item(1).tag, QStringLiteral("http://a.b/"));
    EXPECT_EQ(doc.item(1).styleNo, 2);
    doc.applyParaStyle(2, 0, 0);

    doc.deleteUnusedStyles();
    const StyleSheet& s = doc.styleSheet();
    QStringList names;
    for (const TextStyle& t : s.textStyles) names << t.name;
    // Style 0 and standard styles stay; the unused non-standard ones go.
    EXPECT_EQ(names, (QStringList{"Default", "Bold", "Link"}));
    EXPECT_EQ(s.paraStyles.size(), 3);  // style 0 stays even when unused
    EXPECT_TRUE(s.listStyles.isEmpty());
    EXPECT_EQ(doc.item(0).styleNo, 1);
    EXPECT_EQ(doc.item(1).styleNo, 1);
    EXPECT_EQ(doc.item(1).paraNo, 2);
    EXPECT_TRUE(doc.charFormatFor(1).fontWeight() == QFont::Bold);
}

TEST(RichDocument, AppendCardMergesItsStyles)
{
    RichDocument source;
    source.setStyleSheet(threeStyles());
    source.appendParagraph(QStringLiteral("bold"), 1, 1);
    CardXml x;
    source.saveToCard(x.card);

    RichDocument joined;  // the plain default sheet
    joined.appendParagraph(QStringLiteral("Title"), 0, 0);
    joined.appendCard(x.card, true);
    joined.appendCard(x.card, true);
    EXPECT_EQ(joined.styleSheet().textStyles.size(), 3);  // "Default" is shared, the rest added once
    EXPECT_EQ(plainText(joined), QStringLiteral("Title\r\nbold\r\nbold"));
    const QList<RichItem> items = joined.items();
    int breaks = 0;
    for (const RichItem& i : items) breaks += i.kind == ItemKind::PageBreak;
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(joined.styleSheet().textStyles[items.last().styleNo].name, QStringLiteral("Bold"));
    EXPECT_EQ(joined.styleSheet().paraStyles[items.last().paraNo].name, QStringLiteral("Centred"));
}

TEST(BodyText, WalksTextTabsAndTables)
{
    XmlDocument src;
    ASSERT_TRUE(src.loadFromBuffer(QByteArray(
        "<document><pagebreak/><text>skipped?</text><text br=\"0\">A</text><tab/><text br=\"0\">B</text>"
        "<text>C</text><picture>AAAA</picture>"
        "<table><row><cell><text>r1c1</text></cell><cell><text>r1c2</text><text br=\"0\">+</text></cell></row>"
        "<row><cell><text>r2c1</text></cell></row></table><text/></document>")));
    EXPECT_EQ(collectPlainText(src.documentElement(), QStringLiteral("|"), QStringLiteral("^")),
              QStringLiteral("skipped?A^B|C|r1c1|r1c2+|r2c1|"));
    XmlDocument utext;
    ASSERT_TRUE(utext.loadFromBuffer(
        QByteArray("<document><text>ignored</text><utext>first</utext><text>x</text></document>")));
    EXPECT_EQ(collectPlainText(utext.documentElement(), QStringLiteral("|")), QStringLiteral("first|x"));
}

TEST(HtmlLimits, DeepOrHugeHtmlIsRefusedBeforeTheToolkitParsesIt)
{
    const auto rows = [](int n, const QString& row) -> QString {
        return QStringLiteral("<table>") + row.repeated(n) + "</table>";
    };
    const struct {
        const char* what;
        QString html;
        const char* refusal;  // nullptr: within bounds
    } cases[] = {
        {"nested divs", QStringLiteral("<div>").repeated(10000) + "x", "nested more than 200"},
        {"nesting at the bound", QStringLiteral("<div>").repeated(199) + "x", nullptr},
        {"unclosed paragraphs and items", QStringLiteral("<p>para<li>item").repeated(5000), nullptr},
        {"void and self-closed elements", QStringLiteral("<br><img src=a.png><span/>").repeated(5000), nullptr},
        {"huge colspan", rows(1, "<tr>" + QStringLiteral("<td colspan=65535>x</td>").repeated(200) + "</tr>"),
         "more than 64 columns"},
        {"65 cells in a row", rows(1, "<tr>" + QStringLiteral("<td>x").repeated(65)), "more than 64 columns"},
        {"64 cells in rows", rows(100, "<tr>" + QStringLiteral("<td>x").repeated(64)), nullptr},
        {"too many rows", rows(20001, "<tr><td>x"), "more than 20000 rows"},
        {"huge rowspan", rows(1, "<tr><td rowspan=\"999999\">x"), "spans more than 20000 rows"},
        {"rows outside a table", QStringLiteral("<tr><td>a</td></tr><tr><td colspan=100000>x</td></tr>"),
         "more than 64 columns"},
        {"a row after its table", rows(1, "<tr><td>a") + "<tr><td colspan=00000122897273>x", "more than 64 columns"},
        {"ordinary rows outside a table", QStringLiteral("<tr><td>a<td colspan=2>b</tr>").repeated(100), nullptr},
        {"markup in comments and scripts",
         "<!--" + QStringLiteral("<div>").repeated(500) + "--><script>" + QStringLiteral("<div>").repeated(500) +
             "</script><p>x",
         nullptr},
    };
    for (const auto& c : cases) {
        const QString beyond = HtmlBeyondLimits(c.html);
        if (!c.refusal) {
            EXPECT_TRUE(beyond.isEmpty()) << c.what << ": " << beyond.toStdString();
            continue;
        }
        EXPECT_TRUE(beyond.contains(QLatin1String(c.refusal))) << c.what << ": " << beyond.toStdString();
        RichDocument doc;
        QString error;
        EXPECT_FALSE(doc.loadHtml(c.html, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << c.what;
        EXPECT_TRUE(doc.items().isEmpty() || doc.items().first().text.isEmpty()) << c.what;
    }
}
