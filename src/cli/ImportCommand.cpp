// quiddex-cli import: the merge of the Import command, without a window.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardFileLock.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/Helpers.h"
#include "exchange/ImportMerge.h"
#include "exchange/LoadLegacy.h"
#include "exchange/MarkdownFolder.h"
#include "exchange/NoteImport.h"
#include "exchange/XmlDatabase.h"

#include <QFileInfo>

namespace qdx::cli {

namespace {

// Merges the cards and groups of a source into a target card file and saves it, or only reports
// what a merge would do. run() settles the options and the duplicate policy first, then takes the
// lock and reads the target, loads the source into a separate scratch file by a loader chosen from
// its kind, and hands both to CardMerger. The merger's counters feed both the JSON object and the
// text summary. Lock, disk stamp, target, merge and write must keep that order, since the write
// relies on the stamp taken before the target was read.
class ImportCommand : public Command {
public:
    // The default has to be one of the words run() compares, because any other value ends in a
    // usage error, even when the user never gave the option.
    static inline const QCommandLineOption DuplicatesOption =
        valueOption(QStringLiteral("duplicates"), QStringLiteral("POLICY"), QStringLiteral("keep-recent"));
    static inline const QCommandLineOption GroupOption = valueOption(QStringLiteral("group"), QStringLiteral("TITLE"));
    static inline const QCommandLineOption DryRunOption = flagOption(QStringLiteral("dry-run"));
    static inline const QCommandLineOption FormatOption =
        valueOption(QStringLiteral("format"), QStringLiteral("FORMAT"));

    QString name() const override { return QStringLiteral("import"); }
    QString usage() const override
    {
        return QStringLiteral(
            "import TARGET SOURCE [--duplicates keep-recent|overwrite|skip|add|rename] "
            "[--group TITLE] [--dry-run] [--format enex|tomboy|vcf] [--json] [--password-stdin] [--delimiter C] "
            "[--qualifier C|none] [--no-header] [--title-field NAME|N] [--fields LIST] [--include-field-names] "
            "[--no-title-field] [--keep-empty] [--rfc4180]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "merge the cards and groups of SOURCE (.qdx, .qdxx, .xml, .crd, .txt, .csv, .xmldb, an Evernote .enex, "
            "vCards .vcf, a folder of Markdown .md notes or a folder of Tomboy or Gnote .note files, told apart by "
            "their files; --format names the kind where the extension does not) into TARGET "
            "(created when missing) and save it; --duplicates decides for a card whose title TARGET held before, "
            "cards of SOURCE never replace each other; titles are kept to one line of at most 1000 characters; "
            "--dry-run tells what would be added, replaced, skipped and renamed and writes nothing; SOURCE - is "
            "delimited text from standard input; --json: the summary as one object on standard output; "
            "--rfc4180 reads delimited text as RFC 4180 does (quoted fields may hold the delimiter, line breaks "
            "and doubled quotes), as the import does by itself for a file whose header the CSV export wrote");
    }
    QList<QCommandLineOption> options() const override
    {
        return QList{DuplicatesOption, GroupOption, DryRunOption, FormatOption, JsonOption, PasswordStdinOption} +
               textImportOptions();
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 2; }

    int run(const Args& args, CliPrompt& ui) override
    {
        const QString targetPath = args.positional[0];
        QString sourcePath = args.positional[1];
        // TARGET is read and also written back, so standard input cannot serve for it; only SOURCE
        // may be "-".
        if (int rc = refuseStandardInput(targetPath); rc != kOk) return rc;
        // Remembered now because resolveInput() gets sourcePath to replace, and the reports should
        // still name standard input afterwards.
        const bool fromStdin = sourcePath == QLatin1String("-");
        // Both would have to be read from the same stream, so the pair is refused before anything
        // is read from it.
        if (fromStdin && args.isSet(PasswordStdinOption)) {
            writeErr(QStringLiteral("error: standard input cannot carry both the password and SOURCE"));
            return kUsage;
        }
        // The policy applies to every duplicate, as "Do the same with other duplicated cards".
        DuplicateChoice policy;
        policy.doTheSame = true;
        const QString dup = args.value(DuplicatesOption);
        // Four of the words choose a solution; rename instead sets its own flag and leaves
        // solution at its default.
        if (dup == QLatin1String("keep-recent")) policy.solution = DuplicateChoice::KeepMostRecent;
        else if (dup == QLatin1String("overwrite")) policy.solution = DuplicateChoice::Overwrite;
        else if (dup == QLatin1String("skip")) policy.solution = DuplicateChoice::Skip;
        else if (dup == QLatin1String("add")) policy.solution = DuplicateChoice::AddAsNewCard;
        else if (dup == QLatin1String("rename")) policy.rename = true;
        else {
            writeErr(
                QStringLiteral("error: unknown --duplicates value \"%1\"\nusage: quiddex-cli %2").arg(dup, usage()));
            return kUsage;
        }
        // Without --group the two fields keep their defaults and the policy asks for no group.
        if (args.isSet(GroupOption)) {
            policy.addToGroup = true;
            policy.groupTitle = args.value(GroupOption);
        }

        // Standard input is delimited text; it is read before the lock, as add reads its body.
        if (int rc = resolveInput(sourcePath, QStringLiteral(".txt")); rc != kOk) return rc;
        // A dry run only reads, as cards does: no lock file appears beside the target.
        const bool dryRun = args.isSet(DryRunOption);
        // The object exists in a dry run as well, but the lock is taken only by lockForWriting().
        // It is declared at this level so that it lives until run() returns, past the write; in an
        // inner block it would end before the merge.
        CardFileLock lock(targetPath);
        if (!dryRun)
            if (int rc = lockForWriting(lock); rc != kOk) return rc;
        // Taken before the target is read. A change another program makes during or after the
        // reading then differs from this stamp, which writeCardFile() receives; a stamp taken
        // after the reading would already include such a change and hide it.
        const DiskStamp onDisk = DiskStamp::Of(targetPath);
        tCardFile target;
        // For a missing target the card file simply stays empty, and the merge fills it from
        // nothing.
        if (QFileInfo::exists(targetPath)) {
            if (int rc = openCardFile(targetPath, ui, target); rc != kOk) return rc;
        }
        // SOURCE is loaded into a card file of its own, so a loader that fails halfway has not
        // touched the target.
        tCardFile scratch;
        int damaged = 0;  // records of a damaged source left out (each loader names them)
        // First guess, from the name alone; --format may replace it and a look into a folder may
        // refine it.
        ImportType type = ImportTypeOfExtension(sourcePath);
        // Overrides the extension: with --format vcf a file called contacts.dat is read as vCards.
        // Giving tomboy also skips the Markdown test below, as that test runs only without
        // --format.
        if (args.isSet(FormatOption)) {
            const QString format = args.value(FormatOption);
            if (format == QLatin1String("enex")) type = ImportType::Evernote;
            else if (format == QLatin1String("vcf")) type = ImportType::VCard;
            else if (format == QLatin1String("tomboy")) type = ImportType::NoteFolder;
            else {
                writeErr(
                    QStringLiteral("error: unknown --format value \"%1\"\nusage: quiddex-cli %2").arg(format, usage()));
                return kUsage;
            }
        }
        // A folder is told by its files: Tomboy's .note files, or Markdown notes.
        if (type == ImportType::NoteFolder && !args.isSet(FormatOption) &&
            NoteFolderKindOf(sourcePath) == NoteFolderKind::Markdown) {
            // Asked in addition to the kind, so a folder without .md files gets a message that
            // says so before the reader starts.
            if (!IsMarkdownFolder(sourcePath)) {
                writeErr(QStringLiteral("error: %1: the folder holds no Markdown (.md) files").arg(sourcePath));
                return kUnreadable;
            }
            const MdFolderResult read = ReadMarkdownFolder(scratch, sourcePath);
            if (!read) {
                writeErr(QStringLiteral("error: %1").arg(read.message));
                return kUnreadable;
            }
            // Problems in single notes are only warnings: the import goes on, and they do not
            // enter the damaged count.
            for (const QString& p : read.problems) writeErr(QStringLiteral("warning: %1: %2").arg(sourcePath, p));
        } else if (type == ImportType::CardFile && IsOlderVersion(GetQDXfileVersion(sourcePath))) {
            // This branch must stand before the plain card file branch, whose condition an older
            // file meets too; swapped, this loader would never be reached.
            if (!Open_v1_3(scratch, sourcePath, &damaged)) return kUnreadable;
        } else if (type == ImportType::CardFile) {
            if (int rc = openCardFile(sourcePath, ui, scratch); rc != kOk) return rc;
        } else if (type == ImportType::CardXml) {
            if (!QFileInfo::exists(sourcePath)) {
                writeErr(QStringLiteral("error: %1: the file does not exist").arg(sourcePath));
                return kUnreadable;
            }
            if (const IoResult loaded = scratch.LoadFromFile(sourcePath); !loaded) {
                writeErr(QStringLiteral("error: %1: %2").arg(sourcePath, loaded.message));
                return kUnreadable;
            }
        } else if (type == ImportType::Cardfile || type == ImportType::DelimitedText) {
            // The one loader that receives args, so the delimiter, qualifier, header and field
            // options act on these two kinds alone.
            if (int rc = loadForeignFile(sourcePath, args, scratch); rc != kOk) return rc;
        } else if (type == ImportType::XmlDatabase) {
            const XmlDbReadResult loaded = ReadXmlDatabase(scratch, sourcePath);
            if (!loaded) {
                writeErr(QStringLiteral("error: %1: %2").arg(sourcePath, loaded.message));
                return kUnreadable;
            }
            // Skipped rows do not stop the import. They are warned about at once and counted again
            // in the final report.
            damaged = loaded.skippedRows;
            if (damaged > 0) writeErr(QStringLiteral("warning: ") + XmlDbSkippedMessage(sourcePath, damaged));
        } else if (type == ImportType::Evernote || type == ImportType::VCard || type == ImportType::NoteFolder) {
            // A folder arrives here when it was not taken for Markdown or when --format named its
            // kind; the type passed on tells ReadNotes which of the three formats to expect.
            const NotesReadResult read = ReadNotes(scratch, sourcePath, type, {});
            if (!read) {
                writeErr(QStringLiteral("error: ") + read.message);
                return kUnreadable;
            }
            for (const QString& w : read.warnings) writeErr(QStringLiteral("warning: ") + w);
            damaged = read.skipped;
        } else {
            writeErr(QStringLiteral("error: %1: this kind of file cannot be imported (use .qdx, .qdxx, .xml, .crd, "
                                    ".txt, .csv, .xmldb, .enex, .vcf or a folder of .note files)")
                         .arg(sourcePath));
            return kUnreadable;
        }

        // Called by the merger for a duplicate, in place of the question a window would ask.
        // policy is captured by copy, so no call can change it for the next.
        CardMerger merger(target, [policy](DuplicateChoice& c) {
            const QString title = c.title, renameTo = c.renameTo;
            // This overwrites the whole choice, including the two fields that describe the
            // duplicate at hand. They were saved above and are put back below; without that, each
            // duplicate would carry the policy's own title and renameTo.
            c = policy;
            c.title = title;
            c.renameTo = renameTo;
        });
        merger.Merge(scratch);

        // The merge ran on the copy in memory; a dry run just leaves it unsaved.
        if (!dryRun) {
            // Has to precede the write, so that the saved groups do not list cards that are no
            // longer in the file.
            target.RemoveDeletedCardsFromGroups();
            if (int rc = writeCardFile(target, targetPath, onDisk); rc != kOk) return rc;
        }
        const QString shownSource = fromStdin ? displayName(QStringLiteral("-")) : sourcePath;
        // A failed write has returned by now, so "written" can be told from dryRun alone. "cards"
        // counts what reached scratch: a source of 10 records with 2 left out as damaged gives
        // cards 8 and damaged 2.
        if (args.isSet(JsonOption))
            writeJson({{QStringLiteral("target"), targetPath},
                       {QStringLiteral("source"), shownSource},
                       {QStringLiteral("dry_run"), dryRun},
                       {QStringLiteral("written"), !dryRun},
                       {QStringLiteral("cards"), scratch.Cards().CardsCount()},
                       {QStringLiteral("imported"), merger.ImportedCount()},
                       {QStringLiteral("added"), merger.AddedCount()},
                       {QStringLiteral("replaced"), merger.ReplacedCount()},
                       {QStringLiteral("skipped"), merger.SkippedCount()},
                       {QStringLiteral("renamed"), merger.RenamedCount()},
                       {QStringLiteral("titles_cut"), merger.TitlesCutCount()},
                       {QStringLiteral("damaged"), damaged}});
        // fromUtf8 is used because QStringLiteral takes only a literal, not a choice between two.
        // Both wordings have the same seven places in the same order, so one chain of values
        // serves them; keep them in step when editing either.
        writeSummary(QString::fromUtf8(
                         dryRun ? "%1 of %2 cards would be imported into %3 (%4 added, %5 replaced, %6 skipped, "
                                  "%7 renamed); nothing written"
                                : "%1 of %2 cards imported into %3 (%4 added, %5 replaced, %6 skipped, %7 renamed)")
                         .arg(merger.ImportedCount())
                         .arg(scratch.Cards().CardsCount())
                         .arg(targetPath)
                         .arg(merger.AddedCount())
                         .arg(merger.ReplacedCount())
                         .arg(merger.SkippedCount())
                         .arg(merger.RenamedCount()));
        // One and several need different sentences; with no title cut nothing is said.
        if (merger.TitlesCutCount() == 1)
            writeSummary(QStringLiteral("1 title cut to %1 characters; its whole text is in the card's body")
                             .arg(kMaxTitleLength));
        else if (merger.TitlesCutCount() > 1)
            writeSummary(QStringLiteral("%1 titles cut to %2 characters; the whole text of each is in its card's body")
                             .arg(merger.TitlesCutCount())
                             .arg(kMaxTitleLength));
        // Uses shownSource, since for standard input sourcePath is no longer what the user typed.
        if (damaged > 0) writeSummary(QStringLiteral("%1 damaged records of %2 skipped").arg(damaged).arg(shownSource));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeImportCommand() { return std::make_unique<ImportCommand>(); }

}  // namespace qdx::cli
