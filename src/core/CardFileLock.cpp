#include "core/CardFileLock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace qdx {

namespace {

std::unique_ptr<QLockFile> makeLock(const QString& cardFile)
{
    auto lock = std::make_unique<QLockFile>(CardFileLock::LockFileName(cardFile));
    // A window keeps its file open for hours: only a dead owner makes a lock stale, never age.
    lock->setStaleLockTime(0);
    return lock;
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

bool CardFileLock::tryLock(int timeoutMs) { return m_lock->tryLock(timeoutMs); }

void CardFileLock::unlock()
{
    if (m_lock->isLocked()) m_lock->unlock();
}

bool CardFileLock::isLocked() const { return m_lock->isLocked(); }

QString CardFileLock::Holder(const QString& cardFile)
{
    QLockFile probe(LockFileName(cardFile));
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app)) return QString();
    const bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
    if (sameHost) {
        if (pid == QCoreApplication::applicationPid()) return QString();
        if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) return QString();
    }
    return QStringLiteral("%1 (process %2 on %3)")
        .arg(app.isEmpty() ? QStringLiteral("a program") : app)
        .arg(pid)
        .arg(host);
}

}  // namespace qdx
