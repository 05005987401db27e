/*
 * Runs the advanced search over the open file's cards and gathers the matches in a group tab named
 * on the page. DoSearch turns the page into options, has a CardMatcher judge the cards in file
 * order, and changes groups only once judging has finished. DoAdvancedSearch then relies on
 * verdict i belonging to card i while it fills the group, prunes it and goes to its first card.
 * The matcher and the group's identity are kept afterwards, so that CardShown can decide for a
 * newly shown card whether the search terms are marked in the editor.
 */
#include "mainwindow/search/SearchArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/navigation/Navigation.h"
#include "mainwindow/widgets/TasksPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStyle>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace qdx {

namespace {

// Compared only when ShowProgress is called, so the window can appear somewhat later than this.
constexpr int kProgressDelayMs = 500;

QCheckBox* check(const char* name, const QString& caption, bool on, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}

// Starts disabled to agree with its unticked check box; BuildPage connects the box's toggled
// signal to the enabled state.
QDateEdit* dateBox(const char* name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setEnabled(false);
    return d;
}

// A button at the right end of a box.
QAction* boxButton(QLineEdit* box, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                   const char* themeIcon)
{
    // The style's standard icon is the fallback for desktops whose icon theme lacks the named one.
    QAction* a = box->addAction(QIcon::fromTheme(QString::fromLatin1(themeIcon), box->style()->standardIcon(icon)),
                                QLineEdit::TrailingPosition);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setText(hint);
    return a;
}

}  // namespace

SearchArea::SearchArea(QWidget& window, OpenCardFile& open, CardListArea& list, CardPane& pane, GroupTabArea& groups,
                       Navigation& nav, TasksPanel& tasks, QDockWidget* taskDock)
    : QObject(&window), m_window(window), m_open(open), m_list(list), m_pane(pane), m_groups(groups), m_nav(nav),
      m_tasks(tasks), m_taskDock(taskDock)
{
    // The page has to exist before anything below, since the filters, the date boxes and the
    // fileReplaced handler all use its widgets.
    m_page = BuildPage();
    // The search is recursive, so widgets nested inside others are watched too. Widgets created
    // later, such as the combo boxes of FillGroupTable, are not among them.
    for (QWidget* w : m_page->findChildren<QWidget*>()) w->installEventFilter(this);
    m_page->installEventFilter(this);
    m_tasks.addPage(m_page, QStringLiteral("Advanced Search"));
    PrepareDateControls();

    QAction* show = Action(&m_window, QStringLiteral("ac_edit_AdvancedSearch"));
    show->setEnabled(true);
    connect(show, &QAction::triggered, this, &SearchArea::ShowSearchPage);

    connect(&m_pane, &CardPane::cardShown, this, &SearchArea::CardShown);
    // The user's first edit of the shown card ends the highlighting. Loading a card is no
    // such edit (the editor keeps no undo step for it); the card shown next is highlighted
    // again when it comes from the results. Queued: the marks are not touched while the
    // document is in the middle of a change.
    connect(
        m_pane.Document().textDocument(), &QTextDocument::undoCommandAdded, this,
        [this] {
            // The flag is tested when the queued call runs, because the marks may already have
            // gone by then.
            if (m_highlighted) ClearHighlight();
        },
        Qt::QueuedConnection);
    // What is remembered of the last search belongs to the file that was replaced. With m_last
    // empty, CardShown takes its clearing branch until a new search has run.
    connect(&m_open, &OpenCardFile::fileReplaced, this, [this] {
        FillGroupTable();
        ClearHighlight();
        m_last.reset();
        m_resultsUid.clear();
        m_resultsTitle.clear();
    });
}

SearchArea::~SearchArea() = default;

// Builds the widgets and their connections but fills in neither dates nor groups:
// PrepareDateControls and FillGroupTable do that. The page is created without a parent and handed
// to the task panel by the constructor.
QWidget* SearchArea::BuildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_AdvancedSearch"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    // The panel's width is the user's: a narrow panel squeezes the page instead of cutting off
    // its right side with the boxes' buttons.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // An explicit minimum width takes precedence over the one the layout would ask for.
    page->setMinimumWidth(1);

    layout->addWidget(new QLabel(QStringLiteral("Search for:"), page));
    m_for = new QLineEdit(page);
    m_for->setObjectName(QStringLiteral("e_AdvSearchFor"));
    m_for->setPlaceholderText(QStringLiteral("search"));
    connect(boxButton(m_for, "b_AdvSearchDo", QStringLiteral("Do search"), QStyle::SP_ArrowRight, "system-search"),
            &QAction::triggered, this, &SearchArea::DoSearch);
    connect(m_for, &QLineEdit::returnPressed, this, &SearchArea::DoSearch);
    layout->addWidget(m_for);

    m_error = new QLabel(page);
    m_error->setObjectName(QStringLiteral("lbl_AdvSearchError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_error->hide();
    layout->addWidget(m_error);

    m_titles = check("chb_AdvSearch_IncludeTitles", QStringLiteral("Include Titles"), true, page);
    m_case = check("chb_AdvSearch_MatchCase", QStringLiteral("Match Case"), false, page);
    m_words = check("chb_AdvSearch_WholeWords", QStringLiteral("Whole Words"), false, page);
    m_regex = check("chb_AdvSearch_RegExp", QStringLiteral("Regular expression"), false, page);
    for (QCheckBox* c : {m_titles, m_case, m_words, m_regex}) layout->addWidget(c);

    auto* dates = new QGridLayout;
    m_created = check("chb_AdvSearch_Created", QStringLiteral("Created:"), false, page);
    m_modified = check("chb_AdvSearch_Modified", QStringLiteral("Modified:"), false, page);
    m_createdFrom = dateBox("e_AdvSearch_CreatedFrom", page);
    m_createdTo = dateBox("e_AdvSearch_CreatedTo", page);
    m_modifiedFrom = dateBox("e_AdvSearch_ModifiedFrom", page);
    m_modifiedTo = dateBox("e_AdvSearch_ModifiedTo", page);
    int row = 0;
    // Each pass uses three grid rows: the check box across both columns, then "from:", then "to:".
    // Created therefore takes rows 0 to 2 and Modified rows 3 to 5.
    for (auto [box, from, to] :
         {std::tuple{m_created, m_createdFrom, m_createdTo}, std::tuple{m_modified, m_modifiedFrom, m_modifiedTo}}) {
        dates->addWidget(box, row++, 0, 1, 2);
        dates->addWidget(new QLabel(QStringLiteral("from:"), page), row, 0);
        dates->addWidget(from, row++, 1);
        dates->addWidget(new QLabel(QStringLiteral("to:"), page), row, 0);
        dates->addWidget(to, row++, 1);
        connect(box, &QCheckBox::toggled, from, &QWidget::setEnabled);
        connect(box, &QCheckBox::toggled, to, &QWidget::setEnabled);
    }
    layout->addLayout(dates);

    // Group criteria: each group any, in or not in; or cards in no group at all.
    layout->addWidget(new QLabel(QStringLiteral("Groups:"), page));
    m_groupTable = new QTableWidget(0, 2, page);
    m_groupTable->setObjectName(QStringLiteral("tb_AdvSearch_Groups"));
    m_groupTable->horizontalHeader()->hide();
    m_groupTable->verticalHeader()->hide();
    m_groupTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_groupTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_groupTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_groupTable->setMaximumHeight(140);
    layout->addWidget(m_groupTable);
    m_noGroup = check("chb_AdvSearch_NoGroup", QStringLiteral("In no group"), false, page);
    // Disabling leaves the chosen criteria in the table, so they are back when the box is
    // unticked; OptionsFromPage ignores them meanwhile.
    connect(m_noGroup, &QCheckBox::toggled, m_groupTable, &QWidget::setDisabled);
    layout->addWidget(m_noGroup);

    layout->addWidget(new QLabel(QStringLiteral("Keep results in Group:"), page));
    m_results = new QLineEdit(QStringLiteral("Search Results"), page);
    m_results->setObjectName(QStringLiteral("e_AdvSearchResults"));
    connect(boxButton(m_results, "b_AdvSearchDeleteResults", QStringLiteral("Delete Search Results Group"),
                      QStyle::SP_TrashIcon, "edit-delete"),
            &QAction::triggered, this, &SearchArea::DeleteResultsGroup);
    layout->addWidget(m_results);
    m_clear = check("chb_AdvSearch_ClearResults", QStringLiteral("Clear Results before search"), true, page);
    layout->addWidget(m_clear);
    layout->addStretch(1);
    return page;
}

// Watches the page and its children. Only keys without modifiers are handled here; whatever is not
// handled goes on to the base class.
bool SearchArea::eventFilter(QObject* watched, QEvent* e)
{
    // Groups come and go while the page is away.
    if (watched == m_page && e->type() == QEvent::Show) FillGroupTable();
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() != Qt::NoModifier) return QObject::eventFilter(watched, e);
    // F1 on the page opens the page's own help topic rather than the contents.
    if (k->key() == Qt::Key_F1) {
        // F1 comes first as a ShortcutOverride; accepting that keeps a shortcut on the same key
        // from taking it, and it then arrives as a KeyPress. The signal is sent for the KeyPress
        // only, so that one press asks for help once.
        if (e->type() == QEvent::KeyPress) Q_EMIT helpRequested(QStringLiteral("search"));
        e->accept();
        return true;
    }
    if (k->key() == Qt::Key_Escape && (watched == m_for || watched == m_results) && e->type() == QEvent::KeyPress) {
        static_cast<QLineEdit*>(watched)->clear();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void SearchArea::FillGroupTable()
{
    // The choices must be read before the rows are removed. They are kept by title, so a renamed
    // group starts again at "any".
    QHash<QString, int> chosen;
    for (int r = 0; r < m_groupTable->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(m_groupTable->cellWidget(r, 1)))
            chosen.insert(m_groupTable->item(r, 0)->text(), box->currentIndex());
    const tCardGroups& groups = m_open.File().Groups();
    // Going down to no rows discards the old items and combo boxes before the new ones are put in.
    m_groupTable->setRowCount(0);
    m_groupTable->setRowCount(groups.Count());
    for (int r = 0; r < groups.Count(); ++r) {
        const QString title = groups.GetGroup(r)->Title();
        m_groupTable->setItem(r, 0, new QTableWidgetItem(title));
        auto* box = new QComboBox(m_groupTable);
        box->setObjectName(QStringLiteral("cb_AdvSearch_Group"));
        // The order is relied on elsewhere: OptionsFromPage reads index 1 as "in" and 2 as "not
        // in", and index 0 is the default for a group not listed before.
        box->addItems({QStringLiteral("any"), QStringLiteral("in"), QStringLiteral("not in")});
        box->setCurrentIndex(chosen.value(title, 0));
        m_groupTable->setCellWidget(r, 1, box);
    }
}

// All four boxes get the current day, so ticking Created or Modified without touching its dates
// gives a range from today to today.
void SearchArea::PrepareDateControls()
{
    const QDate today = QDate::currentDate();
    for (QDateEdit* d : {m_createdFrom, m_createdTo, m_modifiedFrom, m_modifiedTo}) d->setDate(today);
}

void SearchArea::ShowSearchPage()
{
    m_taskDock->show();
    m_taskDock->raise();
    QComboBox* chooser = m_tasks.chooser();
    const int i = chooser->findText(QStringLiteral("Advanced Search"));
    if (i >= 0) chooser->setCurrentIndex(i);
    m_tasks.cb_TasksChange();
    // The filter refills the table only on a Show event, and a page that is already visible gets
    // none.
    FillGroupTable();
    // A floating panel is shown and raised, but the keyboard focus is left where it was.
    if (!m_taskDock->isFloating()) {
        m_for->setFocus();
        m_for->selectAll();
    }
}

// A date range is set only when its box is ticked. With "In no group" ticked the loop ends before
// its first row, so both group lists stay empty. Otherwise rows such as Work "in", Home "not in"
// and Misc "any" give in = Work and notIn = Home, and Misc appears in neither.
CardSearchOptions SearchArea::OptionsFromPage() const
{
    CardSearchOptions o;
    o.includeTitles = m_titles->isChecked();
    o.matchCase = m_case->isChecked();
    o.wholeWords = m_words->isChecked();
    o.regex = m_regex->isChecked();
    if (m_created->isChecked()) o.created = DayRange{m_createdFrom->date(), m_createdTo->date()};
    if (m_modified->isChecked()) o.modified = DayRange{m_modifiedFrom->date(), m_modifiedTo->date()};
    o.groups.noGroup = m_noGroup->isChecked();
    for (int r = 0; r < m_groupTable->rowCount() && !o.groups.noGroup; ++r) {
        const auto* box = qobject_cast<QComboBox*>(m_groupTable->cellWidget(r, 1));
        const QString title = m_groupTable->item(r, 0)->text();
        if (box && box->currentIndex() == 1) o.groups.in << title;
        if (box && box->currentIndex() == 2) o.groups.notIn << title;
    }
    return o;
}

// True means the search may go on. A Progress callback replaces the window entirely; otherwise the
// window is created on the first call after the delay, and until then the answer is true.
bool SearchArea::ShowProgress(int done, int total)
{
    if (Progress) return Progress(done, total);
    if (!m_progress && m_clock.elapsed() > kProgressDelayMs) {
        m_progress = new QProgressDialog(QStringLiteral("Searching..."), QStringLiteral("Cancel"), 0, total, &m_window);
        m_progress->setObjectName(QStringLiteral("dlg_SearchProgress"));
        m_progress->setWindowModality(Qt::WindowModal);
        // The delay has already been waited out, so the dialog must not add its own.
        m_progress->setMinimumDuration(0);
        m_progress->show();
    }
    if (!m_progress) return true;
    m_progress->setValue(done);
    // The search loop keeps the event loop from running, so a click on Cancel is only noticed when
    // events are processed here.
    QApplication::processEvents();
    return !m_progress->wasCanceled();
}

// The checks come first and leave on error with only the message changed. Then all cards are
// judged, and only after that is the old results group cleared and the new one filled.
void SearchArea::DoSearch()
{
    m_error->hide();
    const QString query = m_for->text();
    if (m_results->text().isEmpty()) {
        m_error->setText(QStringLiteral("Enter the name of the group to keep the results in."));
        m_error->show();
        return;
    }
    const CardSearchOptions options = OptionsFromPage();
    // An unusable query is reported through error() before any card is judged.
    auto matcher = std::make_unique<CardMatcher>(query, options);
    if (!matcher->error().isEmpty()) {
        m_error->setText(matcher->error());
        m_error->show();
        return;
    }

    // The group the results go to does not put its cards in a group for "In no group".
    const QString resultsName = m_results->text();
    matcher->bindGroups(m_open.File().Groups(),
                        m_groups.TabExists(resultsName) ? m_groups.GetCardGruopFromTabName(resultsName) : nullptr);

    // The search reads the bodies from the file: the editor's edits go there first.
    m_pane.UpdateCurrentCard();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TCards& cards = m_open.File().Cards();
    const int total = cards.CardsCount();
    std::vector<CardMatcher::Verdict> verdicts;
    verdicts.reserve(size_t(total));
    bool cancelled = false;
    m_clock.start();
    for (int i = 0; i < total && !cancelled; ++i) {
        // Progress is asked for at every 256th card. For 600 cards that is at 0, 256 and 512, and
        // once more after the loop with 600. The card at which the user cancels gets no verdict,
        // which does not matter because the verdicts are then thrown away.
        if ((i & 255) == 0 && !ShowProgress(i, total)) cancelled = true;
        else verdicts.push_back(matcher->judge(*cards.GetCard(i)));
    }
    if (!cancelled && !ShowProgress(total, total)) cancelled = true;
    // The pointer must be null again, since ShowProgress creates a window for the next search only
    // when there is none.
    delete m_progress;
    m_progress = nullptr;
    QApplication::restoreOverrideCursor();
    // Nothing has been touched yet, so a cancelled search leaves the results as they were.
    if (cancelled) return;

    // Clearing comes after judging, so group criteria were applied while the old results group
    // still had its cards. When the user cancels the question, m_last and its options still
    // describe the earlier search.
    if (m_clear->isChecked() && !ClearResultsGroup()) return;
    m_last = std::move(matcher);
    m_lastOptions = options;
    DoAdvancedSearch(verdicts, query);
}

// A name without a tab, or a tab that has no card group behind it, is passed over silently.
void SearchArea::DeleteResultsGroup()
{
    const QString name = m_results->text();
    if (!m_groups.TabExists(name)) return;
    if (tCardGroup* g = m_groups.GetCardGruopFromTabName(name)) m_groups.DeleteGroup(g);
}

// True lets the search go on, whether the group was deleted, emptied, kept as it is or never
// there.
bool SearchArea::ClearResultsGroup()
{
    const QString name = m_results->text();
    tCardGroup* g = m_groups.TabExists(name) ? m_groups.GetCardGruopFromTabName(name) : nullptr;
    if (!g) return true;
    // A search's own group (this session's, or one it made earlier, which it describes as
    // 'for "..."') goes; a group of the user's is emptied only when the user says so.
    const bool sameGroup = m_resultsUid.isEmpty()
                               ? !m_resultsTitle.isEmpty() && g->UID().isEmpty() && g->Title() == m_resultsTitle
                               : g->UID().compare(m_resultsUid, Qt::CaseInsensitive) == 0;
    // DoAdvancedSearch writes this start of the description when it creates a group: a search for
    // tax gives 'for "tax"'.
    const bool results = sameGroup || g->Description().startsWith(QStringLiteral("for \""));
    if (results || g->Count() == 0) {
        // With the tab gone, DoAdvancedSearch creates the group afresh and describes it with the
        // new query.
        m_groups.DeleteGroup(g);
        return true;
    }
    const Button answer = prompt().message(
        MessageKind::Confirm,
        QStringLiteral("Group %1 holds %2. Replace its cards with the results?")
            .arg(g->Title(), g->Count() == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(g->Count())),
        Button::Yes | Button::No | Button::Cancel, Button::No);
    if (answer == Button::Cancel) return false;
    // Yes removes the cards from the last to the first but keeps the group itself, with its title
    // and description.
    if (answer == Button::Yes) {
        while (g->Count() > 0) g->Delete(g->Count() - 1);
        m_open.SetModified(true);
    }
    return true;  // No: the results join the cards it holds
}

// Takes one verdict for each card of the file, in file order. Matches are added first and failing
// cards are pruned afterwards, so a card can be added and removed again within one call.
void SearchArea::DoAdvancedSearch(const std::vector<CardMatcher::Verdict>& verdicts, const QString& query)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString name = m_results->text();
    tCardGroup* g = nullptr;
    if (m_groups.TabExists(name)) {
        g = m_groups.GetCardGruopFromTabName(name);
        if (!g) {
            // A special tab is no group to keep results in.
            m_groups.GoToTab(name);
            // Override cursors stack, so each way out has to undo the one set at the top.
            QApplication::restoreOverrideCursor();
            return;
        }
    } else {
        g = m_groups.CreateNewGroup(name, QStringLiteral("for \"") + query + QLatin1Char('"'));
    }
    // The group's tab must be current before the list is updated, because the pruning below goes
    // by the cards the list displays.
    m_groups.GoToTab(name);

    const TCards& cards = m_open.File().Cards();
    // The list has its own order, so a displayed card is traced back to its verdict by its
    // pointer.
    std::unordered_map<const TCard*, size_t> index;
    index.reserve(verdicts.size());
    bool changed = false;
    for (size_t i = 0; i < verdicts.size(); ++i) {
        TCard* c = cards.GetCard(int(i));
        index.emplace(c, i);
        // When the old results were kept, a card may be in the group already and must not be added
        // twice.
        if (verdicts[i].included && !g->ContainsCard(c)) {
            g->AddCard(c);
            changed = true;
        }
    }
    // Excluded terms, required terms, dates and groups prune what the list shows of the group; without
    // any of them there is nothing to prune and the list is rebuilt once, at the end.
    const bool prunes = std::any_of(verdicts.begin(), verdicts.end(), [](const CardMatcher::Verdict& v) {
        return v.excluded || v.lacksRequired || v.outsideDates || v.outsideGroups;
    });
    // Cards are collected here and removed after the walk, so the group does not change while the
    // displayed list is being read.
    QList<const TCard*> drop;
    if (prunes) {
        m_list.UpdateList();
        const DisplayedList& shown = m_list.Displayed();
        for (int i = 0; i < shown.Count(); ++i) {
            const auto it = index.find(shown.Card(i));
            if (it == index.end()) continue;
            const CardMatcher::Verdict& v = verdicts[it->second];
            // This also catches cards that were in the group before this search. A card that has a
            // wanted term and an excluded one was added above and is dropped here.
            if (v.excluded || v.lacksRequired || v.outsideDates || v.outsideGroups) drop << shown.Card(i);
        }
    }
    g->RemoveCards(drop);
    changed = changed || !drop.isEmpty();
    if (changed) m_open.SetModified(true);
    m_list.UpdateList();
    // Recorded before moving to the first card, because CardShown compares the current group with
    // this identifier.
    m_resultsUid = g->UID();
    m_resultsTitle = g->Title();  // for a group without an identifier
    QApplication::restoreOverrideCursor();
    m_nav.GoToFirstCard();
    // Called directly as well, so the marks follow the new terms even if the move above does not
    // report a card as shown.
    CardShown();
}

// Marks are set only when there is a last search, the current group is the one holding its results
// and a card is shown. A group without an identifier never qualifies; every other case clears the
// marks.
void SearchArea::CardShown()
{
    const tCardGroup* g = m_groups.GetCurrentCardGroup();
    if (m_last && g && !m_resultsUid.isEmpty() && g->UID().compare(m_resultsUid, Qt::CaseInsensitive) == 0 &&
        m_pane.CurrentCard())
        Highlight();
    else ClearHighlight();
}

// The marks are extra selections, which are painted over the text. They change neither the
// document nor its undo history, so they do not set off the handler that ends highlighting on an
// edit.
void SearchArea::Highlight()
{
    QTextDocument* td = m_pane.Editor()->document();
    QTextCharFormat mark;
    mark.setBackground(QColor(255, 230, 80));
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument::FindFlags flags;
    if (m_lastOptions.matchCase) flags |= QTextDocument::FindCaseSensitively;
    if (m_lastOptions.wholeWords) flags |= QTextDocument::FindWholeWords;
    for (const QString& term : m_last->terms().including) {
        QRegularExpression re;
        if (m_lastOptions.regex) {
            re.setPattern(term);
            // The regular expression form of find ignores the case flag, so case has to be set on
            // the pattern itself.
            if (!m_lastOptions.matchCase) re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        }
        QTextCursor at(td);
        // Limits the marks to 10000 for each term.
        for (int guard = 0; guard < 10000; ++guard) {
            const QTextCursor found = m_lastOptions.regex ? td->find(re, at, flags) : td->find(term, at, flags);
            // An empty match, which a pattern like x* can give, ends the term's walk, because
            // searching on from it would not move forward.
            if (found.isNull() || !found.hasSelection()) break;
            marks.append({found, mark});
            // The next search starts after the selected match, so matches do not overlap: aa in
            // aaaa is marked at 0 to 2 and at 2 to 4.
            at = found;
        }
    }
    // This replaces the editor's whole list of extra selections, so marks from the previous card
    // need no clearing first, and an empty list removes them.
    m_pane.Editor()->setExtraSelections(marks);
    m_highlighted = !marks.isEmpty();
}

void SearchArea::ClearHighlight()
{
    // The editor has a single list of extra selections, and this empties all of it, not just what
    // Highlight put there.
    if (!m_pane.Editor()->extraSelections().isEmpty()) m_pane.Editor()->setExtraSelections({});
    m_highlighted = false;
}

}  // namespace qdx
