#include "core/CardListLogic.h"

#include "core/CardModel.h"
#include "core/Helpers.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace qdx {

namespace {

const QString kAllTab = QStringLiteral("all");
const QString kUngroupedTab = QStringLiteral("ungrouped");
const QString kNewTab = QStringLiteral("new...");

QChar AsciiUpper(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c; }

// A stamp in its stored form "yyyy.mm.dd hh:nn:ss:zzz" as a number that orders the same way
// (same length, same separators, digits only differ); -1 for any other text.
qint64 StampNumber(const QString& stamp)
{
    static constexpr char kForm[] = "dddd.dd.dd dd:dd:dd:ddd";
    if (stamp.size() != qsizetype(sizeof kForm - 1)) return -1;
    qint64 n = 0;
    for (qsizetype i = 0; i < stamp.size(); ++i) {
        const char16_t c = stamp[i].unicode();
        if (kForm[i] != 'd') {
            if (c != char16_t(kForm[i])) return -1;
        } else if (c >= u'0' && c <= u'9') {
            n = n * 10 + (c - u'0');
        } else {
            return -1;
        }
    }
    return n;
}

// The two keys of each sort: first key, tie-break.
constexpr int kKeyPairs[4][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};

}  // namespace

QString FilterUpper(const QString& text) { return QLocale().toUpper(text); }

bool PassesTitleFilter(const QString& upperTitle, const TitleFilter& filter)
{
    if (filter.upper.isEmpty()) return true;
    const int p = filter.wholeWords ? PosWholeWord(filter.upper, upperTitle)
                                    : int(upperTitle.indexOf(filter.upper, 0, Qt::CaseSensitive)) + 1;
    return filter.fromStart ? p == 1 : p > 0;
}

GroupFilter GroupFilter::ForTab(const tCardFile& file, const QString& caption)
{
    if (caption == kAllTab || caption == kNewTab) return {Kind::All, nullptr};
    if (caption == kUngroupedTab) return {Kind::Ungrouped, nullptr};
    // A tab whose group is gone shows nothing rather than everything.
    return {Kind::Group, file.Groups().FindGroup(caption)};
}

bool PassesGroupFilter(const tCardFile& file, const TCard* card, const GroupFilter& filter)
{
    switch (filter.kind) {
    case GroupFilter::Kind::All: return true;
    case GroupFilter::Kind::Ungrouped: return !file.Groups().ContainsCard(card);
    case GroupFilter::Kind::Group: return filter.group && filter.group->ContainsCard(card);
    }
    return false;
}

int TypeAheadFind(int rowCount, const std::function<QString(int)>& caption, int start, const QString& text, bool wrap)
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

std::array<QString, 5> StatusTexts(int total, int filtered, int selected, const TCard* card)
{
    return {QStringLiteral("Total: %1").arg(total), QStringLiteral("Filtered: %1").arg(filtered),
            QStringLiteral("Selected: %1").arg(selected),
            card ? QStringLiteral("Created: ") + FormatStampShort(card->CreatedAt()) : QString(),
            card ? QStringLiteral("Modified: ") + FormatStampShort(card->ModifiedAt()) : QString()};
}

// ---------------------------------------------------------------------------------------
// DisplayedList

DisplayedList::DisplayedList(tCardFile& file) : m_file(file) { Reset(); }

DisplayedList::~DisplayedList() = default;

int DisplayedList::IndexOf(const TCard* card) const
{
    if (!card) return -1;
    const auto it = std::find(m_rows.begin(), m_rows.end(), card);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

void DisplayedList::Reset()
{
    m_rows.clear();
    m_keys.clear();
    // The collator follows the locale in force now.
    m_collator = std::make_unique<QCollator>();
    m_collator->setCaseSensitivity(Qt::CaseInsensitive);
    for (int& g : m_rankGeneration) ++g;
}

DisplayedList::Keys& DisplayedList::keysOf(const TCard* card)
{
    size_t slot = size_t(card->ListKeySlot());
    if (card->ListKeySlot() < 0 || slot >= m_keys.size() || m_keys[slot].card != card) {
        slot = m_keys.size();
        // Growing copies every key: grow by a quarter at a time rather than by one card (the
        // copies stay linear) or by double (a large file's keys are tens of megabytes).
        if (m_keys.size() == m_keys.capacity()) m_keys.reserve(m_keys.size() + m_keys.size() / 4 + 64);
        m_keys.emplace_back().card = card;
        card->setListKeySlot(int(slot));
    } else {
        Keys& k = m_keys[slot];
        if (k.version == card->ListKeyVersion()) return k;
    }
    Keys& k = m_keys[slot];
    k.version = card->ListKeyVersion();
    k.title = card->Title();
    k.created = card->CreatedAt();
    k.modified = card->ModifiedAt();
    k.icon = card->IconID();
    k.upperTitle = FilterUpper(k.title);
    k.stampNumber = {StampNumber(k.created), StampNumber(k.modified)};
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

void DisplayedList::rankFile()
{
    const TCards& cards = m_file.Cards();
    const int* pair = kKeyPairs[size_t(m_sortBy)];
    // Every card gets its slot first: adding slots moves the table.
    std::vector<size_t> slots;
    slots.reserve(size_t(cards.CardsCount()));
    for (int i = 0; i < cards.CardsCount(); ++i) keysOf(cards.GetCard(i));
    for (int i = 0; i < cards.CardsCount(); ++i) slots.push_back(size_t(cards.GetCard(i)->ListKeySlot()));

    // Stamps in their stored form compare as numbers, in the collator's order; one stamp in
    // another form puts that key on the collator for every card.
    bool numeric[2];
    for (int j = 0; j < 2; ++j) {
        const int which = pair[j];
        numeric[j] = (which == 1 || which == 2) && std::all_of(slots.begin(), slots.end(), [&](size_t s) {
                         return m_keys[s].stampNumber[size_t(which - 1)] >= 0;
                     });
    }
    struct Part {
        const QCollatorSortKey* text = nullptr;
        qint64 number = 0;
    };
    struct Ranked {
        Part part[2];
        size_t slot;
    };
    std::vector<Ranked> all;
    all.reserve(slots.size());
    for (const size_t slot : slots) {
        Keys& k = m_keys[slot];
        Ranked r{};
        r.slot = slot;
        for (int j = 0; j < 2; ++j) {
            if (numeric[j]) r.part[j].number = k.stampNumber[size_t(pair[j] - 1)];
            else r.part[j].text = &key(k, pair[j]);
        }
        all.push_back(r);
    }
    const auto compare = [&numeric](const Ranked& a, const Ranked& b, int j) {
        if (numeric[j]) return a.part[j].number < b.part[j].number ? -1 : a.part[j].number > b.part[j].number;
        return a.part[j].text->compare(*b.part[j].text);
    };
    std::sort(all.begin(), all.end(), [&compare](const Ranked& a, const Ranked& b) {
        const int r = compare(a, b, 0);
        return (r != 0 ? r : compare(a, b, 1)) < 0;
    });
    const size_t by = size_t(m_sortBy);
    const int generation = ++m_rankGeneration[by];
    for (size_t i = 0; i < all.size(); ++i) {
        Keys& k = m_keys[all[i].slot];
        k.rank[by] = int(i);
        k.rankGeneration[by] = generation;
    }
    m_rankedCount[by] = all.size();
}

void DisplayedList::placeByRank(const std::vector<TCard*>& cards)
{
    const size_t by = size_t(m_sortBy);
    m_byRank.assign(m_rankedCount[by], nullptr);
    for (TCard* c : cards) m_byRank[size_t(m_keys[size_t(c->ListKeySlot())].rank[by])] = c;
}

void DisplayedList::takePlaced()
{
    // The ranks are distinct positions in the whole file: reading the cards placed at them in
    // turn gives the sorted list without comparing.
    m_rows.clear();
    const auto take = [this](TCard* c) {
        if (c) m_rows.push_back(c);
    };
    if (m_sortOrder == 1) std::for_each(m_byRank.rbegin(), m_byRank.rend(), take);
    else std::for_each(m_byRank.begin(), m_byRank.end(), take);
}

void DisplayedList::setSortBy(SortKey key)
{
    m_sortBy = key;
    Sort();
}

void DisplayedList::Sort()
{
    if (!sorted()) return;
    bool current = true;
    for (const TCard* c : m_rows) current = ranked(keysOf(c)) && current;
    if (!current) rankFile();
    m_pending.assign(m_rows.begin(), m_rows.end());
    placeByRank(m_pending);
    takePlaced();
}

void DisplayedList::Rebuild(const GroupFilter& group, const TitleFilter& filter)
{
    const TCards& cards = m_file.Cards();
    const int count = cards.CardsCount();
    // Slots of deleted cards pile up; start afresh once they outnumber the living.
    if (m_keys.size() > size_t(count) * 2 + 1024) m_keys.clear();
    // A first rebuild keys every card: room for all at once rather than growing step by step.
    if (m_keys.capacity() < size_t(count)) m_keys.reserve(size_t(count) + size_t(count) / 8);
    const bool sort = sorted();
    // Passing cards go straight to their rank; a card without a current rank (new or changed)
    // waits until the whole file is ranked again.
    if (sort) m_byRank.assign(m_rankedCount[size_t(m_sortBy)], nullptr);
    m_pending.clear();
    if (!sort) m_rows.clear();
    for (int i = 0; i < count; ++i) {
        TCard* c = cards.GetCard(i);
        if (!PassesGroupFilter(m_file, c, group)) continue;
        const Keys& k = keysOf(c);
        if (!PassesTitleFilter(k.upperTitle, filter)) continue;
        if (!sort) m_rows.push_back(c);
        else if (ranked(k)) m_byRank[size_t(k.rank[size_t(m_sortBy)])] = c;
        else m_pending.push_back(c);
    }
    if (!sort) return;
    if (!m_pending.empty()) {
        for (TCard* c : m_byRank)
            if (c) m_pending.push_back(c);
        rankFile();
        placeByRank(m_pending);
    }
    takePlaced();
}

}  // namespace qdx
