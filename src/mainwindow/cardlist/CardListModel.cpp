#include "mainwindow/cardlist/CardListModel.h"

#include "core/CardListLogic.h"
#include "core/CardModel.h"
#include "core/Helpers.h"

#include <QMimeData>

#include <algorithm>
#include <utility>
#include <vector>

namespace qdx {

CardListModel::CardListModel(DisplayedList& list, QObject* parent) : QAbstractListModel(parent), m_list(list) {}

// Rows exist only under the invalid root index; a flat list has to report no children for a real
// row.
int CardListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list.Count(); }

TCard* CardListModel::CardAt(int row) const { return m_list.Card(row); }

QVariant CardListModel::data(const QModelIndex& index, int role) const
{
    TCard* card = index.isValid() ? m_list.Card(index.row()) : nullptr;
    if (!card) return {};
    switch (role) {
    // Cut before the view lays the text out: a title of megabytes would take the view's text
    // layout minutes, or all memory.
    case Qt::DisplayRole: return ShownTitle(card->Title());
    case Qt::EditRole: return OneLineTitle(card->Title());
    case CardRole: return QVariant::fromValue(static_cast<void*>(card));
    case Qt::DecorationRole: {
        if (!m_showIcons) return {};
        const int id = card->IconID() == -1 ? m_defaultIcon : card->IconID();
        if (id == -1 || !IconProvider) return {};
        const QIcon icon = IconProvider(id);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default: return {};
    }
}

// Returns true once the edit is passed on, although the title is still unchanged. The receiver
// sets it and rebuilds, so dataChanged is not emitted here.
bool CardListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TCard* card = index.isValid() && role == Qt::EditRole ? m_list.Card(index.row()) : nullptr;
    if (!card) return false;
    Q_EMIT titleEdited(card, value.toString());
    return true;
}

Qt::ItemFlags CardListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    // Without a CanEdit callback the titles are read-only.
    if (CanEdit && CanEdit()) f |= Qt::ItemIsEditable;
    return f;
}

QStringList CardListModel::mimeTypes() const { return {UidMimeType}; }

// The dragged cards travel as UIDs joined by line breaks in UTF-8, in the order of the indexes.
// The caller owns the returned object.
QMimeData* CardListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList uids;
    for (const QModelIndex& i : indexes)
        if (const TCard* c = m_list.Card(i.row())) uids << c->UID();
    auto* data = new QMimeData;
    data->setData(UidMimeType, uids.join(u'\n').toUtf8());
    return data;
}

QModelIndexList CardListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const
{
    // The low four bits hold the kind of match; the wrap and case flags lie above them. Other
    // kinds and roles find nothing.
    const int kind = int(flags & 0x0F);
    if (role != Qt::DisplayRole || (kind != Qt::MatchExactly && kind != Qt::MatchStartsWith)) return {};
    const int row = TypeAheadFind(
        rowCount(), [this](int r) { return m_list.Card(r)->Title(); }, start.row(), value.toString(),
        flags.testFlag(Qt::MatchWrap));
    if (row < 0 || hits == 0) return {};
    // At most one row is returned, however many hits were asked for.
    return {index(row)};
}

void CardListModel::Rebuild(const std::function<void()>& change)
{
    beginResetModel();
    change();
    endResetModel();
}

void CardListModel::Reorder(const std::function<void()>& change)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read before the change, while the row numbers still refer to the old order. The cards
    // collected below stay parallel to this list.
    const QModelIndexList before = persistentIndexList();
    std::vector<TCard*> cards;
    cards.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) cards.push_back(m_list.Card(i.row()));
    change();
    // Only the few cards under persistent indexes (selection, current row) are looked for; a
    // table of every row would cost more than the sort.
    std::vector<std::pair<const TCard*, int>> rows;
    rows.reserve(cards.size());
    for (const TCard* c : cards) rows.emplace_back(c, -1);
    std::sort(rows.begin(), rows.end());
    // Several persistent indexes can lie on one row, for instance focus and selection, so each
    // card is kept once for the binary search.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto byCard = [](const std::pair<const TCard*, int>& a, const TCard* c) { return a.first < c; };
    // One pass over the new order fills in the rows. A card that was at row 5 and is met at row 2
    // gets 2.
    for (int r = 0; r < m_list.Count() && !rows.empty(); ++r) {
        const TCard* c = m_list.Card(r);
        const auto it = std::lower_bound(rows.begin(), rows.end(), c, byCard);
        if (it != rows.end() && it->first == c) it->second = r;
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const TCard* c : cards) {
        const auto it = std::lower_bound(rows.begin(), rows.end(), c, byCard);
        const int r = it != rows.end() && it->first == c ? it->second : -1;
        // A card no longer listed keeps -1 and its index becomes invalid.
        after << (r >= 0 ? index(r) : QModelIndex());
    }
    // Old and new indexes are paired by position, so both lists must have the same length and
    // order.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CardListModel::setShowIcons(bool on)
{
    if (on == m_showIcons) return;
    m_showIcons = on;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

void CardListModel::setDefaultIcon(int id)
{
    if (id == m_defaultIcon) return;
    m_defaultIcon = id;
    // While icons are hidden the new default changes nothing visible, so no repaint is requested.
    if (m_showIcons && rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

}  // namespace qdx
