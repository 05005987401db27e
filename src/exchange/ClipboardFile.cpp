#include "exchange/ClipboardFile.h"

#include "core/CardModel.h"
#include "core/FileAccess.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace qdx {

QString ClipboardFile::DefaultFileName()
{
    return GetTempFolder() + QStringLiteral("Quiddex") + QStringLiteral(".clipboard");
}

ClipboardFile::ClipboardFile(QString fileName) : m_fileName(std::move(fileName)) {}

bool ClipboardFile::exists() const { return QFileInfo(m_fileName).isFile(); }

bool ClipboardFile::write(const std::vector<const TCard*>& cards)
{
    m_error.clear();
    tCardFile copy;
    for (const TCard* c : cards) {
        if (c) copy.Cards().ImportCard(c);
    }
    // Owner-only before any byte is written; the rename keeps these permissions.
    const IoResult r = WriteFileSafely(
        m_fileName, [&copy](QIODevice& device) { return copy.SaveToStream(&device); },
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_error = r.message;
    return bool(r);
}

bool ClipboardFile::read(tCardFile& scratch)
{
    m_error.clear();
    // Only a regular file: a pipe or device under that name would block or never end.
    if (!exists()) return false;
    const IoResult r = scratch.LoadFromFile(m_fileName);
    m_error = r.message;
    return bool(r);
}

bool ClipboardFile::remove()
{
    QFile::remove(m_fileName);
    return !QFileInfo(m_fileName).exists();
}

}  // namespace qdx
