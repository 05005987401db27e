/*
 * Finds copies of the open card file that lie beside it and merges those the user accepts. Opening
 * a file or a change in its folder starts a timer, whose timeout runs Check; Check asks about each
 * copy and hands the accepted ones to MergeCopy. Refused copies and copies that could not be read
 * are remembered in memory, so they are not offered again while this object lives.
 */
#include "mainwindow/sync/ConflictCopiesArea.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/UserPrompt.h"
#include "exchange/ConflictCopies.h"
#include "exchange/SyncMerge.h"
#include "mainwindow/files/FileWorkflow.h"
#include "mainwindow/files/OpenCardFile.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace qdx {

namespace {

// The time is part of the key, so a copy rewritten after a refusal gets a new key and is offered
// again, while an untouched one stays declined.
QString declinedKey(const QString& path)
{
    return path + u'\n' + QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
}

}  // namespace

ConflictCopiesArea::ConflictCopiesArea(QWidget& window, OpenCardFile& open, FileWorkflow& files)
    : QObject(&window), m_open(open), m_files(files)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(500);
    connect(&m_settle, &QTimer::timeout, this, &ConflictCopiesArea::Check);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_files, &FileWorkflow::fileOpened, this, [this] {
        Watch();
        // After the opening has finished showing the file.
        m_settle.start(0);
    });
    connect(&m_open, &OpenCardFile::fileNameChanged, this, &ConflictCopiesArea::Watch);
}

void ConflictCopiesArea::Watch()
{
    // removePaths warns about an empty list, hence the test. Dropping the old folder first keeps
    // at most one folder watched; an untitled file leaves none.
    if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
    if (m_open.FileName() == OpenCardFile::Untitled) return;
    m_watcher.addPath(QFileInfo(m_open.FileName()).absolutePath());
}

void ConflictCopiesArea::Check()
{
    // The questions below wait for the user while the folder may change again.
    if (m_checking || m_open.FileName() == OpenCardFile::Untitled || m_files.SaveRunning()) return;
    // The question boxes run an event loop in which the timer can fire again; the flag makes such
    // a nested Check return at once instead of asking twice.
    m_checking = true;
    for (const ConflictCopy& copy : FindConflictCopies(m_open.FileName())) {
        const QString key = declinedKey(copy.path);
        if (m_declined.contains(key)) continue;
        const QString text =
            QStringLiteral(
                "\"%1\" lies beside this file: a copy that a sync program kept when %2 changed the file "
                "too (%3).\rMerge its cards into this file? Cards changed on both sides are kept twice, "
                "in the group \"%4\". The copy is removed once the merged file is saved.")
                .arg(QFileInfo(copy.path).fileName(), copy.host, copy.date.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     kSyncConflictsGroup);
        if (!AskConfirm(text)) {
            m_declined.insert(key);
            continue;
        }
        // False means the copy could not be read. It is then treated like a refusal, or the same
        // error would come up at each later check.
        if (!MergeCopy(copy.path, copy.host, copy.date)) {
            m_declined.insert(key);
            continue;
        }
    }
    m_checking = false;
}

bool ConflictCopiesArea::MergeCopy(const QString& path, const QString& host, const QDateTime& date)
{
    const QString password = m_open.File().Password();
    // The open file's password is offered once without asking, and further requests go to the
    // user. With an empty password tried starts as true, so the first request already asks.
    bool tried = password.isEmpty();
    ReadResult r = ReadCardFile(path, [&]() -> std::optional<QString> {
        if (!tried) {
            tried = true;
            return password;
        }
        return prompt().password(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"),
                                 QFileInfo(path).fileName());
    });
    if (!r.ok()) {
        ShowError(ReadFailureMessage(r, true, false));
        return false;
    }
    tCardFile copy;
    Adopt(copy, std::move(r));

    // The copy has been read completely by now, so a failed read returns before the open file's
    // cards are touched.
    m_open.BeginCardChange(OpenCardFile::Edits::Keep);
    // The base quiddex-cli merge takes: the backup, less what either side lacks; else none.
    tCardFile base;
    if (LoadConflictBase(m_open.FileName(), password, base)) ForgetCardsEitherSideLacks(base, m_open.File(), copy);
    const SyncSummary summary = MergeSync(base, m_open.File(), copy, host, date);
    m_open.File().RemoveDeletedCardsFromGroups();
    m_open.Replaced();
    if (summary.localChanged) m_open.SetModified(true);

    // An unmodified file needs no save, so a copy that brought nothing new goes straight to
    // removal. Otherwise the save must succeed first: && skips the removal when it fails, which
    // keeps the copy's cards on disk.
    const bool saved = !m_open.Modified() || m_files.Save(SaveMode::Wait);
    const bool removed = saved && QFile::remove(path);
    if (!saved)
        ShowWarning(QStringLiteral("The cards of \"%1\" were merged, but the file was not saved: the copy stays.")
                        .arg(QFileInfo(path).fileName()));
    // True is returned once the cards are merged, even if the save or the deletion failed; only
    // removed tells these cases apart.
    Q_EMIT copyMerged(path, removed);
    return true;
}

}  // namespace qdx
