/*
 * Keeps the state a card file had on disk before a save replaces it, and later lists, finds and
 * restores those states. KeepPreviousVersion copies the file into the history folder, writes an
 * index beside the copy and then thins the folder. ListCardVersions goes back through the copies
 * from the newest, asking each index for one card and parsing the whole version when no index can
 * be read. Both ways lead to the same CardDigest, so digests from an index and from a parsed
 * document can be compared. The folder itself is the only shared state: a version is its .qdx
 * file, and the .idx beside it may be missing.
 */
#include "core/CardHistory.h"

#include "core/Container.h"
#include "core/HistoryThinning.h"
#include "core/SafeFile.h"
#include "core/XmlTree.h"
#include "core/ZipPackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace qdx {

namespace {

// Eight bytes with no terminating zero, so each use passes sizeof as the length. They also tell a
// plain index from one wrapped in a package, see readIndex.
const char kIndexMagic[8] = {'Q', 'D', 'X', 'H', 'I', 'X', '0', '1'};
// Bytes per record: UID hash 8, digest 8, title offset 4, title length 4. makeIndex writes these
// fields and lookUp reads them at offsets 0, 8, 16 and 20, so the two change together.
constexpr qsizetype kRecordSize = 24;
const QString kIdFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
// The length of a stamp in kIdFormat, 8 + 1 + 6 + 1 + 3. ListHistoryVersions cuts an id here to
// drop a counter such as "-2" before it parses the time.
constexpr qsizetype kIdStampLength = 19;

// 64-bit FNV-1a: xor a byte in, then multiply, wrapping at 64 bits. The results are stored in
// index files, so another start value or multiplier would make existing indexes disagree with
// newly computed hashes.
struct Fnv {
    quint64 h = 14695981039346656037ull;
    void add(std::string_view s)
    {
        for (const char c : s) {
            // Without the cast a signed char above 127 would be sign-extended and change the upper
            // bits of h as well.
            h ^= quint8(c);
            h *= 1099511628211ull;
        }
    }
    void add(char c) { add(std::string_view(&c, 1)); }
};

quint64 uidHash(std::string_view uid)
{
    // UIDs are told apart ignoring letter case, as the card list does.
    std::string upper(uid);
    // Folds ASCII letters only; the bytes of other UTF-8 characters are hashed as they are.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    Fnv f;
    f.add(upper);
    return f.h;
}

bool isPlainName(const QString& fileName) { return fileName.endsWith(QLatin1String(".qdxx"), Qt::CaseInsensitive); }

// Compares a with the pieces joined end to end, without building the joined copy. The last test
// catches an a that is longer: "abcd" against "ab" and "c" passes the loop with at = 3 and fails
// on 3 != 4.
bool sameBytes(const QByteArray& a, const std::vector<std::string>& pieces)
{
    qsizetype at = 0;
    for (const std::string& p : pieces) {
        if (at + qsizetype(p.size()) > a.size() || std::memcmp(a.constData() + at, p.data(), p.size()) != 0)
            return false;
        at += qsizetype(p.size());
    }
    return at == a.size();
}

// nullptr when the root, its "quiddex" child or the "cards" element in that is missing; callers
// take this as a document without cards.
XmlElement* cardsOf(const XmlDocument& doc)
{
    XmlElement* top = doc.root() ? doc.root()->findChild("quiddex") : nullptr;
    return top ? top->findChild("cards") : nullptr;
}

// The index of a version's cards: records sorted by UID hash, then the titles.
QByteArray makeIndex(const XmlDocument& doc)
{
    // title is a view of bytes the entry does not own, so doc has to stay unchanged until the
    // titles are written out at the end.
    struct Entry {
        quint64 uid, digest;
        std::string_view title;
    };
    std::vector<Entry> entries;
    if (XmlElement* cards = cardsOf(doc))
        for (XmlElement* c = cards->firstChild(); c; c = c->nextSibling())
            if (equalsNoCase(c->name(), "card"))
                entries.push_back({uidHash(c->attribute("UID")), CardDigest(c), c->attribute("title")});
    // lookUp searches by halves and needs this order. The sort is stable, so of two cards with one
    // UID the first in the document comes first and is the one found, as in FindCardElement.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.uid < b.uid; });
    QByteArray out(kIndexMagic, sizeof kIndexMagic);
    char word[8];
    qToLittleEndian<quint32>(quint32(entries.size()), word);
    out.append(word, 4);
    // Counts from the start of the title block, not of the file. Titles of 2 and 3 bytes get
    // offsets 0 and 2, and that index is 12 + 2 * 24 + 5 = 65 bytes long.
    quint32 offset = 0;
    for (const Entry& e : entries) {
        qToLittleEndian<quint64>(e.uid, word);
        out.append(word, 8);
        qToLittleEndian<quint64>(e.digest, word);
        out.append(word, 8);
        qToLittleEndian<quint32>(offset, word);
        out.append(word, 4);
        qToLittleEndian<quint32>(quint32(e.title.size()), word);
        out.append(word, 4);
        offset += quint32(e.title.size());
    }
    for (const Entry& e : entries) out.append(e.title.data(), qsizetype(e.title.size()));
    return out;
}

struct IndexHit {
    quint64 digest = 0;
    QString title;
};

// nullopt: the index does not hold the card; a bad index reads as not there.
std::optional<IndexHit> lookUp(const QByteArray& index, quint64 uid)
{
    const qsizetype head = sizeof kIndexMagic + 4;
    if (index.size() < head || std::memcmp(index.constData(), kIndexMagic, sizeof kIndexMagic) != 0)
        return std::nullopt;
    const quint64 count = qFromLittleEndian<quint32>(index.constData() + sizeof kIndexMagic);
    // Dividing the space left checks the stored count before anything is read through it. In a
    // 65-byte index 53 / 24 gives 2, so a count of 2 passes and 3 is refused.
    if (quint64(index.size() - head) / kRecordSize < count) return std::nullopt;
    const char* records = index.constData() + head;
    const qsizetype titles = head + qsizetype(count) * kRecordSize;
    // Narrows to the first record whose hash is not below uid; lo ends at count when all are
    // below, hence the test before the record is read.
    qsizetype lo = 0, hi = qsizetype(count);
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (qFromLittleEndian<quint64>(records + mid * kRecordSize) < uid) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= qsizetype(count)) return std::nullopt;
    const char* r = records + lo * kRecordSize;
    if (qFromLittleEndian<quint64>(r) != uid) return std::nullopt;
    // Both values are widened to 64 bits, so their sum cannot wrap and slip past the range check
    // below.
    const quint64 at = qFromLittleEndian<quint32>(r + 16), size = qFromLittleEndian<quint32>(r + 20);
    if (titles + qint64(at + size) > index.size()) return std::nullopt;
    return IndexHit{qFromLittleEndian<quint64>(r + 8),
                    QString::fromUtf8(index.constData() + titles + at, qsizetype(size))};
}

QString indexPathOf(const QString& versionPath)
{
    // Cuts the four characters of ".qdx", so versionPath must end in that extension, as the paths
    // built and listed here do.
    return versionPath.left(versionPath.size() - 4) + QStringLiteral(".idx");
}

// The index as written: plain, or a package under the version's own password.
std::optional<QByteArray> readIndex(const QString& versionPath, const QString& password)
{
    const QString path = indexPathOf(versionPath);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith(QByteArray(kIndexMagic, sizeof kIndexMagic))) return bytes;
    f.close();
    return ReadPackageData(path, password);
}

bool makePrivateFolder(const QString& folder)
{
    // mkpath also succeeds on a folder that is already there, so the permissions are set again
    // with each version kept.
    if (!QDir().mkpath(folder)) return false;
    // Copies of the user's cards: nobody else's to read.
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString newVersionId(const QString& folder, const QDateTime& savedAt)
{
    const QString stamp = savedAt.toUTC().toString(kIdFormat);
    QString id = stamp;
    // Two versions can carry the same file time; the later one gets "-2", then "-3", rather than
    // overwriting the first.
    for (int n = 2; QFileInfo::exists(folder + u'/' + id + QStringLiteral(".qdx")); ++n)
        id = stamp + u'-' + QString::number(n);
    return id;
}

// Each version counts with its index, and a missing index adds 0 bytes. ThinVersions answers by
// position, so kept has to stay parallel to versions.
void thin(const QString& folder, qint64 now, qint64 capBytes)
{
    const std::vector<HistoryVersion> versions = ListHistoryVersions(folder);
    std::vector<KeptVersion> kept;
    kept.reserve(versions.size());
    for (const HistoryVersion& v : versions)
        kept.push_back({v.savedAt.toSecsSinceEpoch(), v.size + QFileInfo(indexPathOf(v.path)).size()});
    const std::vector<bool> keep = ThinVersions(kept, now, capBytes);
    for (size_t i = 0; i < versions.size(); ++i)
        if (!keep[i]) {
            // The index goes first: a version left without one is still listed and can be thinned
            // later, while an index left alone would not be found by ListHistoryVersions.
            QFile::remove(indexPathOf(versions[i].path));
            QFile::remove(versions[i].path);
        }
}

}  // namespace

QString HistoryFolderOf(const QString& root, const QString& cardFile)
{
    const QFileInfo info(cardFile);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the absolute path stands in.
    // Where the file exists, links in its path are resolved before hashing.
    const QString path = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return QDir::cleanPath(root) + u'/' + info.fileName() + u'-' + QString::fromLatin1(hash);
}

// Feeds names, attributes and text to the hash in document order, with marks between them so that
// neighbouring parts do not run together. The brackets record nesting: a card holding a and b side
// by side gives "(a b)", one with b inside a gives "(a (b))", leaving out the zero bytes. The
// order of attributes and the case of names count too.
quint64 CardDigest(const XmlElement* card)
{
    Fnv f;
    // Depth first without recursion: bodies nest tables in tables.
    const XmlElement* e = card;
    while (e) {
        f.add(e->name());
        f.add('\0');
        for (const XmlAttribute* a = e->firstAttribute(); a; a = a->next()) {
            f.add(a->name());
            f.add('=');
            f.add(a->value());
            f.add('\0');
        }
        if (e->hasText()) {
            f.add('\1');
            f.add(e->text());
            f.add('\0');
        }
        if (e->firstChild()) {
            f.add('(');
            e = e->firstChild();
            continue;
        }
        // Climbs out of each finished level until a sibling is found. Stopping at card keeps the
        // walk from going on to the next card in the file.
        while (e && e != card && !e->nextSibling()) {
            f.add(')');
            e = e->parent();
        }
        if (!e || e == card) break;
        e = e->nextSibling();
    }
    return f.h;
}

// Must run while save.fileName still holds the old content, and save.history must be set. A failed
// copy is returned as a failure, while a failed index or thinning is not.
IoResult KeepPreviousVersion(const PreparedSave& save)
{
    Q_ASSERT(save.history);
    const HistoryKeep& keep = *save.history;
    const FileVersion version = GetQDXfileVersion(save.fileName);
    if (version != FileVersion::Compressed && version != FileVersion::Uncompressed) return IoResult::success();

    std::optional<QByteArray> document;
    if (version == FileVersion::Compressed) {
        document = ReadPackageData(save.fileName, keep.previousPassword);
    } else {
        QFile f(save.fileName);
        if (f.open(QIODevice::ReadOnly)) document = f.readAll();
        // A read that broke off part way must not pass for the whole document, neither in the
        // comparison nor in the copy.
        if (f.error() != QFileDevice::NoError) document.reset();
    }
    // Saved again unchanged: the file itself is that version.
    if (document && sameBytes(*document, save.document)) return IoResult::success();

    const auto failed = [&](const QString& why) {
        return IoResult::failure(IoResult::CannotWrite,
                                 QStringLiteral("The history copy of \"%1\" could not be written: %2")
                                     .arg(QFileInfo(save.fileName).fileName(), why));
    };
    if (!makePrivateFolder(keep.folder)) return failed(QStringLiteral("the folder %1 cannot be made").arg(keep.folder));
    // The version is dated by when the old file was last written, not by the present save.
    const QString id = newVersionId(keep.folder, QFileInfo(save.fileName).lastModified());
    const QString path = keep.folder + u'/' + id + QStringLiteral(".qdx");

    const std::optional<ProtectionMethod> had =
        version == FileVersion::Compressed ? PackageProtection(save.fileName) : std::nullopt;
    IoResult written;
    if (std::optional<IoResult> reprotected =
            WriteReprotectedBackup(save.fileName, path, keep.previousPassword, save)) {
        // Never a weaker copy than the file now being saved, as the backup.
        written = *reprotected;
    } else if (version == FileVersion::Compressed) {
        // The bytes are copied as they are, so this works even when previousPassword did not open
        // the file; such a version just gets no index.
        written = CopyFileSafely(save.fileName, path);
    } else if (document) {
        written = WriteFileSafely(path, [&](QIODevice& device) {
            return WritePackageData(*document, QString(), kDefaultProtection, device);
        });
    } else {
        written = IoResult::failure(IoResult::CannotOpen, QStringLiteral("the file cannot be read"));
    }
    if (!written) return failed(written.message);

    if (document) {
        XmlDocument doc;
        if (doc.loadFromBuffer(*document)) {
            const QByteArray index = makeIndex(doc);
            const std::optional<ProtectionMethod> now = PackageProtection(path);
            IoResult r;
            if (!now) {
                r = WriteFileSafely(indexPathOf(path), index);
            } else {
                // The index gets the protection its version has. If the old file was protected,
                // the old password applies; if only the copy came out protected, the password of
                // this save does, when there is one.
                const QString password = had || !save.password ? keep.previousPassword : *save.password;
                r = WriteFileSafely(indexPathOf(path),
                                    [&](QIODevice& device) { return WritePackageData(index, password, *now, device); });
            }
            // Without its index a version is still listed, only slower.
            if (!r) QFile::remove(indexPathOf(path));
        }
    }
    // Runs after the new version is in place, so that it counts towards the cap.
    thin(keep.folder, keep.now > 0 ? keep.now : QDateTime::currentSecsSinceEpoch(), keep.capBytes);
    return IoResult::success();
}

std::vector<HistoryVersion> ListHistoryVersions(const QString& folder)
{
    std::vector<HistoryVersion> out;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.qdx")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& f : files) {
        const QString id = f.completeBaseName();
        QDateTime at = QDateTime::fromString(id.left(kIdStampLength), kIdFormat);
        if (!at.isValid()) continue;
        // Ids are written in UTC but parsed as local time. This relabels the same digits as UTC; a
        // conversion would shift them by the local offset.
        at.setTimeSpec(Qt::UTC);
        out.push_back({id, f.absoluteFilePath(), at, f.size()});
    }
    // Same-millisecond versions carry a counter after the stamp; the name order keeps them.
    std::stable_sort(out.begin(), out.end(),
                     [](const HistoryVersion& a, const HistoryVersion& b) { return a.savedAt > b.savedAt; });
    return out;
}

std::optional<HistoryVersion> FindHistoryVersion(const QString& folder, const QString& id)
{
    for (HistoryVersion& v : ListHistoryVersions(folder))
        if (v.id == id) return std::move(v);
    return std::nullopt;
}

CardVersions ListCardVersions(const QString& folder, const QString& uid, quint64 currentDigest, const QString& password)
{
    CardVersions out;
    const QByteArray uidBytes = uid.toUtf8();
    const quint64 key = uidHash(std::string_view(uidBytes.constData(), size_t(uidBytes.size())));
    // The digest of the nearest newer state. With the card now at 7 and versions, newest first, at
    // 7, 5, 5, absent, 5, the second and the last are listed: a run of equal digests shows only
    // its newest version, and an absence starts a new run.
    quint64 newer = currentDigest;
    for (const HistoryVersion& v : ListHistoryVersions(folder)) {
        std::optional<IndexHit> hit;
        if (const std::optional<QByteArray> index = readIndex(v.path, password)) {
            hit = lookUp(*index, key);
        } else {
            ReadResult read = ReadCardFile(v.path, [&password]() -> std::optional<QString> { return password; });
            if (!read.ok()) {
                // newer stays as it was, so the next readable version is compared across the gap.
                ++out.unreadable;
                continue;
            }
            if (const XmlElement* card = FindCardElement(read, uid))
                hit = IndexHit{CardDigest(card), card->attributeQ("title")};
        }
        if (!hit) {
            newer = 0;  // the card was not there yet (or was deleted then)
            continue;
        }
        if (hit->digest == newer) continue;
        newer = hit->digest;
        out.versions.push_back({v, hit->title, hit->digest});
    }
    return out;
}

// The element belongs to read's document, so read has to outlive its use. With a repeated UID the
// first card wins.
XmlElement* FindCardElement(const ReadResult& read, const QString& uid)
{
    if (!read.document) return nullptr;
    const XmlElement* cards = cardsOf(*read.document);
    if (!cards) return nullptr;
    const QByteArray want = uid.toUtf8();
    const std::string_view w(want.constData(), size_t(want.size()));
    for (XmlElement* c = cards->firstChild(); c; c = c->nextSibling())
        if (equalsNoCase(c->name(), "card") && equalsNoCase(c->attribute("UID"), w)) return c;
    return nullptr;
}

// Attributes and other children of card stay, and the copied body goes after them. from must be a
// different element from card, because the old body is removed before anything is copied.
void RestoreCardBody(XmlElement* card, const XmlElement* from)
{
    const auto isBody = [](const XmlElement* e) {
        return equalsNoCase(e->name(), "style") || equalsNoCase(e->name(), "document");
    };
    for (XmlElement* c = card->firstChild(); c;) {
        // Taken before removeChild, since c cannot be relied on to lead to its sibling afterwards.
        XmlElement* next = c->nextSibling();
        if (isBody(c)) card->removeChild(c);
        c = next;
    }
    for (const XmlElement* c = from->firstChild(); c; c = c->nextSibling())
        if (isBody(c)) card->appendChild(c->name())->copyContentFrom(*c);
}

IoResult RestoreFileVersion(const HistoryVersion& version, const QString& target)
{
    // Any target not ending in ".qdxx" gets the stored bytes unchanged, so no password is needed
    // here.
    if (!isPlainName(target)) return CopyFileSafely(version.path, target);
    if (PackageProtection(version.path))
        return IoResult::failure(IoResult::CannotWrite,
                                 QStringLiteral("the version is protected; it is restored as a .qdx file only"));
    const std::optional<QByteArray> data = ReadPackageData(version.path, QString());
    if (!data) return IoResult::failure(IoResult::WrongPasswordOrDamaged, QStringLiteral("the version is damaged"));
    return WriteFileSafely(target, *data);
}

}  // namespace qdx
