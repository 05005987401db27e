#include "core/CardModel.h"
#include "core/Container.h"
#include "core/XmlTree.h"
#include "richtext/CardSearch.h"
#include "richtext/RichDocument.h"

#include <QTemporaryDir>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// A body given as the children of its `document` element.
void setBody(TCard* card, const char* children)
{
    XmlDocument parsed;
    const QByteArray xml = QByteArray("<?xml version=\"1.0\"?>\r\n<document>") + children + "</document>";
    EXPECT_TRUE(parsed.loadFromBuffer(xml).ok()) << children;
    XmlElement* d = card->XMLtag()->appendChild("document");
    d->copyContentFrom(*parsed.documentElement());
}

TCard* add(tCardFile& f, const char* title, const char* body, const char* created = "2026.03.10 12:00:00:000")
{
    TCard* c = f.Cards().AddNewCard(QString::fromUtf8(title));
    c->setCreatedAt(QString::fromLatin1(created));
    setBody(c, body);
    return c;
}

// Every match the editor's own search finds from the top, as the matched texts.
QStringList editorMatches(const TCard* card, const QString& term, bool matchCase, bool wholeWords)
{
    RichDocument doc;
    doc.loadFromCard(card->XMLtag());
    SearchOptions o;
    o.matchCase = matchCase;
    o.wholeWords = wholeWords;
    QStringList out;
    int from = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const SearchResult r = doc.find(term, from, o);
        if (!r.found) break;
        QTextCursor c(doc.textDocument());
        c.setPosition(r.start);
        c.setPosition(r.end, QTextCursor::KeepAnchor);
        // The editor keeps a no-break space in its text; its search reads it as a blank.
        out << c.selectedText().replace(QChar::Nbsp, QLatin1Char(' '));
        from = r.end;
    }
    return out;
}

QStringList ourMatches(const TCard* card, const QString& term, bool matchCase, bool wholeWords)
{
    const QString body = SearchableBodyText(card->XMLtag());
    QStringList out;
    qsizetype from = 0;
    for (;;) {
        const TextMatch m = FindInBody(body, term, from, matchCase, wholeWords);
        if (!m.found()) break;
        out << body.mid(m.start, m.length);
        from = m.start + m.length;
    }
    return out;
}

QStringList titlesOf(const std::vector<TCard*>& cards)
{
    QStringList out;
    for (const TCard* c : cards) out << c->Title();
    return out;
}

QStringList search(const tCardFile& f, const QString& query, const CardSearchOptions& o = {})
{
    const CardMatcher m(query, o);
    return titlesOf(*SearchCards(f, m));
}

}  // namespace

TEST(CardSearch, TermsSplitIntoIncludingExcludedAndRequired)
{
    struct Case {
        const char* query;
        QStringList including, excluded, required;
    } cases[] = {
        {R"(apple -pie +"green tea")", {"apple", "green tea"}, {"pie"}, {"green tea"}},
        {R"("a b" A a)", {"a b", "A"}, {}, {}},
        {"-only -excluded", {}, {"only", "excluded"}, {}},
        {"  ", {}, {}, {}},
        // A lone sign is no term: a required nothing would drop every card.
        {"x + -", {"x"}, {}, {}},
    };
    for (const Case& c : cases) {
        const SearchTerms t = ParseSearchTerms(QString::fromUtf8(c.query));
        EXPECT_EQ(t.including, c.including) << c.query;
        EXPECT_EQ(t.excluded, c.excluded) << c.query;
        EXPECT_EQ(t.required, c.required) << c.query;
    }
}

// The body search must say what the editor's search says on the same card.
TEST(CardSearch, BodySearchAgreesWithTheEditor)
{
    struct Case {
        const char* body;
        const char* term;
        bool matchCase, wholeWords;
    } cases[] = {
        {R"(<text>An apple a day</text>)", "apple", false, false},
        {R"(<text>An Apple a day</text>)", "apple", true, false},
        // a phrase over two runs of one paragraph, but not over two paragraphs
        {R"(<text>green</text><text br="0"> tea</text>)", "green tea", false, false},
        {R"(<text>green</text><text> tea</text>)", "green tea", false, false},
        {R"(<text>green</text><text>tea</text>)", "greentea", false, false},
        // whole words at item, paragraph, tab and cell boundaries
        {R"(<text>apple</text><text br="0">pie</text>)", "apple", false, true},
        {R"(<text>apple</text><text>pie</text>)", "apple", false, true},
        {R"(<text>apple</text><tab br="0"/><text br="0">pie</text>)", "pie", false, true},
        // the letter after the match is the body's last one
        {R"(<text>apples</text>)", "apple", false, true},
        {R"(<text>x</text><table cols="2"><row><cell><text>apple</text></cell><cell><text>pie</text></cell></row></table><text>applepie</text>)",
         "apple", false, true},
        {R"(<table cols="2"><row><cell><text>app</text></cell><cell><text>le</text></cell></row></table>)", "apple",
         false, false},
        // accented letters, in any case
        {R"(<text>L'ÉTÉ est là; été</text>)", "été", false, false},
        {R"(<text>L'ÉTÉ est là; été</text>)", "été", true, true},
        {R"(<text>Straße STRASSE</text>)", "straße", false, false},
        {R"(<text>ΣΊΣΥΦΟΣ</text>)", "σίσυφος", false, false},
        {R"(<text>İstanbul ISTANBUL</text>)", "istanbul", false, false},
        // U+10400 folds to U+10428: a pair of surrogates on both sides
        {"<text>\xF0\x90\x90\x80"
         "bc</text>",
         "\xF0\x90\x90\xA8"
         "BC",
         false, false},
        // a term inside a link
        {R"(<text>see </text><text br="0" tag="https://example.org">the home page</text>)", "home", false, true},
        // a no-break space stands for a blank; a line break inside a run ends the line
        {"<text>new\xC2\xA0york</text>", "new york", false, false},
        {"<text>new&#13;&#10;york</text>", "new", false, true},
        // a picture between two letters keeps them apart
        {R"(<text>ab</text><picture br="0" format="png"></picture><text br="0">cd</text>)", "abcd", false, false},
        // the editor goes on one past a rejected whole word: the next match right behind it is lost
        {R"(<text>xa-a-</text>)", "a-", false, true},
        {R"(<text>aaa aa aaaa</text>)", "aa", false, true},
        {R"(<text>aaa aa aaaa</text>)", "aa", false, false},
    };
    for (const Case& c : cases) {
        tCardFile f;
        TCard* card = add(f, "t", c.body);
        const QString term = QString::fromUtf8(c.term);
        const QStringList editor = editorMatches(card, term, c.matchCase, c.wholeWords);
        EXPECT_EQ(ourMatches(card, term, c.matchCase, c.wholeWords), editor)
            << c.body << " / " << c.term << " case " << c.matchCase << " words " << c.wholeWords;
        // The matcher, which folds case its own way for speed, says the same of the card.
        CardSearchOptions o;
        o.includeTitles = false;
        o.matchCase = c.matchCase;
        o.wholeWords = c.wholeWords;
        EXPECT_EQ(CardMatcher(QLatin1Char('"') + term + QLatin1Char('"'), o).matches(*card), !editor.isEmpty())
            << c.body << " / " << c.term;
    }
    // The table is not vacuous: some cases find something, some nothing.
    tCardFile f;
    EXPECT_EQ(ourMatches(add(f, "t", R"(<text>xa-a-</text>)"), "a-", false, true), QStringList());
    EXPECT_EQ(ourMatches(add(f, "t", R"(<text>L'ÉTÉ est là; été</text>)"), "été", false, false),
              QStringList({"ÉTÉ", "été"}));
    // Only case folding makes the two sides of the row outside the BMP meet.
    const QString capital = QString::fromUcs4(U"\U00010400bc"), small = QString::fromUcs4(U"\U00010428BC");
    TCard* deseret = add(f, "t", QByteArray("<text>" + capital.toUtf8() + "</text>").constData());
    EXPECT_EQ(ourMatches(deseret, small, false, false), QStringList{capital});
    EXPECT_EQ(ourMatches(deseret, small, true, false), QStringList());
}

TEST(CardSearch, QueryStepsOverCards)
{
    tCardFile f;
    add(f, "Apple pie", R"(<text>green tea and apple</text>)");
    add(f, "Tea time", R"(<text>green tea with an apple</text>)");
    add(f, "Just apple", R"(<text>apple only</text>)");
    add(f, "Green tea", R"(<text>nothing here</text>)");
    add(f, "Zoo", R"(<text>apple before zebra</text>)");
    add(f, "apple-pie", R"(<text>nothing</text>)");

    CardSearchOptions noTitles;
    noTitles.includeTitles = false;
    CardSearchOptions words;
    words.wholeWords = true;
    CardSearchOptions exact;
    exact.matchCase = true;
    struct Case {
        const char* query;
        CardSearchOptions options;
        QStringList expected;
    } cases[] = {
        // apple or green tea, not pie (the title counts), and green tea somewhere
        {R"(apple -pie +"green tea")", {}, {"Tea time", "Green tea"}},
        {R"(apple -pie +"green tea")", noTitles, {"Apple pie", "Tea time"}},
        // required in the body only still keeps the card
        {R"(+"green tea")", {}, {"Apple pie", "Tea time", "Green tea"}},
        {"+zebra +apple", {}, {"Zoo"}},
        // only excluded terms: every card without them
        {"-apple", {}, {"Green tea"}},
        {"", {}, {"Apple pie", "Tea time", "Just apple", "Green tea", "Zoo", "apple-pie"}},
        // titles: whole words stand between blanks; match case compares exactly
        {"pie", words, {"Apple pie"}},
        {"Apple", exact, {"Apple pie"}},
        {"APPLE", {}, {"Apple pie", "Tea time", "Just apple", "Zoo", "apple-pie"}},
    };
    for (const Case& c : cases) EXPECT_EQ(search(f, QString::fromUtf8(c.query), c.options), c.expected) << c.query;
}

TEST(CardSearch, DayRangesIncludeWholeDays)
{
    tCardFile f;
    add(f, "before", "", "2026.03.09 23:59:59:999");
    add(f, "first", "", "2026.03.10 00:00:00:000");
    add(f, "no millis", "", "2026.03.10 00:00:00");
    add(f, "last", "", "2026.03.10 23:59:59:999");
    add(f, "after", "", "2026.03.11 00:00:00:000");
    CardSearchOptions o;
    o.created = DayRange{QDate(2026, 3, 10), QDate(2026, 3, 10)};
    EXPECT_EQ(search(f, "", o), QStringList({"first", "no millis", "last"}));
    o.created = DayRange{QDate(), QDate(2026, 3, 9)};
    EXPECT_EQ(search(f, "", o), QStringList({"before"}));
    o.created.reset();
    o.modified = DayRange{QDate(2026, 3, 11), QDate()};
    for (int i = 0; i < f.Cards().CardsCount(); ++i)
        f.Cards().GetCard(i)->setModifiedAt(f.Cards().GetCard(i)->CreatedAt());
    EXPECT_EQ(search(f, "", o), QStringList({"after"}));
    // Edited since: the modification stamp counts, not the creation stamp.
    f.Cards().GetCard(0)->setModifiedAt(QStringLiteral("2026.03.12 08:00:00:000"));
    f.Cards().GetCard(4)->setModifiedAt(QStringLiteral("2026.03.10 08:00:00:000"));
    EXPECT_EQ(search(f, "", o), QStringList({"before"}));
}

TEST(CardSearch, RegularExpressions)
{
    tCardFile f;
    add(f, "a", R"(<text>order 1234 shipped</text>)");
    add(f, "b", R"(<text>order</text><text>1234</text>)");
    add(f, "c", R"(<text>ORDER 12</text>)");
    CardSearchOptions o;
    o.regex = true;
    EXPECT_EQ(search(f, R"("order \d+")", o), QStringList({"a", "c"}));
    o.matchCase = true;
    EXPECT_EQ(search(f, R"("order \d+")", o), QStringList({"a"}));
    o.matchCase = false;
    o.wholeWords = true;
    EXPECT_EQ(search(f, R"(\d{2})", o), QStringList({"c"}));

    const CardMatcher bad(QStringLiteral("(unclosed"), o);
    EXPECT_FALSE(bad.error().isEmpty());
    EXPECT_TRUE(titlesOf(*SearchCards(f, bad)).isEmpty());
}

TEST(CardSearch, MatchesInBodyAndCancel)
{
    tCardFile f;
    TCard* c = add(f, "t", R"(<text>tea, green tea</text><text>Tea</text>)");
    const CardMatcher m(QStringLiteral(R"(tea "green tea" -x)"), {});
    const QString body = SearchableBodyText(c->XMLtag());
    QStringList found;
    for (const TextMatch& t : m.matchesIn(body)) found << body.mid(t.start, t.length);
    EXPECT_EQ(found, QStringList({"tea", "green tea", "tea", "Tea"}));

    for (int i = 0; i < 600; ++i) add(f, "more", "");
    int asked = 0;
    const auto cancelled = SearchCards(f, m, [&](int done) {
        ++asked;
        return done < 256;
    });
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_EQ(asked, 2);
}

TEST(CardSearch, AFileAsOpenedIsSearchedAsParsedAndStaysAsRead)
{
    tCardFile f;
    add(f, "Green", R"(<text>tea, green tea</text><tab/><text>&amp; more</text>)");
    add(f, "Table", R"(<table cols="1"><row><cell><text>green tea in a cell</text></cell></row></table>)");
    add(f, "Plain", R"(<text>coffee</text>)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.qdxx"));
    ASSERT_TRUE(WriteContainer(f, path));
    tCardFile opened, parsed;
    for (tCardFile* into : {&opened, &parsed}) {
        ReadResult read = ReadCardFile(path, {});
        ASSERT_TRUE(read.ok()) << read.message.toStdString();
        Adopt(*into, std::move(read));
    }
    // The bodies of one copy parsed in place, as looking at them does.
    for (int i = 0; i < parsed.Cards().CardsCount(); ++i) parsed.Cards().GetCard(i)->XMLtag()->firstChild();
    ASSERT_FALSE(opened.Cards().GetCard(0)->XMLtag()->keptContent().empty());
    for (const char* query : {"\"green tea\"", "more", "coffee -tea", "cell"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(search(opened, QString::fromLatin1(query)), search(parsed, QString::fromLatin1(query)));
        EXPECT_FALSE(search(opened, QString::fromLatin1(query)).isEmpty());
    }
    for (int i = 0; i < opened.Cards().CardsCount(); ++i) {
        const XmlElement* card = opened.Cards().GetCard(i)->XMLtag();
        EXPECT_EQ(SearchableBodyText(card), SearchableBodyText(parsed.Cards().GetCard(i)->XMLtag()));
        EXPECT_FALSE(card->keptContent().empty()) << "card " << i << " was parsed by the search";
    }
}

TEST(CardSearch, GroupCriteriaCombineWithTermsAndDates)
{
    tCardFile f;
    TCard* work = add(f, "Work notes", R"(<text>tea at ten</text>)", "2026.01.05 09:00:00:000");
    TCard* both = add(f, "Shared", R"(<text>tea for two</text>)", "2026.02.05 09:00:00:000");
    TCard* home = add(f, "Home", R"(<text>coffee</text>)", "2026.03.05 09:00:00:000");
    TCard* loose = add(f, "Loose", R"(<text>tea, no group</text>)", "2026.04.05 09:00:00:000");
    tCardGroup* w = f.Groups().AddNewGroup(QStringLiteral("Work"));
    tCardGroup* h = f.Groups().AddNewGroup(QStringLiteral("Home"));
    tCardGroup* results = f.Groups().AddNewGroup(QStringLiteral("Search Results"));
    for (TCard* c : {work, both}) w->AddCard(c);
    for (TCard* c : {both, home}) h->AddCard(c);
    // Found by an earlier search.
    results->AddCard(loose);

    const auto criteria = [](QStringList in, QStringList notIn, bool noGroup) {
        CardSearchOptions o;
        o.groups = {std::move(in), std::move(notIn), noGroup};
        return o;
    };
    CardSearchOptions dated = criteria({"work"}, {}, false);
    dated.created = DayRange{QDate(2026, 2, 1), {}};
    struct Case {
        const char* what;
        const char* query;
        CardSearchOptions options;
        QStringList expected;
    } cases[] = {
        {"in a group, its name in any letter case", "", criteria({"work"}, {}, false), {"Work notes", "Shared"}},
        {"in two groups", "", criteria({"Work", "Home"}, {}, false), {"Shared"}},
        {"not in a group", "", criteria({}, {"Work"}, false), {"Home", "Loose"}},
        {"in one, not the other", "", criteria({"Home"}, {"Work"}, false), {"Home"}},
        {"in no group; the results group does not count", "", criteria({}, {}, true), {"Loose"}},
        {"with text terms", "tea", criteria({}, {"Home"}, false), {"Work notes", "Loose"}},
        {"with excluded terms", "-ten", criteria({"Work"}, {}, false), {"Shared"}},
        {"with dates", "", dated, {"Shared"}},
        {"a group the file lacks keeps every card out", "", criteria({"Garden"}, {}, false), {}},
        {"not in a group the file lacks keeps none out",
         "tea",
         criteria({}, {"Garden"}, false),
         {"Work notes", "Shared", "Loose"}},
        {"in a group and in none contradict", "", criteria({"Work"}, {}, true), {}},
    };
    for (const Case& c : cases) {
        CardMatcher m(QString::fromUtf8(c.query), c.options);
        m.bindGroups(f.Groups(), results);
        EXPECT_EQ(titlesOf(*SearchCards(f, m)), c.expected) << c.what;
    }

    CardMatcher missing(QString(), criteria({"Garden", "Work"}, {"Shed"}, false));
    missing.bindGroups(f.Groups());
    EXPECT_EQ(missing.missingGroups(), (QStringList{"Garden", "Shed"}));
    // Without the results group left out, the card found before is in a group.
    CardMatcher noGroup(QString(), criteria({}, {}, true));
    noGroup.bindGroups(f.Groups());
    EXPECT_EQ(titlesOf(*SearchCards(f, noGroup)), QStringList{});
}
