/*
 * Finds out which old version a file has, leaves a backup beside it and fills a TCrdList through
 * the reader for that version. ReadOldFile drives this: GetOldFileSpec probes the file and hands
 * version, protection and entry names on in a tQDXfileSpec, and the chosen reader then opens the
 * file anew by its path. The password is asked for at most once per read. After a failure the list
 * is empty and the result carries the message to show.
 */
#include "legacy/OldFile.h"

#include "core/AnsiCodePage.h"
#include "core/Helpers.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace qdx {

namespace {

// Entries larger than this are refused rather than inflated into memory.
constexpr zip_uint64_t kMaxEntrySize = 256u << 20;

// Archives are opened read-only here, so discarding them loses no changes.
struct ZipClose {
    void operator()(zip_t* z) const
    {
        if (z) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipClose>;

// The error code is not passed on: an empty pointer stands for a missing file as well as for one
// that is no zip archive.
ZipPtr openPackage(const QString& path)
{
    int err = 0;
    return ZipPtr(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
}

QString entryName(zip_t* za, zip_uint64_t i)
{
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
    // An entry without a readable name gets an empty one, which has no extension and so matches
    // none of the known kinds.
    return raw ? QString::fromUtf8(raw) : QString();
}

// The extension as the old program saw it: from the last dot, when no folder follows.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return QString();
    // "cards.v3.~i" gives ".~i", while "a.b/c" gives nothing because its last dot belongs to a
    // folder.
    const QString ext = name.mid(dot);
    if (ext.contains(u'/') || ext.contains(u'\\') || ext.contains(u':')) return QString();
    return ext;
}

QByteArray passwordBytes(const QString& password)
{
    // The zip key is made from bytes, so the encoding matters: an accented letter is one byte in a
    // Western code page but two in UTF-8, and the wrong form would not open the entry.
    if (fitsAnsi(password, ansiCodePage())) return toAnsi(password);
    return password.toUtf8();
}

// Inflates one entry into memory; nullopt on a wrong password, damage or an entry too large.
std::optional<QByteArray> readEntry(zip_t* za, zip_uint64_t idx, const std::optional<QByteArray>& password)
{
    zip_file_t* zf =
        password ? zip_fopen_index_encrypted(za, idx, 0, password->constData()) : zip_fopen_index(za, idx, 0);
    if (!zf) return std::nullopt;
    QByteArray out;
    char buf[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        // The limit counts bytes really inflated, not the size the entry claims, and is tested
        // before appending, so out never grows beyond it. A negative n is caught first, before the
        // cast could turn it into a huge number.
        if (n < 0 || zip_uint64_t(out.size()) + zip_uint64_t(n) > kMaxEntrySize) {
            zip_fclose(zf);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, qsizetype(n));
    }
    // An error reported on closing also rejects the bytes already read.
    return zip_fclose(zf) == 0 ? std::optional<QByteArray>(out) : std::nullopt;
}

bool isEncrypted(zip_t* za, zip_uint64_t idx)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry that cannot be queried counts as unencrypted and is then opened without a password.
    if (zip_stat_index(za, idx, 0, &st) != 0) return false;
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

std::optional<QByteArray> askBytes(const OldPasswordAsker& ask)
{
    std::optional<QString> pw = ask ? ask() : std::nullopt;
    // The result is always set. With no callback the outcome is the same as after Cancel, and the
    // caller still tries to open the entry.
    return passwordBytes(pw.value_or(QString()));
}

// Starts from a fresh result, so anything the reader had gathered, such as wasProtected or skipped
// titles, is not passed on with a failure.
OldReadResult failed(IoResult::Status status, const QString& message, int version)
{
    OldReadResult r;
    r.status = status;
    r.message = message;
    r.version = version;
    return r;
}

OldReadResult readVersion12(const tQDXfileSpec& old, TCrdList& list, const OldPasswordAsker& ask)
{
    const QString& path = old.FileName;
    OldReadResult r;
    r.version = old.Version;
    QByteArray text;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return failed(IoResult::CannotOpen, OldNotFoundMessage(path), old.Version);
    // Peeking leaves the position at the start, so readAll below still gets the whole text.
    if (f.peek(2) == "PK") {
        f.close();
        // The text is the package's only entry; anything else is no card file of ours.
        ZipPtr za = openPackage(path);
        const zip_int64_t n = za ? zip_get_num_entries(za.get(), 0) : 0;
        if (n == 1) {
            std::optional<QByteArray> pw;
            if (extensionOf(entryName(za.get(), 0)) == QLatin1String(".~QD") || isEncrypted(za.get(), 0)) {
                r.wasProtected = true;
                pw = askBytes(ask);
            }
            // A bad archive, a wrong number of entries or a wrong password all leave the text
            // empty. ReadVersion12Text refuses that for lack of a signature, so all of them end in
            // the same message.
            text = readEntry(za.get(), 0, pw).value_or(QByteArray());
        }
    } else {
        text = f.readAll();
    }
    if (!ReadVersion12Text(text, list)) return failed(IoResult::BadDocument, OldNotQuiddexMessage(path), old.Version);
    return r;
}

OldReadResult readVersion3(const tQDXfileSpec& old, TCrdList& list, const OldPasswordAsker& ask)
{
    OldReadResult r;
    r.version = 3;
    r.wasProtected = old.IsProtected;
    ZipPtr za = openPackage(old.FileName);
    if (!za) return failed(IoResult::CannotOpen, OldNotFoundMessage(old.FileName), 3);
    std::optional<QByteArray> pw;
    if (old.IsProtected) pw = askBytes(ask);
    // Entries are looked up by name in the package, never used as paths.
    auto entry = [&](const QString& name) -> std::optional<QByteArray> {
        if (name.isEmpty()) return std::nullopt;
        const zip_int64_t idx = zip_name_locate(za.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
        if (idx < 0) return std::nullopt;
        // Each entry is checked on its own, so an unencrypted entry in a protected package is read
        // without the password.
        return readEntry(za.get(), zip_uint64_t(idx), isEncrypted(za.get(), zip_uint64_t(idx)) ? pw : std::nullopt);
    };
    const std::optional<QByteArray> index = entry(old.IndexFile);
    if (!index) {
        list.ClearCards();
        return failed(old.IsProtected ? IoResult::WrongPasswordOrDamaged : IoResult::BadDocument,
                      OldIndexNotFoundMessage(), 3);
    }
    // ClearCards empties the heap too, so it must run before the heap is loaded.
    list.ClearCards();
    // A heap that is missing or cannot be read leaves every card's body outside it.
    list.heap = entry(old.HeapFile).value_or(QByteArray());
    list.ReadListFromIndex(*index, &r.wrongIndexVersion);
    // Must run before SharedRecords: it removes cards with a negative offset, no size or an end
    // beyond the heap, so only real ranges are compared.
    for (const TCrd& c : list.TakeCardsOutsideHeap()) r.skippedTitles << c.ID;
    if (const auto shared = list.SharedRecords()) {
        // The message is built first because it takes both titles from the list that is cleared
        // next. One shared range rejects the whole file.
        const QString message =
            OldSharedRecordsMessage(old.FileName, list.cards[shared->first].ID, list.cards[shared->second].ID);
        list.ClearCards();
        return failed(IoResult::BadDocument, message, 3);
    }
    return r;
}

}  // namespace

QString OldNotFoundMessage(const QString& path) { return path + QStringLiteral(" not found."); }
QString OldNotQuiddexMessage(const QString& path) { return path + QStringLiteral(" is not Quiddex file."); }
QString OldIndexNotFoundMessage()
{
    return QStringLiteral("Index not found.\rIf file was protected, probably, you entered wrong password");
}
QString OldIncorrectVersionMessage() { return QStringLiteral("incorrect file version"); }

QString OldSharedRecordsMessage(const QString& path, const QString& first, const QString& second)
{
    return QStringLiteral(
               "%1 is damaged: the cards \"%2\" and \"%3\" claim the same bytes of its heap. "
               "Nothing was read.")
        .arg(path, first, second);
}

QString OldSkippedMessage(const QString& path, const QStringList& titles)
{
    constexpr int kNamed = 5;
    QStringList named;
    for (qsizetype i = 0; i < titles.size() && i < kNamed; ++i) named << u'"' + titles[i] + u'"';
    QString list = named.join(QStringLiteral(", "));
    // Seven titles give five quoted names followed by " and 2 more".
    if (titles.size() > kNamed) list += QStringLiteral(" and %1 more").arg(titles.size() - kNamed);
    const bool one = titles.size() == 1;
    // One arg() for all, so that a "%1" in a path or title stays as it is.
    return QStringLiteral("%1 is damaged: %2 %3 skipped, %4 beyond the end of its heap: %5.")
        .arg(path, QString::number(titles.size()), one ? QStringLiteral("card") : QStringLiteral("cards"),
             one ? QStringLiteral("its text lies") : QStringLiteral("their texts lie"), list);
}

tQDXfileSpec GetOldFileSpec(const QString& path)
{
    tQDXfileSpec old;
    old.FileName = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return old;
    if (f.peek(2) != "PK") {
        const QByteArray first = SplitTextLines(f.read(64 * 1024)).value(0);
        old.Version = first.contains("QX4ZR Another cardfile") ? 1 : 0;
        return old;
    }
    f.close();
    ZipPtr za = openPackage(path);
    if (!za) return old;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = entryName(za.get(), zip_uint64_t(i));
        const QString ext = extensionOf(name);
        // ".TMP" matches in any case, the other extensions only exactly as written. A package with
        // no known entry stays version 0.
        if (ext.toUpper() == QLatin1String(".TMP") || ext == QLatin1String(".~QD")) old.Version = 2;
        if (ext == QLatin1String(".~QD") || ext == QLatin1String(".~p")) old.IsProtected = true;
        if (ext == QLatin1String(".~i")) {
            old.Version = 3;
            old.IndexFile = name;
        }
        if (ext == QLatin1String(".~h")) old.HeapFile = name;
        if (ext == QLatin1String(".~p")) old.ProtectedFile = name;
    }
    return old;
}

QString OldBackupName(const QString& path, int version)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    // For "cards.qdx" the suffix and its dot, 3 + 1 characters, are cut. "cards." has an empty
    // suffix and loses just the dot, while "cards" has nothing to cut.
    const QString stem =
        suffix.isEmpty() && !fi.fileName().endsWith(u'.') ? path : path.left(path.size() - suffix.size() - 1);
    return stem + QStringLiteral(".version%1.qdx.bak").arg(version);
}

IoResult BackupOldFile(const QString& path, int version)
{
    if (version == 0) return IoResult::success();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return IoResult::failure(IoResult::CannotOpen, f.errorString());
    return WriteFileSafely(OldBackupName(path, version), f.readAll());
}

OldReadResult ReadOldFile(const QString& path, TCrdList& list, const OldPasswordAsker& askPassword)
{
    list.ClearCards();
    const tQDXfileSpec old = GetOldFileSpec(path);
    // Version 0 covers a file that cannot be opened as well as one with no known mark; both get
    // this message, and no backup is made.
    if (old.Version == 0) return failed(IoResult::CannotOpen, OldNotFoundMessage(path), 0);
    // A backup that cannot be written does not stop the reading: the original stays as it is.
    BackupOldFile(path, old.Version);
    if (old.Version == 3) return readVersion3(old, list, askPassword);
    return readVersion12(old, list, askPassword);
}

}  // namespace qdx
