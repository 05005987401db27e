/*
 * Takes notes written by other programs into the open card file: the menu action opens a dialog,
 * the kind and path accepted there go to the reader, and the reader fills a scratch card file that
 * ImportArea then merges. The merge starts only after the read has ended without cancel or error,
 * so a read broken off half way adds none of its cards.
 */
#include "mainwindow/import/NotesImportArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/import/ImportArea.h"
#include "mainwindow/import/Tf_ImportNotes.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace qdx {

NotesImportArea::NotesImportArea(QWidget& window, ImportArea& import)
    : QObject(&window), m_window(window), m_import(import)
{
    setObjectName(QStringLiteral("NotesImportArea"));
    QAction* action = Action(&m_window, QStringLiteral("ac_File_ImportNotes"));
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, &NotesImportArea::ImportNotesCommand);
}

void NotesImportArea::ImportNotesCommand()
{
    Tf_ImportNotes dialog(&m_window);
    connect(&dialog, &Tf_ImportNotes::helpRequested, this, &NotesImportArea::helpRequested);
    if (dialog.exec() != QDialog::Accepted) return;
    ImportNotes(dialog.kind(), dialog.path());
}

bool NotesImportArea::ImportNotes(ImportType kind, const QString& path, const ReadProgress& progress)
{
    tCardFile scratch;
    NotesReadResult read;
    if (progress) {
        read = ReadNotes(scratch, path, kind, progress);
    } else {
        QProgressDialog window(QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()),
                               QStringLiteral("Cancel"), 0, 1000, &m_window);
        window.setWindowTitle(QStringLiteral("Importing notes"));
        window.setObjectName(QStringLiteral("ImportNotesProgress"));
        window.setWindowModality(Qt::WindowModal);
        window.setMinimumDuration(300);
        read = ReadNotes(scratch, path, kind, [&window](qint64 done, qint64 total) {
            // Scales progress to the bar's range of 0 to 1000: 512 done of 2048 gives 250. A total
            // of 0 leaves the bar where it is, which also avoids dividing by zero.
            if (total > 0) window.setValue(int(std::min<qint64>(1000, done * 1000 / total)));
            // The reader calls back from inside its own loop, so a click on Cancel is delivered
            // here, before wasCanceled is asked.
            QApplication::processEvents();
            return !window.wasCanceled();
        });
    }
    if (read.cancelled) {
        ShowInfo(QStringLiteral("Import cancelled: nothing was imported."));
        return false;
    }
    if (!read) {
        ShowError(read.message);
        return false;
    }
    // Warnings do not stop the import; what was read is still merged.
    if (!read.warnings.isEmpty()) ShowWarning(NotesWarningText(path, read));
    if (!m_import.MergeCards(scratch)) return false;
    ShowInfo(ImportSummary(QFileInfo(path).fileName(), m_import.LastCounts()));
    return true;
}

}  // namespace qdx
