// The window itself: commands reachable from menus, toolbars and keys, the caption, the
// task panel, the View toggles, help, stay on top and the file properties.

#include "core/FileAccess.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/HyperlinkDialog.h"
#include "mainwindow/editor/ParagraphDialog.h"
#include "mainwindow/export/Tf_Export_csv.h"
#include "mainwindow/files/FileProperties.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "mainwindow/import/Tf_Import_txt.h"
#include "mainwindow/options/OptionsArea.h"
#include "mainwindow/options/Tf_Options.h"
#include "mainwindow/portable/Tf_flash.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "support/GuiFixture.h"

#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/groups/GroupTabArea.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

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
    window->Files().SetModified(true);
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
    tasks.addPage(new QWidget, "Not built", TasksPanel::HiddenPageTag);
    options->d_cb_Tasks_ItemIndex = 3;
    tasks.PrepareTasksPanel();
    QStringList entries;
    for (int i = 0; i < tasks.chooser()->count(); ++i) entries << tasks.chooser()->itemText(i);
    // "Advanced Search", "Card Icon", the two style pages and the links page are the areas' own pages.
    EXPECT_EQ(entries, (QStringList{"Getting Started", "Advanced Search", "Card Icon", "Styles and Formatting",
                                    "Default Formatting", "Cards That Link Here"}));
    EXPECT_EQ(tasks.pages()->currentWidget()->windowTitle(), "Styles and Formatting");

    options->chb_LastUsedTaskPanel__checked = false;
    tasks.chooser()->setCurrentIndex(1);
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

TEST_F(WindowTest, HelpAskedFromTheModalOptionsDialogOpensUsableAboveIt)
{
    openWindowOn(writeCardFile("help.qdx", {"One"}));
    Tf_Options& options = window->OptionsDialog().Dialog();
    options.setWindowModality(Qt::ApplicationModal);
    options.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &options);
    QTest::mouseClick(options.findChild<LinkLabel*>(QStringLiteral("lbl_MoreDictionaries")), Qt::LeftButton);
    HelpBrowser* help = window->Help().browser();
    ASSERT_NE(help, nullptr);
    const auto ownedBy = [](const QWidget* w, const QWidget* owner) {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (p == owner) return true;
        return false;
    };
    EXPECT_EQ(help->currentTopic(), "howto_SpellCheck");
    EXPECT_TRUE(help->isVisible());
    // A modal dialog blocks every window but its own.
    EXPECT_TRUE(ownedBy(help, &options)) << "blocked behind the dialog";

    options.hide();
    window->Help().showTopic("search");
    ASSERT_EQ(window->Help().browser(), help);
    EXPECT_FALSE(ownedBy(help, &options)) << "would go with the dialog";
    EXPECT_TRUE(help->isVisible());
}

TEST_F(WindowTest, F1InADialogOpensItsOwnTopic)
{
    openWindowOn(writeCardFile("help.qdx", {"One"}));
    QWidget* w = window.get();
    FlashSetup flash;
    flash.drives = [] { return QList<RemovableDrive>(); };
    struct Case {
        const char* topic;
        std::function<QDialog*()> make;
    };
    const Case cases[] = {
        {"options", [this] { return &window->OptionsDialog().Dialog(); }},
        {"card_files", [w] { return new Tdlg_Merge(w); }},
        {"Editing_Styles", [w] { return new ParagraphDialog(ParaStyle{}, 0, w); }},
        {"Editing_Styles", [w] { return new HyperlinkDialog(QStringLiteral("a"), QStringLiteral("b"), w); }},
        {"import_text", [w] { return new Tf_Import_txt({QStringLiteral("a,b")}, TxtImportSettings{}, w); }},
        {"export_print", [w] { return new Tf_Export_csv({}, CsvOptions{}, w); }},
        {"portable_drive", [w, flash] { return new Tf_flash(flash, w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        QDialog* dialog = c.make();
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_F1);
        HelpBrowser* help = window->Help().browser();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->currentTopic(), c.topic);
        help->hide();
        dialog->hide();
        if (dialog != &window->OptionsDialog().Dialog()) delete dialog;
        window->Help().showTopic(QStringLiteral("search"));
    }
    // The main window keeps its own F1: the contents.
    window->Help().browser()->hide();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(window->Help().browser()->currentTopic(), "index");
}

TEST_F(WindowTest, EveryTaskPageFitsThePanelOrScrolls)
{
    openWindowOn(writeCardFile("pages.qdx", {"One"}));
    const auto* scroller = window->TaskPanel()->findChild<QScrollArea*>(QStringLiteral("sb_Tasks"));
    ASSERT_NE(scroller, nullptr);
    QComboBox* chooser = window->Tasks().chooser();
    const QStackedWidget* pages = window->Tasks().pages();
    for (int i = 0; i < chooser->count(); ++i) {
        chooser->setCurrentIndex(i);
        QTest::qWait(20);
        SCOPED_TRACE(chooser->currentText().toStdString());
        const QWidget* page = pages->currentWidget();
        const QSize view = scroller->viewport()->size();
        EXPECT_TRUE(pages->width() <= view.width() || scroller->horizontalScrollBar()->isVisible())
            << pages->width() << " in " << view.width() << " without a scroll bar";
        EXPECT_TRUE(pages->height() <= view.height() || scroller->verticalScrollBar()->isVisible())
            << pages->height() << " in " << view.height() << " without a scroll bar";
        // Only the page shown decides the size, not the widest of all.
        EXPECT_LE(pages->width(), std::max(view.width(), page->minimumSizeHint().width()));
    }
}

TEST_F(WindowTest, TheWheelChangesATaskPageBoxOnlyOnceItHasTheFocus)
{
    openWindowOn(writeCardFile("wheel.qdx", {"One"}));
    window->findChild<QCheckBox*>(QStringLiteral("chb_AdvSearch_Created"))->setChecked(true);
    const auto turnWheel = [](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent down(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &down);
    };
    struct Box {
        const char* page;
        const char* name;
        std::function<QString(QWidget*)> value;
    };
    const Box boxes[] = {
        {"Styles and Formatting", "cb_StyleApplyCards",
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
        {"Styles and Formatting", "cb_StyleApplyObject",
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
        {"Advanced Search", "e_AdvSearch_CreatedFrom",
         [](QWidget* w) { return static_cast<QAbstractSpinBox*>(w)->text(); }},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        window->Tasks().ShowPage(QString::fromLatin1(b.page));
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(b.name));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled());
        window->FilterBox()->setFocus();
        const QString before = b.value(w);
        turnWheel(w);
        EXPECT_EQ(b.value(w), before) << "scrolled past";
        w->setFocus();
        turnWheel(w);
        EXPECT_NE(b.value(w), before) << "clicked into";
    }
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
    EXPECT_EQ(p.Protection, "protected with a password: Strong (AES-256)");
    EXPECT_EQ(p.Kind, "compressed card file");
    tCardFile weak;
    weak.setProtection(QStringLiteral("pw"), true);
    weak.setEncryption(ProtectionMethod::ZipCrypto);
    EXPECT_EQ(FileProperties::Of(writeFile(weak, "weak.qdx")).Protection,
              "protected with a password: Compatible (traditional zip encryption, weak)");
    EXPECT_EQ(FileProperties::Of(writeCardFile("open.qdx", {"A"})).Protection, "not protected");
    const FileProperties q = FileProperties::Of(plain);
    EXPECT_EQ(q.Kind, "uncompressed card file");
    EXPECT_EQ(q.Permissions, "rw-r-----");
    EXPECT_TRUE(q.Modified.isValid());
    const FileProperties u = FileProperties::Of("Untitled");
    EXPECT_FALSE(u.Exists);
    EXPECT_EQ(u.Rows().size(), 2);
}

// Where a user can reach a command: the menu bar and its submenus, the toolbars (buttons made
// from a command and their drop-down menus), the pop-up menus of the window (toolbars, card
// list, recently-used labels), the buttons of the task pages, and keys.
QSet<const QAction*> ReachableCommands(Tf_Main& w)
{
    QSet<const QAction*> out;
    std::function<void(const QMenu*)> walk = [&](const QMenu* m) {
        if (!m) return;
        for (QAction* a : m->actions()) {
            out.insert(a);
            walk(a->menu());
        }
    };
    for (QAction* a : w.findChild<QMenuBar*>("mm_Main")->actions()) walk(a->menu());
    const std::unique_ptr<QMenu> popup(w.createPopupMenu());
    walk(popup.get());
    walk(w.CardList().ContextMenu());
    walk(w.Tasks().mruMenu());
    QList<QToolButton*> buttons = w.Tasks().findChildren<QToolButton*>();
    for (QToolBar* tb : w.Toolbars()) {
        for (QAction* a : tb->actions()) out.insert(a);
        buttons += tb->findChildren<QToolButton*>();
    }
    for (const QToolButton* b : buttons) {
        if (b->defaultAction()) out.insert(b->defaultAction());
        walk(b->menu());
    }
    for (QAction* a : w.actions())
        if (!a->shortcut().isEmpty()) out.insert(a);
    return out;
}

// The states of the window a command's state depends on. Read-only mode is a setting that the
// next window starts in, so it comes last.
enum State { Started, EmptyFile, CardSelected, GroupSelected, Modified, ReadOnly, StateCount };
const char* const kStateNames[] = {"before start-up",      "empty new file", "a card selected",
                                   "a group tab selected", "modified",       "read-only"};

TEST_F(WindowTest, EveryCommandIsReachableAndFollowsTheWindowState)
{
    options->DontShowAgain_Lock = true;
    // Enabled in each state, in the order of State.
    struct Row {
        const char* name;
        std::array<bool, StateCount> on;
    };
    const Row rows[] = {
        {"ac_File_New", {true, true, true, true, true, true}},
        {"ac_File_Save", {false, false, false, false, true, false}},
        {"ac_File_Lock", {true, true, true, true, true, true}},
        {"ac_Card_New", {true, true, true, true, true, false}},
        // the selected cards' commands, those that change cards not in read-only mode
        {"ac_Card_Delete", {false, false, true, true, true, false}},
        {"ac_Card_Rename", {false, false, true, true, true, false}},
        {"ac_Card_RenameBatch", {false, false, true, true, true, false}},
        {"ac_Card_Duplicate", {false, false, true, true, true, false}},
        {"ac_Card_Cut", {false, false, true, true, true, false}},
        {"ac_Card_Icon", {false, false, true, true, true, false}},
        {"ac_CardIcons_Apply", {false, false, true, true, true, false}},
        {"ac_FormatBackground", {false, false, true, true, true, false}},
        {"ac_Card_Copy", {false, false, true, true, true, true}},
        {"ac_Card_Properties", {false, false, true, true, true, true}},
        {"ac_Card_SelectAll", {false, false, true, true, true, true}},
        // the group tab's
        {"ac_Groups_New", {true, true, true, true, true, false}},
        {"ac_Groups_Rename", {false, false, false, true, false, false}},
        {"ac_Groups_Delete", {false, false, false, true, false, false}},
        {"ac_Card_RemoveFromGroup", {false, false, false, true, false, false}},
        // the first of three cards is selected
        {"ac_Navigation_Previous", {false, false, false, false, false, false}},
        {"ac_Navigation_Next", {false, false, true, true, true, true}},
        {"ac_Navigation_First", {true, true, true, true, true, true}},
        {"ac_Edit_InsertDateTime", {true, true, true, true, true, true}},
    };

    const QString cards = writeCardFile("three.qdx", {"A", "B", "C"}, {"G"});
    std::array<QSet<QString>, StateCount> enabled;
    const auto record = [&](State s) {
        for (QAction* a : window->findChildren<QAction*>())
            if (a->isEnabled() && !a->objectName().isEmpty()) enabled[s].insert(a->objectName());
    };
    for (int s = 0; s < StateCount; ++s) {
        makeWindow();
        if (s != Started) showAndStart();
        if (s >= CardSelected) {
            ASSERT_TRUE(window->Files().OpenFile(cards));
        }
        if (s == GroupSelected) {
            ASSERT_TRUE(window->Groups().GoToTab("G"));
        }
        if (s == ReadOnly) trigger("ac_File_Lock");
        if (s == Modified) window->Files().SetModified(true);
        record(State(s));
        window->hide();
        window.reset();
        ReleaseHeldFile();
    }
    for (const Row& r : rows)
        for (int s = 0; s < StateCount; ++s)
            EXPECT_EQ(enabled[s].contains(r.name), r.on[size_t(s)]) << r.name << ", " << kStateNames[s];

    // Whatever can be used in some state can be reached; what cannot be reached is the command
    // of an area still to come and stays disabled in every state.
    makeWindow();
    const QSet<const QAction*> reachable = ReachableCommands(*window);
    for (const MainActionSpec& command : MainActionSpecs()) {
        const QAction* a = Action(window.get(), command.Name);
        bool everEnabled = false;
        for (const QSet<QString>& e : enabled) everEnabled = everEnabled || e.contains(command.Name);
        if (everEnabled) {
            EXPECT_TRUE(reachable.contains(a)) << command.Name << " is usable but out of reach";
        }
    }
    // No insert-object service on this platform.
    EXPECT_FALSE(Action(window.get(), "ac_Edit_InsertObject")->isVisible());
}

}  // namespace
}  // namespace qdx::test
