/*
 * Checks how a template card becomes a new card: fields in braces are replaced by a date, a time
 * and a title, in the title as well as in the body. The first two tests call the text functions on
 * plain strings. The fixture tests build a fresh card file each, with one template in the group
 * "Templates" and an ordinary card outside it, and then look at the made card, the template and
 * the search for templates.
 */
#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "exchange/CardTemplates.h"

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// Fixed values keep the results independent of the clock; a test that needs another title changes
// a copy.
const TemplateFields kFields{QStringLiteral("2027-01-03"), QStringLiteral("14:05"), QStringLiteral("Weekly")};

TEST(CardTemplatesTest, FieldsAreFilledInOnePass)
{
    struct Case {
        const char* text;
        const char* filled;
    };
    // Field names match in either case, while an unknown name or an unclosed brace stays as typed.
    // Of doubled braces only the inner pair is a field, so "{{date}}" becomes "{2027-01-03}".
    const Case cases[] = {
        {"Meeting {date} at {time}", "Meeting 2027-01-03 at 14:05"},
        {"{title}: {title}", "Weekly: Weekly"},
        {"{DATE}", "2027-01-03"},
        {"{unknown} {date", "{unknown} {date"},
        {"{{date}}", "{2027-01-03}"},
        {"no fields", "no fields"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillTemplateFields(QString::fromUtf8(c.text), kFields), QString::fromUtf8(c.filled)) << c.text;
    // A title that reads like a field stays as typed.
    TemplateFields f = kFields;
    f.title = QStringLiteral("{date}");
    // Replacing one field after another could turn "[{title}]" into "[{date}]" and then into a
    // date, so text that was put in must not be scanned again.
    EXPECT_EQ(FillTemplateFields(QStringLiteral("[{title}]"), f), QStringLiteral("[{date}]"));
}

TEST(CardTemplatesTest, FieldsTakeTheSettingsMasks)
{
    const QDateTime when(QDate(2027, 1, 3), QTime(9, 7, 5));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // In these masks "mm" is the month and "nn" the minutes, unlike Qt's format strings, where
    // "MM" is the month and "mm" the minutes. The parts 9, 7 and 5 show the padding to two digits.
    const TemplateFields f = MakeTemplateFields(when, QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn:ss"),
                                                QStringLiteral("T"), english);
    EXPECT_EQ(f.date, QStringLiteral("2027-01-03"));
    EXPECT_EQ(f.time, QStringLiteral("09:07:05"));
    // A named format follows the locale passed in, so the expected text comes from QLocale too and
    // holds for whatever locale data Qt carries.
    EXPECT_EQ(MakeTemplateFields(when, QStringLiteral("Long Date"), QString(), QString(), english).date,
              english.toString(when.date(), QLocale::LongFormat));
}

class NewFromTemplateTest : public ::testing::Test {
protected:
    tCardFile file;
    TCard* tpl = nullptr;

    void SetUp() override
    {
        tpl = file.Cards().AddNewCard(QStringLiteral("Minutes {date}"));
        XmlElement* style = tpl->XMLtag()->appendChild("style");
        style->appendAttribute("fontname", "Serif");
        XmlElement* doc = tpl->XMLtag()->appendChild("document");
        doc->appendAttribute("bgcolor", "#ffeedd");
        doc->appendChild("text")->setText("{title}, {date}");
        // This text sits three levels below the document, so filling has to descend into tables
        // and not stop at the direct children.
        XmlElement* cell = doc->appendChild("table")->appendChild("row")->appendChild("cell");
        cell->appendChild("text")->setText("at {time}");
        tpl->setPhoneNr(QStringLiteral("+49 30 1234"));
        tpl->setIconID(7);
        file.Groups().AddNewGroup(QStringLiteral("Templates"))->AddCard(tpl);
        file.Cards().AddNewCard(QStringLiteral("Not a template"));
    }
};

TEST_F(NewFromTemplateTest, TheNewCardTakesBodyPhoneAndIconWithFieldsFilled)
{
    TCard* made = NewCardFromTemplate(file, *tpl, kFields);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->UID(), tpl->UID());
    EXPECT_EQ(made->Title(), QStringLiteral("Weekly"));
    EXPECT_EQ(made->PhoneNr(), tpl->PhoneNr());
    EXPECT_EQ(made->IconID(), 7);
    XmlElement* doc = made->XMLtag()->findChild("document");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->attribute("bgcolor"), "#ffeedd");
    EXPECT_EQ(made->XMLtag()->findChild("style")->attribute("fontname"), "Serif");
    EXPECT_EQ(doc->findChild("text")->textQ(), QStringLiteral("Weekly, 2027-01-03"));
    EXPECT_EQ(doc->findChild("table")->findChild("row")->findChild("cell")->findChild("text")->textQ(),
              QStringLiteral("at 14:05"));
    // The template itself is untouched, and the new card is no template.
    EXPECT_EQ(tpl->XMLtag()->findChild("document")->findChild("text")->textQ(), QStringLiteral("{title}, {date}"));
    // The list still holds the template alone, which shows that the new card was not put into the
    // template's group.
    EXPECT_EQ(TemplateCards(file, QStringLiteral("Templates")), QList<TCard*>{tpl});
}

TEST_F(NewFromTemplateTest, WithoutATitleTheTemplatesOwnTitleIsFilledIn)
{
    TemplateFields f = kFields;
    // An empty title falls back to the template's own title, whose fields are filled as well.
    f.title.clear();
    EXPECT_EQ(NewCardFromTemplate(file, *tpl, f)->Title(), QStringLiteral("Minutes 2027-01-03"));
}

TEST_F(NewFromTemplateTest, TemplatesAreFoundInTheirGroupOnly)
{
    EXPECT_EQ(FindTemplate(file, QStringLiteral("templates"), QStringLiteral("minutes {DATE}")), tpl);
    // A template can be named by its UID in place of its title, again in either case.
    EXPECT_EQ(FindTemplate(file, QStringLiteral("Templates"), tpl->UID().toLower()), tpl);
    EXPECT_EQ(FindTemplate(file, QStringLiteral("Templates"), QStringLiteral("Not a template")), nullptr);
    EXPECT_TRUE(TemplateCards(file, QStringLiteral("Forms")).isEmpty());
    // The template's title holds just "{date}"; it is the "{title}" in its body that makes a title
    // worth asking for.
    EXPECT_TRUE(TemplateAsksTitle(*tpl));
    EXPECT_FALSE(TemplateAsksTitle(*file.Cards().GetCardbyTitle(QStringLiteral("Not a template"))));
}

}  // namespace
