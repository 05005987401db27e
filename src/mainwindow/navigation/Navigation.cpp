/*
 * Moves the list from card to card and saves and restores views of the window. History slots,
 * numbered bookmarks and command snapshots are all tBookmark values made by SetBookmark and
 * followed by GoToBookmark. A view taken in this session is found again by tab, filter and row;
 * one read from the card file has only a UID and is looked up among all cards. The selecting
 * itself is left to the card list.
 */
#include "mainwindow/navigation/Navigation.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/groups/Tdlg_Group_Properties.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>

#include <string>

namespace qdx {

namespace {

// Bookmark numbers in the order the file and the menus list them.
constexpr int kOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

// Gives "b_3" for 3. Writing and reading both use this name, so changing it would lose the
// bookmarks in existing files.
std::string ElementName(int n) { return "b_" + std::to_string(n); }

}  // namespace

Navigation::Navigation(QWidget& window, OpenCardFile& open, CardListArea& list, CardPane& pane, GroupTabArea& groups,
                       QTabBar* tabs)
    : QObject(&window), m_window(&window), m_open(open), m_file(open.File()), m_list(list), m_pane(pane),
      m_groups(groups), m_tabs(tabs)
{
    setObjectName(QStringLiteral("Navigation"));
    const auto connectAction = [this](const QString& name, auto slot) {
        QAction* a = Action(m_window, name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    connectAction(QStringLiteral("ac_Navigation_First"), [this] { GoToFirstCard(); });
    connectAction(QStringLiteral("ac_Navigation_Previous"), [this] { GoToPreviousCard(); });
    connectAction(QStringLiteral("ac_Navigation_Next"), [this] { GoToNextCard(); });
    connectAction(QStringLiteral("ac_Navigation_Last"), [this] { GoToLastCard(); });
    connectAction(QStringLiteral("ac_Bookmark_Back"), [this] { GoBack(); });
    Action(m_window, QStringLiteral("ac_Bookmark_Back"))->setToolTip(QStringLiteral("Go to previous viewed card"));
    for (int n = 0; n < kBookmarkCount; ++n) {
        connectAction(QStringLiteral("ac_Bookmarks_Set_%1").arg(n), [this, n] { SetNumberedBookmark(n); });
        // Connected without connectAction, which would enable the command: a go-to stays disabled
        // until its slot is filled.
        connect(goToAction(n), &QAction::triggered, this, [this, n] { GoToNumberedBookmark(n); });
        goToAction(n)->setEnabled(false);
    }

    // The bookmark submenus of the Edit menu also serve the list's context menu.
    if (QMenu* menu = m_list.ContextMenu()) {
        menu->addSeparator();
        // The menus are shared, not copied, so their commands show the same enabled state in both
        // places.
        for (const char* name : {"mi_SetBookmark", "mi_GoToBookmark"})
            if (auto* sub = m_window->findChild<QMenu*>(QString::fromLatin1(name))) menu->addMenu(sub);
    }

    SetNavigationActions();
}

Navigation::~Navigation() = default;

QAction* Navigation::goToAction(int n) const { return Action(m_window, QStringLiteral("ac_Bookmarks_GoTo_%1").arg(n)); }

// The -1 for no selection is relied on by the callers: the next card is then row 0.
int Navigation::firstSelected() const
{
    const QList<int> rows = m_list.SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

int Navigation::topRow() const
{
    const int rows = m_list.Model()->rowCount();
    if (rows == 0) return -1;
    // Probes one pixel inside the corner of the view; a miss in a list that has rows counts as row
    // 0.
    const QModelIndex top = m_list.View()->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void Navigation::scrollToRow(int row)
{
    // A saved row may be -1 or lie past the end of a list that has since become shorter.
    if (row < 0 || row >= m_list.Model()->rowCount()) return;
    m_list.View()->scrollTo(m_list.Model()->index(row), QAbstractItemView::EnsureVisible);
}

// ---- going to cards

bool Navigation::GotoCardInd(int Ind) { return m_list.GotoCardInd(Ind); }

bool Navigation::GotoCard(const TCard* aCard) { return m_list.GotoCard(aCard); }

bool Navigation::GoToFirstCard() { return GotoCardInd(0); }

// Gives -1 from the first row and -2 without a selection; the range is not checked here but left
// to the list.
bool Navigation::GoToPreviousCard() { return GotoCardInd(firstSelected() - 1); }

bool Navigation::GoToNextCard() { return GotoCardInd(firstSelected() + 1); }

bool Navigation::GoToLastCard() { return GotoCardInd(m_list.Model()->rowCount() - 1); }

// Searches only the cards the list displays, so a caller that wants the whole file must switch to
// all groups first. Without a match, GotoCard gets a null pointer and its result is returned.
bool Navigation::GoToCardByTitle(const QString& aTitle)
{
    const DisplayedList& shown = m_list.Displayed();
    const TCard* found = nullptr;
    for (int i = 0; i < shown.Count() && !found; ++i)
        if (shown.Card(i)->Title() == aTitle) found = shown.Card(i);
    return GotoCard(found);
}

void Navigation::SetNavigationActions()
{
    const int first = firstSelected();
    const int rows = m_list.Model()->rowCount();
    Action(m_window, QStringLiteral("ac_Navigation_Previous"))->setEnabled(first > 0);
    // With 5 rows, row 4 gives 5 and turns Next off. Without a selection the sum is 0, so Next is
    // on unless the list is empty.
    Action(m_window, QStringLiteral("ac_Navigation_Next"))->setEnabled(first + 1 != rows);
    Action(m_window, QStringLiteral("ac_Navigation_First"))->setEnabled(true);
    Action(m_window, QStringLiteral("ac_Navigation_Last"))->setEnabled(true);
}

// ---- history

void Navigation::UpdateHistory()
{
    if (!m_list.GetCurrentCard()) return;
    const std::optional<tBookmark>& last = m_history[size_t(m_idHistory)];
    const int a = last ? last->iListInd : -1;
    if (a == firstSelected()) return;  // this position is already recorded
    // The slots take turns: row 3 goes into slot 0, row 7 into slot 1, row 9 over the 3 in slot 0.
    // A slot without a valid position is filled again instead of moving on.
    if (a >= 0) m_idHistory = (m_idHistory + 1) % 2;
    m_history[size_t(m_idHistory)] = SetBookmark();
}

// Goes to the slot not written last. As the arrival is recorded in turn, going back twice returns
// to the starting position.
void Navigation::GoBack()
{
    // Going there records the new position over this very slot: work on a copy.
    const std::optional<tBookmark> other = m_history[size_t(1 - m_idHistory)];
    if (other) GoToBookmark(*other);
}

// ---- bookmarks

tBookmark Navigation::SetBookmark()
{
    // Row and tab are plain indexes and hold only while the list and the tabs keep their order;
    // the UID is the part that can be written to the file.
    tBookmark b;
    b.iListInd = m_list.GetFocusedLVItemIndex();
    b.iListTop = topRow();
    b.sFilter = m_list.FilterBox()->text();
    b.iGroup = m_tabs->currentIndex();
    b.iCurItemNo = m_pane.Document().itemPositionAt(m_pane.Editor()->textCursor().position()).item;
    // Looking at cards changes nothing: the history and the recent card go into the file
    // with the next save, but alone they never make it modified.
    if (const TCard* card = m_list.GetCurrentCard()) b.sUID = card->UID();
    return b;
}

void Navigation::GoToBookmark(const tBookmark& b)
{
    // With neither a list position nor a UID, clearing the selection is all that happens.
    m_list.View()->selectionModel()->clearSelection();
    QTabBar* tabs = m_tabs;
    QLineEdit* filter = m_list.FilterBox();
    if (b.iListInd >= 0) {
        // The "new..." tab now standing at that place is no tab to go back to either.
        if (b.iGroup < 0 || b.iGroup >= tabs->count() || tabs->tabText(b.iGroup) == NewTabCaption()) {
            ShowError(QStringLiteral("The group tab of this bookmark no longer exists."));
            return;
        }
        // Tab and filter come before the row, because the row number counts in the list those two
        // produce. The caret comes last, once the card is in the editor.
        tabs->setCurrentIndex(b.iGroup);
        if (filter->text() != b.sFilter) filter->setText(b.sFilter);
        GotoCardInd(b.iListInd);
        scrollToRow(b.iListTop);
        RichDocument& doc = m_pane.Document();
        // The card may have fewer items now than when the view was saved; the caret then stays
        // where it is. Otherwise it goes to the start of the item, as the offset within it is not
        // saved.
        if (b.iCurItemNo >= 0 && b.iCurItemNo < doc.itemCount()) {
            QTextCursor c = m_pane.Editor()->textCursor();
            c.setPosition(doc.positionOf({b.iCurItemNo, 0}));
            m_pane.Editor()->setTextCursor(c);
        }
    } else if (!b.sUID.isEmpty()) {
        // Read from the file: the card by its UID among all cards, unfiltered.
        m_groups.GoToAllGroups();
        if (!filter->text().isEmpty()) filter->clear();
        const TCard* card = m_file.Cards().GetCardbyUID(b.sUID);
        GotoCard(card);
    }
}

tBookmark Navigation::SetBookmark_sel()
{
    // The marks sit on the cards rather than on rows, so GoToBookmark_sel can find the selection
    // again after the list was rebuilt.
    const tBookmark b = SetBookmark();
    for (int row : m_list.SelectedRows())
        if (TCard* c = m_list.GetCardFromList(row)) c->MarkForSelection();
    return b;
}

void Navigation::GoToBookmark_sel(const tBookmark& b)
{
    // This clears the selection and goes to a single card, so the marked cards can be selected
    // only afterwards. The commands are updated after that, to match the final selection.
    GoToBookmark(b);
    m_list.SelectMarkedCards();
    SetNavigationActions();
    scrollToRow(b.iListTop);
}

void Navigation::SetNumberedBookmark(int n)
{
    m_bookmarks[size_t(n)] = SetBookmark();
    // Enabled even if no card was current: such a bookmark works in this session, but without a
    // UID it is not written to the file.
    goToAction(n)->setEnabled(true);
    // Numbered bookmarks are kept in the file: setting one is a change to save.
    if (!m_bookmarks[size_t(n)]->sUID.isEmpty()) m_open.SetModified(true);
}

void Navigation::GoToNumberedBookmark(int n)
{
    // The go-to may rebuild the list and so take history snapshots: work on a copy.
    const std::optional<tBookmark> b = m_bookmarks[size_t(n)];
    if (b) GoToBookmark(*b);
}

void Navigation::ClearBookmarks()
{
    // Only the slots and commands are emptied; the file's elements stay as they are until
    // BookmarksToXML runs.
    for (int n = 0; n < kBookmarkCount; ++n) {
        m_bookmarks[size_t(n)].reset();
        goToAction(n)->setEnabled(false);
    }
}

void Navigation::BookmarksToXML()
{
    XmlElement* root = m_file.XMLRoot();
    if (!root) return;
    XmlElement* list = root->findChild("bookmarks");
    if (!list) list = root->appendChild("bookmarks");
    for (int n : kOrder) {
        const std::string name = ElementName(n);
        XmlElement* e = list->findChild(name);
        if (!e) e = list->appendChild(name);
        // Drops the UID of an earlier save, so a slot emptied since then does not come back on
        // reading. All ten elements are kept, with or without a UID.
        e->clearAttributes();
        const std::optional<tBookmark>& b = m_bookmarks[size_t(n)];
        if (b && !b->sUID.isEmpty()) SetTagAttr(e, "UID", b->sUID);
    }
}

void Navigation::BookmarksFromXML()
{
    // Comes before the early return, so a file without a bookmark list does not keep the bookmarks
    // of the file before.
    ClearBookmarks();
    const XmlElement* root = m_file.XMLRoot();
    const XmlElement* list = root ? root->findChild("bookmarks") : nullptr;
    if (!list) return;
    for (int n : kOrder) {
        const QString uid = GetTagAttr(list->findChild(ElementName(n)), "UID");
        if (uid.isEmpty()) continue;
        tBookmark b;
        b.sUID = uid;
        // The negative position sends GoToBookmark down its UID branch, where tab, filter and
        // caret item are not used.
        b.iListInd = -1;
        b.iListTop = 0;
        m_bookmarks[size_t(n)] = b;
        goToAction(n)->setEnabled(true);
    }
}

}  // namespace qdx
