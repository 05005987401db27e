#pragma once

// Every file the program writes goes through here. The new content goes to a temporary file
// in the target's folder; commit() flushes and syncs it, renames it over the target and syncs
// the folder. Until then the target is untouched, and on any failure (or when the object goes
// away uncommitted) the temporary file is removed. A target that is not a regular file (a
// device, a pipe, a terminal) has nothing to replace: the content is gathered in memory and
// written straight into it at the rename, with no temporary. A folder is refused.

#include "core/IoResult.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QFile;
class QIODevice;

namespace qdx {

class SafeFile {
public:
    explicit SafeFile(const QString& target);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Permissions of the written file. By default those of the file being replaced, or the
    // usual ones for a new file. They are set before any byte is written.
    void setPermissions(QFileDevice::Permissions permissions) { m_permissions = permissions; }

    IoResult open();
    // Where writers put the content; seekable. Valid between open() and commit()/discard().
    QIODevice* device() const { return m_device; }
    IoResult commit();
    void discard();
    // commit() in two steps, for writing several files with one sync: close() flushes (and
    // with sync, syncs) the temporary; rename() puts it in place (and with syncFolder, syncs
    // the folder).
    IoResult close(bool sync);
    IoResult rename(bool syncFolder);

    const QString& target() const { return m_target; }

    // Tests put a device in front of the temporary file (one that fails after N bytes) for
    // every SafeFile opened while set; nullptr clears it.
    using DeviceWrapper = std::function<std::unique_ptr<QIODevice>(QIODevice* file)>;
    static void setDeviceWrapperForTests(DeviceWrapper wrapper);

private:
    IoResult writeDirect();

    QString m_target;
    QString m_tempPath;
    std::optional<QFileDevice::Permissions> m_permissions;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QIODevice> m_wrapper;
    QIODevice* m_device = nullptr;
    std::unique_ptr<QBuffer> m_direct;  // the content for a target that is not a regular file
};

// Opens a SafeFile on target, hands its device to write and commits when write succeeds.
using DeviceWriter = std::function<IoResult(QIODevice& device)>;
IoResult WriteFileSafely(const QString& target, const DeviceWriter& write,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);
// The same for content already in memory.
IoResult WriteFileSafely(const QString& target, const QByteArray& data,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);
// Several files at once (the pictures beside an exported page): each written to its temporary,
// one sync of the file system for all, then each renamed over its target and each folder synced
// once. A failure before the renames leaves every target as it was.
IoResult WriteFilesSafely(const QList<QPair<QString, QByteArray>>& files);
// Copies source to target through a SafeFile, so an interrupted copy never leaves half a
// file (backups, history versions).
IoResult CopyFileSafely(const QString& source, const QString& target);
// A write that failed on device, with the device's own reason (for a file that took only part
// of the bytes, the system's: a full disk, a quota).
IoResult WriteFailure(const QIODevice& device);
QString WriteErrorText(const QIODevice& device);

}  // namespace qdx
