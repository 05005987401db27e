/*
 * Runs the application's modal dialogs over one window and hands back what the user chose. The
 * usual path is to build the dialog on the stack, fill it, run it, and return an empty optional on
 * cancel, so a caller can tell a cancel from a chosen value. Editors that change their argument in
 * place get a copy of the current values, which leaves the caller's own untouched. Printing and
 * withProgress instead keep a window-modal progress box up during long work, and report its Cancel
 * button through the return value of a callback.
 */
#include "mainwindow/window/QtDialogs.h"
#include "mainwindow/base/HelpTopic.h"

#include "mainwindow/commands/Tf_Rename.h"
#include "mainwindow/editor/BackgroundDialog.h"
#include "mainwindow/editor/FindInCardDialog.h"
#include "mainwindow/editor/HyperlinkDialog.h"
#include "mainwindow/editor/ParagraphDialog.h"
#include "mainwindow/editor/SymbolDialog.h"
#include "mainwindow/export/PrintPages.h"
#include "mainwindow/export/Tf_Export.h"
#include "mainwindow/export/Tf_Export_csv.h"
#include "mainwindow/export/Tf_MarkdownFolder.h"
#include "mainwindow/import/Tdlg_Merge.h"
#include "mainwindow/import/Tf_Import_txt.h"
#include "mainwindow/tables/TableDialogs.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTextDocument>

namespace qdx {

std::optional<DuplicateRequest> QtDialogs::duplicateCard(const QString& currentTitle, int selectedRows)
{
    Tf_Duplicate dlg(m_window);
    dlg.prepare(currentTitle, selectedRows);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    // exec() only hides the dialog, so its input can still be read here, before dlg goes out of
    // scope.
    return dlg.request();
}

std::optional<BatchRenameOptions> QtDialogs::renameCards()
{
    Tf_Rename dlg(m_window);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.options();
}

std::optional<CardPropertiesValues> QtDialogs::cardProperties(const TCard& card, int selectedRows)
{
    Tdlg_Card_Properties dlg(m_window);
    dlg.load(card, selectedRows);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.values();
}

// Shows text with a single OK button. The result is the state of the check box, however the box
// was closed; it doesn't say that the user agreed to something.
bool QtDialogs::lockWarning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, m_window);
    // The message box owns the check box, so dontShow stays valid after exec() and is deleted with
    // box on return.
    auto* dontShow = new QCheckBox(QStringLiteral("Do not show this warning again"), &box);
    box.setCheckBox(dontShow);
    box.exec();
    return dontShow->isChecked();
}

std::optional<GroupPropertiesResult> QtDialogs::groupProperties(const GroupPropertiesSetup& setup)
{
    return Tdlg_Group_Properties::Asker(m_window)(setup);
}

DuplicateAsker QtDialogs::duplicatesAsker() { return MakeDuplicateAsker(m_window); }

TxtWizard QtDialogs::textImportWizard()
{
    // The lambda copies the guarded window pointer and not this, so it may outlive the QtDialogs
    // object. If the window is destroyed first, the copy turns null.
    return [window = m_window](const QString& text, TxtImportSettings& settings) {
        return RunTextImportWizard(window, text, settings);
    };
}

std::optional<QFont> QtDialogs::font(const QFont& current)
{
    bool ok = false;
    const QFont r = QFontDialog::getFont(&ok, current, m_window);
    // On cancel getFont hands back the font it started with, so only ok tells a cancel from
    // picking the same font again.
    return ok ? std::optional<QFont>(r) : std::nullopt;
}

std::optional<QColor> QtDialogs::color(const QColor& current)
{
    // An invalid starting colour is replaced by black. Cancel comes back as an invalid colour, so
    // no separate flag is needed.
    const QColor r = QColorDialog::getColor(current.isValid() ? current : Qt::black, m_window);
    return r.isValid() ? std::optional<QColor>(r) : std::nullopt;
}

std::optional<ParaStyle> QtDialogs::paragraph(const ParaStyle& current, int page)
{
    ParaStyle p = current;
    if (!ParagraphDialog::edit(m_window, p, page)) return std::nullopt;
    return p;
}

std::optional<QString> QtDialogs::symbol() { return SymbolDialog::choose(m_window); }

std::optional<TableSize> QtDialogs::insertTable() { return AskTableSize(m_window); }

std::optional<TableProperties> QtDialogs::tableProperties(const TableProperties& current)
{
    return EditTableProperties(m_window, current);
}

std::optional<HyperlinkValues> QtDialogs::hyperlink(const HyperlinkValues& current)
{
    HyperlinkValues v = current;
    if (!HyperlinkDialog::edit(m_window, v.text, v.target)) return std::nullopt;
    return v;
}

std::optional<int> QtDialogs::pasteFormat(const QStringList& kinds)
{
    bool ok = false;
    const QString k =
        QInputDialog::getItem(m_window, QStringLiteral("Paste Special"), QStringLiteral("As:"), kinds, 0, false, &ok);
    // The result is the position in kinds, not the text: choosing the second entry gives 1. The
    // list is not editable, so the text is one of the entries; with duplicates the first position
    // wins.
    return ok ? std::optional<int>(int(kinds.indexOf(k))) : std::nullopt;
}

std::optional<FindValues> QtDialogs::find(const FindValues& current, bool replace)
{
    FindValues v = current;
    if (!FindInCardDialog::edit(m_window, v.text, v.replacement, v.matchCase, v.wholeWords, replace))
        return std::nullopt;
    return v;
}

std::optional<Background> QtDialogs::background(const Background& current)
{
    Background bg = current;
    if (!RunBackgroundDialog(m_window, bg)) return std::nullopt;
    return bg;
}

std::optional<ExportDialogResult> QtDialogs::exportFile(const ExportDialogSetup& setup)
{
    // Qt takes the filters as one string joined by ";;". The chosen filter is looked up in
    // setup.filters again afterwards, so the result carries its index: the second of three filters
    // gives 1, and -1 would mean no match.
    QFileDialog dialog(m_window, QStringLiteral("Export"), setup.folder, setup.filters.join(QStringLiteral(";;")));
    dialog.setObjectName(QStringLiteral("dlg_Export"));
    SetHelpTopic(&dialog, "export_print");
    dialog.setWindowFlags(DialogFlags());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The name is taken as typed and an existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The extra choices live in this panel. It is made before exec() and read after it, while
    // dialog still exists.
    Tf_Export* panel = Tf_Export::CreateForDialog(&dialog, setup.pageBreaks);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ExportDialogResult{dialog.selectedFiles().first(), int(setup.filters.indexOf(dialog.selectedNameFilter())),
                              panel->Cards(), panel->ListOnly(), panel->PageBreaks()};
}

std::optional<CsvOptions> QtDialogs::exportCsv(const QList<TCard*>& cards, const CsvOptions& initial)
{
    Tf_Export_csv dialog(cards, initial, m_window);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
}

// Lays out and draws document, either on a printer or into a preview. The layout is both input and
// output: it is written back even after a cancel, so a page change made in the dialog is kept.
// With preview, true means that the pages were drawn at least once, not that something went to
// paper.
bool QtDialogs::printDocument(QTextDocument* document, QPageLayout& layout, bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    // Laying out and drawing thousands of pages takes a while: both show their progress and
    // can be cancelled.
    QProgressDialog progress(QStringLiteral("Laying out the pages..."), QStringLiteral("Cancel"), 0, 0, m_window);
    progress.setWindowTitle(preview ? QStringLiteral("Print Preview") : QStringLiteral("Print"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // One complete pass: lay out, then paint. The preview may ask for several passes, so label and
    // range are put back to the start each time; the range 0 to 0 shows a busy bar until the
    // number of parts is known.
    const auto run = [&](QPrinter* target) {
        progress.setLabelText(QStringLiteral("Laying out the pages..."));
        progress.setRange(0, 0);
        progress.setValue(0);
        PrintPages pages(*document, *target);
        // Returning false asks Wait to stop. With 4 parts and 1 done the bar shows 1 of 4; a
        // single part keeps the busy bar. Events are run by hand because otherwise a click on
        // Cancel would not arrive while the value stands still.
        const bool laidOut = pages.Wait([&](int done, int parts) {
            if (parts > 1 && progress.maximum() != parts) progress.setRange(0, parts);
            if (parts > 1) progress.setValue(done);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        // A negative page count marks a failed layout. It is looked at only after a layout that
        // ran to its end, so a cancel doesn't raise this warning.
        if (laidOut && pages.PageCount() < 0) {
            progress.reset();
            QMessageBox::warning(m_window, QStringLiteral("Print"),
                                 QStringLiteral("A card is too long to be laid out in pages."));
            return false;
        }
        // A cancelled layout skips painting and makes done false. Pages count from 0, so page 0 of
        // 12 reads "Page 1 of 12", and the first page switches the range from layout parts to
        // pages.
        const bool done = laidOut && pages.Paint(*target, [&](int page, int count) {
            if (page == 0) progress.setRange(0, count);
            progress.setLabelText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(count));
            progress.setValue(page);
            return !progress.wasCanceled();
        });
        // Besides hiding the box, this clears its cancelled state, so the next preview pass starts
        // afresh.
        progress.reset();
        return done;
    };
    bool printed = false;
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_window);
        SetHelpTopic(&dialog, "export_print");
        // The signal comes again when the preview needs redrawing, and one successful pass is
        // enough to set printed. The rejection is queued so that the dialog closes from its event
        // loop and not in the middle of its own paint request.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
            if (run(p)) printed = true;
            // Cancelled: an empty preview is of no use.
            else QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        });
        dialog.exec();
    } else {
        QPrintDialog dialog(&printer, m_window);
        SetHelpTopic(&dialog, "export_print");
        if (dialog.exec() == QDialog::Accepted) printed = run(&printer);
    }
    layout = printer.pageLayout();
    return printed;
}

std::optional<QPageLayout> QtDialogs::pageSetup(const QPageLayout& current)
{
    // This printer only carries the layout into the dialog and out again; nothing is printed.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(current);
    QPageSetupDialog dialog(&printer, m_window);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return printer.pageLayout();
}

std::optional<FolderDialogResult> QtDialogs::markdownFolder(const FolderDialogSetup& setup)
{
    Tf_MarkdownFolder dialog(setup, m_window);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

// Runs work in the calling thread and returns when it does. After Cancel the callback returns
// false, but work has to check that and stop by itself; the caller of withProgress gets no result
// from here.
void QtDialogs::withProgress(const QString& caption, const std::function<void(const ProgressReport&)>& work)
{
    QProgressDialog progress(caption + QStringLiteral("..."), QStringLiteral("Cancel"), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("dlg_FolderProgress"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Otherwise the box would reset itself on reaching the maximum, although work may go on after
    // reporting 10 of 10.
    progress.setAutoReset(false);
    progress.setValue(0);
    work([&progress](int done, int total) {
        // The total may change during the work and the range follows it. A count beyond it is
        // capped, so 12 of 10 shows 10; a total of 0 keeps the busy bar.
        if (total > 0 && progress.maximum() != total) progress.setRange(0, total);
        // A modal progress window runs the events itself as its value changes.
        if (total > 0) progress.setValue(std::min(done, total));
        else QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}

}  // namespace qdx
