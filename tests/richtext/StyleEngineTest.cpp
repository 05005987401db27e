/*
 * Checks how styles are changed in bulk: in a style sheet by itself, in the sheets stored in
 * cards, and in an open document's selection or whole text. The sheet functions take a description
 * of the rewrite, change the sheet in place and return whether anything changed; RewriteCardSheets
 * runs such a function over a list of cards and counts the cards it altered. Text and paragraphs
 * refer to styles by their position in the sheet, so rewriting must leave positions as they are
 * and new styles go to the end. Most tests start from the same small sheet and compare names,
 * fonts or numbers afterwards.
 */
#include "richtext/StyleEngine.h"

#include "core/CardModel.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleProperties.h"
#include "richtext/TestUtil.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace qdx {
namespace {

using test::written;

// Sets the properties the tests care about and leaves the others at their defaults, so two styles
// made here differ just by the arguments.
TextStyle text(const char* name, const char* font, double size, bool bold = false)
{
    TextStyle s;
    s.name = QString::fromLatin1(name);
    s.fontName = QString::fromLatin1(font);
    s.size = size;
    s.bold = bold;
    return s;
}

ParaStyle para(const char* name, ParaAlignment align = ParaAlignment::Left)
{
    ParaStyle p;
    p.name = QString::fromLatin1(name);
    p.alignment = align;
    return p;
}

// Gives the names in sheet order with duplicates kept, which shows at which positions a style was
// overwritten.
QStringList textNames(const StyleSheet& s)
{
    QStringList out;
    for (const TextStyle& t : s.textStyles) out << t.name;
    return out;
}

QStringList paraNames(const StyleSheet& s)
{
    QStringList out;
    for (const ParaStyle& p : s.paraStyles) out << p.name;
    return out;
}

// A card sheet: "Default" Verdana 10, "Body" verdana 10 in another charset (the same look under
// the default ignore sets), "Big" Verdana 14, "Heading" Arial 10; paragraphs "Default", "Heading".
StyleSheet cardSheet()
{
    StyleSheet s;
    s.textStyles = {text("Default", "Verdana", 10), text("Body", "verdana", 10), text("Big", "Verdana", 14),
                    text("Heading", "Arial", 10)};
    // The charset and the case of the font name are the two things besides its name that set
    // "Body" apart from "Default".
    s.textStyles[1].charset = 238;
    s.paraStyles = {para("Default"), para("Heading", ParaAlignment::Right)};
    return s;
}

// Runs one template against the same sheet with different choices of target, and expects the
// styles that are hit to take over the template's name as well as its look.
TEST(RewriteSheetTest, WhichStylesTheTemplateOverwrites)
{
    const TextStyle tmplText = text("Heading", "Arial", 14, true);
    const ParaStyle tmplPara = para("Heading", ParaAlignment::Center);
    const struct {
        const char* what;
        ApplyObject object;
        // The first two switch the text and the paragraph half of the rewrite on; the third says
        // whether the template has a paragraph style to give at all.
        bool text, para, withPara;
        // Names expected after the rewrite. For "to all named" they equal the old ones, because
        // the style that is hit is already called "Heading"; there the return value shows that
        // something changed.
        QStringList texts;
        QStringList paras;
    } cases[] = {
        // Like the caret's "Default": "Body" differs only in an ignored property.
        {"like selected",
         ApplyObject::LikeSelected,
         true,
         true,
         true,
         {"Heading", "Heading", "Big", "Heading"},
         {"Heading", "Heading"}},
        // By name, whatever the formatting.
        {"to all named",
         ApplyObject::ToAllNamed,
         true,
         true,
         true,
         {"Default", "Body", "Big", "Heading"},
         {"Default", "Heading"}},
        {"text only",
         ApplyObject::LikeSelected,
         true,
         false,
         true,
         {"Heading", "Heading", "Big", "Heading"},
         {"Default", "Heading"}},
        {"paragraph only",
         ApplyObject::LikeSelected,
         false,
         true,
         true,
         {"Default", "Body", "Big", "Heading"},
         {"Heading", "Heading"}},
        {"template without paragraph style",
         ApplyObject::LikeSelected,
         true,
         true,
         false,
         {"Heading", "Heading", "Big", "Heading"},
         {"Default", "Heading"}},
    };
    for (const auto& c : cases) {
        StyleSheet sheet = cardSheet();
        StyleRewrite r;
        r.object = c.object;
        r.text = c.text;
        r.para = c.para;
        r.templateText = tmplText;
        // Left unset, the paragraph styles stay as they were even though r.para asks for them.
        if (c.withPara) r.templatePara = tmplPara;
        // The first style of each kind plays the part of the formatting at the caret, and the
        // sheet's styles are compared with it.
        r.caretText = sheet.textStyles[0];
        r.caretPara = sheet.paraStyles[0];
        // Properties in these sets do not count when two styles are compared. Without them "Body"
        // would not be taken for the same look as "Default".
        r.textIgnore = defaultTextIgnoreSet();
        r.paraIgnore = defaultParaIgnoreSet();
        EXPECT_TRUE(RewriteSheet(sheet, r)) << c.what;
        EXPECT_EQ(textNames(sheet), c.texts) << c.what;
        EXPECT_EQ(paraNames(sheet), c.paras) << c.what;
        // What was overwritten is the template, every property of it.
        if (c.texts[0] == QLatin1String("Heading")) {
            // The ignore sets apply to finding a style, not to writing it: even properties that
            // were ignored in the comparison must now be the template's.
            EXPECT_TRUE(identicalTextStyle(sheet.textStyles[0], tmplText));
        }
        // "Big" has a different size and a different name, so none of the cases may touch it.
        EXPECT_EQ(sheet.textStyles[2].size, 14) << c.what;
        EXPECT_FALSE(sheet.textStyles[2].bold) << c.what;
    }
}

TEST(RewriteSheetTest, ASheetAlreadyLikeTheTemplateIsNotChanged)
{
    StyleSheet sheet = cardSheet();
    StyleRewrite r;
    r.object = ApplyObject::ToAllNamed;
    // The template is the sheet's own "Heading", so a style is found by name but rewriting it
    // would make no difference, and that must be reported as no change.
    r.templateText = sheet.textStyles[3];
    r.templatePara = sheet.paraStyles[1];
    EXPECT_FALSE(RewriteSheet(sheet, r));
    // Now no name matches at all, which has to give the same answer for a different reason.
    r.templateText.name = QStringLiteral("Nowhere");
    r.templatePara->name = QStringLiteral("Nowhere");
    EXPECT_FALSE(RewriteSheet(sheet, r));
    EXPECT_TRUE(sheet == cardSheet());
}

TEST(RewriteSheetTest, DefaultFormattingByNameOrByLook)
{
    // The old default has the name of one style in the sheet and the look of two others, so the
    // two modes pick different styles.
    const TextStyle oldDefault = text("Default text", "Verdana", 10);
    TextStyle newDefault = text("Default", "Georgia", 12);
    const struct {
        bool advanced;
        QStringList fonts;
    } cases[] = {
        // By name: "Default" and the old default's name, whatever they look like.
        {false, {"Georgia", "Georgia", "verdana", "Arial"}},
        // By look: what looks like the old default, whatever its name.
        {true, {"Georgia", "Times", "Georgia", "Arial"}},
    };
    for (const auto& c : cases) {
        StyleSheet sheet;
        sheet.textStyles = {text("Default", "Verdana", 10), text("Default text", "Times", 10),
                            text("Mine", "verdana", 10), text("Other", "Arial", 10)};
        sheet.paraStyles = {para("Default")};
        DefaultRewrite r;
        r.text = newDefault;
        r.para = para("Default", ParaAlignment::Justify);
        r.advanced = c.advanced;
        r.oldText = oldDefault;
        r.oldPara = para("Normal text");
        r.textIgnore = defaultTextIgnoreSet();
        r.paraIgnore = defaultParaIgnoreSet();
        EXPECT_TRUE(RewriteSheetToDefault(sheet, r));
        QStringList fonts;
        for (const TextStyle& t : sheet.textStyles) fonts << t.fontName;
        EXPECT_EQ(fonts, c.fonts) << c.advanced;
        // The paragraph style is hit in both modes: by its name in the first, and in the second
        // because it looks like the old default despite the other name.
        EXPECT_EQ(sheet.paraStyles[0].alignment, ParaAlignment::Justify);
    }
}

TEST(DefaultStyleTest, TemplateZeroIsTheDefault)
{
    StyleSheet templates = StyleSheet::factoryTemplates();
    // Both flags are cleared in the template to show that DefaultTextStyle sets them itself and
    // does not merely copy the template.
    templates.textStyles[0].unicode = false;
    templates.textStyles[0].standard = false;
    const TextStyle d = DefaultTextStyle(templates);
    EXPECT_EQ(d.name, QStringLiteral("Default text"));
    EXPECT_TRUE(d.unicode);
    EXPECT_TRUE(d.standard);
    // The name decides here, not the look: Arial 9 is accepted under either name, while "default"
    // in small letters is refused.
    EXPECT_TRUE(IsDefaultTextStyle(text("Default", "Arial", 9), d));
    EXPECT_TRUE(IsDefaultTextStyle(text("Default text", "Arial", 9), d));
    EXPECT_FALSE(IsDefaultTextStyle(text("default", "Verdana", 10), d));
    // The new sheet is built from the two styles alone, with no list styles, so both of them sit
    // at position 0.
    const StyleSheet fresh = ClearStyles(d, DefaultParaStyle(templates));
    EXPECT_EQ(textNames(fresh), QStringList{"Default text"});
    EXPECT_EQ(paraNames(fresh), QStringList{"Normal text"});
    EXPECT_TRUE(fresh.listStyles.isEmpty());
}

// A card file of three cards, each with its own body.
struct ThreeCards {
    tCardFile file;
    QList<TCard*> cards;
    ThreeCards()
    {
        for (const char* title : {"plain", "styled", "locked"}) {
            TCard* c = file.Cards().AddNewCard(QString::fromLatin1(title));
            RichDocument body;
            StyleSheet sheet = cardSheet();
            if (QByteArrayView(title) == "plain") {
                sheet.textStyles = {text("Default", "Verdana", 10)};
                sheet.paraStyles = {para("Default")};
            }
            body.setStyleSheet(sheet);
            // The sheet is set first, then the body is emptied and filled, so that the style
            // number of the new paragraph refers to this sheet.
            body.clear();
            // Uses the last text style: number 3, "Heading", in the full sheet and number 0 in the
            // plain one.
            body.appendParagraph(QStringLiteral("text"), int(sheet.textStyles.size()) - 1, 0);
            body.saveToCard(c->XMLtag());
            cards << c;
        }
        // Locked after its body has been stored. It has the matching style, so the lock is what
        // must keep it unchanged.
        cards[2]->setLocked(true);
    }
};

TEST(RewriteCardSheetsTest, OnlyCardsWithAMatchingStyleChange)
{
    ThreeCards f;
    // The written XML is kept for a comparison of the whole text later, which would also show a
    // card that was saved again with small differences.
    const std::string plain = written(f.cards[0]->XMLtag());
    const std::string locked = written(f.cards[2]->XMLtag());
    StyleRewrite r;
    r.object = ApplyObject::ToAllNamed;
    r.templateText = text("Heading", "Courier", 20);
    r.templatePara = para("Heading");
    QList<int> seen;
    // The first function rewrites one sheet and tells whether it changed; the second is told the
    // index of each card, including those that end up unchanged.
    const int changed = RewriteCardSheets(
        f.cards, [&](StyleSheet& s) { return RewriteSheet(s, r); }, [&](int i) { seen << i; });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
    EXPECT_EQ(written(f.cards[0]->XMLtag()), plain);
    EXPECT_EQ(written(f.cards[2]->XMLtag()), locked);
    RichDocument back;
    back.loadFromCard(f.cards[1]->XMLtag());
    EXPECT_EQ(back.styleSheet().textStyles[3].fontName, QStringLiteral("Courier"));
    // The body has to come through the change of the sheet, with its text still pointing to style
    // 3, which now has the new font.
    EXPECT_EQ(back.items()[0].text, QStringLiteral("text"));
    EXPECT_EQ(back.items()[0].styleNo, 3);
}

TEST(RewriteCardSheetsTest, ACardWithoutASheetGetsOneBeforeItsDocument)
{
    tCardFile file;
    TCard* c = file.Cards().AddNewCard(QStringLiteral("bare"));
    RichDocument body;
    body.appendParagraph(QStringLiteral("x"), 0, 0);
    body.saveToCard(c->XMLtag());
    // Takes the stored sheet away, leaving a card that has a document but no style element.
    c->XMLtag()->removeChild(c->XMLtag()->findChild("style"));
    DefaultRewrite r;
    r.text = text("Default", "Georgia", 11);
    r.para = para("Default");
    // Old and new default are the same here, so the change comes from the sheet that was missing
    // and not from a difference between the two.
    r.oldText = r.text;
    r.oldPara = r.para;
    // Called without the second function, so telling the progress is optional.
    EXPECT_EQ(RewriteCardSheets({c}, [&](StyleSheet& s) { return RewriteSheetToDefault(s, r); }), 1);
    const XmlElement* style = c->XMLtag()->findChild("style");
    ASSERT_NE(style, nullptr);
    // The order of the elements matters as well as their presence: the new sheet must stand
    // directly before the document.
    EXPECT_EQ(style->nextSibling(), c->XMLtag()->findChild("document"));
    RichDocument back;
    back.loadFromCard(c->XMLtag());
    EXPECT_EQ(back.styleSheet().textStyles[0].fontName, QStringLiteral("Georgia"));
}

TEST(ApplyToSelectionTest, ReusesAnEqualStyleInsteadOfAddingACopy)
{
    RichDocument d;
    d.appendParagraph(QStringLiteral("one two"), 0, 0);
    const TextStyle heading = text("Heading", "Arial", 14, true);
    const ParaStyle centred = para("Centred", ParaAlignment::Center);
    // Positions are pairs of item and offset. This selects "one" and splits the text into two
    // items.
    d.setSelection({0, 0}, {0, 3});
    EXPECT_TRUE(ApplyToSelection(d, &heading, &centred));
    // Item 1 is now " two" with its leading space, so offsets 2 to 4 select "wo" and leave " t"
    // between the two headings.
    d.setSelection({1, 2}, {1, 4});
    ApplyToSelection(d, &heading, &centred);
    // One original style and one added by the first call; the second call has to find that one
    // again by comparing.
    EXPECT_EQ(d.styleSheet().textStyles.size(), 2);
    EXPECT_EQ(d.styleSheet().paraStyles.size(), 2);
    const QList<RichItem> items = d.items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].text, QStringLiteral("one"));
    EXPECT_EQ(items[0].styleNo, 1);
    EXPECT_EQ(items[1].styleNo, 0);
    EXPECT_EQ(items[2].text, QStringLiteral("wo"));
    EXPECT_EQ(items[2].styleNo, 1);
    EXPECT_EQ(items[0].paraNo, 1);
    // Without a selection the text stays, the paragraph still takes its style.
    d.setCaret({0, 1});
    const ParaStyle right = para("Right", ParaAlignment::Right);
    ApplyToSelection(d, &heading, &right);
    // The text keeps style 1, and the paragraph moves to number 2 because "Right" was not in the
    // sheet yet and was added after "Centred".
    EXPECT_EQ(d.items()[0].styleNo, 1);
    EXPECT_EQ(d.items()[0].paraNo, 2);
}

// Prepares a document with a link, odd styles and a list, then expects one paragraph style, no
// lists, and no text styles in use but the default and those of links.
TEST(ClearFormattingTest, KeepsTextAndLinksAndDropsTheRest)
{
    RichDocument d;
    StyleSheet sheet = cardSheet();
    ListStyle bullets;
    bullets.levels = {ListLevel()};
    sheet.listStyles = {bullets};
    d.setStyleSheet(sheet);
    d.clear();
    d.appendParagraph(QStringLiteral("big www.a.org"), 2, 1);
    d.appendParagraph(QStringLiteral("listed"), 3, 0);
    // Turns the address into a link before the formatting is cleared, so there is a link to keep.
    ScanUrls(d);
    // The character count includes the final paragraph mark, so one less is the last cursor
    // position. The range from three before it lies inside "listed" and makes just that paragraph
    // a list item.
    const int end = d.textDocument()->characterCount() - 1;
    d.applyListStyle(0, 0, end - 3, end);
    const TextStyle def = text("Default", "Verdana", 10);
    ClearFormatting(d, def, para("Default"));
    EXPECT_EQ(textNames(d.styleSheet()).first(), QStringLiteral("Default"));
    EXPECT_EQ(d.styleSheet().paraStyles.size(), 1);
    EXPECT_TRUE(d.styleSheet().listStyles.isEmpty());
    // The list style being gone from the sheet is not enough; the text blocks themselves must have
    // left their Qt list.
    for (QTextBlock b = d.textDocument()->begin(); b.isValid(); b = b.next()) EXPECT_EQ(b.textList(), nullptr);
    for (const RichItem& i : d.items()) {
        EXPECT_EQ(i.paraNo, 0);
        // Untagged text must be in the default style. Linked text may have another number, but the
        // style there has to be marked as a link.
        if (i.tag.isEmpty()) EXPECT_EQ(i.styleNo, 0) << i.text.toStdString();
        else EXPECT_TRUE(d.styleSheet().textStyles[i.styleNo].jump);
    }
    // The count is asserted because the next line reads the first link. Its target stays as typed,
    // with no scheme added.
    ASSERT_EQ(LinksOf(d).size(), 1);
    EXPECT_EQ(LinksOf(d)[0].target, QStringLiteral("www.a.org"));
}

TEST(HeaderStyleTest, OneCardHeaderStyleKeptUpToDate)
{
    StyleSheet card = cardSheet();
    StyleSheet header = StyleSheet::factoryHeader();
    // A name of the user's own in the header sheet must not reach the card, where the style goes
    // by a fixed name.
    header.textStyles[0].name = QStringLiteral("My look");
    const int t = GetUpdatedHeaderTextStyle(card, header);
    const int p = GetUpdatedHeaderParaStyle(card, header);
    // The card has four text and two paragraph styles, so the new ones are appended as numbers 4
    // and 2.
    EXPECT_EQ(t, 4);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(card.textStyles[t].name, QStringLiteral("Card Header"));
    // The two names differ, so this comparison looks at the formatting and leaves the name out.
    EXPECT_TRUE(sameTextStyle(card.textStyles[t], header.textStyles[0]));
    header.textStyles[0].size = 20;
    // After the header's size changes, the style is found again and updated in place. The numbers
    // stay the same, so text already using them takes the new look and repeated calls do not make
    // the sheet grow.
    EXPECT_EQ(GetUpdatedHeaderTextStyle(card, header), 4);
    EXPECT_EQ(GetUpdatedHeaderParaStyle(card, header), 2);
    EXPECT_EQ(card.textStyles.size(), 5);
    EXPECT_EQ(card.textStyles[4].size, 20);
}

}  // namespace
}  // namespace qdx
