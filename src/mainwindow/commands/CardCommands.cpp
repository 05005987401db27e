/*
 * Wires the window's card actions to operations on the open card file and keeps the list, the
 * editor pane and the icon picker in step with them. A typical command reads the selection from
 * the list, writes pending editor text into the current card, changes the model, rebuilds the list
 * and marks the file modified. The write-back has to come before cards are copied or another card
 * is shown; deletion discards the edits instead. Cut is a copy followed by a delete, and renames
 * go through the link area once one has been set.
 */
#include "mainwindow/commands/CardCommands.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "exchange/ClipboardFile.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/commands/CardIcons.h"
#include "mainwindow/commands/Tf_Rename.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/links/BacklinksArea.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "mainwindow/widgets/WaitCursor.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleEngine.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qdx {

namespace {

// Copies the list's background into the icon picker whenever the list's palette changes.
class PaletteWatcher : public QObject {
public:
    // The parent here is the CardCommands object that the callback captures, so the watcher is
    // destroyed along with it.
    PaletteWatcher(QObject* parent, std::function<void()> changed) : QObject(parent), m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The event is only observed: the base class returns false, so the list still handles its
        // own palette change.
        if (e->type() == QEvent::PaletteChange) m_changed();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_changed;
};

}  // namespace

// m_file is bound once from open.File(), so this object relies on that reference staying valid for
// its whole life. The window's actions must exist already, because they are looked up by name
// below.
CardCommands::CardCommands(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, tOptions& options,
                           CardListArea& list, CardPane& pane, TasksPanel& tasks, QDockWidget* taskPanel,
                           const QString& clipboardFile)
    : QObject(&window), m_window(window), m_dialogs(dialogs), m_open(open), m_file(open.File()), m_options(options),
      m_list(list), m_pane(pane), m_tasks(tasks), m_taskPanel(taskPanel), m_clipboardFile(clipboardFile)
{
    setObjectName(QStringLiteral("CardCommands"));

    // Fits only slots that take and return nothing; the checked flag of triggered is dropped.
    // Handlers with an argument or a result get a lambda of their own.
    const auto connectAction = [this](const char* name, void (CardCommands::*slot)()) {
        QAction* a = Action(&m_window, name);
        connect(a, &QAction::triggered, this, slot);
    };
    connectAction("ac_Card_New", &CardCommands::NewCard);
    connectAction("ac_Card_Delete", &CardCommands::DeleteCards);
    connectAction("ac_Card_Cut", &CardCommands::CutCards);
    connect(Action(&m_window, "ac_Card_Copy"), &QAction::triggered, this, [this] { ListToClipboard(); });
    connectAction("ac_Card_Duplicate", &CardCommands::DuplicateCards);
    connectAction("ac_Card_Rename", &CardCommands::RenameCard);
    connectAction("ac_Card_RenameBatch", &CardCommands::RenameBatch);
    connectAction("ac_Card_Icon", &CardCommands::ShowIconPage);
    connectAction("ac_CardIcons_Apply", &CardCommands::ApplyIcon);
    connect(Action(&m_window, "ac_Card_RemoveIcon"), &QAction::triggered, this, [this] { SetIcon(-1); });
    connectAction("ac_CardIcons_SetDefault", &CardCommands::SetDefaultIcon);
    connectAction("ac_Card_Properties", &CardCommands::CardProperties);
    // Run by the user: the picker opens with the pictures.
    connect(Action(&m_window, "ac_Card_ShowIcons"), &QAction::triggered, this, [this](bool on) {
        if (on) ShowIconPage();
    });
    QAction* lock = Action(&m_window, "ac_File_Lock");
    lock->setEnabled(true);
    // triggered comes from the user or from trigger(), not from setChecked, so code that merely
    // sets the button's state does not run the handler.
    connect(lock, &QAction::triggered, this, &CardCommands::ReadOnlyModeChanged);
    Action(&m_window, "ac_CardIcons_SetDefault")->setEnabled(true);

    // Keeps the picker on the icon of the card just shown.
    connect(&m_pane, &CardPane::cardShown, this, &CardCommands::SelectIconEntry);

    // BuildIconPage creates m_picker, so it has to run before FollowListColour, which uses the
    // pointer without a test.
    m_tasks.addPage(BuildIconPage(), IconPageCaption);
    auto* watcher = new PaletteWatcher(this, [this] { FollowListColour(); });
    m_list.View()->installEventFilter(watcher);
    // The watcher reports later changes only, so the colour in force now is copied once by hand.
    FollowListColour();

    // Other running copies may have left cards to paste.
    Action(&m_window, "ac_Card_Paste")->setEnabled(ClipboardFile(GetClipboardFileName()).hasContent());
    m_pane.LockCards();
    m_pane.UpdateCardActions();
}

CardCommands::~CardCommands() = default;

QString CardCommands::GetClipboardFileName() const { return m_clipboardFile; }

// Null when the list is filtered by anything other than a group; callers take that as "join no
// group".
tCardGroup* CardCommands::CurrentGroup() const
{
    const GroupFilter g = m_list.CurrentGroupFilter();
    // The filter only reads the group; the card file owns it and lets it change.
    return g.kind == GroupFilter::Kind::Group ? const_cast<tCardGroup*>(g.group) : nullptr;
}

std::vector<TCard*> CardCommands::SelectedCards() const
{
    std::vector<TCard*> cards;
    // A row without a card is skipped, so the result can be shorter than SelectedCount.
    for (int row : m_list.SelectedRows())
        if (TCard* c = m_list.GetCardFromList(row)) cards.push_back(c);
    return cards;
}

// Replaces whatever the card's element holds with an empty document; a null card, or one without
// an element, is left alone.
void CardCommands::WriteEmptyBody(TCard* card) const
{
    XmlElement* tag = card ? card->XMLtag() : nullptr;
    if (!tag) return;
    RichDocument empty;
    // New cards take the default formatting.
    empty.setStyleSheet(
        ClearStyles(DefaultTextStyle(m_options.TemplateSheet), DefaultParaStyle(m_options.TemplateSheet)));
    empty.clear();
    empty.background() = Background();
    // The old children go before the save, so nothing of an earlier body remains beside the new
    // one.
    tag->clearChildren();
    empty.saveToCard(tag);
    card->CleanUp();
}

void CardCommands::FocusEditor()
{
    // While the editor is hidden, the focus stays where it was.
    if (m_pane.Editor()->isVisible()) m_pane.Editor()->setFocus(Qt::OtherFocusReason);
}

// ---- new card

void CardCommands::NewCard()
{
    const std::optional<QString> title =
        prompt().inputText(QStringLiteral("New Card"), QStringLiteral("Enter card title"), QString());
    // Without a value from the prompt nothing is added. A blank title does get through here and is
    // turned away by AddNewCard.
    if (title) AddNewCard(*title);
}

void CardCommands::AddNewCard(const QString& aTitle)
{
    // Trimming serves the test only: "   " is refused, while " Plan" is passed on with its leading
    // space.
    if (aTitle.trimmed().isEmpty()) return;
    // The body is written inside the callback, so it is in place before InsertCard moves to the
    // card and shows it.
    InsertCard([&](tCardFile& file) {
        TCard* card = file.Cards().AddNewCard(aTitle);
        WriteEmptyBody(card);
        return card;
    });
}

// The order is: save pending edits, empty the text filter, let make create the card, join the
// group, rebuild the list, move to the card. If make returns null, the filter has already been
// cleared, but the list is not rebuilt and the file is not marked modified.
void CardCommands::InsertCard(const std::function<TCard*(tCardFile&)>& make, const tCardGroup* notInto)
{
    m_pane.UpdateCurrentCard();
    {
        // A filter text left in place could hide the new card. Blocking the box's signals keeps
        // its handlers from running, so the clear action is disabled by hand and the list is
        // refreshed once, further down.
        const QSignalBlocker block(m_list.FilterBox());
        m_list.FilterBox()->clear();
        Action(&m_window, "ac_ClearFilter")->setEnabled(false);
    }
    TCard* card = make(m_file);
    if (!card) return;
    // The card joins the group before the rebuild; in a list filtered by that group it could
    // otherwise have no row to go to.
    if (tCardGroup* group = CurrentGroup(); group && group != notInto) group->AddCard(card);
    m_list.UpdateList();
    m_list.GotoCard(card);
    FocusEditor();
    m_open.SetModified(true);
}

// ---- delete, cut, copy

void CardCommands::DeleteCards()
{
    // Needs both a card in the editor and a selected row.
    if (!m_pane.CurrentCard() || m_list.SelectedCount() == 0) return;
    std::vector<TCard*> cards;
    if (m_list.SelectedCount() == 1) {
        if (TCard* c = m_list.GetCurrentCard()) cards.push_back(c);
    } else {
        cards = SelectedCards();
    }
    const QString question = QStringLiteral("Delete selected cards?");
    // Empty when no link area is set or it has nothing to report; otherwise its text goes on the
    // line above the question.
    const QString links = m_links ? m_links->DeleteNote(cards) : QString();
    const Button b =
        prompt().message(MessageKind::Confirm, links.isEmpty() ? question : links + QStringLiteral("\r\n") + question,
                         Button::Yes | Button::No, Button::No);
    if (b != Button::Yes) return;
    const WaitCursor wait;
    // Pending edits of a card about to go are dropped, not written anywhere.
    m_open.BeginCardChange(OpenCardFile::Edits::Drop);
    // The pointers in cards must not be used after this loop.
    for (auto it = cards.rbegin(); it != cards.rend(); ++it) m_file.DeleteCard(*it);
    m_open.EndCardChange();
    // If the deletion left no row selected, the last remaining card is taken.
    if (m_list.SelectedCount() == 0) m_list.GoToLastCard();
    // The pane is switched only when the list has ended up on another card than the one it shows.
    if (m_pane.CurrentCard() != m_list.GetCurrentCard()) m_pane.ShowCard(m_list.GetCurrentCard());
    m_open.SetModified(true);
}

// False for an empty selection too, in that case without a message. CutCards takes true as its
// leave to delete.
bool CardCommands::ListToClipboard()
{
    const std::vector<TCard*> cards = SelectedCards();
    if (cards.empty()) return false;
    const WaitCursor wait;
    // The copies take the body as it stands in the editor.
    m_pane.UpdateCurrentCard();
    ClipboardFile clip(GetClipboardFileName());
    // Cards of a protected file are secret: they never reach a disk in the clear.
    if (!clip.write(std::vector<const TCard*>(cards.begin(), cards.end()), m_file.EncryptOnSave())) {
        ShowError(QStringLiteral("The cards could not be copied to the clipboard file ") + clip.fileName() +
                  QStringLiteral(": ") + clip.errorString());
        return false;
    }
    Action(&m_window, "ac_Card_Paste")->setEnabled(true);
    return true;
}

// DeleteCards still asks its question. After a No the cards stay in the file and the copies stay
// in the clipboard file, so the cut has worked as a copy.
void CardCommands::CutCards()
{
    // Nothing is deleted unless the copies are safely in the clipboard file.
    if (ListToClipboard()) DeleteCards();
}

// ---- duplicate

void CardCommands::DuplicateCards()
{
    TCard* current = m_pane.CurrentCard();
    const int rows = m_list.SelectedCount();
    if (!current || rows == 0) return;
    const std::optional<DuplicateRequest> r = m_dialogs.duplicateCard(current->Title(), rows);
    if (!r) return;
    const WaitCursor wait;
    m_pane.UpdateCurrentCard();
    // Icon and group are read before the list is rebuilt and moves to the new card.
    const int icon = current->IconID();
    tCardGroup* group = CurrentGroup();
    if (r->single) {
        TCard* card = m_file.Cards().AddNewCard(r->title);
        if (group) group->AddCard(card);
        // With -1 the source has no icon of its own, and the new card keeps whatever AddNewCard
        // gave it.
        if (icon != -1) card->setIconID(icon);
        // The editor's document is the current card's body, just written back.
        if (r->copyContent) m_pane.UpdateXML(card);
        else WriteEmptyBody(card);
        m_list.UpdateList();
        m_list.GotoCard(card);
    } else {
        // The sources are collected before any copy is added, so a copy cannot turn up among them.
        // Unlike the single case, the list does not move to a new card afterwards.
        const std::vector<TCard*> sources = SelectedCards();
        DuplicateSeveral(m_file.Cards(), std::vector<const TCard*>(sources.begin(), sources.end()), group);
        m_list.UpdateList();
    }
    FocusEditor();
    m_open.SetModified(true);
}

// ---- rename

void CardCommands::RenameCard()
{
    // Two or more rows go to the batch dialog, so one command serves both cases.
    if (m_list.SelectedCount() >= 2) {
        RenameBatch();
        return;
    }
    TCard* card = m_list.GetCurrentCard();
    if (!card) return;
    // The box holds one line: a long title's one-line form taken back unchanged cuts nothing.
    const QString shown = OneLineTitle(card->Title());
    const std::optional<QString> title =
        prompt().inputText(QStringLiteral("Rename Card"), QStringLiteral("Enter new Title"), shown);
    if (!title || title->trimmed().isEmpty()) return;
    const QString renamed = OneLineTitle(*title);
    // For a title that already fits one line, shown equals the stored title, so this test is false
    // and the command runs on even with the same text.
    if (renamed == shown && shown != card->Title()) return;
    // With a link area the rename is left to it; false ends the command before the list or the
    // modified flag is touched.
    if (!m_links) card->setTitle(renamed);
    else if (!m_links->RenameCard(*card, renamed)) return;
    m_list.UpdateList();
    m_list.GotoCard(card);
    m_open.SetModified(true);
}

void CardCommands::RenameBatch()
{
    const std::vector<TCard*> cards = SelectedCards();
    if (cards.empty()) return;
    const std::optional<BatchRenameOptions> o = m_dialogs.renameCards();
    if (!o) return;
    const WaitCursor wait;
    TCard* last = nullptr;
    // A callback, because m_links->RenameCards decides when and whether it runs; last stays null
    // until then, hence the test before GotoCard. It captures locals by reference, so it must not
    // be kept beyond this call.
    const auto rename = [&] { last = ApplyBatchRename(cards, *o); };
    if (!m_links) {
        rename();
    } else {
        QStringList titles;
        // titles keeps the order of cards, so entry i in both belongs to the same card.
        for (const TCard* c : cards) titles << c->Title();
        if (!m_links->RenameCards(cards, BatchRenameTitles(titles, *o), rename)) return;
    }
    // The renamed rows are deselected; their marks select them again after the rebuild.
    m_list.LV_BeginUpdate();
    m_list.View()->selectionModel()->clearSelection();
    m_list.LV_EndUpdate();
    m_list.UpdateList();
    m_list.SelectMarkedCards();
    if (last) m_list.GotoCard(last);
    m_open.SetModified(true);
}

// ---- delete all

void CardCommands::DeleteAllCards()
{
    // No write-back into cards that are about to be freed.
    m_open.BeginCardChange(OpenCardFile::Edits::Drop);
    // Unlike DeleteCards, this asks no question and makes no SetModified call of its own; a caller
    // that wants either has to see to it.
    m_file.Cards().ClearCards();
    m_open.EndCardChange();
}

// ---- icons

QWidget* CardCommands::BuildIconPage()
{
    // Created without a parent; the constructor passes it straight to m_tasks.addPage. The widgets
    // made below belong to the page and go with it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_CardIcon"));
    auto* layout = new QVBoxLayout(page);
    m_picker = new QListWidget(page);
    m_picker->setObjectName(QStringLiteral("lv_CardIcons"));
    m_picker->setViewMode(QListView::IconMode);
    m_picker->setResizeMode(QListView::Adjust);
    m_picker->setMovement(QListView::Static);
    m_picker->setIconSize(QSize(CardIcons::Size, CardIcons::Size));
    m_picker->setGridSize(QSize(40, 40));
    m_picker->setSelectionMode(QAbstractItemView::SingleSelection);
    // Entry 0 is "no icon"; entry k shows picture k - 1.
    m_picker->addItem(QStringLiteral("0"));
    // The label is the entry number, not the id: id 0 is entry 1 with the text "1", and the last
    // one, id 315, is entry 316.
    for (int id = 0; id < CardIcons::count(); ++id)
        m_picker->addItem(new QListWidgetItem(CardIcons::icon(id), QString::number(id + 1)));
    m_picker->setCurrentRow(0);
    connect(m_picker, &QListWidget::itemDoubleClicked, this, [this] {
        // Going through the action instead of calling ApplyIcon makes a double click do nothing
        // while Apply is disabled.
        QAction* apply = Action(&m_window, "ac_CardIcons_Apply");
        if (apply->isEnabled()) apply->trigger();
    });
    layout->addWidget(m_picker, 1);

    auto* buttons = new QHBoxLayout;
    for (const char* name : {"ac_CardIcons_Apply", "ac_Card_RemoveIcon", "ac_CardIcons_SetDefault"}) {
        auto* b = new QToolButton(page);
        b->setObjectName(QStringLiteral("b_") + QString::fromLatin1(name));
        // The button takes its text, enabled state and click from the action, so it needs no
        // connection of its own.
        b->setDefaultAction(Action(&m_window, name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

void CardCommands::FollowListColour()
{
    const QColor c = m_list.View()->palette().color(QPalette::Base);
    // A palette change that leaves the base colour as it was ends here. Otherwise only that one
    // colour is replaced in the picker's own palette.
    if (m_picker->palette().color(QPalette::Base) == c) return;
    QPalette p = m_picker->palette();
    p.setColor(QPalette::Base, c);
    m_picker->setPalette(p);
}

void CardCommands::SelectIconEntry(const TCard* card)
{
    if (!card) return;
    // An id of -1 gives entry 0 and id 5 gives entry 6. An id outside the picture set fails the
    // range test and leaves the picker where it was.
    const int entry = card->IconID() + 1;
    if (entry >= 0 && entry < m_picker->count()) m_picker->setCurrentRow(entry);
}

void CardCommands::ShowIconPage()
{
    m_taskPanel->show();
    TasksPanel& tasks = m_tasks;
    // A combo box gives no change signal when the text is already current, so cb_TasksChange is
    // called outright instead of being left to a signal.
    tasks.chooser()->setCurrentText(IconPageCaption);
    tasks.cb_TasksChange();
}

void CardCommands::SetIcon(int anIconId)
{
    // A single row uses the list's current card. With no row selected, the other branch returns
    // before the file is marked modified.
    if (m_list.SelectedCount() == 1) {
        if (TCard* c = m_list.GetCurrentCard()) c->setIconID(anIconId);
    } else {
        const std::vector<TCard*> cards = SelectedCards();
        if (cards.empty()) return;
        for (auto it = cards.rbegin(); it != cards.rend(); ++it) (*it)->setIconID(anIconId);
    }
    // Only the pictures changed, so a repaint is enough; without a rebuild, selection and scroll
    // position stay.
    m_list.View()->viewport()->update();
    m_open.SetModified(true);
}

void CardCommands::ApplyIcon()
{
    const int entry = m_picker->currentRow();
    // The reverse of SelectIconEntry: entry 6 gives id 5, and entry 0 gives -1, which removes the
    // icon. The row is -1 when the picker has no current entry.
    if (entry >= 0) SetIcon(entry - 1);
}

void CardCommands::SetDefaultIcon()
{
    const int entry = m_picker->currentRow();
    if (entry < 0) return;
    // Same mapping as in ApplyIcon, so entry 0 stores -1. The option keeps the choice and the
    // model gets it at once; no card is written and the file is not marked modified.
    m_options.DefaultCardIcon = entry - 1;
    m_list.Model()->setDefaultIcon(m_options.DefaultCardIcon);
    m_list.UpdateList();
}

// ---- properties

void CardCommands::CardProperties()
{
    const int rows = m_list.SelectedCount();
    TCard* card = m_list.GetCurrentCard();
    if (!card) return;
    // Pending edits go in first and are done with, so a later write-back does not stamp over
    // the times chosen in the dialog.
    if (m_pane.UpdateCurrentCard()) m_pane.Document().textDocument()->setModified(false);
    const std::optional<CardPropertiesValues> v = m_dialogs.cardProperties(*card, rows);
    // A blank title matters only with one row, since the title is not applied to several.
    if (!v || (rows == 1 && v->title.trimmed().isEmpty())) return;
    if (rows == 1) {
        // A new title is a rename: links to the card may follow it.
        if (m_links && v->title != card->Title() && !m_links->RenameCard(*card, v->title)) return;
        // Comes after the link rename: once the new title is written, the comparison above could
        // no longer see a change.
        ApplyCardProperties(*card, *v, true);
    } else {
        // The pickers show the first card's times: only a time the user changed goes to every
        // card, so locking several cards does not give them all the first one's stamps.
        const bool created = v->createdAt != card->CreatedAt();
        // Both comparisons are made before the loop, because the loop can overwrite this card's
        // stamps too. If only the creation time was changed, each card gets that stamp and no
        // modification stamp is set here.
        const bool modified = v->modifiedAt != card->ModifiedAt();
        const std::vector<TCard*> cards = SelectedCards();
        // The locked flag has no such test: each selected card takes the dialog's value, changed
        // or not.
        for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
            if (created) (*it)->setCreatedAt(v->createdAt);
            if (modified) (*it)->setModifiedAt(v->modifiedAt);
            (*it)->setLocked(v->locked);
        }
    }
    m_list.UpdateList();
    if (rows == 1) m_list.GotoCard(card);
    m_open.SetModified(true);
}

// ---- read-only mode

QString CardCommands::LockWarningText()
{
    return QStringLiteral(
        "Cards will be locked - read only.\nYou will not be able to modify them until "
        "unlock:\nUncheck Lock button (or press F11).");
}

void CardCommands::ReadOnlyModeChanged(bool on)
{
    // Recorded when switching on and off alike, while the warning belongs to switching on. Its
    // answer becomes the option, so once that is true the dialog is skipped.
    m_options.ac_File_Lock__checked = on;
    // The pane follows the toggle (editor, commands); the warning comes after.
    if (on && !m_options.DontShowAgain_Lock) m_options.DontShowAgain_Lock = m_dialogs.lockWarning(LockWarningText());
}

}  // namespace qdx
