#pragma once

// A modem played by the master side of a pseudo-terminal: the program under test opens the
// slave side as its serial port. It records every command line and answers from a script.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace qdx::test {

// An empty answer is silence; with echo the command comes back first, as modems do by default.
class FakeModem {
public:
    using Script = std::function<QByteArray(const QByteArray& command)>;

    explicit FakeModem(Script script, bool echo = false) : m_script(std::move(script)), m_echo(echo)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { read(); });
    }
    ~FakeModem()
    {
        m_notifier.reset();
        if (m_master >= 0) ::close(m_master);
    }

    const QString& slavePath() const { return m_slave; }
    const QList<QByteArray>& commands() const { return m_commands; }

private:
    void read()
    {
        char buf[256];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0) m_input.append(buf, n);
        qsizetype cr;
        while ((cr = m_input.indexOf('\r')) >= 0) {
            const QByteArray cmd = m_input.left(cr).trimmed();
            m_input.remove(0, cr + 1);
            if (cmd.isEmpty()) continue;
            m_commands << cmd;
            QByteArray out = m_echo ? cmd + "\r" : QByteArray();
            if (const QByteArray a = m_script(cmd); !a.isEmpty()) out += "\r\n" + a + "\r\n";
            if (!out.isEmpty()) (void)!::write(m_master, out.constData(), size_t(out.size()));
        }
    }

    Script m_script;
    bool m_echo;
    int m_master = -1;
    QString m_slave;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_input;
    QList<QByteArray> m_commands;
};

}  // namespace qdx::test
