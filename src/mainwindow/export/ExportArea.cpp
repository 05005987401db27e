/*
 * Turns the window's current state into a set of cards and writes it out, either as one file of a
 * chosen format or as a folder of Markdown files. Each command asks for its target in a dialog and
 * passes the answer to a method that does the writing and reports the outcome. For a single file
 * the choices travel through the options, which are filled before the writer's job is put together
 * from them. The two free functions at the top also serve printing.
 */
#include "mainwindow/export/ExportArea.h"

#include "core/UserPrompt.h"
#include "exchange/Export.h"
#include "exchange/MarkdownFolder.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/FileWorkflow.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/widgets/WaitCursor.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTextDocumentFragment>
#include <QWidget>

namespace qdx {

// Takes a snapshot: listed follows the order of the displayed list, and selected leaves out rows
// that yield no card. The file and the cards are held as pointers, so use the result at once and
// do not keep it.
CardSetContext CurrentCardSetContext(OpenCardFile& open, CardListArea& list, CardPane& pane)
{
    CardSetContext c;
    c.file = &open.File();
    c.sortBy = list.Displayed().SortBy();
    for (int i = 0; i < list.Displayed().Count(); ++i) c.listed << list.Displayed().Card(i);
    for (int row : list.SelectedRows())
        if (TCard* card = list.GetCardFromList(row)) c.selected << card;
    c.current = pane.CurrentCard();
    return c;
}

// The buffer is given the editor's style sheet and emptied before the selection is tested, so
// without a selection it ends up empty and does not keep its earlier content.
void CopyRVselectionToBuffer(CardPane& pane, RichDocument& buffer)
{
    const QTextCursor selection = pane.Editor()->textCursor();
    buffer.setStyleSheet(pane.Document().styleSheet());
    buffer.clear();
    if (!selection.hasSelection()) return;
    // The fragment keeps every format with its style numbers, so the buffer's sheet fits.
    QTextCursor at(buffer.textDocument());
    at.insertFragment(selection.selection());
}

ExportArea::ExportArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, tOptions& options,
                       CardListArea& list, CardPane& pane, FileWorkflow& files)
    : QObject(&window), m_window(window), m_dialogs(dialogs), m_open(open), m_options(options), m_list(list),
      m_pane(pane), m_files(files)
{
    setObjectName(QStringLiteral("ExportArea"));
    QAction* exportAction = Action(&m_window, QStringLiteral("ac_File_Export"));
    exportAction->setEnabled(true);
    exportAction->setStatusTip(QStringLiteral("Export"));
    connect(exportAction, &QAction::triggered, this, &ExportArea::ac_File_ExportExecute);
    QAction* folder = Action(&m_window, QStringLiteral("ac_File_ExportFolder"));
    folder->setEnabled(true);
    folder->setStatusTip(QStringLiteral("Export cards as a folder of Markdown files"));
    connect(folder, &QAction::triggered, this, &ExportArea::ExportFolderCommand);
}

void ExportArea::ExportFolderCommand()
{
    FolderDialogSetup setup;
    setup.exporting = true;
    // A folder of its own beside the card files, named after the open file.
    const QFileInfo open(m_open.FileName());
    const QString start = m_files.DialogFolder().isEmpty() ? open.absolutePath() : m_files.DialogFolder();
    // With the dialog folder /home/u/cards and an open file verbs.v2.abc, this proposes
    // /home/u/cards/verbs.v2, since only the last suffix is dropped. An untitled file has no name
    // to offer, so the dialog folder itself is proposed.
    setup.folder = m_open.FileName() == OpenCardFile::Untitled || open.completeBaseName().isEmpty()
                       ? m_files.DialogFolder()
                       : QDir(start).filePath(open.completeBaseName());
    setup.help = [this] { Q_EMIT helpTopicRequested(QStringLiteral("markdown_folders")); };
    const auto chosen = m_dialogs.markdownFolder(setup);
    if (!chosen || chosen->folder.isEmpty()) return;
    ExportFolder(chosen->folder, chosen->cards);
}

bool ExportArea::ExportFolder(const QString& folder, int choice)
{
    // Comes before the card set is built, so that whatever it changes in the current card is part
    // of what gets written.
    m_pane.UpdateCurrentCard();
    const QList<TCard*> cards = CreateCardsFromJoinType(choice, CurrentCardSetContext(m_open, m_list, m_pane));
    MdFolderResult r;
    // The lambda fills r by reference and r is read right below, so the work has to be finished
    // when withProgress returns.
    m_dialogs.withProgress(QStringLiteral("Exporting cards"), [&](const ProgressReport& report) {
        r = WriteMarkdownFolder(cards, &m_open.File(), folder, false, report);
    });
    // Tested before the general failure, so a cancel is reported with its count, such as 40 of 100
    // cards, and not as an error. The folder goes in as the last argument, so a "%1" in its name
    // is not taken for a placeholder.
    if (r.cancelled) {
        ShowInfo(QStringLiteral("Export cancelled: %1 of %2 cards were written to %3.")
                     .arg(r.cards)
                     .arg(r.total)
                     .arg(folder));
        return false;
    }
    if (!r) {
        ShowError(r.message);
        return false;
    }
    ShowInfo(QStringLiteral("%1 %2 written to %3.")
                 .arg(r.cards)
                 .arg(r.cards == 1 ? QStringLiteral("card") : QStringLiteral("cards"), folder));
    return true;
}

void ExportArea::ac_File_ExportExecute()
{
    // The card set and List Only last for one export; the page breaks are remembered.
    m_options.cb_ExportCards__ItemIndex = AllCards;
    m_options.chb_ExportListOnly__Checked = false;
    ExportDialogSetup setup;
    setup.folder = m_files.DialogFolder();
    // Folder formats are left out here and in Export() by the same test, which keeps the dialog's
    // filter index valid there. If the table held file, folder, file, index 1 would mean its third
    // entry. Change both loops together.
    for (const ExportFormat& f : ExportFormats())
        if (!f.folder) setup.filters << f.filter;
    setup.pageBreaks = m_options.chb_export_PageBreaks__checked;
    const auto chosen = m_dialogs.exportFile(setup);
    if (!chosen || chosen->path.isEmpty()) return;
    // Export() takes these three from the options, not as arguments, so they must be stored before
    // the call.
    m_options.cb_ExportCards__ItemIndex = chosen->cards;
    m_options.chb_ExportListOnly__Checked = chosen->listOnly;
    m_options.chb_export_PageBreaks__checked = chosen->pageBreaks;
    Export(chosen->path, chosen->filterIndex);
}

bool ExportArea::Export(const QString& path, int filterIndex)
{
    // The dialog's types are the formats that write a file, in the table's order.
    QList<const ExportFormat*> formats;
    // Pointers into the table are kept beyond the loop, so ExportFormats() has to return a table
    // that outlives this call.
    for (const ExportFormat& f : ExportFormats())
        if (!f.folder) formats << &f;
    if (filterIndex < 0 || filterIndex >= formats.size()) return false;
    const ExportFormat& format = *formats[filterIndex];
    m_pane.UpdateCurrentCard();
    // Paints at once, without waiting for the event loop, which gets no turn while the writer
    // runs.
    m_window.repaint();

    const int choice = m_options.cb_ExportCards__ItemIndex;
    ExportJob job;
    job.cards = CreateCardsFromJoinType(choice, CurrentCardSetContext(m_open, m_list, m_pane));
    job.listOnly = m_options.chb_ExportListOnly__Checked;
    job.pageBreaks = m_options.chb_export_PageBreaks__checked;
    // The job holds a pointer to this local copy, so it must stay in scope until format.write has
    // returned.
    const StyleSheet base = m_pane.Document().styleSheet();
    job.baseSheet = &base;
    job.headerSheet = &m_options.HeaderSheet;
    job.buffer = &m_pane.Buffer();
    job.file = &m_open.File();
    job.xmlDbTemplate = m_options.Locations().GetXmlDbTemplatePath();
    // Set for the selected-text choice alone; the writer supplies the document that the selection
    // is copied into.
    if (choice == SelectedText) job.copySelection = [this](RichDocument& d) { CopyRVselectionToBuffer(m_pane, d); };
    job.page = PageLayoutFor(m_options.RVPrint__LeftMarginMM, m_options.RVPrint__TopMarginMM,
                             m_options.RVPrint__RightMarginMM, m_options.RVPrint__BottomMarginMM);

    // The fields are asked for before the wait cursor appears. Cancelling returns false without a
    // message, as the user already knows. A list-only export skips the question and keeps the
    // job's default CSV options.
    if (format.cliName == QLatin1String("csv") && !job.listOnly) {
        CsvOptions initial;
        initial.singleLine = false;
        const auto csv = m_dialogs.exportCsv(job.cards, initial);
        if (!csv) return false;
        job.csv = *csv;
    }
    IoResult r;
    {
        // The inner block ends the wait cursor's life before any message is shown below, which is
        // why r is declared outside it.
        const WaitCursor wait;
        r = format.write(job, path);
    }
    if (!r) {
        ShowError(r.message);
        return false;
    }
    if (format.cliName == QLatin1String("xmldb")) ShowInfo(QStringLiteral("Database file created"));
    return true;
}

}  // namespace qdx
