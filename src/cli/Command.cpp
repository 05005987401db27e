#include "cli/Command.h"

#include "core/CardFileLock.h"

#include "cli/CliPrompt.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/LoadCardfile.h"
#include "exchange/LoadLegacy.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qdx::cli {

std::unique_ptr<Command> makeVersionCommand();
std::unique_ptr<Command> makeCardsCommand();
std::unique_ptr<Command> makeConvertCommand();
std::unique_ptr<Command> makeInfoCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeAddCommand();
std::unique_ptr<Command> makeCatCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeLinksCommand();
std::unique_ptr<Command> makeSearchCommand();
std::unique_ptr<Command> makeSpellCommand();
std::unique_ptr<Command> makeMergeCommand();

std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> out;
    out.push_back(makeInfoCommand());
    out.push_back(makeVersionCommand());
    out.push_back(makeCardsCommand());
    out.push_back(makeConvertCommand());
    out.push_back(makeAddCommand());
    out.push_back(makeCatCommand());
    out.push_back(makeLinksCommand());
    out.push_back(makeImportCommand());
    out.push_back(makeExportCommand());
    out.push_back(makeSearchCommand());
    out.push_back(makeSpellCommand());
    out.push_back(makeMergeCommand());
    return out;
}

namespace {
int g_outError = 0;  // the first write error on standard output
}

void writeOut(const QByteArray& bytes)
{
    // Once a write has failed the rest is lost too; the error is told once, at the end.
    if (g_outError || bytes.isEmpty()) return;
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        g_outError = errno ? errno : EIO;
}

bool finishOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && !g_outError) g_outError = errno ? errno : EIO;
    if (std::ferror(stdout) && !g_outError) g_outError = EIO;
    if (!g_outError) return true;
    writeErr(QStringLiteral("error: standard output: %1").arg(QString::fromLocal8Bit(std::strerror(g_outError))));
    return false;
}

void writeOut(const QString& text) { writeOut(text.toUtf8()); }
void writeErr(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

int openCardFile(const QString& path, CliPrompt& ui, tCardFile& file, FileVersion* versionOut, bool* protectedOut,
                 bool lockedIsAnAnswer)
{
    ReadResult r = ReadCardFile(path, [&ui, &path]() -> std::optional<QString> {
        if (!ui.canAskPassword()) return std::nullopt;
        return AskPassword(path);
    });
    if (versionOut) *versionOut = r.version;
    if (protectedOut) *protectedOut = r.wasProtected;
    switch (r.version) {
    case FileVersion::Missing:
        writeErr(QStringLiteral("error: %1: the file does not exist").arg(path));
        return kUnreadable;
    case FileVersion::Unknown: writeErr(QStringLiteral("error: %1: %2").arg(path, r.message)); return kUnreadable;
    case FileVersion::Version1:
    case FileVersion::Version2:
    case FileVersion::Version3:
        // Read as the window opens it: the backup beside it, the cards converted.
        return Open_v1_3(file, path) ? kOk : kUnreadable;
    case FileVersion::Compressed:
    case FileVersion::Uncompressed: break;
    }
    if (lockedIsAnAnswer && r.status == ReadResult::PasswordNotEntered && !ui.canAskPassword()) return kOk;
    if (r) {
        Adopt(file, std::move(r));
        return kOk;
    }
    const QString msg = ReadFailureMessage(r, false, QFileInfo(path).size() > kLargeFileSize);
    writeErr(QStringLiteral("error: %1: %2").arg(path, msg));
    if (r.status == ReadResult::PasswordNotEntered) return kPassword;
    if (r.status == ReadResult::WrongPasswordOrDamaged && r.wasProtected) return kPassword;
    return kUnreadable;
}

QString oneLine(QString s)
{
    for (QChar& c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) c = u' ';
    return s;
}

TCard* findCard(const tCardFile& file, const QString& key)
{
    if (TCard* c = file.Cards().GetCardbyUID(key)) return c;
    return file.Cards().GetCardbyTitle(key);
}

int writeCardFile(tCardFile& file, const QString& path, const DiskStamp& onDisk)
{
    const IoResult written = WriteContainer(file, path, onDisk);
    if (written) return kOk;
    writeErr(written.status == IoResult::ChangedOnDisk ? QStringLiteral("error: %1").arg(written.message)
                                                       : QStringLiteral("error: %1: %2").arg(path, written.message));
    return written.status == IoResult::ChangedOnDisk ? kInUse : kFailed;
}

int lockForWriting(CardFileLock& lock)
{
    if (lock.tryLock(5000)) return kOk;
    if (lock.cannotMake()) {
        // The write would fail too.
        writeErr(QStringLiteral("error: %1: cannot make the lock file %2")
                     .arg(lock.cardFile(), CardFileLock::LockFileName(lock.cardFile())));
        return kFailed;
    }
    QString holder = CardFileLock::Holder(lock.cardFile());
    // Let go just as the wait ended.
    if (holder.isEmpty() && lock.tryLock(0)) return kOk;
    if (holder.isEmpty()) holder = QStringLiteral("by another writer");
    writeErr(QStringLiteral("error: %1 is in use %2").arg(lock.cardFile(), holder));
    return kInUse;
}

}  // namespace qdx::cli
