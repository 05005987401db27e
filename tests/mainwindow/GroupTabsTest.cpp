// The group tabs in the window: the special tabs and their commands, the cards each tab lists,
// new, properties, delete and sort, removing from and assigning to groups by menu and by a
// drop on a tab, the tab order kept through saving, the default group after opening and the
// command states.

#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/Helpers.h"
#include "exchange/LoadCardfile.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTest>

#include <deque>

namespace qdx::test {
namespace {

struct CardSpec {
    const char* title;
    std::initializer_list<const char*> groups = {};
};

class GroupTabsTest : public GuiTest {
protected:
    // Opens a file of these cards in a shown window. groupOrder makes the groups in that order
    // (also empty ones); groups named by the cards alone follow. ini: settings file text.
    void open(std::initializer_list<CardSpec> cards, const QStringList& groupOrder = {},
              const QString& defaultGroup = {}, const QString& ini = {})
    {
        tCardFile f;
        for (const QString& g : groupOrder) f.Groups().AddNewGroup(g);
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            for (const char* g : s.groups) {
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromUtf8(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromUtf8(g));
                group->AddCard(c);
            }
        }
        f.Groups().setDefaultGroup(defaultGroup);
        fileName = path(QStringLiteral("groups.qdx"));
        const IoResult written = WriteContainer(f, fileName);
        ASSERT_TRUE(written) << written.message.toStdString();
        if (!ini.isEmpty()) {
            QDir().mkpath(QFileInfo(settingsFile()).path());
            QFile s(settingsFile());
            ASSERT_TRUE(s.open(QIODevice::WriteOnly));
            s.write(ini.toUtf8());
        }
        makeWindow();
        showAndStart();
        ASSERT_TRUE(window->Files().OpenFile(fileName));
        tabs = window->GroupTabs();
        view = window->findChild<CardListView*>(QStringLiteral("LV"));
    }
    GroupTabArea& area() const { return window->Groups(); }
    QStringList strip() const
    {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
        return out;
    }
    QString currentTab() const { return tabs->tabText(tabs->currentIndex()); }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < view->model()->rowCount(); ++i) out << view->model()->index(i, 0).data().toString();
        return out;
    }
    QStringList entries(QMenu* m) const
    {
        QStringList out;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    QAction* entry(QMenu* m, const QString& text) const
    {
        for (QAction* a : m->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    QAction* action(const char* name) const { return Action(window.get(), QString::fromLatin1(name)); }
    TCard* card(const QString& title) const { return file->Cards().GetCardbyTitle(title); }
    tCardGroup* group(const QString& title) const { return file->Groups().GetGroupbyTitle(title); }
    void clickTab(const QString& caption)
    {
        const int i = strip().indexOf(caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
    }
    // Drags a tab with the mouse onto the place of another.
    void dragTab(int from, int to)
    {
        const QPoint p = tabs->tabRect(from).center();
        const QPoint q = tabs->tabRect(to).center();
        QTest::mousePress(tabs, Qt::LeftButton, Qt::NoModifier, p);
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(tabs, p + (q - p) * i / 10);
        QTest::mouseRelease(tabs, Qt::LeftButton, Qt::NoModifier, q);
    }
    void selectRows(std::initializer_list<int> rows)
    {
        QItemSelection sel;
        for (int r : rows) sel.select(view->model()->index(r, 0), view->model()->index(r, 0));
        view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    }
    static GroupPropertiesResult answer(const char* name, const char* description = "", bool isDefault = false)
    {
        return {QString::fromUtf8(name), QString::fromUtf8(description), isDefault};
    }

    QString fileName;
    QTabBar* tabs = nullptr;
    CardListView* view = nullptr;
    // What the "Group Properties" dialogs were shown, and their next answers (nullopt: Cancel).
    std::vector<GroupPropertiesSetup>& asked = dialogs.groups.requests;
    void answers(std::initializer_list<std::optional<GroupPropertiesResult>> list)
    {
        for (const auto& a : list) dialogs.groups.answer(a);
    }
};

TEST_F(GroupTabsTest, SpecialTabsComeAndGoWithTheirCommands)
{
    open({{"a", {"Work"}}, {"b"}});
    // "new..." stands after the groups of an opened file as after a group made here.
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work", "new..."}));
    QAction* showNew = action("ac_Groups_ShowNewTab");
    QAction* showUngrouped = action("ac_Groups_ShowUngroupedTab");
    EXPECT_EQ(showNew->text(), "Show \"new...\" tab");
    EXPECT_EQ(showUngrouped->text(), "Show \"ungrouped\" tab");

    showNew->trigger();
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work"}));
    // Hiding the selected "ungrouped" tab leaves the list on every card.
    clickTab("ungrouped");
    EXPECT_EQ(listed(), QStringList{"b"});
    showUngrouped->trigger();
    EXPECT_EQ(strip(), (QStringList{"all", "Work"}));
    EXPECT_EQ(currentTab(), "all");
    EXPECT_EQ(listed(), (QStringList{"a", "b"}));

    showUngrouped->trigger();
    showNew->trigger();
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work", "new..."}));
    EXPECT_EQ(currentTab(), "all");

    // The settings decide what the next window starts with.
    window->close();
    window.reset();
    ReleaseHeldFile();
    options = std::make_unique<tOptions>(loc);
    file = std::make_unique<tCardFile>();
    QFile ini(settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Groups]\nac_Groups_ShowNewTab__checked=0\nac_Groups_ShowUngroupedTab__checked=0\n");
    ini.close();
    makeWindow();
    showAndStart();
    ASSERT_TRUE(window->Files().OpenFile(fileName));
    tabs = window->GroupTabs();
    EXPECT_EQ(strip(), (QStringList{"all", "Work"}));
    EXPECT_FALSE(action("ac_Groups_ShowNewTab")->isChecked());
}

TEST_F(GroupTabsTest, EachTabListsItsCardsAndTheHeaderNamesTheGroup)
{
    open({{"a", {"Work", "Home"}}, {"b", {"Work"}}, {"c"}});
    group("Work")->setDescription("office");
    auto* header = window->findChild<QLabel*>(QStringLiteral("lbl_GroupHeader"));
    ASSERT_NE(header, nullptr);
    struct Case {
        const char* tab;
        QStringList cards;
        const char* header;  // nullptr: hidden
    };
    const Case cases[] = {
        {"Work", {"a", "b"}, "   Group: Work   -   office"},
        {"Home", {"a"}, "   Group: Home"},
        {"ungrouped", {"c"}, nullptr},
        {"all", {"a", "b", "c"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        clickTab(c.tab);
        EXPECT_EQ(currentTab(), c.tab);
        EXPECT_EQ(listed(), c.cards);
        EXPECT_EQ(window->Groups().GetCurrentTab(), c.tab);
        EXPECT_EQ(window->Groups().IsGroupSelected(), c.header != nullptr);
        EXPECT_EQ(window->Groups().GetCurrentCardGroup(), c.header ? group(c.tab) : nullptr);
        EXPECT_EQ(header->isVisible(), c.header != nullptr);
        if (c.header) {
            EXPECT_EQ(header->text(), c.header);
        }
        // The first card of the tab is shown.
        EXPECT_EQ(window->Card().CurrentCard(), card(c.cards.first()));
    }
    // Tab look-ups ignore letter case; GoToTab of a missing tab changes nothing.
    EXPECT_TRUE(window->Groups().TabExists("WORK"));
    EXPECT_EQ(window->Groups().GetCardGruopFromTabName("home"), group("Home"));
    EXPECT_EQ(window->Groups().GetCardGruopFromTabName("all"), nullptr);
    EXPECT_TRUE(window->Groups().GoToTab("WORK"));
    EXPECT_EQ(currentTab(), "Work");
    EXPECT_FALSE(window->Groups().GoToTab("Travel"));
    EXPECT_EQ(currentTab(), "Work");
    // Ctrl+Alt+A (All Cards) and the "&All" entry of "Go to Group" both go back to every card.
    for (QAction* all : {action("ac_Groups_GoToAll"), area().GoToMenu()->actions().first()}) {
        window->Groups().GoToTab("Home");
        all->trigger();
        EXPECT_EQ(currentTab(), "all");
        EXPECT_EQ(listed().size(), 3);
    }
    EXPECT_EQ(area().GoToMenu()->actions().first()->text(), "&All");
    EXPECT_EQ(action("ac_Groups_GoToAll")->shortcut(), QKeySequence("Ctrl+Alt+A"));
}

TEST_F(GroupTabsTest, RemovingFromAGroupKeepsTheCardsAndTheirOtherGroups)
{
    open({{"a", {"Work", "Home"}}, {"b", {"Work"}}, {"c", {"Work"}}, {"d"}});
    clickTab("Work");
    // One selected row: the Delete key of the list removes the card from the group.
    view->setFocus();
    selectRows({0});
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(listed(), (QStringList{"b", "c"}));
    EXPECT_EQ(file->Cards().CardsCount(), 4);
    EXPECT_TRUE(group("Home")->ContainsCard(card("a")));
    EXPECT_TRUE(window->Files().Modified());
    clickTab("ungrouped");
    EXPECT_EQ(listed(), QStringList{"d"});  // a is still in Home

    // Several rows: every selected card leaves.
    clickTab("Work");
    ASSERT_EQ(listed(), (QStringList{"b", "c"}));
    selectRows({0, 1});
    action("ac_Card_RemoveFromGroup")->trigger();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(window->Card().CurrentCard(), nullptr);
    clickTab("ungrouped");
    EXPECT_EQ(listed(), (QStringList{"b", "c", "d"}));
}

TEST_F(GroupTabsTest, RemovingTheLastRowShowsTheNewLastCard)
{
    open({{"a", {"Work"}}, {"b", {"Work"}}, {"c", {"Work"}}});
    clickTab("Work");
    // The selected position stays when it still exists ...
    selectRows({0});
    action("ac_Card_RemoveFromGroup")->trigger();
    EXPECT_EQ(listed(), (QStringList{"b", "c"}));
    EXPECT_EQ(window->Card().CurrentCard(), card("b"));
    // ... and without a selected position left the last card is shown and selected.
    selectRows({1});
    action("ac_Card_RemoveFromGroup")->trigger();
    EXPECT_EQ(listed(), QStringList{"b"});
    EXPECT_EQ(window->Card().CurrentCard(), card("b"));
    EXPECT_EQ(window->CardList().SelectedRows(), QList<int>{0});
}

TEST_F(GroupTabsTest, NewGroupFromTheCommandAndFromTheNewTab)
{
    open({{"a"}, {"b"}});
    ASSERT_EQ(strip(), (QStringList{"all", "ungrouped", "new..."}));
    EXPECT_EQ(action("ac_Groups_New")->shortcut(), QKeySequence("Ctrl+Alt+N"));
    answers({answer("Work", "office")});
    action("ac_Groups_New")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Create New Group");
    EXPECT_EQ(asked[0].name, "group 2");
    EXPECT_TRUE(asked[0].isNew);
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work", "new..."}));
    EXPECT_EQ(currentTab(), "Work");
    EXPECT_TRUE(listed().isEmpty());
    ASSERT_NE(group("Work"), nullptr);
    EXPECT_EQ(group("Work")->Description(), "office");
    EXPECT_EQ(group("Work")->UID().left(1), "g");
    EXPECT_TRUE(window->Files().Modified());
    EXPECT_EQ(entries(area().AssignMenu()), QStringList{"Work"});
    EXPECT_EQ(entries(area().GoToMenu()), (QStringList{"&All", "Work"}));

    // Clicking "new...": refused names show their error and the dialog comes back with the
    // proposal; Cancel leaves the strip as it was and "new..." is never selected.
    answers({answer(""), answer("ALL"), answer("work"), answer("Ungrouped"), std::nullopt});
    asked.clear();
    prompt.messages.clear();
    clickTab("new...");
    EXPECT_EQ(asked.size(), 5u);
    for (const GroupPropertiesSetup& s : asked) EXPECT_EQ(s.name, "group 3");
    EXPECT_EQ(shownTexts(),
              (QStringList{"Group name can not be empty", "Group ALL already exists. Specify a different Group.",
                           "Group work already exists. Specify a different Group.",
                           "Group Ungrouped already exists. Specify a different Group."}));
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work", "new..."}));
    EXPECT_EQ(currentTab(), "Work");
    EXPECT_EQ(file->Groups().Count(), 1);

    // Ctrl+Tab on the tab before "new..." asks for a group instead of selecting it.
    asked.clear();
    answers({answer("Home")});
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work", "Home", "new..."}));
    EXPECT_EQ(currentTab(), "Home");
    // Ctrl+Shift+Tab wraps from the first tab to the last one, which is "new..." again.
    window->Groups().GoToAllGroups();
    asked.clear();
    answers({std::nullopt});
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(currentTab(), "all");
}

TEST_F(GroupTabsTest, PropertiesRenameTheGroupAndSetTheDefault)
{
    open({{"a", {"Work"}}, {"b", {"Home"}}}, {"Work", "Home"});
    clickTab("Work");
    answers({answer("work", "office", true)});
    action("ac_Groups_Rename")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Group Work Properties");
    EXPECT_EQ(asked[0].name, "Work");
    EXPECT_FALSE(asked[0].isDefault);
    // A change of letter case alone is accepted.
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "work", "Home", "new..."}));
    EXPECT_EQ(group("work")->Description(), "office");
    EXPECT_EQ(file->Groups().DefaultGroup(), "work");
    EXPECT_EQ(window->findChild<QLabel*>("lbl_GroupHeader")->text(), "   Group: work   -   office");
    // Both menus rename the entry in place.
    EXPECT_EQ(entries(area().AssignMenu()), (QStringList{"work", "Home"}));
    EXPECT_EQ(entries(area().GoToMenu()), (QStringList{"&All", "work", "Home"}));
    EXPECT_TRUE(window->Files().Modified());

    // OK on another group's properties leaves the default group alone; the name of another
    // tab is refused.
    clickTab("Home");
    asked.clear();
    answers({answer("WORK"), answer("Home", "house")});
    action("ac_Groups_Rename")->trigger();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(shownTexts().last(), "Group WORK already exists. Specify a different Group.");
    EXPECT_EQ(group("Home")->Description(), "house");
    EXPECT_EQ(file->Groups().DefaultGroup(), "work");

    // Unchecking "Default Group" on the default group clears it.
    clickTab("work");
    asked.clear();
    answers({answer("Jobs", "office", false)});
    action("ac_Groups_Rename")->trigger();
    EXPECT_TRUE(asked[0].isDefault);
    EXPECT_EQ(file->Groups().DefaultGroup(), "");
    EXPECT_EQ(currentTab(), "Jobs");
    EXPECT_EQ(entries(area().AssignMenu()), (QStringList{"Jobs", "Home"}));
    // Cancel changes nothing.
    answers({std::nullopt});
    action("ac_Groups_Rename")->trigger();
    EXPECT_EQ(group("Jobs")->Description(), "office");
}

TEST_F(GroupTabsTest, DeletingAGroupKeepsItsCardsAndGoesToAllCards)
{
    open({{"a", {"Work"}}, {"b", {"Work", "Home"}}, {"c"}});
    clickTab("Work");
    action("ac_Groups_Delete")->trigger();
    EXPECT_TRUE(prompt.messages.empty());  // no question
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Home", "new..."}));
    EXPECT_EQ(currentTab(), "all");
    EXPECT_EQ(listed(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(group("Work"), nullptr);
    EXPECT_EQ(file->XMLGroups()->childCount(), 1);
    EXPECT_EQ(entries(area().AssignMenu()), QStringList{"Home"});
    EXPECT_EQ(entries(area().GoToMenu()), (QStringList{"&All", "Home"}));
    EXPECT_TRUE(window->Files().Modified());
    clickTab("ungrouped");
    EXPECT_EQ(listed(), (QStringList{"a", "c"}));

    // The last group gone: nothing is left to assign to.
    clickTab("Home");
    action("ac_Groups_Delete")->trigger();
    EXPECT_EQ(file->Groups().Count(), 0);
    selectRows({0});
    EXPECT_FALSE(area().AssignMenu()->menuAction()->isEnabled());
}

TEST_F(GroupTabsTest, SortGroupsPutsTheSpecialTabsFirst)
{
    open({{"a"}}, {"zeta", "Alpha", "beta"});
    clickTab("beta");
    trigger("ac_Groups_ShowNewTab");
    trigger("ac_Groups_ShowNewTab");
    ASSERT_EQ(strip(), (QStringList{"all", "ungrouped", "zeta", "Alpha", "beta", "new..."}));
    action("ac_Groups_Sort")->trigger();
    EXPECT_EQ(strip(), (QStringList{"all", "new...", "ungrouped", "Alpha", "beta", "zeta"}));
    EXPECT_EQ(currentTab(), "beta");
    EXPECT_FALSE(window->Files().Modified());
    // The menus keep the creation order.
    EXPECT_EQ(entries(area().GoToMenu()), (QStringList{"&All", "zeta", "Alpha", "beta"}));
}

TEST_F(GroupTabsTest, TabOrderIsSavedAndComesBackOnReopening)
{
    open({{"a", {"A"}}, {"b", {"B"}}, {"c", {"C"}}});
    ASSERT_EQ(strip(), (QStringList{"all", "ungrouped", "A", "B", "C", "new..."}));
    // A special tab is not dragged; a group tab is, and is selected by the press.
    dragTab(0, 3);
    QTest::qWait(100);
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "A", "B", "C", "new..."}));
    EXPECT_FALSE(window->Files().Modified());
    dragTab(4, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip().at(2) == "C"; }, 2000));
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "C", "A", "B", "new..."}));
    EXPECT_EQ(currentTab(), "C");
    EXPECT_TRUE(window->Files().Modified());
    trigger("ac_File_Save");
    ASSERT_FALSE(window->Files().Modified()) << shownTexts().join('|').toStdString();

    tCardFile saved;
    ASSERT_TRUE(LoadCardfile_v4(saved, fileName));
    QStringList order;
    for (int i = 0; i < saved.XMLGroups()->childCount(); ++i)
        order << GetTagAttr(saved.XMLGroups()->childAt(i), "title");
    EXPECT_EQ(order, (QStringList{"C", "A", "B"}));

    window->close();
    window.reset();
    ReleaseHeldFile();
    file = std::make_unique<tCardFile>();
    makeWindow();
    showAndStart();
    ASSERT_TRUE(window->Files().OpenFile(fileName));
    tabs = window->GroupTabs();
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "C", "A", "B", "new..."}));
    // Every tab still lists its own cards.
    view = window->findChild<CardListView*>(QStringLiteral("LV"));
    clickTab("A");
    EXPECT_EQ(listed(), QStringList{"a"});
}

TEST_F(GroupTabsTest, TheDefaultGroupIsSelectedAfterOpening)
{
    struct Case {
        const char* defaultGroup;
        const char* tab;
        QStringList cards;
    };
    const Case cases[] = {
        {"Home", "Home", {"b"}},
        {"home", "Home", {"b"}},  // tabs are looked up ignoring letter case
        {"Travel", "all", {"a", "b"}},
        {"", "all", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultGroup);
        open({{"a", {"Work"}}, {"b", {"Home"}}}, {}, c.defaultGroup);
        EXPECT_EQ(currentTab(), c.tab);
        EXPECT_EQ(listed(), c.cards);
        EXPECT_EQ(window->Card().CurrentCard(), card(c.cards.first()));
        window.reset();
        ReleaseHeldFile();
        file = std::make_unique<tCardFile>();
    }
}

TEST_F(GroupTabsTest, TheTabsStandOnTheChosenSideOfTheList)
{
    struct Case {
        int position;
        QTabBar::Shape shape;
        const char* side;
    };
    const Case cases[] = {
        {0, QTabBar::RoundedWest, "left"},  {1, QTabBar::RoundedNorth, "top"}, {2, QTabBar::RoundedSouth, "bottom"},
        {3, QTabBar::RoundedEast, "right"}, {9, QTabBar::RoundedWest, "left"},  // unknown values change nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        options = std::make_unique<tOptions>(loc);
        open({{"a", {"Work"}}}, {}, {}, QString("[Groups]\nd_cb_Groups_Position__ItemIndex=%1\n").arg(c.position));
        EXPECT_EQ(tabs->shape(), c.shape);
        const QRect groups = window->findChild<QWidget*>("pn_Groups")->geometry();
        const QRect cards = window->findChild<QWidget*>("pn_Cards")->geometry();
        const QString side = groups.right() < cards.left()   ? "left"
                             : groups.left() > cards.right() ? "right"
                             : groups.bottom() < cards.top() ? "top"
                             : groups.top() > cards.bottom() ? "bottom"
                                                             : "overlapping";
        EXPECT_EQ(side, c.side);
        window.reset();
        ReleaseHeldFile();
        file = std::make_unique<tCardFile>();
    }
}

TEST_F(GroupTabsTest, AssignByTheMenuAddsEverySelectedCardOnce)
{
    open({{"a", {"Work"}}, {"b"}, {"c"}}, {"Work", "Home"});
    QMenu* assign = area().AssignMenu();
    EXPECT_EQ(assign->title(), "Assign to Group");
    EXPECT_TRUE(view->ContextMenu->actions().contains(assign->menuAction()));
    // The Card menu offers the same entries, right after its Groups submenu.
    const QList<QAction*> cardMenu = window->MainMenu(QStringLiteral("mm_Card"))->actions();
    const qsizetype at = cardMenu.indexOf(assign->menuAction());
    ASSERT_GT(at, 0);
    ASSERT_NE(cardMenu[at - 1]->menu(), nullptr);
    EXPECT_EQ(cardMenu[at - 1]->menu()->objectName(), "mi_Groups");
    selectRows({0, 1, 2});
    entry(assign, "Work")->trigger();
    EXPECT_EQ(group("Work")->Count(), 3);  // a was already there and is not added twice
    EXPECT_TRUE(window->Files().Modified());
    selectRows({1});
    window->Card().ShowCard(card("b"));
    entry(assign, "Home")->trigger();
    EXPECT_EQ(group("Home")->Members(), QStringList{card("b")->UID()});
    EXPECT_TRUE(group("Work")->ContainsCard(card("b")));

    // On a group tab that group's own entry is disabled.
    clickTab("Home");
    EXPECT_FALSE(entry(assign, "Home")->isEnabled());
    EXPECT_TRUE(entry(assign, "Work")->isEnabled());
    // A title with an ampersand is shown as it is and still finds its group.
    window->Groups().CreateNewGroup("R&D");
    EXPECT_EQ(entry(assign, "R&&D")->data().toString(), "R&D");
    selectRows({0});
    entry(assign, "R&&D")->trigger();
    EXPECT_TRUE(group("R&D")->ContainsCard(card("b")));
}

TEST_F(GroupTabsTest, DroppingListRowsOnATabAssignsThem)
{
    open({{"a"}, {"b"}, {"c"}, {"d"}}, {"Work"});
    selectRows({0, 1, 2});
    const QObject* source = view;
    area().DragSource = [&source](const QDropEvent*) { return source; };
    std::unique_ptr<QMimeData> mime(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    const auto dropOn = [&](const QString& caption) {
        const QPoint at = tabs->tabRect(strip().indexOf(caption)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tabs, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tabs, &drop);
        return accepted;
    };

    // Onto "all": accepted from the list, but nothing changes.
    EXPECT_TRUE(dropOn("all"));
    EXPECT_EQ(group("Work")->Count(), 0);
    EXPECT_FALSE(window->Files().Modified());

    EXPECT_TRUE(dropOn("Work"));
    EXPECT_EQ(group("Work")->Count(), 3);
    for (const char* t : {"a", "b", "c"}) EXPECT_TRUE(group("Work")->ContainsCard(card(t))) << t;
    EXPECT_TRUE(window->Files().Modified());

    // A drag from anywhere else is not taken.
    source = nullptr;
    selectRows({3});
    EXPECT_FALSE(dropOn("Work"));
    EXPECT_FALSE(group("Work")->ContainsCard(card("d")));

    // Read-only mode assigns nothing.
    source = view;
    options->ac_File_Lock__checked = true;
    action("ac_File_Lock")->setChecked(true);
    dropOn("Work");
    EXPECT_FALSE(group("Work")->ContainsCard(card("d")));
}

TEST_F(GroupTabsTest, CommandStatesFollowTheTabAndReadOnlyMode)
{
    open({{"a", {"Work"}}});
    const char* const current[] = {"ac_Groups_Delete", "ac_Groups_Rename", "ac_Card_RemoveFromGroup"};
    struct Case {
        const char* tab;
        bool readOnly;
        bool newGroup;
        bool currentGroup;
    };
    const Case cases[] = {
        {"all", false, true, false},  {"ungrouped", false, true, false}, {"Work", false, true, true},
        {"Work", true, false, false}, {"all", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + (c.readOnly ? " read-only" : ""));
        options->ac_File_Lock__checked = c.readOnly;
        action("ac_File_Lock")->setChecked(c.readOnly);
        clickTab(c.tab);
        EXPECT_EQ(action("ac_Groups_New")->isEnabled(), c.newGroup);
        for (const char* n : current) EXPECT_EQ(action(n)->isEnabled(), c.currentGroup) << n;
        EXPECT_TRUE(action("ac_Groups_Sort")->isEnabled());
        EXPECT_TRUE(action("ac_Groups_GoToAll")->isEnabled());
    }
    // Without a current group the group commands do nothing.
    options->ac_File_Lock__checked = false;
    action("ac_File_Lock")->setChecked(false);
    clickTab("all");
    area().DeleteCurrentGroup();
    area().RemoveFromGroup();
    EXPECT_EQ(file->Groups().Count(), 1);
    EXPECT_FALSE(window->Files().Modified());

    // While a title is edited in the list the tab does not change.
    clickTab("Work");
    view->edit(view->model()->index(0, 0));
    ASSERT_TRUE(view->isEditingTitle());
    clickTab("all");
    EXPECT_EQ(currentTab(), "Work");
}

TEST_F(GroupTabsTest, TabsForGroupsAddedLaterAndTheGroupPanel)
{
    open({{"a", {"Work"}}});
    // Groups added to the file (as an import does) get a tab and menu entries once; a title
    // that is already a tab in another letter case, or that would pose as a special tab, gets
    // none.
    trigger("ac_Groups_ShowUngroupedTab");
    file->Groups().AddNewGroup("Trips");
    file->Groups().AddNewGroup("WORK");
    file->Groups().AddNewGroup("Ungrouped");
    window->Groups().AddTabsFromCardfileGroups();
    window->Groups().AddTabsFromCardfileGroups();
    trigger("ac_Groups_ShowUngroupedTab");
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "Work", "Trips", "new..."}));
    EXPECT_EQ(entries(area().GoToMenu()), (QStringList{"&All", "Work", "Trips"}));
    entry(area().GoToMenu(), "Trips")->trigger();
    EXPECT_EQ(currentTab(), "Trips");

    // Hiding the group panel shows every card.
    clickTab("Work");
    trigger("ac_View_Groups");
    EXPECT_TRUE(window->findChild<QWidget*>("pn_Groups")->isHidden());
    EXPECT_EQ(currentTab(), "all");

    // DeleteGroupsTabs leaves the special tabs and no group.
    window->Groups().DeleteGroupsTabs();
    EXPECT_EQ(strip(), (QStringList{"all", "ungrouped", "new..."}));
    EXPECT_EQ(file->Groups().Count(), 0);
    EXPECT_EQ(file->XMLGroups()->childCount(), 0);
    EXPECT_EQ(entries(area().AssignMenu()), QStringList{});
}

}  // namespace
}  // namespace qdx::test
