#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "richtext/CardLinks.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace qdx;

namespace {

void setBody(TCard* card, const QByteArray& children)
{
    XmlDocument parsed;
    const QByteArray xml = "<?xml version=\"1.0\"?>\r\n<document>" + children + "</document>";
    ASSERT_TRUE(parsed.loadFromBuffer(xml).ok()) << children.constData();
    XmlElement* tag = card->XMLtag();
    if (XmlElement* old = tag->findChild("document")) tag->removeChild(old);
    tag->appendChild("document")->copyContentFrom(*parsed.documentElement());
}

TCard* add(tCardFile& f, const QString& title, const QByteArray& body)
{
    TCard* c = f.Cards().AddNewCard(title);
    setBody(c, body);
    return c;
}

QString titles(const std::vector<TCard*>& cards)
{
    QStringList t;
    for (const TCard* c : cards) t << c->Title();
    return t.join(u',');
}

// What a person clicking through the cards would find: every body loaded as the editor loads
// it, its links taken from the document, each `card:` link resolved as a click resolves it.
void expectAgreesWithBruteForce(const tCardFile& f, CardLinkIndex& index, const char* when)
{
    std::vector<QSet<QString>> clickable;
    RichDocument body;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) {
        body.loadFromCard(f.Cards().GetCard(i)->XMLtag());
        QSet<QString> goesTo;
        for (const BodyLink& l : LinksOf(body))
            if (ClickAction(l.target) == LinkAction::GoToCard) goesTo.insert(ClickArgument(l.target));
        clickable.push_back(goesTo);
    }
    for (int i = 0; i < f.Cards().CardsCount(); ++i) {
        const TCard& target = *f.Cards().GetCard(i);
        std::vector<TCard*> expected;
        for (int j = 0; j < f.Cards().CardsCount(); ++j)
            if (j != i && clickable[size_t(j)].contains(target.Title())) expected.push_back(f.Cards().GetCard(j));
        ASSERT_EQ(titles(index.linksTo(target)), titles(expected)) << when << ": links to " << i;
    }
}

// A generated card file whose bodies link to each other in every shape a body holds a link:
// runs, tabs, pictures, table cells (nested too), near misses of the prefix and titles that
// differ only in letter case or a blank, shared titles, and titles no card has.
struct Generated {
    std::mt19937 rng;
    QStringList titles;
    explicit Generated(unsigned seed) : rng(seed)
    {
        titles = {QStringLiteral("Alpha"),     QStringLiteral("alpha"),      QStringLiteral("Beta"),
                  QStringLiteral("Gamma Ray"), QStringLiteral("Delta & Co"), QStringLiteral("Ünïcode"),
                  QStringLiteral("Eta"),       QStringLiteral("Theta"),      QStringLiteral("Iota <x>")};
    }
    int below(int n) { return int(rng() % unsigned(n)); }
    QByteArray escaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }
    QByteArray target()
    {
        const QString title = below(8) == 0 ? QStringLiteral("Nobody") : titles[below(int(titles.size()))];
        switch (below(10)) {
        case 0: return "Card:" + escaped(title);  // a click hands this to the desktop
        case 1: return "card:" + escaped(title) + " ";
        case 2: return "https://example.org/" + escaped(title);
        case 3: return " card:" + escaped(title);
        default: return "card:" + escaped(title);
        }
    }
    QByteArray run()
    {
        switch (below(9)) {
        case 0: return "<tab tag=\"" + target() + "\" br=\"0\"/>";
        case 1: return "<text tag=\"" + target() + "\" br=\"0\"></text>";  // empty: no item
        case 2: return "<TEXT TAG=\"" + target() + "\" br=\"0\">shout</TEXT>";
        case 3: return "<text br=\"0\">plain words</text>";
        default: return "<text tag=\"" + target() + "\" br=\"0\">link " + QByteArray::number(below(100)) + "</text>";
        }
    }
    QByteArray paragraph()
    {
        QByteArray p = "<text para=\"0\">start</text>";
        for (int i = below(4); i > 0; --i) p += run();
        return p;
    }
    QByteArray table(int depth)
    {
        QByteArray t = "<table cols=\"2\">";
        for (int r = 0; r < 2; ++r) {
            t += "<row>";
            for (int c = 0; c < 2; ++c)
                t +=
                    "<cell>" + paragraph() + (depth < 2 && below(6) == 0 ? table(depth + 1) : QByteArray()) + "</cell>";
            t += "</row>";
        }
        return t + "</table>";
    }
    QByteArray body()
    {
        QByteArray b;
        for (int i = 1 + below(4); i > 0; --i) b += paragraph();
        if (below(5) == 0) b += table(0);
        if (below(8) == 0) b += "<picture format=\"png\" tag=\"" + target() + "\">iVBORw0KGgo=</picture>";
        return b;
    }
    void fill(tCardFile& f, int n)
    {
        for (int i = 0; i < n; ++i) add(f, titles[below(int(titles.size()))], body());
    }
};

}  // namespace

TEST(CardLinkIndex, AgreesWithLoadingEveryBodyOnGeneratedFiles)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        tCardFile f;
        Generated g(seed);
        g.fill(f, 60);
        CardLinkIndex index(f);
        // Built in small steps, as the window builds it.
        while (!index.step(7)) {
        }
        EXPECT_TRUE(index.complete());
        expectAgreesWithBruteForce(f, index, qPrintable(QStringLiteral("seed %1").arg(seed)));
    }
}

TEST(CardLinkIndex, ALargeFileBuiltOnSeveralThreadsAgreesWithOne)
{
    tCardFile f;
    Generated g(9);
    g.fill(f, 25000);
    CardLinkIndex serial(f), parallel(f);
    serial.finish(1);
    parallel.finish(4);
    for (QString title : g.titles + QStringList{QStringLiteral("Nobody")}) {
        EXPECT_EQ(titles(parallel.linksToTitle(title)), titles(serial.linksToTitle(title))) << title.toStdString();
        EXPECT_FALSE(serial.linksToTitle(title).empty());
    }
}

TEST(CardLinkIndex, StaysCurrentThroughEdits)
{
    tCardFile f;
    Generated g(11);
    g.fill(f, 40);
    CardLinkIndex index(f);
    index.finish();

    // A body rewritten, then told of.
    for (int i = 0; i < 10; ++i) {
        TCard* c = f.Cards().GetCard(g.below(f.Cards().CardsCount()));
        setBody(c, g.body());
        index.updateCard(c);
    }
    expectAgreesWithBruteForce(f, index, "bodies changed");

    // Renamed cards: a link names a title, so the renamed card loses its links and the card
    // now holding the title gains them, without telling the index.
    f.Cards().GetCard(3)->setTitle(QStringLiteral("Beta"));
    f.Cards().GetCard(4)->setTitle(QStringLiteral("Renamed"));
    expectAgreesWithBruteForce(f, index, "renamed");

    // Cards added at the end, not told of.
    g.fill(f, 5);
    expectAgreesWithBruteForce(f, index, "added");

    // Deleted: the owner starts the index again.
    f.Cards().DeleteCard(f.Cards().GetCard(0));
    f.Cards().DeleteCard(f.Cards().GetCard(10));
    index.restart();
    expectAgreesWithBruteForce(f, index, "deleted");
}

TEST(CardLinkIndex, LinksTypedInTheEditorCountBeforeTheyAreWrittenBack)
{
    tCardFile f;
    TCard* a = add(f, QStringLiteral("A"), "<text para=\"0\">nothing yet</text>");
    TCard* b = add(f, QStringLiteral("B"), "<text para=\"0\">x</text>");
    TCard* c = add(f, QStringLiteral("C"), "<text para=\"0\" tag=\"card:B\">see B</text>");
    CardLinkIndex index(f);
    EXPECT_EQ(titles(index.linksTo(*b)), QStringLiteral("C"));

    // The file order is kept whatever order the cards were told in.
    index.setLinks(a, {QStringLiteral("B"), QStringLiteral("B")});
    EXPECT_EQ(titles(index.linksTo(*b)), QStringLiteral("A,C"));
    index.setLinks(c, {});
    EXPECT_EQ(titles(index.linksTo(*b)), QStringLiteral("A"));
    // A card's own link to itself is no link to it from elsewhere.
    index.setLinks(b, {QStringLiteral("B")});
    EXPECT_EQ(titles(index.linksTo(*b)), QStringLiteral("A"));
    EXPECT_EQ(titles(index.linksToTitle(QStringLiteral("B"))), QStringLiteral("A,B"));
}

TEST(CardLinks, TitlesComeOnceEachInTheirFirstOrder)
{
    tCardFile f;
    QByteArray body;
    QStringList expected;
    // More than a handful, each named three times, and one that is only text.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20; ++i) {
            body += "<text br=\"0\" tag=\"card:T" + QByteArray::number(i) + "\">t</text>";
            if (round == 0) expected << QStringLiteral("T%1").arg(i);
        }
    body += "<text br=\"0\">card:T99</text>";
    TCard* c = add(f, QStringLiteral("Hub"), body);
    EXPECT_EQ(CardLinkTitles(c->XMLtag()), expected);
}

TEST(CardLinks, RetargetChangesExactlyTheLinksToTheOldTitle)
{
    tCardFile f;
    TCard* c = add(f, QStringLiteral("Source"),
                   "<text para=\"0\" tag=\"card:Old\">card:Old</text>"
                   "<text br=\"0\"> or </text>"
                   "<text br=\"0\" tag=\"card:Old\">see the old card</text>"
                   "<text br=\"0\" tag=\"Card:Old\">Card:Old</text>"
                   "<text br=\"0\" tag=\"card:Older\">card:Older</text>"
                   "<text br=\"0\" tag=\"card:old\">card:old</text>"
                   "<table cols=\"1\"><row><cell><tab tag=\"card:Old\"/></cell></row></table>");
    EXPECT_EQ(RetargetCardLinks(c->XMLtag(), QStringLiteral("Old"), QStringLiteral("New & Co")), 3);
    RichDocument body;
    body.loadFromCard(c->XMLtag());
    QStringList got;
    for (const BodyLink& l : LinksOf(body)) got << l.text + u'=' + l.target;
    EXPECT_EQ(got, (QStringList{QStringLiteral("card:New & Co=card:New & Co"),
                                QStringLiteral("see the old card=card:New & Co"), QStringLiteral("Card:Old=Card:Old"),
                                QStringLiteral("card:Older=card:Older"), QStringLiteral("card:old=card:old"),
                                QStringLiteral("\t=card:New & Co")}));
    EXPECT_EQ(RetargetCardLinks(c->XMLtag(), QStringLiteral("Missing"), QStringLiteral("Other")), 0);
}
