#pragma once

// The list widget `LV`: a QListView that hands its keys to the list area, keeps an empty
// click from leaving the list without a selection, and draws grid lines when asked.

#include <QListView>

#include <functional>

class QKeyEvent;
class QMenu;

namespace qdx {

class CardListView : public QListView {
    Q_OBJECT
public:
    explicit CardListView(QWidget* parent = nullptr);

    // Asked for every key while no title is edited; true when the key was taken.
    // With probe set it only answers whether it would take the key.
    std::function<bool(QKeyEvent*, bool probe)> KeyHandler;
    QMenu* ContextMenu = nullptr;

    void setGridLines(bool on);
    bool gridLines() const { return m_gridLines; }
    bool isEditingTitle() const { return state() == QAbstractItemView::EditingState; }

Q_SIGNALS:
    // A click or a context menu left no row selected.
    void selectionLeftEmpty();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool m_gridLines = false;
};

}  // namespace qdx
