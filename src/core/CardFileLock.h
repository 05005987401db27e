#pragma once

// One advisory lock per card file, so two writers never overwrite each other's cards: a lock
// file beside the card file, ".NAME.lock", holding the owner's process, host and program (as
// QLockFile writes it). The window holds it while the file is open; every quiddex-cli command
// that writes a card file holds it from its read to its write. A lock whose process is gone
// (same host) is stale and taken over; a lock from another host stays until removed by hand.
// A lock file that cannot be read (empty or garbled: its writer died between making and
// writing it) counts as held for a short grace after it was written, then as stale.

#include <QString>

#include <memory>

class QLockFile;

namespace qdx {

class CardFileLock {
public:
    // Its owner writes the lock file right after making it, so one still unreadable after
    // this long has no live owner.
    static constexpr int kUnreadableGraceMs = 10000;

    explicit CardFileLock(const QString& cardFile);
    ~CardFileLock();
    CardFileLock(const CardFileLock&) = delete;
    CardFileLock& operator=(const CardFileLock&) = delete;

    static QString LockFileName(const QString& cardFile);

    // Waits up to timeoutMs (-1: for good) for the lock. True when held; false when another
    // holds it (see Holder) or the lock file cannot be made (see cannotMake).
    bool tryLock(int timeoutMs);
    void unlock();
    bool isLocked() const;
    // After a failed tryLock: the lock file could not be made at all (a folder we cannot
    // write to), rather than being held by another.
    bool cannotMake() const { return m_cannotMake; }
    const QString& cardFile() const { return m_cardFile; }

    // What holds the card file's lock, as the end of "FILE is in use ...": "by quiddex-cli
    // (process 123 on host)", or, for a lock file that cannot be read and is too young to be
    // stale, what it holds and how old it is. Empty when nothing but this process holds it.
    static QString Holder(const QString& cardFile);

private:
    bool takeOverUnreadable();

    QString m_cardFile;
    std::unique_ptr<QLockFile> m_lock;
    bool m_cannotMake = false;
};

}  // namespace qdx
