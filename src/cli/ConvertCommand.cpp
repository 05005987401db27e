// quiddex-cli convert: a card file, or a file to import, written again in another container.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "core/CardFileLock.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/ZipPackage.h"
#include "exchange/ImportMerge.h"

#include <QBuffer>
#include <QFileInfo>

#include <memory>

namespace qdx::cli {

namespace {

// The compressed card file on standard output. The package is made in memory: the zip writer
// needs to seek, a pipe cannot.
int writeToStandardOutput(tCardFile& file)
{
    // Takes the document, password and method to save from file as it stands now, so run has to
    // settle the protection before it calls this.
    const PreparedSave save = PrepareSave(file, QStringLiteral("-"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A package that could not be built returns here, before a byte has gone to standard output.
    // The message goes to standard error, where it cannot mix with package data.
    if (const IoResult r = WritePackagePieces(save.document, save.password, save.method, buffer); !r) {
        writeErr(QStringLiteral("error: standard output: %1").arg(r.message));
        return kFailed;
    }
    // writeOut returns nothing, so kOk means only that the package was made; finishOutput is what
    // tells of a write lost to a full disk or a closed pipe.
    writeOut(buffer.data());
    return kOk;
}

// Works in a fixed order: the options are checked first, so that a mistake costs no lock, reading
// or password prompt; then OUT is locked and stamped, IN is read into an empty tCardFile, the
// protection is changed in memory, and that one object is written.
class ConvertCommand : public Command {
public:
    static inline const QCommandLineOption ProtectOption = flagOption(QStringLiteral("protect"));
    static inline const QCommandLineOption UnprotectOption = flagOption(QStringLiteral("unprotect"));
    static inline const QCommandLineOption MethodOption =
        valueOption(QStringLiteral("method"), QStringLiteral("METHOD"));

    QString name() const override { return QStringLiteral("convert"); }
    QString usage() const override
    {
        return QStringLiteral(
            "convert IN OUT [--password-stdin] [--protect|--unprotect] [--method aes256|zipcrypto] [delimited-text options of "
            "import]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "write a card file (any version; also .crd, .txt or .csv, as if imported into an empty "
            "file) again in the container OUT's extension calls for; --protect sets a new password, "
            "with --method aes256 (the default, strong) or zipcrypto (weak, for older card-file "
            "programs); a protected IN keeps its password and method unless --protect or --method says "
            "otherwise; --unprotect writes OUT without a password; IN - reads a card file from standard input, OUT - "
            "writes a compressed one to standard output");
    }
    QList<QCommandLineOption> options() const override
    {
        return QList{ProtectOption, UnprotectOption, PasswordStdinOption, MethodOption} + textImportOptions();
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString in = args.positional[0], out = args.positional[1];
        const bool toStdout = out == QLatin1String("-");
        // Looks at the last extension and ignores case: Notes.QDXX is plain, while notes.qdxx.bak
        // and "-" are not, so standard output counts as compressed and may be protected.
        const bool plainOut = QFileInfo(out).suffix().toLower() == QLatin1String("qdxx");
        const bool protect = args.isSet(ProtectOption);
        const bool methodGiven = args.isSet(MethodOption);
        const std::optional<ProtectionMethod> method =
            methodGiven ? OfferedProtectionFromKey(args.value(MethodOption)) : kDefaultProtection;
        if (!method) {
            writeErr(QStringLiteral("error: unknown method %1 (aes256 or zipcrypto)").arg(args.value(MethodOption)));
            return kUsage;
        }
        const bool unprotect = args.isSet(UnprotectOption);
        if (unprotect && (protect || methodGiven)) {
            writeErr(QStringLiteral("error: --unprotect excludes --protect and --method"));
            return kUsage;
        }
        // --method alone is refused here too, whatever IN is, since a plain file has no encryption
        // to choose.
        if ((protect || methodGiven) && plainOut) {
            writeErr(QStringLiteral("error: an uncompressed .qdxx file cannot be protected"));
            return kUsage;
        }
        // A device or a pipe is written straight into and read back by no one: no lock file
        // beside it (not in /dev).
        std::unique_ptr<CardFileLock> lock;
        if (const QFileInfo target(out); !toStdout && (!target.exists() || target.isFile() || target.isDir())) {
            // The pointer belongs to run, not to this block, so the lock is held until run
            // returns, past the write.
            lock = std::make_unique<CardFileLock>(out);
            if (int rc = lockForWriting(*lock); rc != kOk) return rc;
        }
        // Stamped once the lock is held and before IN is read, so that writeCardFile can notice a
        // change made to OUT in between, also when IN and OUT are the same file.
        const DiskStamp onDisk = DiskStamp::Of(out);
        tCardFile file;
        bool wasProtected = false;
        const ImportType type = ImportTypeOfExtension(in);
        // Only openCardFile is handed wasProtected; an imported file leaves it false and brings no
        // warning.
        if (type == ImportType::Cardfile || type == ImportType::DelimitedText) {
            if (int rc = loadForeignFile(in, args, file); rc != kOk) return rc;
        } else if (int rc = openCardFile(in, ui, file, nullptr, &wasProtected); rc != kOk) {
            return rc;
        }
        // Said, not refused: writing the cards out readable may be the very point.
        if (wasProtected && plainOut && !unprotect)
            writeErr(QStringLiteral("warning: %1 is protected; %2 holds its cards without a password").arg(in, out));
        if (protect) {
            if (!ui.canAskPassword()) {
                writeErr(QStringLiteral("error: no terminal to ask for the new password (use --password-stdin)"));
                return kPassword;
            }
            auto pw = ui.newPassword(QStringLiteral("Protect file"));
            if (!pw || pw->isEmpty()) {
                writeErr(QStringLiteral("error: password not entered"));
                return kPassword;
            }
            file.setProtection(*pw, true);
            // Without --method this is the default, so a zipcrypto IN given --protect alone gets a
            // new password and aes256, not its old method.
            file.setEncryption(*method);
        } else if (unprotect) {
            // An IN that had no password is no error here; the result is unprotected either way.
            file.setProtection(QString(), false);
        } else if (methodGiven) {
            // A protected input changes its method and keeps its password.
            if (!file.EncryptOnSave()) {
                writeErr(QStringLiteral("error: --method needs --protect or a protected IN"));
                return kUsage;
            }
            file.setEncryption(*method);
        }
        // The save preparations that need no window.
        file.RemoveDeletedCardsFromGroups();
        // Standard output replaces no existing file, so the stamp matters to writeCardFile alone.
        return toStdout ? writeToStandardOutput(file) : writeCardFile(file, out, onDisk);
    }
};

}  // namespace

std::unique_ptr<Command> makeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace qdx::cli
