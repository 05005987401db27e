/*
 * Tests writing files so that the target is either replaced whole or left as it was. The content
 * goes to a hidden temporary beside the target, named with the process id, and commit renames it
 * into place; a SafeFile that is discarded or destroyed without commit removes it. WriteFileSafely
 * and WriteFilesSafely do this for one file and for several. FailingWrites plays the full disk,
 * and forked children play killed saves or an ordinary user. Listing the folder, hidden files
 * included, then shows whether a temporary was left.
 */
#include "core/SafeFile.h"
#include "support/FailingDevice.h"
#include "support/ZipFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

using namespace qdx;
using namespace qdx::fixture;

namespace {

const QByteArray kOld = "the previous content\n";

QByteArray newContent()
{
    // This makes 3890 bytes: ten numbers of 2 bytes with their blank, 90 of 3 and 900 of 4. In
    // writeInPieces that is 41 writes, the last of 10 bytes.
    QByteArray data;
    for (int i = 0; i < 1000; ++i) data += QByteArray::number(i) + ' ';
    return data;
}

// Writes in small pieces, as the document writers do.
IoResult writeInPieces(QIODevice& device, const QByteArray& data)
{
    for (qsizetype at = 0; at < data.size(); at += 97) {
        const QByteArray piece = data.mid(at, 97);
        // A short write counts as a failure too and ends the writing at once.
        if (device.write(piece) != piece.size()) return WriteFailure(device);
    }
    return IoResult::success();
}

mode_t modeOf(const QString& path)
{
    // Zeroed, so a path that cannot be read gives mode 0.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(SafeFile, ReplacesTheTargetWholeOrNotAtAll)
{
    const QByteArray data = newContent();
    struct Case {
        const char* name;
        bool targetExists;
        qint64 failAfter;  // -1: the device takes everything
    };
    // The limits cover the start, the middle and the end. With 300 bytes three whole pieces (291
    // bytes) fit; with size - 1 only the last byte is missing, which must not pass for success.
    const Case cases[] = {
        {"new file", false, -1},
        {"replaced file", true, -1},
        {"nothing fits", true, 0},
        {"one byte fits", true, 1},
        {"a few pieces fit", true, 300},
        {"all but the last byte fit", true, data.size() - 1},
        {"new file, disk full", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString target = dir.filePath("target.txt");
        if (c.targetExists) {
            writeFile(target, kOld);
            ::chmod(QFile::encodeName(target).constData(), 0640);
        }
        IoResult r;
        {
            // The limit holds only while this object lives, so it sits in a block of its own and
            // is not created for the rows with -1.
            std::unique_ptr<FailingWrites> full;
            if (c.failAfter >= 0) full = std::make_unique<FailingWrites>(c.failAfter);
            r = WriteFileSafely(target, [&](QIODevice& device) { return writeInPieces(device, data); });
        }
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.failAfter < 0) {
            ASSERT_TRUE(r) << r.message.toStdString();
            EXPECT_EQ(readFile(target), data);
            // The umask can be read only by setting it, so it is set to 0 and put back at once.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // An existing target passes its mode on to the new file, although a bare rename would
            // bring the temporary's. A new file gets the usual default, for instance 0644 under a
            // umask of 022.
            EXPECT_EQ(modeOf(target), c.targetExists ? 0640 : (0666 & ~mask));
            EXPECT_EQ(left, QStringList{"target.txt"});
        } else {
            EXPECT_EQ(r.status, IoResult::CannotWrite);
            EXPECT_EQ(r.message, QString::fromLocal8Bit(std::strerror(ENOSPC)));
            EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
            EXPECT_EQ(readFile(target), c.targetExists ? kOld : QByteArray());
            EXPECT_EQ(left, c.targetExists ? QStringList{"target.txt"} : QStringList{});
        }
    }
}

TEST(SafeFile, AnUncommittedWriteIsDropped)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.txt");
    writeFile(target, kOld);
    {
        // The block ends without commit, so the destructor has to remove the temporary.
        SafeFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.device()->write("half of it"), 10);
    }
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
}

TEST(SafeFile, WhatAKilledSaveLeftIsRemovedByTheNextSave)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.txt");
    writeFile(target, kOld);
    const auto hidden = [&dir] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    // A save killed halfway through, in a process of its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL runs no destructors, so the temporary opened here stays behind.
        SafeFile file(target);
        if (file.open()) file.device()->write("half of it");
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    // Waiting also clears the child's process entry. As a zombie its id would still exist, and the
    // temporary's name carries that id.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(hidden().size(), 2) << hidden().join(' ').toStdString();
    // A save in progress in a live process (this one) is not touched.
    SafeFile running(target);
    ASSERT_TRUE(running.open());
    // Still two: opening removed the killed child's temporary and added its own.
    ASSERT_EQ(hidden().size(), 2);
    // Nor are other files that merely look alike.
    writeFile(dir.filePath(".target.txt.notes"), "mine");

    ASSERT_TRUE(WriteFileSafely(target, newContent()));
    QStringList left = hidden();
    left.sort();
    // Digits sort before letters, so the running save's temporary comes ahead of the notes. Its
    // name is matched only up to the process id and the hyphen.
    ASSERT_EQ(left.size(), 3) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".target.txt.%1-").arg(::getpid()))) << left[0].toStdString();
    EXPECT_EQ(left[1], ".target.txt.notes");
    EXPECT_EQ(left[2], "target.txt");
    running.discard();
    EXPECT_EQ(hidden().size(), 2);
}

TEST(SafeFile, FilesWrittenTogetherRemoveWhatKilledSavesOfThemLeft)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.md"), b = dir.filePath("b.md");
    const auto hidden = [&dir] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFile fa(a), fb(b);
        if (fa.open() && fb.open()) fb.device()->write("half of it");
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Neither target exists yet, so both entries are leftovers, and the one for a.md never got a
    // byte.
    ASSERT_EQ(hidden().size(), 2) << hidden().join(' ').toStdString();
    writeFile(dir.filePath(".b.md.notes"), "mine");

    ASSERT_TRUE(WriteFilesSafely({{a, "one"}, {b, "two"}}));
    EXPECT_EQ(hidden(), (QStringList{".b.md.notes", "a.md", "b.md"}));
}

TEST(SafeFile, AFailedRenameFailsTheWriteAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.txt");
    SafeFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.device()->write("content"), 7);
    // Something put a folder in the target's place meanwhile.
    ASSERT_TRUE(QDir().mkdir(target));
    // A rename cannot put a file over a folder, so commit fails after the content was written. The
    // temporary must go and the folder stay; the listing below asks for files only and is
    // therefore empty.
    const IoResult r = file.commit();
    EXPECT_EQ(r.status, IoResult::CannotWrite);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(SafeFile, PermissionsAreSetBeforeAnyByteIsWritten)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("private");
    writeFile(target, kOld);
    ::chmod(QFile::encodeName(target).constData(), 0644);
    SafeFile file(target);
    // Set before open, because the temporary is created with these rights: it shows 0600 while the
    // target is still 0644, so the new content is not readable by others in the meantime.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(file.open());
    const QStringList temps = QDir(dir.path()).entryList({".private.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(temps.size(), 1);
    EXPECT_EQ(modeOf(dir.filePath(temps[0])), 0600);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(modeOf(target), 0600);
}

TEST(SafeFile, AFolderThatCannotTakeTheTemporaryFileFailsCleanly)
{
    QTemporaryDir dir;
    QString target = dir.filePath("ro/target.txt");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    // Written before the chmod, while the folder still takes new files.
    writeFile(target, kOld);
    ::chmod(QFile::encodeName(dir.filePath("ro")).constData(), 0555);
    // Permissions do not stop root; /proc takes no new files from anyone.
    if (::geteuid() == 0) target = QStringLiteral("/proc/quiddex-safe-file-test");
    const IoResult r = WriteFileSafely(target, QByteArray("new"));
    EXPECT_EQ(r.status, IoResult::CannotWrite);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(readFile(dir.filePath("ro/target.txt")), kOld);
    EXPECT_EQ(QDir(dir.filePath("ro")).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
    ::chmod(QFile::encodeName(dir.filePath("ro")).constData(), 0755);

    // A missing folder is no better.
    const IoResult missing = WriteFileSafely(dir.filePath("absent/target.txt"), QByteArray("new"));
    EXPECT_EQ(missing.status, IoResult::CannotWrite);
    EXPECT_EQ(missing.message, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST(SafeFile, AReadOnlyTargetIsRefusedAndKept)
{
    // Root writes any file, so the write runs as an ordinary user in a child process. The
    // folder is open to all: only the check on the file itself stands in the rename's way. It
    // lies in the system's /tmp, since the test's own folders may sit where that user cannot go
    // (a build tree in a private folder).
    QTemporaryDir dir(QStringLiteral("/tmp/qdx-readonly-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString target = dir.filePath("target.txt");
    writeFile(target, kOld);
    ::chmod(QFile::encodeName(target).constData(), 0444);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(::geteuid() != 0 || nobody) << "no ordinary user to write as";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by exit code, since a failed expectation in it would not reach the parent:
    // 0 for the expected refusal, 1 for another result, 2 if it could not change its user. It
    // leaves by _exit, so its copy of dir does not delete the folder.
    if (child == 0) {
        // The group goes first, since the process may not change it any more once it has given up
        // root.
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) ::_exit(2);
        const IoResult r = WriteFileSafely(target, QByteArray("new"));
        ::_exit(r.status == IoResult::CannotWrite &&
                        r.message == QStringLiteral("Existing file %1 is not writable").arg(target)
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was not refused";
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
}

TEST(SafeFile, ALinkStaysALinkAndItsFileIsReplaced)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    writeFile(real, kOld);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteFileSafely(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), "new");
    // The System filter also lists a link whose file is missing, so the count of two covers the
    // link in either state.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(SafeFile, SeveralFilesAreWrittenTogetherOrNoneIsReplaced)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.png"), b = dir.filePath("b.png"), c = dir.filePath("c.png");
    for (const QString& f : {a, b}) ASSERT_TRUE(WriteFileSafely(f, kOld));

    {
        // The second file does not fit: the first, already written to its temporary, is not
        // put in place either, and no temporary stays.
        FailingWrites full(100);
        // The text small takes 5 of the 100 bytes, and the 3890 for b do not fit. Renaming waits
        // until the whole set has been written, so a keeps its old content and c is not created.
        const IoResult r = WriteFilesSafely({{a, "small"}, {b, newContent()}, {c, "small"}});
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_EQ(readFile(a), kOld);
    EXPECT_EQ(readFile(b), kOld);
    EXPECT_FALSE(QFileInfo::exists(c));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    ASSERT_TRUE(WriteFilesSafely({{a, "one"}, {b, newContent()}, {c, "three"}}));
    EXPECT_EQ(readFile(a), "one");
    EXPECT_EQ(readFile(b), newContent());
    EXPECT_EQ(readFile(c), "three");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(SafeFile, APipeOrADeviceIsWrittenIntoAndAFolderIsRefused)
{
    QTemporaryDir dir;
    const auto typeOf = [](const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & S_IFMT;
    };
    // The writers seek back to fill in headers, which a pipe cannot.
    const auto writeWithSeek = [](QIODevice& device) {
        // The lengths are 19 and 4 bytes. After the seek, head overwrites xxxx. The reader must
        // get the corrected text, so the bytes can go into the pipe only once the writer is done.
        if (device.write("xxxx, then the rest") != 19 || !device.seek(0) || device.write("head") != 4)
            return WriteFailure(device);
        return IoResult::success();
    };

    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    // Opening a pipe for writing normally waits for a reader, so cat has to be running first. It
    // ends when the writer closes the pipe.
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const IoResult r = WriteFileSafely(fifo, writeWithSeek);
    EXPECT_TRUE(r) << r.message.toStdString();
    if (!reader.waitForFinished(5000)) reader.kill();  // nobody opened the pipe
    EXPECT_EQ(reader.readAllStandardOutput(), "head, then the rest");
    EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));

    // A device node of our own, like /dev/null (making one needs the privilege).
    QStringList left{"fifo", "folder"};
    const QString device = dir.filePath("null");
    // Numbers 1 and 3 are the null device on Linux. Without the privilege mknod fails and this
    // part is left out, which is why the name null joins the expected entries only here.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_TRUE(WriteFileSafely(device, writeWithSeek));
        EXPECT_EQ(typeOf(device), mode_t(S_IFCHR));
        left << "null";
    }

    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const IoResult refused = WriteFileSafely(folder, QByteArray("new"));
    EXPECT_EQ(refused.status, IoResult::CannotWrite);
    EXPECT_TRUE(refused.message.contains("directory")) << refused.message.toStdString();
    // The refusal must not leave a file inside the folder either.
    EXPECT_TRUE(QDir(folder).isEmpty());

    // No temporary beside any of them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), left);
}
