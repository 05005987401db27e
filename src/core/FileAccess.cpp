/*
 * Keeps the program's open card file locked against other writers, tells whether a file can be
 * saved, and answers questions about folders and drives through Qt and Linux calls. The held file
 * is one global: a descriptor with a shared lock, plus a card-file lock that outlives it. To
 * replace that file the program suspends the descriptor, writes, and calls HoldFileOpen again,
 * which keeps the same card-file lock. Failures are reported through return values.
 */
#include "core/FileAccess.h"

#include "core/CardFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <memory>

namespace qdx {

namespace {

// The destructor closes the descriptor at program end. The unique_ptr member keeps the struct from
// being copied, so one descriptor is not closed twice.
struct HeldFile {
    int fd = -1;
    QString name;
    std::unique_ptr<CardFileLock> lock;
    ~HeldFile()
    {
        if (fd >= 0) ::close(fd);
    }
};
HeldFile g_held;

// An open-file-description lock belongs to this open, not to the process: closing another
// descriptor of the same file does not drop it, and two opens in one process can conflict. The
// call does not wait.
bool setOfdLock(int fd, short type)
{
    // Zeroing matters, as l_pid must be 0 for this kind of lock.
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // Length 0 means to the end of the file, however far it grows.
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// A path that cannot be examined gives false, so that the later open reports the real error.
bool hasNoWriteBit(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void HoldFileOpen(const QString& fileName)
{
    SuspendHeldFile();
    // The card-file lock is taken anew just for a different file; holding the same file again
    // after a suspend keeps the one it has.
    if (!g_held.lock || g_held.lock->cardFile() != fileName) {
        g_held.lock = std::make_unique<CardFileLock>(fileName);
        // A command line write may be finishing; wait for it a moment. Without the lock (a
        // folder we cannot write to) the file is still held below.
        g_held.lock->tryLock(3000);
    }
    const QByteArray path = QFile::encodeName(fileName);
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // A shared lock: other readers are welcome, writers (which ask for an exclusive lock
    // first, as our own save and access test do) are refused.
    setOfdLock(fd, F_RDLCK);
    g_held.fd = fd;
    g_held.name = fileName;
}

void SuspendHeldFile()
{
    if (g_held.fd >= 0) ::close(g_held.fd);
    g_held.fd = -1;
    g_held.name.clear();
}

void ReleaseHeldFile()
{
    SuspendHeldFile();
    g_held.lock.reset();
}

QString HeldFileName() { return g_held.name; }

// Goes from the mode bits to the card-file lock, then a real open, a trial exclusive lock and last
// the folder. The trial lock ends with the close. Since the shared lock of a held file also
// conflicts with it, the program's own held file tests as InUse until it is suspended.
FileAccessResult TestFileAccess(const QString& fileName)
{
    using R = FileAccessResult;
    const QByteArray path = QFile::encodeName(fileName);
    // The mode bits are checked by hand so that a file marked read-only is read-only for
    // every user, root included, as the read-only attribute would be.
    if (hasNoWriteBit(path)) return {R::ReadOnly};
    if (!CardFileLock::Holder(fileName).isEmpty()) return {R::InUse};
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int err = errno;
        if (err == EACCES || err == EROFS || err == EPERM) return {R::ReadOnly};
        if (err == ENOENT) return {R::Missing};
        if (err == ETXTBSY) return {R::InUse};
        return {R::Failed, err};
    }
    R result;
    if (!setOfdLock(fd, F_WRLCK)) result = {R::InUse};
    ::close(fd);
    if (result.ok()) {
        // Saving writes a new file beside the old one, so a folder we cannot write to makes
        // the file as read-only as its own mode would.
        const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
        // The mode bits are tested besides access(), which lets root write regardless of them.
        if (hasNoWriteBit(dir) || ::access(dir.constData(), W_OK) != 0) result = {R::ReadOnly};
    }
    return result;
}

// On failure the stamp keeps the file name and size -1, so it differs from the stamp of an
// existing file.
DiskStamp DiskStamp::Of(const QString& fileName)
{
    DiskStamp d;
    d.file = fileName;
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) return d;
    d.size = st.st_size;
    // Widened before multiplying, so the nanoseconds are computed in 64 bits.
    d.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    d.inode = st.st_ino;
    d.device = st.st_dev;
    d.regular = S_ISREG(st.st_mode);
    return d;
}

// A folder also gives -1.
qint64 GetFileSizeOf(const QString& fileName)
{
    QFileInfo fi(fileName);
    if (!fi.exists() || fi.isDir()) return -1;
    return fi.size();
}

// Makes one level, so the parent must exist. An existing folder passes if it is ours, after its
// mode is narrowed when needed.
bool EnsurePrivateFolder(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder is refused.
    if (::lstat(p.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // Mode 0755 leaves 055 under this mask and is changed to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0) return false;
    return true;
}

bool IsMemoryFileSystem(const QString& path)
{
    struct statfs fs;
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0) return false;
    return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

QString GetTempFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString folder;
    if (!base.isEmpty() && EnsurePrivateFolder(base)) {
        folder = base + QStringLiteral("/quiddex");
    } else {
        // The user id keeps the folders of different users apart in the shared temporary folder.
        folder = QDir::tempPath() + QStringLiteral("/quiddex-") + QString::number(::getuid());
    }
    if (!EnsurePrivateFolder(folder)) {
        // Someone else owns the usual name: fall back to a folder of our own in the cache.
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
        // Creates missing parents too, which EnsurePrivateFolder does not.
        QDir().mkpath(folder);
        EnsurePrivateFolder(folder);
    }
    return folder + QLatin1Char('/');
}

QString GetDocumentsFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString GetAppDataFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString GetCommonAppDataFolder()
{
    // The user's own folder comes first in this list and system folders follow, so a single entry
    // means there is no system folder to take.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return all.size() > 1 ? QDir::cleanPath(all.last()) : QStringLiteral("/etc/xdg");
}

// Goes from the path to its mounted device, then to that device's entry in sysfs. Volumes without
// a /dev/ device, such as network or memory file systems, count as not removable.
bool IsOnRemovableDrive(const QString& path)
{
    QStorageInfo info(path);
    if (!info.isValid()) return false;
    QString dev = QString::fromLocal8Bit(info.device());
    if (!dev.startsWith(QLatin1String("/dev/"))) return false;
    dev = QFileInfo(dev).canonicalFilePath();  // resolves /dev/disk/by-* links
    const QString name = QFileInfo(dev).fileName();
    // /sys/class/block/<partition> links into .../block/<disk>/<partition>; the disk holds
    // the removable flag.
    QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty()) return false;
    // For a partition sdb1 the first round finds no flag and the second reads it from sdb; for a
    // whole disk the first round is enough.
    for (int up = 0; up < 2 && !sys.isEmpty(); ++up) {
        QFile f(sys + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
        sys = QFileInfo(sys).path();
    }
    return false;
}

bool IsProgramOnRemovableDrive()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return !exe.isEmpty() && IsOnRemovableDrive(exe);
}

// Copies plain files, not folders. No match gives false, and one failed copy does not stop the
// rest.
bool ShellCopyFiles(const QString& source, const QString& destination)
{
    QFileInfo src(source);
    QStringList files;
    if (source.contains(QLatin1Char('*')) || source.contains(QLatin1Char('?'))) {
        QDir dir(src.absolutePath());
        for (const QFileInfo& fi : dir.entryInfoList({src.fileName()}, QDir::Files | QDir::Hidden))
            files << fi.absoluteFilePath();
    } else if (src.isFile()) {
        files << src.absoluteFilePath();
    }
    if (files.isEmpty()) return false;
    const QFileInfo dst(destination);
    // Several files cannot share one target name, so the destination is then made a folder even if
    // it does not exist yet.
    const bool intoFolder = dst.isDir() || files.size() > 1;
    if (intoFolder && !QDir().mkpath(destination)) return false;
    bool ok = true;
    for (const QString& f : files) {
        const QString target = intoFolder ? QDir(destination).filePath(QFileInfo(f).fileName()) : destination;
        // Without this skip, the removal below would delete the source itself.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(f).absoluteFilePath()) continue;
        // QFile::copy refuses to overwrite, so the old target has to go first.
        QFile::remove(target);
        // The copy stands before "&& ok" so that it still runs after an earlier failure.
        ok = QFile::copy(f, target) && ok;
    }
    return ok;
}

bool SetFileHidden(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    __u32 attrs = 0;
    // The attributes are read first so that setting the hidden bit keeps the others. File systems
    // that lack this request fail here, giving false.
    bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attrs) == 0;
    if (ok) {
        attrs |= ATTR_HIDDEN;
        ok = ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attrs) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace qdx
