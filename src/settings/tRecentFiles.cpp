/*
 * Keeps distinct paths in order of use and moves them to and from numbered ini keys. Reading goes
 * through add() like any other insertion, so duplicates and the size limit are handled in one
 * place.
 */
#include "settings/tRecentFiles.h"

#include "settings/IniFile.h"

namespace qdx {

void tRecentFiles::setMaxEntries(int max)
{
    m_max = qMax(0, max);
    if (m_files.size() > m_max) m_files.resize(m_max);
}

void tRecentFiles::add(const QString& path)
{
    if (path.isEmpty()) return;
    m_files.removeAll(path);  // file names on this platform are case-sensitive
    m_files.prepend(path);
    if (m_files.size() > m_max) m_files.resize(m_max);
}

void tRecentFiles::remove(const QString& path) { m_files.removeAll(path); }

void tRecentFiles::readFromIni(const IniFile& ini)
{
    m_files.clear();
    for (int n = m_max; n >= 1; --n) {
        const QString path = ini.readString(Section, QString::number(n), QString());
        if (!path.isEmpty()) add(path);
    }
}

void tRecentFiles::saveToIni(IniFile& ini) const
{
    for (int n = 1; n <= m_max; ++n) {
        const QString key = QString::number(n);
        // With m_max 4 and two files, keys 1 and 2 are written and 3 and 4 deleted.
        if (n <= m_files.size()) ini.writeString(Section, key, m_files[n - 1]);
        else ini.deleteKey(Section, key);
    }
}

}  // namespace qdx
