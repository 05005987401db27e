#pragma once

// The main window: the command hub. It builds the regions (toolbars, card-list panel, task
// panel, card pane, status bar; see MainLayout.cpp), builds and connects the areas that own the
// commands in its constructor, and runs start-up, first show and close in order.

#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/files/FileWorkflow.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

class QBoxLayout;
#include <functional>
#include <memory>

class QDockWidget;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QStringListModel;
class QTabBar;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace qdx {

class CardCommands;
class ConflictCopiesArea;
class SyncArea;
class CardListArea;
class CardPane;
class DialArea;
class FindReplaceArea;
class FlashArea;
class GroupTabArea;
class HelpArea;
class HistoryArea;
class ImportArea;
class NotesImportArea;
class ExportArea;
class PrintArea;
class IniFile;
class LinkLabel;
class BacklinksArea;
class LinksArea;
class Navigation;
class OpenCardFile;
class OptionsArea;
class StylesArea;
class TablesArea;
class TemplatesArea;
class SearchArea;
class SpellingArea;
class TasksPanel;
class TrayArea;
class WebLinksArea;
class WindowDialogs;
class tCardFile;
class tOptions;

class Tf_Main : public QMainWindow, public WindowRegions {
    Q_OBJECT
public:
    // args: the command line without the program name (file, filter text, group tab).
    // dialogs: what the areas ask (not owned); none: the real dialogs.
    Tf_Main(tCardFile& file, tOptions& options, const QStringList& args, const QStringList& helpFolders,
            WindowDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    // Defined in the source file because m_ownDialogs points to a type that is only declared here,
    // and deleting it needs the full type.
    ~Tf_Main() override;

    FileWorkflow& Files() const { return *m_files; }
    TrayArea& Tray() const { return *m_tray; }
    HelpArea& Help() const { return *m_help; }
    TasksPanel& Tasks() const { return *m_tasks; }
    CardListArea& CardList() const { return *m_cardList; }
    CardPane& Card() const { return *m_cardPane; }
    Navigation& Nav() const { return *m_nav; }
    CardCommands& CardCmds() const { return *m_cardCommands; }
    TemplatesArea& Templates() const { return *m_templates; }
    HistoryArea& History() const { return *m_history; }
    GroupTabArea& Groups() const { return *m_groupTabs; }
    ImportArea& Importer() const { return *m_import; }
    NotesImportArea& NotesImporter() const { return *m_notesImport; }
    ExportArea& Exporter() const { return *m_export; }
    PrintArea& Printer() const { return *m_print; }
    StylesArea& Styles() const { return *m_styles; }
    LinksArea& Links() const { return *m_links; }
    BacklinksArea& Backlinks() const { return *m_backlinks; }
    TablesArea& Tables() const { return *m_tables; }
    SearchArea& Search() const { return *m_search; }
    FindReplaceArea& FindReplace() const { return *m_findReplace; }
    OptionsArea& OptionsDialog() const { return *m_optionsArea; }
    DialArea& Dialing() const { return *m_dial; }
    SpellingArea& Spelling() const { return *m_spelling; }
    OpenCardFile& Open() const { return *m_open; }
    WebLinksArea& WebLinks() const { return *m_webLinks; }
    FlashArea& Flash() const { return *m_flash; }
    SyncArea& Sync() const { return *m_sync; }
    ConflictCopiesArea& ConflictCopies() const { return *m_conflictCopies; }
    WindowDialogs& Dialogs() const { return *m_dialogs; }
    tCardFile& CardFile() const { return m_file; }
    tOptions& Options() const { return m_options; }

    // The file cut and copied cards go to, shared by every running copy.
    static QString ClipboardFileName();

    // ---- settings (the settings record <-> this window)
    void GetFromForm(bool DlgOnly);
    // The counterpart of GetFromForm(): this one follows ReadFromINI() at start-up, the other
    // precedes SaveToINI() at the close.
    void SetToForm(bool DlgOnly);
    // Reached through the hook that FormCreate() stores in the settings record, as
    // SaveToolbarLayout() is.
    void ReadToolbarLayout(const IniFile& ini);
    void SaveToolbarLayout(IniFile& ini) const;
    // Called after the settings have been read, when the button list holds what the user chose.
    void ApplyToolbarButtons();
    // Where the window opens when the settings do not say: most of the screen, centred.
    QRect FirstStartGeometry() const;

    // ---- regions
    QList<QToolBar*> Toolbars() const { return m_toolbars; }
    QToolBar* Toolbar(const QString& name) const override;
    QMenu* MainMenu(const QString& name) const override;
    QMenu* ToolbarsMenu() const { return m_pmToolbars; }
    QDockWidget* ListPanel() const { return m_pnList; }
    QDockWidget* TaskPanel() const { return m_pnTask; }
    QLineEdit* FilterBox() const { return m_filter; }
    QTabBar* GroupTabs() const { return m_groups; }
    QLabel* NoFilePanel() const { return m_noFile; }
    QList<QLabel*> StatusPanels() const { return m_statusPanels; }
    QMenu* RecentMenu() const { return m_recentMenu; }
    QMenu* OpenButtonMenu() const { return m_openButtonMenu; }

    // True until FormShow() begins. While it is true, resizing the list panel is not recorded.
    bool FirstShowPending() const { return m_firstShow; }
    // True only during the close() call made by RequestExit().
    bool ExitRequested() const { return m_exitRequested; }

    // Qt calls this for the context menu of the toolbars and dock panels, and the caller becomes
    // the owner of the menu returned. A menu the window still needs must therefore not be handed
    // out itself.
    QMenu* createPopupMenu() override;

Q_SIGNALS:
    // Sent once, at the end of FormShow(), when the start-up file, filter and tab are settled. The
    // styles area prepares its default style on it.
    void firstShowDone();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The regions (MainLayout.cpp), in the order the constructor builds them.
    void BuildFrame();
    // Runs later than its place here suggests: the constructor calls it after PlaceCardPane().
    void FinishToolbarIcons();
    void BuildMenusAndToolbars();
    void BuildStatusBar();
    void BuildListPanel();
    // Called right after the card list area is made, as PlaceCardPane() is after the card pane,
    // because the area itself needs its region built beforehand.
    void PlaceCardList();
    void BuildTaskPanel();
    void BuildCentre();
    void PlaceCardPane();
    void ConnectViewToggles();
    void BuildViewToggles(QMenu* view);
    QToolBar* AddToolbar(const QString& name, const QString& caption);
    void UpdateFormCaption();
    void PrepareMRUlabels();
    void RefreshRecentMenus();
    void InitDefaultFilesLocation();
    // Called with true both when a file has been opened and when cards have been imported.
    void ShowFileIsOpen(bool open);
    void RefreshFromFile();
    void LockToolbars(bool on);
    void RequestExit();

    // FormCreate() ends the constructor and FormShow() follows the first real show.
    // FormCloseQuery() is asked at every close that is not turned into minimising, and FormClose()
    // runs only if it agreed.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    tCardFile& m_file;
    tOptions& m_options;
    QStringList m_args;
    OpenCardFile* m_open = nullptr;
    std::unique_ptr<WindowDialogs> m_ownDialogs;
    WindowDialogs* m_dialogs;
    FileWorkflow* m_files = nullptr;
    TrayArea* m_tray = nullptr;
    HelpArea* m_help = nullptr;
    TasksPanel* m_tasks = nullptr;
    GroupTabArea* m_groupTabs = nullptr;
    ImportArea* m_import = nullptr;
    NotesImportArea* m_notesImport = nullptr;
    ExportArea* m_export = nullptr;
    PrintArea* m_print = nullptr;
    StylesArea* m_styles = nullptr;
    LinksArea* m_links = nullptr;
    BacklinksArea* m_backlinks = nullptr;
    TablesArea* m_tables = nullptr;
    SearchArea* m_search = nullptr;
    FindReplaceArea* m_findReplace = nullptr;
    OptionsArea* m_optionsArea = nullptr;
    WebLinksArea* m_webLinks = nullptr;
    FlashArea* m_flash = nullptr;
    SyncArea* m_sync = nullptr;
    ConflictCopiesArea* m_conflictCopies = nullptr;
    DialArea* m_dial = nullptr;
    SpellingArea* m_spelling = nullptr;
    TemplatesArea* m_templates = nullptr;
    HistoryArea* m_history = nullptr;

    QList<QToolBar*> m_toolbars;
    // Where a toolbar stands in the settings file: its dock, its row and its place in the row.
    struct ToolbarPlace {
        Qt::ToolBarArea area;
        int row, pos;
    };
    // A hidden toolbar has no position of its own until it has been on screen; till then it
    // keeps the place it was read with, so a restart does not move it.
    QHash<QString, ToolbarPlace> m_restingPlaces;
    QSet<const QToolBar*> m_toolbarsOnScreen;
    ToolbarPlace RowUnderFormatting(const QHash<QString, ToolbarPlace>& places) const;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_pmToolbars = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_openButtonMenu = nullptr;
    QDockWidget* m_pnList = nullptr;
    QDockWidget* m_pnTask = nullptr;
    QWidget* m_pnGroups = nullptr;
    QWidget* m_pnCards = nullptr;
    QWidget* m_pnCard = nullptr;
    QBoxLayout* m_cardsLayout = nullptr;
    QBoxLayout* m_cardLayout = nullptr;
    QBoxLayout* m_headerRow = nullptr;
    QTabBar* m_groups = nullptr;
    QLineEdit* m_filter = nullptr;
    QToolButton* m_filterButton = nullptr;
    QListView* m_list = nullptr;
    CardListArea* m_cardList = nullptr;
    CardPane* m_cardPane = nullptr;
    Navigation* m_nav = nullptr;
    CardCommands* m_cardCommands = nullptr;
    QLabel* m_groupHeader = nullptr;
    QLabel* m_cardIcon = nullptr;
    LinkLabel* m_noCard = nullptr;
    QTextEdit* m_header = nullptr;
    QWidget* m_ruler = nullptr;
    QTextEdit* m_editor = nullptr;
    QTextEdit* m_buffer = nullptr;
    QLabel* m_noFile = nullptr;
    QList<QLabel*> m_statusPanels;

    bool m_firstShow = true;
    bool m_exitRequested = false;
    bool m_layoutKnown = false;  // the window has been laid out on screen once
    // When false, eventFilter() swallows the tool tips of this window.
    bool m_hintsShown = true;
};

}  // namespace qdx
