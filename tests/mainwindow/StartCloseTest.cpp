// Start-up (command line, last file, start group, start minimised) and the close sequence.

#include "core/FileAccess.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/window/TrayArea.h"
#include "settings/IniFile.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace qdx::test {
namespace {

using StartCloseTest = GuiTest;

// Makes the folder first, because QFile::open does not create missing directories. WriteOnly
// truncates, so each call replaces the whole settings file and nothing from an earlier call is
// merged in. A failed ASSERT_TRUE returns from this helper only; the calling test carries on with
// whatever file is there.
void WriteIni(const QString& fileName, const QString& text)
{
    QDir().mkpath(QFileInfo(fileName).path());
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Each row goes through a full life: settings on disk, options made after that, a new window, the
// first show, then teardown. The window is checked twice, once before the show, when no file may
// be open yet, and once after it.
TEST_F(StartCloseTest, CommandLineAndLastFileDecideWhatOpensFirst)
{
    const QString arg = writeCardFile("arg.qdx", {"From argument"}, {"Family", "Work"});
    const QString last = writeCardFile("last.qdx", {"From list"});
    struct Case {
        const char* what;
        QStringList args;
        bool openLast;
        QStringList recent;
        // Full path expected once the start has run, or "Untitled" when no file should have been
        // opened.
        QString opened;
    };
    const Case cases[] = {
        {"argument wins over open-last", {arg}, true, {last}, arg},
        {"argument wins with open-last off", {arg}, false, {last}, arg},
        {"missing argument falls back to the last file", {path("nope.qdx")}, true, {last}, last},
        {"open-last off starts untitled", {}, false, {last}, "Untitled"},
        {"open-last on with an empty list starts untitled", {}, true, {}, "Untitled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list leaves out the whole [MRU] section instead of writing an empty entry. The
        // third row, for example, gives chb_OpenLast__checked=1 under [General], then [MRU] with
        // the path of last.qdx under key 1.
        const QString mru = c.recent.isEmpty() ? QString() : "[MRU]\n1=" + c.recent.first() + "\n";
        WriteIni(settingsFile(), QString("[General]\nchb_OpenLast__checked=%1\n").arg(c.openLast ? 1 : 0) + mru);
        options = std::make_unique<tOptions>(loc);
        file = std::make_unique<tCardFile>();
        makeWindow(c.args);
        EXPECT_EQ(window->Files().FileName(), "Untitled");  // nothing before the first show
        showAndStart();
        EXPECT_EQ(window->Files().FileName(), c.opened);
        EXPECT_TRUE(prompt.messages.empty()) << shownTexts().join('|').toStdString();
        // The window goes first, so none from this row is alive when the next one replaces options
        // and file.
        window.reset();
        ReleaseHeldFile();
    }
}

// Two starts in one test: the first takes its group tab from the settings, the second takes filter
// and group from the command line.
TEST_F(StartCloseTest, FilterAndGroupArgumentsApplyAfterTheStartGroup)
{
    const QString f = writeCardFile("groups.qdx", {"Smith", "Jones"}, {"Family", "Work"});
    // The group is written as "work" while the tab reads "Work", so the start group has to be
    // matched without regard to case.
    WriteIni(settingsFile(), "[Groups]\ngb_StartGroup_ItemIndex=2\ncb_StartupGroup__text=work\n");
    options = std::make_unique<tOptions>(loc);
    makeWindow({f});
    showAndStart();
    EXPECT_EQ(window->GroupTabs()->tabText(window->GroupTabs()->currentIndex()), "Work");
    window.reset();
    ReleaseHeldFile();

    // Arguments 2 and 3 count even when argument 1 names no file.
    file = std::make_unique<tCardFile>();
    // This text replaces the earlier settings, so the [Groups] section is gone. The "Family" tab
    // expected below can therefore come only from the third argument.
    WriteIni(settingsFile(), "[General]\nchb_OpenLast__checked=1\n[MRU]\n1=" + f + "\n");
    options = std::make_unique<tOptions>(loc);
    // No file was written under absent.qdx, so the file comes from the recent list. "smith" still
    // has to land in the filter box, and "family" has to select the tab "Family" in spite of its
    // case.
    makeWindow({path("absent.qdx"), "smith", "family"});
    showAndStart();
    EXPECT_EQ(window->Files().FileName(), f);
    EXPECT_EQ(window->FilterBox()->text(), "smith");
    EXPECT_EQ(window->GroupTabs()->tabText(window->GroupTabs()->currentIndex()), "Family");
}

// TrayIconStartup returns false for a minimised start and true for a normal one. In the minimised
// case the start-up work stays pending, so the file named on the command line must not be opened
// yet.
TEST_F(StartCloseTest, StartMinimisedOpensNothingUntilTheWindowIsFirstShown)
{
    const QString f = writeCardFile("later.qdx", {"Later"});
    WriteIni(settingsFile(), "[Window]\nchb_StartMinimized__checked=1\n");
    makeWindow({f});
    EXPECT_FALSE(window->Tray().TrayIconStartup());
    // Runs the event loop for a moment, so that a start-up queued too early would get its chance
    // to run and be caught by the two checks below.
    QTest::qWait(50);
    EXPECT_TRUE(window->FirstShowPending());
    EXPECT_EQ(window->Files().FileName(), "Untitled");

    // "Open Quiddex" of the tray menu shows it, and the start-up runs then.
    window->Tray().menu()->defaultAction()->trigger();
    // The start-up is not expected to be finished when trigger() returns, so the event loop is run
    // until the pending flag drops, for at most 3 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->FirstShowPending(); }, 3000));
    EXPECT_EQ(window->Files().FileName(), f);

    // Just the settings file changes here; neither tOptions nor the window is rebuilt. The next
    // call is expected to pick up the new value all the same.
    WriteIni(settingsFile(), "[Window]\nchb_StartMinimized__checked=0\n");
    EXPECT_TRUE(window->Tray().TrayIconStartup());
}

// Runs the same close twice, once per answer. The settings must be written either way; the answer
// decides only what becomes of the clipboard file.
TEST_F(StartCloseTest, ClosingWritesTheSettingsAndAsksAboutTheSharedClipboard)
{
    for (const Button answer : {Button::No, Button::Yes}) {
        SCOPED_TRACE(int(answer));
        // The lock is a toggle and is kept in the settings. If the file of the first round stayed,
        // the second would start locked, the trigger below would unlock it, and the check of
        // ac_LockToolbars__checked would fail.
        QFile::remove(settingsFile());
        options = std::make_unique<tOptions>(loc);
        makeWindow();
        showAndStart();
        const QString clip = window->ClipboardFileName();
        // Opening for writing and closing at once leaves an empty file at the clipboard path. Its
        // presence is enough to bring up the question on exit.
        QFile c(clip);
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.close();
        trigger("ac_LockToolbars");
        // Drops whatever the start-up showed, so that the count of one below covers the close
        // alone.
        prompt.messages.clear();
        prompt.answers = {answer};
        trigger("ac_File_Exit");

        EXPECT_FALSE(window->isVisible());
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, "Leave contents of the Clipboard to other Quiddex applications?");
        EXPECT_EQ(prompt.messages[0].buttons, Button::Yes | Button::No);
        // Yes leaves the file for the others, No has it removed.
        EXPECT_EQ(QFile::exists(clip), answer == Button::Yes);
        IniFile ini;
        ASSERT_TRUE(ini.load(settingsFile()));
        // The default is false, so a key that was not written fails here just like a wrong value.
        EXPECT_TRUE(ini.readBool("Window", "ac_LockToolbars__checked", false))
            << ReadBytes(settingsFile()).left(600).toStdString();
        EXPECT_EQ(ini.readString("Groups", "LastUsedGroup", {}), "all");
        // After Yes the file is still there and has to go before the test ends; after No there is
        // nothing left to remove.
        QFile::remove(clip);
    }
}

// Covers two ways in which close() returns false: the user cancels the question about unsaved
// changes, or the option turns closing into minimising. A refused close must not write the
// settings.
TEST_F(StartCloseTest, CloseIsRefusedByCancelAndMinimisesWhenAskedTo)
{
    const QString f = writeCardFile("keep.qdx", {"Keep"});
    makeWindow({f});
    showAndStart();
    window->Files().SetModified(true);
    prompt.answers = {Button::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFile::exists(settingsFile()));

    // The close button minimises; Exit still closes.
    options->chb_MinimizeOnClosing__checked = true;
    // With no unsaved changes there is no question to cancel, so the refusal that follows can come
    // only from the minimise option.
    window->Files().SetModified(false);
    prompt.messages.clear();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(prompt.messages.empty());
    window->Tray().showWindow();
    trigger("ac_File_Exit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(settingsFile()));
    // An empty name means that leaving through Exit has also let go of the card file.
    EXPECT_EQ(HeldFileName(), QString());
}

TEST_F(StartCloseTest, ToolbarLayoutAndLockSurviveARestart)
{
    makeWindow();
    showAndStart();
    QToolBar* dial = window->Toolbar("tb_Dial");
    // Moves the toolbar to the left edge, a place the second run can tell apart from the top area,
    // where tb_Standard is expected.
    window->addToolBar(Qt::LeftToolBarArea, dial);
    window->Toolbar("tb_Edit")->hide();
    trigger("ac_LockToolbars");
    for (QToolBar* tb : window->Toolbars()) EXPECT_FALSE(tb->isMovable()) << tb->objectName().toStdString();
    QMap<QString, bool> hidden;
    // isHidden reports the toolbar's own state, so the value recorded does not depend on whether
    // the window is on screen.
    for (QToolBar* tb : window->Toolbars()) hidden[tb->objectName()] = tb->isHidden();
    // Guards the comparison after the restart: a layout with every toolbar hidden is taken as
    // damaged and replaced by the defaults, which would make the recorded states useless.
    ASSERT_TRUE(hidden.values().contains(false));
    trigger("ac_File_Exit");

    makeWindow();
    showAndStart();
    EXPECT_EQ(window->toolBarArea(window->Toolbar("tb_Dial")), Qt::LeftToolBarArea);
    EXPECT_EQ(window->toolBarArea(window->Toolbar("tb_Standard")), Qt::TopToolBarArea);
    // Every toolbar, the menu bar's included, comes back as shown or hidden as it was left.
    for (QToolBar* tb : window->Toolbars())
        EXPECT_EQ(tb->isHidden(), hidden.value(tb->objectName())) << tb->objectName().toStdString();
    EXPECT_TRUE(Action(window.get(), "ac_LockToolbars")->isChecked());
    EXPECT_FALSE(window->Toolbar("tb_Standard")->isMovable());
    trigger("ac_LockToolbars");
    for (QToolBar* tb : window->Toolbars()) EXPECT_TRUE(tb->isMovable());
}

// The Tables toolbar is hidden until the caret enters a table, so it often goes through
// restarts without ever being on screen.
TEST_F(StartCloseTest, AHiddenToolbarShownAfterRestartsComesBackInItsOwnRowOrWhereItWasShown)
{
    struct Case {
        const char* what;
        std::function<void()> firstRun;  // with the window shown, before it exits
        // May be empty; then the settings go into the next run just as the first run saved them.
        std::function<void(IniFile&)> editSettings;
        Qt::ToolBarArea area;
    };
    // The short wait lets the layout place the toolbar on the left before it is hidden again, so
    // that there is a shown position to remember.
    const auto moveTablesLeft = [this] {
        QToolBar* tables = window->Toolbar("tb_Tables");
        window->addToolBar(Qt::LeftToolBarArea, tables);
        tables->show();
        QTest::qWait(20);
        tables->hide();
    };
    // Written before hidden toolbars kept their place: the corner, the menu bar's spot.
    const auto savedAtTheCorner = [](IniFile& ini) {
        // Copies row and position from the menu bar's section, and the dock below. A key missing
        // there would arrive as -1.
        for (const char* key : {"Layout_Row", "Layout_Pos"})
            ini.writeInteger("tb_Tables", key, ini.readInteger("tb_Menu", key, -1));
        ini.writeString("tb_Tables", "Layout_Dock", ini.readString("tb_Menu", "Layout_Dock", {}));
    };
    const Case cases[] = {
        {"never shown", [] {}, {}, Qt::TopToolBarArea},
        {"saved at the menu bar's place", [] {}, savedAtTheCorner, Qt::TopToolBarArea},
        {"last shown on the left", moveTablesLeft, {}, Qt::LeftToolBarArea},
    };
    // Every case takes three runs: one that sets the state up, one that starts and exits with the
    // toolbar still hidden, and one that shows it and looks at its place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsFile());
        makeWindow();
        showAndStart();
        c.firstRun();
        trigger("ac_File_Exit");
        if (c.editSettings) {
            IniFile ini;
            ASSERT_TRUE(ini.load(settingsFile()));
            c.editSettings(ini);
            ASSERT_TRUE(ini.save(settingsFile()));
        }
        // A start that leaves it hidden must not lose its place either.
        makeWindow();
        showAndStart();
        trigger("ac_File_Exit");

        makeWindow();
        showAndStart();
        QToolBar* tables = window->Toolbar("tb_Tables");
        ASSERT_TRUE(tables->isHidden());
        tables->show();
        // y() is current only after the layout has run, so the event loop gets time before
        // positions are compared.
        QTest::qWait(50);
        EXPECT_EQ(window->toolBarArea(tables), c.area);
        // Rows are told apart by y: a row of its own means below the paragraph toolbar and level
        // with no other visible toolbar at the top. For the left area these comparisons would say
        // nothing.
        if (c.area == Qt::TopToolBarArea) {
            EXPECT_GT(tables->y(), window->Toolbar("TB_Paragraph")->y()) << "under the formatting";
            for (QToolBar* tb : window->Toolbars()) {
                if (tb != tables && tb->isVisible() && window->toolBarArea(tb) == Qt::TopToolBarArea) {
                    EXPECT_NE(tb->y(), tables->y()) << "shares its row with " << tb->objectName().toStdString();
                }
            }
        }
        window.reset();
    }
}

TEST_F(StartCloseTest, ALayoutHidingEveryToolbarIsTakenAsDamaged)
{
    // This window is not shown; it only supplies the toolbar names and their default states, from
    // which the damaged settings are built.
    makeWindow();
    QMap<QString, bool> defaults;
    QString ini;
    for (QToolBar* tb : window->Toolbars()) {
        defaults[tb->objectName()] = tb->isHidden();
        ini += "[" + tb->objectName() + "]\nLayout_Dock=Top\nLayout_Row=0\nLayout_Pos=0\nLayout_Visible=0\n";
    }
    window.reset();
    WriteIni(settingsFile(), ini);
    options = std::make_unique<tOptions>(loc);
    makeWindow();
    showAndStart();
    // Checked by name because the loop below compares with the defaults alone and would also pass
    // if those hid everything.
    EXPECT_FALSE(window->Toolbar("tb_Menu")->isHidden());
    for (QToolBar* tb : window->Toolbars())
        EXPECT_EQ(tb->isHidden(), defaults.value(tb->objectName())) << tb->objectName().toStdString();
}

// Goes both ways: each setting must show in the window, and after Exit every key given here must
// be read back with the same text.
TEST_F(StartCloseTest, SettingsReachTheWindowAndComeBackUnchanged)
{
    const QString ini =
        "[Window]\nf_Main__Left=30\nf_Main__Top=40\nf_Main__Width=760\nf_Main__Height=650\n"
        "rv_Header__Visible=0\nRVRuler__Visible=1\nStatusBar__Visible=0\nchb_SystemTray__checked=1\n"
        "chb_stayOnTop__checked=1\n"
        "[General]\ncb_SortCards__ItemIndex=2\ncb_SortOrder__ItemIndex=1\ne_MRU__value=3\n"
        "chb_AutoSave__checked=1\ne_AutoSave__value=7\n"
        "[List]\nac_Card_ShowIcons__checked=1\npn_List__ShowCaption=1\n"
        "[Groups]\nts_Groups__Visible=0\nd_cb_Groups_Position__ItemIndex=1\n"
        "[Filter]\nFontSize=14\nFontStyle=1\n";
    WriteIni(settingsFile(), ini);
    options = std::make_unique<tOptions>(loc);
    makeWindow();
    showAndStart();

    // Only the size is compared with the window; left and top are covered by the comparison of
    // saved keys at the end.
    EXPECT_EQ(window->geometry().size(), QSize(760, 650));
    EXPECT_TRUE(window->findChild<QWidget*>("RV_header")->isHidden());
    EXPECT_FALSE(window->findChild<QWidget*>("RVRuler")->isHidden());
    EXPECT_TRUE(window->statusBar()->isHidden());
    EXPECT_TRUE(window->findChild<QWidget*>("pn_Groups")->isHidden());
    EXPECT_TRUE(Action(window.get(), "ac_SortByModified")->isChecked());
    EXPECT_TRUE(Action(window.get(), "ac_SortDescending")->isChecked());
    EXPECT_TRUE(Action(window.get(), "ac_Card_ShowIcons")->isChecked());
    EXPECT_TRUE(Action(window.get(), "ac_Tools_StayOnTop")->isChecked());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(options->RecentFiles.maxEntries(), 3);
    EXPECT_TRUE(window->Files().AutoSaveTimer()->isActive());
    // The setting is in minutes and the timer in milliseconds: 7 * 60000 = 420000.
    EXPECT_EQ(window->Files().AutoSaveTimer()->interval(), 7 * 60000);
    EXPECT_TRUE(window->Tray().minimizeToTray());
    EXPECT_EQ(window->GroupTabs()->shape(), QTabBar::RoundedNorth);
    EXPECT_EQ(window->FilterBox()->font().pointSize(), 14);
    EXPECT_TRUE(window->FilterBox()->font().bold());
    // Without a title bar widget of its own, a QDockWidget draws its normal title bar, so null
    // stands for the caption being shown.
    EXPECT_EQ(window->ListPanel()->titleBarWidget(), nullptr);

    trigger("ac_File_Exit");
    IniFile saved;
    ASSERT_TRUE(saved.load(settingsFile()));
    IniFile given;
    given.loadFromBytes(ini.toUtf8());
    // Walks the given keys, not the saved ones, so further keys in the saved file do no harm. The
    // default "missing" makes a dropped key differ from its given value.
    for (const QString& section : given.sections())
        for (const QString& key : given.keys(section))
            EXPECT_EQ(saved.readString(section, key, "missing"), given.readString(section, key, {}))
                << section.toStdString() << "/" << key.toStdString();
}

}  // namespace
}  // namespace qdx::test
