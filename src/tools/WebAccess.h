#pragma once

// The two small web operations of the Help commands: whether an address answers, and the
// download of a small text. Both run in the background and report through a callback; each
// request has a time limit, and a download is refused when it grows past its size limit, is
// redirected to another site or scheme, or answers with anything but success.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace qdx {

class WebAccess : public QObject {
    Q_OBJECT
public:
    explicit WebAccess(QObject* parent = nullptr);

    // An address as requested: without a scheme https is meant. Only http and https addresses
    // are valid; any other gives an invalid URL.
    static QUrl NormalizeAddress(const QString& address);

    // done(true) when the address answers with status 200 or 302 (the redirect is not
    // followed); any failure to connect, a time-out or an invalid address gives false.
    void TestReachable(const QString& address, std::function<void(bool)> done);

    struct Download {
        bool ok = false;
        QByteArray data;
        QString error;  // for people, when not ok
    };
    // The body of a successful answer, up to maxBytes.
    void Get(const QString& address, const QString& userAgent, std::function<void(const Download&)> done);

    int timeoutMs = 15000;
    qint64 maxBytes = 64 * 1024;

private:
    QNetworkAccessManager* m_manager;
};

}  // namespace qdx
