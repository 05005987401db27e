#include "cli/Command.h"

#include "core/CardFileLock.h"

#include "cli/CliPrompt.h"
#include "cli/Output.h"
#include "core/AnsiCodePage.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/LoadCardfile.h"
#include "exchange/LoadLegacy.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"
#include "settings/HistorySettings.h"
#include "settings/tOptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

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
std::unique_ptr<Command> makeSyncCommand();
std::unique_ptr<Command> makeRmCommand();
std::unique_ptr<Command> makeSetCommand();
std::unique_ptr<Command> makeGroupCommand();
std::unique_ptr<Command> makeHistoryCommand();
std::unique_ptr<Command> makeRestoreCommand();

std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> out;
    out.push_back(makeInfoCommand());
    out.push_back(makeVersionCommand());
    out.push_back(makeCardsCommand());
    out.push_back(makeConvertCommand());
    out.push_back(makeAddCommand());
    out.push_back(makeRmCommand());
    out.push_back(makeSetCommand());
    out.push_back(makeGroupCommand());
    out.push_back(makeCatCommand());
    out.push_back(makeLinksCommand());
    out.push_back(makeImportCommand());
    out.push_back(makeExportCommand());
    out.push_back(makeSearchCommand());
    out.push_back(makeSpellCommand());
    out.push_back(makeMergeCommand());
    out.push_back(makeSyncCommand());
    out.push_back(makeHistoryCommand());
    out.push_back(makeRestoreCommand());
    return out;
}

namespace {
int g_outError = 0;  // the first write error on standard output

// The copy of standard input, once it was read; its folder goes when the program ends.
std::unique_ptr<QTemporaryDir> g_stdinDir;
QString g_stdinPath;
}  // namespace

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
void writeErr(const QString& text)
{
    QString shown = text;
    if (!g_stdinPath.isEmpty()) shown.replace(g_stdinPath, QStringLiteral("standard input"));
    if (routeMessage(shown)) return;
    std::fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
}

QString displayName(const QString& path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard input") : path;
}

int refuseStandardInput(const QString& path)
{
    if (path != QLatin1String("-")) return kOk;
    writeErr(
        QStringLiteral("error: a file this command writes cannot be standard input (name a file called - as ./-)"));
    return kUsage;
}

int resolveCardInput(QString& path, const CliPrompt& ui)
{
    if (path == QLatin1String("-") && ui.passwordFromStdin()) {
        writeErr(QStringLiteral("error: standard input cannot carry both the password and the card file"));
        return kUsage;
    }
    return resolveInput(path);
}

int resolveInput(QString& path, const QString& suffix)
{
    if (path != QLatin1String("-")) return kOk;
    if (!g_stdinPath.isEmpty()) {
        writeErr(QStringLiteral("error: standard input can be read only once"));
        return kUsage;
    }
    g_stdinDir = std::make_unique<QTemporaryDir>();
    if (!g_stdinDir->isValid()) {
        writeErr(
            QStringLiteral("error: standard input: cannot make a temporary folder: %1").arg(g_stdinDir->errorString()));
        return kFailed;
    }
    const QString copy = g_stdinDir->filePath(QStringLiteral("stdin") + suffix);
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly)) {
        writeErr(QStringLiteral("error: standard input: %1").arg(out.errorString()));
        return kFailed;
    }
    // What reading a card file may cost: its document is read into memory.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const qint64 most = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : std::numeric_limits<qint64>::max();
    qint64 total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            writeErr(QStringLiteral("error: standard input: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return kUnreadable;
        }
        total += n;
        if (total > most) {
            writeErr(QStringLiteral("error: standard input: more than this machine's memory (%1 bytes)").arg(most));
            return kUnreadable;
        }
        if (out.write(buffer, n) != n) {
            writeErr(QStringLiteral("error: standard input: %1").arg(out.errorString()));
            return kFailed;
        }
    }
    if (!out.flush()) {
        writeErr(QStringLiteral("error: standard input: %1").arg(out.errorString()));
        return kFailed;
    }
    g_stdinPath = path = copy;
    return kOk;
}

int openCardFile(const QString& named, CliPrompt& ui, tCardFile& file, FileVersion* versionOut, bool* protectedOut,
                 bool lockedIsAnAnswer)
{
    QString path = named;
    if (int rc = resolveCardInput(path, ui); rc != kOk) return rc;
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

std::vector<TCard*> findCards(const tCardFile& file, const QString& key)
{
    if (TCard* c = file.Cards().GetCardbyUID(key)) return {c};
    std::vector<TCard*> out;
    for (int i = 0; i < file.Cards().CardsCount(); ++i)
        if (TCard* c = file.Cards().GetCard(i); c && c->Title() == key) out.push_back(c);
    return out;
}

int resolveCards(const tCardFile& file, const QString& path, const QStringList& keys, bool all,
                 std::vector<TCard*>& out)
{
    QSet<const TCard*> seen;
    for (const QString& key : keys) {
        const std::vector<TCard*> found = findCards(file, key);
        if (found.empty()) {
            writeErr(QStringLiteral("error: no card \"%1\" in %2").arg(key, path));
            return kUnreadable;
        }
        if (found.size() > 1 && !all) {
            QStringList uids;
            for (const TCard* c : found) uids << c->UID();
            writeErr(QStringLiteral("error: %1 cards are titled \"%2\" in %3 (name one by its UID, or give --all): %4")
                         .arg(found.size())
                         .arg(key, path, uids.join(QStringLiteral(", "))));
            return kUsage;
        }
        for (TCard* c : found)
            if (!seen.contains(c)) {
                seen.insert(c);
                out.push_back(c);
            }
    }
    return kOk;
}

namespace {

QByteArray readAllStdin()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return QByteArray();
    return in.readAll();
}

}  // namespace

int readBody(const QString& from, RichDocument& body)
{
    body.setStyleSheet(StyleSheet::factoryTemplates());
    body.clear();
    if (from == QLatin1String("-")) {
        // The final line end closes the last line; it does not start another paragraph.
        QString text = DecodeText(readAllStdin());
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
        body.loadPlainText(text);
        return kOk;
    }
    QFile f(from);
    if (!f.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("error: %1: %2").arg(from, f.errorString()));
        return kUnreadable;
    }
    const QByteArray bytes = f.readAll();
    const QString ext = QFileInfo(from).suffix().toLower();
    if (ext == QLatin1String("rtf")) {
        QString error;
        if (!body.loadRtf(bytes, &error)) {
            writeErr(QStringLiteral("error: %1: not readable as RTF: %2").arg(from, error));
            return kUnreadable;
        }
    } else if (ext == QLatin1String("html") || ext == QLatin1String("htm")) {
        QString error;
        if (!body.loadHtml(DecodeText(bytes), &error, QFileInfo(from).absolutePath())) {
            writeErr(QStringLiteral("error: %1: %2").arg(from, error));
            return kUnreadable;
        }
    } else if (ext == QLatin1String("txt") || ext.isEmpty()) {
        body.loadPlainText(DecodeText(bytes));
    } else {
        writeErr(QStringLiteral("error: %1: a body comes from a .txt, .rtf or .html file").arg(from));
        return kUsage;
    }
    return kOk;
}

int writeCardFile(tCardFile& file, const QString& path, const DiskStamp& onDisk)
{
    PreparedSave save = PrepareSave(file, path);
    save.unchanged = onDisk;
    tOptions options(tLocations::System());
    options.ReadFromINI(false);
    save.history = HistoryKeepFor(options, path, file.Password());
    const IoResult written = WritePreparedSave(save);
    if (written) return kOk;
    writeErr(written.status == IoResult::ChangedOnDisk ? QStringLiteral("error: %1").arg(written.message)
                                                       : QStringLiteral("error: %1: %2").arg(path, written.message));
    return written.status == IoResult::ChangedOnDisk ? kInUse : kFailed;
}

CardFileEdit::CardFileEdit(QString path)
    : m_path(std::move(path)), m_onDisk(std::make_unique<DiskStamp>()), m_file(std::make_unique<tCardFile>())
{
}

CardFileEdit::~CardFileEdit() = default;

int CardFileEdit::open(CliPrompt& ui, bool createWhenMissing)
{
    if (int rc = refuseStandardInput(m_path); rc != kOk) return rc;
    if (PackageProtection(m_path) && ui.canAskPassword()) ui.askPasswordAhead();
    m_lock = std::make_unique<CardFileLock>(m_path);
    if (int rc = lockForWriting(*m_lock); rc != kOk) return rc;
    *m_onDisk = DiskStamp::Of(m_path);
    if (createWhenMissing && !QFileInfo::exists(m_path)) return kOk;
    return openCardFile(m_path, ui, *m_file);
}

int CardFileEdit::write()
{
    m_file->RemoveDeletedCardsFromGroups();
    return writeCardFile(*m_file, m_path, *m_onDisk);
}

int namedCardOrAll(const tCardFile& file, const Args& args, int index, QList<TCard*>& cards)
{
    cards.clear();
    if (args.positional.size() > index) {
        TCard* card = findCard(file, args.positional[index]);
        if (!card) {
            writeErr(QStringLiteral("error: no card \"%1\" in %2")
                         .arg(args.positional[index], displayName(args.positional[0])));
            return kUnreadable;
        }
        cards << card;
        return kOk;
    }
    for (int i = 0; i < file.Cards().CardsCount(); ++i) cards << file.Cards().GetCard(i);
    return kOk;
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
