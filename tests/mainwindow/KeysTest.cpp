// The window's keys: one command per key over every command the window makes, Ctrl+Q, the
// editor's context menu keys, the focus frames and the generated "Keyboard keys" help page.

#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/widgets/FocusFrame.h"
#include "mainwindow/window/KeysPage.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace qdx::test {
namespace {

// Checks keys on a live window instead of on the tables behind it: a test writes a small card
// file, opens the window on it, then inspects the QAction objects below the window or sends real
// key and focus events. The two tests that walk the actions, one for clashes and one for the help
// page, take what findChildren returns as the full list of commands. The KeysPage tests at the end
// need no window and check just the functions that format captions and keys.
class KeysTest : public GuiTest {};

TEST_F(KeysTest, NoTwoCommandsOfTheWindowShareAKey)
{
    openWindowOn(writeCardFile("k.qdx", {"A", "B"}, {"Work"}));
    // Every command any area made, whether or not it is registered by name.
    QMap<QString, QStringList> byKey;
    QSet<QAction*> seen;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (seen.contains(a)) continue;
        seen.insert(a);
        // A command is entered under each of its keys, so one with both Ctrl+Return and Ctrl+Enter
        // adds two entries and can clash with another command on either of them.
        for (const QKeySequence& k : a->shortcuts())
            byKey[k.toString()] << (a->objectName().isEmpty() ? a->text() : a->objectName());
    }
    // With no keys found, the loop below would pass without having checked anything.
    ASSERT_FALSE(byKey.isEmpty());
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(", ").toStdString();
}

TEST_F(KeysTest, CtrlQQuitsAndFileExitShowsIt)
{
    openWindowOn(writeCardFile("k.qdx", {"A"}));
    QAction* exit = Action(window.get(), "ac_File_Exit");
    EXPECT_EQ(exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_TRUE(window->MainMenu(QStringLiteral("mm_File"))->actions().contains(exit));
    window->activateWindow();
    // Qt matches shortcuts only in the active window, so a key sent before this point could go
    // unanswered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 2000));
}

TEST_F(KeysTest, TheEditorsContextMenuUsesTheEditMenusUndoAndRedo)
{
    openWindowOn(writeCardFile("k.qdx", {"A"}));
    CardEditor* ed = window->Card().Editor();
    const std::unique_ptr<QMenu> menu(ed->makeContextMenu(QPoint(5, 5)));
    for (const char* name : {"rvActionUndo", "rvActionRedo"}) {
        SCOPED_TRACE(name);
        QAction* command = Action(window.get(), name);
        ASSERT_NE(command, nullptr);
        // contains() compares pointers: both menus must hold the very same QAction, so its
        // caption, key and enabled state cannot drift apart between them.
        EXPECT_TRUE(menu->actions().contains(command));
        EXPECT_TRUE(window->MainMenu(QStringLiteral("mm_Edit"))->actions().contains(command));
    }
    // No second entry of the toolkit's own, with its own key.
    for (QAction* a : menu->actions()) {
        // These are the object names Qt gives the undo and redo entries of its standard text
        // context menu.
        EXPECT_NE(a->objectName(), "edit-undo");
        EXPECT_NE(a->objectName(), "edit-redo");
    }
    EXPECT_EQ(Action(window.get(), "rvActionRedo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
}

TEST_F(KeysTest, TheFilterTheListAndTheTabsShowWhenTheyHaveTheFocus)
{
    openWindowOn(writeCardFile("k.qdx", {"A", "B"}, {"Work"}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* const targets[] = {window->FilterBox(), window->CardList().View(), window->GroupTabs()};
    for (QWidget* focused : targets) {
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([focused] { return focused->hasFocus(); }, 2000));
        // All three frames are looked at in each round, so a frame that stays visible after the
        // focus has moved on fails as well.
        for (QWidget* w : targets) {
            const FocusFrame* frame = FocusFrame::Of(w);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->isVisible(), w == focused);
            if (w == focused) {
                EXPECT_EQ(frame->geometry(), w->rect());
            }
        }
    }
}

TEST_F(KeysTest, TheBuiltPageListsEveryKeyTheWindowHas)
{
    QFile page(QStringLiteral(QDX_KEYS_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << QDX_KEYS_PAGE;
    const QString html = QString::fromUtf8(page.readAll());
    openWindowOn(writeCardFile("k.qdx", {"A"}, {}));
    // Every command any area made with a key, the editor's included, has its row; the captions
    // come from the same tables the commands are made from.
    int rows = 0;
    for (const QAction* a : window->findChildren<QAction*>()) {
        if (a->shortcuts().isEmpty()) continue;
        // Counts commands, not keys: a command with two keys takes one row, with a cell such as
        // "Ctrl+Return or Ctrl+Enter".
        ++rows;
        QStringList keys;
        for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::PortableText);
        const QString cell = QStringLiteral("<tr><td>%1</td>").arg(keys.join(QStringLiteral(" or ")).toHtmlEscaped());
        EXPECT_TRUE(html.contains(cell)) << a->objectName().toStdString() << " " << cell.toStdString();
    }
    // The search above cannot notice surplus rows; equal counts do, for example a row left over
    // from a command that is gone. Other tables on the page must not start a row with this exact
    // markup, or they would be counted too.
    EXPECT_EQ(html.count(QStringLiteral("<tr><td>")), rows);
}

TEST(KeysPage, CaptionsLoseAcceleratorMarksAndTrailingDots)
{
    // A doubled ampersand is Qt's way to write a literal one, so dropping every ampersand would
    // turn "R&&D" into "RD". Runs of spaces shrink to one.
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {
        {"Save &As...", "Save As"},
        {"Card Properties ...", "Card Properties"},
        {"R&&D", "R&D"},
        {"&Default  Formatting", "Default Formatting"},
        {"E&xit", "Exit"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeysPageCaption(c.caption), QString::fromUtf8(c.shown)) << c.caption;
}

TEST(KeysPage, KeysReadAsTheMenusShowThem)
{
    // The modifiers are put into the order in which QKeySequence writes them, whatever order the
    // table uses.
    EXPECT_EQ(KeysPageKey("Shift+Alt+1"), QStringLiteral("Alt+Shift+1"));
    EXPECT_EQ(KeysPageKey("Ctrl+Return; Ctrl+Enter"), QStringLiteral("Ctrl+Return or Ctrl+Enter"));
}

}  // namespace
}  // namespace qdx::test
