#pragma once

// The group tabs of the main window: the strip `ts_Groups` with its special tabs "all",
// "ungrouped" and "new...", the current group, the group commands (new, properties, delete,
// sort, remove from group, assign to group by menu or by dropping list rows on a tab), the
// two group menus, the group header and the command states that depend on the tab.

#include "mainwindow/groups/Tdlg_Group_Properties.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDropEvent;
class QLabel;
class QMenu;
class QTabBar;

namespace qdx {

class CardListArea;
class CardPane;
class OpenCardFile;
class WindowDialogs;
class TCard;
class tCardFile;
class tCardGroup;

class GroupTabArea : public QObject {
    Q_OBJECT
public:
    // Takes over the window's tab strip, group panel and group header, and adds its menus to
    // the list's context menu and the Groups menu. Commands are looked up on the window by name.
    GroupTabArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list, CardPane& pane,
                 QTabBar* tabs, QWidget* panel, QLabel* header);
    ~GroupTabArea() override;

    // ---- the strip and the current group
    QString GetCurrentTab() const;
    // None on a special tab.
    tCardGroup* GetCurrentCardGroup() const;
    bool IsGroupSelected() const;
    // Selects the tab with that caption (letter case ignored); false when there is none or
    // it is "new...".
    bool GoToTab(const QString& TabName);
    void GoToNextTab() { StepTab(1); }
    void GoToPreviousTab() { StepTab(-1); }
    void GoToAllGroups();
    bool TabExists(const QString& aTitle) const;
    tCardGroup* GetCardGruopFromTabName(const QString& sTab) const;
    QStringList TabCaptions() const;

    // ---- building the strip
    // A tab and menu entries for every group of the file whose title has no tab yet.
    void AddTabsFromCardfileGroups();
    // Removes every group tab with its menu entries, frees the groups, selects tab 0.
    void DeleteGroupsTabs();
    // The file was opened or emptied: tabs for its groups, its default group selected, the
    // list rebuilt.
    void FileLoaded();
    // The group elements of the file in the order of the tabs.
    void RearrangeGroups();
    // A group with its tab and menu entries; the file is marked modified.
    tCardGroup* CreateNewGroup(const QString& title, const QString& description = {});

    // ---- commands
    void NewGroup();
    void GroupProperties();
    void DeleteCurrentGroup();
    // Deletes the group with its tab and menu entries (its cards stay) and goes to all cards.
    void DeleteGroup(tCardGroup* g);
    void SortGroups();
    void RemoveFromGroup();
    // Adds the selected cards to the group; none does nothing.
    void MoveCardsToGroup(tCardGroup* target);
    void ShowNewTab(bool on);
    void ShowUngroupedTab(bool on);

    void UpdateGroupHeader();
    void CheckGroupActions();
    // Remove from Group follows the card commands while a group is selected.
    void FollowCardActions(int selected, bool readOnly);
    void UpdateAssignToGroupMenu();

    QMenu* AssignMenu() const { return m_assignMenu; }
    QMenu* GoToMenu() const { return m_goToMenu; }

    // Where a drag over the strip comes from (the drag's source widget); tests stand in for a
    // drag, which only a real drag-and-drop loop can start.
    std::function<const QObject*(const QDropEvent*)> DragSource;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The "Group Properties" dialog of the window.
    GroupPropertiesAsker PropertiesAsker() const;
    int IndexOfTab(const QString& caption) const;
    int IndexOfSpecial(const QString& caption) const;
    tCardGroup* GroupOfTab(int index) const;
    bool IsLive(const tCardGroup* g) const;
    void AddGroupTab(tCardGroup* g);
    void AddGroupToMenu(tCardGroup* g);
    void RemoveGroupFromMenus(const tCardGroup* g);
    void RemoveGroupTabs();
    void SelectQuietly(int index);
    void TabChanged(int index);
    void AfterTabChange();
    void TabMoved();
    void StepTab(int delta);
    bool Refused() const;
    bool ReadOnly() const;
    // The cards a group command acts on: the current card for one selected row, else the
    // card of every selected position, last to first.
    QList<TCard*> CardsToMove() const;

    QWidget& m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    tCardFile& m_file;
    CardListArea& m_list;
    CardPane& m_pane;
    QTabBar* m_tabs;
    QWidget* m_panel;
    QLabel* m_header;
    QMenu* m_assignMenu = nullptr;
    QMenu* m_goToMenu = nullptr;
    int m_lastIndex = 0;       // the tab selected before the current change
    bool m_arranging = false;  // tab moves made by the program, not by the user
};

}  // namespace qdx
