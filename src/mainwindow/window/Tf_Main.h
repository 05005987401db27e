#pragma once

// The main window: the command hub. It builds the regions (toolbars, card-list panel, task
// panel, card pane, status bar), composes the areas that own the commands (file workflow,
// tray and start-up, help, task panel) and runs start-up, first show and close in order.

#include "mainwindow/files/FileWorkflow.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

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
class CardListArea;
class CardPane;
class GroupTabArea;
class HelpArea;
class ImportArea;
class IniFile;
class LinkLabel;
class Navigation;
class TCard;
class TasksPanel;
class TrayArea;
class WindowDialogs;
class tCardFile;
class tCardGroup;
class tOptions;

class Tf_Main : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line without the program name (file, filter text, group tab).
    // dialogs: what the areas ask (not owned); none: the real dialogs.
    Tf_Main(tCardFile& file, tOptions& options, const QStringList& args,
            const QStringList& helpFolders, WindowDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~Tf_Main() override;

    FileWorkflow& Files() const { return *m_files; }
    TrayArea& Tray() const { return *m_tray; }
    HelpArea& Help() const { return *m_help; }
    TasksPanel& Tasks() const { return *m_tasks; }
    CardListArea& CardList() const { return *m_cardList; }
    CardPane& Card() const { return *m_cardPane; }
    Navigation& Nav() const { return *m_nav; }
    CardCommands& CardCmds() const { return *m_cardCommands; }
    GroupTabArea& Groups() const { return *m_groupTabs; }
    ImportArea& Importer() const { return *m_import; }
    WindowDialogs& Dialogs() const { return *m_dialogs; }
    tCardFile& CardFile() const { return m_file; }
    tOptions& Options() const { return m_options; }

    // ---- entry points other areas call
    bool OpenFile(const QString& fileName) { return m_files->OpenFile(fileName); }
    bool CheckDirty() { return m_files->CheckDirty(); }
    // Merges the cards and groups of another file into the open one (fileType: the import
    // dialog's filter index).
    void Import(const QString& path, int fileType);
    void SetModified(bool on) { m_files->SetModified(on); }
    void UpdateFormCaption();
    void PrepareMRUlabels();
    void InitDefaultFilesLocation();
    // ---- group tabs (the group area does the work)
    // Selects the group tab with that caption (letter case ignored); false when there is none.
    bool GoToTab(const QString& caption);
    // A tab for every group of the open file that has none yet (titles, letter case ignored).
    void AddTabsFromCardfileGroups();
    void DeleteGroupsTabs();
    void RearrangeGroups();
    QString GetCurrentTab() const;
    tCardGroup* GetCurrentCardGroup() const;
    bool IsGroupSelected() const;
    void GoToNextTab();
    void GoToPreviousTab();
    void GoToAllGroups();
    bool TabExists(const QString& aTitle) const;
    tCardGroup* GetCardGruopFromTabName(const QString& sTab) const;
    // A group with its tab and menu entries; marks the file modified.
    tCardGroup* CreateNewGroup(const QString& title, const QString& description = {});
    void MoveCardsToGroup(tCardGroup* target);
    void UpdateGroupHeader();
    void CheckGroupActions();
    void UpdateAssignToGroupMenu();
    void UpdateStatusBar();
    void UpdateList();
    TCard* GetCurrentCard() const;
    bool GoToCardByTitle(const QString& aTitle);

    // ---- the card in the editor; the card pane fills the hooks. Without them the window
    // only remembers which card was shown.
    void ShowCard(TCard* card);
    bool UpdateCurrentCard() { return UpdateCurrentCardHook ? UpdateCurrentCardHook() : false; }
    TCard* CurrentCard() const { return CurrentCardHook ? CurrentCardHook() : m_shownCard; }
    std::function<void(TCard*)> ShowCardHook;
    std::function<bool()> UpdateCurrentCardHook;
    std::function<TCard*()> CurrentCardHook;
    void ShowFileIsOpen(bool open);
    QString ClipboardFileName() const;

    // ---- settings (the settings record <-> this window)
    void GetFromForm(bool DlgOnly);
    void SetToForm(bool DlgOnly);
    void ReadToolbarLayout(const IniFile& ini);
    void SaveToolbarLayout(IniFile& ini) const;
    void ApplyToolbarButtons();

    // ---- regions
    QList<QToolBar*> Toolbars() const { return m_toolbars; }
    QToolBar* Toolbar(const QString& name) const;
    QMenu* MainMenu(const QString& name) const;
    QMenu* ToolbarsMenu() const { return m_pmToolbars; }
    QDockWidget* ListPanel() const { return m_pnList; }
    QDockWidget* TaskPanel() const { return m_pnTask; }
    QLineEdit* FilterBox() const { return m_filter; }
    QTabBar* GroupTabs() const { return m_groups; }
    QLabel* NoFilePanel() const { return m_noFile; }
    QList<QLabel*> StatusPanels() const { return m_statusPanels; }
    QMenu* RecentMenu() const { return m_recentMenu; }
    QMenu* OpenButtonMenu() const { return m_openButtonMenu; }

    bool FirstShowPending() const { return m_firstShow; }
    bool ExitRequested() const { return m_exitRequested; }

    QMenu* createPopupMenu() override;

Q_SIGNALS:
    void firstShowDone();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildRegions();
    void BuildCentre();
    void BuildListPanel();
    void BuildTaskPanel();
    void BuildStatusBar();
    void BuildMenusAndToolbars();
    void BuildViewToggles(QMenu* view);
    QToolBar* AddToolbar(const QString& name, const QString& caption);
    void RefreshRecentMenus();
    void RefreshFromFile();
    void LockToolbars(bool on);
    void RequestExit();

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    tCardFile& m_file;
    tOptions& m_options;
    QStringList m_args;
    std::unique_ptr<WindowDialogs> m_ownDialogs;
    WindowDialogs* m_dialogs;
    FileWorkflow* m_files = nullptr;
    TrayArea* m_tray = nullptr;
    HelpArea* m_help = nullptr;
    TasksPanel* m_tasks = nullptr;
    GroupTabArea* m_groupTabs = nullptr;
    ImportArea* m_import = nullptr;

    QList<QToolBar*> m_toolbars;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_pmToolbars = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_openButtonMenu = nullptr;
    QDockWidget* m_pnList = nullptr;
    QDockWidget* m_pnTask = nullptr;
    QWidget* m_pnGroups = nullptr;
    QTabBar* m_groups = nullptr;
    QLineEdit* m_filter = nullptr;
    QToolButton* m_filterButton = nullptr;
    QListView* m_list = nullptr;
    CardListArea* m_cardList = nullptr;
    CardPane* m_cardPane = nullptr;
    Navigation* m_nav = nullptr;
    CardCommands* m_cardCommands = nullptr;
    TCard* m_shownCard = nullptr;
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
    bool m_hintsShown = true;
};

}  // namespace qdx
