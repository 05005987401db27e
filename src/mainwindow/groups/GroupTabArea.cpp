/*
 * Keeps the tab strip, two menus and the header line in step with the groups of the open card
 * file, and turns tab choices, menu entries and drops into changes to those groups. A choice by
 * the user arrives through TabChanged; code selects with SelectQuietly and then refreshes itself.
 * Both ways usually end in AfterTabChange, which brings the header, commands and list along. The
 * strip is mostly edited with its signals blocked, after which m_lastIndex is read back so that a
 * refused choice can return there. Tabs carry group pointers that are checked before use, while
 * menu entries carry titles looked up on each click.
 */
#include "mainwindow/groups/GroupTabArea.h"

#include "core/CardModel.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/widgets/WaitCursor.h"

#include <QAction>
#include <QCollator>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>

#include <algorithm>

namespace qdx {

namespace {

// The pointer travels as a number in the tab's data. It owns nothing and can outlast its group, so
// GroupOfTab checks it with IsLive when reading it back.
QVariant GroupData(const tCardGroup* g) { return QVariant::fromValue(reinterpret_cast<quintptr>(g)); }

// Menu entries show the title as it is: no letter becomes an accelerator.
QString MenuText(const QString& title)
{
    // "R&D" becomes "R&&D", which the menu shows as "R&D".
    QString t = title;
    return t.replace(u'&', QStringLiteral("&&"));
}

// A group title that would be taken for one of the special tabs.
bool IsSpecialTitle(const QString& title)
{
    // Compared in any letter case because IndexOfTab is too: a group named like a special tab in
    // other case would be looked up as that tab.
    for (const QString& s : {AllTabCaption(), UngroupedTabCaption(), NewTabCaption()})
        if (title.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

GroupTabArea::GroupTabArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list,
                           CardPane& pane, QTabBar* tabs, QWidget* panel, QLabel* header)
    : QObject(&window), m_window(window), m_dialogs(dialogs), m_open(open), m_file(open.File()), m_list(list),
      m_pane(pane), m_tabs(tabs), m_panel(panel), m_header(header)
{
    setObjectName(QStringLiteral("GroupTabArea"));
    // Kept as a replaceable function so that the origin of a drag can be supplied from outside. By
    // default it is the event's own source, which is null for a drag from another program.
    DragSource = [](const QDropEvent* e) -> const QObject* { return e->source(); };

    {
        // The strip starts with the All tab alone, whatever tabs it was handed over with.
        const QSignalBlocker quiet(m_tabs);
        while (m_tabs->count() > 0) m_tabs->removeTab(0);
        m_tabs->addTab(AllTabCaption());
        m_tabs->setCurrentIndex(0);
    }
    // Tabs can be dragged only while a group is selected; SelectQuietly and AfterTabChange switch
    // this as the selection changes.
    m_tabs->setMovable(false);
    m_tabs->setAcceptDrops(true);
    m_tabs->installEventFilter(this);
    connect(m_tabs, &QTabBar::currentChanged, this, &GroupTabArea::TabChanged);
    connect(m_tabs, &QTabBar::tabMoved, this, &GroupTabArea::TabMoved);
    // Titles and descriptions are typed by the user; as plain text, a "<b>" in them is shown and
    // not applied.
    m_header->setTextFormat(Qt::PlainText);

    const auto enable = [this](const char* name, auto slot) {
        QAction* a = Action(&m_window, name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    enable("ac_Groups_New", [this] { NewGroup(); });
    enable("ac_Groups_Rename", [this] { GroupProperties(); });
    enable("ac_Groups_Delete", [this] { DeleteCurrentGroup(); });
    enable("ac_Groups_Sort", [this] { SortGroups(); });
    enable("ac_Groups_GoToAll", [this] { GoToAllGroups(); });
    enable("ac_Card_RemoveFromGroup", [this] { RemoveFromGroup(); });
    for (const char* n : {"ac_Groups_ShowNewTab", "ac_Groups_ShowUngroupedTab"}) Action(&m_window, n)->setEnabled(true);
    // toggled and not triggered, so the strip also follows when the check mark is set by code.
    connect(Action(&m_window, "ac_Groups_ShowNewTab"), &QAction::toggled, this, &GroupTabArea::ShowNewTab);
    connect(Action(&m_window, "ac_Groups_ShowUngroupedTab"), &QAction::toggled, this, &GroupTabArea::ShowUngroupedTab);
    // Hiding the group panel leaves no tab to see: the list shows every card.
    connect(Action(&m_window, "ac_View_Groups"), &QAction::triggered, this, [this] {
        if (m_panel && m_panel->isHidden()) GoToAllGroups();
    });

    // "Assign to Group" in the list's context menu, after "Remove from Group".
    QMenu* context = m_list.ContextMenu();
    // One menu serves two places, the list's context menu and the Card menu below, so its entries
    // are kept only once.
    m_assignMenu = new QMenu(QStringLiteral("Assign to Group"), context);
    m_assignMenu->setObjectName(QStringLiteral("mi_Card_AssignToGroup"));
    m_assignMenu->menuAction()->setObjectName(QStringLiteral("mi_Card_AssignToGroup"));
    RegisterAction(&m_window, m_assignMenu->menuAction());
    const QList<QAction*> entries = context->actions();
    const qsizetype after = entries.indexOf(Action(&m_window, "ac_Card_RemoveFromGroup"));
    // insertMenu places the menu before the given action, so the entry after "Remove from Group"
    // is passed: found at 3, entries[4] is taken. When it is missing or last, null appends the
    // menu at the end.
    context->insertMenu(after >= 0 && after + 1 < entries.size() ? entries[after + 1] : nullptr, m_assignMenu);
    // Also in the Card menu, after its Groups submenu, for those who do not right-click.
    if (auto* card = m_window.findChild<QMenu*>(QStringLiteral("mm_Card"))) {
        const QList<QAction*> items = card->actions();
        qsizetype at = -1;
        // The Groups submenu is recognised by the object name of its menu, not by its caption.
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i]->menu() && items[i]->menu()->objectName() == QLatin1String("mi_Groups")) at = i;
        card->insertMenu(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, m_assignMenu);
    }

    // "Go to Group" in Card, Groups, after "All Cards"; its first entry shows every card.
    QMenu* groups = m_window.findChild<QMenu*>(QStringLiteral("mi_Groups"));
    // Made even when the Groups submenu is not found, because AddGroupToMenu fills it in any case.
    m_goToMenu = new QMenu(QStringLiteral("Go to Group"), groups);
    m_goToMenu->setObjectName(QStringLiteral("mi_GoToGroup"));
    m_goToMenu->menuAction()->setObjectName(QStringLiteral("mi_GoToGroup"));
    // This entry and the separator carry no data. That marks them as fixed: the clean-up loops
    // delete only entries with valid data.
    QAction* all = m_goToMenu->addAction(QStringLiteral("&All"));
    all->setObjectName(QStringLiteral("mi_GoToGroup_All"));
    connect(all, &QAction::triggered, this, [this] { GoToAllGroups(); });
    m_goToMenu->addSeparator();
    if (groups) {
        const QList<QAction*> items = groups->actions();
        const qsizetype at = items.indexOf(Action(&m_window, "ac_Groups_GoToAll"));
        groups->insertMenu(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, m_goToMenu);
    }

    UpdateGroupHeader();
    CheckGroupActions();
    UpdateAssignToGroupMenu();
}

GroupTabArea::~GroupTabArea() = default;

// The lock command's check mark is the read-only state; no copy of it is kept here.
bool GroupTabArea::ReadOnly() const { return Action(&m_window, "ac_File_Lock")->isChecked(); }

// A tab is not changed by the user while a card title is edited in the list.
bool GroupTabArea::Refused() const { return m_list.View()->isEditingTitle(); }

// ---- the strip and the current group

int GroupTabArea::IndexOfTab(const QString& caption) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i).compare(caption, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Matches the exact caption, unlike IndexOfTab, so a group whose title differs only in letter case
// is not taken for the special tab.
int GroupTabArea::IndexOfSpecial(const QString& caption) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == caption) return i;
    return -1;
}

// Null is never live. Any other pointer must still be among the groups of the card file.
bool GroupTabArea::IsLive(const tCardGroup* g) const { return g && m_file.Groups().IndexOf(g) >= 0; }

// Null for an index outside the strip, such as the -1 that tabAt gives beside the tabs, for a
// special tab, and for a group that no longer exists.
tCardGroup* GroupTabArea::GroupOfTab(int index) const
{
    if (index < 0 || index >= m_tabs->count() || IsSpecialTabCaption(m_tabs->tabText(index))) return nullptr;
    // The tab's group may have gone with the file it came from.
    auto* g = reinterpret_cast<tCardGroup*>(m_tabs->tabData(index).value<quintptr>());
    return IsLive(g) ? g : nullptr;
}

QString GroupTabArea::GetCurrentTab() const
{
    const int i = m_tabs->currentIndex();
    return i >= 0 ? m_tabs->tabText(i) : QString();
}

tCardGroup* GroupTabArea::GetCurrentCardGroup() const { return GroupOfTab(m_tabs->currentIndex()); }

// Goes by the caption alone, so it can be true while GetCurrentCardGroup is null because the tab's
// group has gone.
bool GroupTabArea::IsGroupSelected() const
{
    const int i = m_tabs->currentIndex();
    return i >= 0 && !IsSpecialTabCaption(m_tabs->tabText(i));
}

bool GroupTabArea::TabExists(const QString& aTitle) const { return IndexOfTab(aTitle) >= 0; }

tCardGroup* GroupTabArea::GetCardGruopFromTabName(const QString& sTab) const { return GroupOfTab(IndexOfTab(sTab)); }

// All captions in strip order, the special tabs included.
QStringList GroupTabArea::TabCaptions() const
{
    QStringList out;
    for (int i = 0; i < m_tabs->count(); ++i) out << m_tabs->tabText(i);
    return out;
}

// Changes the tab without running TabChanged, so neither the header nor the list follows; callers
// that need them call AfterTabChange next.
void GroupTabArea::SelectQuietly(int index)
{
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    // Read back from the strip and not copied from index, since QTabBar ignores an index it does
    // not have.
    m_lastIndex = m_tabs->currentIndex();
    m_tabs->setMovable(IsGroupSelected());
}

// True means that the named tab is the current one on return. If it was already, nothing is
// refreshed.
bool GroupTabArea::GoToTab(const QString& TabName)
{
    const int i = IndexOfTab(TabName);
    if (i < 0) return false;
    if (i == m_tabs->currentIndex()) return true;
    // "new..." is never selected; only the user's choice of it asks for a group.
    if (m_tabs->tabText(i) == NewTabCaption()) return false;
    SelectQuietly(i);
    AfterTabChange();
    return true;
}

void GroupTabArea::StepTab(int delta)
{
    const int n = m_tabs->count();
    if (n == 0 || Refused()) return;
    // In C++ the remainder of a negative number is negative, so n is added before the second one.
    // With 5 tabs, one step back from 0 gives (-1 + 5) % 5 = 4, and one step on from 4 gives 0.
    const int next = ((m_tabs->currentIndex() + delta) % n + n) % n;
    // The "new..." tab is never selected: it asks for a new group instead.
    if (m_tabs->tabText(next) == NewTabCaption()) {
        Action(&m_window, "ac_Groups_New")->trigger();
        return;
    }
    // The strip's signals are not blocked here: TabChanged records the new index and refreshes the
    // rest.
    m_tabs->setCurrentIndex(next);
}

// Refreshes even when All is already current, unlike GoToTab. DeleteGroup relies on it to take the
// list out of a group before that group goes.
void GroupTabArea::GoToAllGroups()
{
    const int all = IndexOfSpecial(AllTabCaption());
    if (all < 0) return;
    if (all != m_tabs->currentIndex()) {
        SelectQuietly(all);
        AfterTabChange();
        return;
    }
    // Already there: the list is rebuilt where it stands.
    UpdateGroupHeader();
    CheckGroupActions();
    m_list.UpdateList();
    UpdateAssignToGroupMenu();
}

// The user changed the tab (click, wheel, keys, or a caller setting the index).
void GroupTabArea::TabChanged(int index)
{
    // QTabBar reports -1 when no tab is left.
    if (index < 0) return;
    const bool newTab = m_tabs->tabText(index) == NewTabCaption();
    if (newTab || Refused()) {
        // The strip has already switched when this signal arrives, so a refused choice has to be
        // taken back. The way back is the last accepted tab, or All when that index is gone or is
        // the refused one.
        const int back = m_lastIndex >= 0 && m_lastIndex < m_tabs->count() && m_lastIndex != index
                             ? m_lastIndex
                             : IndexOfSpecial(AllTabCaption());
        // Quiet, because the list never left the earlier tab and needs no rebuilding.
        SelectQuietly(back);
        // Only after going back, so the command finds an accepted tab as the current one.
        if (newTab && !Refused()) Action(&m_window, "ac_Groups_New")->trigger();
        return;
    }
    m_lastIndex = index;
    AfterTabChange();
}

// The shared end of a tab change, whether it came from the user or from code. FileLoaded does
// these steps itself, because there the list has to take in a new file and not just another tab.
void GroupTabArea::AfterTabChange()
{
    const WaitCursor wait;
    m_tabs->setMovable(IsGroupSelected());
    UpdateGroupHeader();
    CheckGroupActions();
    m_list.TabChanged();
    UpdateAssignToGroupMenu();
}

void GroupTabArea::TabMoved()
{
    // Read again because the selected tab may now stand at another index.
    m_lastIndex = m_tabs->currentIndex();
    // The order of the tabs becomes the order of the groups through RearrangeGroups, so a tab
    // dragged by the user counts as a change. Moves made by SortGroups are left out by
    // m_arranging.
    if (!m_arranging) m_open.SetModified(true);
}

// ---- building the strip

void GroupTabArea::AddGroupTab(tCardGroup* g)
{
    // Blocked so that moving "new..." below does not reach TabMoved, which would mark a file as
    // modified while its tabs are only being built.
    const QSignalBlocker quiet(m_tabs);
    const int i = m_tabs->addTab(g->Title());
    m_tabs->setTabData(i, GroupData(g));
    // "new..." stays after the groups, whether they come from a file or were just made.
    const int newTab = IndexOfSpecial(NewTabCaption());
    // With All, A, "new..." and the added B, "new..." moves from 2 to 3 and the strip reads All,
    // A, B, "new...".
    if (newTab >= 0 && newTab != m_tabs->count() - 1) m_tabs->moveTab(newTab, m_tabs->count() - 1);
    m_lastIndex = m_tabs->currentIndex();
}

// Each entry keeps the plain title as data, apart from its text with doubled ampersands. The
// handlers read that data at the click, so GroupProperties can rename a group by changing the
// entry without connecting it again.
void GroupTabArea::AddGroupToMenu(tCardGroup* g)
{
    const QString title = g->Title();
    QAction* assign = m_assignMenu->addAction(MenuText(title));
    assign->setData(title);
    connect(assign, &QAction::triggered, this,
            [this, assign] { MoveCardsToGroup(GetCardGruopFromTabName(assign->data().toString())); });
    QAction* go = m_goToMenu->addAction(MenuText(title));
    go->setData(title);
    connect(go, &QAction::triggered, this, [this, go] { GoToTab(go->data().toString()); });
}

// Finds the entries by the group's title, so it must run while the group still exists and under
// the title the entries carry. actions() returns a copy of the list, so deleting an action inside
// the loop is fine.
void GroupTabArea::RemoveGroupFromMenus(const tCardGroup* g)
{
    for (QMenu* m : {m_assignMenu, m_goToMenu})
        for (QAction* a : m->actions())
            if (a->data().isValid() && a->data().toString() == g->Title()) delete a;
}

void GroupTabArea::RemoveGroupTabs()
{
    {
        const QSignalBlocker quiet(m_tabs);
        // Backwards, so that removing a tab does not shift the ones still to be looked at.
        for (int i = m_tabs->count() - 1; i >= 0; --i)
            if (!IsSpecialTabCaption(m_tabs->tabText(i))) m_tabs->removeTab(i);
    }
    // Entries without data, such as "All" in the Go to menu, stay.
    for (QMenu* m : {m_assignMenu, m_goToMenu})
        for (QAction* a : m->actions())
            if (a->data().isValid()) delete a;
    m_lastIndex = m_tabs->currentIndex();
}

void GroupTabArea::AddTabsFromCardfileGroups()
{
    const tCardGroups& groups = m_file.Groups();
    for (int i = 0; i < groups.Count(); ++i) {
        tCardGroup* g = groups.GetGroup(i);
        // A group whose title is already on a tab, or is that of a special tab, gets neither tab
        // nor menu entry. It stays in the card file.
        if (TabExists(g->Title()) || IsSpecialTitle(g->Title())) continue;
        AddGroupTab(g);
        AddGroupToMenu(g);
    }
    UpdateAssignToGroupMenu();
    m_tabs->update();
}

// Tabs and menu entries go before the groups they refer to, so no tab is left with the pointer of
// a cleared group.
void GroupTabArea::DeleteGroupsTabs()
{
    RemoveGroupTabs();
    m_file.Groups().ClearGroups();
    SelectQuietly(0);
    AfterTabChange();
}

void GroupTabArea::FileLoaded()
{
    // The tabs still belong to the previous contents of the card file and hold its group pointers.
    RemoveGroupTabs();
    AddTabsFromCardfileGroups();
    const QString def = m_file.Groups().DefaultGroup();
    // The default group is stored by title; -1 stands for none set or no tab of that name.
    int target = def.isEmpty() ? -1 : IndexOfTab(def);
    // The lookup ignores letter case and could land on "new...", which is never selected; All is
    // taken in that case and when there is no default.
    if (target < 0 || m_tabs->tabText(target) == NewTabCaption()) target = IndexOfSpecial(AllTabCaption());
    SelectQuietly(target);
    UpdateGroupHeader();
    CheckGroupActions();
    UpdateAssignToGroupMenu();
    m_list.FileLoaded();
}

// Hands the group titles over in strip order. Special tabs are left out, as no group stands behind
// them.
void GroupTabArea::RearrangeGroups()
{
    QStringList titles;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (!IsSpecialTabCaption(m_tabs->tabText(i))) titles << m_tabs->tabText(i);
    m_file.Groups().ReaarangeXMLByStrings(titles);
}

tCardGroup* GroupTabArea::CreateNewGroup(const QString& title, const QString& description)
{
    // The group is added to the card file first and is returned even when it gets no tab of its
    // own.
    tCardGroup* g = m_file.Groups().AddNewGroup(title);
    if (!description.isEmpty()) g->setDescription(description);
    // A title that already has a tab (in another letter case) gets no second one.
    if (!TabExists(title) && !IsSpecialTitle(title)) {
        AddGroupTab(g);
        AddGroupToMenu(g);
    }
    UpdateAssignToGroupMenu();
    m_pane.UpdateCardActions();
    m_open.SetModified(true);
    return g;
}

// ---- commands

GroupPropertiesAsker GroupTabArea::PropertiesAsker() const
{
    // Captures this, so the returned function must not outlive the area.
    return [this](const GroupPropertiesSetup& s) { return m_dialogs.groupProperties(s); };
}

void GroupTabArea::NewGroup()
{
    if (ReadOnly()) return;
    // Taken once before the dialog, so the proposed setup and the check of the answer work from
    // the same captions.
    const QStringList captions = TabCaptions();
    const auto r = AskGroupProperties(PropertiesAsker(), NewGroupSetup(captions), captions);
    if (!r) return;
    tCardGroup* g = CreateNewGroup(r->name, r->description);
    // Searched by pointer and not by title: the new group may have no tab when its title is taken,
    // and a search by title would then select another group. In that case the selection stays
    // where it was.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (GroupOfTab(i) == g) {
            SelectQuietly(i);
            AfterTabChange();
            break;
        }
}

// Renaming touches four places that know the title: both menus, the tab, the group and the stored
// default. Cancelling the dialog leaves them all alone.
void GroupTabArea::GroupProperties()
{
    tCardGroup* g = GetCurrentCardGroup();
    if (!g || ReadOnly()) return;
    const int index = m_tabs->currentIndex();
    const QString caption = m_tabs->tabText(index);
    tCardGroups& groups = m_file.Groups();
    const auto r =
        AskGroupProperties(PropertiesAsker(), GroupPropertiesSetupFor(caption, g->Description(), groups.DefaultGroup()),
                           TabCaptions(), caption);
    if (!r) return;
    // Must be read before the rename, as the default is kept by title and the old one is lost
    // afterwards.
    const bool wasDefault = groups.DefaultGroup() == caption;
    // The entries keep their places (creation order) and take the new name.
    for (QMenu* m : {m_assignMenu, m_goToMenu})
        for (QAction* a : m->actions())
            if (a->data().isValid() && a->data().toString() == g->Title()) {
                // The entries are found by the group's old title, so this loop has to come before
                // setTitle.
                a->setText(MenuText(r->name));
                a->setData(r->name);
            }
    m_tabs->setTabText(index, r->name);
    g->setTitle(r->name);
    g->setDescription(r->description);
    // If "Work" was the default and becomes "Jobs", the default is stored as "Jobs" when still
    // ticked and is cleared when not. A default that belongs to another group is left alone.
    if (r->isDefault) groups.setDefaultGroup(r->name);
    else if (wasDefault) groups.setDefaultGroup(QString());
    UpdateGroupHeader();
    UpdateAssignToGroupMenu();
    m_open.SetModified(true);
}

void GroupTabArea::DeleteCurrentGroup()
{
    if (!ReadOnly()) DeleteGroup(GetCurrentCardGroup());
}

void GroupTabArea::DeleteGroup(tCardGroup* g)
{
    // Covers null too, as when the command runs on a special tab.
    if (!IsLive(g)) return;
    // The list leaves the group before it goes.
    GoToAllGroups();
    // Reads the title from the group, and the loop below needs the group to be live, so both come
    // before DeleteGroup of the card file. After that call g is not used again.
    RemoveGroupFromMenus(g);
    {
        const QSignalBlocker quiet(m_tabs);
        for (int i = m_tabs->count() - 1; i >= 0; --i)
            if (GroupOfTab(i) == g) m_tabs->removeTab(i);
    }
    m_lastIndex = m_tabs->currentIndex();
    m_file.DeleteGroup(g);
    CheckGroupActions();
    UpdateAssignToGroupMenu();
    m_pane.UpdateCardActions();
    m_open.SetModified(true);
}

// Works out the wanted order of captions first and then moves the tabs one by one, so each tab
// keeps its data and the selection is not rebuilt.
void GroupTabArea::SortGroups()
{
    QStringList order = TabCaptions();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(order.begin(), order.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // Special tabs are taken out of the alphabet and put in front. Each goes before the one
    // handled earlier, so All, the last in this list, ends up first.
    for (const QString& special : {UngroupedTabCaption(), NewTabCaption(), AllTabCaption()})
        if (order.removeOne(special)) order.prepend(special);

    // A mirror of the strip that gets the same moves, so its positions hold after each step. For
    // All, C, A, B: A moves from 2 to 1, then B from 3 to 2, which gives All, A, B, C.
    QStringList now = TabCaptions();
    // Keeps TabMoved from marking the file as modified for each of these moves.
    m_arranging = true;
    for (int i = 0; i < order.size(); ++i) {
        // Searching from i on skips the places already settled.
        const qsizetype from = now.indexOf(order[i], i);
        if (from < 0 || from == i) continue;
        m_tabs->moveTab(int(from), i);
        now.move(from, i);
    }
    m_arranging = false;
    m_lastIndex = m_tabs->currentIndex();
}

// The cards that assigning, removing and dropping act on: the selection of the list. Nothing
// selected gives an empty list, and the callers then stop.
QList<TCard*> GroupTabArea::CardsToMove() const
{
    const CardListArea& list = m_list;
    const QList<int> rows = list.SelectedRows();
    QList<TCard*> cards;
    // With a single row the card in the editor pane is taken, and the list's current card only
    // when the pane has none.
    if (rows.size() == 1) {
        TCard* c = m_pane.CurrentCard();
        cards << (c ? c : list.GetCurrentCard());
    } else {
        // From the last row up: rows 2, 5, 7 give the cards of 7, 5, 2.
        for (qsizetype i = rows.size() - 1; i >= 0; --i) cards << list.GetCardFromList(rows[i]);
    }
    // Rows or panes without a card yield null, which the groups must not be given.
    cards.removeAll(nullptr);
    return cards;
}

void GroupTabArea::RemoveFromGroup()
{
    tCardGroup* g = GetCurrentCardGroup();
    if (!g || ReadOnly()) return;
    // Collected before the group changes, since UpdateList rebuilds the rows that the selection
    // refers to.
    const QList<TCard*> cards = CardsToMove();
    if (cards.isEmpty()) return;
    for (TCard* c : cards) g->RemoveCard(c);
    m_open.SetModified(true);
    CardListArea& list = m_list;
    list.UpdateList();
    // The removed cards have left the list, and the selection may have gone with them; this gives
    // the user a card again.
    if (list.SelectedCount() == 0) list.GoToLastCard();
}

// Adds the cards to the target and takes them out of no other group. The target may be null, when
// a menu entry's title no longer leads to a group.
void GroupTabArea::MoveCardsToGroup(tCardGroup* target)
{
    if (!IsLive(target)) return;
    const QList<TCard*> cards = CardsToMove();
    if (cards.isEmpty()) return;
    for (TCard* c : cards) target->AddCard(c);
    m_open.SetModified(true);
    m_list.UpdateList();
}

// Switching on a tab that is there, or off one that is not, changes nothing.
void GroupTabArea::ShowNewTab(bool on)
{
    const int i = IndexOfSpecial(NewTabCaption());
    {
        const QSignalBlocker quiet(m_tabs);
        if (on && i < 0) m_tabs->addTab(NewTabCaption());
        else if (!on && i >= 0) m_tabs->removeTab(i);
    }
    // Removing a tab can shift the current one, so the index is read again.
    m_lastIndex = m_tabs->currentIndex();
}

void GroupTabArea::ShowUngroupedTab(bool on)
{
    const int i = IndexOfSpecial(UngroupedTabCaption());
    if (on && i < 0) {
        {
            const QSignalBlocker quiet(m_tabs);
            // Goes in right behind the first tab. The tabs after it shift by one, which is why
            // m_lastIndex is read again below.
            m_tabs->insertTab(1, UngroupedTabCaption());
        }
        m_lastIndex = m_tabs->currentIndex();
    } else if (!on && i >= 0) {
        // The list must leave this tab first. Removing the current tab makes Qt select a
        // neighbour, and with signals blocked the list would not hear of it.
        if (i == m_tabs->currentIndex()) GoToAllGroups();
        {
            const QSignalBlocker quiet(m_tabs);
            m_tabs->removeTab(IndexOfSpecial(UngroupedTabCaption()));
        }
        m_lastIndex = m_tabs->currentIndex();
    }
}

// ---- header and command states

void GroupTabArea::UpdateGroupHeader()
{
    // No group, as on a special tab, means no header. Otherwise it reads like "   Group: Work   -
    // Office cards", without the second part when there is no description.
    const tCardGroup* g = GetCurrentCardGroup();
    if (!g) {
        m_header->hide();
        return;
    }
    QString text = QStringLiteral("   Group: ") + g->Title();
    if (!g->Description().isEmpty()) text += QStringLiteral("   -   ") + g->Description();
    m_header->setText(text);
    m_header->show();
}

void GroupTabArea::FollowCardActions(int selected, bool readOnly)
{
    // On a special tab the command keeps the disabled state that CheckGroupActions gave it,
    // however many cards are selected.
    if (IsGroupSelected()) Action(&m_window, "ac_Card_RemoveFromGroup")->setEnabled(selected > 0 && !readOnly);
}

// Sets the commands by tab and lock state only; the number of selected cards comes in through
// FollowCardActions.
void GroupTabArea::CheckGroupActions()
{
    const bool R = ReadOnly();
    const bool group = IsGroupSelected();
    Action(&m_window, "ac_Groups_New")->setEnabled(!R);
    for (const char* n : {"ac_Groups_Delete", "ac_Groups_Rename", "ac_Card_RemoveFromGroup"})
        Action(&m_window, n)->setEnabled(!R && group);
}

void GroupTabArea::UpdateAssignToGroupMenu()
{
    const tCardGroup* current = GetCurrentCardGroup();
    // The group being shown cannot be chosen as a target, since its cards are in it already. On a
    // special tab every entry is enabled.
    for (QAction* a : m_assignMenu->actions()) a->setEnabled(!current || a->data().toString() != current->Title());
}

// ---- dropping list rows on a tab, and clicks the strip refuses

bool GroupTabArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_tabs) return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        // Other buttons, and below a press beside the tabs or on the current one, go to the strip
        // as usual.
        if (me->button() != Qt::LeftButton) break;
        const int i = m_tabs->tabAt(me->position().toPoint());
        if (i < 0 || i == m_tabs->currentIndex()) break;
        // Swallowing the press keeps the tab from changing at all while a card title is being
        // edited; TabChanged takes back the changes that come another way.
        if (Refused()) return true;
        // Choosing "new..." asks for a new group; the tab itself is never selected.
        if (m_tabs->tabText(i) == NewTabCaption()) {
            Action(&m_window, "ac_Groups_New")->trigger();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* de = static_cast<QDragMoveEvent*>(e);
        // Only rows dragged from the card list are taken.
        if (DragSource(de) == m_list.View() && de->mimeData()->hasFormat(CardListModel::UidMimeType)) {
            // Reported as a copy, because a Qt item view may delete its dragged rows after a move,
            // and the cards are to stay in the list.
            de->setDropAction(Qt::CopyAction);
            de->accept();
        } else {
            de->ignore();
        }
        // Handled here in either case, so the strip itself does not see the drag.
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        if (DragSource(de) != m_list.View()) {
            de->ignore();
            return true;
        }
        // Over no tab or a special one: nothing. Read-only mode assigns nothing either.
        tCardGroup* target = GroupOfTab(m_tabs->tabAt(de->position().toPoint()));
        // The dropped data is not read: MoveCardsToGroup takes the cards selected in the list,
        // which is where the drag came from.
        if (target && !ReadOnly()) MoveCardsToGroup(target);
        de->setDropAction(Qt::CopyAction);
        // Accepted even when nothing was assigned, so the drop ends here and is not offered
        // further.
        de->accept();
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace qdx
