/*
 * Draws the list's rows with optional grid lines, offers keys to KeyHandler before Qt handles
 * them, and signals when the mouse leaves nothing selected. A key can reach KeyHandler twice:
 * event() probes with it, and a yes keeps it from the window's shortcuts, after which
 * keyPressEvent() has it carried out. Both steps are skipped while a title is edited, so typing
 * reaches the title editor.
 */
#include "mainwindow/cardlist/CardListView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace qdx {

namespace {

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(CardListView* view) : QStyledItemDelegate(view), m_view(view) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        if (!m_view->gridLines()) return;
        // The painter is shared by all rows, so the pen set here must not leak into the next one.
        p->save();
        p->setPen(option.palette.color(QPalette::Midlight));
        const QRect r = option.rect;
        p->drawLine(r.bottomLeft(), r.bottomRight());
        // Only a wrapped list has columns side by side, so only then does a right edge separate
        // anything.
        if (m_view->isWrapping()) p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }

private:
    CardListView* m_view;
};

}  // namespace

CardListView::CardListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("LV"));
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    // Rows are laid out 2000 at a time, so a long list does not block the window while it opens.
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void CardListView::setGridLines(bool on)
{
    m_gridLines = on;
    viewport()->update();
}

bool CardListView::event(QEvent* e)
{
    // Keys of the list win over the window's commands bound to the same keys.
    if (e->type() == QEvent::ShortcutOverride && !isEditingTitle() && KeyHandler &&
        KeyHandler(static_cast<QKeyEvent*>(e), true)) {
        e->accept();
        return true;
    }
    return QListView::event(e);
}

void CardListView::keyPressEvent(QKeyEvent* e)
{
    if (!isEditingTitle() && KeyHandler && KeyHandler(e, false)) {
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}

void CardListView::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class may still change the selection on release, so it runs before the check.
    QListView::mouseReleaseEvent(e);
    if (!selectionModel()->hasSelection()) Q_EMIT selectionLeftEmpty();
}

void CardListView::contextMenuEvent(QContextMenuEvent* e)
{
    if (!selectionModel()->hasSelection()) Q_EMIT selectionLeftEmpty();
    if (ContextMenu) ContextMenu->popup(e->globalPos());
    e->accept();
}

}  // namespace qdx
