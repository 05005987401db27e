#pragma once

// The cards that link to the shown card: the task page "Cards That Link Here", the index it
// reads (built a slice at a time after a file opens, told of the links typed in the editor),
// and what deleting or renaming a card that others link to says first.

#include "richtext/CardLinks.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QWidget;

namespace qdx {

class CardListArea;
class CardPane;
class GroupTabArea;
class OpenCardFile;
class TCard;
class TasksPanel;

class BacklinksArea : public QObject {
    Q_OBJECT
public:
    static inline const QString PageCaption = QStringLiteral("Cards That Link Here");

    BacklinksArea(QWidget& window, OpenCardFile& open, CardPane& pane, CardListArea& list, GroupTabArea& groups,
                  TasksPanel& tasks);

    CardLinkIndex& Index() { return m_index; }
    QWidget* Page() const { return m_page; }
    QListWidget* List() const { return m_listWidget; }

    // "3 cards link to this card." when cards outside those given link to them; else empty.
    QString DeleteNote(const std::vector<TCard*>& cards);
    // Gives the card its new title. When other cards link to it, asks first whether their
    // links follow (Yes changes them, No leaves them); false when the user cancelled.
    bool RenameCard(TCard& card, const QString& title);
    // The same for several cards, titles[i] for cards[i], which rename gives them.
    bool RenameCards(const std::vector<TCard*>& cards, const QStringList& titles, const std::function<void()>& rename);

    void ShowPage();
    // Lists the cards that link to the shown card.
    void Refresh();

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildPage();
    void StartBuilding();
    void BuildSlice();
    // The links of the body in the editor, edits not yet written back included.
    void TakeEditorLinks();
    void GoToItem(QListWidgetItem* item);

    QWidget& m_window;
    OpenCardFile& m_open;
    CardPane& m_pane;
    CardListArea& m_list;
    GroupTabArea& m_groups;
    TasksPanel& m_tasks;
    CardLinkIndex m_index;
    QTimer m_building;
    QTimer m_typing;
    QTimer m_refresh;
    bool m_changing = false;  // cards are being freed or replaced: no pointer is safe
    QWidget* m_page = nullptr;
    QLabel* m_label = nullptr;
    QListWidget* m_listWidget = nullptr;
    std::vector<TCard*> m_shown;  // the cards the list shows, row by row
};

}  // namespace qdx
