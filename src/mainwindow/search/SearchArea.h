#pragma once

// The advanced search: the task page "Advanced Search" with its boxes and options, the search
// into a results group, and the terms found highlighted in the cards shown from that group.
// Matching itself is CardMatcher's (richtext), shared with quiddex-cli.

#include "richtext/CardSearch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QDockWidget;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QTableWidget;
class QWidget;

namespace qdx {

class CardListArea;
class CardPane;
class GroupTabArea;
class Navigation;
class OpenCardFile;
class TasksPanel;

class SearchArea : public QObject {
    Q_OBJECT
public:
    // Adds its page to the task panel; commands are looked up on the window by name.
    SearchArea(QWidget& window, OpenCardFile& open, CardListArea& list, CardPane& pane, GroupTabArea& groups,
               Navigation& nav, TasksPanel& tasks, QDockWidget* taskDock);
    ~SearchArea() override;

    QWidget* Page() const { return m_page; }
    QLineEdit* SearchBox() const { return m_for; }
    QLineEdit* ResultsBox() const { return m_results; }
    // The file's groups, each with its criterion: "any", "in" or "not in".
    QTableWidget* GroupTable() const { return m_groupTable; }
    // Lists the file's groups again, keeping the criteria chosen for those still there.
    void FillGroupTable();

    // The search box's button and Enter: clear the results first when asked, then search.
    void DoSearch();
    // Deletes the group named by the results box, when there is one (no question asked).
    void DeleteResultsGroup();
    void DoAdvancedSearch(const std::vector<CardMatcher::Verdict>& verdicts, const QString& query);
    void PrepareDateControls();
    void ShowSearchPage();

    // Asked while a search runs, with the number of cards judged so far; false cancels. The
    // window shows a progress window with Cancel once a search takes longer than half a second.
    std::function<bool(int done, int total)> Progress;

    // The terms of the last search, highlighted in the editor (empty when none are).
    bool Highlighting() const { return m_highlighted; }

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildPage();
    CardSearchOptions OptionsFromPage() const;
    bool ShowProgress(int done, int total);
    // Before a search with "Clear Results before search": false when the user cancelled.
    bool ClearResultsGroup();
    void CardShown();
    void Highlight();
    void ClearHighlight();

    QWidget& m_window;
    OpenCardFile& m_open;
    CardListArea& m_list;
    CardPane& m_pane;
    GroupTabArea& m_groups;
    Navigation& m_nav;
    TasksPanel& m_tasks;
    QDockWidget* m_taskDock;

    QWidget* m_page = nullptr;
    QLineEdit* m_for = nullptr;
    QLineEdit* m_results = nullptr;
    QCheckBox* m_titles = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_words = nullptr;
    QCheckBox* m_regex = nullptr;
    QCheckBox* m_created = nullptr;
    QCheckBox* m_modified = nullptr;
    QCheckBox* m_clear = nullptr;
    QDateEdit* m_createdFrom = nullptr;
    QDateEdit* m_createdTo = nullptr;
    QDateEdit* m_modifiedFrom = nullptr;
    QDateEdit* m_modifiedTo = nullptr;
    QTableWidget* m_groupTable = nullptr;
    QCheckBox* m_noGroup = nullptr;
    QLabel* m_error = nullptr;
    QProgressDialog* m_progress = nullptr;
    QElapsedTimer m_clock;

    std::unique_ptr<CardMatcher> m_last;  // what the results group was last searched for
    QString m_resultsUid;                 // and which group holds them
    QString m_resultsTitle;
    bool m_highlighted = false;
    CardSearchOptions m_lastOptions;
};

}  // namespace qdx
