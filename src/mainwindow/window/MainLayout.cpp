// The regions of the main window: toolbars and menus, the card-list and task panels, the
// card pane and the status bar, and the toolbar layout kept in the settings file.

#include "mainwindow/base/AppIcon.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/widgets/FocusFrame.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/IniFile.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStringListModel>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qdx {

namespace {

// Asks for the dial box's widest, so that the toolbar keeps that room whatever the number, and
// gives it up only in a window too narrow for it.
class DialSlot : public QWidget {
public:
    using QWidget::QWidget;
    // The 140 pixels equal the maximum width that BuildMenusAndToolbars sets on the number box, so
    // the two have to change together. The height still comes from the layout inside.
    QSize sizeHint() const override { return {140, QWidget::sizeHint().height()}; }
    // Between 140 and 64 pixels the slot can be squeezed when the row is short of room; below that
    // the toolbar has to find the space elsewhere.
    QSize minimumSizeHint() const override { return {64, QWidget::minimumSizeHint().height()}; }
};

// SP_CustomBase serves here as the mark for "no fallback". With it the result is a null icon when
// the theme lacks the name, so a toolbar button shows its caption; for example ac_File_Print
// without a document-print theme icon.
QIcon ThemeIcon(const char* theme, QStyle::StandardPixmap fallback)
{
    const QIcon alt = fallback == QStyle::SP_CustomBase ? QIcon() : qApp->style()->standardIcon(fallback);
    return QIcon::fromTheme(QString::fromLatin1(theme), alt);
}

// One row per command: the action's objectName, the icon theme name to try first, and the style's
// own pixmap to use when the theme has none.
struct IconSpec {
    const char* action;
    const char* theme;
    QStyle::StandardPixmap fallback;
};

// BuildFrame passes each action name to Action() and uses the result at once, so a name added here
// must also be in the command table. Two commands may share a theme icon, as the two Properties
// commands do.
const IconSpec kIcons[] = {
    {"ac_File_New", "document-new", QStyle::SP_FileIcon},
    {"ac_File_Open", "document-open", QStyle::SP_DialogOpenButton},
    {"ac_File_Save", "document-save", QStyle::SP_DialogSaveButton},
    {"ac_File_Properties", "document-properties", QStyle::SP_FileDialogInfoView},
    {"ac_File_Exit", "application-exit", QStyle::SP_DialogCloseButton},
    {"ac_Edit_Find", "edit-find", QStyle::SP_FileDialogContentsView},
    {"ac_Card_Delete", "edit-delete", QStyle::SP_TrashIcon},
    {"ac_Bookmark_Back", "go-previous", QStyle::SP_ArrowBack},
    {"ac_Navigation_First", "go-first", QStyle::SP_MediaSkipBackward},
    {"ac_Navigation_Previous", "go-previous", QStyle::SP_MediaSeekBackward},
    {"ac_Navigation_Next", "go-next", QStyle::SP_MediaSeekForward},
    {"ac_Navigation_Last", "go-last", QStyle::SP_MediaSkipForward},
    {"ac_Help_Contents", "help-contents", QStyle::SP_DialogHelpButton},
    {"ac_Card_New", "list-add", QStyle::SP_FileDialogNewFolder},
    {"ac_Card_Properties", "document-properties", QStyle::SP_FileDialogDetailedView},
    {"ac_File_Lock", "changes-prevent", QStyle::SP_CustomBase},
    {"ac_Edit_InsertDateTime", "x-office-calendar", QStyle::SP_FileDialogListView},
    {"ac_Dial", "call-start", QStyle::SP_DriveNetIcon},
    {"ac_File_Print", "document-print", QStyle::SP_CustomBase},
    {"ac_File_PrintPreview", "document-print-preview", QStyle::SP_CustomBase},
    {"ac_File_SaveAs", "document-save-as", QStyle::SP_CustomBase},
    {"ac_edit_AdvancedSearch", "system-search", QStyle::SP_CustomBase},
    {"ac_Card_Cut", "edit-cut", QStyle::SP_CustomBase},
    {"ac_Card_Copy", "edit-copy", QStyle::SP_CustomBase},
    {"ac_Card_Paste", "edit-paste", QStyle::SP_CustomBase},
    {"ac_Card_Duplicate", "edit-select-all", QStyle::SP_CustomBase},
    {"ac_Format_Styles", "preferences-desktop-font", QStyle::SP_CustomBase},
    {"ac_Format_Default", "format-text-bold", QStyle::SP_CustomBase},
    {"ac_FormatPainter", "edit-paste", QStyle::SP_CustomBase},
    {"ac_CurrStyleToHeader", "format-justify-fill", QStyle::SP_CustomBase},
    {"ac_Edit_ScanURL", "insert-link", QStyle::SP_CustomBase},
    {"ac_Tools_Spelling", "tools-check-spelling", QStyle::SP_CustomBase},
    {"ac_Options", "preferences-system", QStyle::SP_CustomBase},
    {"ac_Help_About", "help-about", QStyle::SP_CustomBase},
};

// A letter over a bar of the colour, for the colour commands the icon themes lack.
QIcon ColourIcon(const QColor& colour, bool behindText)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For a background colour the block is painted before the letter, so the letter stays readable
    // on top of it. The bar at the bottom is drawn in both cases.
    if (behindText) p.fillRect(QRect(2, 2, 16, 12), colour);
    QFont f = qApp->font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(qApp->palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, 20, 15), Qt::AlignCenter, QStringLiteral("A"));
    p.fillRect(QRect(2, 16, 16, 3), colour);
    return QIcon(pm);
}

// Simple drawings for the paragraph and insert commands the icon theme has nothing for.
enum class Drawn { Bullets, Numbering, Rule, PageBreak, Fill };

// Draws on a 20 by 20 pixel canvas, the icon size AddToolbar sets. The ink is the palette's text
// colour at the moment of the call, so an icon already made does not follow a later palette
// change.
QIcon DrawnIcon(Drawn kind)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor ink = qApp->palette().color(QPalette::WindowText);
    // Draws three text lines, 2 pixels high, that all end at x = 18 wherever they start: left 7
    // gives a width of 11, left 8 a width of 10. The room to the left is for bullets or digits.
    const auto lines = [&](int left) {
        for (int y : {4, 10, 16}) p.fillRect(QRect(left, y, 18 - left, 2), ink);
    };
    switch (kind) {
    case Drawn::Bullets:
        lines(7);
        for (int y : {3, 9, 15}) p.fillRect(QRect(2, y, 3, 3), ink);
        break;
    case Drawn::Numbering: {
        lines(8);
        QFont f = qApp->font();
        f.setPixelSize(7);
        p.setFont(f);
        p.setPen(ink);
        // The digit boxes start at y = 1, 7 and 13, the same step of 6 as the lines, so that 1, 2
        // and 3 each stand beside their own line.
        for (int i = 0; i < 3; ++i) p.drawText(QRect(0, 1 + 6 * i, 7, 7), Qt::AlignCenter, QString::number(i + 1));
        break;
    }
    case Drawn::Rule:
        p.fillRect(QRect(2, 3, 12, 1), ink);
        p.fillRect(QRect(1, 9, 18, 2), ink);
        p.fillRect(QRect(2, 16, 10, 1), ink);
        break;
    // Two sheets, the upper from y = 1 to 7 and the lower from 13 to 19, with the dashed break at
    // y = 10, midway between them.
    case Drawn::PageBreak:
        p.setPen(ink);
        p.drawRect(QRect(4, 1, 12, 6));
        p.drawRect(QRect(4, 13, 12, 6));
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawLine(0, 10, 19, 10);
        break;
    case Drawn::Fill:
        p.setPen(ink);
        p.setBrush(QColor(0xff, 0xe0, 0x40));
        p.drawRect(QRect(2, 2, 15, 15));
        break;
    }
    return QIcon(pm);
}

// The theme's icons are grey already: greyed once more for a disabled command they look the
// same as before. A faded copy makes a disabled button plain to see.
QIcon WithFadedDisabled(const QIcon& icon)
{
    QIcon out;
    // The result holds only the sizes rendered here. Toolbars ask for 20; the others let the same
    // action look right where another size is wanted, such as in a menu.
    for (int side : {16, 20, 22, 24, 32}) {
        const QPixmap normal = icon.pixmap(QSize(side, side));
        if (normal.isNull()) continue;
        out.addPixmap(normal, QIcon::Normal, QIcon::Off);
        out.addPixmap(icon.pixmap(QSize(side, side), QIcon::Normal, QIcon::On), QIcon::Normal, QIcon::On);
        for (QIcon::State state : {QIcon::Off, QIcon::On}) {
            // The disabled look is taken from the source icon and then painted at 35 % opacity,
            // for both the Off and the On state, so a checked command fades as well.
            const QPixmap grey = icon.pixmap(QSize(side, side), QIcon::Disabled, state);
            QPixmap faded(grey.size());
            // Set before painting starts, so that both pixmaps measure in the same logical units.
            // With a ratio of 2 on the source alone, the drawing would cover only a quarter of the
            // copy.
            faded.setDevicePixelRatio(grey.devicePixelRatio());
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(0.35);
            p.drawPixmap(0, 0, grey);
            // Painting has to be finished before the pixmap is handed to the icon; the painter
            // would otherwise still be active on it.
            p.end();
            out.addPixmap(faded, QIcon::Disabled, state);
        }
    }
    return out;
}

// The toolbars the pop-up menu lists, with the captions it shows.
const std::pair<const char*, const char*> kToggledToolbars[] = {
    {"tb_Standard", "Standard"},   {"tb_Edit", "Edit"},     {"tb_Insert", "Insert"}, {"tb_Text", "Text"},
    {"TB_Paragraph", "Paragraph"}, {"tb_Tables", "Tables"}, {"tb_Dial", "Dial"},     {"tb_Navigation", "Navigation"},
};

// Writes the words that AreaOf reads back, so the two must stay in step. A value other than Left,
// Right or Bottom is written as Top, the area AddToolbar starts with.
QString AreaName(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::LeftToolBarArea: return QStringLiteral("Left");
    case Qt::RightToolBarArea: return QStringLiteral("Right");
    case Qt::BottomToolBarArea: return QStringLiteral("Bottom");
    default: return QStringLiteral("Top");
    }
}

// The match is exact, including case. Empty or unknown text from the settings file gives Top, so a
// toolbar still ends up in a valid area.
Qt::ToolBarArea AreaOf(const QString& name)
{
    if (name == QLatin1String("Left")) return Qt::LeftToolBarArea;
    if (name == QLatin1String("Right")) return Qt::RightToolBarArea;
    if (name == QLatin1String("Bottom")) return Qt::BottomToolBarArea;
    return Qt::TopToolBarArea;
}

// These keys are the format of the saved layout. ReadToolbarLayout takes the absence of the Dock
// key as "nothing saved", so renaming it would make existing layouts be passed over.
const QString kLayoutDock = QStringLiteral("Layout_Dock");
const QString kLayoutRow = QStringLiteral("Layout_Row");
const QString kLayoutPos = QStringLiteral("Layout_Pos");
const QString kLayoutVisible = QStringLiteral("Layout_Visible");

}  // namespace

// The name is used three ways: as the key for Toolbar(), as the section in the settings file, and
// as the match in ApplyToolbarButtons. Only toolbars made here enter m_toolbars, the list that
// locking, saving and restoring walk through.
QToolBar* Tf_Main::AddToolbar(const QString& name, const QString& caption)
{
    auto* tb = new QToolBar(caption, this);
    tb->setObjectName(name);
    tb->setIconSize(QSize(20, 20));
    tb->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, tb);
    m_toolbars << tb;
    // Shown inside a shown window, the toolbar gets a position the layout can keep.
    connect(tb, &QToolBar::visibilityChanged, this, [this, tb](bool visible) {
        // Hiding does not take the toolbar out of the set, because its last position on screen is
        // still good for saving. ReadToolbarLayout takes it out when it gives a hidden toolbar
        // another place.
        if (visible) m_toolbarsOnScreen.insert(tb);
    });
    return tb;
}

// The comparison is case sensitive, and the names are not uniform: TB_Paragraph stands beside
// tb_Text. Returns nullptr when there is no such toolbar.
QToolBar* Tf_Main::Toolbar(const QString& name) const
{
    for (QToolBar* tb : m_toolbars)
        if (tb->objectName() == name) return tb;
    return nullptr;
}

// Finds only the top-level menus, which BuildMenusAndToolbars makes direct children of the menu
// bar. Submenus such as mi_Groups belong to other parents and give nullptr.
QMenu* Tf_Main::MainMenu(const QString& name) const
{
    return m_menuBar->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
}

// The commands must exist before this runs, since icons and visibility are set on them by name.
// The menu bar and toolbars are not needed yet.
void Tf_Main::BuildFrame()
{
    setObjectName(QStringLiteral("Tf_Main"));
    setWindowTitle(QStringLiteral("Quiddex"));
    setWindowIcon(AppIcon());
    // Below this the panels, toolbars and status bar no longer have room to work in.
    setMinimumSize(640, 480);
    // This replaces the default options, and AllowTabbedDocks is not among the new ones: panels
    // can be nested side by side but not stacked as tabs.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // Outside a desktop session no icon theme is set; the common one still has our icons.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    for (const IconSpec& i : kIcons)
        Action(this, QString::fromLatin1(i.action))->setIcon(ThemeIcon(i.theme, i.fallback));
    // No insert-object service on this platform: the command stays out of sight.
    Action(this, QStringLiteral("ac_Edit_InsertObject"))->setVisible(false);
}

// Has to run after the editor's commands exist and the toolbars are filled, as it looks the
// commands up by name and then walks the buttons. It is meant for one run: fading an icon already
// faded would take it from 0.35 to about 0.12 opacity.
void Tf_Main::FinishToolbarIcons()
{
    // Shown as words these would push the rest of their row out of a normal window.
    const std::pair<const char*, QIcon> icons[] = {{"rvActionColor", ColourIcon(QColor(0xcc, 0, 0), false)},
                                                   {"rvActionBackColor", ColourIcon(QColor(0xff, 0xe0, 0x40), true)}};
    const std::pair<const char*, Drawn> drawn[] = {{"rvActionBullets", Drawn::Bullets},
                                                   {"rvActionNumbering", Drawn::Numbering},
                                                   {"rvActionInsertHLine", Drawn::Rule},
                                                   {"rvActionInsertPageBreak", Drawn::PageBreak},
                                                   {"rvActionFillColor", Drawn::Fill}};
    // FindAction is used here because these commands are not from the main table and may be
    // absent, in which case the entry is skipped. An icon the command already has wins over the
    // drawn one.
    for (const auto& [name, icon] : icons)
        if (QAction* a = FindAction(this, name); a && a->icon().isNull()) a->setIcon(icon);
    for (const auto& [name, kind] : drawn)
        if (QAction* a = FindAction(this, name); a && a->icon().isNull()) a->setIcon(DrawnIcon(kind));
    // Comes after the drawn icons are set, so that those get the faded disabled copy too. Actions
    // without an icon are left alone and keep showing as words.
    for (QToolBar* tb : m_toolbars)
        for (QAction* a : tb->actions())
            if (!a->icon().isNull()) a->setIcon(WithFadedDisabled(a->icon()));
}

// The array copies the widget pointers when this is called, so the panels must be built and
// PlaceCardPane must have set m_header before. The view menu and its actions must exist as well.
void Tf_Main::ConnectViewToggles()
{
    // The View toggles follow what is on screen and switch it.
    const std::pair<const char*, QWidget*> toggles[] = {
        {"ac_View_TaskPanel", m_pnTask}, {"ac_View_Groups", m_pnGroups},     {"ac_View_Header", m_header},
        {"ac_View_Ruler", m_ruler},      {"ac_View_StatusBar", statusBar()},
    };
    QMenu* view = MainMenu(QStringLiteral("mm_View"));
    for (const auto& [name, target] : toggles) {
        QAction* a = Action(this, QString::fromLatin1(name));
        QWidget* w = target;
        // The target widget is the connection's context, so the connection ends with the widget
        // and the lambda cannot run on a deleted one.
        connect(a, &QAction::triggered, w, [a, w] {
            // isHidden() tells the widget's own state. isVisible() would also be false while the
            // window itself is not shown, and the toggle would then go the wrong way.
            w->setVisible(w->isHidden());
            // The check mark is set from the widget's real state after the switch. setChecked
            // emits toggled but not triggered, so this does not call the handler again.
            a->setChecked(!w->isHidden());
        });
        // A panel can also be closed by its own title bar button or by other code, so the mark is
        // refreshed each time the menu is about to open.
        connect(view, &QMenu::aboutToShow, a, [a, w] { a->setChecked(!w->isHidden()); });
        a->setChecked(!w->isHidden());
    }
}

// The order matters: the menus come first because the navigation toolbar reuses the bookmark
// menus, and the toolbar pop-up comes last because it takes the toggle action of toolbars that
// must exist by then. Commands are shared, so a state set on one shows in every menu and toolbar
// that holds it.
void Tf_Main::BuildMenusAndToolbars()
{
    const auto A = [this](const char* name) { return Action(this, name); };
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mm_Main"));
    // The bar is put inside a toolbar further down. A native menu bar would be moved out of the
    // window on platforms that have a global one, leaving that toolbar empty.
    m_menuBar->setNativeMenuBar(false);
    const auto menu = [this](const char* name, const QString& title) {
        QMenu* m = m_menuBar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        // Passing the window flags keeps the menu a pop-up; setParent with the parent alone resets
        // them and would make it an ordinary child widget. MainMenu depends on this parent.
        m->setParent(m_menuBar, m->windowFlags());
        return m;
    };
    // A nullptr in the list stands for a separator; every other name is looked up as a command of
    // the table.
    const auto add = [&](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!n) m->addSeparator();
            else m->addAction(A(n));
        }
    };

    QMenu* file = menu("mm_File", QStringLiteral("&File"));
    add(file, {"ac_File_New",
               "ac_File_Open",
               "ac_File_Save",
               "ac_File_SaveAs",
               nullptr,
               "ac_File_Protect",
               "ac_File_Properties",
               "ac_File_Synchronize",
               "ac_File_History",
               nullptr,
               "ac_File_Import",
               "ac_File_ImportFolder",
               "ac_File_ImportNotes",
               "ac_File_Export",
               "ac_File_ExportFolder",
               nullptr,
               "ac_File_PrintPreview",
               "ac_File_Print",
               nullptr,
               "ac_File_Lock",
               nullptr});
    m_recentMenu = file->addMenu(QStringLiteral("Recent &Files"));
    m_recentMenu->setObjectName(QStringLiteral("mMRUList"));
    file->addSeparator();
    file->addAction(A("ac_File_Exit"));

    QMenu* edit = menu("mm_Edit", QStringLiteral("&Edit"));
    add(edit, {"ac_Card_SelectAll", nullptr, "ac_Edit_Find", "ac_Edit_FindNext", "ac_Edit_Replace",
               "ac_edit_AdvancedSearch", nullptr, "ac_Edit_InsertDateTime", "ac_Edit_ScanURL"});

    QMenu* view = menu("mm_View", QStringLiteral("&View"));
    BuildViewToggles(view);
    view->addSeparator();
    // The toolbar command under this menu's own caption.
    QAction* toolbars = view->addAction(QStringLiteral("Toolbars ..."));
    toolbars->setObjectName(QStringLiteral("mi_ViewToolbars"));
    // A QAction has one caption for all its places, so this entry is an action of its own that
    // passes the click on to the shared command.
    connect(toolbars, &QAction::triggered, A("ac_CustomizeToolbars"), &QAction::trigger);
    view->addSeparator();
    add(view, {"ac_FocusFilter", "ac_FocusList", "ac_ClearFilter", nullptr});
    // Shown in the Card menu; built here beside the other list commands.
    auto* sort = new QMenu(QStringLiteral("&Sort by"), this);
    sort->setObjectName(QStringLiteral("mi_Sort"));
    add(sort, {"ac_SortbyTitle", "ac_SortByCreated", "ac_SortByModified", "ac_SortByIcons", nullptr, "ac_SortAscending",
               "ac_SortDescending"});
    // Two exclusive groups, so that the sort key and the direction are chosen independently:
    // picking Modified unchecks Title but leaves Descending as it was.
    auto* sortKey = new QActionGroup(this);
    for (const char* n : {"ac_SortbyTitle", "ac_SortByCreated", "ac_SortByModified", "ac_SortByIcons"})
        sortKey->addAction(A(n));
    auto* sortOrder = new QActionGroup(this);
    for (const char* n : {"ac_SortAscending", "ac_SortDescending"}) sortOrder->addAction(A(n));
    add(view, {"ac_Card_ShowIcons", nullptr, "ac_CustomizeHeader", "ac_CustomizeList", "ac_CustomizeFilter",
               "ac_CustomizeGroups", "ac_CustomizeCards"});

    QMenu* card = menu("mm_Card", QStringLiteral("&Card"));
    add(card,
        {"ac_Card_New", "ac_Card_NewFromTemplate", "ac_Card_Rename", "ac_Card_RenameBatch", "ac_Card_Delete",
         "ac_Card_Duplicate", nullptr, "ac_Card_Cut", "ac_Card_Copy", "ac_Card_Paste", nullptr, "ac_Card_Properties",
         "ac_Card_Icon", "ac_Card_RemoveIcon", "ac_Card_History", "ac_Card_LinksHere", nullptr});
    card->addMenu(sort);
    QMenu* groups = card->addMenu(QStringLiteral("&Groups"));
    groups->setObjectName(QStringLiteral("mi_Groups"));
    add(groups, {"ac_Groups_New", "ac_Groups_Rename", "ac_Groups_Delete", nullptr, "ac_Groups_ShowNewTab",
                 "ac_Groups_ShowUngroupedTab", nullptr, "ac_Groups_GoToAll", "ac_Groups_Sort", nullptr,
                 "ac_Card_RemoveFromGroup"});
    QMenu* nav = card->addMenu(QStringLiteral("&Navigation"));
    nav->setObjectName(QStringLiteral("mi_Navigation"));
    add(nav, {"ac_Bookmark_Back", nullptr, "ac_Navigation_First", "ac_Navigation_Previous", "ac_Navigation_Next",
              "ac_Navigation_Last"});
    // The bookmark commands: two submenus of the Edit menu, shared with the list's context
    // menu, and the Bookmarks drop-down of the navigation toolbar.
    auto* setBookmark = new QMenu(QStringLiteral("Set Bookmark"), this);
    setBookmark->setObjectName(QStringLiteral("mi_SetBookmark"));
    auto* goTo = new QMenu(QStringLiteral("Go To Bookmark"), this);
    goTo->setObjectName(QStringLiteral("mi_GoToBookmark"));
    // The bookmark commands are collected by prefix in table order, so one added to the table
    // appears here without further work. ac_Bookmark_Back has neither prefix and stays out.
    for (const MainActionSpec& s : MainActionSpecs()) {
        const QString n = QString::fromLatin1(s.Name);
        if (n.startsWith(QLatin1String("ac_Bookmarks_Set_"))) setBookmark->addAction(A(s.Name));
        if (n.startsWith(QLatin1String("ac_Bookmarks_GoTo_"))) goTo->addAction(A(s.Name));
    }
    edit->addSeparator();
    edit->addMenu(setBookmark);
    edit->addMenu(goTo);
    auto* bookmarkMenu = new QMenu(this);
    bookmarkMenu->setObjectName(QStringLiteral("pm_Bookmarks"));
    // This copies the list of actions as it is now, so it must follow the loop above. An action
    // added to the Go To menu later would not appear in this drop-down.
    bookmarkMenu->addActions(goTo->actions());
    bookmarkMenu->addSeparator();
    bookmarkMenu->addMenu(setBookmark);
    card->addSeparator();
    add(card, {"ac_Dial", "ac_Dial_SetPhoneNr", "ac_Dial_ResetPhoneNr"});

    QMenu* format = menu("mm_Format", QStringLiteral("F&ormat"));
    add(format, {"ac_Format_Styles", "ac_Format_Default", "ac_FormatPainter", "ac_CurrStyleToHeader", nullptr,
                 "ac_FormatBackground"});
    QMenu* insert = menu("mm_Insert", QStringLiteral("&Insert"));
    add(insert, {"ac_Edit_InsertDateTime", "ac_Edit_InsertObject"});
    // The editor's table commands fill this menu.
    QMenu* table = menu("mm_Table", QStringLiteral("T&able"));
    // Disabled while it has no entries, so that it does not open as an empty pop-up.
    table->setEnabled(false);
    QMenu* tools = menu("mm_Tools", QStringLiteral("&Tools"));
    add(tools, {"ac_Tools_Spelling", "ac_Tools_AddDictionary", nullptr, "ac_Tools_ConvertToUnicode", nullptr,
                "ac_Tools_Flash", nullptr, "ac_Tools_StayOnTop", "ac_LockToolbars", nullptr, "ac_Options"});
    QMenu* help = menu("mm_Help", QStringLiteral("&Help"));
    add(help, {"ac_Help_Contents", nullptr, "ac_Help_OpenSampleFile", "ac_Help_HomePage", "ac_Help_CheckVersion",
               nullptr, "ac_Help_About"});

    // The main menu is a toolbar of its own, movable like the others.
    QToolBar* tbMenu = AddToolbar(QStringLiteral("tb_Menu"), QStringLiteral("Menu"));
    // addWidget returns the action that stands for the widget in the toolbar. It is given a name
    // too, here and for the widgets below, because ApplyToolbarButtons matches actions and not
    // widgets.
    tbMenu->addWidget(m_menuBar)->setObjectName(QStringLiteral("mm_Main"));
    // Three rows that all fit in a window of 1024 pixels: the menu with the navigation and the
    // phone number, the file and card commands, then the text formatting.
    QToolBar* navBar = AddToolbar(QStringLiteral("tb_Navigation"), QStringLiteral("Navigation"));
    for (const char* n : {"ac_Bookmark_Back", "ac_Navigation_First", "ac_Navigation_Previous", "ac_Navigation_Next",
                          "ac_Navigation_Last"})
        navBar->addAction(A(n));
    auto* bmButton = new QToolButton(navBar);
    bmButton->setObjectName(QStringLiteral("b_Bookmarks"));
    bmButton->setText(QStringLiteral("Bookmarks"));
    bmButton->setToolTip(QStringLiteral("Bookmarks"));
    bmButton->setMenu(bookmarkMenu);
    // The button has no command of its own, so a click anywhere on it opens the menu.
    bmButton->setPopupMode(QToolButton::InstantPopup);
    bmButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    navBar->addWidget(bmButton)->setObjectName(QStringLiteral("b_Bookmarks"));

    QToolBar* dial = AddToolbar(QStringLiteral("tb_Dial"), QStringLiteral("Dial"));
    // The box's width follows its number, inside a slot of the widest it gets: the Dial button
    // and its menu arrow after it never move under the pointer.
    auto* slot = new DialSlot(dial);
    slot->setObjectName(QStringLiteral("w_DialSlot"));
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto* number = new QLineEdit(slot);
    number->setObjectName(QStringLiteral("e_Dial"));
    number->setPlaceholderText(QStringLiteral("Phone number"));
    // The same 140 as DialSlot::sizeHint. A larger value here would let the box outgrow the slot
    // reserved for it.
    number->setMaximumWidth(140);
    number->setEnabled(false);
    // With an alignment the box takes the width it asks for instead of filling the slot; the rest
    // of the slot stays empty to its right.
    slotLayout->addWidget(number, 0, Qt::AlignLeft);
    // The action carries the box's name although it holds the whole slot, so hiding e_Dial through
    // the button settings hides the reserved room along with the box.
    dial->addWidget(slot)->setObjectName(QStringLiteral("e_Dial"));
    dial->addAction(A("ac_Dial"));
    addToolBarBreak(Qt::TopToolBarArea);

    QToolBar* standard = AddToolbar(QStringLiteral("tb_Standard"), QStringLiteral("Standard"));
    standard->addAction(A("ac_File_New"));
    m_openButtonMenu = new QMenu(this);
    m_openButtonMenu->setObjectName(QStringLiteral("bMRUList"));
    auto* openButton = new QToolButton(standard);
    openButton->setObjectName(QStringLiteral("b_Open"));
    // The default action gives the button its icon, tool tip and enabled state, and a click runs
    // it. With MenuButtonPopup only the arrow beside it opens the menu.
    openButton->setDefaultAction(A("ac_File_Open"));
    openButton->setMenu(m_openButtonMenu);
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    // The action made for this widget takes the command's name, so that a button setting for
    // ac_File_Open finds it although the command is not added to the toolbar directly.
    standard->addWidget(openButton)->setObjectName(QStringLiteral("ac_File_Open"));
    // A nullptr makes a separator. The cast gives all elements the one type const char*; a bare
    // nullptr beside the strings would leave the type of the list undeducible.
    for (const char* n : {"ac_File_Save", static_cast<const char*>(nullptr), "ac_File_PrintPreview", "ac_File_Print",
                          static_cast<const char*>(nullptr), "ac_Edit_Find", "ac_edit_AdvancedSearch"})
        n ? void(standard->addAction(A(n))) : void(standard->addSeparator());
    // The lock button the read-only warning points to.
    standard->addSeparator();
    standard->addAction(A("ac_File_Lock"));

    QToolBar* editBar = AddToolbar(QStringLiteral("tb_Edit"), QStringLiteral("Edit"));
    for (const char* n :
         {"ac_Card_New", "ac_Card_Delete", "ac_Card_Duplicate", static_cast<const char*>(nullptr), "ac_Card_Cut",
          "ac_Card_Copy", "ac_Card_Paste", static_cast<const char*>(nullptr), "ac_Card_Properties"})
        n ? void(editBar->addAction(A(n))) : void(editBar->addSeparator());

    QToolBar* ins = AddToolbar(QStringLiteral("tb_Insert"), QStringLiteral("Insert"));
    for (const char* n : {"ac_Edit_InsertDateTime", "ac_Edit_ScanURL", "ac_Edit_InsertObject"}) ins->addAction(A(n));
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* text = AddToolbar(QStringLiteral("tb_Text"), QStringLiteral("Text"));
    auto* font = new QFontComboBox(text);
    font->setObjectName(QStringLiteral("cb_Font"));
    font->setToolTip(QStringLiteral("Font"));
    font->setEnabled(false);  // the card editor drives it
    font->setMaximumWidth(160);
    text->addWidget(font)->setObjectName(QStringLiteral("cb_Font"));
    auto* size = new QComboBox(text);
    size->setObjectName(QStringLiteral("cb_FontSize"));
    size->setToolTip(QStringLiteral("Font Size"));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size->addItem(QString::number(s));
    size->setCurrentText(QStringLiteral("10"));
    size->setEnabled(false);
    text->addWidget(size)->setObjectName(QStringLiteral("cb_FontSize"));

    QToolBar* para = AddToolbar(QStringLiteral("TB_Paragraph"), QStringLiteral("Paragraph"));
    for (const char* n : {"ac_Format_Styles", "ac_Format_Default", "ac_FormatPainter", "ac_CurrStyleToHeader"})
        para->addAction(A(n));
    // Filled with the editor's table commands; shown while the caret is in a table, on a row
    // of its own so that all of them fit.
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* tables = AddToolbar(QStringLiteral("tb_Tables"), QStringLiteral("Tables"));
    // Hidden before it was ever shown, so it has no position of its own yet. SaveToolbarLayout
    // covers this case with m_restingPlaces and RowUnderFormatting.
    tables->hide();

    m_pmToolbars = new QMenu(this);
    m_pmToolbars->setObjectName(QStringLiteral("pm_Toolbars"));
    m_pmToolbars->addAction(A("ac_LockToolbars"));
    m_pmToolbars->addAction(A("ac_CustomizeToolbars"));
    m_pmToolbars->addSeparator();
    // The menu's own toolbar is not in this table, so no entry here can hide the menu bar. Each
    // name must have been added above, since the result of Toolbar() is used without a test.
    for (const auto& [name, caption] : kToggledToolbars) {
        QAction* t = Toolbar(QString::fromLatin1(name))->toggleViewAction();
        t->setText(QString::fromLatin1(caption));
        m_pmToolbars->addAction(t);
    }
    QAction* lock = A("ac_LockToolbars");
    // Commands of the table start disabled, so this one is switched on where it is implemented.
    // Listening to toggled and not triggered makes a setChecked from code lock the toolbars as
    // well.
    lock->setEnabled(true);
    connect(lock, &QAction::toggled, this, &Tf_Main::LockToolbars);
}

QMenu* Tf_Main::createPopupMenu()
{
    // The caller deletes what it gets, so hand out a fresh menu with the shared commands.
    auto* m = new QMenu(this);
    // The menu only refers to these actions and does not own them, so they outlive it, and their
    // check marks are the same in every copy.
    m->addActions(m_pmToolbars->actions());
    return m;
}

// Locking takes away only the dragging. Positions stay, and toolbars can still be shown or hidden.
void Tf_Main::LockToolbars(bool on)
{
    for (QToolBar* tb : m_toolbars) tb->setMovable(!on);
}

// These toggles come from a table of their own, apart from MainActionSpecs, so they are created
// here and not by CreateMainActions. They start enabled, as a new QAction does.
void Tf_Main::BuildViewToggles(QMenu* view)
{
    for (const MainActionSpec& t : ViewToggleSpecs()) {
        auto* a = new QAction(QString::fromUtf8(t.Caption), this);
        a->setObjectName(QString::fromLatin1(t.Name));
        a->setCheckable(t.Checkable);
        if (t.Key) a->setShortcut(QKeySequence(QString::fromLatin1(t.Key)));
        // Added to the window as well as to the menu, so that the shortcut belongs to the window
        // and does not depend on the menu. RegisterAction then makes the command available to
        // lookups by name.
        addAction(a);
        RegisterAction(this, a);
        view->addAction(a);
    }
}

// Builds the panel with the groups at the left and the cards column beside them. The column holds
// only the filter row at first; PlaceCardList adds the view through m_cardsLayout.
void Tf_Main::BuildListPanel()
{
    m_pnList = new QDockWidget(QStringLiteral("Cards List"), this);
    m_pnList->setObjectName(QStringLiteral("pn_List"));
    m_pnList->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::TopDockWidgetArea);
    // Without DockWidgetClosable the panel has no close button, so it can be moved and floated but
    // not dismissed by its title bar.
    m_pnList->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto* content = new QWidget(m_pnList);
    content->setObjectName(QStringLiteral("pn_ListContent"));
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pnGroups = new QWidget(content);
    m_pnGroups->setObjectName(QStringLiteral("pn_Groups"));
    m_pnGroups->setToolTip(QStringLiteral("Groups"));
    auto* gl = new QVBoxLayout(m_pnGroups);
    gl->setContentsMargins(0, 0, 0, 0);
    m_groups = new QTabBar(m_pnGroups);
    m_groups->setObjectName(QStringLiteral("ts_Groups"));
    m_groups->setShape(QTabBar::RoundedWest);
    m_groups->setMovable(true);
    m_groups->setExpanding(false);
    // Many groups in a short window scroll instead of pushing the panel over the status bar.
    m_groups->setUsesScrollButtons(true);
    m_groups->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    gl->addWidget(m_groups);
    // The stretch takes the spare height, so the tabs stay together at the top of the panel.
    gl->addStretch(1);
    FocusFrame::Install(m_groups);

    auto* cards = new QWidget(content);
    cards->setObjectName(QStringLiteral("pn_Cards"));
    m_pnCards = cards;
    auto* cl = new QVBoxLayout(cards);
    m_cardsLayout = cl;
    cl->setContentsMargins(2, 2, 2, 2);
    cl->setSpacing(2);
    auto* filterRow = new QHBoxLayout;
    m_filter = new QLineEdit(cards);
    m_filter->setObjectName(QStringLiteral("e_Filter"));
    m_filter->setToolTip(QStringLiteral("Filter"));
    FocusFrame::Install(m_filter);
    m_filterButton = new QToolButton(cards);
    m_filterButton->setObjectName(QStringLiteral("b_Filter"));
    m_filterButton->setDefaultAction(Action(this, QStringLiteral("ac_ClearFilter")));
    m_filterButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_filterButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_filterButton);
    cl->addLayout(filterRow);

    layout->addWidget(m_pnGroups);
    // The cards column gets all the extra width; the groups keep to what their tabs need.
    layout->addWidget(cards, 1);
    m_pnList->setWidget(content);
    addDockWidget(Qt::LeftDockWidgetArea, m_pnList);
    m_pnList->installEventFilter(this);
}

// The card list area's view goes below the filter box.
void Tf_Main::PlaceCardList()
{
    // Needs BuildListPanel to have run and the card list area to exist. The stretch of 1 gives the
    // view the height left under the filter row.
    m_list = m_cardList->View();
    m_cardsLayout->addWidget(m_list, 1);
}

// No features are set, so this panel keeps the dock default and can be closed, unlike the card
// list; ac_View_TaskPanel brings it back.
void Tf_Main::BuildTaskPanel()
{
    m_pnTask = new QDockWidget(QStringLiteral("Task Panel"), this);
    m_pnTask->setObjectName(QStringLiteral("pn_Task"));
    m_pnTask->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_tasks = new TasksPanel(this, m_options, m_pnTask);
    m_pnTask->setWidget(m_tasks);
    addDockWidget(Qt::RightDockWidgetArea, m_pnTask);
    // Only a starting width, within the limits of the panel's content. It works on docks already
    // in the window, so it must follow addDockWidget.
    resizeDocks({m_pnTask}, {230}, Qt::Horizontal);
}

// Prepares the column from the top down: group header, header row, ruler. PlaceCardPane appends
// the rest, so it has to run after this and its widgets end up below.
void Tf_Main::BuildCentre()
{
    m_pnCard = new QWidget(this);
    m_pnCard->setObjectName(QStringLiteral("pn_Card"));
    m_cardLayout = new QVBoxLayout(m_pnCard);
    m_cardLayout->setContentsMargins(2, 2, 2, 2);
    m_cardLayout->setSpacing(2);

    m_groupHeader = new QLabel(m_pnCard);
    m_groupHeader->setObjectName(QStringLiteral("lbl_GroupHeader"));
    QFont hf = m_groupHeader->font();
    hf.setBold(true);
    m_groupHeader->setFont(hf);

    m_headerRow = new QHBoxLayout;
    m_cardIcon = new QLabel(m_pnCard);
    m_cardIcon->setObjectName(QStringLiteral("img_Card"));
    m_cardIcon->setFixedSize(32, 32);
    m_headerRow->addWidget(m_cardIcon);

    m_ruler = new QWidget(m_pnCard);
    m_ruler->setObjectName(QStringLiteral("RVRuler"));
    m_ruler->setFixedHeight(20);
    m_ruler->setAutoFillBackground(true);
    // Hidden at the start, so ac_View_Ruler begins unchecked unless something shows the ruler
    // before ConnectViewToggles runs.
    m_ruler->hide();

    m_cardLayout->addWidget(m_groupHeader);
    m_cardLayout->addLayout(m_headerRow);
    m_cardLayout->addWidget(m_ruler);
    setCentralWidget(m_pnCard);
}

// The card pane owns the header, the editor, the scratch document and the placeholder.
void Tf_Main::PlaceCardPane()
{
    // Besides placing the widgets this fills the members other methods use; ConnectViewToggles,
    // for one, needs m_header.
    m_header = m_cardPane->Header();
    m_noCard = m_cardPane->Placeholder();
    m_editor = m_cardPane->Editor();
    m_buffer = m_cardPane->BufferView();
    m_headerRow->addWidget(m_header, 1);
    m_cardLayout->addWidget(m_noCard);
    // The editor alone in this column has a stretch, so it takes the height that the other widgets
    // leave over.
    m_cardLayout->addWidget(m_editor, 1);
    m_cardLayout->addWidget(m_buffer);
}

void Tf_Main::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    m_noFile = new QLabel(QStringLiteral("No File Opened"), bar);
    m_noFile->setObjectName(QStringLiteral("StatusBar_NoFile"));
    bar->addWidget(m_noFile, 1);
    // The counts keep room for five digits; the stamps take what their text needs but give
    // way in a narrow window (clipped, never painted over each other).
    const QFontMetrics fm(bar->font());
    // Measured on the longest count text with five digits, plus 8 pixels of margin. A fixed width
    // keeps the panels from shifting as the counts change.
    const int count = fm.horizontalAdvance(QStringLiteral("Filtered: 00000")) + 8;
    // Panels 0 to 2 hold the counts at a fixed width; 3 and 4 hold the stamps, share the spare
    // width through their stretch, and can shrink to about the width of the caption.
    for (int i = 0; i < 5; ++i) {
        auto* p = new QLabel(bar);
        p->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i));
        if (i < 3) p->setFixedWidth(count);
        else p->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Modified: ")));
        p->hide();
        bar->addWidget(p, i < 3 ? 0 : 1);
        m_statusPanels << p;
    }
}

// The "No File Opened" label and the five panels take turns, so exactly one of the two sets is
// switched on. The panels are filled at once on opening, so that they do not show old text.
void Tf_Main::ShowFileIsOpen(bool open)
{
    m_noFile->setVisible(!open);
    for (QLabel* p : m_statusPanels) p->setVisible(open);
    if (open) m_cardList->UpdateStatusBar();
}

// ---- toolbar layout in the settings file: one section per toolbar

Tf_Main::ToolbarPlace Tf_Main::RowUnderFormatting(const QHash<QString, ToolbarPlace>& places) const
{
    // Rows are ordered by their coordinate; one more than the formatting row sorts right after
    // it and before the next row, which is at least a toolbar's height further.
    const auto para = places.constFind(QStringLiteral("TB_Paragraph"));
    // The row is a pixel coordinate and not a count. With the formatting row at 96 the result is
    // row 97, position 0, which sorts before a next row at, say, 128.
    if (para != places.cend()) return {para->area, para->row + 1, 0};
    // Used when the formatting toolbar has no place yet: one past the lowest row at the top. Rows
    // 0, 32 and 64 give 65; with no toolbars there at all the result is row 1.
    int last = 0;
    for (const ToolbarPlace& p : places)
        if (p.area == Qt::TopToolBarArea) last = std::max(last, p.row);
    return {Qt::TopToolBarArea, last + 1, 0};
}

void Tf_Main::SaveToolbarLayout(IniFile& ini) const
{
    // Positions are only known once the window has been on screen.
    if (!m_layoutKnown) return;
    QHash<QString, ToolbarPlace> places;
    QList<const QToolBar*> unplaced;
    for (const QToolBar* tb : m_toolbars) {
        const QString s = tb->objectName();
        // isHidden() and not isVisible(), so that toolbars still count as shown when only the
        // window around them is hidden.
        if (!tb->isHidden() || m_toolbarsOnScreen.contains(tb)) {
            // A hidden toolbar keeps the geometry it last had on screen.
            const Qt::ToolBarArea area = toolBarArea(tb);
            const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
            const QPoint at = tb->pos();
            // The row is the coordinate across the area and the position the one along it. A
            // toolbar at (200, 32) is stored as row 32, position 200 at the top, but as row 200,
            // position 32 at the left.
            places.insert(s, {area, horizontal ? at.y() : at.x(), horizontal ? at.x() : at.y()});
        } else if (const auto resting = m_restingPlaces.constFind(s); resting != m_restingPlaces.cend()) {
            // A toolbar not shown since the layout was read gets back the place kept for it there,
            // so its place survives a session in which nobody shows it.
            places.insert(s, *resting);
        } else {
            unplaced << tb;  // never on screen: its position would be the corner, over the menu bar
        }
    }
    // Done in a second pass, because RowUnderFormatting needs the places of the others, above all
    // that of TB_Paragraph, which may come later in the list than an unplaced toolbar.
    for (const QToolBar* tb : unplaced) places.insert(tb->objectName(), RowUnderFormatting(places));
    for (const QToolBar* tb : m_toolbars) {
        const QString s = tb->objectName();
        const ToolbarPlace p = places.value(s);
        ini.writeString(s, kLayoutDock, AreaName(p.area));
        ini.writeInteger(s, kLayoutRow, p.row);
        ini.writeInteger(s, kLayoutPos, p.pos);
        ini.writeBool(s, kLayoutVisible, !tb->isHidden());
    }
}

// Works in two stages: everything is read and checked first, and the window is changed only after
// that, so an unusable layout leaves the present one whole.
void Tf_Main::ReadToolbarLayout(const IniFile& ini)
{
    struct Placed {
        QToolBar* tb;
        ToolbarPlace at;
        bool visible;
    };
    QList<Placed> placed;
    for (QToolBar* tb : m_toolbars) {
        const QString s = tb->objectName();
        // One toolbar without an entry is enough to drop the whole layout, since places are only
        // meaningful relative to one another. A toolbar new to the program therefore brings back
        // the built-in arrangement once.
        if (!ini.valueExists(s, kLayoutDock)) return;  // no layout written yet: keep ours
        placed.append({tb,
                       {AreaOf(ini.readString(s, kLayoutDock, QString())), ini.readInteger(s, kLayoutRow, 0),
                        ini.readInteger(s, kLayoutPos, 0)},
                       ini.readBool(s, kLayoutVisible, !tb->isHidden())});
    }
    // Without the menu bar and every toolbar nothing could bring them back: such a layout is
    // damaged, and ours stands.
    if (std::none_of(placed.cbegin(), placed.cend(), [](const Placed& p) { return p.visible; })) return;
    // A hidden toolbar on another's very spot was saved before it was ever on screen; shown
    // there it would push the others of that row aside, so it gets a row of its own.
    const auto samePlace = [](const ToolbarPlace& a, const ToolbarPlace& b) {
        return a.area == b.area && a.row == b.row && a.pos == b.pos;
    };
    // A copy of the places as they were read. The new rows are worked out from it, so moving one
    // toolbar does not shift the row computed for the next.
    QHash<QString, ToolbarPlace> read;
    for (const Placed& p : placed) read.insert(p.tb->objectName(), p.at);
    m_restingPlaces.clear();
    for (Placed& p : placed) {
        if (p.visible) continue;
        // The comparison sees moves already made in this loop. If two hidden toolbars share a
        // spot, the first is moved and the second then finds the spot free and stays, unless a
        // third is there.
        const bool taken = std::any_of(placed.cbegin(), placed.cend(), [&](const Placed& other) {
            return other.tb != p.tb && samePlace(other.at, p.at);
        });
        if (taken) p.at = RowUnderFormatting(read);
        // Kept for SaveToolbarLayout, which writes this place again if the toolbar is not shown
        // before then.
        m_restingPlaces.insert(p.tb->objectName(), p.at);
        m_toolbarsOnScreen.remove(p.tb);  // the geometry it had is not that of its new place
    }
    // After sorting, the toolbars of one row stand together from the start of the row to its end:
    // (32, 0), (0, 300), (0, 0) become (0, 0), (0, 300), (32, 0). Equal places keep the order in
    // which the toolbars were created.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.at.area, a.at.row, a.at.pos) < std::tie(b.at.area, b.at.row, b.at.pos);
    });
    // All toolbars are taken out before any goes back, because addToolBar appends to the end of
    // its area and the sorted order only holds from an empty start. The break is removed first,
    // while the toolbar that marks it is still in place.
    for (QToolBar* tb : m_toolbars) {
        removeToolBarBreak(tb);
        removeToolBar(tb);  // hides the toolbar: its visibility comes from the layout below
    }
    for (int i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        // A break is added before the first toolbar of each further row in an area: rows 0, 0, 32
        // give one break, before the third. It must precede addToolBar, as both append to the
        // area. The first toolbar of an area needs none.
        if (i > 0 && placed[i - 1].at.area == p.at.area && placed[i - 1].at.row != p.at.row) addToolBarBreak(p.at.area);
        addToolBar(p.at.area, p.tb);
        p.tb->setVisible(p.visible);
    }
}

// Applies the button settings by name. Toolbars or buttons not found are skipped, and buttons the
// settings do not list stay as they are.
void Tf_Main::ApplyToolbarButtons()
{
    for (const tToolbarButtons& bar : m_options.ToolbarButtons) {
        QToolBar* tb = Toolbar(bar.Toolbar);
        if (!tb) continue;
        for (const tToolbarButton& b : bar.Buttons)
            for (QAction* a : tb->actions())
                if (a->objectName() == b.Name) {
                    // Hides the button's widget and not the action, because the action is shared:
                    // hiding that would take the command out of the menus and disable its shortcut
                    // too.
                    if (QWidget* w = tb->widgetForAction(a)) w->setVisible(b.Visible);
                }
    }
}

}  // namespace qdx
