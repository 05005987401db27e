#include "exchange/ClipboardFile.h"

#include "core/CardModel.h"
#include "core/FileAccess.h"
#include "core/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstring>
#include <map>

namespace qdx {

namespace {

// Identifies one version of a file on disk, so a file another copy wrote since is told apart.
struct Stamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    qint64 size = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const QString& fileName)
{
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) return s;
    s = {true, st.st_dev, st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
    return s;
}

// What this process put on a clipboard from a protected file, per clipboard file name.
struct Secret {
    QByteArray document;  // the cards, when they stay in this process
    Stamp written;        // the shared file, when they went to a folder in memory
};

std::map<QString, Secret>& Secrets()
{
    static std::map<QString, Secret> secrets;
    return secrets;
}

void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) std::memset(bytes.data(), 0, size_t(bytes.size()));
    bytes.clear();
}

}  // namespace

QString ClipboardFile::DefaultFileName()
{
    return GetTempFolder() + QStringLiteral("Quiddex") + QStringLiteral(".clipboard");
}

ClipboardFile::ClipboardFile(QString fileName, MemoryCheck inMemory)
    : m_fileName(std::move(fileName)), m_inMemory(inMemory ? inMemory : &IsMemoryFileSystem)
{
}

bool ClipboardFile::exists() const { return QFileInfo(m_fileName).isFile(); }

bool ClipboardFile::hasContent() const
{
    if (exists()) return true;
    const auto it = Secrets().find(m_fileName);
    return it != Secrets().end() && !it->second.document.isEmpty();
}

bool ClipboardFile::write(const std::vector<const TCard*>& cards, bool secret)
{
    m_error.clear();
    tCardFile copy;
    for (const TCard* c : cards) {
        if (c) copy.Cards().ImportCard(c);
    }
    forgetSecret();
    Secrets().erase(m_fileName);

    if (secret && !m_inMemory(QFileInfo(m_fileName).absolutePath())) {
        // The folder is on a disk: the cards stay here, and the shared file goes, as the copy
        // replaces what was on the clipboard.
        Secret held;
        QBuffer buffer(&held.document);
        buffer.open(QIODevice::WriteOnly);
        if (!copy.SaveToStream(&buffer)) {
            m_error = QStringLiteral("The cards could not be serialised");
            return false;
        }
        if (!remove()) {
            Wipe(held.document);
            m_error = QStringLiteral("The previous clipboard file could not be removed");
            return false;
        }
        Secrets()[m_fileName] = std::move(held);
        return true;
    }

    // Owner-only before any byte is written; the rename keeps these permissions.
    const IoResult r = WriteFileSafely(
        m_fileName, [&copy](QIODevice& device) { return copy.SaveToStream(&device); },
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_error = r.message;
    if (r && secret) Secrets()[m_fileName].written = StampOf(m_fileName);
    return bool(r);
}

bool ClipboardFile::read(tCardFile& scratch)
{
    m_error.clear();
    // Only a regular file: a pipe or device under that name would block or never end.
    if (exists()) {
        const IoResult r = scratch.LoadFromFile(m_fileName);
        m_error = r.message;
        return bool(r);
    }
    const auto it = Secrets().find(m_fileName);
    if (it == Secrets().end() || it->second.document.isEmpty()) return false;
    const QByteArray& doc = it->second.document;
    XmlBuffer buf = allocateXmlBuffer(size_t(doc.size()));
    std::memcpy(buf.get(), doc.constData(), size_t(doc.size()));
    buf[size_t(doc.size())] = 0;
    const IoResult r = scratch.LoadFromBuffer(std::move(buf), size_t(doc.size()));
    m_error = r.message;
    return bool(r);
}

bool ClipboardFile::remove()
{
    QFile::remove(m_fileName);
    return !QFileInfo(m_fileName).exists();
}

bool ClipboardFile::holdsSecret() const
{
    const auto it = Secrets().find(m_fileName);
    if (it == Secrets().end()) return false;
    const Secret& s = it->second;
    if (!s.document.isEmpty()) return !exists();
    return s.written.valid && StampOf(m_fileName) == s.written;
}

void ClipboardFile::forgetSecret()
{
    const auto it = Secrets().find(m_fileName);
    if (it == Secrets().end()) return;
    // A file another copy wrote since is theirs to keep.
    if (it->second.written.valid && StampOf(m_fileName) == it->second.written) remove();
    Wipe(it->second.document);
    Secrets().erase(it);
}

}  // namespace qdx
