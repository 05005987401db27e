#pragma once

// The rows of the card list, produced on demand from the displayed list: caption, icon,
// the card itself, in-place title edits and dragging rows as card UIDs.

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

#include <functional>

namespace qdx {

class DisplayedList;
class TCard;

class CardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static inline const QString UidMimeType = QStringLiteral("application/x-quiddex-card-uids");
    static constexpr int CardRole = Qt::UserRole + 1;

    CardListModel(DisplayedList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    // Type-ahead: only the a-z letters are compared without case.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    TCard* CardAt(int row) const;

    // Wrap a change of the displayed list: a rebuild resets the rows; a re-sort keeps every
    // persistent index (and so the selection) on its card.
    void Rebuild(const std::function<void()>& change);
    void Reorder(const std::function<void()>& change);

    void setShowIcons(bool on);
    bool showIcons() const { return m_showIcons; }
    void setDefaultIcon(int id);
    // Whether titles may be edited in place now (read-only mode forbids it).
    std::function<bool()> CanEdit;
    // Icon of an icon number; a null icon draws nothing.
    std::function<QIcon(int)> IconProvider;

Q_SIGNALS:
    void titleEdited(TCard* card, const QString& title);

private:
    DisplayedList& m_list;
    bool m_showIcons = false;
    int m_defaultIcon = 0;
};

}  // namespace qdx
