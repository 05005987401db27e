// The window as a screen reader and the keyboard alone meet it: the main parts by name, the
// task panel's links as links that can be pressed, and the keys that move between the parts.

#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "support/GuiFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

namespace qdx::test {
namespace {

class AccessibilityTest : public GuiTest {
protected:
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    void focusOn(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }, 2000)) << w->objectName().toStdString();
    }
};

TEST_F(AccessibilityTest, TheMainPartsHaveNamesAndDescriptions)
{
    openWindowOn(writeCardFile("a11y.qdx", {"One", "Two"}, {"Work"}));
    struct Case {
        const char* object;
        const char* name;
    };
    // (The group tabs are named by their chosen tab, as the toolkit tells tab bars.)
    const Case cases[] = {{"e_Filter", "Filter"},
                          {"LV", "Cards"},
                          {"RV_header", "Card title"},
                          {"RV", "Card text"},
                          {"e_Dial", "Phone number"}};
    QStringList names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(c.object));
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_FALSE(a->text(QAccessible::Description).isEmpty());
        names << a->text(QAccessible::Name);
    }
    // Two parts of one name would leave the listener guessing.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), int(std::size(cases)));
}

TEST_F(AccessibilityTest, TaskPanelLinksAreLinksThatTheKeyboardAndTheReaderPress)
{
    openWindowOn(writeCardFile("a11y.qdx", {"One"}));
    auto* whatsNew = window->findChild<LinkLabel*>(QStringLiteral("lbl_WhatIsNew"));
    ASSERT_NE(whatsNew, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(whatsNew);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name), "What is New");
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_NE(window->Help().browser(), nullptr);
    EXPECT_EQ(window->Help().browser()->currentTopic(), "what_is_new");
    window->Help().browser()->hide();
    window->Help().showTopic(QStringLiteral("search"));
    window->Help().browser()->hide();

    // Tab reaches it; Enter and Space press it.
    EXPECT_TRUE(whatsNew->focusPolicy() & Qt::TabFocus);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        window->Help().showTopic(QStringLiteral("search"));
        focusOn(whatsNew);
        QTest::keyClick(whatsNew, key);
        EXPECT_EQ(window->Help().browser()->currentTopic(), "what_is_new") << key;
    }
}

TEST_F(AccessibilityTest, TheKeyboardMovesBetweenThePartsAndLeavesTheText)
{
    openWindowOn(writeCardFile("a11y.qdx", {"One", "Two"}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* list = window->CardList().View();
    CardEditor* editor = window->Card().Editor();

    // Filter, list, title box, text.
    focusOn(window->FilterBox());
    for (const char* next : {"LV", "RV_header", "RV"}) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focusedName().toStdString(), next);
    }
    // In the text Tab is a character; Escape goes back to the list, Ctrl+Tab moves on.
    const QString before = editor->toPlainText();
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(focused(), editor);
    EXPECT_EQ(editor->toPlainText().size(), before.size() + 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(focused(), list);
    focusOn(editor);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(focused(), editor);
    EXPECT_NE(focused(), nullptr);

    // F10 opens the menu bar at its first menu.
    focusOn(list);
    QTest::keyClick(list, Qt::Key_F10);
    auto* bar = window->findChild<QMenuBar*>(QStringLiteral("mm_Main"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->activeAction(), bar->actions().value(0));
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar, Qt::Key_Escape);
}

}  // namespace
}  // namespace qdx::test
