/*
 * Shows one task page at a time, picked by its caption in a combo box. addPage gathers the pages,
 * and PrepareTasksPanel then fills the chooser from them and restores the remembered choice, so it
 * has to run after pages are added for them to be offered. A choice ends in cb_TasksChange, which
 * finds the page by its window title and brings it to the front of the scrolled stack. Captions
 * therefore have to be unique: page() returns the first match.
 */
#include "mainwindow/widgets/TasksPanel.h"

#include "mainwindow/base/MainActions.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "settings/tOptions.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qdx {

namespace {

// Needs a group made by Box(), which gives it the layout used here; a plain group box has none.
LinkLabel* AddLink(QGroupBox* box, const QString& name, const QString& text)
{
    auto* l = new LinkLabel(text, box);
    l->setObjectName(name);
    box->layout()->addWidget(l);
    return l;
}

QGroupBox* Box(const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    new QVBoxLayout(box);
    return box;
}

}  // namespace

TasksPanel::TasksPanel(QWidget* window, tOptions& options, QWidget* parent)
    : QWidget(parent), m_window(window), m_options(options)
{
    setObjectName(QStringLiteral("pn_TaskContent"));
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("cb_Tasks"));
    m_chooser->setToolTip(QStringLiteral("Select Task Panel"));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("notebook_Tasks"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_chooser);
    // A page that does not fit scrolls instead of being cut off; the panel's own width is the
    // user's to set.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("sb_Tasks"));
    scroller->setFrameShape(QFrame::NoFrame);
    // Lets the stack grow to the width and height of the visible area; scroll bars appear only
    // when the page needs more than that.
    scroller->setWidgetResizable(true);
    scroller->setWidget(m_pages);
    layout->addWidget(scroller, 1);

    m_mruMenu = new QMenu(this);
    m_mruMenu->setObjectName(QStringLiteral("pm_MRU"));
    QAction* open = Action(m_window, QStringLiteral("ac_MRU_Open"));
    QAction* del = Action(m_window, QStringLiteral("ac_MRU_Delete"));
    open->setEnabled(true);
    del->setEnabled(true);
    m_mruMenu->addAction(open);
    m_mruMenu->addAction(del);
    m_mruMenu->setDefaultAction(open);

    addPage(buildGettingStarted(), QStringLiteral("Getting Started"));
    // The page is found by text, not by index: hidden pages are missing from the chooser, so its
    // indexes can differ from those of m_allPages.
    connect(m_chooser, &QComboBox::currentTextChanged, this, &TasksPanel::cb_TasksChange);
}

QWidget* TasksPanel::buildGettingStarted()
{
    // Made without a parent; the stack takes ownership when addPage adds it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_GettingStarted"));
    auto* layout = new QVBoxLayout(page);

    auto* docs = Box(QStringLiteral("Documentation"), page);
    AddLink(docs, QStringLiteral("lbl_UsersGuide"), QStringLiteral("Users Guide"))
        ->setAction(Action(m_window, QStringLiteral("ac_Help_Contents")));
    connect(AddLink(docs, QStringLiteral("lbl_WhatIsNew"), QStringLiteral("What is New")), &LinkLabel::clicked, this,
            [this] { Q_EMIT helpTopicRequested(QStringLiteral("what_is_new")); });
    AddLink(docs, QStringLiteral("lbl_HomePage"), QStringLiteral("Quiddex Home Page"))
        ->setAction(Action(m_window, QStringLiteral("ac_Help_HomePage")));
    layout->addWidget(docs);

    auto* recent = Box(QStringLiteral("Recent Files"), page);
    for (int i = 0; i < MRULabels; ++i) {
        // Names count from 00 and captions from 1: for i = 3 the label is lbl_MRU_03 and reads
        // "File 4". The signals carry the zero-based i.
        LinkLabel* l = AddLink(recent, QStringLiteral("lbl_MRU_%1").arg(i, 2, 10, QLatin1Char('0')),
                               QStringLiteral("File %1").arg(i + 1));
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &LinkLabel::clicked, this, [this, i] { Q_EMIT mruClicked(i); });
        connect(l, &QWidget::customContextMenuRequested, this, [this, i, l](const QPoint& pos) {
            // One menu serves all the labels and its actions carry no index, so the label is noted
            // before the menu opens; mruMenuIndex() hands it out.
            m_mruIndex = i;
            m_mruMenu->popup(l->mapToGlobal(pos));
        });
        m_mru << l;
    }
    layout->addWidget(recent);

    auto* start = Box(QStringLiteral("Getting Started"), page);
    AddLink(start, QStringLiteral("lbl_CreateNewFile"), QStringLiteral("Create a New File"))
        ->setAction(Action(m_window, QStringLiteral("ac_File_New")));
    AddLink(start, QStringLiteral("lbl_OpenSampleFile"), QStringLiteral("Open Sample File"))
        ->setAction(Action(m_window, QStringLiteral("ac_Help_OpenSampleFile")));
    layout->addWidget(start);
    layout->addStretch(1);
    return page;
}

// The first page added becomes the stack's current one, so it alone keeps its own size policy;
// cb_TasksChange swaps the policies from then on. Only the boxes already on the page get the wheel
// filter, so a page should be complete when it is added.
void TasksPanel::addPage(QWidget* page, const QString& caption, int tag)
{
    page->setWindowTitle(caption);
    page->setProperty("tag", tag);
    // Only the page shown counts for the size: the widest or longest page would otherwise
    // make every page as wide and as long as itself, cut off at the panel's edge.
    if (m_pages->count() > 0) page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The wheel scrolls the page; a choice box or number box takes it only once clicked into,
    // so scrolling past one does not change a setting.
    const auto takeWheelWithFocusOnly = [this](QWidget* w) {
        // StrongFocus leaves out focus by wheel. With it, the first turn of the wheel would give
        // the box the focus, and the filter would then let the wheel through.
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(this);
    };
    for (QComboBox* box : page->findChildren<QComboBox*>()) takeWheelWithFocusOnly(box);
    for (QAbstractSpinBox* box : page->findChildren<QAbstractSpinBox*>()) takeWheelWithFocusOnly(box);
    m_pages->addWidget(page);
    m_allPages << page;
}

bool TasksPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
        e->ignore();  // unhandled, the wheel goes on to the page's scroll area
        // True keeps the event from the box itself. Both steps are needed: an accepted event would
        // stop here instead of going on to the parent.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

QWidget* TasksPanel::page(const QString& caption) const
{
    for (QWidget* p : m_allPages)
        if (p->windowTitle() == caption) return p;
    return nullptr;
}

void TasksPanel::ShowPage(const QString& caption)
{
    // The dock is raised only when it is the panel's direct parent; otherwise only the page
    // changes.
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget())) {
        dock->show();
        dock->raise();
    }
    const int i = m_chooser->findText(caption);
    // A hidden or unknown caption gives -1, and the chooser then stays where it was.
    if (i >= 0) m_chooser->setCurrentIndex(i);
    // setCurrentIndex() emits nothing when the index stays the same, so the page is brought up
    // directly as well. If the signal did run, this second call finds the page already shown.
    cb_TasksChange();
}

void TasksPanel::PrepareTasksPanel()
{
    // Without the block the first addItem() would select item 0, and cb_TasksChange could store
    // that 0 over the remembered index before it is read below.
    const QSignalBlocker block(m_chooser);
    m_chooser->clear();
    for (QWidget* p : m_allPages)
        if (p->property("tag").toInt() != HiddenPageTag) m_chooser->addItem(p->windowTitle());
    int index = m_options.d_cb_Tasks_ItemIndex;
    // The index counts only the pages offered, and there may be fewer than when it was saved: a
    // stored 7 with three pages becomes 0.
    if (index < 0 || index >= m_chooser->count()) index = 0;
    m_chooser->setCurrentIndex(index);
    cb_TasksChange();
}

void TasksPanel::cb_TasksChange()
{
    QWidget* p = page(m_chooser->currentText());
    if (!p) return;
    if (QWidget* before = m_pages->currentWidget(); before != p) {
        if (before) before->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // The stack takes its size from the pages that do not ignore theirs, so the page left
        // gives up its say and the new one gets it. updateGeometry() below then has the scroll
        // area measure again.
        p->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_pages->setCurrentWidget(p);
        m_pages->updateGeometry();
    }
    if (m_options.chb_LastUsedTaskPanel__checked) m_options.d_cb_Tasks_ItemIndex = m_chooser->currentIndex();
}

void TasksPanel::PrepareMRUlabels()
{
    const tRecentFiles& list = m_options.RecentFiles;
    for (int i = 0; i < m_mru.size(); ++i) {
        LinkLabel* l = m_mru[i];
        // With three recent files, labels 0 to 2 show and 3 and 4 are hidden. The label has only
        // the file name; the tooltip gives the full entry, which tells apart files of the same
        // name in different folders.
        const bool has = i < list.count();
        l->setVisible(has);
        l->setText(has ? QFileInfo(list.at(i)).fileName() : QStringLiteral("File %1").arg(i + 1));
        l->setToolTip(has ? list.at(i) : QString());
    }
}

}  // namespace qdx
