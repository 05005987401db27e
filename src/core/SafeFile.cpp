#include "core/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace qdx {

namespace {

SafeFile::DeviceWrapper& deviceWrapper()
{
    static SafeFile::DeviceWrapper wrapper;
    return wrapper;
}

QString systemMessage(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

IoResult writeError(const QString& message) { return IoResult::failure(IoResult::CannotWrite, message); }

// The Owner, Group and Other flags are translated; the User flags, which Qt uses for the current
// user, have no mode bit of their own.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

const char* const kTempSuffix = ".tmp";

// Best effort: a folder that cannot be opened or synced is passed over without an error, since by
// then the rename has already happened.
void syncFolder(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The hidden names of each folder, read once for all the files of one WriteFilesSafely: a
// folder of thousands of files written together would otherwise be read once per file.
thread_local QHash<QString, QList<QByteArray>>* t_hiddenNames = nullptr;

QList<QByteArray> namesStartingWith(const QString& folder, const QByteArray& rawPrefix)
{
    QList<QByteArray> names;
    const auto read = [&](const auto& take) {
        if (DIR* d = ::opendir(QFile::encodeName(folder).constData())) {
            while (const dirent* e = ::readdir(d)) take(e->d_name);
            ::closedir(d);
        }
    };
    if (!t_hiddenNames) {
        read([&](const char* name) {
            if (std::strncmp(name, rawPrefix.constData(), size_t(rawPrefix.size())) == 0) names.append(name);
        });
        return names;
    }
    auto it = t_hiddenNames->find(folder);
    if (it == t_hiddenNames->end()) {
        QList<QByteArray> hidden;
        read([&](const char* name) {
            if (name[0] == '.') hidden.append(name);
        });
        it = t_hiddenNames->insert(folder, hidden);
    }
    for (const QByteArray& name : std::as_const(*it))
        if (name.startsWith(rawPrefix)) names.append(name);
    return names;
}

// Removes the temporary files that saves of target killed before their rename left behind:
// ours by name, regular, owned by this user, and written by a process that is gone.
void removeLeftovers(const QFileInfo& target)
{
    const QString prefix = QStringLiteral(".") + target.fileName() + QLatin1Char('.');
    const QRegularExpression ours(
        QStringLiteral("^%1(\\d+)-.{6}%2$")
            .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(QLatin1String(kTempSuffix))));
    const QDir dir = target.absoluteDir();
    // readdir and a plain prefix test: a name filter costs a pattern match per entry, and a
    // folder written file by file (the pictures beside an exported page) is read once per file.
    QStringList names;
    for (const QByteArray& raw : namesStartingWith(dir.absolutePath(), QFile::encodeName(prefix)))
        names.append(QFile::decodeName(raw));
    for (const QString& name : std::as_const(names)) {
        const QRegularExpressionMatch m = ours.match(name);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        ::unlink(path.constData());
    }
}

}  // namespace

void SafeFile::setDeviceWrapperForTests(DeviceWrapper wrapper) { deviceWrapper() = std::move(wrapper); }

SafeFile::SafeFile(const QString& target) : m_target(target) {}

SafeFile::~SafeFile() { discard(); }

IoResult SafeFile::open()
{
    discard();
    QFileInfo existing(m_target);
    if (existing.isDir()) return writeError(QStringLiteral("Filename refers to a directory"));
    struct stat target;
    if (::stat(QFile::encodeName(m_target).constData(), &target) == 0 && !S_ISREG(target.st_mode)) {
        // Renaming over a device or a pipe would put a plain file in its place. The writers
        // seek, which a pipe cannot, so the content waits in memory (never in a file on disk).
        m_direct = std::make_unique<QBuffer>();
        m_direct->open(QIODevice::WriteOnly);
        m_device = m_direct.get();
        if (const DeviceWrapper& wrap = deviceWrapper()) {
            m_wrapper = wrap(m_direct.get());
            m_device = m_wrapper.get();
        }
        return IoResult::success();
    }
    // A link stays a link: the file it points to is the one replaced.
    if (existing.isSymLink() && existing.exists()) existing = QFileInfo(existing.canonicalFilePath());
    const QString finalPath = existing.absoluteFilePath();
    if (existing.exists() && !existing.isWritable())
        return writeError(QStringLiteral("Existing file %1 is not writable").arg(finalPath));

    removeLeftovers(existing);
    // A hidden name in the target's own folder, so the rename stays on one file system. The
    // name carries the writer's process, so a later save can tell a killed save's leftover
    // from a save still running.
    QByteArray tmpl = QFile::encodeName(existing.absolutePath() + QStringLiteral("/.") + existing.fileName() +
                                        QStringLiteral(".%1-XXXXXX%2").arg(::getpid()).arg(kTempSuffix));
    const int fd = ::mkostemps(tmpl.data(), int(std::strlen(kTempSuffix)), O_CLOEXEC);
    if (fd < 0) return writeError(systemMessage(errno));
    m_tempPath = QFile::decodeName(tmpl);
    m_target = finalPath;

    mode_t mode;
    struct stat st;
    if (m_permissions) {
        mode = modeOf(*m_permissions);
    } else if (::stat(QFile::encodeName(finalPath).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        const int code = errno;
        ::close(fd);
        discard();
        return writeError(systemMessage(code));
    }

    m_file = std::make_unique<QFile>();
    if (!m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const QString msg = m_file->errorString();
        ::close(fd);
        discard();
        return writeError(msg);
    }
    m_device = m_file.get();
    if (const DeviceWrapper& wrap = deviceWrapper()) {
        m_wrapper = wrap(m_file.get());
        m_device = m_wrapper.get();
    }
    return IoResult::success();
}

IoResult SafeFile::commit()
{
    if (IoResult r = close(true); !r) return r;
    return rename(true);
}

IoResult SafeFile::close(bool sync)
{
    if (m_direct) {
        if (m_wrapper) m_wrapper->close();
        m_wrapper.reset();
        m_device = nullptr;
        return IoResult::success();
    }
    if (!m_file) return writeError(QStringLiteral("The file is not open"));
    auto fail = [this](const QString& msg) {
        discard();
        return writeError(msg);
    };
    if (m_wrapper) m_wrapper->close();
    if (!m_file->flush()) return fail(m_file->errorString());
    if (sync && ::fsync(m_file->handle()) != 0) return fail(systemMessage(errno));
    m_file->close();
    if (m_file->error() != QFileDevice::NoError) return fail(m_file->errorString());
    m_wrapper.reset();
    m_file.reset();
    m_device = nullptr;
    return IoResult::success();
}

IoResult SafeFile::rename(bool syncFolder)
{
    if (m_direct) return writeDirect();
    if (m_tempPath.isEmpty()) return writeError(QStringLiteral("The file is not open"));
    const QByteArray tmp = QFile::encodeName(m_tempPath);
    const QByteArray target = QFile::encodeName(m_target);
    if (::rename(tmp.constData(), target.constData()) != 0) {
        const QString msg = systemMessage(errno);
        discard();
        return writeError(msg);
    }
    m_tempPath.clear();
    // The rename itself is durable only once the folder is synced.
    if (syncFolder) qdx::syncFolder(QFileInfo(m_target).absolutePath());
    return IoResult::success();
}

IoResult SafeFile::writeDirect()
{
    const QByteArray data = m_direct->data();
    discard();
    // Opened only now, so a pipe's reader is not kept waiting while the content is made.
    const int fd = ::open(QFile::encodeName(m_target).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return writeError(systemMessage(errno));
    for (qsizetype at = 0; at < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + at, size_t(data.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return writeError(systemMessage(code));
        }
        at += n;
    }
    if (::close(fd) != 0 && errno != EINTR) return writeError(systemMessage(errno));
    return IoResult::success();
}

void SafeFile::discard()
{
    m_device = nullptr;
    m_wrapper.reset();
    m_file.reset();
    m_direct.reset();
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}

QString WriteErrorText(const QIODevice& device)
{
    // A file that takes only part of a write reports no error of its own ("Unknown error"):
    // asking it for room at its end tells why (a full disk, a quota, a size limit).
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() == QFileDevice::NoError && file->handle() >= 0) {
        const int fd = file->handle();
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const int rc = ::posix_fallocate(fd, st.st_size, 64 * 1024);
            if (rc == 0) {
                if (::ftruncate(fd, st.st_size) != 0) {
                }
                return QStringLiteral("the disk took only part of the data");
            }
            if (rc != EINVAL && rc != EOPNOTSUPP) return QString::fromLocal8Bit(std::strerror(rc));
        }
    }
    return device.errorString();
}

IoResult WriteFailure(const QIODevice& device)
{
    return IoResult::failure(IoResult::CannotWrite, WriteErrorText(device));
}

IoResult CopyFileSafely(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return IoResult::failure(IoResult::CannotOpen, in.errorString());
    return WriteFileSafely(target, [&in](QIODevice& out) {
        QByteArray chunk;
        while (!(chunk = in.read(1 << 16)).isEmpty())
            if (out.write(chunk) != chunk.size()) return WriteFailure(out);
        if (in.error() != QFileDevice::NoError) return IoResult::failure(IoResult::CannotOpen, in.errorString());
        return IoResult::success();
    });
}

IoResult WriteFileSafely(const QString& target, const DeviceWriter& write,
                         std::optional<QFileDevice::Permissions> permissions)
{
    SafeFile file(target);
    if (permissions) file.setPermissions(*permissions);
    if (IoResult r = file.open(); !r) return r;
    if (IoResult r = write(*file.device()); !r) return r;  // the destructor removes the temporary
    return file.commit();
}

IoResult WriteFilesSafely(const QList<QPair<QString, QByteArray>>& files)
{
    if (files.isEmpty()) return IoResult::success();
    std::vector<std::unique_ptr<SafeFile>> open;
    open.reserve(size_t(files.size()));
    QHash<QString, QList<QByteArray>> hiddenNames;
    t_hiddenNames = &hiddenNames;
    const auto forget = qScopeGuard([] { t_hiddenNames = nullptr; });
    for (const auto& [target, data] : files) {
        auto& f = open.emplace_back(std::make_unique<SafeFile>(target));
        if (IoResult r = f->open(); !r) return r;  // the destructors remove the temporaries
        if (f->device()->write(data) != data.size()) return WriteFailure(*f->device());
        if (IoResult r = f->close(false); !r) return r;
    }
    // One sync of the file system instead of one per file; every temporary is on disk after it.
    const int fd = ::open(QFile::encodeName(QFileInfo(files.front().first).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        const QString msg = systemMessage(errno);
        if (fd >= 0) ::close(fd);
        return writeError(msg);
    }
    ::close(fd);
    QStringList folders;
    for (const auto& f : open) {
        if (IoResult r = f->rename(false); !r) return r;
        const QString folder = QFileInfo(f->target()).absolutePath();
        if (!folders.contains(folder)) folders.append(folder);
    }
    for (const QString& folder : std::as_const(folders)) syncFolder(folder);
    return IoResult::success();
}

IoResult WriteFileSafely(const QString& target, const QByteArray& data,
                         std::optional<QFileDevice::Permissions> permissions)
{
    return WriteFileSafely(
        target,
        [&data](QIODevice& device) {
            return device.write(data) == data.size() ? IoResult::success() : WriteFailure(device);
        },
        permissions);
}

}  // namespace qdx
