/*
 * Checks the way from plain words to links that can be clicked. Addresses are first found in bare
 * strings, then in a document's body, where a scan cuts the text items at each address, gives the
 * address a link style and keeps its target in the item's tag. The tag outlives a loss of
 * formatting, so link styles can be rebuilt from it. Separate tables fix how a target is
 * classified and what a click on it does. Several tests save the body to a card and compare the
 * written XML, since a scan that finds nothing new must leave no trace there.
 */
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "richtext/ScanUrl.h"
#include "richtext/TestUtil.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace qdx {
namespace {

using test::CardXml;
using test::written;

struct Found {
    const char* word;
    const char* target;
};

std::vector<std::pair<std::string, std::string>> scan(const QString& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const FoundAddress& a : FindAddresses(text))
        out.emplace_back(text.mid(a.start, a.length).toStdString(), a.target.toStdString());
    return out;
}

TEST(FindAddressesTest, WordsThatAreAddressesAndWordsThatAreNot)
{
    using V = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* text;
        V expected;
    } cases[] = {
        {"see www.example.com, then", {{"www.example.com", "www.example.com"}}},
        // Sentence punctuation after an address stays text.
        {"Go to http://example.com/a.html.", {{"http://example.com/a.html", "http://example.com/a.html"}}},
        {"Really ftp.example.org?!", {{"ftp.example.org", "ftp.example.org"}}},
        {"(https://example.com/x) and <news:comp.lang>",
         {{"https://example.com/x", "https://example.com/x"}, {"news:comp.lang", "news:comp.lang"}}},
        // Without a full stop there is no web or mail address.
        {"http://localhost mailto:ann", {}},
        {"write to ann@example.org.", {{"ann@example.org", "mailto:ann@example.org"}}},
        {"http://user@example.com", {{"http://user@example.com", "http://user@example.com"}}},
        {"MAILTO:Ann@Example.org", {{"MAILTO:Ann@Example.org", "MAILTO:Ann@Example.org"}}},
        {"card:Smith Card:Smith", {{"card:Smith", "card:Smith"}, {"Card:Smith", "Card:Smith"}}},
        {"card:My Notes", {{"card:My", "card:My"}}},
        {"dial:555-1234; phone:+49301234",
         {{"dial:555-1234", "dial:555-1234"}, {"phone:+49301234", "phone:+49301234"}}},
        // A card title with an "@" is still a card.
        {"card:ann@example.org", {{"card:ann@example.org", "card:ann@example.org"}}},
        {"card: www. dial: ftp. mailto:", {}},
        {"e.g. 3.14 a@b @x.org x@.org", {}},
        {"\u201Cwww.example.com\u201D \u2018ann@example.org\u2019",
         {{"www.example.com", "www.example.com"}, {"ann@example.org", "mailto:ann@example.org"}}},
        {"J\u00FCrgen.M\u00FCller@stra\u00DFe.de",
         {{"J\u00FCrgen.M\u00FCller@stra\u00DFe.de", "mailto:J\u00FCrgen.M\u00FCller@stra\u00DFe.de"}}},
        {"www.a.com\twww.b.com", {{"www.a.com", "www.a.com"}, {"www.b.com", "www.b.com"}}},
    };
    // The texts hold curly quotes and umlauts as UTF-8, so they must be decoded as such before the
    // scan.
    for (const auto& c : cases) EXPECT_EQ(scan(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(FindAddressesTest, PositionsPointIntoTheText)
{
    const QString text = QStringLiteral("a (www.x.org), b");
    const QList<FoundAddress> found = FindAddresses(text);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].start, 3);
    EXPECT_EQ(found[0].length, 9);
}

TEST(LinkKindsTest, ClassificationHintsAndClicks)
{
    // Kind and action are separate answers. A gopher address is of the Web kind yet asks before it
    // opens, and "Card:Smith" is a card link that is not followed directly. Script and data
    // targets are refused, also with a leading space, a tab inside the scheme or other letter
    // case, so a plain prefix comparison in ClickAction would not pass.
    const struct {
        const char* target;
        LinkKind kind;
        LinkAction action;
    } cases[] = {
        {"http://example.org", LinkKind::Web, LinkAction::Open},
        {"HTTPS://example.org", LinkKind::Web, LinkAction::Open},
        {"www.example.org", LinkKind::Web, LinkAction::Open},
        {"gopher://old.example.org", LinkKind::Web, LinkAction::AskFirst},
        {"mailto:ann@example.org", LinkKind::Mail, LinkAction::Open},
        {"file:///etc/passwd", LinkKind::File, LinkAction::AskFirst},
        {"dial:555", LinkKind::Dial, LinkAction::Dial},
        {"phone:555", LinkKind::Dial, LinkAction::Dial},
        {"card:Smith", LinkKind::Card, LinkAction::GoToCard},
        // The click handlers want the prefixes as typed in lower case.
        {"Card:Smith", LinkKind::Card, LinkAction::AskFirst},
        {"#top", LinkKind::Other, LinkAction::Anchor},
        {"javascript:alert(1)", LinkKind::Other, LinkAction::Refuse},
        {" JavaScript:alert(1)", LinkKind::Other, LinkAction::Refuse},
        {"java\tscript:alert(1)", LinkKind::Other, LinkAction::Refuse},
        {"data:text/html,<b>x</b>", LinkKind::Other, LinkAction::Refuse},
        {"vbscript:msgbox(1)", LinkKind::Other, LinkAction::Refuse},
        {"VBScript:MsgBox(1)", LinkKind::Other, LinkAction::Refuse},
        {"ssh://host", LinkKind::Other, LinkAction::AskFirst},
        {"", LinkKind::Other, LinkAction::Refuse},
    };
    for (const auto& c : cases) {
        const QString t = QString::fromLatin1(c.target);
        EXPECT_EQ(ClassifyLink(t), c.kind) << c.target;
        EXPECT_EQ(ClickAction(t), c.action) << c.target;
    }
    EXPECT_EQ(LinkKindHint(LinkKind::Mail), QStringLiteral("send e-mail to:"));
    // The argument is what follows the prefix, with its inner spaces kept: "phone:555 12" gives
    // "555 12".
    EXPECT_EQ(ClickArgument(QStringLiteral("phone:555 12")), QStringLiteral("555 12"));
    EXPECT_EQ(ClickArgument(QStringLiteral("card:My Notes")), QStringLiteral("My Notes"));
    EXPECT_EQ(OpenableUrl(QStringLiteral("www.example.org")), QStringLiteral("http://www.example.org"));
    EXPECT_EQ(OpenableUrl(QStringLiteral("https://a.org")), QStringLiteral("https://a.org"));
}

// Text and tag of every item of the body's top level.
std::vector<std::pair<std::string, std::string>> items(const RichDocument& d)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const RichItem& i : d.items()) out.emplace_back(i.text.toStdString(), i.tag.toStdString());
    return out;
}

TEST(ScanUrlsTest, SplitsTheItemAroundEachAddress)
{
    RichDocument d;
    d.appendParagraph(QStringLiteral("See www.a.com, or mail ann@b.org."), 0, 0);
    // The result counts the links made, not the items: two addresses here, while the single item
    // becomes five.
    EXPECT_EQ(ScanUrls(*d.textDocument()), 2);
    using V = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(items(d), (V{{"See ", ""},
                           {"www.a.com", "www.a.com"},
                           {", or mail ", ""},
                           {"ann@b.org", "mailto:ann@b.org"},
                           {".", ""}}));
    const QList<RichItem> it = d.items();
    // Both links come from text in style 0, so they share one added style. The text around them
    // keeps its old number.
    ASSERT_EQ(d.styleSheet().textStyles.size(), 2);
    EXPECT_EQ(it[0].styleNo, 0);
    EXPECT_EQ(it[1].styleNo, 1);
    EXPECT_EQ(it[3].styleNo, 1);
    const TextStyle& link = d.styleSheet().textStyles[1];
    EXPECT_TRUE(link.jump);
    EXPECT_TRUE(link.underline);
    EXPECT_EQ(link.color, QColor(0, 0, 255));
    EXPECT_FALSE(link.standard);
    // The link style is a copy of the text's own style.
    EXPECT_EQ(link.fontName, d.styleSheet().textStyles[0].fontName);
}

TEST(ScanUrlsTest, EachLinkTakesTheLookOfTheRunItIsIn)
{
    RichDocument d;
    // This style sheet has more than one text style, which the test needs: two runs with different
    // fonts have to give two link styles.
    d.setStyleSheet(StyleSheet::factoryTemplates());
    d.appendParagraph(QStringLiteral("Home www.a.com"), 1, 1);  // Heading: Arial 14 bold
    d.appendParagraph(QStringLiteral("mail ann@b.org"), 0, 0);  // Default text: Verdana 10
    EXPECT_EQ(ScanUrls(d), 2);
    QList<TextStyle> links;
    // A tag that is not empty marks an item as a link here, and its style is looked up by number
    // in the document's own sheet.
    for (const RichItem& i : d.items())
        if (!i.tag.isEmpty()) links << d.styleSheet().textStyles.value(i.styleNo);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].fontName, QStringLiteral("Arial"));
    EXPECT_EQ(links[0].size, 14);
    EXPECT_TRUE(links[0].bold);
    EXPECT_EQ(links[1].fontName, QStringLiteral("Verdana"));
    EXPECT_EQ(links[1].size, 10);
    EXPECT_FALSE(links[1].bold);
    // Font, size and weight come from the surrounding run, but the jump flag, underline and blue
    // are the same for both links.
    for (const TextStyle& link : links) {
        EXPECT_TRUE(link.jump);
        EXPECT_TRUE(link.underline);
        EXPECT_EQ(link.color, QColor(0, 0, 255));
    }
}

TEST(ScanUrlsTest, ASecondScanChangesNothingAndKeepsLinksTheUserMade)
{
    RichDocument d;
    d.appendParagraph(QStringLiteral("a www.a.com b "), 0, 0);
    ScanUrls(d);
    // QTextDocument counts the separator of the last block as a character, so the last valid
    // cursor position is one less than the count.
    const int end = d.textDocument()->characterCount() - 1;
    d.cursor().setPosition(end);
    d.insertTextItemAfter(d.itemCount() - 1, QStringLiteral("www.shown.org"), 0, QStringLiteral("https://real.org"));
    CardXml before;
    d.saveToCard(before.card);
    EXPECT_EQ(ScanUrls(d), 0);
    CardXml after;
    d.saveToCard(after.card);
    // Comparing the written XML also catches changes that the returned count would not show, such
    // as a second link style or items cut anew.
    EXPECT_EQ(written(after.card), written(before.card));
    EXPECT_EQ(d.items().last().tag, QStringLiteral("https://real.org"));
}

TEST(ScanUrlsTest, ABodyWithoutAddressesIsSavedByteForByte)
{
    CardXml x;
    RichDocument d;
    d.setStyleSheet(StyleSheet::factoryTemplates());
    d.appendParagraph(QStringLiteral("Plain words, e.g. 3.14 and a@b"), 1, 1);
    d.appendParagraph(QStringLiteral("http://localhost"), 2, 0);
    d.saveToCard(x.card);
    const std::string before = written(x.card);
    RichDocument back;
    // The scan runs on a body loaded from a card, so loading, scanning and saving again must
    // together give the same bytes. Saving into the same card has to replace the body stored there
    // before, not add to it.
    back.loadFromCard(x.card);
    EXPECT_EQ(ScanUrls(*back.textDocument()), 0);
    back.saveToCard(x.card);
    EXPECT_EQ(written(x.card), before);
}

TEST(ScanUrlsTest, FindsAddressesInTableCells)
{
    RichDocument d;
    d.appendParagraph(QStringLiteral("before"), 0, 0);
    d.cursor().movePosition(QTextCursor::End);
    QTextTable* t = d.insertTable(1, 2);
    // The address goes into the second cell, away from the top level of the body, and the text is
    // inserted in the format of style 0.
    t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("at www.cell.org"), d.charFormatFor(0));
    EXPECT_EQ(ScanUrls(d), 1);
    const QList<BodyLink> links = LinksOf(d);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].target, QStringLiteral("www.cell.org"));
    EXPECT_EQ(links[0].kind, LinkKind::Web);
}

TEST(ScanUrlsTest, ALongLineIsScannedWhole)
{
    QString line;
    for (int i = 0; i < 20000; ++i) line += QStringLiteral("word%1 www.s%1.org, ").arg(i);
    RichDocument d;
    d.appendParagraph(line, 0, 0);
    EXPECT_EQ(ScanUrls(d), 20000);
    EXPECT_EQ(d.styleSheet().textStyles.size(), 2);
}

TEST(RestoreUrlsTest, TaggedItemsGetOneLinkStyleAgain)
{
    RichDocument d;
    d.appendParagraph(QStringLiteral("x www.a.org y www.b.org"), 0, 0);
    ScanUrls(d);
    // What clearing the formats leaves: every item in style 0, the tags kept.
    d.setStyleSheet(StyleSheet::cardDefault());
    // Four items: two of plain text and two tagged ones. Putting them all in style 0 leaves the
    // tags as the one sign of which were links.
    for (int i = 0; i < d.itemCount(); ++i) d.setItemStyle(i, 0);
    EXPECT_EQ(RestoreURLsFromURLTags(d), 2);
    ASSERT_EQ(d.styleSheet().textStyles.size(), 2);
    EXPECT_TRUE(d.styleSheet().textStyles[1].jump);
    // Tagged items must be in the new style 1 and the others still in style 0, so the restoring
    // goes by the tag and leaves plain text alone.
    for (const RichItem& i : d.items()) EXPECT_EQ(i.styleNo, i.tag.isEmpty() ? 0 : 1) << i.text.toStdString();
    // Again: the style is reused, not added twice.
    RestoreURLsFromURLTags(d);
    EXPECT_EQ(d.styleSheet().textStyles.size(), 2);
}

TEST(LinksOfTest, ListsLinksInOrderWithTheirKinds)
{
    RichDocument d;
    d.appendParagraph(QStringLiteral("call dial:555 or see card:Home"), 0, 0);
    d.appendParagraph(QStringLiteral("mail a@b.org"), 0, 0);
    ScanUrls(d);
    // The list follows the order of the body across paragraphs: the dial and card links of the
    // first, then the mail link of the second. For the mail link the target carries the "mailto:"
    // that the text lacks.
    const QList<BodyLink> links = LinksOf(d);
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].text, QStringLiteral("dial:555"));
    EXPECT_EQ(links[0].kind, LinkKind::Dial);
    EXPECT_EQ(links[1].kind, LinkKind::Card);
    EXPECT_EQ(links[2].target, QStringLiteral("mailto:a@b.org"));
    EXPECT_EQ(links[2].kind, LinkKind::Mail);
}

}  // namespace
}  // namespace qdx
