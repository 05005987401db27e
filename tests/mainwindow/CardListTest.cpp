// The card list in the window: what it shows after opening, the filter box and its keys, the
// sort commands, selection and the status bar, the list's keys, type-ahead and in-place edits.

#include "core/Container.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>

namespace qdx::test {
namespace {

// One card as a test writes it down. Title is read as UTF-8, the stamp and group names as Latin-1,
// so only titles may hold letters beyond that. The order of the specs is the storage order that
// GetCard(i) counts in, not the row order of the list.
struct CardSpec {
    const char* title;
    const char* created;
    // An initializer_list only refers to its names and does not own them. They live as long as the
    // open() call that was given them, so a spec must not be kept for later use. Left out, the
    // card joins no group.
    std::initializer_list<const char*> groups = {};
};

// Each test calls open() first; until then view and filter are null. After that the tests drive
// real widgets with keys, clicks and actions, and compare the list, the editor and the status
// panels, which can disagree about the current card.
class CardListTest : public GuiTest {
protected:
    // Opens a file of these cards in a shown window; groups are made as the cards name them.
    void open(std::initializer_list<CardSpec> cards)
    {
        // The cards are built in a file of their own and reach the window only by way of the disk,
        // so no pointer made here refers to a card the window shows.
        tCardFile f;
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            c->setCreatedAt(QString::fromLatin1(s.created));
            for (const char* g : s.groups) {
                // Looking the group up first lets several cards name the same one: "Work" on two
                // cards gives one group with two members.
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromLatin1(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromLatin1(g));
                group->AddCard(c);
            }
        }
        const QString name = path(QStringLiteral("list.qdx"));
        const IoResult written = WriteContainer(f, name);
        // Fatal assertions return from the enclosing function, which must therefore be void;
        // open() hands its results over in the fields instead.
        ASSERT_TRUE(written) << written.message.toStdString();
        makeWindow();
        // Count the cards shown.
        QObject::connect(&window->Card(), &CardPane::cardShown, [this] { ++shown; });
        showAndStart();
        ASSERT_TRUE(window->Files().OpenFile(name));
        window->activateWindow();
        // Focus checks such as hasFocus() hold only in an active window, and activation is
        // asynchronous on most platforms, hence the wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view = window->findChild<CardListView*>(QStringLiteral("LV"));
        ASSERT_NE(view, nullptr);
        filter = window->FilterBox();
        // Opening already shows a card; starting again from 0 makes the counter cover only what
        // the test itself causes.
        shown = 0;
    }
    // Reads the titles through the view's model, in row order, so the result reflects filter,
    // group tab and sorting together.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < view->model()->rowCount(); ++i) out << view->model()->index(i, 0).data().toString();
        return out;
    }
    // Asks the editor pane, not the list. GetCurrentCard() of the list is checked separately
    // because with several rows selected the two may name different cards.
    QString current() const
    {
        const TCard* c = window->Card().CurrentCard();
        return c ? c->Title() : QStringLiteral("<none>");
    }
    // Panels by index: 0 total, 1 filtered, 2 selected, 3 created, 4 modified.
    QString panel(int i) const { return window->StatusPanels().at(i)->text(); }
    CardListArea& list() const { return window->CardList(); }
    QAction* action(const char* name) const { return Action(window.get(), QString::fromLatin1(name)); }
    // visualRect() is in viewport coordinates and item views take their mouse input there, so the
    // click must go to the viewport, not to the view. Without a modifier it replaces the
    // selection.
    void click(int row)
    {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    CardListView* view = nullptr;
    QLineEdit* filter = nullptr;
    int shown = 0;
};

TEST_F(CardListTest, OpeningShowsTheSortedTitlesTheFirstCardAndTheStatus)
{
    open({{"pear", "2021.01.01 10:00:00:000"},
          {"Apple", "2022.03.04 05:06:07:008"},
          {"fig", "2020.01.01 10:00:00:000"}});
    // Letter case does not count, so "Apple" comes before "fig". The card shown first is the one
    // in row 0, though "pear" is stored first.
    EXPECT_EQ(listed(), (QStringList{"Apple", "fig", "pear"}));
    EXPECT_EQ(current(), "Apple");
    EXPECT_EQ(list().GetCurrentCard(), window->Card().CurrentCard());
    EXPECT_EQ(panel(0), "Total: 3");
    EXPECT_EQ(panel(1), "Filtered: 3");
    EXPECT_EQ(panel(2), "Selected: 1");
    // The panel cuts the stamp after the minutes: 05:06:07:008 becomes 05:06.
    EXPECT_EQ(panel(3), "Created: 2022.03.04 05:06");
    // open() sets no modification stamp, so only the label can be foretold.
    EXPECT_TRUE(panel(4).startsWith("Modified: "));
    EXPECT_TRUE(window->StatusPanels().at(0)->isVisible());
    EXPECT_FALSE(window->NoFilePanel()->isVisible());
    EXPECT_EQ(list().GetCardFromList(2)->Title(), "pear");
    // Rows just outside 0..2 on either side give null rather than a card.
    EXPECT_EQ(list().GetCardFromList(3), nullptr);
    EXPECT_EQ(list().GetCardFromList(-1), nullptr);
}

TEST_F(CardListTest, FilterRebuildsKeepsThePositionAndClears)
{
    open({{"Ann Smith", "2020.01.01 00:00:00:001"},
          {"Bob", "2020.01.01 00:00:00:002"},
          {"Joanna", "2020.01.01 00:00:00:003"},
          {"Mary ann", "2020.01.01 00:00:00:004"},
          {"Ann, Mary", "2020.01.01 00:00:00:005"}});
    EXPECT_FALSE(action("ac_ClearFilter")->isEnabled());
    // The rows are Ann Smith; Ann, Mary; Bob; Joanna; Mary ann, as the blank sorts before the
    // comma. Row 2 is therefore Bob, a card the next filter drops.
    click(2);
    ASSERT_EQ(current(), "Bob");

    filter->setFocus();
    QTest::keyClicks(filter, "ann");
    EXPECT_EQ(listed(), (QStringList{"Ann Smith", "Ann, Mary", "Joanna", "Mary ann"}));
    // The selection stays at position 2, so the editor shows the card now standing there.
    EXPECT_EQ(current(), "Joanna");
    EXPECT_EQ(panel(1), "Filtered: 4");
    EXPECT_EQ(panel(0), "Total: 5");
    EXPECT_TRUE(action("ac_ClearFilter")->isEnabled());

    // Position 2 is gone: the first card is shown.
    QTest::keyClicks(filter, "a");
    EXPECT_EQ(listed(), QStringList{"Joanna"});
    EXPECT_EQ(current(), "Joanna");
    EXPECT_EQ(panel(2), "Selected: 1");

    // Whole words: only blanks delimit.
    options->chb_FilterWholeWords__checked = true;
    // The text is changed after the option is set, so that the list is rebuilt under the new rule.
    filter->setText("");
    filter->setText("ann");
    // "Ann, Mary" fails because the comma touches the word, "Joanna" because the match lies inside
    // one.
    EXPECT_EQ(listed(), (QStringList{"Ann Smith", "Mary ann"}));
    options->chb_FilterFromStart__checked = true;
    filter->setText("mary");
    // Both options are on now. "Ann, Mary" also has Mary as a whole word, but not at the start.
    EXPECT_EQ(listed(), QStringList{"Mary ann"});

    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(listed().size(), 5);
    // "Mary ann" stood in row 0 of the filtered list. The position is kept, not the card, so the
    // full list shows its own row 0.
    EXPECT_EQ(current(), "Ann Smith");
    EXPECT_EQ(panel(1), "Filtered: 5");
    EXPECT_FALSE(action("ac_ClearFilter")->isEnabled());
    EXPECT_TRUE(filter->hasFocus());
}

TEST_F(CardListTest, EnterInTheFilterBox)
{
    open({{"alpha", "2020.01.01 00:00:00:000"}, {"beta", "2020.01.01 00:00:00:000"}});
    filter->setFocus();
    QTest::keyClicks(filter, "zzz");
    ASSERT_EQ(listed(), QStringList{});
    EXPECT_EQ(current(), "<none>");

    prompt.answers = {Button::No};
    QTest::keyClick(filter, Qt::Key_Return);
    ASSERT_EQ(shownTexts(), QStringList{"Add Card \"zzz\"?"});
    EXPECT_EQ(prompt.messages.back().buttons, Button::Yes | Button::No);
    EXPECT_EQ(filter->text(), "zzz");
    EXPECT_EQ(listed(), QStringList{});
    EXPECT_EQ(file->Cards().CardsCount(), 2);
    EXPECT_FALSE(window->Files().Modified());

    prompt.answers = {Button::Yes};
    QTest::keyClick(filter, Qt::Key_Enter);
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(file->Cards().CardsCount(), 3);
    EXPECT_EQ(listed(), (QStringList{"alpha", "beta", "zzz"}));
    EXPECT_EQ(current(), "zzz");
    EXPECT_EQ(list().GetCurrentCard(), window->Card().CurrentCard());
    EXPECT_TRUE(window->Files().Modified());

    // With matching cards Enter only moves to the list.
    prompt.messages.clear();
    filter->setFocus();
    QTest::keyClicks(filter, "a");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(CardListTest, SortCommandsAndTheSelection)
{
    open({{"b", "2020.01.01 00:00:00:000"}, {"a", "2022.01.01 00:00:00:000"}, {"c", "2021.01.01 00:00:00:000"}});
    for (const char* n : {"ac_SortbyTitle", "ac_SortByCreated", "ac_SortByModified", "ac_SortByIcons",
                          "ac_SortAscending", "ac_SortDescending"})
        EXPECT_TRUE(action(n)->isEnabled()) << n;
    EXPECT_TRUE(action("ac_SortbyTitle")->isChecked());
    EXPECT_TRUE(action("ac_SortAscending")->isChecked());
    click(1);
    ASSERT_EQ(current(), "b");
    shown = 0;

    action("ac_SortByCreated")->trigger();
    // By creation year: b 2020, c 2021, a 2022.
    EXPECT_EQ(listed(), (QStringList{"b", "c", "a"}));
    EXPECT_FALSE(action("ac_SortbyTitle")->isChecked());
    // Descending keeps the chosen key.
    action("ac_SortDescending")->trigger();
    EXPECT_EQ(listed(), (QStringList{"a", "c", "b"}));
    // 1 stands for descending, the same number DisplayedList::setSortOrder() takes.
    EXPECT_EQ(options->cb_SortOrder__ItemIndex, 1);
    // Sorting moves the selection with its card and does not reload the editor.
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(list().GetCurrentCard()->Title(), "b");
    // Card b was in row 0 while ascending and is in row 2 after the turn; the selection has to be
    // moved along with it.
    EXPECT_EQ(list().SelectedRows(), QList<int>{2});
    EXPECT_EQ(shown, 0);

    action("ac_SortbyTitle")->trigger();
    EXPECT_EQ(listed(), (QStringList{"c", "b", "a"}));
    action("ac_SortAscending")->trigger();
    EXPECT_EQ(listed(), (QStringList{"a", "b", "c"}));

    // The order survives a rebuild.
    action("ac_SortDescending")->trigger();
    // No title contains "x", so the list is emptied and then filled again from scratch.
    filter->setText("x");
    filter->setText("");
    EXPECT_EQ(listed(), (QStringList{"c", "b", "a"}));

    // Several selected ranges follow their cards, the focused row too.
    QItemSelectionModel* sel = view->selectionModel();
    // In the order c, b, a this picks c and a, leaving out b between them, so two separate ranges
    // have to be carried over.
    QItemSelection picked(view->model()->index(0, 0), view->model()->index(0, 0));
    picked.select(view->model()->index(2, 0), view->model()->index(2, 0));
    sel->select(picked, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the focus, to card a; any other flag could alter the selection just
    // made.
    sel->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    action("ac_SortByCreated")->trigger();
    ASSERT_EQ(listed(), (QStringList{"a", "c", "b"}));
    // Still descending, now by creation: a and c stand in rows 0 and 1, and the focus follows a to
    // row 0. Ascending then puts c in 1 and a in 2.
    EXPECT_EQ(list().SelectedRows(), (QList<int>{0, 1}));
    EXPECT_EQ(view->currentIndex().row(), 0);
    action("ac_SortAscending")->trigger();
    ASSERT_EQ(listed(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(list().SelectedRows(), (QList<int>{1, 2}));
    EXPECT_EQ(view->currentIndex().row(), 2);
}

// The box keeps the colours of the settings, and what it shows stands out from them.
TEST_F(CardListTest, FilterBoxHintCaretAndWidth)
{
    open({{"a", "2020.01.01 00:00:00:000"}, {"b", "2020.01.01 00:00:00:000"}});
    const QPalette p = filter->palette();
    EXPECT_EQ(p.color(QPalette::Base), QColor(128, 0, 0));  // the settings' maroon
    EXPECT_EQ(filter->placeholderText(), "filter");
    // Hint, selection and focus frame are drawn much lighter or darker than the background.
    const auto luminance = [](const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); };
    // For the maroon this is 0.299 * 128, about 38. Nothing can be 120 darker than that, so both
    // colours must exceed about 158.
    const double base = luminance(p.color(QPalette::Base));
    for (QPalette::ColorRole role : {QPalette::PlaceholderText, QPalette::Highlight}) {
        EXPECT_GT(std::abs(luminance(p.color(QPalette::Active, role)) - base), 120) << role;
        // A nearly transparent colour would blend into the background however bright it is, so the
        // luminance alone proves nothing.
        EXPECT_GE(p.color(QPalette::Active, role).alpha(), 128) << role;
    }
    EXPECT_GE(filter->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, filter), 2);

    // The clear button keeps its size whether there is something to clear or not.
    const int width = filter->width();
    // Layout changes are only posted at first. Delivering the requests and then the remaining
    // events makes width() return the final geometry instead of the old one.
    const auto settled = [this] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        return filter->width();
    };
    filter->setFocus();
    QTest::keyClicks(filter, "a");
    ASSERT_TRUE(action("ac_ClearFilter")->isEnabled());
    EXPECT_EQ(settled(), width);
    action("ac_ClearFilter")->trigger();
    ASSERT_FALSE(action("ac_ClearFilter")->isEnabled());
    EXPECT_EQ(settled(), width);
}

TEST_F(CardListTest, SelectionStatusAndSelectAll)
{
    open({{"a", "2020.01.01 00:00:00:000"},
          {"b", "2021.05.06 07:08:09:000"},
          {"c", "2020.01.01 00:00:00:000"},
          {"d", "2020.01.01 00:00:00:000"}});
    click(1);
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(panel(3), "Created: 2021.05.06 07:08");
    // Ctrl adds row 3 to the selected row 1. From here the editor and the focus are on d, while
    // the list's GetCurrentCard() still gives b.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(view->model()->index(3, 0)).center());
    EXPECT_EQ(panel(2), "Selected: 2");
    EXPECT_EQ(current(), "d");  // the row just clicked is shown
    EXPECT_EQ(list().GetCurrentCard()->Title(), "b");
    EXPECT_EQ(list().GetFocusedLVItemIndex(), 3);

    // A click on empty space selects the shown card again.
    click(2);
    ASSERT_EQ(current(), "c");
    // The point is 3 pixels above the bottom edge, which is empty only as long as the four rows
    // end higher up.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, view->viewport()->height() - 3));
    EXPECT_EQ(list().SelectedRows(), QList<int>{2});
    EXPECT_EQ(panel(2), "Selected: 1");

    // While the list is updating, selection changes show nothing.
    shown = 0;
    list().LV_BeginUpdate();
    click(0);
    list().LV_EndUpdate();
    // The click did select row 0, but the editor stays on c: ending the update does not show the
    // card belatedly.
    EXPECT_EQ(list().SelectedRows(), QList<int>{0});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(current(), "c");

    click(3);
    shown = 0;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(panel(2), "Selected: 4");
    EXPECT_EQ(list().SelectedCount(), 4);
    // The editor keeps the card being read, not the first row's.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(current(), "d");
    EXPECT_EQ(list().GetFocusedLVItemIndex(), 3);
    EXPECT_FALSE(list().LV_Updating());
}

TEST_F(CardListTest, KeysOfTheFilterBoxAndTheList)
{
    open({{"a", "2020.01.01 00:00:00:000", {"Work"}},
          {"b", "2020.01.01 00:00:00:000", {"Work"}},
          {"c", "2020.01.01 00:00:00:000"}});
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Up);  // on the first row: back to the filter
    EXPECT_TRUE(filter->hasFocus());
    // Sent to the window rather than to the focused box, unlike the other keys here.
    QTest::keyClick(window.get(), Qt::Key_F8);
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_F4);
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClick(filter, Qt::Key_F6);
    EXPECT_TRUE(view->hasFocus());

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(current(), "c");
    EXPECT_EQ(list().SelectedRows(), QList<int>{2});
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(current(), "a");

    // Delete removes from the group on a group tab and deletes cards elsewhere.
    for (const char* n : {"ac_Card_Delete", "ac_Card_RemoveFromGroup"}) action(n)->setEnabled(true);
    // The spies count how often a key fires each action, whatever the action then does; the card a
    // is still listed on the Work tab below. The counts add up over the test and are not reset.
    QSignalSpy deletes(action("ac_Card_Delete"), &QAction::triggered);
    QSignalSpy removes(action("ac_Card_RemoveFromGroup"), &QAction::triggered);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 1);
    EXPECT_EQ(removes.count(), 0);

    // Ctrl+Tab walks the tabs (all, Work) and the list follows.
    action("ac_Groups_ShowNewTab")->setChecked(false);
    // With the "new" and "ungrouped" tabs hidden, one step from "all" lands on Work.
    action("ac_Groups_ShowUngroupedTab")->setChecked(false);
    QTabBar* tabs = window->GroupTabs();
    ASSERT_EQ(tabs->count(), 2);
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Work");
    EXPECT_EQ(listed(), (QStringList{"a", "b"}));
    EXPECT_EQ(panel(1), "Filtered: 2");
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 1);
    EXPECT_EQ(removes.count(), 1);
    filter->setFocus();
    // Qt reports Shift+Tab as Key_Backtab, so walking backwards arrives as a key of its own.
    QTest::keyClick(filter, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(listed().size(), 3);

    // Enter in the list goes to the editor.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QWidget* editor = window->findChild<QWidget*>(QStringLiteral("RV"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasFocus());
}

TEST_F(CardListTest, TypeAheadAndInPlaceTitleEdits)
{
    open({{"apple", "2020.01.01 00:00:00:000"},
          {"Banana", "2020.01.01 00:00:00:000"},
          {"cherry", "2020.01.01 00:00:00:000"}});
    view->setFocus();
    QTest::keyClicks(view, "c");
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(current(), "cherry");
    // Keys typed within the input interval form one search text. Without the wait the second
    // search would be for "cB" and find nothing.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(view, "B");
    EXPECT_EQ(current(), "Banana");

    // An edited title is written to the card, the list re-sorted and the card kept shown.
    const QModelIndex banana = view->model()->index(1, 0);
    EXPECT_TRUE(view->model()->flags(banana) & Qt::ItemIsEditable);
    // Calls the model directly, with no editor widget opened in the row.
    ASSERT_TRUE(view->model()->setData(banana, QStringLiteral("zucchini")));
    // The list may be re-sorted only after setData() has returned, so the test runs the event loop
    // until the new order appears, for 2 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"apple", "cherry", "zucchini"}; }, 2000));
    // Index 1 is the storage place, which an edit leaves alone; in the list the card has moved
    // from row 1 to row 2.
    EXPECT_EQ(file->Cards().GetCard(1)->Title(), "zucchini");
    EXPECT_EQ(current(), "zucchini");
    EXPECT_TRUE(window->Files().Modified());

    // Read-only mode forbids editing in place.
    action("ac_File_Lock")->setChecked(true);
    EXPECT_FALSE(view->model()->flags(banana) & Qt::ItemIsEditable);

    // Dragged rows carry the card UIDs.
    std::unique_ptr<QMimeData> mime(view->model()->mimeData({view->model()->index(0, 0)}));
    // Row 0 and stored card 0 are both "apple" here, so the two indexes may be compared directly.
    EXPECT_EQ(QString::fromUtf8(mime->data(CardListModel::UidMimeType)), file->Cards().GetCard(0)->UID());
}

// A file may hold a title of megabytes (written by an older version or another program): it
// opens, and the list and the header show the title cut, with an ellipsis, on one line.
TEST_F(CardListTest, AHugeTitleIsShownCutWithAnEllipsis)
{
    const std::string huge = std::string(1'000'000, 'W') + "\n" + std::string(1'000'000, 'W');
    open({{huge.c_str(), "2020.01.01 00:00:00:000"}, {"Short", "2020.01.01 00:00:00:000"}});
    const QString hugeTitle = QString::fromStdString(huge);
    ASSERT_TRUE(file->Cards().GetCard(0)->Title() == hugeTitle);
    const QString ellipsis(QChar(0x2026));
    const QStringList rows = listed();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "Short");
    EXPECT_EQ(rows[1].size(), 1001);
    EXPECT_TRUE(rows[1] == QString(1000, u'W') + ellipsis);
    const QModelIndex row = view->model()->index(1, 0);
    EXPECT_EQ(row.data(Qt::EditRole).toString().size(), 1000);
    EXPECT_FALSE(view->viewport()->grab().isNull());  // paints through the delegate

    QTextEdit* header = window->Card().Header();
    list().GotoCard(file->Cards().GetCard(1));
    ASSERT_EQ(current(), "Short");
    EXPECT_EQ(header->toPlainText(), "Short");
    const int oneLine = header->height();
    list().GotoCard(file->Cards().GetCard(0));
    ASSERT_EQ(window->Card().CurrentCard(), file->Cards().GetCard(0));
    const QString shown = header->toPlainText();
    EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.size();
    EXPECT_LT(shown.size(), 1000);
    EXPECT_TRUE(shown.startsWith(u'W'));
    EXPECT_EQ(header->height(), oneLine);
    // A wider header shows more of it.
    window->resize(window->width() + 300, window->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->toPlainText().size() > shown.size(); }, 2000));
    EXPECT_TRUE(header->toPlainText().endsWith(ellipsis));

    // Taking the one-line form back from the in-place editor unchanged cuts nothing; an edit
    // of several lines is one line.
    ASSERT_TRUE(view->model()->setData(row, row.data(Qt::EditRole)));
    QTest::qWait(50);
    EXPECT_TRUE(file->Cards().GetCard(0)->Title() == hugeTitle);
    EXPECT_FALSE(window->Files().Modified());
    ASSERT_TRUE(view->model()->setData(row, QStringLiteral("Two\nlines")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->Cards().GetCard(0)->Title() == "Two lines"; }, 2000));
}

}  // namespace
}  // namespace qdx::test
