// Navigation in the window: first, previous, next and last card at the ends of the list and
// under a filter, going to a card by title, Go Back alternating between the last two cards,
// the numbered bookmarks (in memory and through the file), the selection-preserving snapshot
// pair, the recent card after opening, and the commands' menus and keys.

#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/navigation/Navigation.h"
#include "richtext/RichDocument.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

// Readable failures: titles and names as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace qdx::test {
namespace {

struct CardSpec {
    const char* title;
    std::initializer_list<const char*> groups = {};
    std::initializer_list<const char*> paragraphs = {};
};

class NavigationTest : public GuiTest {
protected:
    // A card file of these cards; groups are made as the cards name them.
    QString writeCards(const QString& name, std::initializer_list<CardSpec> cards,
                       const std::function<void(tCardFile&)>& adjust = {})
    {
        tCardFile f;
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            if (s.paragraphs.size() > 0) {
                RichDocument d;
                for (const char* p : s.paragraphs) d.appendParagraph(QString::fromUtf8(p), 0, 0);
                d.saveToCard(c->XMLtag());
            }
            for (const char* g : s.groups) {
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromLatin1(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromLatin1(g));
                group->AddCard(c);
            }
        }
        if (adjust) adjust(f);
        return writeFile(f, name);
    }
    void open(std::initializer_list<CardSpec> cards) { openWindowOn(writeCards(QStringLiteral("nav.qdx"), cards)); }

    Navigation& nav() const { return window->Nav(); }
    CardListArea& list() const { return window->CardList(); }
    QLineEdit* filter() const { return window->FilterBox(); }
    QTabBar* tabs() const { return window->GroupTabs(); }
    QAction* action(const QString& name) const { return Action(window.get(), name); }
    QString current() const
    {
        const TCard* c = window->Card().CurrentCard();
        return c ? c->Title() : QStringLiteral("<none>");
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < list().Model()->rowCount(); ++i) out << list().Model()->index(i, 0).data().toString();
        return out;
    }
    QString tab() const { return tabs()->tabText(tabs()->currentIndex()); }
    void selectTab(const QString& caption) { ASSERT_TRUE(window->Groups().GoToTab(caption)); }
    // Which go-to commands are enabled, as the digits 1..9, 0 run.
    QString enabledGoTos() const
    {
        QString out;
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
            if (action(QStringLiteral("ac_Bookmarks_GoTo_%1").arg(n))->isEnabled()) out += QString::number(n);
        return out;
    }
    void activate()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        list().View()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return list().View()->hasFocus(); }, 2000));
    }
    // The `b_N` children of the saved file's `bookmarks` element, as "name=UID" in file order.
    QStringList savedBookmarks(const QString& fileName)
    {
        tCardFile f;
        EXPECT_TRUE(OpenInto(f, fileName));
        QStringList out;
        const XmlElement* b = f.XMLRoot()->findChild("bookmarks");
        if (!b) return {QStringLiteral("<no bookmarks element>")};
        for (const XmlElement* e = b->firstChild(); e; e = e->nextSibling())
            out << e->nameQ() + u'=' + e->attributeQ("UID");
        return out;
    }
    QString uidOf(const QString& title) const { return file->Cards().GetCardbyTitle(title)->UID(); }
};

TEST_F(NavigationTest, FirstPreviousNextLastStopAtTheEndsAndFollowTheFilter)
{
    open({{"Delta"}, {"Alpha"}, {"Charlie"}, {"Bravo"}});
    struct Step {
        const char* command;
        const char* shown;
        bool previous, next;
    };
    const Step steps[] = {
        {"ac_Navigation_Last", "Delta", true, false},  {"ac_Navigation_Previous", "Charlie", true, true},
        {"ac_Navigation_First", "Alpha", false, true}, {"ac_Navigation_Next", "Bravo", true, true},
        {"ac_Navigation_Next", "Charlie", true, true}, {"ac_Navigation_Next", "Delta", true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        action(QString::fromLatin1(s.command))->trigger();
        EXPECT_EQ(current(), s.shown);
        EXPECT_EQ(list().SelectedRows().size(), 1);
        EXPECT_EQ(action("ac_Navigation_Previous")->isEnabled(), s.previous);
        EXPECT_EQ(action("ac_Navigation_Next")->isEnabled(), s.next);
        EXPECT_TRUE(action("ac_Navigation_First")->isEnabled());
        EXPECT_TRUE(action("ac_Navigation_Last")->isEnabled());
    }
    // Past either end the list stays on its last or first card and says so.
    EXPECT_FALSE(nav().GoToNextCard());
    EXPECT_EQ(current(), "Delta");
    nav().GoToFirstCard();
    EXPECT_FALSE(nav().GoToPreviousCard());
    EXPECT_EQ(current(), "Alpha");
    EXPECT_TRUE(nav().GotoCardInd(2));
    EXPECT_FALSE(nav().GotoCardInd(99));
    EXPECT_EQ(current(), "Delta");

    // Under a filter the ends are those of the filtered list.
    filter()->setText("l");
    ASSERT_EQ(listed(), (QStringList{"Alpha", "Charlie", "Delta"}));
    action("ac_Navigation_Last")->trigger();
    EXPECT_EQ(current(), "Delta");
    EXPECT_FALSE(action("ac_Navigation_Next")->isEnabled());
    action("ac_Navigation_Previous")->trigger();
    EXPECT_EQ(current(), "Charlie");
    action("ac_Navigation_First")->trigger();
    EXPECT_EQ(current(), "Alpha");
    EXPECT_FALSE(action("ac_Navigation_Previous")->isEnabled());

    // An empty list: nothing to go to, no card shown, Next has nowhere to go.
    filter()->setText("zzz");
    EXPECT_FALSE(nav().GoToFirstCard());
    EXPECT_EQ(current(), "<none>");
    EXPECT_FALSE(action("ac_Navigation_Next")->isEnabled());
    EXPECT_FALSE(action("ac_Navigation_Previous")->isEnabled());
}

TEST_F(NavigationTest, GoToCardByTitleMatchesExactlyAmongTheListedCards)
{
    open({{"Apple", {"Fruit"}}, {"apple"}, {"Berry", {"Fruit"}}, {"Cherry"}});
    // Letter case counts.
    EXPECT_TRUE(window->Nav().GoToCardByTitle("apple"));
    EXPECT_EQ(window->Card().CurrentCard(), file->Cards().GetCardbyTitle("apple"));
    EXPECT_TRUE(window->Nav().GoToCardByTitle("Cherry"));
    EXPECT_EQ(current(), "Cherry");
    // No such title, or a part of one: the first row, and false.
    for (const char* t : {"Cher", "CHERRY", "Plum"}) {
        SCOPED_TRACE(t);
        nav().GotoCardInd(3);
        EXPECT_FALSE(window->Nav().GoToCardByTitle(QString::fromLatin1(t)));
        EXPECT_EQ(list().SelectedRows(), QList<int>{0});
    }
    // A card that exists but is not listed on this tab is not found.
    selectTab("Fruit");
    ASSERT_EQ(listed(), (QStringList{"Apple", "Berry"}));
    EXPECT_TRUE(window->Nav().GoToCardByTitle("Berry"));
    EXPECT_EQ(current(), "Berry");
    EXPECT_FALSE(window->Nav().GoToCardByTitle("Cherry"));
    EXPECT_EQ(current(), "Apple");
}

TEST_F(NavigationTest, GoBackAlternatesBetweenTheLastTwoCards)
{
    open({{"A"}, {"B"}, {"C"}, {"D"}});
    ASSERT_EQ(current(), "A");
    EXPECT_FALSE(window->Files().Modified());
    // Only one position recorded so far: Back has nowhere to go.
    action("ac_Bookmark_Back")->trigger();
    EXPECT_EQ(current(), "A");

    nav().GotoCardInd(2);
    EXPECT_EQ(current(), "C");

    for (const char* expected : {"A", "C", "A", "C"}) {
        action("ac_Bookmark_Back")->trigger();
        EXPECT_EQ(current(), expected);
    }
    // A third card pushes the oldest position out.
    nav().GotoCardInd(3);
    action("ac_Bookmark_Back")->trigger();
    EXPECT_EQ(current(), "C");
    action("ac_Bookmark_Back")->trigger();
    EXPECT_EQ(current(), "D");
}

TEST_F(NavigationTest, BookmarkRestoresTabFilterPositionAndCaret)
{
    open({{"Ann Lee", {"Work"}},
          {"Bob", {"Work"}},
          {"Cid Lee", {"Work"}, {"one", "two", "three"}},
          {"Dan Lee"},
          {"Eve Lee", {"Work"}}});
    EXPECT_EQ(enabledGoTos(), "");
    selectTab("Work");
    filter()->setText("lee");
    ASSERT_EQ(listed(), (QStringList{"Ann Lee", "Cid Lee", "Eve Lee"}));
    nav().GotoCardInd(1);
    ASSERT_EQ(current(), "Cid Lee");
    // Caret at the start of the third paragraph.
    CardEditor* rv = window->Card().Editor();
    QTextCursor c = rv->textCursor();
    c.setPosition(rv->document()->findBlockByNumber(2).position() + 2);
    rv->setTextCursor(c);
    window->Files().SetModified(false);

    action("ac_Bookmarks_Set_3")->trigger();
    EXPECT_EQ(enabledGoTos(), "3");
    EXPECT_TRUE(window->Files().Modified());
    ASSERT_TRUE(nav().Bookmark(3));
    EXPECT_EQ(nav().Bookmark(3)->sUID, uidOf("Cid Lee"));

    selectTab("all");
    filter()->setText("a");
    nav().GotoCardInd(2);
    ASSERT_EQ(current(), "Dan Lee");

    action("ac_Bookmarks_GoTo_3")->trigger();
    EXPECT_EQ(tab(), "Work");
    EXPECT_EQ(filter()->text(), "lee");
    EXPECT_EQ(current(), "Cid Lee");
    EXPECT_EQ(list().SelectedRows(), QList<int>{1});
    EXPECT_EQ(rv->textCursor().position(), rv->document()->findBlockByNumber(2).position());

    // A bookmark holds a position, not a card: with a card gone it lands on the next one,
    // beyond the end on the last row.
    for (const auto& [gone, landing] : {std::pair{"Ann Lee", "Eve Lee"}, std::pair{"Eve Lee", "Cid Lee"}}) {
        nav().GotoCardInd(0);
        file->DeleteCard(file->Cards().GetCardbyTitle(QString::fromLatin1(gone)));
        window->CardList().UpdateList();
        action("ac_Bookmarks_GoTo_3")->trigger();
        EXPECT_EQ(current(), landing);
    }
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(NavigationTest, BookmarkToATabThatIsGoneReportsAndStops)
{
    open({{"Ann", {"Home"}}, {"Bob", {"Work"}}});
    // Without "new..." the last group tab is the last tab.
    if (action("ac_Groups_ShowNewTab")->isChecked()) trigger("ac_Groups_ShowNewTab");
    selectTab("Work");
    nav().SetNumberedBookmark(5);
    selectTab("all");
    nav().GotoCardInd(1);
    // The group tab goes away with its group.
    ASSERT_EQ(tabs()->tabText(tabs()->count() - 1), "Work");
    tabs()->removeTab(tabs()->count() - 1);

    nav().GoToNumberedBookmark(5);
    EXPECT_EQ(shownTexts(), QStringList{"The group tab of this bookmark no longer exists."});
    EXPECT_EQ(tab(), "all");
    EXPECT_TRUE(list().SelectedRows().isEmpty());

    // The "new..." tab that has come to stand at the bookmark's place is no tab to go to: no
    // new-group dialog opens in the middle of going back.
    open({{"Ann", {"Home"}}, {"Bob", {"Work"}}});
    if (action("ac_Groups_ShowNewTab")->isChecked()) trigger("ac_Groups_ShowNewTab");
    selectTab("Work");
    const int workAt = tabs()->currentIndex();
    nav().SetNumberedBookmark(6);
    selectTab("Home");
    trigger("ac_Groups_Delete");
    trigger("ac_Groups_ShowNewTab");
    ASSERT_EQ(tabs()->tabText(workAt), "new...");
    prompt.messages.clear();
    nav().GoToNumberedBookmark(6);
    EXPECT_EQ(shownTexts(), QStringList{"The group tab of this bookmark no longer exists."});
    EXPECT_TRUE(dialogs.groups.requests.empty());
    EXPECT_NE(tab(), "new...");
}

TEST_F(NavigationTest, BookmarksGoThroughTheFileByCardUid)
{
    const QString name =
        writeCards(QStringLiteral("marks.qdx"), {{"Ann", {"Home"}}, {"Bob"}, {"Cid"}, {"Dan", {"Home"}}});
    openWindowOn(name);
    // A file saved without bookmarks holds ten empty ones, in key order.
    window->Files().Save(SaveMode::Wait);
    EXPECT_EQ(savedBookmarks(name),
              (QStringList{"b_1=", "b_2=", "b_3=", "b_4=", "b_5=", "b_6=", "b_7=", "b_8=", "b_9=", "b_0="}));

    nav().GotoCardInd(2);
    nav().SetNumberedBookmark(3);
    nav().GotoCardInd(1);
    nav().SetNumberedBookmark(0);
    window->Files().Save(SaveMode::Wait);
    EXPECT_EQ(savedBookmarks(name), (QStringList{"b_1=", "b_2=", "b_3=" + uidOf("Cid"), "b_4=", "b_5=", "b_6=", "b_7=",
                                                 "b_8=", "b_9=", "b_0=" + uidOf("Bob")}));

    // Another file without them: every go-to is off.
    ASSERT_TRUE(window->Files().OpenFile(writeCards(QStringLiteral("other.qdx"), {{"Xavier"}})));
    EXPECT_EQ(enabledGoTos(), "");

    // Reopened: the bookmarks know only their cards. Going to one shows all cards, unfiltered.
    ASSERT_TRUE(window->Files().OpenFile(name));
    EXPECT_EQ(enabledGoTos(), "30");
    selectTab("Home");
    filter()->setText("n");
    ASSERT_EQ(listed(), (QStringList{"Ann", "Dan"}));
    // "all" need not be the first tab: a group tab can be dragged before it.
    tabs()->moveTab(tabs()->currentIndex(), 0);
    trigger("ac_Bookmarks_GoTo_3");
    EXPECT_EQ(tab(), "all");
    EXPECT_EQ(filter()->text(), "");
    EXPECT_EQ(current(), "Cid");

    // The card is gone: the first card.
    nav().GotoCardInd(3);
    file->DeleteCard(file->Cards().GetCardbyTitle("Cid"));
    window->CardList().UpdateList();
    trigger("ac_Bookmarks_GoTo_3");
    EXPECT_EQ(current(), "Ann");

    // A new file starts without bookmarks.
    prompt.answers = {Button::No};
    trigger("ac_File_New");
    EXPECT_EQ(enabledGoTos(), "");
}

TEST_F(NavigationTest, StoredBookmarkElementsKeepTheirPlaceAndLoseStaleAttributes)
{
    // A file written elsewhere: b_5 and b_2 first, b_2 naming a card that is not there, and
    // an attribute this program does not write.
    QString bobUid;
    const QString name = writeCards(QStringLiteral("hand.qdx"), {{"Ann"}, {"Bob"}}, [&](tCardFile& f) {
        bobUid = f.Cards().GetCardbyTitle("Bob")->UID();
        XmlElement* b = f.XMLRoot()->appendChild("bookmarks");
        b->appendChild("b_5")->setAttribute("UID", bobUid);
        XmlElement* b2 = b->appendChild("b_2");
        b2->setAttribute("UID", "c00000000-0000-0000-0000-000000000000");
        b2->setAttribute("note", "kept by someone else");
    });
    openWindowOn(name);
    EXPECT_EQ(enabledGoTos(), "25");
    nav().GotoCardInd(1);
    trigger("ac_Bookmarks_GoTo_2");
    EXPECT_EQ(current(), "Ann");
    trigger("ac_Bookmarks_GoTo_5");
    EXPECT_EQ(current(), "Bob");

    nav().GotoCardInd(0);
    nav().SetNumberedBookmark(2);
    trigger("ac_File_Save");
    EXPECT_EQ(savedBookmarks(name), (QStringList{"b_5=" + bobUid, "b_2=" + uidOf("Ann"),
                                                 "b_1=", "b_3=", "b_4=", "b_6=", "b_7=", "b_8=", "b_9=", "b_0="}));
    tCardFile f;
    ASSERT_TRUE(OpenInto(f, name));
    EXPECT_FALSE(f.XMLRoot()->findChild("bookmarks")->findChild("b_2")->hasAttribute("note"));
}

// Looking at cards is no change: no Save, no question on leaving the file. The recent card
// still reaches the file with the next save, and a numbered bookmark is a change of its own.
TEST_F(NavigationTest, BrowsingLeavesTheFileUnmodifiedAndTheNextSaveKeepsTheRecentCard)
{
    const QString name = writeCards(QStringLiteral("browse.qdx"), {{"Ann"}, {"Bob"}, {"Cid"}});
    openWindowOn(name);
    for (int row : {2, 1, 0, 2}) {
        list().GotoCardInd(row);
        EXPECT_FALSE(window->Files().Modified()) << row;
        EXPECT_FALSE(action("ac_File_Save")->isEnabled()) << row;
    }
    action("ac_Bookmark_Back")->trigger();
    EXPECT_FALSE(window->Files().Modified());
    ASSERT_EQ(current(), "Ann");

    // Opening another file and coming back asks nothing.
    ASSERT_TRUE(window->Files().OpenFile(writeCards(QStringLiteral("other.qdx"), {{"Xavier"}})));
    ASSERT_TRUE(window->Files().OpenFile(name));
    EXPECT_EQ(shownTexts(), QStringList{});

    // A real change, saved while Cid is shown: Cid is the recent card.
    nav().GotoCardInd(2);
    nav().SetNumberedBookmark(4);
    EXPECT_TRUE(window->Files().Modified());
    trigger("ac_File_Save");
    tCardFile f;
    ASSERT_TRUE(OpenInto(f, name));
    EXPECT_EQ(f.Cards().RecentCard(), uidOf("Cid"));
    EXPECT_FALSE(window->Files().Modified());
    nav().GotoCardInd(0);
    prompt.answers.clear();
    closeWindow();
    EXPECT_EQ(shownTexts(), QStringList{});
}

TEST_F(NavigationTest, SnapshotPairRestoresTheMultiSelection)
{
    open({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
    QItemSelectionModel* sel = list().View()->selectionModel();
    nav().GotoCardInd(1);
    sel->select(list().Model()->index(3), QItemSelectionModel::Select);
    sel->select(list().Model()->index(4), QItemSelectionModel::Select);
    ASSERT_EQ(list().SelectedRows(), (QList<int>{1, 3, 4}));

    const tBookmark snap = nav().SetBookmark_sel();
    for (const char* t : {"B", "D", "E"}) EXPECT_TRUE(file->Cards().GetCardbyTitle(t)->NeedSelect()) << t;

    // A command visits other cards and changes the filter on its way.
    nav().GotoCardInd(0);
    filter()->setText("A");
    prompt.progressCaptions.clear();

    nav().GoToBookmark_sel(snap);
    EXPECT_EQ(filter()->text(), "");
    EXPECT_EQ(list().SelectedRows(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(window->StatusPanels().at(2)->text(), "Selected: 3");
    for (int i = 0; i < file->Cards().CardsCount(); ++i) EXPECT_FALSE(file->Cards().GetCard(i)->NeedSelect());
    EXPECT_EQ(prompt.progressCaptions, QStringList{"Selecting cards"});
    EXPECT_EQ(prompt.progressOpen, 0);
}

TEST_F(NavigationTest, OpeningShowsTheRecentCardWhenItIsListed)
{
    struct Case {
        bool setting;
        const char* recent;
        const char* shown;
    };
    // The default group Home holds Bob and Cid; opening selects its tab.
    const Case cases[] = {{true, "Cid", "Cid"}, {true, "Ann", "Bob"}, {false, "Cid", "Bob"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recent) + (c.setting ? " on" : " off"));
        const QString name = writeCards(QStringLiteral("recent.qdx"), {{"Ann"}, {"Bob", {"Home"}}, {"Cid", {"Home"}}},
                                        [&](tCardFile& f) {
                                            f.Groups().setDefaultGroup(QStringLiteral("Home"));
                                            f.Cards().setRecentCard(f.Cards().GetCardbyTitle(c.recent)->UID());
                                        });
        makeWindow();
        options->chb_GoToLastSavedCard_Checked = c.setting;
        showAndStart();
        ASSERT_TRUE(window->Files().OpenFile(name));
        EXPECT_EQ(tab(), "Home");
        EXPECT_EQ(current(), c.shown);
        EXPECT_FALSE(window->Files().Modified());
        window.reset();
        file = std::make_unique<tCardFile>();
        ReleaseHeldFile();
    }
}

TEST_F(NavigationTest, CommandsAreInTheirMenusToolbarAndKeys)
{
    open({{"A"}, {"B"}, {"C"}});
    QMenu* edit = window->MainMenu(QStringLiteral("mm_Edit"));
    QStringList editSubmenus;
    for (QAction* a : edit->actions())
        if (a->menu()) editSubmenus << a->text();
    EXPECT_EQ(editSubmenus, (QStringList{"Set Bookmark", "Go To Bookmark"}));
    const auto captions = [](const QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    auto* setMenu = window->findChild<QMenu*>(QStringLiteral("mi_SetBookmark"));
    auto* goMenu = window->findChild<QMenu*>(QStringLiteral("mi_GoToBookmark"));
    ASSERT_TRUE(setMenu && goMenu);
    EXPECT_EQ(captions(setMenu).first(), "Set Bookmark &1");
    EXPECT_EQ(captions(setMenu).last(), "Set Bookmark &0");
    EXPECT_EQ(captions(goMenu).size(), 10);
    EXPECT_EQ(captions(goMenu).last(), "Go To Bookmark &0");
    EXPECT_TRUE(list().ContextMenu()->actions().contains(setMenu->menuAction()));
    EXPECT_TRUE(list().ContextMenu()->actions().contains(goMenu->menuAction()));

    QToolBar* bar = window->Toolbar(QStringLiteral("tb_Navigation"));
    QStringList buttons;
    for (QAction* a : bar->actions()) buttons << a->objectName();
    EXPECT_EQ(buttons, (QStringList{"ac_Bookmark_Back", "ac_Navigation_First", "ac_Navigation_Previous",
                                    "ac_Navigation_Next", "ac_Navigation_Last", "b_Bookmarks"}));
    auto* drop = bar->findChild<QToolButton*>(QStringLiteral("b_Bookmarks"));
    ASSERT_TRUE(drop && drop->menu());
    EXPECT_EQ(drop->text(), "Bookmarks");
    EXPECT_TRUE(drop->menu()->actions().contains(action("ac_Bookmarks_GoTo_7")));
    EXPECT_TRUE(drop->menu()->actions().contains(setMenu->menuAction()));
    EXPECT_EQ(action("ac_Bookmark_Back")->toolTip(), "Go to previous viewed card");

    // The keys, pressed in the list.
    activate();
    QWidget* lv = list().View();
    QTest::keyClick(lv, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(current(), "C");
    QTest::keyClick(lv, Qt::Key_7, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(enabledGoTos(), "7");
    QTest::keyClick(lv, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(current(), "A");
    QTest::keyClick(lv, Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(current(), "C");
    QTest::keyClick(lv, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(current(), "A");
}

}  // namespace
}  // namespace qdx::test
