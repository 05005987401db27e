/*
 * Works out where settings, data, dictionaries and history lie. System fills the folder fields
 * from the running process and the desktop's standard locations, and the getters build paths from
 * those fields, with Portable steering most of them to the program folder. ProgramFolder and
 * DataFolders carry a trailing slash, while the other base folders are joined with one. Some
 * getters do more than name a path: they may create a file or folder, move old content or show an
 * error.
 */
#include "settings/tLocations.h"

#include "core/FileAccess.h"
#include "core/UserPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qdx {

namespace {

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : QString(folder + u'/'); }

QString ProgramFolderOfThisProcess()
{
    // Resolves the link to the folder of the real executable. applicationDirPath needs an
    // application object, hence the test for one; the current folder is the last resort.
    QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (dir.isEmpty() && QCoreApplication::instance()) dir = QCoreApplication::applicationDirPath();
    return WithSlash(dir.isEmpty() ? QDir::currentPath() : dir);
}

// Moves what lies in the old folder into the new one and removes the old folder once empty.
// A name the new folder already has stays behind rather than be overwritten.
void MoveFolderContents(const QString& from, const QString& to)
{
    QDir old(from);
    if (!old.exists()) return;
    QDir().mkpath(to);
    // Hidden and system entries are included, since one left unnoticed would keep the old folder
    // from being removed.
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo& entry : old.entryInfoList(all)) {
        const QString target = to + u'/' + entry.fileName();
        if (QFileInfo::exists(target)) continue;
        if (entry.isDir() && !entry.isSymLink()) {
            QDir().rename(entry.filePath(), target);
        } else {
            QFile::rename(entry.filePath(), target);  // copies when the folders are on different drives
        }
    }
    // Removes only an empty folder, so entries that stayed behind are kept and the next call tries
    // them again.
    QDir().rmdir(from);
}

}  // namespace

// Either sign is enough: the marker file in the program folder, or a program folder on a removable
// drive.
bool tLocations::IsPortableProgramFolder(const QString& programFolder)
{
    return QFileInfo::exists(WithSlash(programFolder) + PortableMarker) || IsOnRemovableDrive(programFolder);
}

tLocations tLocations::System()
{
    tLocations l;
    // Comes first, because Portable and the first data folders are derived from it.
    l.ProgramFolder = ProgramFolderOfThisProcess();
    l.Portable = IsPortableProgramFolder(l.ProgramFolder);
    l.AppDataFolder = GetAppDataFolder();
    l.DataHomeFolder = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    l.CommonAppDataFolder = GetCommonAppDataFolder();
    l.DocumentsFolder = GetDocumentsFolder();
    // Installed: <prefix>/bin beside <prefix>/share/quiddex; in the build tree the data is
    // copied to <build>/data beside <build>/bin.
    l.DataFolders << QDir::cleanPath(l.ProgramFolder + QStringLiteral("../share/quiddex")) + u'/'
                  << QDir::cleanPath(l.ProgramFolder + QStringLiteral("../data")) + u'/';
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        l.DataFolders << WithSlash(d) + QStringLiteral("quiddex/");
    // Keeps the first of equal paths and so the search order. Cleaning the "../" paths above makes
    // them comparable: from /usr/bin/ the first is /usr/share/quiddex/, which the standard
    // locations may name again.
    l.DataFolders.removeDuplicates();
    l.SystemDictionaryFolders << QStringLiteral("/usr/share/hunspell");
    return l;
}

QString tLocations::GetSettingsFilePath(bool createIfMissing) const
{
    const QString path = Portable ? QString(ProgramFolder + SettingsFileName)
                                  : QString(AppDataFolder + QStringLiteral("/Quiddex/") + SettingsFileName);
    if (createIfMissing && !QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // NewOnly fails on an existing file, so one created since the check above is not emptied.
        // A failure is not reported; the path is returned either way.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) f.close();
    }
    return path;
}

// Tries the program folder, then the data folders in order. If none has the file, the user sees an
// error and the caller gets an empty string.
QString tLocations::GetDefaultSettingsFilePath() const
{
    const QString primary = ProgramFolder + DefaultSettingsFileName;
    if (QFileInfo::exists(primary)) return primary;
    for (const QString& folder : DataFolders) {
        const QString path = folder + DefaultSettingsFileName;
        if (QFileInfo::exists(path)) return path;
    }
    // Name the place the file is installed to.
    const QString expected =
        Portable || DataFolders.isEmpty() ? primary : QString(DataFolders.first() + DefaultSettingsFileName);
    ShowError(QStringLiteral("file \"") + expected + QStringLiteral("\" not found"));
    return QString();
}

// The first existing candidate wins, so a copy in the common data folder overrides the installed
// one. With no match the result is still a path, but to a file that was not found.
QString tLocations::GetXmlDbTemplatePath() const
{
    const QString name = QStringLiteral("qdxtoxml.xml");
    QStringList candidates{CommonAppDataFolder + QStringLiteral("/Quiddex/") + name, ProgramFolder + name};
    for (const QString& folder : DataFolders) candidates << folder + name;
    for (const QString& path : candidates)
        if (QFileInfo::exists(path)) return path;
    return ProgramFolder + name;
}

// As System fills the fields, the portable result ends in a slash and the other does not.
QString tLocations::GetDefaultCardFolder() const
{
    return Portable ? ProgramFolder : QString(DocumentsFolder + QStringLiteral("/Quiddex Files"));
}

QString tLocations::GetDictionariesFolder(bool createIfMissing) const
{
    if (Portable) {
        const QString path = ProgramFolder + QStringLiteral("dictionaries");
        if (createIfMissing) QDir().mkpath(path);
        return path;
    }
    const QString path = DataHomeFolder + QStringLiteral("/Quiddex/dictionaries");
    // Runs on each call, before the folder is created on request. When the old folder exists, this
    // makes the new one even if createIfMissing is false.
    MoveFolderContents(AppDataFolder + QStringLiteral("/Quiddex/dictionaries"), path);
    if (createIfMissing) QDir().mkpath(path);
    return path;
}

// Only names the folder; nothing is created here.
QString tLocations::GetHistoryFolder() const
{
    return Portable ? ProgramFolder + QStringLiteral("History") : DataHomeFolder + QStringLiteral("/quiddex/history");
}

}  // namespace qdx
