#pragma once

// Tiny Hunspell dictionaries written by the tests, so exact cases do not depend on what a
// system dictionary holds.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace qdx::test {

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A dictionary of the given words in the given encoding ("UTF-8", "ISO8859-1", ...).
inline void WriteDictionary(const QString& folder, const QString& language, const QStringList& words,
                            const QByteArray& encoding = "UTF-8")
{
    QByteArray dic = QByteArray::number(words.size()) + '\n';
    for (const QString& w : words) dic += (encoding == "UTF-8" ? w.toUtf8() : w.toLatin1()) + '\n';
    QByteArray aff = "SET " + encoding + "\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ'";
    aff += encoding == "UTF-8" ? QByteArray("\xC3\xBC\xC3\xA9") : QByteArray("\xFC\xE9");
    aff += "\nWORDCHARS '\n";
    WriteBytes(folder + '/' + language + ".aff", aff);
    WriteBytes(folder + '/' + language + ".dic", dic);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace qdx::test
