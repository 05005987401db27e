// The window's size and regions: where it opens, what fits at the first-start width, how it
// behaves at its smallest, and the frames of its dialogs.

#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/commands/Tdlg_Card_Properties.h"
#include "mainwindow/commands/Tf_Duplicate.h"
#include "mainwindow/commands/Tf_Rename.h"
#include "mainwindow/dialogs/PromptDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/editor/FindInCardDialog.h"
#include "mainwindow/editor/HyperlinkDialog.h"
#include "mainwindow/editor/ParagraphDialog.h"
#include "mainwindow/editor/SymbolDialog.h"
#include "mainwindow/files/FileProperties.h"
#include "mainwindow/groups/Tdlg_Group_Properties.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "mainwindow/import/Tf_ImportNotes.h"
#include "settings/IniFile.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMetaMethod>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <climits>
#include <functional>
#include <memory>

namespace qdx::test {
namespace {

using LayoutTest = GuiTest;

// Measures the window and its dialogs as Qt has laid them out. The helpers up front turn widgets
// into values that can be compared or printed: whether an action has a listener, how opaque an
// icon is, where a widget lies within its window, and which toolbars overflow. Tests of the
// window's place save an ini file before makeWindow(), because the place is already applied when
// that call returns. Tests of regions and toolbars show the window first and let events run, since
// positions and visibility are settled only then. The dialog tests run one set of checks over a
// table of factories.
bool IsListenedTo(QAction* a, const QMetaMethod& signal)
{
    // QObject::isSignalConnected is protected; the using declaration makes it callable from here.
    struct Peek : QAction {
        using QAction::isSignalConnected;
    };
    return static_cast<Peek*>(a)->isSignalConnected(signal);
}

// The mean alpha of a pixmap, 0 to 1.
double Opacity(const QPixmap& pm)
{
    // ARGB32 stores alpha as a plain 0 to 255 value; a pixmap without an alpha channel comes out
    // as 255 throughout.
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y));
    // Dividing by 255 per pixel gives the 0 to 1 scale: two pixels with alpha 255 and 0 sum to
    // 255, and 255 / (255 * 2) is 0.5. A null image has no pixels and would divide by zero, so it
    // counts as 0.
    return img.isNull() ? 0 : sum / (255.0 * img.width() * img.height());
}

std::string Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Widgets with different parents have positions in different coordinates; mapping them to the
// shared top-level window makes their rectangles comparable with intersects() and contains().
QRect InWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// The toolbars on screen whose buttons do not all fit (Qt's overflow button is shown).
QStringList CrampedToolbars(const Tf_Main& window)
{
    QStringList cramped;
    for (QToolBar* tb : window.Toolbars()) {
        if (!tb->isVisible()) continue;
        // The name is internal to Qt. If no such button is found, the toolbar counts as fitting.
        const auto* more = tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisible())
            cramped
                << QStringLiteral("%1 %2 wants %3").arg(tb->objectName()).arg(tb->width()).arg(tb->sizeHint().width());
    }
    return cramped;
}

TEST_F(LayoutTest, FirstStartTakesMostOfTheScreenCentredLaterStartsTheSavedPlace)
{
    makeWindow();
    const QRect avail = window->screen()->availableGeometry();
    // With 1280x900 available this gives 1024x720. expandedTo() then raises width and height
    // separately to the window's minimum, which matters on small screens.
    const QSize expected = (QSizeF(avail.size()) * 0.8).toSize().expandedTo(window->minimumSize());
    EXPECT_EQ(window->size(), expected);
    EXPECT_EQ(QRect(window->pos(), window->size()).center(), avail.center());
    window.reset();

    // The settings folder may not exist yet, and the ini file needs it before it can be saved.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).path()));
    IniFile ini;
    ini.writeInteger("Window", "f_Main__Left", 30);
    ini.writeInteger("Window", "f_Main__Top", 40);
    ini.writeInteger("Window", "f_Main__Width", 700);
    ini.writeInteger("Window", "f_Main__Height", 500);
    ASSERT_TRUE(ini.save(settingsFile()));
    makeWindow();
    EXPECT_EQ(QRect(window->pos(), window->size()), QRect(30, 40, 700, 500));
}

TEST_F(LayoutTest, AWindowPlaceFromTheSettingsIsKeptOnTheScreen)
{
    struct Case {
        const char* what;
        int left, top, width, height;
        bool sizeKept;
    };
    // sizeKept marks the cases whose size is reasonable, so the window may be moved but not
    // resized. In the last one the right edge would lie at 700 + 650 = 1350, off any narrower
    // screen. The case with INT_MAX and INT_MIN catches arithmetic on edges, since left + width
    // does not fit into an int there.
    const Case cases[] = {
        {"a thousand million pixels", 0, 0, 1000000000, 1000000000, false},
        {"negative sizes", 10, 10, -500, -1, false},
        {"far off to the left and below", -100000, 5000000, 700, 500, true},
        {"at the ends of the numbers", INT_MAX, INT_MIN, INT_MAX, INT_MAX, false},
        {"partly over the right edge", 700, 20, 650, 480, true},
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini;
        ini.writeInteger("Window", "f_Main__Left", c.left);
        ini.writeInteger("Window", "f_Main__Top", c.top);
        ini.writeInteger("Window", "f_Main__Width", c.width);
        ini.writeInteger("Window", "f_Main__Height", c.height);
        ASSERT_TRUE(ini.save(settingsFile()));
        // Options are made anew for each case, so nothing held in them carries over from the
        // window before.
        options = std::make_unique<tOptions>(loc);
        makeWindow();
        const QRect avail = window->screen()->availableGeometry();
        const QRect placed(window->pos(), window->size());
        EXPECT_TRUE(avail.contains(placed)) << Text(placed) << " on " << Text(avail);
        // Being on the screen is not enough: a stored width of -500 must still end in a window of
        // at least its minimum size.
        EXPECT_GE(placed.width(), window->minimumWidth());
        EXPECT_GE(placed.height(), window->minimumHeight());
        if (c.sizeKept) {
            EXPECT_EQ(placed.size(), QSize(c.width, c.height));
        }
        // The window goes before the next round writes its settings file, so each case starts with
        // no window alive.
        window.reset();
    }
}

TEST_F(LayoutTest, EveryToolbarFitsAtTheFirstStartSizeOfAWideScreen)
{
    // The desktop's icon theme, as the program meets it there (the test's private folders have
    // none).
    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // The skip leaves the test at once, so it has to come before the theme is changed and the
    // restoring guard exists.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita/index.theme")))
        GTEST_SKIP() << "no Adwaita icon theme";
    QIcon::setThemeSearchPaths(searchPaths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Acts as a scope guard: the deleter puts the theme back on every way out, a failed ASSERT
    // included. The pointer is never deleted; it is passed because unique_ptr calls its deleter
    // only for a non-null pointer.
    const std::unique_ptr<void, std::function<void(void*)>> restore(this, [&](void*) {
        QIcon::setThemeName(theme);
        QIcon::setThemeSearchPaths(searchPaths);
    });
    // 80% of a 1280x900 screen.
    makeWindow();
    // Set before the window is shown, so the toolbars are laid out at this width from the start.
    window->resize(1024, 720);
    showAndStart();
    // Gives the event loop time to lay out the toolbars, which decides whether the overflow
    // buttons appear.
    QTest::qWait(50);
    EXPECT_TRUE(CrampedToolbars(*window).isEmpty()) << CrampedToolbars(*window).join(", ").toStdString();
    // CrampedToolbars() passes over hidden toolbars, so a missing one has to be caught here.
    for (const char* n :
         {"tb_Menu", "tb_Standard", "tb_Edit", "tb_Navigation", "tb_Text", "TB_Paragraph", "tb_Insert", "tb_Dial"})
        EXPECT_TRUE(window->Toolbar(n)->isVisible()) << n;
    // These are widgets placed in the window, not plain buttons; each must exist and be on screen
    // by itself.
    for (const char* n : {"e_Dial", "b_Bookmarks", "cb_Font", "cb_FontSize"}) {
        auto* w = window->findChild<QWidget*>(n);
        ASSERT_NE(w, nullptr) << n;
        EXPECT_TRUE(w->isVisible()) << n;
    }
}

TEST_F(LayoutTest, AtItsSmallestTheWindowKeepsItsRegionsApart)
{
    openWindowOn(writeCardFile("small.qdx", {"One", "Two"}, {"Work", "Home", "Letters", "Travel", "Recipes", "Books"}));
    ASSERT_LE(window->minimumSize().width(), 640);
    ASSERT_LE(window->minimumSize().height(), 480);
    // The regions' own minimum fits into the window's minimum, so nothing is squeezed over.
    const QSize need = window->layout()->minimumSize();
    // An explicit minimum size on a window takes precedence over the one its layout asks for, so
    // the two can disagree. If the layout needed more, Qt would let the user shrink the window
    // below that.
    EXPECT_LE(need.width(), window->minimumWidth());
    EXPECT_LE(need.height(), window->minimumHeight());

    window->resize(window->minimumSize());
    QTest::qWait(50);
    // A resize is only a request; the checks below say something about the smallest window only if
    // it was granted.
    ASSERT_EQ(window->size(), window->minimumSize());
    const QRect bar = InWindow(window->statusBar());
    for (QDockWidget* dock : {window->ListPanel(), window->TaskPanel()}) {
        ASSERT_TRUE(dock->isVisible()) << dock->objectName().toStdString();
        EXPECT_FALSE(InWindow(dock).intersects(bar))
            << dock->objectName().toStdString() << " " << Text(InWindow(dock)) << " bar " << Text(bar);
    }
    EXPECT_FALSE(InWindow(window->GroupTabs()).intersects(bar));

    // The status panels stand side by side inside the bar.
    QList<QRect> panels;
    for (QLabel* p : window->StatusPanels()) {
        ASSERT_TRUE(p->isVisible()) << p->objectName().toStdString();
        const QRect r = InWindow(p);
        EXPECT_TRUE(bar.contains(r)) << p->objectName().toStdString();
        // Each panel is compared with those already collected, so every pair is tested once: the
        // third panel against the first and second.
        for (const QRect& other : panels) EXPECT_FALSE(other.intersects(r)) << p->objectName().toStdString();
        panels << r;
    }
}

// A command that can run has something listening to it; one that cannot is disabled, and
// its toolbar button shows that.
TEST_F(LayoutTest, NoEnabledCommandIsASilentNoOpAndDisabledButtonsLookIt)
{
    openWindowOn(writeCardFile("cards.qdx", {"One", "Two"}, {"Work"}));
    // Puts a card on show first, so the commands are judged in the state of ordinary work and not
    // with an empty selection.
    window->CardList().GotoCard(window->CardFile().Cards().GetCard(0));
    const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);
    const QMetaMethod toggled = QMetaMethod::fromSignal(&QAction::toggled);
    for (const MainActionSpec& s : MainActionSpecs()) {
        QAction* a = Action(window.get(), s.Name);
        ASSERT_NE(a, nullptr) << s.Name;
        // Disabled commands may lack a listener, which is why they are left out here; the toolbar
        // loop below deals with how they look.
        if (!a->isEnabled()) continue;
        // Three ways to do something count: a slot on triggered, a slot on toggled for checkable
        // commands, or a submenu to open.
        EXPECT_TRUE(IsListenedTo(a, triggered) || IsListenedTo(a, toggled) || a->menu()) << s.Name;
    }
    for (QToolBar* tb : window->Toolbars())
        for (QAction* a : tb->actions()) {
            auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a));
            // The cast gives null for separators and for embedded widgets of other kinds. Enabled
            // commands and those without an icon have no faded picture to compare.
            if (!button || a->isEnabled() || a->icon().isNull()) continue;
            const QString name = a->objectName();
            EXPECT_FALSE(button->isEnabled()) << name.toStdString();
            // Faded, not only greyed: the theme's icons are grey to begin with.
            const QSize size = tb->iconSize();
            EXPECT_LT(Opacity(a->icon().pixmap(size, QIcon::Disabled)),
                      0.5 * Opacity(a->icon().pixmap(size, QIcon::Normal)))
                << name.toStdString();
        }
}

TEST_F(LayoutTest, TheTitleBoxLooksReadOnlyOnlyWhileNoCardIsShown)
{
    openWindowOn(writeCardFile("one.qdx", {"One"}));
    const QTextEdit* header = window->Card().Header();
    // The palette's Window colour as the box's background is what stands for read-only here.
    const QColor readOnly = QApplication::palette().color(QPalette::Window);
    EXPECT_NE(header->palette().color(QPalette::Base), readOnly);
    // The new file has no card, and the same header widget must change its colour in place.
    trigger("ac_File_New");
    EXPECT_EQ(header->palette().color(QPalette::Base), readOnly);
}

TEST_F(LayoutTest, DialogsHaveATitleAndCloseButtonButNoMinimiseOrMaximise)
{
    // Factories instead of ready dialogs: each dialog is built when its turn comes and destroyed
    // before the next one.
    const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
        {"Tf_Duplicate", [] { return new Tf_Duplicate; }},
        {"Tf_Rename", [] { return new Tf_Rename; }},
        {"Tdlg_Card_Properties", [] { return new Tdlg_Card_Properties; }},
        {"Tdlg_Group_Properties", [] { return new Tdlg_Group_Properties; }},
        {"Tdlg_Merge", [] { return new Tdlg_Merge; }},
        {"Tf_Password", [] { return new Tf_Password; }},
        {"Tf_Protect", [] { return new Tf_Protect; }},
        {"InputBox", [] { return new InputBox("Caption", "Label", "text"); }},
        {"FileProperties", [] { return new FilePropertiesDialog(FileProperties{}); }},
        {"Hyperlink", [] { return new HyperlinkDialog("text", "https://example.org"); }},
        {"FindInCard", [] { return new FindInCardDialog("a", "b", false, false, true); }},
        {"Symbol", [] { return new SymbolDialog; }},
        {"Paragraph", [] { return new ParagraphDialog(ParaStyle{}, 0); }},
        {"Tf_ImportNotes", [] { return new Tf_ImportNotes; }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QDialog> d(make());
        const Qt::WindowFlags f = d->windowFlags();
        // The mask cuts the flags down to the window type, so a tool window or popup would fail
        // although it shares bits with Qt::Dialog.
        EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog) << name;
        // This flag switches off Qt's default title bar hints, so the title and the close button
        // have to be asked for by name.
        EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint)) << name;
        EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint)) << name;
        EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint)) << name;
        EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint)) << name;
        EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint)) << name;
    }
}

TEST_F(LayoutTest, FormDialogsKeepOneSizeSoNoResizeHandleOrMaximiseIsOffered)
{
    const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
        {"Tf_Duplicate", [] { return new Tf_Duplicate; }},
        {"Tdlg_Card_Properties", [] { return new Tdlg_Card_Properties; }},
        {"Tdlg_Group_Properties", [] { return new Tdlg_Group_Properties; }},
        {"Tf_Rename", [] { return new Tf_Rename; }},
        {"Tdlg_Merge", [] { return new Tdlg_Merge; }},
        {"Tf_Password", [] { return new Tf_Password; }},
        {"Tf_Protect", [] { return new Tf_Protect; }},
        {"InputBox", [] { return new InputBox("Rename", "Title", "Card"); }},
        {"HyperlinkDialog", [] { return new HyperlinkDialog("text", "https://example.org"); }},
        {"FindInCardDialog", [] { return new FindInCardDialog("a", "b", false, false, true); }},
        {"SymbolDialog", [] { return new SymbolDialog; }},
        {"ParagraphDialog", [] { return new ParagraphDialog(ParaStyle{}, 0); }},
        {"FilePropertiesDialog", [] { return new FilePropertiesDialog(FileProperties::Of(QDir::tempPath())); }},
        {"Tf_ImportNotes", [] { return new Tf_ImportNotes; }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QDialog> d(make());
        d->show();
        // The layout fixes the size when the dialog is shown, so the events must run before the
        // sizes are read.
        QCoreApplication::processEvents();
        // Equal minimum and maximum sizes leave no room for resizing, whatever the window manager
        // would offer.
        EXPECT_EQ(d->minimumSize(), d->maximumSize()) << name;
        EXPECT_EQ(d->size(), d->minimumSize()) << name;
    }
}

}  // namespace
}  // namespace qdx::test
