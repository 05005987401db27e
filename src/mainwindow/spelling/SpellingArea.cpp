/*
 * Joins one spell checker to the card editor in three ways: live underlining, the step-by-step
 * dialog and the suggestions in the context menu. Checker() prepares the shared checker on first
 * use, and the code here reaches it through that call once it is built. Whatever changes the
 * accepted words restarts the highlighter if there is one, so that marks on words now accepted go
 * away. StartLiveSpelling() is the one place that creates or deletes the highlighter, following
 * the option.
 */
#include "mainwindow/spelling/SpellingArea.h"

#include "core/CardModel.h"
#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/spelling/SpellDialog.h"
#include "mainwindow/spelling/SpellHighlighter.h"
#include "mainwindow/widgets/WaitCursor.h"
#include "settings/tOptions.h"
#include "spelling/SpellChecker.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace qdx {

SpellingArea::SpellingArea(QWidget& window, CardPane& pane, tOptions& options)
    : QObject(&window), m_window(window), m_pane(pane), m_options(options), m_checker(std::make_unique<SpellChecker>())
{
    QAction* spelling = Action(&window, "ac_Tools_Spelling");
    spelling->setToolTip(QStringLiteral("Spell Check"));
    spelling->setStatusTip(QStringLiteral("Spell Check"));
    connect(spelling, &QAction::triggered, this, &SpellingArea::RunSpelling);
    QAction* add = Action(&window, "ac_Tools_AddDictionary");
    add->setEnabled(true);
    connect(add, &QAction::triggered, this, &SpellingArea::AddDictionary);

    // Runs for a null card too, which turns the command off. Live checking is started again for
    // each card shown.
    connect(&pane, &CardPane::cardShown, this, [this](TCard* card) {
        Action(&m_window, "ac_Tools_Spelling")->setEnabled(card != nullptr);
        StartLiveSpelling();
    });
    connect(pane.Editor(), &CardEditor::contextMenuBuilt, this, &SpellingArea::MakeSuggestionsMenu);
    // A card may be on show before the signal is connected, so the first state is read directly.
    spelling->setEnabled(pane.CurrentCard() != nullptr);
}

SpellingArea::~SpellingArea() = default;

SpellDialog* SpellingArea::Dialog() const { return m_dialog; }

SpellChecker& SpellingArea::Checker()
{
    // The flag makes preparation a one-time step until InitRVSpell() clears it. The qdx:: prefix
    // is needed because the member of the same name hides the free function.
    if (!m_prepared) {
        m_prepared = true;
        qdx::InitRVSpell(*m_checker, m_options);
    }
    return *m_checker;
}

void SpellingArea::InitRVSpell()
{
    m_prepared = false;
    Checker();
    if (m_highlighter) m_highlighter->Restart();
    StartLiveSpelling();
}

void SpellingArea::StartLiveSpelling()
{
    if (!m_options.chb_LiveSpellChecking__checked) {
        // Clearing the marks: without a document the highlighter takes its formats away.
        delete m_highlighter;
        // The pointer is raw and other methods test it for null, so it has to be cleared with the
        // delete.
        m_highlighter = nullptr;
        return;
    }
    if (!m_highlighter) {
        m_highlighter = new SpellHighlighter(Checker(), m_pane.Document().textDocument());
        // The highlighter is built without a parent and gets this object as its owner here. Its
        // constructor already starts a full check, so Restart() is needed just for one that
        // exists.
        m_highlighter->setParent(this);
    } else {
        m_highlighter->Restart();
    }
}

void SpellingArea::RunSpelling()
{
    // m_dialog is a QPointer and turns null when the dialog is deleted, so a second command is
    // ignored while one dialog is open.
    if (!m_pane.CurrentCard() || m_dialog) return;
    const WaitCursor wait;
    auto* dlg = new SpellDialog(*m_pane.Editor(), Checker(), &m_window);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dlg;
    connect(dlg, &SpellDialog::wordsAccepted, this, [this] {
        if (m_highlighter) m_highlighter->Restart();
    });
    connect(dlg, &QDialog::finished, this, [this] { StartLiveSpelling(); });
    // Start() runs before open(), so a card without errors gets the message and no empty dialog.
    // finished() isn't emitted on this path, hence the direct delete and the direct call to
    // StartLiveSpelling().
    if (!dlg->Start()) {
        delete dlg;
        ShowInfo(QStringLiteral("The spelling check is complete."));
        StartLiveSpelling();
        return;
    }
    dlg->open();
}

void SpellingArea::AddDictionary()
{
    const WaitCursor wait;
    FileRequest request;
    request.caption = QStringLiteral("Add Dictionary");
    request.filters = QStringLiteral("Dictionaries (*.dic)");
    request.defaultSuffix = QStringLiteral("dic");
    const std::optional<FileChoice> chosen = prompt().chooseOpenFile(request);
    if (!chosen) return;
    const QFileInfo dic(chosen->path);
    const QString folder = m_options.GetDictionariesFolder(true);
    const auto copy = [](const QString& from, const QString& to) {
        QFile in(from);
        return in.open(QIODevice::ReadOnly) && WriteFileSafely(to, in.readAll()).ok();
    };
    if (!copy(dic.filePath(), QDir(folder).filePath(dic.fileName()))) return;
    // The companion file shares the name up to the last dot: "en.v2.dic" goes with "en.v2.aff". It
    // is optional, so its copy may fail, whereas a failed copy of the .dic ends the method without
    // the signal.
    const QString aff = dic.completeBaseName() + QStringLiteral(".aff");
    (void)copy(dic.dir().filePath(aff), QDir(folder).filePath(aff));
    Q_EMIT dictionariesChanged();
}

void SpellingArea::MakeSuggestionsMenu(QMenu* menu, const QPoint& viewportPos)
{
    if (!m_options.chb_LiveSpellChecking__checked || !m_highlighter || !m_pane.CurrentCard()) return;
    CardEditor* editor = m_pane.Editor();
    int start = 0, length = 0;
    // MisspelledAt() accepts the position just behind a word as well, so a click at its right edge
    // still finds it.
    if (!m_highlighter->MisspelledAt(editor->cursorForPosition(viewportPos).position(), &start, &length)) return;
    QTextCursor word(editor->document());
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    editor->setTextCursor(word);
    const QString misspelled = word.selectedText();

    menu->addSeparator();
    const QStringList suggestions = Checker().suggest(misspelled);
    if (suggestions.isEmpty()) menu->addAction(QStringLiteral("(No Spelling Suggestions)"))->setEnabled(false);
    const bool editable = !editor->isReadOnly();
    for (const QString& s : suggestions) {
        // "&" in a caption marks a key; the word itself keeps it.
        QAction* a = menu->addAction(QString(s).replace(u'&', QStringLiteral("&&")));
        a->setEnabled(editable);
        // The range and the suggestion are captured by value because the action fires after this
        // method has returned. insertText() replaces the selected range in one edit.
        connect(a, &QAction::triggered, this, [this, start, length, s] {
            QTextCursor c(m_pane.Editor()->document());
            c.setPosition(start);
            c.setPosition(start + length, QTextCursor::KeepAnchor);
            c.insertText(s);
        });
    }
    menu->addSeparator();
    QAction* add = menu->addAction(QStringLiteral("Add to Dictionary"));
    connect(add, &QAction::triggered, this, [this, misspelled] {
        SpellChecker& checker = Checker();
        checker.addCustomWord(misspelled);
        // The recheck doesn't wait for the save, so a failed save just adds an error message.
        if (m_highlighter) m_highlighter->Restart();
        if (const IoResult r = checker.saveCustomDictionary(); !r.ok()) ShowError(r.message);
    });
}

void SpellingArea::UpdateCustomDictionaryFromMSOffice()
{
    const QString office = m_options.Locations().AppDataFolder + QStringLiteral("/Microsoft/UProof/CUSTOM.DIC");
    SpellChecker& checker = Checker();
    // A false result ends the method before the recheck and the save, so our own dictionary file
    // isn't written.
    if (!checker.MergeCustomDictionaries(office)) {
        ShowError(QStringLiteral("Microsoft Office Custom Dictionary file not found"));
        return;
    }
    if (m_highlighter) m_highlighter->Restart();
    if (const IoResult r = checker.saveCustomDictionary(); !r.ok()) {
        ShowError(r.message);
        return;
    }
    ShowInfo(QStringLiteral("Microsoft Office Custom Dictionary added"));
}

}  // namespace qdx
