/*
 * Builds the main window, ties its areas together and runs start-up and shutdown. The constructor
 * creates the areas in order of need, passing earlier ones to later ones, and then connects their
 * signals, so a file being opened, saved or closed reaches the areas that care. FormCreate loads
 * the settings into the finished window, and FormShow runs once after the first real show to open
 * the starting file. Closing passes through closeEvent, where FormCloseQuery may refuse and
 * FormClose saves the settings and lets the file go. The flags m_firstShow and m_exitRequested
 * steer these paths.
 */
#include "mainwindow/window/Tf_Main.h"
#include "mainwindow/window/KeyboardAccess.h"

#include "core/CardModel.h"
#include "core/FileAccess.h"
#include "core/UserPrompt.h"
#include "exchange/ClipboardFile.h"
#include "mainwindow/about/WebLinksArea.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/commands/CardCommands.h"
#include "mainwindow/dial/DialArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/export/ExportArea.h"
#include "mainwindow/export/PrintArea.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/files/SingleInstance.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/history/HistoryArea.h"
#include "mainwindow/import/ImportArea.h"
#include "mainwindow/import/NotesImportArea.h"
#include "mainwindow/links/BacklinksArea.h"
#include "mainwindow/links/LinksArea.h"
#include "mainwindow/navigation/Navigation.h"
#include "mainwindow/options/OptionsArea.h"
#include "mainwindow/portable/FlashArea.h"
#include "mainwindow/search/FindReplace.h"
#include "mainwindow/search/SearchArea.h"
#include "mainwindow/spelling/SpellingArea.h"
#include "mainwindow/styles/StylesArea.h"
#include "mainwindow/sync/ConflictCopiesArea.h"
#include "mainwindow/sync/SyncArea.h"
#include "mainwindow/tables/TablesArea.h"
#include "mainwindow/templates/TemplatesArea.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "mainwindow/window/QtDialogs.h"
#include "mainwindow/window/TrayArea.h"
#include "settings/tLocations.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStatusBar>
#include <QStringListModel>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

namespace qdx {

// The whole wiring of the window, in order: the commands, the open file, the regions, then each
// area with what it needs, then how the areas hear of each other.
Tf_Main::Tf_Main(tCardFile& file, tOptions& options, const QStringList& args, const QStringList& helpFolders,
                 WindowDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), m_file(file), m_options(options), m_args(args),
      m_ownDialogs(dialogs ? nullptr : std::make_unique<QtDialogs>(this)),
      m_dialogs(dialogs ? dialogs : m_ownDialogs.get())
{
    // Dialogs passed in stay the caller's and must outlive the window; without them the window
    // owns a QtDialogs of its own. The actions are made before the rest because the code below
    // looks them up by name.
    CreateMainActions(this);
    m_open = new OpenCardFile(m_file, this);
    m_files = new FileWorkflow(*this, *m_open, m_options);

    // ---- regions and the areas that live in them (widgets are made in screen order)
    BuildFrame();
    BuildMenusAndToolbars();
    BuildStatusBar();
    BuildListPanel();
    // The list takes the filter box, the group tabs and the panels as arguments, so the Build
    // calls above have to come first.
    m_cardList = new CardListArea(*this, *m_open, m_options, m_filter, m_groups, m_statusPanels, m_pnCards);
    PlaceCardList();
    BuildTaskPanel();
    BuildCentre();
    m_cardPane = new CardPane(*this, *this, *m_dialogs, *m_open, *m_cardList, m_options, m_pnCard);
    PlaceCardPane();
    FinishToolbarIcons();
    // List and pane need each other. The pane gets the list in its constructor, so the list can
    // learn of the pane only now.
    m_cardList->ShowCardsIn(*m_cardPane);
    ConnectViewToggles();

    // ---- the other areas
    m_groupTabs =
        new GroupTabArea(*this, *m_dialogs, *m_open, *m_cardList, *m_cardPane, m_groups, m_pnGroups, m_groupHeader);
    m_nav = new Navigation(*this, *m_open, *m_cardList, *m_cardPane, *m_groupTabs, m_groups);
    // The search page comes before the card icon page in the task panel.
    m_search = new SearchArea(*this, *m_open, *m_cardList, *m_cardPane, *m_groupTabs, *m_nav, *m_tasks, m_pnTask);
    m_findReplace = new FindReplaceArea(*this, *m_open, m_options, *m_cardList, *m_cardPane, *m_nav);
    m_tray = new TrayArea(this, m_options);
    m_help = new HelpArea(*this, helpFolders);
    m_cardCommands = new CardCommands(*this, *m_dialogs, *m_open, m_options, *m_cardList, *m_cardPane, *m_tasks,
                                      m_pnTask, ClipboardFileName());
    m_import = new ImportArea(*this, *m_dialogs, *m_open, *m_cardList, *m_cardPane, *m_groupTabs, *m_files,
                              ClipboardFileName());
    m_notesImport = new NotesImportArea(*this, *m_import);
    m_export = new ExportArea(*this, *m_dialogs, *m_open, m_options, *m_cardList, *m_cardPane, *m_files);
    m_print = new PrintArea(*this, *m_dialogs, *m_open, m_options, *m_cardList, *m_cardPane);
    m_styles = new StylesArea(*this, *m_dialogs, *m_open, *m_cardList, *m_cardPane, m_options, *m_tasks);
    m_links = new LinksArea(*this, *m_open, *m_cardPane, *m_nav, *m_groupTabs);
    m_backlinks = new BacklinksArea(*this, *m_open, *m_cardPane, *m_cardList, *m_groupTabs, *m_tasks);
    // The card commands were made before the backlinks area, so they are given it afterwards.
    m_cardCommands->AskAboutLinksWith(*m_backlinks);
    m_optionsArea = new OptionsArea(*this, *m_dialogs, *m_open, *m_cardPane, *m_styles, *m_tasks, m_options);
    m_webLinks = new WebLinksArea(*this, *m_files, m_options);
    m_flash = new FlashArea(*this, m_options, helpFolders);
    m_dial = new DialArea(*this, *this, *m_open, *m_cardPane, m_options);
    m_spelling = new SpellingArea(*this, *m_cardPane, m_options);
    // New dictionaries or live checking chosen in the Options dialog take effect at once.
    connect(m_optionsArea, &OptionsArea::applied, m_spelling, &SpellingArea::InitRVSpell);
    connect(m_optionsArea, &OptionsArea::officeDictionaryRequested, m_spelling,
            &SpellingArea::UpdateCustomDictionaryFromMSOffice);
    m_tables = new TablesArea(*this, *this, *m_dialogs, *m_cardPane);
    // The sync state is kept relative to the folder of the settings file: /data/app/set.ini passes
    // /data/app to WebDavStateFolder.
    m_sync = new SyncArea(*this, *m_open, *m_files, *statusBar(),
                          WebDavStateFolder(QFileInfo(tLocations::System().GetSettingsFilePath(false)).absolutePath()));
    m_conflictCopies = new ConflictCopiesArea(*this, *m_open, *m_files);
    m_templates = new TemplatesArea(*this, *this, *m_open, m_options, *m_cardCommands);
    m_history = new HistoryArea(*this, *m_open, m_options, *m_cardPane, *m_cardCommands, *m_files);
    // Comes after the areas, so that the widgets they create are already there.
    PrepareKeyboardAccess(*this);

    // ---- the open file: before cards are freed every holder of card pointers lets go, the
    // editor first (it may write its edits back); after, the list is rebuilt once.
    connect(m_open, &OpenCardFile::aboutToChangeCards, m_cardPane, &CardPane::ReleaseCard);
    // Direct connections run in the order they were made. Swapping this with the line above would
    // let the list go of its cards before the editor has written back.
    connect(m_open, &OpenCardFile::aboutToChangeCards, m_cardList, &CardListArea::ReleaseCards);
    connect(m_open, &OpenCardFile::cardsChanged, m_cardList, &CardListArea::CardsChanged);
    // A file read or emptied: the tabs follow it and the list shows the selected tab's cards.
    connect(m_open, &OpenCardFile::fileReplaced, m_cardPane, [this] { m_cardPane->ReleaseCard(false); });
    connect(m_open, &OpenCardFile::fileReplaced, m_nav, &Navigation::ClearBookmarks);
    // Connected last of the three, so the tabs and the list are refilled after the pane and the
    // bookmarks have dropped what belonged to the previous content.
    connect(m_open, &OpenCardFile::fileReplaced, this, &Tf_Main::RefreshFromFile);

    // ---- the file workflow
    connect(m_open, &OpenCardFile::fileNameChanged, this, &Tf_Main::UpdateFormCaption);
    connect(m_files, &FileWorkflow::fileOpened, this, [this] { ShowFileIsOpen(true); });
    connect(m_files, &FileWorkflow::fileOpened, m_nav, &Navigation::BookmarksFromXML);
    connect(m_files, &FileWorkflow::openFailed, m_cardPane, &CardPane::ForgetMissingCard);
    connect(m_files, &FileWorkflow::aboutToSave, m_groupTabs, &GroupTabArea::RearrangeGroups);
    connect(m_files, &FileWorkflow::writingCards, m_cardPane, &CardPane::WriteBack);
    // Follows WriteBack on the same signal, so the editor's changes are in the cards before the
    // bookmarks are stored.
    connect(m_files, &FileWorkflow::writingCards, m_nav, &Navigation::BookmarksToXML);
    connect(m_files, &FileWorkflow::copyCardsRequested, m_import, &ImportArea::CopyCardsOf);
    connect(m_files, &FileWorkflow::recentFilesChanged, this, &Tf_Main::PrepareMRUlabels);
    connect(m_files, &FileWorkflow::saveStarted, this,
            [this] { statusBar()->showMessage(QStringLiteral("Saving file...")); });
    connect(m_files, &FileWorkflow::saveFinished, this, [this] { statusBar()->clearMessage(); });
    connect(m_files, &FileWorkflow::focusFilterRequested, this, [this] { m_filter->setFocus(); });
    connect(m_files, &FileWorkflow::showWindowRequested, m_tray, &TrayArea::showWindow);

    // ---- the card pane, the list and the card commands
    connect(m_cardPane, &CardPane::aboutToShowCard, m_nav, &Navigation::UpdateHistory);
    connect(m_cardPane, &CardPane::cardShown, m_nav, &Navigation::SetNavigationActions);
    connect(m_cardPane, &CardPane::cardActionsUpdated, m_groupTabs, &GroupTabArea::FollowCardActions);
    connect(m_cardPane, &CardPane::lockApplied, m_groupTabs, &GroupTabArea::CheckGroupActions);
    // The placeholder and the filter box's Enter add cards the same way.
    connect(m_cardPane, &CardPane::newCardRequested, m_cardCommands, &CardCommands::AddNewCard);
    connect(m_cardList, &CardListArea::newCardRequested, m_cardCommands, &CardCommands::AddNewCard);
    // Importing cards puts the window in the same state as opening a file.
    connect(m_import, &ImportArea::cardsImported, this, [this] { ShowFileIsOpen(true); });
    // dial: and phone: links dial as the Dial command does.
    connect(m_links, &LinksArea::dialRequested, m_dial, &DialArea::Dial);

    // ---- the window's own commands, the tray and the task panel
    QAction* exit = Action(this, QStringLiteral("ac_File_Exit"));
    exit->setEnabled(true);
    // Exit and the tray go through RequestExit and not close(), because a plain close may only
    // minimise the window.
    connect(exit, &QAction::triggered, this, &Tf_Main::RequestExit);
    connect(m_tray, &TrayArea::closeRequested, this, &Tf_Main::RequestExit);
    connect(m_tasks, &TasksPanel::mruClicked, m_files, &FileWorkflow::OpenRecent);
    connect(m_tasks, &TasksPanel::helpTopicRequested, m_help, &HelpArea::showTopic);
    connect(m_styles, &StylesArea::helpTopicRequested, m_help, &HelpArea::showTopic);
    connect(this, &Tf_Main::firstShowDone, m_styles, &StylesArea::PrepareRV_Default);
    connect(m_search, &SearchArea::helpRequested, m_help, &HelpArea::showTopic);
    connect(m_backlinks, &BacklinksArea::helpRequested, m_help, &HelpArea::showTopic);
    connect(m_findReplace, &FindReplaceArea::helpRequested, m_help, &HelpArea::showTopic);
    connect(m_optionsArea, &OptionsArea::helpTopicRequested, m_help, &HelpArea::showTopic);
    connect(m_history, &HistoryArea::helpRequested, m_help, &HelpArea::showTopic);
    connect(m_import, &ImportArea::helpTopicRequested, m_help, &HelpArea::showTopic);
    connect(m_export, &ExportArea::helpTopicRequested, m_help, &HelpArea::showTopic);
    connect(m_notesImport, &NotesImportArea::helpRequested, m_help, &HelpArea::showTopic);
    // The index is asked for when the action fires, so it refers to the entry whose menu was used
    // last and not to the state at start-up.
    connect(Action(this, QStringLiteral("ac_MRU_Open")), &QAction::triggered, this,
            [this] { m_files->OpenRecent(m_tasks->mruMenuIndex()); });
    connect(Action(this, QStringLiteral("ac_MRU_Delete")), &QAction::triggered, this,
            [this] { m_files->DeleteRecent(m_tasks->mruMenuIndex()); });

    // Has to be last: it fills widgets, refreshes the tabs and sends signals, which relies on the
    // areas and connections made above.
    FormCreate();
}

// Defined here because the type held by m_ownDialogs must be complete where it is deleted.
Tf_Main::~Tf_Main() = default;

// Sets defaults first, then lets the settings file override them, and only then copies the result
// into the widgets. Moving ReadFromINI up would let the defaults overwrite what was read.
void Tf_Main::FormCreate()
{
    InitDefaultFilesLocation();

    // Every toolbar item can be hidden; the settings file says which are.
    m_options.ToolbarButtons.clear();
    for (QToolBar* tb : m_toolbars) {
        // Starts each toolbar with its named actions marked as shown. Separators and actions
        // without an object name are left out, as there is no name to store them under.
        tToolbarButtons bar{tb->objectName(), {}};
        for (QAction* a : tb->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty()) bar.Buttons.append({a->objectName(), true});
        m_options.ToolbarButtons.append(bar);
    }
    // These let the options read and write the toolbar layout without knowing the window. They
    // must be set before ReadFromINI below, and they capture this, so they are usable only while
    // the window lives.
    m_options.ReadToolbarLayout = [this](const IniFile& ini) { ReadToolbarLayout(ini); };
    m_options.SaveToolbarLayout = [this](IniFile& ini) { SaveToolbarLayout(ini); };
    // A settings file without a window position (the first start) keeps this one.
    const QRect first = FirstStartGeometry();
    m_options.f_Main__Left = m_options.f_Main__Left_2 = first.x();
    m_options.f_Main__Top = m_options.f_Main__Top_2 = first.y();
    m_options.f_Main__Width = first.width();
    m_options.f_Main__Height = first.height();
    m_options.ReadFromINI(false);
    SetToForm(false);
    ApplyToolbarButtons();

    UpdateFormCaption();
    m_filter->setFocus();
    m_tasks->PrepareTasksPanel();
    RefreshFromFile();
    // Showing the first card takes a history snapshot; the window still starts unmodified.
    m_files->SetModified(false);
}

void Tf_Main::InitDefaultFilesLocation()
{
    const QString folder = m_options.e_DefaultLocation__Text;
    // The working directory changes only for a folder that exists; the file dialogs are given the
    // configured text in either case.
    if (!folder.isEmpty() && QDir(folder).exists()) QDir::setCurrent(folder);
    m_files->setDialogFolder(folder);
}

void Tf_Main::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    m_layoutKnown = true;
    // The start-up is put off until the event loop runs, so the window is shown before a file is
    // opened. Both this and changeEvent may queue a call, and the second check of m_firstShow lets
    // only the first one through.
    if (m_firstShow && !isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (m_firstShow) FormShow();
        });
}

void Tf_Main::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (isMinimized()) {
        m_tray->windowMinimized();
    } else if (m_firstShow && isVisible()) {
        // A window that started minimised runs its start-up when first shown.
        QTimer::singleShot(0, this, [this] {
            if (m_firstShow) FormShow();
        });
    }
}

// Picks the starting file, then the starting tab, then applies the remaining arguments, which
// therefore win over the options.
void Tf_Main::FormShow()
{
    // Cleared before anything else, since opening a file may run events and a second queued call
    // must then find the start-up already begun. From here on eventFilter also records the size of
    // the list panel.
    m_firstShow = false;
    PrepareMRUlabels();

    // An existing file named as the first argument wins. Otherwise a new file is made, unless the
    // option to open the last file is on; then the newest recent file is opened. With that option
    // on and no recent files, nothing is opened or created here. value(0) gives an empty string
    // when there are no arguments.
    const QString arg1 = m_args.value(0);
    if (!arg1.isEmpty() && QFileInfo::exists(arg1)) {
        m_files->OpenFile(QFileInfo(arg1).absoluteFilePath());
    } else if (!m_options.chb_OpenLast__checked) {
        m_files->NewFile();
    } else if (!m_options.RecentFiles.isEmpty()) {
        m_files->OpenFile(m_options.RecentFiles.at(0));
    }

    // Needs the tabs of the file opened above. 1 goes to the group used last and 2 to the fixed
    // one from the options; other values leave the selected tab alone.
    if (m_options.d_gb_StartGroup_ItemIndex == 1) m_groupTabs->GoToTab(m_options.LastUsedGroup);
    else if (m_options.d_gb_StartGroup_ItemIndex == 2) m_groupTabs->GoToTab(m_options.cb_StartupGroup__text);

    // The arguments "a.file", "blue" and "Work" open the file, filter by "blue" and go to the tab
    // "Work", replacing the starting tab chosen above.
    if (m_args.size() > 1) m_filter->setText(m_args.at(1));
    if (m_args.size() > 2) m_groupTabs->GoToTab(m_args.at(2));
    Q_EMIT firstShowDone();
}

void Tf_Main::RequestExit()
{
    // close() calls closeEvent before it returns, so the flag is needed just for that time.
    // Resetting it matters when the user refuses: the next click on the window's close button may
    // minimise again.
    m_exitRequested = true;
    close();
    m_exitRequested = false;
}

void Tf_Main::closeEvent(QCloseEvent* e)
{
    // With the minimise option on, closing the window only minimises it unless RequestExit is
    // behind it. The event has to be ignored, or Qt would close the window all the same.
    if (!m_exitRequested && m_options.chb_MinimizeOnClosing__checked) {
        e->ignore();
        showMinimized();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

bool Tf_Main::FormCloseQuery()
{
    // While the workflow is busy the close is refused at once, without asking about unsaved
    // changes.
    if (m_files->Status() != tStatus::st_Idle) return false;
    // CheckDirty waits for a save still being written.
    return m_files->CheckDirty();
}

// Runs only after FormCloseQuery has agreed. The widgets are read into the options before these
// are saved, and a failed save is reported but doesn't keep the window open.
void Tf_Main::FormClose()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GetFromForm(false);
    // Kept for later, so that the error is shown after the wait cursor is gone.
    const bool saved = m_options.SaveToINI();
    ClipboardFile clip(ClipboardFileName());
    // A clipboard file with protected content is dealt with before its mere existence is
    // considered, so the question below is never put for one. Without a clipboard file neither
    // branch runs.
    if (clip.holdsSecret()) {
        // Cards of a protected file are not left behind, and nobody is asked.
        clip.forgetSecret();
    } else if (clip.exists()) {
        const Button b = prompt().message(
            MessageKind::Confirm, QStringLiteral("Leave contents of the Clipboard to other Quiddex applications?"),
            Button::Yes | Button::No, Button::Yes);
        // Only Yes leaves the file behind; any other answer removes it.
        if (b != Button::Yes) clip.remove();
    }
    QApplication::restoreOverrideCursor();
    if (!saved) ShowError(QStringLiteral("The settings could not be saved: ") + m_options.LastError());
    ReleaseHeldFile();
    m_files->Instance().release();
    m_tray->icon()->hide();
}

// The card commands, the import and FormClose all use this one path. The name is appended without
// a separator, so GetTempFolder() must return a path that ends in one.
QString Tf_Main::ClipboardFileName() { return GetTempFolder() + QStringLiteral("Quiddex.clipboard"); }

// Keeps the window title and the tray hint the same. It runs at start-up and again on each
// fileNameChanged.
void Tf_Main::UpdateFormCaption()
{
    const QString caption = m_files->MakeFormCaption(m_files->FileName());
    setWindowTitle(caption);
    m_tray->setHint(caption);
}

void Tf_Main::PrepareMRUlabels()
{
    m_tasks->PrepareMRUlabels();
    RefreshRecentMenus();
}

// Rebuilds both menus from the recent files, so they show the same entries. An empty list leaves
// them empty and disabled.
void Tf_Main::RefreshRecentMenus()
{
    for (QMenu* menu : {m_recentMenu, m_openButtonMenu}) {
        // Also deletes the old actions that belong to the menu, and their connections with them.
        menu->clear();
        const QStringList& files = m_options.RecentFiles.files();
        for (int i = 0; i < files.size(); ++i) {
            // The first file gets the label "&1" followed by its path, so the digit works as its
            // access key, while its object name counts from 0 and is "MRU_0".
            QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
            a->setObjectName(QStringLiteral("MRU_%1").arg(i));
            // The action remembers the path and not the position, because positions shift when the
            // list of recent files changes.
            const QString name = files[i];
            connect(a, &QAction::triggered, m_files, [this, name] { m_files->OpenFile(name); });
        }
        menu->setEnabled(!files.isEmpty());
    }
}

// The tabs follow the file just opened or emptied; the list shows the selected tab's cards.
void Tf_Main::RefreshFromFile() { m_groupTabs->FileLoaded(); }

bool Tf_Main::eventFilter(QObject* watched, QEvent* e)
{
    // Sizes count only once start-up has begun and the window is visible; earlier layout passes
    // would overwrite the stored ones. Docked left at 300 wide, the panel sets ListSize_W to 300;
    // docked on top at 200 high, it sets ListSize_H to 200. A floating panel changes neither, and
    // the event is passed on in all cases.
    if (watched == m_pnList && e->type() == QEvent::Resize && !m_firstShow && isVisible()) {
        // The panel remembers its size per docking side.
        switch (dockWidgetArea(m_pnList)) {
        case Qt::LeftDockWidgetArea:
        case Qt::RightDockWidgetArea: m_options.ListSize_W = m_pnList->width(); break;
        case Qt::TopDockWidgetArea: m_options.ListSize_H = m_pnList->height(); break;
        default: break;
        }
    }
    // Hints switched off: swallow the tool tips of this window's widgets.
    if (e->type() == QEvent::ToolTip && !m_hintsShown) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Returning true stops the event. Objects that are not widgets give null in the cast, and
        // widgets in other top-level windows, such as dialogs, fail the window test, so both keep
        // their normal handling.
        if (w && w->window() == this) return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

}  // namespace qdx
