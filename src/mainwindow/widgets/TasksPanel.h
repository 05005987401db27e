#pragma once

// The task panel: a chooser of task pages above the pages, and the Getting Started page with
// its documentation links, the five recently-used file labels and the start links.

#include <QList>
#include <QWidget>

class QComboBox;
class QMenu;
class QStackedWidget;

namespace qdx {

class LinkLabel;
class tOptions;

class TasksPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int HiddenPageTag = -99;
    static constexpr int MRULabels = 5;

    // Commands are looked up on the window by name.
    TasksPanel(QWidget* window, tOptions& options, QWidget* parent = nullptr);

    // Adds a task page; a page whose "tag" property is -99 never shows in the chooser.
    void addPage(QWidget* page, const QString& caption, int tag = 0);
    QWidget* page(const QString& caption) const;

    // Shows the panel with the page of that caption.
    void ShowPage(const QString& caption);

    void PrepareTasksPanel();
    void cb_TasksChange();
    QComboBox* chooser() const { return m_chooser; }
    QStackedWidget* pages() const { return m_pages; }

    // Label i shows entry i of the recently-used list.
    void PrepareMRUlabels();
    LinkLabel* mruLabel(int i) const { return m_mru.value(i); }
    QMenu* mruMenu() const { return m_mruMenu; }
    // The label whose pop-up menu was opened last.
    int mruMenuIndex() const { return m_mruIndex; }

Q_SIGNALS:
    void mruClicked(int index);
    void helpTopicRequested(const QString& topic);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildGettingStarted();

    QWidget* m_window;
    tOptions& m_options;
    QComboBox* m_chooser;
    QStackedWidget* m_pages;
    QList<QWidget*> m_allPages;
    QList<LinkLabel*> m_mru;
    QMenu* m_mruMenu;
    int m_mruIndex = -1;
};

}  // namespace qdx
