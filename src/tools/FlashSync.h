#pragma once

// The portable-drive wizard's rules without its window: the removable drives, the card files
// of a folder, the synchronisation list and the copying onto (or back from) the drive.
//
// Every copy goes through a temporary file in the destination folder and a rename, keeps the
// source's modification time, is refused when the destination lacks the room for it, and asks
// before it replaces a newer file with an older one. A failed copy leaves the destination as
// it was; the other files are still copied.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qdx {

// A mounted file system on a removable (or USB) block device.
struct RemovableDrive {
    QString root;   // the mount point
    QString label;  // the volume name, may be empty
    qint64 bytesFree = 0;

    // "label (root), N MB free" as the wizard lists it.
    QString displayText() const;
};
QList<RemovableDrive> ListRemovableDrives();

// The text a file's modification time is listed and compared by: sortable as text.
QString ModifiedText(const QDateTime& time);

struct CardFileEntry {
    QString name;
    QString modified;  // ModifiedText of the file
};
// The files (not folders) of the folder whose extension is ".qdx" in any letter case, by name.
QList<CardFileEntry> ListCardFiles(const QString& folder);

inline const QString NotFoundText = QStringLiteral("-not found-");
inline const QString ToDrive = QStringLiteral("-->");
inline const QString ToComputer = QStringLiteral("<--");

enum class SynchAction { Synchronize = 0, CopyToDrive = 1, RestoreToComputer = 2 };

struct tSynchRow {
    QString File;
    QString Computer = NotFoundText;
    QString To;
    QString Drive = NotFoundText;
    bool Checked = true;
};

// One row per name of the computer folder, in order, then one per drive name not met yet;
// names are matched exactly. The rows are then evaluated.
QList<tSynchRow> BuildSynchList(const QList<CardFileEntry>& computer, const QList<CardFileEntry>& drive,
                                SynchAction action, bool olderOnly);
// Sets each row's direction and check mark for the action; times compare as text.
void EvaluateRows(QList<tSynchRow>& rows, SynchAction action, bool olderOnly);

// What the finish page copies.
struct FlashCopyRequest {
    QString computerFolder;
    QString driveFolder;  // created (one level) when missing
    SynchAction action = SynchAction::Synchronize;
    QList<tSynchRow> rows;
    bool updateSettings = false;
    bool createAutorun = false;
    bool updateDictionaries = false;

    // The program: files and folders copied into the drive folder under the given names.
    struct Item {
        QString source;
        QString name;
    };
    QList<Item> programItems;
    QString programFileName;  // named in AUTORUN.INF
    QString iconFileName;     // named in AUTORUN.INF
    QString settingsFile;     // the computer's settings file
    QString dictionariesFolder;
};

// What the copying may not take from the system, so tests can stand folders in for drives.
struct FlashEnvironment {
    // The root folder of the drive holding a folder (AUTORUN.INF goes there).
    std::function<QString(const QString& folder)> driveRoot;
    // The bytes free for the user in the file system holding a folder.
    std::function<qint64(const QString& folder)> bytesFree;
    // Asked before a newer file is replaced by an older one; true replaces it.
    std::function<bool(const QString& question)> askReplaceNewer;

    static FlashEnvironment System();
};

class FlashCopier {
public:
    explicit FlashCopier(FlashEnvironment env) : m_env(std::move(env)) {}

    // Runs the request; every line of the log goes to onLine as it is written.
    void Run(const FlashCopyRequest& request);
    std::function<void(const QString& line)> onLine;

    // Copies one file into a folder under the given name by the rules above; empty on
    // success, else the reason.
    QString CopyFile(const QString& source, const QString& folder, const QString& name);
    // The folder's files and subfolders, recursively; false when any copy failed.
    bool CopyFolder(const QString& source, const QString& destination);

    // The three lines of AUTORUN.INF for the drive folder.
    static QByteArray AutorunText(const QString& driveRoot, const QString& driveFolder, const QString& programFileName,
                                  const QString& iconFileName);

private:
    void Line(const QString& text);
    void CopyLogged(const QString& name, const QString& from, const QString& to);
    void CopySettings(const FlashCopyRequest& r);

    FlashEnvironment m_env;
};

}  // namespace qdx
