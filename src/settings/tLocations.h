#pragma once

// Where the program keeps its settings, its default settings, card files and dictionaries.
// In portable mode (the program lies on a removable drive, or a file named "portable" lies
// beside it) everything stays in the program folder.

#include <QString>
#include <QStringList>

namespace qdx {

struct tLocations {
    static inline const QString SettingsFileName = QStringLiteral("Quiddex Settings.ini");
    static inline const QString DefaultSettingsFileName = QStringLiteral("Quiddex Default Settings.ini");
    static inline const QString PortableMarker = QStringLiteral("portable");

    QString ProgramFolder;  // ends in '/'
    bool Portable = false;
    QString AppDataFolder;        // per-user settings base, no trailing '/'
    QString DataHomeFolder;       // per-user data base ($XDG_DATA_HOME), no trailing '/'
    QString CommonAppDataFolder;  // all-users base, no trailing '/'
    QString DocumentsFolder;      // no trailing '/'
    // Folders of the installed read-only data, searched after the program folder for the
    // default settings file; each ends in '/'.
    QStringList DataFolders;
    // Read-only folders of the system's spelling dictionaries, looked at after the
    // dictionaries folder.
    QStringList SystemDictionaryFolders;

    // The running program's locations.
    static tLocations System();
    // Portable when the program folder is on a removable drive or holds the marker file.
    static bool IsPortableProgramFolder(const QString& programFolder);

    // When createIfMissing and the file does not exist, its folder and an empty file are
    // created.
    QString GetSettingsFilePath(bool createIfMissing) const;
    // The default settings file beside the program, else in the first data folder holding
    // it; when there is none, an error box names the path where it is installed (beside the
    // program in portable mode) and the result is empty.
    QString GetDefaultSettingsFilePath() const;
    QString GetDefaultCardFolder() const;
    // The XML database template: the all-users copy when there is one, else beside the
    // program, else the installed one; when there is none, the path beside the program.
    QString GetXmlDbTemplatePath() const;
    // Downloaded dictionaries are data, kept under the data base; what an older version left
    // in the settings folder is moved here the first time the folder is asked for.
    QString GetDictionariesFolder(bool createIfMissing) const;
    // The dated versions of card files (core/CardHistory.h): under the data base, beside
    // the program in portable mode. Not beside each card file: a synchronised or shared
    // folder would carry every version along.
    QString GetHistoryFolder() const;
};

}  // namespace qdx
