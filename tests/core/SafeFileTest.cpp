#include "core/SafeFile.h"
#include "support/FailingDevice.h"
#include "support/ZipFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

using namespace qdx;
using namespace qdx::fixture;

namespace {

const QByteArray kOld = "the previous content\n";

QByteArray newContent()
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i) data += QByteArray::number(i) + ' ';
    return data;
}

// Writes in small pieces, as the document writers do.
IoResult writeInPieces(QIODevice& device, const QByteArray& data)
{
    for (qsizetype at = 0; at < data.size(); at += 97) {
        const QByteArray piece = data.mid(at, 97);
        if (device.write(piece) != piece.size()) return WriteFailure(device);
    }
    return IoResult::success();
}

mode_t modeOf(const QString& path)
{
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
            std::unique_ptr<FailingWrites> full;
            if (c.failAfter >= 0) full = std::make_unique<FailingWrites>(c.failAfter);
            r = WriteFileSafely(target, [&](QIODevice& device) { return writeInPieces(device, data); });
        }
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.failAfter < 0) {
            ASSERT_TRUE(r) << r.message.toStdString();
            EXPECT_EQ(readFile(target), data);
            const mode_t mask = ::umask(0);
            ::umask(mask);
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
        SafeFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.device()->write("half of it"), 10);
    }
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
}

TEST(SafeFile, PermissionsAreSetBeforeAnyByteIsWritten)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("private");
    writeFile(target, kOld);
    ::chmod(QFile::encodeName(target).constData(), 0644);
    SafeFile file(target);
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}
