/*
 * Uses a listening local socket as the claim on a card file: the name is derived from the path, so
 * two processes given the same file meet at one socket. The owner holds it from claim to release,
 * one file at a time. A second process calls askOtherToShow, whose request reaches onNewConnection
 * in the owner and comes out as showRequested.
 */
#include "mainwindow/files/SingleInstance.h"

#include "core/FileAccess.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace qdx {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");

QString CanonicalPath(const QString& fileName)
{
    const QFileInfo fi(fileName);
    const QString canonical = fi.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so the absolute path is hashed
    // instead.
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::ServerName(const QString& fileName)
{
    const QByteArray hash = QCryptographicHash::hash(CanonicalPath(fileName).toUtf8(), QCryptographicHash::Sha256);
    // Short enough for a socket path, long enough never to collide in practice.
    return GetTempFolder() + QStringLiteral("quiddex-") + QString::fromLatin1(hash.toHex().left(24)) +
           QStringLiteral(".sock");
}

bool SingleInstance::claim(const QString& fileName)
{
    // The old claim goes first, so a failed call leaves this object with no file at all.
    release();
    const QString name = ServerName(fileName);
    auto* server = new QLocalServer(this);
    // Has to be set before listen, which creates the socket with access for the current user only.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A socket left behind by a copy that ended without cleaning up: take it over, but
        // never from a live window.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server = server;
    m_file = fileName;
    return true;
}

void SingleInstance::release()
{
    if (!m_server) return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
    m_file.clear();
}

bool SingleInstance::askOtherToShow(const QString& fileName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(fileName));
    // False means nobody answered in time. True means a connection was made, not that the window
    // has come forward.
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(kShowRequest)) Q_EMIT showRequested();
        });
    }
}

}  // namespace qdx
