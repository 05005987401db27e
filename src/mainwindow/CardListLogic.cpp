/*
 * Decides which cards the list shows and in what order, and supplies the type-ahead search and
 * status bar texts. Rebuild walks the file's cards through the group filter and the title filter,
 * then sortAndFill orders the survivors and refills the view. Collation is costly, so each card
 * has cached Keys, and rankFile turns the order of the whole file into integer ranks that later
 * filtering reuses. A generation number per sort tells valid ranks from stale ones. Entries point
 * into m_keys, so the map must not be cleared while they are in use.
 */
#include "CardListLogic.h"

#include "CardModel.h"
#include "Helpers.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace qdx {

namespace {

const QString kAllTab = QStringLiteral("all");
const QString kUngroupedTab = QStringLiteral("ungrouped");
const QString kNewTab = QStringLiteral("new...");

// The card texts are implicitly shared with what was cached, so most checks end at the pointer.
bool Same(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Folds a to z only; any other letter, such as an accented one, has to match exactly in the
// type-ahead search.
QChar AsciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

// The two keys of each sort: first key, tie-break.
constexpr int kKeyPairs[4][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};

}  // namespace

// PassesTitleFilter compares case-sensitively, so the title and the filter text must both have
// gone through this same folding.
QString FilterUpper(const QString& text) { return QLocale().toUpper(text); }

bool PassesTitleFilter(const QString& upperTitle, const TitleFilter& filter)
{
    if (filter.upper.isEmpty()) return true;
    // p is a 1-based position with 0 for no match. "CARD" in "MY CARD" is found at index 3, so p
    // is 4: it passes a plain filter but not one with fromStart.
    const int p = filter.wholeWords ? PosWholeWord(filter.upper, upperTitle)
                                    : int(upperTitle.indexOf(filter.upper, 0, Qt::CaseSensitive)) + 1;
    return filter.fromStart ? p == 1 : p > 0;
}

GroupFilter GroupFilter::ForTab(const tCardFile& file, const QString& caption)
{
    // The fixed captions are tested before the groups and with exact case, so they win over a
    // group of the same title. Group titles are matched without regard to case, and the first
    // match is taken.
    if (caption == kAllTab || caption == kNewTab) return {Kind::All, nullptr};
    if (caption == kUngroupedTab) return {Kind::Ungrouped, nullptr};
    const tCardGroups& groups = file.Groups();
    for (int i = 0; i < groups.Count(); ++i) {
        const tCardGroup* g = groups.GetGroup(i);
        if (g->Title().compare(caption, Qt::CaseInsensitive) == 0) return {Kind::Group, g};
    }
    // A tab whose group is gone shows nothing rather than everything.
    return {Kind::Group, nullptr};
}

bool PassesGroupFilter(const tCardFile& file, const TCard* card, const GroupFilter& filter)
{
    switch (filter.kind) {
    case GroupFilter::Kind::All: return true;
    case GroupFilter::Kind::Ungrouped: return !file.Groups().ContainsCard(card);
    // A null group, as ForTab returns for a vanished one, lets no card through.
    case GroupFilter::Kind::Group: return filter.group && filter.group->ContainsCard(card);
    }
    return false;
}

// Returns the first row whose caption begins with text, or -1. The start row itself is tested
// first, and a start outside the list counts as 0. With 5 rows, start 3 and wrap, the order is 3,
// 4, 0, 1, 2.
int TypeAheadFind(int rowCount, const std::function<QString(int)>& caption, int start,
                  const QString& text, bool wrap)
{
    if (rowCount <= 0 || text.isEmpty()) return -1;
    if (start < 0 || start >= rowCount) start = 0;
    const auto matches = [&](int row) {
        const QString c = caption(row);
        if (c.size() < text.size()) return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (AsciiUpper(c[i]) != AsciiUpper(text[i])) return false;
        return true;
    };
    int row = start;
    // The test sits at the end because row equals start on entry; meeting start again means that
    // every row has been tried.
    do {
        if (matches(row)) return row;
        ++row;
        if (row == rowCount) {
            if (!wrap) return -1;
            row = 0;
        }
    } while (row != start);
    return -1;
}

// Without a card the last two texts are empty, while the three counts are still filled in.
std::array<QString, 5> StatusTexts(int total, int filtered, int selected, const TCard* card)
{
    return {QStringLiteral("Total: %1").arg(total), QStringLiteral("Filtered: %1").arg(filtered),
            QStringLiteral("Selected: %1").arg(selected),
            card ? QStringLiteral("Created: ") + FormatStampShort(card->CreatedAt()) : QString(),
            card ? QStringLiteral("Modified: ") + FormatStampShort(card->ModifiedAt()) : QString()};
}

// ---------------------------------------------------------------------------------------
// DisplayedList

DisplayedList::DisplayedList(tCardFile& file)
    : m_file(file), m_view(std::make_unique<TCards>(file.XMLCards(), false))
{
    // Creates the collator, which must exist before the first sort key is requested.
    Reset();
}

// Defined here because destroying the unique_ptr members needs the complete types.
DisplayedList::~DisplayedList() = default;

int DisplayedList::Count() const { return m_view->CardsCount(); }

TCard* DisplayedList::Card(int index) const { return m_view->GetCard(index); }

int DisplayedList::IndexOf(const TCard* card) const { return m_view->GetCardIndex(card); }

void DisplayedList::Reset()
{
    m_view->ClearList();
    m_view->setXMLtag(m_file.XMLCards());
    // Sort keys made by one collator cannot be compared with those of another, so the cache goes
    // before the collator is replaced. The view stays empty until the next Rebuild.
    m_keys.clear();
    // The collator follows the locale in force now.
    m_collator = std::make_unique<QCollator>();
    m_collator->setCaseSensitivity(Qt::CaseInsensitive);
    for (int& g : m_rankGeneration) ++g;
}

// Returns the card's cached keys, refreshed if title, stamps or icon changed since they were
// stored. A change drops the sort keys, which key() makes again on demand, and marks the card
// unranked under every sort.
DisplayedList::Keys& DisplayedList::keysOf(const TCard* card)
{
    auto [it, added] = m_keys.try_emplace(card);
    Keys& k = it->second;
    if (!added && Same(k.title, card->Title()) && Same(k.created, card->CreatedAt()) &&
        Same(k.modified, card->ModifiedAt()) && k.icon == card->IconID())
        return k;
    k.title = card->Title();
    k.created = card->CreatedAt();
    k.modified = card->ModifiedAt();
    k.icon = card->IconID();
    k.upperTitle = FilterUpper(k.title);
    for (auto& s : k.sortKeys) s.reset();
    k.rankGeneration.fill(-1);
    return k;
}

const QCollatorSortKey& DisplayedList::key(Keys& k, int which)
{
    std::optional<QCollatorSortKey>& slot = k.sortKeys[size_t(which)];
    if (!slot) {
        const QString text = which == 0   ? k.title
                             : which == 1 ? k.created
                             : which == 2 ? k.modified
                                          : QString::number(k.icon);
        // Folding first keeps the comparison case-insensitive with every collation backend
        // (the C locale's ignores the collator's case setting).
        slot.emplace(m_collator->sortKey(text.toCaseFolded()));
    }
    return *slot;
}

// Ranks all cards of the file, not just the shown ones, so a different filter can reuse the result
// with plain integer comparisons. The pointers collected here lead into m_keys, whose elements
// must keep their addresses while further cards are added. m_sortBy must be 0 to 3, which
// sortAndFill checks.
void DisplayedList::rankFile()
{
    struct Ranked {
        const QCollatorSortKey* first;
        const QCollatorSortKey* second;
        Keys* keys;
    };
    const TCards& cards = m_file.Cards();
    const int* pair = kKeyPairs[m_sortBy];
    std::vector<Ranked> all;
    all.reserve(size_t(cards.CardsCount()));
    for (int i = 0; i < cards.CardsCount(); ++i) {
        Keys& k = keysOf(cards.GetCard(i));
        all.push_back({&key(k, pair[0]), &key(k, pair[1]), &k});
    }
    std::sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        const int r = a.first->compare(*b.first);
        return (r != 0 ? r : a.second->compare(*b.second)) < 0;
    });
    const size_t by = size_t(m_sortBy);
    // Each sort has its own generation, so ranking by one key leaves the ranks of the others
    // valid.
    const int generation = ++m_rankGeneration[by];
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].keys->rank[by] = int(i);
        all[i].keys->rankGeneration[by] = generation;
    }
}

void DisplayedList::sortAndFill(std::vector<Entry>& entries)
{
    // With a sort key outside 0 to 3 the entries keep the order in which they arrived.
    if (m_sortBy >= 0 && m_sortBy <= 3 && entries.size() > 1) {
        const size_t by = size_t(m_sortBy);
        const auto unranked = [this, by](const Entry& e) {
            return e.first->rankGeneration[by] != m_rankGeneration[by];
        };
        // One new or edited card among the entries is enough to rank the whole file again.
        if (std::any_of(entries.begin(), entries.end(), unranked)) rankFile();
        // Order 1 is descending and any other value ascending. Ranks are distinct, so descending
        // is the exact reverse, ties included.
        if (m_sortOrder == 1)
            std::sort(entries.begin(), entries.end(), [by](const Entry& a, const Entry& b) {
                return a.first->rank[by] > b.first->rank[by];
            });
        else
            std::sort(entries.begin(), entries.end(), [by](const Entry& a, const Entry& b) {
                return a.first->rank[by] < b.first->rank[by];
            });
    }
    m_view->setXMLtag(m_file.XMLCards());
    m_view->ClearList();
    for (const Entry& e : entries) m_view->AddCard(e.second);
}

void DisplayedList::setSortBy(int key)
{
    m_sortBy = key;
    Sort();
}

// Reorders the cards already shown without filtering again; a card whose new title no longer
// passes stays until Rebuild. The cards are copied out first because sortAndFill empties the view.
void DisplayedList::Sort()
{
    std::vector<Entry> entries;
    entries.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        TCard* c = Card(i);
        entries.emplace_back(&keysOf(c), c);
    }
    sortAndFill(entries);
}

void DisplayedList::Rebuild(const GroupFilter& group, const TitleFilter& filter)
{
    const TCards& cards = m_file.Cards();
    // Keys of deleted cards pile up; start afresh once they outnumber the living.
    if (m_keys.size() > size_t(cards.CardsCount()) * 2 + 1024) {
        m_keys.clear();
    }
    std::vector<Entry> entries;
    entries.reserve(size_t(cards.CardsCount()));
    for (int i = 0; i < cards.CardsCount(); ++i) {
        TCard* c = cards.GetCard(i);
        // The group test comes first, so no keys are built for cards it rejects.
        if (!PassesGroupFilter(m_file, c, group)) continue;
        Keys& k = keysOf(c);
        if (PassesTitleFilter(k.upperTitle, filter)) entries.emplace_back(&k, c);
    }
    sortAndFill(entries);
}

}  // namespace qdx
