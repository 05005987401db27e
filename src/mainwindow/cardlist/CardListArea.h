#pragma once

// The card list area of the main window: the filter box, the list `LV` over the displayed
// list, the sort commands, the focus and select-all commands, the keys of the filter box and
// the list, and the status bar panels. The rules live in CardListLogic; this class wires them
// to the widgets and the window.

#include "core/CardListLogic.h"

#include <QObject>

#include <optional>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;

namespace qdx {

class CardListModel;
class CardListView;
class CardPane;
class TCard;
class OpenCardFile;
class tCardFile;
class tOptions;

class CardListArea : public QObject {
    Q_OBJECT
public:
    // Takes over the window's filter box, follows its group tabs, fills its status panels and
    // creates the list view under listParent. Commands are looked up on the window by name.
    CardListArea(QWidget& window, OpenCardFile& open, tOptions& options, QLineEdit* filter, QTabBar* tabs,
                 const QList<QLabel*>& statusPanels, QWidget* listParent);
    ~CardListArea() override;

    // The editor that shows the list's current card; set once, right after both are built.
    void ShowCardsIn(CardPane& pane) { m_pane = &pane; }

    CardListView* View() const { return m_view; }
    QLineEdit* FilterBox() const { return m_filter; }
    CardListModel* Model() const { return m_model; }
    DisplayedList& Displayed() { return m_list; }
    QMenu* ContextMenu() const { return m_menu; }

    void UpdateList();
    TCard* GetCurrentCard() const;
    TCard* GetCardFromList(int Ind) const;
    int GetFocusedLVItemIndex() const;
    // Selected positions, lowest first.
    QList<int> SelectedRows() const;
    int SelectedCount() const;
    void SortList(SortKey Order);
    void UpdateStatusBar();
    void ClearFilter();
    void FocusFilter();
    void FocusList();
    void SelectAll();
    // Selects the rows of the marked cards and unmarks them; the rest of the selection stays
    // unless replace. Returns the first marked row, -1 when none.
    int SelectMarkedCards(bool replace = false);
    void LV_BeginUpdate() { m_updating = true; }
    void LV_EndUpdate() { m_updating = false; }
    bool LV_Updating() const { return m_updating; }

    // List positions: select and show one card (its history step is taken as it is shown).
    bool GotoCardInd(int Ind);
    bool GotoCard(const TCard* card);
    bool GoToFirstCard() { return GotoCardInd(0); }
    bool GoToLastCard();
    // Asks for a new card titled aTitle (the card commands add it).
    void AddNewCard(const QString& aTitle) { Q_EMIT newCardRequested(aTitle); }

    // The cards are about to be freed or replaced: the list lets go of them (nothing is painted
    // meanwhile) and keeps its selection by position for CardsChanged.
    void ReleaseCards();
    // The cards changed: a list that let go of them and was not rebuilt since is rebuilt, with
    // the selection it had.
    void CardsChanged();

    GroupFilter CurrentGroupFilter() const;
    // Applies the view settings (columns, grid lines, icons) and runs the saved sort.
    void ApplySettings();
    // After a file was opened or emptied: forget cached keys, rebuild, go to the first card.
    void FileLoaded();
    // The group tab changed.
    void TabChanged();

Q_SIGNALS:
    // The command states that depend on the selection need refreshing.
    void cardActionsChanged();
    void newCardRequested(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool FilterKey(QKeyEvent* e, bool probe);
    bool ListKey(QKeyEvent* e, bool probe);
    void FilterTextChanged();
    void FilterEnter();
    void MatchFilterPalette();
    void SelectionChanged();
    void TitleEdited(TCard* card, const QString& edited);
    void StepTab(int delta);
    SortKey CheckedSortKey() const;
    struct HeldSelection {
        std::vector<std::pair<int, int>> ranges;
        int focused = -1;
    };
    HeldSelection CurrentSelection() const;
    void Rebuild(const HeldSelection& keep);
    void BuildContextMenu();

    QWidget* m_window;
    OpenCardFile& m_open;
    tCardFile& m_file;
    tOptions& m_options;
    QLineEdit* m_filter;
    QTabBar* m_tabs;
    QList<QLabel*> m_statusPanels;
    DisplayedList m_list;
    CardListModel* m_model;
    CardListView* m_view;
    QMenu* m_menu = nullptr;
    CardPane* m_pane = nullptr;
    std::optional<HeldSelection> m_held;  // while the list has let go of the cards
    bool m_updating = false;              // LV_Updating
    bool m_rebuilding = false;            // selection changes made by the list itself
};

}  // namespace qdx
