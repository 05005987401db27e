#include "mainwindow/search/FindReplace.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/editor/EditorCommands.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/navigation/Navigation.h"
#include "mainwindow/widgets/DialogButtons.h"
#include "richtext/CardSearch.h"
#include "richtext/RichDocument.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qdx {

// ---------------------------------------------------------------- the dialog

FindReplaceDialog::FindReplaceDialog(bool replace, QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(replace ? QStringLiteral("dlg_Replace") : QStringLiteral("dlg_Find"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);
    auto* form = new QFormLayout;
    m_what = new QLineEdit(this);
    m_what->setObjectName(QStringLiteral("e_FindText"));
    form->addRow(QStringLiteral("Fi&nd what:"), m_what);
    if (replace) {
        m_with = new QLineEdit(this);
        m_with->setObjectName(QStringLiteral("e_ReplaceText"));
        form->addRow(QStringLiteral("Re&place with:"), m_with);
    }
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("chb_MatchCase"));
    m_wholeWords = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_wholeWords->setObjectName(QStringLiteral("chb_WholeWord"));
    form->addRow(m_matchCase);
    form->addRow(m_wholeWords);

    // The search always runs down the list, so there is no direction to choose.
    auto* buttons = new QVBoxLayout;
    QPushButton* next = NamedButton("b_FindNext", QStringLiteral("&Find Next"), this);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    buttons->addWidget(next);
    if (replace) {
        QPushButton* one = NamedButton("b_Replace", QStringLiteral("&Replace"), this);
        QPushButton* all = NamedButton("b_ReplaceAll", QStringLiteral("Replace &All"), this);
        connect(one, &QPushButton::clicked, this, &FindReplaceDialog::replace);
        connect(all, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
        buttons->addWidget(one);
        buttons->addWidget(all);
    }
    QPushButton* cancel = NamedButton("b_Cancel", QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->addLayout(form, 1);
    row->addLayout(buttons);
    setFixedSize(sizeHint());
    // The dialog is a window of its own, out of reach of the main window's F1.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &FindReplaceDialog::helpRequested);
}

QString FindReplaceDialog::text() const { return m_what->text(); }
QString FindReplaceDialog::replacement() const { return m_with ? m_with->text() : QString(); }
bool FindReplaceDialog::matchCase() const { return m_matchCase->isChecked(); }
bool FindReplaceDialog::wholeWords() const { return m_wholeWords->isChecked(); }

// ---------------------------------------------------------------- walking the cards

// The bodies and stamps of the cards Replace All changed, as they were before.
struct FindReplaceArea::Snapshot {
    // One changed card. It is named by uid, not by pointer, so undo can look it up again and pass
    // over one that is not found. The content element is created by the store beside it and holds
    // only copied children.
    struct Card {
        QString uid;
        QString modified;
        XmlElement* content;
    };
    XmlDocument store;
    std::vector<Card> cards;
};

// The arguments are kept as references, so they must outlive this object, whose parent is the
// window.
FindReplaceArea::FindReplaceArea(QWidget& window, OpenCardFile& open, tOptions& options, CardListArea& list,
                                 CardPane& pane, Navigation& nav)
    : QObject(&window), m_window(window), m_open(open), m_options(options), m_list(list), m_pane(pane), m_nav(nav)
{
    const auto on = [this](const char* name, auto slot) {
        QAction* a = Action(&m_window, QString::fromLatin1(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    on("ac_Edit_Find", [this] { OpenFind(); });
    on("ac_Edit_Replace", [this] { OpenReplace(); });
    on("ac_Edit_FindNext", [this] {
        // Repeats the last search even when its dialog is closed. If that was the Replace dialog,
        // the second argument is true and locked cards are passed over.
        if (m_lastUsed && !m_lastUsed->text().isEmpty()) FindNext(*m_lastUsed, m_lastUsed == m_replace);
        else OpenFind();
    });

    EditorCommands& editor = m_pane.Commands();
    editor.OuterUndo = [this] { return UndoReplaceAll(); };
    editor.OuterUndoAvailable = [this] { return CanUndoReplaceAll(); };
    // Undo takes back Replace All only right after it: an edit of any card ends that.
    connect(m_pane.Document().textDocument(), &QTextDocument::undoCommandAdded, this, &FindReplaceArea::DropUndo);
    // The kept bodies match the cards as Replace All left them; restoring them after other changes
    // would overwrite newer content.
    connect(&m_open, &OpenCardFile::aboutToChangeCards, this, &FindReplaceArea::DropUndo);
    connect(&m_open, &OpenCardFile::fileReplaced, this, &FindReplaceArea::DropUndo);
}

// Defined here because unique_ptr needs the complete Snapshot to delete it, and the header only
// declares that type.
FindReplaceArea::~FindReplaceArea() = default;

FindReplaceDialog* FindReplaceArea::Dialog(bool replace)
{
    // A reference to the member pointer, so a new dialog is stored in m_find or m_replace and
    // later calls return it without connecting its signals twice.
    FindReplaceDialog*& d = replace ? m_replace : m_find;
    if (!d) {
        d = new FindReplaceDialog(replace, &m_window);
        FindReplaceDialog* self = d;
        connect(d, &FindReplaceDialog::helpRequested, this, [this] { Q_EMIT helpRequested(QStringLiteral("search")); });
        connect(d, &FindReplaceDialog::findNext, this, [this, self, replace] {
            m_complete = false;
            FindNext(*self, replace);
        });
        if (replace) {
            connect(d, &FindReplaceDialog::replace, this, &FindReplaceArea::Replace);
            connect(d, &FindReplaceDialog::replaceAll, this, &FindReplaceArea::ReplaceAll);
        }
    }
    return d;
}

void FindReplaceArea::OpenFind() { Open(false); }
void FindReplaceArea::OpenReplace() { Open(true); }

// Starts from the top of the first card, so that the next search covers the whole list. The search
// text ends up selected, ready to be typed over.
void FindReplaceArea::Open(bool replace)
{
    FindReplaceDialog* d = Dialog(replace);
    m_lastUsed = d;
    m_complete = false;
    m_nav.GoToFirstCard();
    m_pane.GoToCardTop();
    const QTextCursor c = m_pane.Editor()->textCursor();
    if (c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator))
        d->textBox()->setText(c.selectedText());
    d->show();
    d->raise();
    d->activateWindow();
    d->textBox()->setFocus();
    d->textBox()->selectAll();
}

// Searches from the editor's caret and turns the match into the editor's selection, which is where
// the next call starts from. Without a match the selection is left alone.
bool FindReplaceArea::FindInShownCard(const FindReplaceDialog& d)
{
    RichDocument& doc = m_pane.Document();
    doc.cursor() = m_pane.Editor()->textCursor();
    SearchOptions o;
    o.matchCase = d.matchCase();
    o.wholeWords = d.wholeWords();
    const SearchResult r = doc.find(d.text(), o);
    if (!r.found) return false;
    QTextCursor c = m_pane.Editor()->textCursor();
    c.setPosition(r.start);
    c.setPosition(r.end, QTextCursor::KeepAnchor);
    m_pane.Editor()->setTextCursor(c);
    return true;
}

bool FindReplaceArea::FindNext(const FindReplaceDialog& d, bool forReplace)
{
    m_lastUsed = const_cast<FindReplaceDialog*>(&d);
    if (d.text().isEmpty()) return false;
    TCard* current = m_pane.CurrentCard();
    if (current && !(forReplace && current->Locked()) && FindInShownCard(d)) return true;

    // Replace passes over locked cards; the user hears of those that hold the text.
    int lockedSkipped = 0;
    const auto holdsText = [&d](const TCard* card) {
        return FindInBody(SearchableBodyText(card->XMLtag()), d.text(), 0, d.matchCase(), d.wholeWords()).found();
    };
    const auto tellSkipped = [this, &lockedSkipped] {
        auto* main = qobject_cast<QMainWindow*>(&m_window);
        if (!main || lockedSkipped == 0) return;
        main->statusBar()->showMessage(
            lockedSkipped == 1 ? QStringLiteral("Skipped 1 locked card that holds the text")
                               : QStringLiteral("Skipped %1 locked cards that hold the text").arg(lockedSkipped),
            10000);
    };
    if (current && forReplace && current->Locked() && holdsText(current)) ++lockedSkipped;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cards after the shown one are tested straight from their XML (the same answers as
    // the editor's search) and only the one with a match is shown.
    const DisplayedList& shown = m_list.Displayed();
    for (int row = current ? shown.IndexOf(current) + 1 : 0; row < shown.Count(); ++row) {
        const TCard* card = shown.Card(row);
        if (!holdsText(card)) continue;
        if (forReplace && card->Locked()) {
            ++lockedSkipped;
            continue;
        }
        m_nav.GotoCardInd(row);
        m_pane.GoToCardTop();
        const bool found = FindInShownCard(d);
        QApplication::restoreOverrideCursor();
        if (found) {
            tellSkipped();
            return true;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    tellSkipped();
    Complete();
    return false;
}

void FindReplaceArea::Complete(const QString& details)
{
    m_complete = true;
    ShowInfo(QStringLiteral("Complete"), details.isEmpty()
                                             ? QStringLiteral("Search complete")
                                             : QStringLiteral("Search complete") + QStringLiteral("\n\n") + details);
    m_nav.GoToFirstCard();
    m_pane.GoToCardTop();
}

bool FindReplaceArea::ReadOnlyMode() const { return m_options.ac_File_Lock__checked; }

// Finds the next match and replaces it in the editor in one call. Passing true to FindNext keeps
// the match out of locked cards.
bool FindReplaceArea::Replace()
{
    FindReplaceDialog* d = Dialog(true);
    m_complete = false;
    if (ReadOnlyMode()) return false;
    if (!FindNext(*d, true)) return false;
    QTextCursor c = m_pane.Editor()->textCursor();
    QTextCursor first(c.document());
    // charFormat() describes the character before the cursor. For a match at 10 to 14 the cursor
    // goes to 11, giving the format of the match's first character.
    first.setPosition(c.selectionStart() + 1);
    c.insertText(d->replacement(), first.charFormat());
    m_pane.Editor()->setTextCursor(c);
    return true;
}

void FindReplaceArea::ReplaceAll()
{
    FindReplaceDialog* d = Dialog(true);
    m_lastUsed = d;
    m_complete = false;
    if (d->text().isEmpty() || ReadOnlyMode()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SearchOptions o;
    o.matchCase = d->matchCase();
    o.wholeWords = d->wholeWords();

    // From the caret of the shown card on; the editor's edits go into the card first.
    TCard* current = m_pane.CurrentCard();
    // Uses the start of the selection, so a match that is already selected is replaced too.
    const int caret = m_pane.Editor()->textCursor().selectionStart();
    m_pane.UpdateCurrentCard();
    m_pane.Document().textDocument()->setModified(false);
    const DisplayedList& shown = m_list.Displayed();
    auto snapshot = std::make_unique<Snapshot>();
    QStringList changed;
    int replaced = 0, locked = 0;
    RichDocument& buffer = m_pane.Buffer();
    // Rows above the shown card are left alone; max() turns a negative index into row 0.
    for (int row = current ? std::max(0, shown.IndexOf(current)) : 0; row < shown.Count(); ++row) {
        TCard* card = shown.Card(row);
        XmlElement* tag = card->XMLtag();
        if (!tag || !FindInBody(SearchableBodyText(tag), d->text(), 0, o.matchCase, o.wholeWords).found()) continue;
        // Tested after the search, so only locked cards that contain the text are counted in the
        // message.
        if (card->Locked()) {
            ++locked;
            continue;
        }
        buffer.loadFromCard(tag);
        // Only the shown card starts at the caret. With the caret at 40 and matches at 10 and 55,
        // only the one at 55 is replaced. If all its matches lie above the caret, n is 0 and the
        // card stays untouched.
        const int n = buffer.replaceAll(d->text(), d->replacement(), o, card == current ? caret : 0);
        if (n == 0) continue;
        // The old body and time stamp must be saved before the card is cleared and stamped anew
        // below.
        XmlElement* keep = snapshot->store.createElement("card");
        keep->copyChildrenFrom(*tag);
        snapshot->cards.push_back({card->UID(), card->ModifiedAt(), keep});
        tag->clearChildren();
        buffer.saveToCard(tag);
        card->CleanUp();
        card->SetModifiedNow();
        changed << card->Title();
        replaced += n;
    }
    buffer.clear();
    if (!changed.isEmpty()) {
        m_open.SetModified(true);
        m_list.UpdateList();
        // The card's XML changed behind the editor, so it is reloaded, but only if updating the
        // list has not switched cards.
        if (current && m_pane.CurrentCard() == current) m_pane.ShowCard(current);
    }
    QApplication::restoreOverrideCursor();

    const auto count = [](int n, const char* one, const char* many) -> QString {
        return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
    };
    // Reads, for example, "3 replacements in 2 cards:" followed by the card titles, one to a line.
    QString details = changed.isEmpty() ? QStringLiteral("Nothing was replaced.")
                                        : count(replaced, "replacement", "replacements") + QStringLiteral(" in ") +
                                              count(int(changed.size()), "card", "cards") + QStringLiteral(":\n") +
                                              changed.join(QLatin1Char('\n'));
    if (locked > 0)
        details += QStringLiteral("\n\n") + count(locked, "locked card was", "locked cards were") +
                   QStringLiteral(" skipped.");
    Complete(details);
    // Showing the first card reloaded it; only now can an edit end the undo.
    m_undo = changed.isEmpty() ? nullptr : std::move(snapshot);
    m_pane.Commands().UpdateEnabled();
}

bool FindReplaceArea::UndoReplaceAll()
{
    if (!m_undo) return false;
    // Taking the snapshot out first leaves m_undo empty, so a DropUndo set off by the reload below
    // cannot destroy it while it is in use.
    const std::unique_ptr<Snapshot> s = std::move(m_undo);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TCard* current = m_pane.CurrentCard();
    bool reshow = false;
    for (const Snapshot::Card& saved : s->cards) {
        TCard* card = m_open.File().Cards().GetCardbyUID(saved.uid);
        if (!card || !card->XMLtag()) continue;
        card->XMLtag()->clearChildren();
        card->XMLtag()->copyChildrenFrom(*saved.content);
        // Puts the old time stamp back, so the card does not look newly edited.
        card->setModifiedAt(saved.modified);
        reshow = reshow || card == current;
    }
    m_open.SetModified(true);
    m_list.UpdateList();
    // The shown card has no edits of its own since, so reloading loses nothing.
    if (reshow && m_pane.CurrentCard() == current) m_pane.ShowCard(current);
    QApplication::restoreOverrideCursor();
    m_pane.Commands().UpdateEnabled();
    return true;
}

// Runs on every undo command the editor's document adds, so it returns at once when nothing is
// kept.
void FindReplaceArea::DropUndo()
{
    if (!m_undo) return;
    m_undo.reset();
    m_pane.Commands().UpdateEnabled();
}

}  // namespace qdx
