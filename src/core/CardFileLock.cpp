#include "core/CardFileLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace qdx {

namespace {

std::unique_ptr<QLockFile> makeLock(const QString& cardFile)
{
    auto lock = std::make_unique<QLockFile>(CardFileLock::LockFileName(cardFile));
    // A window keeps its file open for hours: only a dead owner makes a lock stale, never age.
    lock->setStaleLockTime(0);
    return lock;
}

// A lock file that QLockFile cannot read, as found on disk.
struct Unreadable {
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = 0;
    qint64 ageMs = 0;
    bool notAFile = false;    // a folder or a device where the lock file belongs: never ours to remove
    bool ownerAlive = false;  // a process holds its native lock, as QLockFile's owner does while writing it
    bool stale() const { return !notAFile && !ownerAlive && ageMs >= CardFileLock::kUnreadableGraceMs; }
};

qint64 ageMsOf(const struct stat& st)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ms = (qint64(now.tv_sec) - qint64(st.st_mtim.tv_sec)) * 1000 +
                      (qint64(now.tv_nsec) - qint64(st.st_mtim.tv_nsec)) / 1000000;
    // A time in the future (another machine's clock) counts by its distance, or it would hold for good.
    return std::llabs(ms);
}

// nullopt when there is no lock file or QLockFile reads it (its owner's process, host and program).
std::optional<Unreadable> inspectUnreadable(const QString& lockPath)
{
    qint64 pid = 0;
    QString host, app;
    if (QLockFile(lockPath).getLockInfo(&pid, &host, &app)) return std::nullopt;
    const QByteArray path = QFile::encodeName(lockPath);
    Unreadable u;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        u.notAFile = true;
        return u;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        u.notAFile = true;
        return u;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        u.notAFile = true;
        return u;
    }
    u.dev = st.st_dev;
    u.ino = st.st_ino;
    u.size = st.st_size;
    u.ageMs = ageMsOf(st);
    u.ownerAlive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return u;
}

QString describe(const QString& lockPath, const Unreadable& u)
{
    if (u.notAFile) return QStringLiteral("(%1 is not a lock file; remove it by hand)").arg(lockPath);
    const QString what =
        u.size == 0 ? QStringLiteral("is empty") : QStringLiteral("holds %1 bytes that name no process").arg(u.size);
    if (u.ageMs >= CardFileLock::kUnreadableGraceMs)
        return QStringLiteral("(its lock file %1 %2, and a running process holds it open)").arg(lockPath, what);
    const qint64 age = u.ageMs / 1000;
    return QStringLiteral(
               "(its lock file %1 %2, written %3 second%4 ago; a lock file that cannot be read is taken over "
               "%5 seconds after it was written)")
        .arg(lockPath, what)
        .arg(age)
        .arg(age == 1 ? QString() : QStringLiteral("s"))
        .arg(CardFileLock::kUnreadableGraceMs / 1000);
}

}  // namespace

CardFileLock::CardFileLock(const QString& cardFile) : m_cardFile(cardFile), m_lock(makeLock(cardFile)) {}

CardFileLock::~CardFileLock() = default;

QString CardFileLock::LockFileName(const QString& cardFile)
{
    // The real file's folder, so a link and its target share one lock.
    QFileInfo fi(cardFile);
    if (fi.isSymLink() && fi.exists()) fi = QFileInfo(fi.canonicalFilePath());
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".lock");
}

bool CardFileLock::tryLock(int timeoutMs)
{
    m_cannotMake = false;
    const QDeadlineTimer deadline(timeoutMs < 0 ? -1 : timeoutMs);
    for (;;) {
        if (m_lock->tryLock(0)) return true;
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_cannotMake = true;
            return false;
        }
        if (takeOverUnreadable()) continue;
        const qint64 left = deadline.remainingTime();
        if (left == 0) return false;
        // Short naps at random lengths rather than a growing back-off: a lock let go is taken
        // again at once, and waiting writers do not wake in step.
        const qint64 nap = QRandomGenerator::global()->bounded(10, 40);
        QThread::msleep(ulong(left < 0 ? nap : std::min(nap, left)));
    }
}

bool CardFileLock::takeOverUnreadable()
{
    const QString path = LockFileName(m_cardFile);
    const std::optional<Unreadable> seen = inspectUnreadable(path);
    if (!seen || !seen->stale()) return false;
    // Two writers may find the same stale file: the one that comes second must not remove the
    // lock the first has made since. QLockFile guards its own stale removal with this name.
    QLockFile removal(path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0)) return false;
    const std::optional<Unreadable> again = inspectUnreadable(path);
    if (!again || !again->stale() || again->dev != seen->dev || again->ino != seen->ino) return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

void CardFileLock::unlock()
{
    if (m_lock->isLocked()) m_lock->unlock();
}

bool CardFileLock::isLocked() const { return m_lock->isLocked(); }

QString CardFileLock::Holder(const QString& cardFile)
{
    const QString path = LockFileName(cardFile);
    QLockFile probe(path);
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app)) {
        const std::optional<Unreadable> u = inspectUnreadable(path);
        return u && !u->stale() ? describe(path, *u) : QString();
    }
    const bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
    if (sameHost) {
        if (pid == QCoreApplication::applicationPid()) return QString();
        if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) return QString();
    }
    return QStringLiteral("by %1 (process %2 on %3)")
        .arg(app.isEmpty() ? QStringLiteral("a program") : app)
        .arg(pid)
        .arg(host);
}

}  // namespace qdx
