#include "mainwindow/import/ImportArea.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "exchange/ClipboardFile.h"
#include "exchange/MarkdownFolder.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListModel.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/FileWorkflow.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "mainwindow/widgets/WaitCursor.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTabBar>

#include <optional>

namespace qdx {

namespace {

// Screen updates of a widget off for a scope, on again on every way out.
class UpdatesOff {
public:
    explicit UpdatesOff(QWidget* w) : m_w(w) { m_w->setUpdatesEnabled(false); }
    ~UpdatesOff() { m_w->setUpdatesEnabled(true); }
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget* m_w;
};

}  // namespace

ImportArea::ImportArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list, CardPane& pane,
                       GroupTabArea& groups, FileWorkflow& files, const QString& clipboardFile)
    : QObject(&window), m_window(window), m_dialogs(dialogs), m_open(open), m_file(open.File()), m_list(list),
      m_pane(pane), m_groups(groups), m_files(files), m_clipboardFile(clipboardFile)
{
    setObjectName(QStringLiteral("ImportArea"));
    QAction* import = Action(&m_window, QStringLiteral("ac_File_Import"));
    import->setEnabled(true);
    connect(import, &QAction::triggered, this, &ImportArea::ImportCommand);
    connect(Action(&m_window, QStringLiteral("ac_Card_Paste")), &QAction::triggered, this, &ImportArea::PasteCommand);
    QAction* folder = Action(&m_window, QStringLiteral("ac_File_ImportFolder"));
    folder->setEnabled(true);
    folder->setStatusTip(QStringLiteral("Import a folder of Markdown notes"));
    connect(folder, &QAction::triggered, this, &ImportArea::ImportFolderCommand);

    UpdatePasteAction();
    // Another running copy may have written or removed the clipboard file meanwhile.
    m_window.installEventFilter(this);
}

ImportArea::~ImportArea() = default;

bool ImportArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &m_window && e->type() == QEvent::WindowActivate) UpdatePasteAction();
    return QObject::eventFilter(watched, e);
}

void ImportArea::UpdatePasteAction()
{
    Action(&m_window, QStringLiteral("ac_Card_Paste"))->setEnabled(ClipboardFile(m_clipboardFile).hasContent());
}

void ImportArea::ImportCommand()
{
    const auto choice = prompt().chooseOpenFile(
        {.caption = QStringLiteral("Import"), .folder = m_files.DialogFolder(), .filters = ImportDialogFilter()});
    if (!choice || choice->path.isEmpty()) return;
    bool merged = false;
    {
        const WaitCursor wait;
        // The file types count from 1, in the order of the dialog's filters.
        merged = Import(choice->path, ImportTypeOfFilter(choice->filterIndex));
    }
    // One word at the end, so skipped and renamed duplicates are not a surprise later.
    if (merged) ShowInfo(ImportSummary(QFileInfo(choice->path).fileName(), m_counts));
}

void ImportArea::ImportFolderCommand()
{
    FolderDialogSetup setup;
    setup.folder = m_files.DialogFolder();
    setup.help = [this] { Q_EMIT helpTopicRequested(QStringLiteral("markdown_folders")); };
    const auto chosen = m_dialogs.markdownFolder(setup);
    if (!chosen || chosen->folder.isEmpty()) return;
    if (ImportFolder(chosen->folder)) ShowInfo(ImportSummary(QFileInfo(chosen->folder).fileName(), m_counts));
}

bool ImportArea::ImportFolder(const QString& folder)
{
    m_counts = {};
    if (m_importing) return false;
    const QScopedValueRollback busy(m_importing, true);
    if (!IsMarkdownFolder(folder)) {
        ShowWarning(QStringLiteral("folder %1 holds no Markdown (.md) files").arg(folder));
        return false;
    }
    tCardFile scratch;
    MdFolderResult read;
    m_dialogs.withProgress(QStringLiteral("Importing notes"),
                           [&](const ProgressReport& report) { read = ReadMarkdownFolder(scratch, folder, report); });
    // Cancelled or failed: nothing of what was read comes in.
    if (read.cancelled) return false;
    if (!read) {
        ShowError(read.message);
        return false;
    }
    if (!read.problems.isEmpty()) {
        constexpr int kNamed = 20;
        QString text = QStringLiteral("Some notes of %1 could not be taken as they are:\n").arg(folder);
        text += read.problems.mid(0, kNamed).join(u'\n');
        if (read.problems.size() > kNamed) text += QStringLiteral("\nand %1 more").arg(read.problems.size() - kNamed);
        ShowWarning(text);
    }
    return Merge(scratch);
}

QString ImportSummary(const QString& fileName, const ImportCounts& counts)
{
    QString text = QStringLiteral(
                       "Import from \"%1\" finished: %2 %3 imported (%4 added, %5 replaced), %6 skipped, "
                       "%7 renamed.")
                       .arg(fileName)
                       .arg(counts.imported)
                       .arg(counts.imported == 1 ? QStringLiteral("card") : QStringLiteral("cards"))
                       .arg(counts.imported - counts.replaced)
                       .arg(counts.replaced)
                       .arg(counts.skipped)
                       .arg(counts.renamed);
    if (counts.titlesCut == 1)
        text +=
            QStringLiteral(" 1 title was cut to %1 characters; its whole text is in the card.").arg(kMaxTitleLength);
    else if (counts.titlesCut > 1)
        text += QStringLiteral(" %1 titles were cut to %2 characters; the whole text of each is in its card.")
                    .arg(counts.titlesCut)
                    .arg(kMaxTitleLength);
    return text;
}

void ImportArea::PasteCommand()
{
    UpdatePasteAction();
    m_counts = {};
    if (m_importing) return;
    const QScopedValueRollback busy(m_importing, true);
    // A clipboard that is empty or gone pastes nothing.
    tCardFile scratch;
    ClipboardFile clip(m_clipboardFile);
    if (!clip.read(scratch)) {
        if (!clip.errorString().isEmpty()) ShowError(clip.errorString());
        return;
    }
    Merge(scratch);
}

bool ImportArea::Import(const QString& path, ImportType fileType)
{
    m_counts = {};
    // The progress window lets events run: a second import meanwhile would merge into a file
    // that is half-way through the first.
    if (m_importing) return false;
    if (!QFileInfo(path).isFile()) return false;
    const QScopedValueRollback busy(m_importing, true);
    tCardFile scratch;
    {
        const WaitCursor wait;
        // Nothing read (no loader for the kind, or the loader gave up): the open file stays as
        // it was; the loader has said why.
        if (!LoadForImport(scratch, path, fileType, m_dialogs.textImportWizard())) return false;
    }
    return Merge(scratch);
}

bool ImportArea::MergeCards(tCardFile& scratch)
{
    m_counts = {};
    if (m_importing) return false;
    const QScopedValueRollback busy(m_importing, true);
    return Merge(scratch);
}

bool ImportArea::Merge(tCardFile& scratch)
{
    const WaitCursor wait;
    CardListArea& list = m_list;
    const bool hadCards = m_file.Cards().CardsCount() > 0;
    const GroupFilter tab = list.CurrentGroupFilter();
    tCardGroup* currentGroup = tab.kind == GroupFilter::Kind::Group ? const_cast<tCardGroup*>(tab.group) : nullptr;

    const TCard* shown = m_pane.CurrentCard();
    const QString shownUid = shown ? shown->UID() : QString();
    // Pending edits go into their card first: they count for "Keep most recent", and a card
    // the merge overwrites must not be written to after it is gone. The editor and the list
    // let go of every card: the merge may delete cards, and the progress window lets the list
    // repaint meanwhile.
    m_open.BeginCardChange(OpenCardFile::Edits::Keep);
    std::optional<UpdatesOff> editorQuiet(m_pane.Editor());

    // Behind the Duplicated cards dialog the list and the editor show the file as it stands,
    // with the card the duplicate clashes with, and let go of the cards again for the merge.
    const DuplicateAsker ask = m_dialogs.duplicatesAsker();
    const DuplicateAsker askInSight = [&](DuplicateChoice& choice) {
        editorQuiet.reset();
        m_open.EndCardChange();
        list.GotoCard(FirstCardTitled(choice.title));
        ask(choice);
        m_open.BeginCardChange(OpenCardFile::Edits::Keep);
        editorQuiet.emplace(m_pane.Editor());
    };
    {
        CardMerger merger(m_file, askInSight, currentGroup);
        merger.Merge(scratch);
        m_counts = {merger.ImportedCount(), merger.SkippedCount(), merger.RenamedCount(), merger.ReplacedCount(),
                    merger.TitlesCutCount()};
    }

    m_groups.AddTabsFromCardfileGroups();
    // To the "all" tab before selecting, so the imported cards are all in the list; going
    // there rebuilds it.
    m_groups.GoToAllGroups();
    m_open.EndCardChange();
    Q_EMIT cardsImported();
    if (!hadCards) {
        list.GoToFirstCard();
    } else if (!SelectMarkedCards()) {
        // Nothing imported (or nothing of it in the list): back to the card that was shown.
        list.GotoCard(m_file.Cards().GetCardbyUID(shownUid));
    }
    m_open.SetModified(true);
    return true;
}

const TCard* ImportArea::FirstCardTitled(const QString& title) const
{
    for (int i = 0; i < m_file.Cards().CardsCount(); ++i)
        if (m_file.Cards().GetCard(i)->Title() == title) return m_file.Cards().GetCard(i);
    return nullptr;
}

bool ImportArea::SelectMarkedCards()
{
    CardListArea& list = m_list;
    const int first = list.SelectMarkedCards(true);
    // Marks on cards the filter hides go too, so no later command selects them by surprise.
    for (int i = 0; i < m_file.Cards().CardsCount(); ++i) m_file.Cards().GetCard(i)->UnmarkForSelection();
    if (first < 0) return false;
    // The editor shows the first imported card.
    const QModelIndex row = list.Model()->index(first);
    list.View()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    list.View()->scrollTo(row);
    m_pane.ShowCard(list.GetCurrentCard());
    return true;
}

}  // namespace qdx
