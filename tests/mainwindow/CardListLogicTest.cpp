// The card list's rules without a window: title filter, group test, sort order with cached
// keys, type-ahead matching and the status bar texts.

#include "core/CardListLogic.h"
#include "core/CardModel.h"

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

namespace qdx::test {
namespace {

struct FilterCase {
    const char* filter;
    bool wholeWords;
    bool fromStart;
    const char* title;
    bool passes;
};

TEST(CardListFilter, TitleRules)
{
    const FilterCase cases[] = {
        {"", false, false, "anything", true},
        {"", true, true, "", true},
        // Plain containment, letter case ignored.
        {"ann", false, false, "Joanna", true},
        {"ann", false, false, "ANN", true},
        {"ann", false, false, "Anne", true},
        {"ann", false, false, "Bob", false},
        // Whole words: only the blank separates words.
        {"ann", true, false, "Ann Smith", true},
        {"ann", true, false, "Mary ann", true},
        {"ann", true, false, "Ann, Mary", false},
        {"ann", true, false, "Joanna", false},
        {"ann", true, false, "Ann\tMary", false},
        {"ann", true, false, "Joanna ann", true},  // a later occurrence may stand alone
        // From the start.
        {"smith", false, true, "Smith, John", true},
        {"smith", false, true, "John Smith", false},
        {"smith", true, true, "Smith John", true},
        {"smith", true, true, "Smithers", false},
        {"smith", true, true, "Smith, John", false},
        {"smith", true, true, "Smithy Smith", false},  // the first whole word is not at 1
        // Locale upper-casing reaches beyond a-z, on both sides.
        {"müller", false, false, "MÜLLER Hans", true},
        {"ÉTÉ", false, false, "un été", true},
    };
    for (const FilterCase& c : cases) {
        const TitleFilter f{FilterUpper(QString::fromUtf8(c.filter)), c.wholeWords, c.fromStart};
        EXPECT_EQ(PassesTitleFilter(FilterUpper(QString::fromUtf8(c.title)), f), c.passes)
            << c.filter << " / " << c.title << " whole=" << c.wholeWords << " start=" << c.fromStart;
    }
}

// A file with cards a..d; groups Work {a, b} and Home {b}; c and d belong to no group.
class CardListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* t : {"a", "b", "c", "d"}) cards << file.Cards().AddNewCard(QString::fromLatin1(t));
        work = file.Groups().AddNewGroup(QStringLiteral("Work"));
        home = file.Groups().AddNewGroup(QStringLiteral("Home"));
        work->AddCard(cards[0]);
        work->AddCard(cards[1]);
        home->AddCard(cards[1]);
    }
    QStringList shown(const DisplayedList& list) const
    {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i) out << list.Card(i)->Title();
        return out;
    }
    TCard* card(int i) const { return cards[i]; }

    tCardFile file;
    QList<TCard*> cards;
    tCardGroup* work = nullptr;
    tCardGroup* home = nullptr;
};

TEST_F(CardListFileTest, GroupTestFollowsTheTab)
{
    DisplayedList list(file);
    const struct {
        const char* tab;
        QStringList expected;
    } cases[] = {
        {"all", {"a", "b", "c", "d"}},
        {"ungrouped", {"c", "d"}},
        {"Work", {"a", "b"}},
        {"HOME", {"b"}},  // tab captions are matched ignoring case
        {"Gone", {}},     // a tab without a group shows nothing
        {"new...", {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        list.Rebuild(GroupFilter::ForTab(file, QString::fromLatin1(c.tab)), {});
        EXPECT_EQ(shown(list), c.expected) << c.tab;
    }

    // A card added to any group leaves "ungrouped" at the next rebuild.
    home->AddCard(card(3));
    list.Rebuild(GroupFilter::ForTab(file, QStringLiteral("ungrouped")), {});
    EXPECT_EQ(shown(list), QStringList{"c"});
    // Groups and filter combine.
    list.Rebuild(GroupFilter::ForTab(file, QStringLiteral("Work")), {FilterUpper("B"), false, false});
    EXPECT_EQ(shown(list), QStringList{"b"});
}

TEST_F(CardListFileTest, DisplayedListOnlyRefersToTheCards)
{
    {
        DisplayedList list(file);
        list.Rebuild({}, {});
        ASSERT_EQ(list.Count(), 4);
        list.Rebuild({}, {FilterUpper("zzz"), false, false});
        EXPECT_EQ(list.Count(), 0);
        list.Rebuild({}, {});
        list.Reset();
        EXPECT_EQ(list.Count(), 0);
    }
    // Emptying and destroying the view left every card and its element in place.
    ASSERT_EQ(file.Cards().CardsCount(), 4);
    int elements = 0;
    for (XmlElement* c = file.XMLCards()->firstChild(); c; c = c->nextSibling()) ++elements;
    EXPECT_EQ(elements, 4);
    EXPECT_EQ(file.Cards().GetCard(3)->Title(), "d");
}

struct SortCard {
    const char* title;
    const char* created;
    const char* modified;
    int icon;
};

class CardListSortTest : public ::testing::Test {
protected:
    void add(const SortCard& s)
    {
        TCard* c = file.Cards().AddNewCard(QString::fromUtf8(s.title));
        c->setCreatedAt(QString::fromLatin1(s.created));
        c->setModifiedAt(QString::fromLatin1(s.modified));
        c->setIconID(s.icon);
    }
    QStringList order(SortKey sortBy, int sortOrder)
    {
        list.setSortOrder(sortOrder);
        list.setSortBy(sortBy);
        QStringList out;
        for (int i = 0; i < list.Count(); ++i) out << list.Card(i)->Title();
        return out;
    }
    tCardFile file;
    DisplayedList list{file};
};

TEST_F(CardListSortTest, KeysTieBreaksAndOrder)
{
    add({"banana", "2020.01.01 10:00:00:000", "2023.05.01 10:00:00:000", 2});
    add({"Apple", "2021.06.01 10:00:00:000", "2022.01.01 09:00:00:000", 10});
    add({"apple", "2019.03.01 10:00:00:000", "2024.01.01 09:00:00:000", -1});
    add({"Cherry", "2020.01.01 09:59:59:999", "2021.01.01 09:00:00:000", 2});
    list.Rebuild({}, {});

    const struct {
        SortKey sortBy;
        int sortOrder;
        QStringList expected;
    } cases[] = {
        // Titles ignore letter case; equal titles go by creation stamp.
        {SortKey::Title, 0, {"apple", "Apple", "banana", "Cherry"}},
        {SortKey::Title, 1, {"Cherry", "banana", "Apple", "apple"}},
        {SortKey::Title, 2, {"apple", "Apple", "banana", "Cherry"}},  // only 1 means descending
        {SortKey::Created, 0, {"apple", "Cherry", "banana", "Apple"}},
        {SortKey::Modified, 0, {"Cherry", "Apple", "banana", "apple"}},
        {SortKey::Modified, 1, {"apple", "banana", "Apple", "Cherry"}},
        // Icons compare as decimal texts: "-1" < "10" < "2"; equal icons go by title.
        {SortKey::Icon, 0, {"apple", "Apple", "banana", "Cherry"}},
        {SortKey::Icon, 1, {"Cherry", "banana", "Apple", "apple"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(c.sortBy, c.sortOrder), c.expected) << int(c.sortBy) << "/" << c.sortOrder;

    // A card added last that ties with banana on every stamp and the icon: the title puts it
    // first, not the order the cards came in.
    add({"avocado", "2020.01.01 10:00:00:000", "2023.05.01 10:00:00:000", 2});
    list.Rebuild({}, {});
    const struct {
        SortKey sortBy;
        QStringList expected;
    } ties[] = {
        {SortKey::Created, {"apple", "Cherry", "avocado", "banana", "Apple"}},
        {SortKey::Modified, {"Cherry", "Apple", "avocado", "banana", "apple"}},
        {SortKey::Icon, {"apple", "Apple", "avocado", "banana", "Cherry"}},
    };
    for (const auto& c : ties) {
        EXPECT_EQ(order(c.sortBy, 0), c.expected) << int(c.sortBy);
        QStringList descending = c.expected;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(order(c.sortBy, 1), descending) << int(c.sortBy);
    }

    // Any other key leaves the order as it stands.
    const QStringList before = order(SortKey::Modified, 0);
    EXPECT_EQ(order(SortKey(7), 0), before);
    EXPECT_EQ(order(SortKey::None, 1), before);
}

TEST_F(CardListSortTest, ChangedTitlesAndStampsAreKeyedAfresh)
{
    add({"b", "2020.01.01 00:00:00:000", "2020.01.01 00:00:00:000", 0});
    add({"c", "2021.01.01 00:00:00:000", "2021.01.01 00:00:00:000", 0});
    add({"d", "2022.01.01 00:00:00:000", "2022.01.01 00:00:00:000", 0});
    list.Rebuild({}, {});
    ASSERT_EQ(order(SortKey::Title, 0), (QStringList{"b", "c", "d"}));
    ASSERT_EQ(order(SortKey::Modified, 0), (QStringList{"b", "c", "d"}));

    file.Cards().GetCard(2)->setTitle(QStringLiteral("a"));
    file.Cards().GetCard(0)->setModifiedAt(QStringLiteral("2030.01.01 00:00:00:000"));
    EXPECT_EQ(order(SortKey::Title, 0), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(order(SortKey::Modified, 0), (QStringList{"c", "a", "b"}));

    // A card added later takes its place among the ranked ones, also in a filtered rebuild.
    add({"bb", "2019.01.01 00:00:00:000", "2025.01.01 00:00:00:000", 0});
    list.setSortBy(SortKey::Title);
    list.Rebuild({}, {FilterUpper("b"), false, false});
    EXPECT_EQ(order(SortKey::Title, 0), (QStringList{"b", "bb"}));
    list.Rebuild({}, {});
    EXPECT_EQ(order(SortKey::Title, 1), (QStringList{"c", "bb", "b", "a"}));
    // The filter sees a changed title too.
    file.Cards().GetCard(1)->setTitle(QStringLiteral("zebra"));
    list.Rebuild({}, {FilterUpper("zeb"), false, false});
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(CardListSortTest, StampsInAnotherFormSortAsText)
{
    // Stored stamps alone, then with texts of other forms among them: the order stays the
    // text order of the stamps.
    add({"w", "2021.01.01 00:00:00:000", "2020.12.31 23:59:59:999", 0});
    add({"x", "2020.01.01 00:00:00:000", "2021.01.01 00:00:00:000", 0});
    list.Rebuild({}, {});
    EXPECT_EQ(order(SortKey::Modified, 0), (QStringList{"w", "x"}));
    EXPECT_EQ(order(SortKey::Created, 1), (QStringList{"w", "x"}));

    add({"y", "2020.6.1 00:00", "abc", 0});
    add({"z", "2020.01.01 00:00:00:000", "", 0});
    list.Rebuild({}, {});
    EXPECT_EQ(order(SortKey::Modified, 0), (QStringList{"z", "w", "x", "y"}));
    // Equal creation stamps fall back on the title; "2020.6.1" sorts after "2020.01...".
    EXPECT_EQ(order(SortKey::Created, 0), (QStringList{"x", "z", "y", "w"}));
}

TEST_F(CardListSortTest, TwoListsOverOneFileKeepTheirOwnOrder)
{
    add({"b", "2022.01.01 00:00:00:000", "2020.01.01 00:00:00:000", 0});
    add({"a", "2021.01.01 00:00:00:000", "2022.01.01 00:00:00:000", 0});
    add({"c", "2020.01.01 00:00:00:000", "2021.01.01 00:00:00:000", 0});
    DisplayedList other(file);
    list.Rebuild({}, {});
    other.Rebuild({}, {});
    for (int round = 0; round < 3; ++round) {
        other.setSortBy(SortKey::Created);
        EXPECT_EQ(order(SortKey::Title, 0), (QStringList{"a", "b", "c"}));
        QStringList byCreated;
        for (int i = 0; i < other.Count(); ++i) byCreated << other.Card(i)->Title();
        EXPECT_EQ(byCreated, (QStringList{"c", "a", "b"}));
        EXPECT_EQ(order(SortKey::Modified, 0), (QStringList{"b", "c", "a"}));
        // A deleted card leaves both lists at the next rebuild.
        if (round == 1) {
            file.Cards().DeleteCard(file.Cards().GetCard(0));
            add({"b", "2022.01.01 00:00:00:000", "2020.01.01 00:00:00:000", 0});
            list.Rebuild({}, {});
            other.Rebuild({}, {});
        }
    }
}

TEST(CardListTypeAhead, MatchesPrefixesFromTheStartRow)
{
    const QStringList rows = {"alpha", "Beta", "bravo", "Ärger", "ärmel", "charlie"};
    const auto caption = [&](int r) { return rows.at(r); };
    const int n = int(rows.size());
    const struct {
        const char* text;
        int start;
        bool wrap;
        int expected;
    } cases[] = {
        {"b", 0, true, 1},      {"B", 2, true, 2},                           // from the start row on
        {"BR", 0, true, 2},     {"a", 1, true, 0},                           // wraps around
        {"a", 1, false, -1},                                                 // stops at the end
        {"alpha", 0, false, 0}, {"alphas", 0, true, -1}, {"Ä", 0, true, 3},  // only a-z are compared without case
        {"ä", 0, true, 4},      {"x", 3, true, -1},                          // back at the start row: not found
        {"c", 99, false, 5},                                                 // a start outside the rows begins at 0
        {"", 0, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeAheadFind(n, caption, c.start, QString::fromUtf8(c.text), c.wrap), c.expected)
            << c.text << " from " << c.start;
    EXPECT_EQ(TypeAheadFind(0, caption, 0, QStringLiteral("a"), true), -1);
}

TEST(CardListStatus, PanelTexts)
{
    tCardFile file;
    TCard* c = file.Cards().AddNewCard(QStringLiteral("x"));
    c->setCreatedAt(QStringLiteral("2024.02.29 23:59:58:123"));
    c->setModifiedAt(QStringLiteral("2025.01.02 03:04:05:006"));
    const auto with = StatusTexts(12, 3, 2, c);
    EXPECT_EQ(with[0], "Total: 12");
    EXPECT_EQ(with[1], "Filtered: 3");
    EXPECT_EQ(with[2], "Selected: 2");
    EXPECT_EQ(with[3], "Created: 2024.02.29 23:59");
    EXPECT_EQ(with[4], "Modified: 2025.01.02 03:04");
    const auto without = StatusTexts(0, 0, 0, nullptr);
    EXPECT_EQ(without[2], "Selected: 0");
    EXPECT_TRUE(without[3].isEmpty());
    EXPECT_TRUE(without[4].isEmpty());
}

}  // namespace
}  // namespace qdx::test
