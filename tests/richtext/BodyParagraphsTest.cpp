// Cards read straight from their XML must write exactly as the same cards built into a
// document do, card after card into one growing sheet as a joined export writes them.

#include "core/XmlTree.h"
#include "richtext/BodyParagraphs.h"
#include "richtext/HtmlWriter.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleEngine.h"
#include "richtext/StyleSheet.h"
#include "richtext/TestUtil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qdx;

namespace {

struct Card {
    const char* name;
    QString title;
    QByteArray body;  // the document element's content; null: no document element
    bool ownSheet = false;
    bool pageBreak = false;
    bool documentOnly = false;  // what only the document takes
};

// The factory sheet with its styles in another order, a text and a paragraph style and a list added, so that the
// card's style numbers differ from the joined sheet's.
StyleSheet reorderedSheet()
{
    StyleSheet s = StyleSheet::factoryTemplates();
    std::reverse(s.textStyles.begin(), s.textStyles.end());
    std::reverse(s.paraStyles.begin(), s.paraStyles.end());
    TextStyle red = s.textStyles.first();
    red.name = QStringLiteral("Red");
    red.color = QColor(200, 0, 0);
    red.italic = true;
    s.textStyles.append(red);
    ParaStyle wide = s.paraStyles.first();
    wide.name = QStringLiteral("Wide");
    wide.leftIndent = 30;
    wide.spaceAfter = 4;
    s.paraStyles.append(wide);
    ListStyle bullets;
    bullets.name = QStringLiteral("Bullets");
    bullets.levels.append(ListLevel());
    s.listStyles.append(bullets);
    return s;
}

class CardMaker {
public:
    const XmlElement* make(const Card& c)
    {
        auto x = std::make_unique<test::CardXml>();
        XmlElement* style = x->card->appendChild("style");
        (c.ownSheet ? reorderedSheet() : StyleSheet::factoryTemplates()).saveToXml(style);
        if (!c.body.isNull()) {
            XmlDocument body;
            EXPECT_TRUE(body.loadFromBuffer(QByteArray("<document>") + c.body + "</document>")) << c.name;
            XmlElement* doc = x->card->appendChild("document");
            if (const XmlElement* parsed = body.documentElement()) doc->copyContentFrom(*parsed);
        }
        m_cards.push_back(std::move(x));
        return m_cards.back()->card;
    }

private:
    std::vector<std::unique_ptr<test::CardXml>> m_cards;
};

const QByteArray kPng = test::pngBytes(3, 2).toBase64();

struct Written {
    QString text;
    QByteArray html;
    QList<HtmlWriter::Image> images;
};

TEST(BodyParagraphs, WriteAsTheDocumentOfTheSameCardsDoes)
{
    const std::vector<Card> cards = {
        {"runs in one style side by side stay apart", QStringLiteral("Plain"),
         "<text style=\"0\" para=\"0\">Hello</text><text style=\"1\" br=\"0\">bold</text>"
         "<text style=\"1\" br=\"0\">again</text><text style=\"1\" br=\"0\">and again</text>"},
        {"links, tab elements and tabs inside runs", QStringLiteral("Tab\tin & <title>"),
         "<text style=\"4\" para=\"0\" tag=\"https://example.org/a?x=1&amp;y=&lt;2&gt;\">link</text>"
         "<tab style=\"0\" br=\"0\"/><text style=\"0\" br=\"0\">a&#9;b&#9;</text><text style=\"0\" br=\"0\">c</text>"
         "<tab style=\"4\" br=\"0\" tag=\"https://example.org/t\"/><text style=\"4\" br=\"0\" tag=\"x\">&#9;t</text>"
         "<text style=\"2\" para=\"1\">ends in tab&#9;</text><text style=\"2\" br=\"0\">next</text>"},
        {"line breaks and characters the document replaces", QStringLiteral("Two\nlines\r\nand CR\rhere"),
         "<text style=\"0\" para=\"0\">one&#13;&#10;two&#10;three&#13;four&#x2029;five&#xFDD0;six&#xFFFC;&#11;</text>"
         "<text style=\"3\" para=\"2\">&lt;b&gt; &amp; &quot;q&quot; é</text>"},
        {"empty paragraphs, a first run continuing nothing, numbers out of range", QStringLiteral("Odd"),
         "<text style=\"0\" br=\"0\">first</text><text style=\"0\" para=\"0\"/><text style=\"0\" para=\"0\"></text>"
         "<text style=\"1\" br=\"0\"/><text style=\"9\" para=\"7\">out of range</text>"
         "<text style=\"-1\" para=\"x\">bad numbers</text><text style=\"0\" para=\"0\" list=\"5\">no such list</text>"
         "<text para=\"3\"/>"},
        {"headings and another card sheet", QStringLiteral("Own sheet"),
         "<text style=\"3\" para=\"3\">A heading</text><text style=\"5\" para=\"5\">red, wide</text>"
         "<text style=\"2\" para=\"2\">sub</text><text style=\"0\" para=\"0\" tag=\"https://x.org/\">link</text>",
         true},
        {"pictures", QStringLiteral("Pictures"),
         "<picture style=\"0\" format=\"png\" width=\"20\" height=\"10\">" + kPng +
             "</picture><text style=\"0\" br=\"0\">caption</text><text style=\"0\" para=\"0\">x</text>"
             "<picture style=\"4\" br=\"0\" tag=\"https://example.org/p\">" +
             kPng + "</picture><text style=\"0\" br=\"0\">y</text><picture style=\"0\" para=\"0\" format=\"png\">" +
             kPng + "</picture>"},
        {"lines and page breaks", QStringLiteral("Lines"),
         "<text style=\"0\" para=\"0\">before</text><hr br=\"0\"/><text style=\"0\" br=\"0\">after the line</text>"
         "<hr/><pagebreak/><text style=\"0\" para=\"1\">after a break</text><pagebreak/><text style=\"0\" br=\"0\">"
         "same paragraph</text><text style=\"0\" para=\"0\">broken</text><pagebreak/><hr br=\"0\"/><pagebreak/>",
         false, true},
        {"no document element", QStringLiteral("No body"), QByteArray(), true, true},
        {"an empty document", QStringLiteral("Empty body"), "", false},
        {"a table", QStringLiteral("Table"),
         "<text style=\"0\" para=\"0\">x</text><table cols=\"2\"><row><cell><text style=\"5\" para=\"0\">a</text>"
         "</cell><cell/></row></table>",
         true, false, true},
        {"a list", QStringLiteral("List"), "<text style=\"0\" para=\"0\" list=\"0\" level=\"0\">item</text>", true,
         false, true},
        {"a kept foreign object", QStringLiteral("Object"),
         "<text style=\"0\" para=\"0\">x</text><ole br=\"0\" kind=\"chart\">data</ole>", false, false, true},
        {"after the document-only cards", QStringLiteral("Last"),
         "<text style=\"5\" para=\"5\">red again</text><picture style=\"0\" br=\"0\" format=\"png\">" + kPng +
             "</picture>",
         true, true},
    };
    CardMaker maker;
    const StyleSheet header = StyleSheet::factoryHeader();
    StyleSheet sheet = StyleSheet::factoryTemplates();
    const int headerText = GetUpdatedHeaderTextStyle(sheet, header);
    const int headerPara = GetUpdatedHeaderParaStyle(sheet, header);
    RichDocument viaDocument, direct;
    viaDocument.setStyleSheet(sheet);
    direct.setStyleSheet(sheet);
    // One writer for all cards, as for one page.
    HtmlBodyWriter htmlBody(direct, QStringLiteral("img_"));
    int picturesBefore = 0;
    for (const Card& c : cards) {
        SCOPED_TRACE(c.name);
        const XmlElement* card = maker.make(c);

        viaDocument.clear();
        viaDocument.appendParagraph(c.title, headerText, headerPara, c.pageBreak);
        viaDocument.appendCard(card);
        Written expected;
        PlainTextWriter text(viaDocument);
        text.setLineWidth(30);
        expected.text = text.toString();
        HtmlWriter html(viaDocument);
        html.setImagePrefix(QStringLiteral("img_"));
        html.setBodyOnly(true, picturesBefore);
        expected.html = html.toByteArray();
        expected.images = html.images();

        QList<BodyParagraph> paragraphs;
        AppendTitleParagraphs(c.title, headerText, headerPara, c.pageBreak, paragraphs);
        const bool read = AppendBodyParagraphs(direct, card, paragraphs);
        EXPECT_EQ(read, !c.documentOnly);
        // Both sheets gather the same styles in the same order, card or no card read.
        EXPECT_EQ(direct.styleSheet().textStyles.size(), viaDocument.styleSheet().textStyles.size());
        EXPECT_EQ(direct.styleSheet().paraStyles.size(), viaDocument.styleSheet().paraStyles.size());
        if (!read) continue;
        Written got;
        got.text = PlainTextOf(paragraphs, 30);
        got.html = htmlBody.write(paragraphs, picturesBefore, &got.images);
        EXPECT_EQ(got.text, expected.text);
        EXPECT_EQ(got.html.toStdString(), expected.html.toStdString());
        ASSERT_EQ(got.images.size(), expected.images.size());
        for (qsizetype i = 0; i < got.images.size(); ++i) {
            EXPECT_EQ(got.images[i].fileName, expected.images[i].fileName);
            EXPECT_EQ(got.images[i].data, expected.images[i].data);
        }
        picturesBefore += int(got.images.size());
    }
    EXPECT_GE(picturesBefore, 4);
    // The page's style rules come from the gathered sheet.
    HtmlWriter headA(viaDocument), headB(direct);
    EXPECT_EQ(headB.headPart().toStdString(), headA.headPart().toStdString());
}

}  // namespace
