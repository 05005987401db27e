// quiddex-cli merge: the conflict copies a sync program left beside a card file, merged into it
// card by card.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardFileLock.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/ConflictCopies.h"
#include "exchange/SyncMerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace qdx::cli {

namespace {

// One copy on its way through run: copy is filled when the copies are collected, file when they
// are read, summary by the merge and removed at the end. Until the reading pass file is null.
struct Merged {
    ConflictCopy copy;
    std::unique_ptr<tCardFile> file;
    SyncSummary summary;
    // Stays false in a dry run and when the deletion fails, so the reports tell what really
    // happened.
    bool removed = false;
};

// The order of the steps in run is what protects the data: lock, read FILE, base and every copy,
// merge in memory, write FILE, and only then delete copies. An error before the write returns with
// FILE and the copies as they were.
class MergeCommand : public Command {
public:
    static inline const QCommandLineOption BaseOption = valueOption(QStringLiteral("base"), QStringLiteral("BASE"));
    static inline const QCommandLineOption RemoveOption = flagOption(QStringLiteral("remove"));
    static inline const QCommandLineOption DryRunOption = flagOption(QStringLiteral("dry-run"));

    QString name() const override { return QStringLiteral("merge"); }
    QString usage() const override
    {
        return QStringLiteral("merge FILE [OTHER...] [--base BASE] [--remove] [--dry-run] [--password-stdin] [--json]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "merge copies of FILE made on other machines into it card by card (by default the conflict copies a "
            "sync program left beside it); a card changed on both sides keeps FILE's version and gets the other as "
            "a conflict card in the group \"Sync conflicts\". The base is BASE, else FILE's backup FILE.bak, else "
            "none; only a BASE given deletes cards; --remove deletes each copy once FILE is written; --dry-run writes "
            "nothing. Passwords are asked for FILE, BASE and each OTHER in turn");
    }
    QList<QCommandLineOption> options() const override
    {
        return {BaseOption, RemoveOption, DryRunOption, PasswordStdinOption, JsonOption};
    }
    int minArgs() const override { return 1; }
    // In effect no limit, so a shell pattern may name any number of copies.
    int maxArgs() const override { return 1000000; }

    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        // FILE is written back in place, which standard input cannot be.
        if (int rc = refuseStandardInput(path); rc != kOk) return rc;
        const bool dryRun = args.isSet(DryRunOption);
        const bool remove = args.isSet(RemoveOption);

        std::vector<Merged> copies;
        if (args.positional.size() > 1) {
            for (const QString& other : args.positional.mid(1)) {
                // Compares absolute paths, so notes.qdx and its full path count as the same file.
                // Let through, FILE would be merged with itself and, with --remove, deleted right
                // after it was written.
                if (QFileInfo(other).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
                    writeErr(QStringLiteral("error: %1 is FILE itself").arg(other));
                    return kUsage;
                }
                Merged m;
                // Named by hand, it may still carry its writer and date in its name.
                if (auto parsed = ParseConflictCopyName(QFileInfo(path).fileName(), QFileInfo(other).fileName()))
                    m.copy = *parsed;
                else m.copy.host = QFileInfo(other).fileName();
                // The path as the user gave it is the one opened, reported and removed, whatever
                // the parsed name held.
                m.copy.path = other;
                // A name without a date leaves the file's modification time as the best date for
                // the copy; it goes into the merge and the JSON.
                if (!m.copy.dateFromName) m.copy.date = QFileInfo(other).lastModified();
                copies.push_back(std::move(m));
            }
        } else {
            for (ConflictCopy& c : FindConflictCopies(path)) copies.push_back(Merged{std::move(c), nullptr, {}, false});
        }

        // A dry run writes nothing, the lock file neither.
        std::unique_ptr<CardFileLock> lock;
        // Declared outside this block so that the lock lasts until run returns, over the write and
        // the removal of the copies.
        if (!dryRun) {
            lock = std::make_unique<CardFileLock>(path);
            if (int rc = lockForWriting(*lock); rc != kOk) return rc;
        }
        // Taken before FILE is read: a change by another program during the reading then still
        // differs from the stamp that writeCardFile is given. Taken afterwards, it would hide that
        // change.
        const DiskStamp onDisk = DiskStamp::Of(path);
        tCardFile file;
        // FILE, then BASE, then the copies: passwords on standard input are used up in the order
        // of these calls, so moving one changes which line belongs to which file.
        if (int rc = openCardFile(path, ui, file); rc != kOk) return rc;

        tCardFile base;
        QString baseName;
        bool backupBase = false;
        if (args.isSet(BaseOption)) {
            baseName = args.value(BaseOption);
            if (int rc = openCardFile(baseName, ui, base); rc != kOk) return rc;
        } else if (!copies.empty()) {
            // The backup is tried with FILE's own password, without a further question. If it does
            // not load, base stays empty and the merge goes on after a warning.
            backupBase = LoadConflictBase(path, file.Password(), base);
            if (backupBase) baseName = ConflictBaseFileName(path);
            else
                writeErr(QStringLiteral("warning: no readable %1: merging without a base, so no card is deleted and "
                                        "every card that differs becomes a conflict")
                             .arg(ConflictBaseFileName(path)));
        }

        // Every copy is read before anything is merged: one that does not read leaves FILE as it was.
        for (Merged& m : copies) {
            m.file = std::make_unique<tCardFile>();
            bool copyProtected = false;
            if (int rc = openCardFile(m.copy.path, ui, *m.file, nullptr, &copyProtected); rc != kOk) return rc;
            // Only a warning: the merge goes ahead, and cards from a protected copy end up in a
            // FILE saved without protection.
            if (copyProtected && !file.EncryptOnSave())
                writeErr(QStringLiteral("warning: %1 is protected; its cards go into %2, which is not")
                             .arg(m.copy.path, path));
        }

        bool changed = false;
        // Copies are merged one after the other into the same file in memory, so the second copy
        // meets a FILE that already holds what came from the first.
        for (Merged& m : copies) {
            if (backupBase) {
                // Each copy against the backup, less what either side lacks.
                tCardFile against;
                // Loaded afresh for every copy, because the next call fits the base to this one
                // pair of files. A card missing on one side is dropped from the base too, so its
                // absence does not read as a deletion; that keeps the rule that only a BASE given
                // by the user deletes cards.
                LoadConflictBase(path, file.Password(), against);
                ForgetCardsEitherSideLacks(against, file, *m.file);
                m.summary = MergeSync(against, file, *m.file, m.copy.host, m.copy.date);
                changed = changed || m.summary.localChanged;
                continue;
            }
            // Reached with a BASE from the command line or with an empty base; the same one serves
            // all copies.
            m.summary = MergeSync(base, file, *m.file, m.copy.host, m.copy.date);
            changed = changed || m.summary.localChanged;
        }

        bool written = false;
        // With nothing taken from the copies FILE is not rewritten. If the write fails, run
        // returns here, before the removal below.
        if (!dryRun && changed) {
            file.RemoveDeletedCardsFromGroups();
            if (int rc = writeCardFile(file, path, onDisk); rc != kOk) return rc;
            written = true;
        }

        int rc = kOk;
        // Also runs when FILE needed no change, as the copies then had nothing to add. A copy that
        // cannot be deleted does not stop the others; it only turns the exit code into kFailed,
        // and the reports still follow.
        if (remove && !dryRun) {
            // Only now: FILE holds everything the copies had.
            for (Merged& m : copies) {
                QFile f(m.copy.path);
                m.removed = f.remove();
                if (!m.removed) {
                    writeErr(QStringLiteral("error: %1: cannot remove it: %2").arg(m.copy.path, f.errorString()));
                    rc = kFailed;
                }
            }
        }
        report(path, baseName, copies, dryRun, remove, written);
        if (args.isSet(JsonOption)) printJson(path, baseName, copies, dryRun, written);
        return rc;
    }

private:
    // One line for each copy, then one for FILE with the base used, such as "notes.qdx written
    // (base: no base)". In a dry run the counts are those the merge would have given.
    static void report(const QString& path, const QString& baseName, const std::vector<Merged>& copies, bool dryRun,
                       bool remove, bool written)
    {
        // Finding no copies is no failure: run still returns kOk.
        if (copies.empty()) {
            writeSummary(QStringLiteral("no conflict copies of %1").arg(path));
            return;
        }
        for (const Merged& m : copies) {
            QString line = QStringLiteral("%1: %2 taken, %3 conflicts, %4 deleted")
                               .arg(m.copy.path)
                               .arg(m.summary.fromRemote)
                               .arg(m.summary.conflicts)
                               .arg(m.summary.deleted);
            // Mentioned only when it is not zero, unlike the three counts before it.
            if (m.summary.revived) line += QStringLiteral(", %1 kept though deleted there").arg(m.summary.revived);
            if (m.removed) line += QStringLiteral("; copy removed");
            else if (dryRun && remove) line += QStringLiteral("; copy would be removed");
            writeSummary(line);
        }
        const QString against = baseName.isEmpty() ? QStringLiteral("no base") : baseName;
        if (dryRun) writeSummary(QStringLiteral("dry run: %1 not written (base: %2)").arg(path, against));
        else
            writeSummary(QStringLiteral("%1 %2 (base: %3)")
                             .arg(path, written ? QStringLiteral("written") : QStringLiteral("unchanged"), against));
    }

    // The keys follow the words of the summary and not the field names: "taken" is fromRemote and
    // "kept" is revived.
    static void printJson(const QString& path, const QString& baseName, const std::vector<Merged>& copies, bool dryRun,
                          bool written)
    {
        QJsonArray list;
        for (const Merged& m : copies)
            list.append(QJsonObject{{QStringLiteral("path"), m.copy.path},
                                    {QStringLiteral("host"), m.copy.host},
                                    {QStringLiteral("date"), isoDateTime(m.copy.date)},
                                    {QStringLiteral("taken"), m.summary.fromRemote},
                                    {QStringLiteral("conflicts"), m.summary.conflicts},
                                    {QStringLiteral("deleted"), m.summary.deleted},
                                    {QStringLiteral("kept"), m.summary.revived},
                                    {QStringLiteral("removed"), m.removed}});
        // "base" is null when the merge had none, so a script need not tell an empty name from a
        // real one.
        const QJsonObject all{{QStringLiteral("file"), path},
                              {QStringLiteral("base"), baseName.isEmpty() ? QJsonValue() : QJsonValue(baseName)},
                              {QStringLiteral("dryRun"), dryRun},
                              {QStringLiteral("written"), written},
                              {QStringLiteral("copies"), list}};
        writeJson(all);
    }
};

}  // namespace

std::unique_ptr<Command> makeMergeCommand() { return std::make_unique<MergeCommand>(); }

}  // namespace qdx::cli
