/*
 * Runs the card list together with its filter box, group tabs, status panels and the pane that
 * shows the current card. A new filter text or tab leads to Rebuild, which notes the selection by
 * row, refills the list and selects the same rows again. Clicks and the Goto methods then decide
 * which card the pane gets. While m_updating or m_rebuilding is set, SelectionChanged stays quiet,
 * so code that moves the selection must update the pane itself. m_pane is used without a test and
 * the constructor does not set it, so it has to be in place before the first rebuild.
 */
#include "mainwindow/cardlist/CardListArea.h"

#include "mainwindow/widgets/WaitCursor.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/commands/CardIcons.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/widgets/FocusFrame.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace qdx {

namespace {

// Changes the caret width alone and passes the other metrics on to the proxied style, so the box
// otherwise looks as before.
class WideCaretStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth) return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The position is the SortKey value and also the saved cb_SortCards__ItemIndex. Reordering these
// names would make the commands sort by the wrong key and change the meaning of saved settings.
const char* const kSortKeys[] = {"ac_SortbyTitle", "ac_SortByCreated", "ac_SortByModified", "ac_SortByIcons"};

// Sets a flag for the length of a block and then puts back the old value instead of false, so an
// inner scope does not end the quiet period of an outer one. It cannot be copied, as a copy would
// restore the flag a second time.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// The modifiers must match exactly, so Ctrl+Shift+C is not taken for Ctrl+C. The keypad flag is
// masked out; otherwise Enter on the number pad would not match.
bool Is(const QKeyEvent* e, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return e->key() == key && (e->modifiers() & ~Qt::KeypadModifier) == mods;
}

bool IsCtrlTab(const QKeyEvent* e) { return Is(e, Qt::Key_Tab, Qt::ControlModifier); }
// Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift is accepted too, so both
// forms step back.
bool IsCtrlShiftTab(const QKeyEvent* e)
{
    return Is(e, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier) ||
           Is(e, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
}
// Key_Return is the main key, Key_Enter the one on the number pad.
bool IsEnter(const QKeyEvent* e, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return Is(e, Qt::Key_Return, mods) || Is(e, Qt::Key_Enter, mods);
}

}  // namespace

CardListArea::CardListArea(QWidget& window, OpenCardFile& open, tOptions& options, QLineEdit* filter, QTabBar* tabs,
                           const QList<QLabel*>& statusPanels, QWidget* listParent)
    : QObject(&window), m_window(&window), m_open(open), m_file(open.File()), m_options(options), m_filter(filter),
      m_tabs(tabs), m_statusPanels(statusPanels), m_list(open.File())
{
    setObjectName(QStringLiteral("CardListArea"));
    m_model = new CardListModel(m_list, this);
    // The lock is read each time the model asks, so switching read-only mode needs no message to
    // the model.
    m_model->CanEdit = [this] { return !Action(m_window, "ac_File_Lock")->isChecked(); };
    m_model->IconProvider = [](int id) { return CardIcons::icon(id); };
    m_view = new CardListView(listParent);
    m_view->setModel(m_model);
    FocusFrame::Install(m_view);
    m_view->KeyHandler = [this](QKeyEvent* e, bool probe) { return ListKey(e, probe); };
    // The selection stays visible while the list has no focus.
    QPalette pal = m_view->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    m_view->setPalette(pal);

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CardListArea::SelectionChanged);
    // Works with SelectionChanged, which keeps the shown card when the selection becomes empty:
    // here that card is selected again.
    connect(m_view, &CardListView::selectionLeftEmpty, this, [this] {
        if (TCard* c = m_pane->CurrentCard()) GotoCard(c);
    });
    // The edit is still being committed: rebuild once it has closed.
    connect(m_model, &CardListModel::titleEdited, this, [this](TCard* card, const QString& title) {
        QTimer::singleShot(0, this, [this, card, title] { TitleEdited(card, title); });
    });

    // The filter sees the box's keys before the box does; see eventFilter.
    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &CardListArea::FilterTextChanged);
    m_filter->setPlaceholderText(QStringLiteral("filter"));
    // The caret is drawn inverted, one pixel wide by default: too thin to find on the box's
    // dark background.
    auto* caret = new WideCaretStyle;
    // setStyle does not take ownership, so the parent is what frees the style along with the box.
    caret->setParent(m_filter);
    m_filter->setStyle(caret);
    // Called once by hand for the colours the box has now; later changes arrive as PaletteChange
    // events.
    MatchFilterPalette();

    const auto enable = [this](const char* name, auto slot) {
        QAction* a = Action(m_window, name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    enable("ac_FocusFilter", [this] { FocusFilter(); });
    enable("ac_FocusList", [this] { FocusList(); });
    enable("ac_Card_SelectAll", [this] { SelectAll(); });
    // Connected without the enable helper, because this command is available only while the box
    // holds text; FilterTextChanged switches it.
    connect(Action(m_window, "ac_ClearFilter"), &QAction::triggered, this, [this] { ClearFilter(); });
    // Its button shows the command's icon: an action without one would turn the button into the
    // caption whenever the command changes, and the filter box would shrink for it.
    if (Action(m_window, "ac_ClearFilter")->icon().isNull())
        Action(m_window, "ac_ClearFilter")->setIcon(m_filter->style()->standardIcon(QStyle::SP_LineEditClearButton));
    Action(m_window, "ac_ClearFilter")->setEnabled(false);
    for (int i = 0; i < kSortKeyCount; ++i) enable(kSortKeys[i], [this, i] { SortList(SortKey(i)); });
    // The option is written first because SortList reads the direction from it: 0 is ascending, 1
    // descending. The sort key stays the one that is checked.
    enable("ac_SortAscending", [this] {
        m_options.cb_SortOrder__ItemIndex = 0;
        SortList(CheckedSortKey());
    });
    enable("ac_SortDescending", [this] {
        m_options.cb_SortOrder__ItemIndex = 1;
        SortList(CheckedSortKey());
    });
    QAction* icons = Action(m_window, "ac_Card_ShowIcons");
    icons->setEnabled(true);
    // Connected to toggled and not to triggered, so a check mark set from code reaches the model
    // as well.
    connect(icons, &QAction::toggled, m_model, &CardListModel::setShowIcons);
    BuildContextMenu();
}

CardListArea::~CardListArea() = default;

void CardListArea::BuildContextMenu()
{
    m_menu = new QMenu(m_view);
    m_menu->setObjectName(QStringLiteral("pm_List"));
    // A null entry stands for a separator. The cast is needed because a bare nullptr has another
    // type than the strings, and the braced list must have one type. The void casts likewise give
    // both branches below the same type.
    for (const char* n :
         {"ac_Card_New", "ac_Card_Rename", "ac_Card_Delete", "ac_Card_Duplicate", static_cast<const char*>(nullptr),
          "ac_Card_Cut", "ac_Card_Copy", "ac_Card_Paste", static_cast<const char*>(nullptr), "ac_Card_Properties",
          "ac_Card_Icon", "ac_Card_RemoveFromGroup", static_cast<const char*>(nullptr), "ac_Card_SelectAll",
          static_cast<const char*>(nullptr)})
        n ? void(m_menu->addAction(Action(m_window, n))) : void(m_menu->addSeparator());
    QMenu* sort = m_menu->addMenu(QStringLiteral("Sort by"));
    sort->setObjectName(QStringLiteral("pm_List_SortBy"));
    for (const char* n : kSortKeys) sort->addAction(Action(m_window, n));
    sort->addSeparator();
    sort->addAction(Action(m_window, "ac_SortAscending"));
    sort->addAction(Action(m_window, "ac_SortDescending"));
    m_view->ContextMenu = m_menu;
}

// ---- the displayed list

GroupFilter CardListArea::CurrentGroupFilter() const
{
    // The tab is known by its caption alone. Without a tab bar or a current tab, the list shows
    // what the "all" tab would.
    const QString caption =
        m_tabs && m_tabs->currentIndex() >= 0 ? m_tabs->tabText(m_tabs->currentIndex()) : QStringLiteral("all");
    return GroupFilter::ForTab(m_file, caption);
}

void CardListArea::UpdateList() { Rebuild(CurrentSelection()); }

CardListArea::HeldSelection CardListArea::CurrentSelection() const
{
    // The selection is held by position: keep the ranges and the focused row over the reset.
    // (Plain rows: the selection's own indexes die with the reset.)
    const QItemSelectionModel* sel = m_view->selectionModel();
    HeldSelection held;
    for (const QItemSelectionRange& r : sel->selection()) held.ranges.emplace_back(r.top(), r.bottom());
    held.focused = sel->currentIndex().isValid() ? sel->currentIndex().row() : -1;
    return held;
}

// Refills the list from the current tab and filter, then selects the rows in keep again. These are
// positions, not cards, so the same rows may hold other cards afterwards; the pane is brought into
// line at the end.
void CardListArea::Rebuild(const HeldSelection& keep)
{
    const WaitCursor wait;
    // A full rebuild also ends a ReleaseCards, so a CardsChanged that follows finds nothing held
    // and returns.
    m_held.reset();
    m_pane->UpdateCurrentCard();
    const GroupFilter group = CurrentGroupFilter();
    const TitleFilter filter{FilterUpper(m_filter->text()), m_options.chb_FilterWholeWords__checked,
                             m_options.chb_FilterFromStart__checked};

    QItemSelectionModel* sel = m_view->selectionModel();
    {
        // Without this, restoring the selection would call SelectionChanged and could load a card
        // into the editor in the middle of the rebuild.
        const FlagScope quiet(m_rebuilding);
        m_model->Rebuild([&] { m_list.Rebuild(group, filter); });
        const int rows = m_model->rowCount();
        QItemSelection after;
        // Ranges are cut to the new length: if rows 2 to 4 and 8 to 9 were selected and 4 rows
        // remain, the first becomes 2 to 3 and the second is dropped.
        for (const auto& [top, bottom] : keep.ranges) {
            if (top >= rows) continue;
            after.select(m_model->index(top), m_model->index(std::min(bottom, rows - 1)));
        }
        // NoUpdate moves the focused row without touching the selection, which the next statement
        // sets as a whole.
        if (keep.focused >= 0 && keep.focused < rows)
            sel->setCurrentIndex(m_model->index(keep.focused), QItemSelectionModel::NoUpdate);
        sel->select(after, QItemSelectionModel::ClearAndSelect);
    }
    m_view->viewport()->update();
    // A filter keystroke usually keeps the card in the editor: reloading it would cost more
    // than the rebuild.
    if (TCard* card = GetCurrentCard(); card != m_pane->CurrentCard() || !card) m_pane->ShowCard(card);
    UpdateStatusBar();
    Q_EMIT cardActionsChanged();
}

// Empties the displayed list while the cards are being changed, and keeps the selection for
// CardsChanged. A second call is ignored: by then the selection is empty and would overwrite the
// one held.
void CardListArea::ReleaseCards()
{
    if (m_held) return;
    m_held = CurrentSelection();
    // A group filter without a group lists nothing.
    m_model->Rebuild([this] { m_list.Rebuild(GroupFilter{GroupFilter::Kind::Group, nullptr}, TitleFilter{}); });
}

void CardListArea::CardsChanged()
{
    if (!m_held) return;
    // Moved out first, because Rebuild clears m_held and would otherwise destroy the ranges it is
    // reading.
    const HeldSelection keep = std::move(*m_held);
    Rebuild(keep);
}

void CardListArea::SortList(SortKey Order)
{
    const WaitCursor wait;
    // Painting is off during the reorder, so no half-sorted list is drawn.
    m_view->setUpdatesEnabled(false);
    // The selection and the focused row stay on their cards, so the list never shows one card
    // selected while another is in the editor.
    m_model->Reorder([&] {
        m_list.setSortOrder(m_options.cb_SortOrder__ItemIndex);
        m_list.setSortBy(Order);
    });
    m_view->setUpdatesEnabled(true);
    if (m_view->currentIndex().isValid()) m_view->scrollTo(m_view->currentIndex());
}

// Falls back to the list's own key when none of the four commands is checked.
SortKey CardListArea::CheckedSortKey() const
{
    for (int i = 0; i < kSortKeyCount; ++i)
        if (Action(m_window, kSortKeys[i])->isChecked()) return SortKey(i);
    return m_list.SortBy();
}

void CardListArea::ApplySettings()
{
    const bool columns = m_options.chb_LV_Columns__checked;
    m_view->setFlow(QListView::TopToBottom);
    m_view->setWrapping(columns);
    // Adjust lays the columns out again when the view is resized; a single column does not depend
    // on the width in this way.
    m_view->setResizeMode(columns ? QListView::Adjust : QListView::Fixed);
    m_view->setGridLines(m_options.chb_LV_Gridlines__checked);
    m_model->setShowIcons(Action(m_window, "ac_Card_ShowIcons")->isChecked());
    m_model->setDefaultIcon(m_options.DefaultCardIcon);
    // Done again as in the constructor, so that the inactive selection matches the colours active
    // now.
    QPalette pal = m_view->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    m_view->setPalette(pal);
    // The order command is already checked; run the saved key command.
    const int key = m_options.cb_SortCards__ItemIndex;
    // Triggering the command and not calling SortList directly also updates its check mark. A
    // saved index outside 0 to 3 is ignored and the current order stays.
    if (key >= 0 && key < 4) Action(m_window, kSortKeys[key])->trigger();
}

void CardListArea::FileLoaded()
{
    m_list.Reset();
    UpdateList();
    // The first card is the starting point; the recent one replaces it only if the option is on
    // and that card is in the displayed list. Without the IndexOf test, GotoCard would treat a
    // hidden card as row 0.
    GoToFirstCard();
    if (m_options.chb_GoToLastSavedCard_Checked) {
        const TCard* recent = m_file.Cards().GetCardbyUID(m_file.Cards().RecentCard());
        if (recent && m_list.IndexOf(recent) >= 0) GotoCard(recent);
    }
}

void CardListArea::TabChanged()
{
    // This tab is a command and has no cards of its own, so the list stays as it is.
    if (m_tabs && m_tabs->tabText(m_tabs->currentIndex()) == QLatin1String("new...")) return;
    UpdateList();
    GoToFirstCard();
}

// ---- positions and selection

TCard* CardListArea::GetCardFromList(int Ind) const { return m_list.Card(Ind); }

// Ranges come in the order they were selected, so the rows are sorted, and duplicates removed,
// before callers use them as list positions.
QList<int> CardListArea::SelectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& r : m_view->selectionModel()->selection())
        for (int i = r.top(); i <= r.bottom(); ++i) rows << i;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CardListArea::SelectedCount() const
{
    // Ranges do not overlap within one column, so their heights add up.
    int n = 0;
    for (const QItemSelectionRange& r : m_view->selectionModel()->selection()) n += r.height();
    return n;
}

// The card of the topmost selected row, whichever was clicked last. Comparing the tops of the
// ranges is enough, so a large selection is not expanded into rows. With nothing selected, row -1
// is asked for.
TCard* CardListArea::GetCurrentCard() const
{
    int first = -1;
    for (const QItemSelectionRange& r : m_view->selectionModel()->selection())
        if (first < 0 || r.top() < first) first = r.top();
    return m_list.Card(first);
}

// Prefers the focused row, even if it is not selected, then the first selected row, and gives -1
// when there is neither.
int CardListArea::GetFocusedLVItemIndex() const
{
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) return current.row();
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Selects one row and shows its card. A position outside the list is moved to the nearest end and
// reported as false: with 10 rows, 12 shows row 9 and -1 shows row 0, both returning false. An
// empty list clears the pane.
bool CardListArea::GotoCardInd(int Ind)
{
    const int rows = m_model->rowCount();
    if (rows == 0) {
        m_pane->ShowCard(nullptr);
        UpdateStatusBar();
        return false;
    }
    const int p = std::clamp(Ind, 0, rows - 1);
    {
        // The pane is given the card once, below; SelectionChanged would show it a first time.
        const FlagScope quiet(m_rebuilding);
        m_view->selectionModel()->setCurrentIndex(m_model->index(p), QItemSelectionModel::ClearAndSelect);
    }
    m_view->scrollTo(m_model->index(p));
    m_pane->ShowCard(m_list.Card(p));
    UpdateStatusBar();
    Q_EMIT cardActionsChanged();
    return Ind >= 0 && Ind < rows;
}

// A card that is not in the displayed list has a negative index, so the first row is shown and the
// result is false.
bool CardListArea::GotoCard(const TCard* card) { return GotoCardInd(m_list.IndexOf(card)); }

bool CardListArea::GoToLastCard() { return GotoCardInd(m_model->rowCount() - 1); }

void CardListArea::SelectionChanged()
{
    // Code that sets one of these flags updates the pane and the status bar on its own.
    if (m_updating || m_rebuilding) return;
    // A click that empties the selection keeps the shown card; the release selects it again.
    if (!m_view->selectionModel()->hasSelection()) {
        UpdateStatusBar();
        return;
    }
    const WaitCursor wait;
    // The row just clicked is shown when it is selected; otherwise the first selected one.
    const QModelIndex current = m_view->currentIndex();
    // Ctrl+click on a selected row leaves the focus there but deselects it; then the topmost row
    // still selected is shown.
    TCard* card = current.isValid() && m_view->selectionModel()->isSelected(current) ? m_list.Card(current.row())
                                                                                     : GetCurrentCard();
    m_pane->ShowCard(card);
    UpdateStatusBar();
    Q_EMIT cardActionsChanged();
}

void CardListArea::SelectAll()
{
    if (m_model->rowCount() == 0) return;
    LV_BeginUpdate();
    // One range covers the whole list, which is far cheaper than selecting row by row.
    m_view->selectionModel()->select(QItemSelection(m_model->index(0), m_model->index(m_model->rowCount() - 1)),
                                     QItemSelectionModel::Select);
    LV_EndUpdate();
    // The editor keeps the card being read; only a list without a shown card shows its first.
    if (!m_pane->CurrentCard()) m_pane->ShowCard(GetCurrentCard());
    UpdateStatusBar();
    Q_EMIT cardActionsChanged();
}

void CardListArea::UpdateStatusBar()
{
    const QList<QLabel*>& panels = m_statusPanels;
    // The texts need five panels; with fewer, nothing is written.
    if (panels.size() < 5) return;
    const auto texts = StatusTexts(m_file.Cards().CardsCount(), m_list.Count(), SelectedCount(), GetCurrentCard());
    for (int i = 0; i < 5; ++i) panels[i]->setText(texts[size_t(i)]);
}

// Runs after the list's editor has closed, so card may be stale. IndexOf comes first in the test
// below and stops it before card->Title() is read.
void CardListArea::TitleEdited(TCard* card, const QString& edited)
{
    const QString title = OneLineTitle(edited);
    // The card may have gone while the edit was queued. The editor got the title in its
    // one-line form: taking that back unchanged is no rename (and cuts nothing).
    if (m_list.IndexOf(card) < 0 || title == OneLineTitle(card->Title())) return;
    card->setTitle(title);
    UpdateList();
    // UpdateList keeps row numbers, but under its new title the card may stand elsewhere, so the
    // selection is moved to the card itself. If the filter now hides it, the first row is shown.
    GotoCard(card);
    m_open.SetModified(true);
}

// ---- focus and filter

void CardListArea::FocusFilter() { m_filter->setFocus(Qt::ShortcutFocusReason); }

void CardListArea::FocusList()
{
    m_view->setFocus(Qt::ShortcutFocusReason);
    if (!m_view->currentIndex().isValid() && m_model->rowCount() > 0) {
        // Gives the keyboard a row to start from without changing the selection; -1, for no row,
        // becomes 0.
        const int row = std::max(0, GetFocusedLVItemIndex());
        const FlagScope quiet(m_rebuilding);
        m_view->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    }
}

void CardListArea::ClearFilter()
{
    // Clearing a box that holds text emits textChanged, so the full list is back before the first
    // card is chosen.
    m_filter->clear();
    GoToFirstCard();
    m_filter->setFocus(Qt::OtherFocusReason);
}

void CardListArea::FilterTextChanged()
{
    UpdateList();
    // The card in the editor stays while the rebuild still leaves one shown; only an empty pane
    // jumps to the first match.
    if (!m_pane->CurrentCard()) GoToFirstCard();
    Action(m_window, "ac_ClearFilter")->setEnabled(!m_filter->text().isEmpty());
}

// Enter moves to the list when the box is empty or something matches. Otherwise it offers to add a
// card with the typed text as its title.
void CardListArea::FilterEnter()
{
    const QString text = m_filter->text();
    if (text.isEmpty() || m_list.Count() > 0) {
        FocusList();
        return;
    }
    const Button b =
        prompt().message(MessageKind::Confirm, QStringLiteral("Add Card \"") + text + QStringLiteral("\"?"),
                         Button::Yes | Button::No, Button::Yes);
    if (b != Button::Yes) return;
    // The filter is cleared before the card is added; text is a copy and survives that.
    Action(m_window, "ac_ClearFilter")->trigger();
    AddNewCard(text);
}

void CardListArea::StepTab(int delta)
{
    if (!m_tabs || m_tabs->count() == 0 || m_view->isEditingTitle()) return;
    // Adding the count keeps the remainder from going negative: with 4 tabs, a step of -1 from tab
    // 0 gives (0 - 1 + 4) % 4 = 3.
    const int next = (m_tabs->currentIndex() + delta + m_tabs->count()) % m_tabs->count();
    // The "new..." tab is never selected: it asks for a new group instead.
    if (m_tabs->tabText(next) == QLatin1String("new...")) {
        Action(m_window, "ac_Groups_New")->trigger();
        return;
    }
    m_tabs->setCurrentIndex(next);
}

void CardListArea::MatchFilterPalette()
{
    // The box keeps the colours of the settings; the hint, the selection and the focus frame
    // are drawn in its text colour so they show on any background the user picks.
    QPalette p = m_filter->palette();
    const QColor text = p.color(QPalette::Active, QPalette::Text);
    QColor hint = text;
    hint.setAlpha(150);
    const QColor base = p.color(QPalette::Active, QPalette::Base);
    // This test also ends a loop: setPalette below sends a PaletteChange, which calls this method
    // again through eventFilter, and the second pass finds the colours already set.
    if (p.color(QPalette::PlaceholderText) == hint && p.color(QPalette::Highlight) == text &&
        p.color(QPalette::HighlightedText) == base)
        return;
    p.setColor(QPalette::PlaceholderText, hint);
    p.setColor(QPalette::Highlight, text);
    p.setColor(QPalette::HighlightedText, base);
    m_filter->setPalette(p);
}

bool CardListArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_filter && e->type() == QEvent::PaletteChange) MatchFilterPalette();
    // Qt sends ShortcutOverride before it tries a shortcut. Accepting it makes the key arrive here
    // as a KeyPress, so Ctrl+F1, for example, is handled by the box and not by the window's
    // command.
    if (watched == m_filter && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) {
        const bool probe = e->type() == QEvent::ShortcutOverride;
        if (FilterKey(static_cast<QKeyEvent*>(e), probe)) {
            e->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

// Returns whether the box takes the key. With probe set it only answers; the action runs on the
// KeyPress that follows, so it does not run twice.
bool CardListArea::FilterKey(QKeyEvent* e, bool probe)
{
    const auto take = [&](const std::function<void()>& run) {
        if (!probe) run();
        return true;
    };
    if (Is(e, Qt::Key_Escape)) return take([this] { Action(m_window, "ac_ClearFilter")->trigger(); });
    if (IsEnter(e)) return take([this] { FilterEnter(); });
    // The key is taken even when the list is empty; the focus then stays in the box.
    if (Is(e, Qt::Key_Down) || Is(e, Qt::Key_F6))
        return take([this] {
            if (m_model->rowCount() > 0) FocusList();
        });
    if (IsCtrlTab(e)) return take([this] { StepTab(1); });
    if (IsCtrlShiftTab(e)) return take([this] { StepTab(-1); });
    if (Is(e, Qt::Key_D, Qt::ControlModifier))
        return take([this] { Action(m_window, "ac_Edit_InsertDateTime")->trigger(); });
    if (Is(e, Qt::Key_F1, Qt::ControlModifier))
        return take([this] { Action(m_window, "ac_View_TaskPanel")->trigger(); });
    return false;
}

// Same contract as FilterKey, called through the view's KeyHandler. Returning false leaves the key
// to the list.
bool CardListArea::ListKey(QKeyEvent* e, bool probe)
{
    const auto take = [&](const std::function<void()>& run) {
        if (!probe) run();
        return true;
    };
    const auto trigger = [&](const char* name) { return take([this, name] { Action(m_window, name)->trigger(); }); };
    if (Is(e, Qt::Key_Delete))
        return trigger(CurrentGroupFilter().kind == GroupFilter::Kind::Group ? "ac_Card_RemoveFromGroup"
                                                                             : "ac_Card_Delete");
    if (IsCtrlTab(e)) return take([this] { StepTab(1); });
    if (IsCtrlShiftTab(e)) return take([this] { StepTab(-1); });
    if (Is(e, Qt::Key_Home, Qt::ControlModifier)) return take([this] { GoToFirstCard(); });
    if (Is(e, Qt::Key_End, Qt::ControlModifier)) return take([this] { GoToLastCard(); });
    if (Is(e, Qt::Key_C, Qt::ControlModifier)) return trigger("ac_Card_Copy");
    if (Is(e, Qt::Key_X, Qt::ControlModifier)) return trigger("ac_Card_Cut");
    if (Is(e, Qt::Key_V, Qt::ControlModifier)) return trigger("ac_Card_Paste");
    if (Is(e, Qt::Key_F1, Qt::ControlModifier)) return trigger("ac_View_TaskPanel");
    if (IsEnter(e, Qt::AltModifier)) return trigger("ac_Card_Properties");
    if (Is(e, Qt::Key_F4)) return take([this] { FocusFilter(); });
    if (Is(e, Qt::Key_F6))
        return take([this] {
            QWidget* editor = m_pane->Editor();
            if (editor && editor->isVisible()) editor->setFocus(Qt::ShortcutFocusReason);
        });
    if (IsEnter(e))
        return take([this] {
            QWidget* editor = m_pane->Editor();
            if (editor && editor->isEnabled()) editor->setFocus(Qt::ShortcutFocusReason);
        });
    // Up on the first row also climbs into the filter box; the list still moves as usual.
    if (Is(e, Qt::Key_Up) && !probe) {
        // Only a single selected row counts, so Up in a larger selection does not leave the list.
        const QList<int> rows = SelectedRows();
        if (rows.size() == 1 && rows.first() == 0) FocusFilter();
    }
    return false;
}

// Selects the cards marked for selection and removes their marks, so a second call finds none.
// Returns the first marked row, or -1; with replace set and nothing marked, the old selection is
// cleared. The pane is left alone, so showing a card is up to the caller.
int CardListArea::SelectMarkedCards(bool replace)
{
    const int rows = m_model->rowCount();
    if (rows == 0) return -1;
    int first = -1;
    {
        const ProgressGuard progress(QStringLiteral("Selecting cards"), rows - 1, false);
        const FlagScope quiet(m_updating);
        // Runs of marked rows become one range each.
        QItemSelection marked;
        int runStart = -1;
        // Closes the open run, if there is one, at the given row. With rows 2, 3, 4 and 7 marked
        // out of 10, row 5 closes 2 to 4 and row 8 closes 7 to 7.
        const auto endRun = [&](int end) {
            if (runStart >= 0) marked.select(m_model->index(runStart), m_model->index(end));
            runStart = -1;
        };
        for (int i = 0; i < rows; ++i) {
            // The window is repainted as the bar moves; a step per row would cost more than
            // the selecting itself.
            if (i % 256 == 0 || i == rows - 1) SetProgress(i);
            TCard* c = GetCardFromList(i);
            if (!c || !c->NeedSelect()) {
                endRun(i - 1);
                continue;
            }
            if (runStart < 0) runStart = i;
            if (first < 0) first = i;
            c->UnmarkForSelection();
        }
        // A run that reaches the last row has no unmarked row after it to close it.
        endRun(rows - 1);
        m_view->selectionModel()->select(marked,
                                         replace ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    }
    UpdateStatusBar();
    Q_EMIT cardActionsChanged();
    return first;
}

}  // namespace qdx
