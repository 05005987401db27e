#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace qdx::test {

// A web server on 127.0.0.1 answering each path (or "METHOD path") with a prepared response;
// a path without one gets 404. A response "hang" never answers.
class TinyHttpServer {
public:
    TinyHttpServer()
    {
        // Port 0 lets the system choose a free port, which address() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    void set(const QByteArray& path, const QByteArray& response) { m_routes[path] = response; }
    static QByteArray Ok(const QByteArray& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    static QByteArray Redirect(const QByteArray& status, const QByteArray& location)
    {
        return "HTTP/1.1 " + status + "\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    QList<QByteArray> paths;       // every request's path, in order
    QList<QByteArray> userAgents;  // and its user agent

private:
    void Serve(QTcpSocket* s)
    {
        QByteArray& buffer = m_pending[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // A request with a body is answered once the body is in.
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("content-length:") &&
                buffer.size() - headEnd - 4 < l.mid(15).trimmed().toLongLong())
                return;
        m_pending.remove(s);
        const QByteArray method = lines.value(0).split(' ').value(0);
        const QByteArray path = lines.value(0).split(' ').value(1);
        paths << path;
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("user-agent:")) userAgents << l.mid(11).trimmed();
        // A route may name its method: "PUT /path".
        const QByteArray response = m_routes.value(
            method + ' ' + path,
            m_routes.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        if (response == "hang") return;
        s->write(response);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QByteArray, QByteArray> m_routes;
    QMap<QTcpSocket*, QByteArray> m_pending;
};

}  // namespace qdx::test
