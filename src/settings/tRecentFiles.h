#pragma once

// The recently-used card files, most recent first, at most maxEntries() of them. The File
// menu and the Open button show the same list. Stored in section "MRU" as keys "1", "2", ...

#include <QString>
#include <QStringList>

namespace qdx {

class IniFile;

class tRecentFiles {
public:
    // The lists' maximum until the settings are applied.
    static constexpr int InitialMaxEntries = 32;
    static inline const QString Section = QStringLiteral("MRU");

    const QStringList& files() const { return m_files; }
    int count() const { return int(m_files.size()); }
    bool isEmpty() const { return m_files.isEmpty(); }
    QString at(int i) const { return m_files.value(i); }

    int maxEntries() const { return m_max; }
    // Entries beyond the new maximum are dropped; a negative maximum counts as 0.
    void setMaxEntries(int max);

    // Puts the path on top; an equal entry moves there instead of being added twice.
    void add(const QString& path);
    void remove(const QString& path);
    void clear() { m_files.clear(); }

    // Clears the list, then reads keys maxEntries() down to "1" and puts each non-empty
    // one on top, so that "1" ends up first.
    void readFromIni(const IniFile& ini);
    // Keys "1" to maxEntries(): an entry's path, or deleted when there is no such entry.
    // Keys above the maximum are left as they are.
    void saveToIni(IniFile& ini) const;

private:
    QStringList m_files;
    int m_max = InitialMaxEntries;
};

}  // namespace qdx
