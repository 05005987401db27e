#pragma once

// Write failures on demand: a device that takes the first `limit` bytes written to it and
// refuses the rest, as a full disk would. Accepted bytes go to the wrapped device (or stay in
// memory); seeking goes through, so zip writers can complete their headers.
// FailingWrites puts one in front of the temporary file of every SafeFile opened in its scope.

#include "core/SafeFile.h"

#include <QBuffer>
#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <memory>

namespace qdx {

class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 limit, QIODevice* target = nullptr, int code = ENOSPC)
        : m_limit(limit), m_code(code), m_target(target)
    {
        if (!m_target) {
            m_buffer.open(QIODevice::ReadWrite);
            m_target = &m_buffer;
        }
        open(QIODevice::WriteOnly);
    }

    // What was accepted, when no device is wrapped.
    QByteArray data() const { return m_buffer.data(); }
    qint64 accepted() const { return m_accepted; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_target->size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_target->seek(pos); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 room = std::min(len, m_limit - m_accepted);
        if (room <= 0) {
            setErrorString(QString::fromLocal8Bit(std::strerror(m_code)));
            return -1;
        }
        const qint64 n = m_target->write(data, room);
        if (n > 0) m_accepted += n;
        if (n != len) setErrorString(QString::fromLocal8Bit(std::strerror(m_code)));
        return n;
    }

private:
    qint64 m_limit;
    int m_code;
    qint64 m_accepted = 0;
    QBuffer m_buffer;
    QIODevice* m_target;
};

// Every SafeFile opened while this lives writes through a FailingDevice.
class FailingWrites {
public:
    explicit FailingWrites(qint64 limit, int code = ENOSPC)
    {
        SafeFile::setDeviceWrapperForTests([limit, code](QIODevice* file) -> std::unique_ptr<QIODevice> {
            return std::make_unique<FailingDevice>(limit, file, code);
        });
    }
    ~FailingWrites() { SafeFile::setDeviceWrapperForTests(nullptr); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};

}  // namespace qdx
