// The window itself: commands reachable from menus, toolbars and keys, the caption, the
// task panel, the View toggles, help, stay on top and the file properties.

#include "mainwindow/files/FileProperties.h"
#include "support/GuiFixture.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "mainwindow/window/MainActions.h"
#include "mainwindow/window/TasksPanel.h"

#include <QAction>
#include <QFile>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

namespace qdx::test {
namespace {

using WindowTest = GuiTest;

bool InMenu(const QMenu* menu, const QAction* a)
{
    for (QAction* x : menu->actions())
        if (x == a || (x->menu() && InMenu(x->menu(), a))) return true;
    return false;
}

TEST_F(WindowTest, FileCommandsWorkFromTheirKeysMenusAndToolbar)
{
    makeWindow();
    showAndStart();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QMenu* fileMenu = window->MainMenu("mm_File");
    ASSERT_NE(fileMenu, nullptr);
    for (const char* n : {"ac_File_New", "ac_File_Open", "ac_File_Save", "ac_File_SaveAs", "ac_File_Protect",
                          "ac_File_Properties", "ac_File_Exit"})
        EXPECT_TRUE(InMenu(fileMenu, Action(window.get(), n))) << n;
    EXPECT_TRUE(InMenu(window->MainMenu("mm_Tools"), Action(window.get(), "ac_Tools_ConvertToUnicode")));
    EXPECT_TRUE(InMenu(window->MainMenu("mm_Help"), Action(window.get(), "ac_Help_Contents")));

    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompt.openRequests.size(), 1u);
    EXPECT_EQ(prompt.openRequests[0].filters, FileWorkflow::OpenFilter);
    QTest::keyClick(window.get(), Qt::Key_F12);
    ASSERT_EQ(prompt.saveRequests.size(), 1u);
    EXPECT_EQ(prompt.saveRequests[0].filters, FileWorkflow::SaveFilter);
    window->SetModified(true);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);  // untitled: Save As
    EXPECT_EQ(prompt.saveRequests.size(), 2u);
    prompt.answers = {Button::No};
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_FALSE(window->Files().Modified());

    // The Open button of the standard toolbar.
    QToolBar* standard = window->Toolbar("tb_Standard");
    auto* openButton = standard->findChild<QToolButton*>("b_Open");
    ASSERT_NE(openButton, nullptr);
    QTest::mouseClick(openButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(prompt.openRequests.size(), 2u);

    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpBrowser* help = window->Help().browser();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentTopic(), "index");
}

TEST_F(WindowTest, CaptionShowsTheDefaultFolderAsTwoDots)
{
    makeWindow();
    options->e_DefaultLocation__Text = "/data/Cards";
    const FileWorkflow& f = window->Files();
    EXPECT_EQ(f.MakeFormCaption("/data/Cards/home.qdx"), "../home.qdx - Quiddex 4.1.15");
    EXPECT_EQ(f.MakeFormCaption("/DATA/cards/home.qdx"), "../home.qdx - Quiddex 4.1.15");
    EXPECT_EQ(f.MakeFormCaption("/elsewhere/home.qdx"), "/elsewhere/home.qdx - Quiddex 4.1.15");
    EXPECT_EQ(f.MakeFormCaption("Untitled"), "Untitled - Quiddex 4.1.15");
    EXPECT_EQ(window->windowTitle(), "Untitled - Quiddex 4.1.15");
}

TEST_F(WindowTest, StatusBarAndViewToggles)
{
    makeWindow();
    showAndStart();
    EXPECT_EQ(window->NoFilePanel()->text(), "No File Opened");
    EXPECT_FALSE(window->NoFilePanel()->isHidden());
    for (QLabel* p : window->StatusPanels()) EXPECT_TRUE(p->isHidden());

    struct Toggle {
        const char* action;
        QWidget* target;
    };
    const Toggle toggles[] = {
        {"ac_View_TaskPanel", window->TaskPanel()},
        {"ac_View_StatusBar", window->statusBar()},
        {"ac_View_Groups", window->findChild<QWidget*>("pn_Groups")},
        {"ac_View_Header", window->findChild<QWidget*>("RV_header")},
        {"ac_View_Ruler", window->findChild<QWidget*>("RVRuler")},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.action);
        ASSERT_NE(t.target, nullptr);
        const bool before = t.target->isHidden();
        trigger(t.action);
        EXPECT_EQ(t.target->isHidden(), !before);
        EXPECT_EQ(Action(window.get(), t.action)->isChecked(), before);
        trigger(t.action);
        EXPECT_EQ(t.target->isHidden(), before);
    }
    EXPECT_EQ(Action(window.get(), "ac_View_TaskPanel")->shortcut(), QKeySequence("Ctrl+F1"));
}

TEST_F(WindowTest, TasksPanelLeavesOutHiddenPagesAndRemembersTheLastOne)
{
    makeWindow();
    TasksPanel& tasks = window->Tasks();
    tasks.addPage(new QWidget, "Advanced Search");
    tasks.addPage(new QWidget, "Not built", TasksPanel::HiddenPageTag);
    tasks.addPage(new QWidget, "Default Formatting");
    options->d_cb_Tasks_ItemIndex = 3;
    tasks.PrepareTasksPanel();
    QStringList entries;
    for (int i = 0; i < tasks.chooser()->count(); ++i) entries << tasks.chooser()->itemText(i);
    // "Card Icon" is the card commands' own page.
    EXPECT_EQ(entries, (QStringList{"Getting Started", "Card Icon", "Advanced Search", "Default Formatting"}));
    EXPECT_EQ(tasks.pages()->currentWidget()->windowTitle(), "Default Formatting");

    options->chb_LastUsedTaskPanel__checked = false;
    tasks.chooser()->setCurrentIndex(2);
    EXPECT_EQ(tasks.pages()->currentWidget()->windowTitle(), "Advanced Search");
    EXPECT_EQ(options->d_cb_Tasks_ItemIndex, 3);
    options->chb_LastUsedTaskPanel__checked = true;
    tasks.chooser()->setCurrentIndex(0);
    EXPECT_EQ(options->d_cb_Tasks_ItemIndex, 0);

    // The Getting Started links: What is New opens its help topic.
    QTest::mouseClick(window->findChild<LinkLabel*>("lbl_WhatIsNew"), Qt::LeftButton);
    ASSERT_NE(window->Help().browser(), nullptr);
    EXPECT_EQ(window->Help().browser()->currentTopic(), "what_is_new");
    prompt.messages.clear();
    window->Help().showTopic("no_such_topic");
    EXPECT_EQ(shownTexts(), QStringList{"Help topic \"no_such_topic\" not found"});
}

TEST_F(WindowTest, StayOnTopFollowsTheCommand)
{
    makeWindow();
    showAndStart();
    trigger("ac_Tools_StayOnTop");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    trigger("ac_Tools_StayOnTop");
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(WindowTest, FilePropertiesDescribeTheFile)
{
    const QString prot = writeCardFile("p.qdx", {"A"}, {}, "pw");
    const QString plain = writeCardFile("q.qdxx", {"A"});
    QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

    const FileProperties p = FileProperties::Of(prot);
    EXPECT_TRUE(p.Exists);
    EXPECT_EQ(p.Size, QFileInfo(prot).size());
    EXPECT_EQ(p.Protection, "protected with a password");
    EXPECT_EQ(p.Kind, "compressed card file");
    const FileProperties q = FileProperties::Of(plain);
    EXPECT_EQ(q.Kind, "uncompressed card file");
    EXPECT_EQ(q.Permissions, "rw-r-----");
    EXPECT_TRUE(q.Modified.isValid());
    const FileProperties u = FileProperties::Of("Untitled");
    EXPECT_FALSE(u.Exists);
    EXPECT_EQ(u.Rows().size(), 2);
}

TEST_F(WindowTest, CommandsOfLaterAreasStayDisabled)
{
    makeWindow();
    // The file, help, window and start-up commands work; the others wait for their areas.
    const QStringList working = {"ac_File_New", "ac_File_Open", "ac_File_SaveAs", "ac_File_Protect",
                                 "ac_File_Properties", "ac_Tools_ConvertToUnicode", "ac_MRU_Open",
                                 "ac_MRU_Delete", "ac_File_Exit", "ac_LockToolbars", "ac_Tools_StayOnTop",
                                 "ac_Help_Contents", "ac_Help_OpenSampleFile",
                                 // the card pane's (the card commands wait for a selected card)
                                 "ac_Edit_InsertDateTime",
                                 // the card list's
                                 "ac_FocusFilter", "ac_FocusList", "ac_SortbyTitle",
                                 "ac_SortByCreated", "ac_SortByModified", "ac_SortByIcons",
                                 "ac_SortAscending", "ac_SortDescending", "ac_Card_ShowIcons",
                                 // navigation's (Previous and Next wait for a card to leave)
                                 "ac_Navigation_First", "ac_Navigation_Last", "ac_Bookmark_Back",
                                 "ac_Bookmarks_Set_1", "ac_Bookmarks_Set_2", "ac_Bookmarks_Set_3",
                                 "ac_Bookmarks_Set_4", "ac_Bookmarks_Set_5", "ac_Bookmarks_Set_6",
                                 "ac_Bookmarks_Set_7", "ac_Bookmarks_Set_8", "ac_Bookmarks_Set_9",
                                 "ac_Bookmarks_Set_0",
                                 // the card commands' that need no selected card
                                 "ac_Card_New", "ac_File_Lock", "ac_CardIcons_SetDefault",
                                 // the group tabs' (the current group's wait for a group tab)
                                 "ac_Groups_New", "ac_Groups_Sort", "ac_Groups_GoToAll",
                                 "ac_Groups_ShowNewTab", "ac_Groups_ShowUngroupedTab",
                                 // import's (paste: while the clipboard file exists)
                                 "ac_File_Import"};
    const bool clipboard = QFileInfo(window->ClipboardFileName()).isFile();
    for (const MainActionSpec& s : MainActionSpecs()) {
        QAction* a = Action(window.get(), s.Name);
        const bool paste = QLatin1String(s.Name) == QLatin1String("ac_Card_Paste");
        EXPECT_EQ(a->isEnabled(), paste ? clipboard : working.contains(s.Name)) << s.Name;
    }
    EXPECT_FALSE(Action(window.get(), "ac_File_Save")->isEnabled());  // until something changes
    EXPECT_FALSE(Action(window.get(), "ac_Edit_InsertObject")->isVisible());
}

}  // namespace
}  // namespace qdx::test
