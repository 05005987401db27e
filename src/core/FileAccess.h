#pragma once

// File-access operations: the held file, the access test, folders, the removable-drive test,
// copying and hiding files.

#include <QString>

namespace qdx {

// Holds the file open for reading with a shared lock, so other copies of the program (and
// anyone honouring locks) cannot write it, and takes its card-file lock (CardFileLock.h), so
// quiddex-cli does not write it either. One held file for the whole program.
void HoldFileOpen(const QString& fileName);
// Lets go of the open file while the program itself replaces it; the card-file lock stays.
void SuspendHeldFile();
void ReleaseHeldFile();
QString HeldFileName();

// What TestFileAccess found. The old program told these by Windows codes (5, 32, 2); a system
// error of any other kind carries its errno, so that an I/O error is never read as "read-only".
struct FileAccessResult {
    enum Kind {
        Ok,        // can be opened for reading and writing
        ReadOnly,  // access denied: read-only file, folder or file system
        InUse,     // another process holds it or its card-file lock
        Missing,
        Failed,  // any other failure: errno says which
    };
    Kind kind = Ok;
    int errorNumber = 0;  // for Failed
    bool ok() const { return kind == Ok; }
    bool operator==(Kind k) const { return kind == k; }
};
FileAccessResult TestFileAccess(const QString& fileName);

// What a file on disk is: its identity, size and modification time. A file written to or
// replaced by another program since it was read has another stamp; a missing file has size -1.
struct DiskStamp {
    QString file;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool regular = false;  // a device or a pipe changes as it is used: its stamp tells nothing
    static DiskStamp Of(const QString& fileName);
    bool operator==(const DiskStamp&) const = default;
};

// -1 when the file does not exist, otherwise its size in bytes.
qint64 GetFileSizeOf(const QString& fileName);

// A private per-user temporary folder (owner-only permissions), with a trailing '/'.
QString GetTempFolder();
QString GetDocumentsFolder();
QString GetAppDataFolder();
QString GetCommonAppDataFolder();

// True when the program file lies on a removable drive.
bool IsProgramOnRemovableDrive();
// True when the file lies on a removable drive (exposed for tests and the portable wizard).
bool IsOnRemovableDrive(const QString& path);

// Copies a file, or every file matching a wildcard pattern in its folder, into the
// destination folder (or onto the destination file), overwriting silently.
bool ShellCopyFiles(const QString& source, const QString& destination);

// Adds the hidden attribute where the file system has one (FAT/exFAT volumes, as on
// removable drives); elsewhere nothing changes. True when the attribute was set.
bool SetFileHidden(const QString& fileName);

// Creates (when needed) a folder only the current user may enter; false when it exists but
// belongs to someone else or is reachable by others.
bool EnsurePrivateFolder(const QString& path);

// True when the folder lives in memory (tmpfs, ramfs): what is written there never reaches a
// disk, unless the system swaps.
bool IsMemoryFileSystem(const QString& path);

}  // namespace qdx
