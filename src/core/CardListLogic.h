#pragma once

// The rules of the card list that need no window: the title filter, the group test, the
// displayed list with its sort order, type-ahead matching and the status bar texts.

#include "core/SortKey.h"

#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qdx {

class TCard;
class TCards;
class tCardFile;
class tCardGroup;

// Upper-casing for the title filter: the same locale-aware function for the filter text and
// for every title.
QString FilterUpper(const QString& text);

struct TitleFilter {
    QString upper;  // the filter text, already upper-cased with FilterUpper
    bool wholeWords = false;
    bool fromStart = false;
};

// upperTitle is the card's title upper-cased with FilterUpper.
bool PassesTitleFilter(const QString& upperTitle, const TitleFilter& filter);

// Which cards a tab lets through: every card, the cards of no group, or one group's cards.
struct GroupFilter {
    enum class Kind { All, Ungrouped, Group };
    Kind kind = Kind::All;
    const tCardGroup* group = nullptr;

    // The special captions are exact; any other caption names a group (letter case ignored).
    static GroupFilter ForTab(const tCardFile& file, const QString& caption);
};

bool PassesGroupFilter(const tCardFile& file, const TCard* card, const GroupFilter& filter);

// Type-ahead: the first row from start on whose caption begins with text, comparing with
// a-z upper-cased only; -1 when none. Without wrap the search stops at the last row.
int TypeAheadFind(int rowCount, const std::function<QString(int)>& caption, int start, const QString& text, bool wrap);

// The five status bar panels.
std::array<QString, 5> StatusTexts(int total, int filtered, int selected, const TCard* card);

// The displayed list: references to the cards of the open file that pass the current tab and
// filter, in the chosen order. Sort keys are kept per card and refreshed only when the card's
// title, stamps or icon change; a rank over the whole file per sort key turns every later
// sort into an integer sort.
class DisplayedList {
public:
    explicit DisplayedList(tCardFile& file);
    ~DisplayedList();
    DisplayedList(const DisplayedList&) = delete;
    DisplayedList& operator=(const DisplayedList&) = delete;

    int Count() const { return int(m_rows.size()); }
    TCard* Card(int index) const
    {
        return index >= 0 && size_t(index) < m_rows.size() ? m_rows[size_t(index)] : nullptr;
    }
    int IndexOf(const TCard* card) const;

    SortKey SortBy() const { return m_sortBy; }
    int SortOrder() const { return m_sortOrder; }
    void setSortOrder(int order) { m_sortOrder = order; }
    // Stores the key and sorts at once.
    void setSortBy(SortKey key);
    void Sort();

    // Empties the list and refills it from the file, in the file's order, then sorts.
    void Rebuild(const GroupFilter& group, const TitleFilter& filter);
    // Forgets every cached key (the file was replaced).
    void Reset();

private:
    // What a card was keyed from, and its keys: 0 title, 1 created, 2 modified, 3 icon.
    // They sit in one flat table; each card remembers its slot, and the slot remembers its card.
    // What a keystroke reads sits at the front, so a rebuild touches little of each entry.
    struct Keys {
        const TCard* card = nullptr;
        quint32 version = 0;  // the card's ListKeyVersion when keyed
        int icon = -1;
        QString upperTitle;
        // Position in the whole file per sort key, valid while its generation is current.
        std::array<int, 4> rank{};
        std::array<int, 4> rankGeneration{-1, -1, -1, -1};
        QString title, created, modified;
        std::array<qint64, 2> stampNumber{-1, -1};  // created, modified; -1: not in stored form
        std::array<std::optional<QCollatorSortKey>, 4> sortKeys;
    };
    Keys& keysOf(const TCard* card);
    const QCollatorSortKey& key(Keys& k, int which);
    void rankFile();
    bool sorted() const { return IsSortKey(m_sortBy); }
    bool ranked(const Keys& k) const
    {
        return k.rankGeneration[size_t(m_sortBy)] == m_rankGeneration[size_t(m_sortBy)];
    }
    // Places each card of cards (keyed, ranked under the current key) at its rank.
    void placeByRank(const std::vector<TCard*>& cards);
    // Makes the cards placed by rank the displayed list, in the sort order.
    void takePlaced();

    tCardFile& m_file;
    std::vector<TCard*> m_rows;
    // Scratch kept between calls: a keystroke allocates nothing of the list's size.
    std::vector<TCard*> m_byRank;
    std::vector<TCard*> m_pending;
    std::unique_ptr<class QCollator> m_collator;
    std::vector<Keys> m_keys;
    SortKey m_sortBy = SortKey::Title;
    int m_sortOrder = 0;
    std::array<int, 4> m_rankGeneration{};
    std::array<size_t, 4> m_rankedCount{};  // cards in the file when it was last ranked
};

}  // namespace qdx
