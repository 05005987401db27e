#pragma once

// One advisory lock per card file, so two writers never overwrite each other's cards: a lock
// file beside the card file, ".NAME.lock", holding the owner's process, host and program (as
// QLockFile writes it). The window holds it while the file is open; every quiddex-cli command
// that writes a card file holds it from its read to its write. A lock whose process is gone
// (same host) is stale and taken over; a lock from another host stays until removed by hand.

#include <QString>

#include <memory>

class QLockFile;

namespace qdx {

class CardFileLock {
public:
    explicit CardFileLock(const QString& cardFile);
    ~CardFileLock();
    CardFileLock(const CardFileLock&) = delete;
    CardFileLock& operator=(const CardFileLock&) = delete;

    static QString LockFileName(const QString& cardFile);

    // Waits up to timeoutMs for the lock. True when held; false when another holds it (see
    // Holder) or the lock file cannot be made (a folder we cannot write to).
    bool tryLock(int timeoutMs);
    void unlock();
    bool isLocked() const;
    const QString& cardFile() const { return m_cardFile; }

    // Who holds the card file's lock, as "quiddex-cli (process 123 on host)"; empty when no
    // live process other than this one holds it.
    static QString Holder(const QString& cardFile);

private:
    QString m_cardFile;
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace qdx
