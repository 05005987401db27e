#pragma once

// A real WebDAV server for the synchronisation tests: lighttpd with mod_webdav and mod_auth,
// run as the test's own user on a free loopback port, with a generated configuration, a
// private document root and a password file made here. A machine where it cannot run fails
// the test loudly: the synchronisation is not tested without a server.
//
// CuttingProxy stands between a client and the server and breaks an upload halfway through.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace qdx::test {

inline const QString kDavUser = QStringLiteral("alice");
inline const QString kDavPassword = QStringLiteral("s3cret pass");

class WebDavServer {
public:
    enum class Auth { Digest, Basic };

    explicit WebDavServer(Auth auth = Auth::Digest)
    {
        QDir().mkpath(m_dir.path() + QStringLiteral("/root/dav"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/uploads"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        writeConfig(auth);
        start();
    }
    ~WebDavServer() { stop(); }

    void start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/lighttpd"), {QStringLiteral("-D"), QStringLiteral("-f"), m_config});
        if (!m_process.waitForStarted(5000)) {
            ADD_FAILURE() << "lighttpd does not start: " << m_process.errorString().toStdString();
            return;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            if (s.waitForConnected(200)) return;
            if (m_process.state() != QProcess::Running) break;
            QThread::msleep(20);
        }
        ADD_FAILURE() << "lighttpd does not listen on port " << m_port << ": " << m_process.readAll().toStdString()
                      << log().toStdString();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }
    // The address of a file in the WebDAV folder, with the user name in it.
    QString url(const QString& name, quint16 port = 0) const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2/dav/%3").arg(kDavUser).arg(port ? port : m_port).arg(name);
    }
    // The file as the server holds it.
    QString pathOf(const QString& name) const { return m_dir.path() + QStringLiteral("/root/dav/") + name; }
    QByteArray bytesOf(const QString& name) const
    {
        QFile f(pathOf(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString log() const
    {
        QFile f(m_dir.path() + QStringLiteral("/error.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void writeConfig(Auth auth)
    {
        const QString d = m_dir.path();
        const bool digest = auth == Auth::Digest;
        QFile users(d + QStringLiteral("/users"));
        users.open(QIODevice::WriteOnly);
        if (digest) {
            const QByteArray ha1 =
                QCryptographicHash::hash((kDavUser + QStringLiteral(":Quiddex:") + kDavPassword).toUtf8(),
                                         QCryptographicHash::Md5)
                    .toHex();
            users.write(kDavUser.toUtf8() + ":Quiddex:" + ha1 + "\n");
        } else {
            users.write((kDavUser + u':' + kDavPassword + u'\n').toUtf8());  // mod_authn_file's plain file
        }
        users.close();
        m_config = d + QStringLiteral("/lighttpd.conf");
        QFile conf(m_config);
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("server.document-root = \"%1/root\"\n"
                                  "server.bind = \"127.0.0.1\"\n"
                                  "server.port = %2\n"
                                  "server.errorlog = \"%1/error.log\"\n"
                                  "server.upload-dirs = ( \"%1/uploads\" )\n"
                                  "server.modules = ( \"mod_auth\", \"mod_authn_file\", \"mod_webdav\" )\n"
                                  "$HTTP[\"url\"] =~ \"^/dav/\" { webdav.activate = \"enable\" }\n"
                                  "auth.backend = \"%3\"\n"
                                  "auth.backend.%3.userfile = \"%1/users\"\n"
                                  "auth.require = ( \"/dav/\" => ( \"method\" => \"%4\", \"realm\" => \"Quiddex\", "
                                  "\"require\" => \"valid-user\" ) )\n")
                       .arg(d)
                       .arg(m_port)
                       .arg(digest ? QStringLiteral("htdigest") : QStringLiteral("plain"),
                            digest ? QStringLiteral("digest") : QStringLiteral("basic"))
                       .toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_config;
    quint16 m_port = 0;
    QProcess m_process;
};

// Forwards connections to the server. While armed, once the body of a PUT has passed
// halfway, calls onCut (which may stop the server) and closes the client's connection.
class CuttingProxy {
public:
    CuttingProxy(quint16 target, std::function<void()> onCut) : m_target(target), m_onCut(std::move(onCut))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) pipe(client);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool armed = false;
    bool cut = false;  // an upload was broken

private:
    void pipe(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
        auto sent = std::make_shared<QByteArray>();
        auto bodyStart = std::make_shared<qsizetype>(-1);
        auto length = std::make_shared<qint64>(0);
        QObject::connect(client, &QTcpSocket::readyRead, upstream, [=, this] {
            const QByteArray data = client->readAll();
            *sent += data;
            // A new request on a kept connection starts its own count.
            if (*bodyStart < 0) {
                const qsizetype put = sent->lastIndexOf("PUT ");
                const qsizetype end = put >= 0 ? sent->indexOf("\r\n\r\n", put) : -1;
                if (end >= 0) {
                    const QByteArray head = sent->mid(put, end - put).toLower();
                    const qsizetype cl = head.indexOf("content-length:");
                    *length = cl >= 0 ? head.mid(cl + 15, head.indexOf('\r', cl) - cl - 15).trimmed().toLongLong() : 0;
                    // Only the request that carries the credentials is worth cutting.
                    if (*length > 0 && head.contains("authorization:")) *bodyStart = end + 4;
                }
            }
            if (armed && *bodyStart >= 0 && sent->size() - *bodyStart > *length / 2) {
                const qsizetype keep = *bodyStart + *length / 2 - (sent->size() - data.size());
                if (keep > 0) upstream->write(data.left(keep));
                upstream->flush();
                upstream->waitForBytesWritten(1000);
                cut = true;
                m_onCut();
                client->abort();
                return;
            }
            upstream->write(data);
            if (*bodyStart >= 0 && sent->size() - *bodyStart >= *length) {
                // This request is through: the next one on the connection starts anew.
                sent->clear();
                *bodyStart = -1;
            }
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [=] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    QTcpServer m_server;
    quint16 m_target;
    std::function<void()> m_onCut;
};

}  // namespace qdx::test
