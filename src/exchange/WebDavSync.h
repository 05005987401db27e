#pragma once

// Synchronising a card file with its copy on a WebDAV server (Nextcloud, ownCloud, Apache,
// lighttpd or any plain WebDAV folder). One round:
//   1. PROPFIND the remote file for its ETag and date (a GET may not carry them), then GET it;
//   2. merge it into the local file with MergeSync against the base: the file as it was at
//      the last synchronisation, kept in the state folder exactly as it went over the wire
//      (so a protected file's base is encrypted like the file);
//   3. PUT the result with If-Match (If-None-Match: * when the server has no copy yet), so a
//      copy another machine put meanwhile is never overwritten: 412 starts the round again;
//   4. only then write the local file and the new base.
// Any failure before step 4 leaves the local file, the base and the server's file as they
// were. The network part runs on the thread that owns the object; reading, merging and
// writing files run on a worker thread, so a window stays responsive with large files.

#include "exchange/SyncMerge.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;

namespace qdx {

struct WebDavSyncRequest {
    QString localPath;    // need not exist: it is made from the server's copy
    QUrl url;             // http or https; the user name in it, never a password
    QString stateFolder;  // where the bases are kept; made owner-only
    int timeoutMs = 60000;
    std::optional<QString> serverPassword;  // e.g. from the secret store; asked for otherwise
    QStringList filePasswords;              // tried on protected files before asking
};

struct WebDavSyncResult {
    enum Status { Ok, Cancelled, Failed };
    Status status = Failed;
    QString message;  // for people: what happened, or why nothing changed
    SyncSummary summary;
    bool localWritten = false;              // the local file now holds the result
    bool uploaded = false;                  // the server now holds the result
    int rounds = 0;                         // 412 answers start a round again
    std::optional<QString> serverPassword;  // the one the server took, to remember when asked to
    std::optional<QString> filePassword;    // the one that opened the file, when protected

    bool ok() const { return status == Ok; }
};

// A URL the sync accepts: http or https with a host and a file path, no password in it.
// Empty when fine, else why not.
QString CheckWebDavUrl(const QUrl& url);

// The folder for the bases beside the settings folder.
QString WebDavStateFolder(const QString& settingsFolder);

class WebDavSync : public QObject {
    Q_OBJECT
public:
    explicit WebDavSync(WebDavSyncRequest request, QObject* parent = nullptr);
    ~WebDavSync() override;

    // Asked on the owner's thread. again: the previous answer was refused. nullopt: cancel.
    std::function<std::optional<QString>(const QString& user, const QString& server, bool again)> askServerPassword;
    // which names the file: the local file, or "the server's copy".
    std::function<std::optional<QString>(const QString& which)> askFilePassword;

    void start();
    // Stops at the next step; an upload in flight is aborted. finished() still comes.
    void cancel();
    bool running() const { return m_running; }

Q_SIGNALS:
    void progress(const QString& text);
    void finished(const qdx::WebDavSyncResult& result);

private:
    struct Prepared;
    void propfind();
    void get();
    void prepare();
    void put();
    void commit();
    void finish(WebDavSyncResult::Status status, const QString& message);
    void fail(QNetworkReply* reply, int status, bool uploading);
    QNetworkReply* send(const QByteArray& verb, const QByteArray& body,
                        const QList<QPair<QByteArray, QByteArray>>& headers);
    void onAuthentication(QNetworkReply* reply, QAuthenticator* auth);
    QString failureText(QNetworkReply* reply, int status, bool uploading) const;
    template <typename Work, typename Then>
    void runOffThread(Work work, Then then);

    WebDavSyncRequest m_request;
    QString m_key;  // names this pair of local file and URL in the state folder
    std::unique_ptr<QNetworkAccessManager> m_net;
    QNetworkReply* m_reply = nullptr;
    QThread* m_worker = nullptr;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    int m_authAsked = 0;
    bool m_authDeclined = false;
    std::optional<QString> m_passwordGiven;

    // What this round found on the server.
    bool m_remoteExists = false;
    QByteArray m_etag;
    QDateTime m_remoteDate;
    QByteArray m_remoteBytes;
    std::shared_ptr<Prepared> m_prepared;
    WebDavSyncResult m_result;
};

// Runs one synchronisation to its end in a local event loop (for the command line).
WebDavSyncResult RunWebDavSync(WebDavSync& sync);

}  // namespace qdx

Q_DECLARE_METATYPE(qdx::WebDavSyncResult)
