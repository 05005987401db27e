#include "tools/WebAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace qdx {

WebAccess::WebAccess(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

QUrl WebAccess::NormalizeAddress(const QString& address)
{
    const QString text = address.trimmed();
    QUrl url = QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    return url;
}

namespace {

QNetworkRequest MakeRequest(const QUrl& url, const QByteArray& userAgent, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    return request;
}

}  // namespace

void WebAccess::TestReachable(const QString& address, std::function<void(bool)> done)
{
    const QUrl url = NormalizeAddress(address);
    if (!url.isValid()) {
        done(false);
        return;
    }
    QNetworkRequest request = MakeRequest(url, "InetURL:/1.0", timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_manager->get(request);
    // The status is all that is wanted: once the headers are in, the body is not read.
    auto answered = std::make_shared<bool>(false);
    auto finish = [reply, answered, done] {
        if (*answered) return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() && reply->isRunning()) return;
        *answered = true;
        const int code = status.toInt();
        done(status.isValid() && (code == 200 || code == 302));
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError) reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, finish);
    connect(reply, &QNetworkReply::finished, this, [reply, finish] {
        finish();
        reply->deleteLater();
    });
}

void WebAccess::Get(const QString& address, const QString& userAgent, std::function<void(const Download&)> done)
{
    const QUrl url = NormalizeAddress(address);
    if (!url.isValid()) {
        done({false, {}, QStringLiteral("not a web address")});
        return;
    }
    QNetworkRequest request = MakeRequest(url, userAgent.toUtf8(), timeoutMs);
    // Redirects are followed within the same site and scheme only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply* reply = m_manager->get(request);
    auto result = std::make_shared<Download>();
    auto refused = std::make_shared<QString>();
    const qint64 limit = maxBytes;
    auto refuse = [reply, refused](const QString& why) {
        if (refused->isEmpty()) *refused = why;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) refuse(QStringLiteral("the answer is too large"));
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, result, limit, refuse, refused] {
        if (!refused->isEmpty()) return;
        result->data += reply->read(limit + 1 - result->data.size());
        if (result->data.size() > limit) refuse(QStringLiteral("the answer is too large"));
    });
    connect(reply, &QNetworkReply::finished, this, [reply, result, refused, done, limit] {
        reply->deleteLater();
        if (refused->isEmpty() && reply->error() == QNetworkReply::NoError) {
            result->data += reply->read(limit + 1 - result->data.size());
            if (result->data.size() > limit) *refused = QStringLiteral("the answer is too large");
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!refused->isEmpty()) {
            result->error = *refused;
        } else if (reply->error() != QNetworkReply::NoError) {
            result->error = reply->errorString();
        } else if (status != 200) {
            result->error = QStringLiteral("the server answered %1").arg(status);
        } else {
            result->ok = true;
        }
        if (!result->ok) result->data.clear();
        done(*result);
    });
}

}  // namespace qdx
