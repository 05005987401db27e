#include "exchange/ClipboardFile.h"

#include "core/CardModel.h"
#include "core/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    // Owner-only before any byte is written; the rename keeps these permissions.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!copy.SaveToStream(&f)) {
        m_error = copy.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}

bool ClipboardFile::read(tCardFile& scratch)
{
    m_error.clear();
    // Only a regular file: a pipe or device under that name would block or never end.
    if (!exists()) return false;
    if (!scratch.LoadFromFile(m_fileName)) {
        m_error = scratch.errorString();
        return false;
    }
    return true;
}

bool ClipboardFile::remove()
{
    QFile::remove(m_fileName);
    return !QFileInfo(m_fileName).exists();
}

}  // namespace qdx
