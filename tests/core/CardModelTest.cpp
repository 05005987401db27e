#include "core/CardModel.h"
#include "core/Helpers.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

using namespace qdx;

namespace {

std::string attrs(const XmlElement* e)
{
    std::string s;
    for (auto* a = e->firstAttribute(); a; a = a->next()) {
        if (!s.empty()) s += ' ';
        s += std::string(a->name()) + "=" + std::string(a->value());
    }
    return s;
}

std::string names(const XmlElement* e)
{
    std::string s;
    for (auto* a = e->firstAttribute(); a; a = a->next()) s += std::string(a->name()) + ",";
    return s;
}

QByteArray saved(tCardFile& f)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    f.SaveToStream(&b);
    return b.data();
}

IoResult loadText(tCardFile& f, const char* xml)
{
    QByteArray data(xml);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    return f.LoadFromStream(&b);
}

}  // namespace

TEST(CardModel, NewCardWritesItsAttributesInOrder)
{
    tCardFile f;
    TCard* c = f.Cards().AddNewCard(QStringLiteral("First"));
    EXPECT_EQ(names(c->XMLtag()), "UID,created,modified,title,");
    EXPECT_EQ(c->CreatedAt(), c->ModifiedAt());
    EXPECT_EQ(GetTagAttr(c->XMLtag(), "created"), c->CreatedAt());
    EXPECT_EQ(c->IconID(), -1);
    EXPECT_FALSE(c->Locked());
    EXPECT_EQ(names(f.Cards().AddNewCard(QString())->XMLtag()), "UID,created,modified,");

    // Defaults remove the attribute; a later change appends it at the end.
    c->setIconID(5);
    c->setLocked(true);
    c->setPhoneNr(QStringLiteral("555"));
    EXPECT_EQ(names(c->XMLtag()), "UID,created,modified,title,iconID,locked,phone,");
    c->setIconID(-1);
    c->setLocked(false);
    c->setTitle(QString());
    EXPECT_EQ(names(c->XMLtag()), "UID,created,modified,phone,");
    c->setTitle(QStringLiteral("a>b"));
    c->setIconID(2);
    EXPECT_EQ(names(c->XMLtag()), "UID,created,modified,phone,title,iconID,");
    EXPECT_EQ(c->XMLtag()->attribute("title"), "a{[gt]}b");
}

TEST(CardModel, ReadsAttributesWithTheirDefaults)
{
    tCardFile f;
    ASSERT_TRUE(loadText(
        f,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex version=\"4\" subversion=\"02\">"
        "<cards recent=\"c2\"><card UID=\"c1\" title=\"x{[gt]}y\" iconID=\"7\" locked=\"Y\" phone=\"123\" />"
        "<card UID=\"c2\" iconID=\"seven\" locked=\"yes\" /><item UID=\"c3\" iconID=\"+4\" /></cards>"
        "<groups default=\"G\"><group title=\"G\" UID=\"g1\" description=\"d\"><card UID=\"C1\" /><card /><card UID=\"c9\" /></group>"
        "</groups></quiddex>"));
    ASSERT_EQ(f.Cards().CardsCount(), 3);
    const TCard* a = f.Cards().GetCard(0);
    EXPECT_EQ(a->Title(), "x>y");
    EXPECT_EQ(a->IconID(), 7);
    EXPECT_TRUE(a->Locked());
    EXPECT_EQ(a->PhoneNr(), "123");
    const TCard* b = f.Cards().GetCard(1);
    EXPECT_EQ(b->IconID(), -1);
    EXPECT_FALSE(b->Locked());
    EXPECT_EQ(b->Title(), "");
    EXPECT_EQ(f.Cards().GetCard(2)->UID(), "c3");  // any child name counts as a card
    EXPECT_EQ(f.Cards().RecentCard(), "c2");
    EXPECT_EQ(f.Cards().GetCardbyUID(QStringLiteral("C2")), b);
    EXPECT_EQ(f.Cards().GetCardbyTitle(QStringLiteral("X>Y")), nullptr);

    ASSERT_EQ(f.Groups().Count(), 1);
    tCardGroup* g = f.Groups().GetGroup(0);
    EXPECT_EQ(g->UID(), "g1");
    EXPECT_EQ(g->Description(), "d");
    EXPECT_EQ(g->Members(), QStringList({"C1", "c9"}));  // the member without UID is skipped
    EXPECT_TRUE(g->ContainsCard(a));
    EXPECT_EQ(f.Groups().DefaultGroup(), "G");
    // Reading wrote nothing back.
    EXPECT_EQ(attrs(f.Cards().GetCard(1)->XMLtag()), "UID=c2 iconID=seven locked=yes");
}

TEST(CardModel, IconNumbersAsTheyAreWritten)
{
    const struct {
        const char* value;
        int icon;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"-2", -2},
        {"+4", 4},
        {"007", 7},
        {"999999999", 999999999},
        {"2147483647", 2147483647},
        {"21474836470", -1},
        {"", -1},
        {"-", -1},
        {"seven", -1},
        {"1x", -1},
        {"{[gt]}", -1},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<quiddex version=\"4\"><cards><card UID=\"c1\" iconID=\"") + c.value +
                                "\" /></cards></quiddex>";
        tCardFile f;
        ASSERT_TRUE(loadText(f, xml.c_str())) << c.value;
        EXPECT_EQ(f.Cards().GetCard(0)->IconID(), c.icon) << c.value;
        EXPECT_EQ(attrs(f.Cards().GetCard(0)->XMLtag()), std::string("UID=c1 iconID=") + c.value);
    }
}

TEST(CardModel, MissingRootElementsAreAdded)
{
    struct Case {
        const char* xml;
        int tops;
    };
    const Case cases[] = {
        {"<other a=\"1\" />", 2},
        {"<quiddex version=\"4\"><groups /></quiddex>", 1},
        {"<quiddex version=\"4\"><cards /></quiddex>", 1},
    };
    for (const auto& c : cases) {
        tCardFile f;
        ASSERT_TRUE(loadText(f, c.xml)) << c.xml;
        EXPECT_EQ(f.XMLTree().root()->childCount(), c.tops) << c.xml;
        EXPECT_EQ(f.XMLRoot()->name(), "quiddex");
        ASSERT_NE(f.XMLCards(), nullptr);
        ASSERT_NE(f.XMLGroups(), nullptr);
        f.Cards().AddNewCard(QStringLiteral("n"));
        EXPECT_EQ(f.XMLCards()->childCount(), 1) << c.xml;
    }
}

TEST(CardModel, ALoadThatFailsLeavesTheFileAsItWas)
{
    tCardFile f;
    f.Cards().AddNewCard(QStringLiteral("kept"));
    const IoResult r = loadText(f, "<quiddex version=\"4\"><cards>");
    EXPECT_EQ(r.status, IoResult::BadDocument);
    EXPECT_FALSE(r.message.isEmpty());
    ASSERT_EQ(f.Cards().CardsCount(), 1);
    EXPECT_EQ(f.Cards().GetCard(0)->Title(), "kept");
    EXPECT_EQ(f.XMLCards()->childCount(), 1);
}

TEST(CardModel, ImportCardCopiesEverythingButTheUID)
{
    tCardFile f;
    TCard* src = f.Cards().AddNewCard(QStringLiteral("Src"));
    src->setPhoneNr(QStringLiteral("42"));
    src->setIconID(3);
    src->setLocked(true);
    src->XMLtag()->appendAttribute("extra", "e");
    XmlElement* doc = src->XMLtag()->appendChild("document");
    doc->appendAttribute("backstyle", "tile");
    doc->appendChild("text")->setText("Body & more");

    TCard* copy = f.Cards().ImportCard(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->UID(), src->UID());
    EXPECT_EQ(f.Cards().CardsCount(), 2);
    std::string a = attrs(src->XMLtag()), b = attrs(copy->XMLtag());
    a.replace(a.find(src->UID().toStdString()), 37, "X");
    b.replace(b.find(copy->UID().toStdString()), 37, "X");
    EXPECT_EQ(a, b);
    EXPECT_EQ(copy->Title(), "Src");
    EXPECT_TRUE(copy->Locked());
    EXPECT_EQ(copy->IconID(), 3);
    EXPECT_EQ(copy->GetDocumentTag()->findChild("text")->text(), "Body & more");

    // Into another file: the copy lives in that file's tree.
    tCardFile other;
    TCard* far = other.Cards().ImportCard(src);
    f.Cards().ClearCards();
    EXPECT_EQ(far->GetDocumentTag()->findChild("text")->text(), "Body & more");
    EXPECT_EQ(far->PhoneNr(), "42");
}

TEST(CardModel, DeleteAndGroupMembership)
{
    tCardFile f;
    TCard* a = f.Cards().AddNewCard(QStringLiteral("A"));
    TCard* b = f.Cards().AddNewCard(QStringLiteral("B"));
    tCardGroup* g = f.Groups().AddNewGroup(QStringLiteral("G"));
    EXPECT_FALSE(g->XMLtag()->hasAttribute("UID"));  // a new group's UID is not written
    g->AddCard(a);
    g->AddCard(a);
    g->AddCard(b);
    EXPECT_EQ(g->Count(), 2);
    EXPECT_EQ(g->XMLtag()->childCount(), 2);
    EXPECT_TRUE(f.Groups().ContainsCard(b));
    g->RemoveCard(a);
    EXPECT_EQ(g->Members(), QStringList({b->UID()}));
    EXPECT_EQ(GetTagAttr(g->XMLtag()->firstChild(), "UID"), b->UID());

    g->AddCard(a);
    f.DeleteCard(b);
    EXPECT_EQ(f.XMLCards()->childCount(), 1);
    f.RemoveDeletedCardsFromGroups();
    EXPECT_EQ(g->Members(), QStringList({a->UID()}));
    EXPECT_EQ(g->XMLtag()->childCount(), 1);
    EXPECT_EQ(GetTagAttr(g->XMLtag()->firstChild(), "UID"), a->UID());

    f.DeleteGroup(g);
    EXPECT_EQ(f.XMLGroups()->childCount(), 0);
    f.DeleteCard(nullptr);
    f.DeleteGroup(nullptr);
}

TEST(CardModel, RemovingManyCardsFromAGroupAtOnce)
{
    tCardFile f;
    QList<TCard*> c;
    for (const char* t : {"A", "B", "C", "D", "E"}) c << f.Cards().AddNewCard(QString::fromLatin1(t));
    tCardGroup* g = f.Groups().AddNewGroup(QStringLiteral("G"));
    for (TCard* card : c) g->AddCard(card);
    TCard* outsider = f.Cards().AddNewCard(QStringLiteral("X"));
    // The first, a middle one and the last go; a card not in the group and none change nothing.
    g->RemoveCards({c[0], c[2], c[4], outsider, nullptr});
    EXPECT_EQ(g->Members(), QStringList({c[1]->UID(), c[3]->UID()}));
    QStringList written;
    for (const XmlElement* e = g->XMLtag()->firstChild(); e; e = e->nextSibling()) written << GetTagAttr(e, "UID");
    EXPECT_EQ(written, g->Members());
    EXPECT_FALSE(g->ContainsCard(c[2]));
    EXPECT_TRUE(g->ContainsCard(c[3]));
    g->RemoveCards({});
    EXPECT_EQ(g->Count(), 2);
}

TEST(CardModel, SortingByEachKey)
{
    tCardFile f;
    struct Row {
        const char* title;
        const char* created;
        const char* modified;
        int icon;
    };
    const Row rows[] = {
        {"banana", "2024.01.02 10:00:00:000", "2024.05.01 10:00:00:000", 10},
        {"Apple", "2024.01.03 10:00:00:000", "2024.03.01 10:00:00:000", 2},
        {"cherry", "2024.01.01 10:00:00:000", "2024.04.01 10:00:00:000", -1},
        {"apple", "2024.01.01 09:00:00:000", "2024.02.01 10:00:00:000", 2},
    };
    for (const auto& r : rows) {
        TCard* c = f.Cards().AddNewCard(QString::fromUtf8(r.title));
        c->setCreatedAt(QString::fromUtf8(r.created));
        c->setModifiedAt(QString::fromUtf8(r.modified));
        c->setIconID(r.icon);
    }
    auto order = [&] {
        std::string s;
        for (int i = 0; i < f.Cards().CardsCount(); ++i) s += f.Cards().GetCard(i)->Title().toStdString() + " ";
        return s;
    };
    struct Case {
        SortKey by;
        int order;
        const char* expected;
    };
    const Case cases[] = {
        {SortKey::Title, 0, "apple Apple banana cherry "},  // ties on title broken by created
        {SortKey::Title, 1, "cherry banana Apple apple "},
        {SortKey::Title, 2, "apple Apple banana cherry "},  // only 1 means descending
        {SortKey::Created, 0, "apple cherry banana Apple "},
        {SortKey::Modified, 0, "apple Apple cherry banana "},
        {SortKey::Icon, 0, "cherry banana apple Apple "},  // "-1" < "10" < "2": icons sort as text
    };
    for (const auto& c : cases) {
        f.Cards().setSortOrder(c.order);
        f.Cards().setSortBy(c.by);
        EXPECT_EQ(order(), c.expected) << int(c.by) << "/" << c.order;
    }
    const std::string before = order();
    f.Cards().setSortBy(SortKey::None);  // no sorting at all
    EXPECT_EQ(order(), before);
}

TEST(CardModel, CleanUpKeepsOnlyTheBackground)
{
    struct Case {
        const char* attrsIn;
        const char* expected;
    };
    const Case cases[] = {
        {"backstyle=\"center\" backcolor=\"clWhite\" backimg=\"AAAA\"",
         "backstyle=center backcolor=clWhite backimg=AAAA"},
        {"backstyle=\"color\" backcolor=\"clNone\"", ""},
        {"leftmargin=\"5\" backcolor=\"clRed\" zoom=\"100\"", "backstyle=color backcolor=clRed"},
        {"backcolor=\"clRed\" backstyle=\"color\"", "backstyle=color backcolor=clRed"},
        {"backimg=\"\" backstyle=\"tile\" backimg=\"BB\"", "backstyle=tile backimg=BB"},
        {"BackColor=\"clRed\"", ""},  // names compare exactly here
    };
    for (const auto& c : cases) {
        tCardFile f;
        const std::string xml =
            std::string(
                "<quiddex version=\"4\" subversion=\"01\"><cards><card UID=\"c1\"><style a=\"1\" b=\"2\"><x /></style><document ") +
            c.attrsIn + "><text>t</text></document></card></cards><groups /><default_group /></quiddex>";
        ASSERT_TRUE(loadText(f, xml.c_str())) << xml;
        f.UpdateSubversion();
        const TCard* card = f.Cards().GetCard(0);
        EXPECT_EQ(attrs(card->GetDocumentTag()), c.expected) << c.attrsIn;
        EXPECT_EQ(card->XMLtag()->findChild("style")->firstAttribute(), nullptr);
        EXPECT_EQ(card->XMLtag()->findChild("style")->childCount(), 1);
        EXPECT_EQ(f.XMLRoot()->findChild("default_group"), nullptr);
        EXPECT_EQ(attrs(f.XMLRoot()), "version=4 subversion=02");
    }
}

TEST(CardModel, SavingAnUpToDateDocumentChangesNoCard)
{
    tCardFile f;
    const char* xml =
        "<quiddex subversion=\"02\" version=\"4\"><cards><card UID=\"c1\"><document backstyle=\"color\" zoom=\"1\" /></card></cards><groups /></quiddex>";
    ASSERT_TRUE(loadText(f, xml));
    const QByteArray out = saved(f);
    EXPECT_TRUE(out.contains("<document backstyle=\"color\" zoom=\"1\" />"));
    EXPECT_TRUE(out.contains("<quiddex subversion=\"02\" version=\"4\">"));

    tCardFile old;
    ASSERT_TRUE(loadText(old, "<quiddex version=\"4\"><cards /><groups /></quiddex>"));
    EXPECT_TRUE(saved(old).contains("<quiddex version=\"4\" subversion=\"02\">"));
}

TEST(CardModel, ReorderingGroupElementsByTitle)
{
    tCardFile f;
    for (const char* t : {"A", "B", "C"}) f.Groups().AddNewGroup(QString::fromUtf8(t));
    f.XMLGroups()->appendChild("group");  // no title: never matches
    f.Groups().ReaarangeXMLByStrings({"B", "A", "missing", ""});
    std::string order;
    for (auto* g = f.XMLGroups()->firstChild(); g; g = g->nextSibling())
        order += GetTagAttr(g, "title").toStdString() + ".";
    EXPECT_EQ(order, "B.A.C..");
    EXPECT_EQ(f.Groups().GetGroup(0)->Title(), "A");  // the list itself keeps its order
}

TEST(CardModel, ViewListNeverOwnsCards)
{
    tCardFile f;
    TCard* a = f.Cards().AddNewCard(QStringLiteral("A"));
    {
        TCards view(f.XMLCards(), false);
        view.AddCard(a);
        EXPECT_EQ(view.GetCardIndex(a), 0);
        view.DeleteCard(a);
        view.AddCard(a);
    }
    EXPECT_EQ(f.Cards().CardsCount(), 1);
    EXPECT_EQ(f.XMLCards()->childCount(), 1);
    EXPECT_EQ(a->Title(), "A");
}
