#include "core/CardFileLock.h"
#include "core/FileAccess.h"
#include "support/ZipFixture.h"

#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>

using namespace qdx;
using namespace qdx::fixture;

namespace {

// Sets a file's modification time secondsAgo before now (negative: ahead of now).
void setAge(const QString& path, int secondsAgo)
{
    const timespec when{std::time(nullptr) - secondsAgo, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace

// What a power cut between making and writing a lock file leaves: the window and the command
// line judge it alike, by its age and by whether a live process still holds it.
TEST(CardFileLock, AnUnreadableLockFileIsStaleOnlyOnceNoOneCanStillBeWritingIt)
{
    struct Case {
        const char* name;
        QByteArray content;
        int secondsAgo;
        bool heldOpen;  // a live writer holds the file's native lock, as QLockFile does
        bool stale;
        const char* said;  // part of what Holder tells when not stale
    };
    const Case cases[] = {
        {"empty, a minute old", "", 60, false, true, ""},
        {"garbled, a minute old", "\x01\xff not a pid\n", 60, false, true, ""},
        {"empty, an hour ahead (another machine's clock)", "", -3600, false, true, ""},
        {"empty, just written", "", 0, false, false, "is empty, written"},
        {"garbled, just written", "garbage", 1, false, false, "holds 7 bytes that name no process, written"},
        {"empty, a minute old, its writer alive", "", 60, true, false, "a running process holds it open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString cards = dir.filePath("c.qdx");
        const QString lockFile = CardFileLock::LockFileName(cards);
        writeFile(cards, "cards");
        writeFile(lockFile, c.content);
        setAge(lockFile, c.secondsAgo);
        int writer = -1;
        if (c.heldOpen) {
            writer = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(writer, LOCK_EX), 0);
        }

        EXPECT_EQ(TestFileAccess(cards), c.stale ? FileAccessResult::Ok : FileAccessResult::InUse);
        const QString holder = CardFileLock::Holder(cards);
        CardFileLock lock(cards);
        EXPECT_EQ(lock.tryLock(100), c.stale);
        EXPECT_FALSE(lock.cannotMake());
        if (c.stale) {
            EXPECT_TRUE(holder.isEmpty()) << holder.toStdString();
            qint64 pid = 0;
            QString host, app;
            ASSERT_TRUE(QLockFile(lockFile).getLockInfo(&pid, &host, &app));
            EXPECT_EQ(pid, ::getpid());
        } else {
            EXPECT_TRUE(holder.contains(lockFile)) << holder.toStdString();
            EXPECT_TRUE(holder.contains(QString::fromUtf8(c.said))) << holder.toStdString();
            EXPECT_EQ(readFile(lockFile), c.content);
        }
        if (writer >= 0) ::close(writer);
    }
}
