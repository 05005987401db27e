/*
 * Synchronises one local card file with its copy on a WebDAV server by a three-way merge against a
 * base, the content kept from the last completed run. Control runs through start, propfind, get,
 * prepare, put and commit, the later steps being launched from the completion handler of the one
 * before. A 404 leads straight to prepare, put is skipped when the server needs nothing, and a 412
 * goes back to propfind. Requests live on the object's thread, while merging and writing run in
 * runOffThread on copies of the members. The worker's decisions travel in Prepared, and finish
 * ends the run. RunWebDavSync turns it all into a blocking call.
 */
#include "exchange/WebDavSync.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/SafeFile.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QXmlStreamReader>

namespace qdx {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Rounds are counted in propfind. A 412 in rounds 1 to 4 starts another; one in round 5 ends the
// run as Failed.
constexpr int kMaxRounds = 5;

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Begins with a space because it is appended to a complete sentence. The failures of commit do not
// use it: by then the server may already hold the result.
QString nothingChanged(const QString& localPath)
{
    return QStringLiteral(" Nothing was changed: %1 and the server's copy are as they were.")
        .arg(QFileInfo(localPath).fileName());
}

// NeedPassword makes prepare ask the user and try again; Failed ends the run with the text left in
// why.
enum class Read { Ok, NeedPassword, Failed };

// Reads a card file trying each known password once; NeedPassword when none opened it.
Read readCardFile(const QString& path, const QStringList& passwords, tCardFile& file, QString* why, QString* used)
{
    // Pass i offers passwords[i], and the pass after the last offers nullopt. With two passwords,
    // passes 0 and 1 try them and pass 2 declines. The loop has no bound of its own: it relies on
    // the reader not answering a declined password with WrongPasswordOrDamaged.
    for (qsizetype i = 0;; ++i) {
        bool asked = false;
        ReadResult r = ReadCardFile(path, [&]() -> std::optional<QString> {
            asked = true;
            if (i < passwords.size()) return passwords[i];
            return std::nullopt;
        });
        if (r.ok()) {
            // Taken before r is moved into the file on the next line.
            if (used) *used = r.password;
            Adopt(file, std::move(r));
            return Read::Ok;
        }
        if (r.status == IoResult::PasswordNotEntered) return Read::NeedPassword;
        // The status covers both a wrong password and damage. Only when a password was asked for
        // can another one help; without the asked test, a damaged file that needs no password
        // would be read over and over.
        if (r.status == IoResult::WrongPasswordOrDamaged && asked) continue;
        *why = ReadFailureMessage(r, false, false);
        return Read::Failed;
    }
}

// An empty file gives an empty array; nullopt means that it could not be opened.
std::optional<QByteArray> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// The ETag and modification date out of a PROPFIND answer.
void parsePropfind(const QByteArray& xml, QByteArray* etag, QDateTime* date)
{
    // Elements are matched by namespace, not prefix, as servers choose their own prefix for DAV:.
    // The first non-empty ETag and the first valid date win, so both outputs must come in empty.
    // The ETag keeps its quotes, since If-Match has to send it back unaltered. Broken XML ends the
    // loop with whatever was found until then.
    QXmlStreamReader r(xml);
    const QString dav = QStringLiteral("DAV:");
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.namespaceUri() != dav) continue;
        if (r.name() == QLatin1String("getetag")) {
            const QString t = r.readElementText().trimmed();
            if (!t.isEmpty() && etag->isEmpty()) *etag = t.toUtf8();
        } else if (r.name() == QLatin1String("getlastmodified")) {
            const QDateTime d = QDateTime::fromString(r.readElementText().trimmed(), Qt::RFC2822Date);
            if (d.isValid() && !date->isValid()) *date = d.toLocalTime();
        }
    }
}

// Read back from the .json file that commit writes beside the base; the keys used in readState and
// commit must stay the same.
struct SyncState {
    QString url;
    QByteArray etag;
    QByteArray localHash;  // of the local file as it was written at the last synchronisation
};

// A file that is absent, is not JSON or holds no object gives nullopt, and prepare then merges
// without a base.
std::optional<SyncState> readState(const QString& path)
{
    const std::optional<QByteArray> bytes = readAll(path);
    if (!bytes) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    if (o.isEmpty()) return std::nullopt;
    return SyncState{o.value(QStringLiteral("url")).toString(), o.value(QStringLiteral("etag")).toString().toUtf8(),
                     o.value(QStringLiteral("localSha256")).toString().toUtf8()};
}

}  // namespace

// Returns the complaint to show, or an empty string when the address can be used. A path ending in
// a slash names a folder, so /path/ is refused where /path/cards.qdx passes.
QString CheckWebDavUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("The address must start with https:// (or http://).");
    if (url.host().isEmpty()) return QStringLiteral("The address names no server.");
    if (!url.password().isEmpty())
        return QStringLiteral(
            "The address must not carry a password: give only the user name, as "
            "https://USER@host/path/cards.qdx.");
    if (url.path().isEmpty() || url.path().endsWith(u'/'))
        return QStringLiteral("The address must name the card file on the server, as https://host/path/cards.qdx.");
    return QString();
}

QString WebDavStateFolder(const QString& settingsFolder) { return settingsFolder + QStringLiteral("/sync"); }

// What the worker made of this round's download.
struct WebDavSync::Prepared {
    // Failed is the default, so an early return that sets only a message counts as a failure; a
    // path that succeeds must set Ready itself.
    enum Kind { Failed, NeedPassword, Ready };
    Kind kind = Failed;
    QString message;      // Failed: why
    QString which;        // NeedPassword: which file
    QByteArray result;    // what the local file, the server and the base are to hold
    // The two flags are independent. A merge sets both, a file new to the server only upload, a
    // changed server copy with an unchanged local file only writeLocal, and two identical copies
    // neither.
    bool upload = false;  // the server needs result
    bool writeLocal = false;
    bool localExisted = false;
    DiskStamp localStamp;  // the local file as read: it must still be so when replaced
    SyncSummary summary;
    QString password;  // the one that opened the files
};

WebDavSync::WebDavSync(WebDavSyncRequest request, QObject* parent) : QObject(parent), m_request(std::move(request))
{
    // Lets the result travel through queued connections.
    qRegisterMetaType<WebDavSyncResult>();
    // The key names the state files of this pair of file and address. The path is made absolute so
    // that the same file reached by a relative path finds the same base, and the password is left
    // out so that changing it does not lose the base.
    const QString local = QFileInfo(m_request.localPath).absoluteFilePath();
    m_key =
        QString::fromLatin1(sha256((local + u'\n' + m_request.url.toString(QUrl::RemovePassword)).toUtf8()).left(32));
}

WebDavSync::~WebDavSync()
{
    // The flag is set before the abort, so that a handler run by the abort sees a cancelled run
    // and sends nothing more. The worker uses only its own copies, but it may be writing files,
    // and a QThread must not be destroyed while it runs; the wait can last as long as a merge.
    m_cancelled = true;
    if (m_reply) m_reply->abort();
    if (m_worker) m_worker->wait();
}

// One run at a time; the end is reported through finished. Callers must be connected before the
// call, as a bad address finishes the run before start returns.
void WebDavSync::start()
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_cancelled = false;
    m_result = WebDavSyncResult{};
    if (const QString bad = CheckWebDavUrl(m_request.url); !bad.isEmpty()) {
        finish(WebDavSyncResult::Failed, bad);
        return;
    }
    QDir().mkpath(m_request.stateFolder);
    // The folder holds copies of the cards. A directory also needs the execute bit for its owner
    // to reach the files in it.
    QFile::setPermissions(m_request.stateFolder, kOwnerOnly | QFileDevice::ExeOwner);
    // A new manager for each run, so credentials and connections cached by the former one are not
    // carried over.
    m_net = std::make_unique<QNetworkAccessManager>();
    // A certificate the system does not trust fails the request: sslErrors is left alone.
    connect(m_net.get(), &QNetworkAccessManager::authenticationRequired, this, &WebDavSync::onAuthentication);
    propfind();
}

void WebDavSync::cancel()
{
    // Only asks for the end; finished comes later. A running worker is not interrupted: after
    // prepare the flag is looked at when the worker is done, and commit ignores it, so a run that
    // got that far completes.
    m_cancelled = true;
    if (m_reply) m_reply->abort();
}

QNetworkReply* WebDavSync::send(const QByteArray& verb, const QByteArray& body,
                                const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // The user name is taken out of the address sent, as onAuthentication supplies it when the
    // server asks.
    QNetworkRequest req(m_request.url.adjusted(QUrl::RemoveUserInfo));
    req.setTransferTimeout(m_request.timeoutMs);
    for (const auto& [name, value] : headers) req.setRawHeader(name, value);
    // Kept so that cancel and the destructor can abort the request. Only one request runs at a
    // time, and each finished handler clears the pointer before it starts another step.
    m_reply = m_net->sendCustomRequest(req, verb, body);
    return m_reply;
}

void WebDavSync::onAuthentication(QNetworkReply* reply, QAuthenticator* auth)
{
    Q_UNUSED(reply);
    // Qt emits this signal again when the credentials given were refused. Returning without
    // filling auth gives up, and the request then ends in 401.
    const QString user = m_request.url.userName();
    if (user.isEmpty() || m_cancelled) return;  // the reply ends in 401
    // The stored password is used for the first request for credentials only. If it is refused,
    // the user is asked on the second to the fourth, and the fifth gets no answer. The last
    // argument of askServerPassword tells whether a password has already been given.
    ++m_authAsked;
    std::optional<QString> pw;
    if (m_authAsked == 1 && m_request.serverPassword) pw = m_request.serverPassword;
    else if (askServerPassword && m_authAsked <= 4)
        pw = askServerPassword(user, m_request.url.host(), m_passwordGiven.has_value());
    if (!pw) {
        // After a refusal it is the refusal that counts.
        if (!m_passwordGiven) m_authDeclined = true;
        return;
    }
    // Remembered for three uses: to tell a refusal from a declined prompt, to tell the user that
    // an earlier try failed, and to hand the password back once the run succeeds.
    m_passwordGiven = pw;
    auth->setUser(user);
    auth->setPassword(*pw);
}

QString WebDavSync::failureText(QNetworkReply* reply, int status, bool uploading) const
{
    const QString host = m_request.url.host();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    switch (status) {
    // No HTTP answer arrived at all, so the network error below decides the text.
    case 0: break;
    case 401:
        if (m_request.url.userName().isEmpty())
            return QStringLiteral(
                       "The server asks for a user name: give it in the address, as "
                       "https://USER@%1/path/cards.qdx.")
                .arg(host);
        return QStringLiteral("The server refused the user name or password (401 Unauthorized).");
    case 403:
        return QStringLiteral("The server does not allow this user to %1 the file (403 Forbidden).")
            .arg(uploading ? QStringLiteral("write") : QStringLiteral("read"));
    case 409: return QStringLiteral("The folder of the file does not exist on the server (409 Conflict).");
    case 507: return QStringLiteral("The server has no room for the file (507 Insufficient Storage).");
    default: return QStringLiteral("The server answered %1 %2.").arg(status).arg(reason);
    }
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Cannot reach the server %1: %2.").arg(host, reply->errorString());
    // A transfer timeout can end as OperationCanceledError, just as a user's abort does. The
    // handlers look at m_cancelled before they call fail, so what arrives here is taken as a
    // timeout; 30000 ms reads as 30 seconds.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The server %1 did not answer within %2 seconds.")
            .arg(host)
            .arg(m_request.timeoutMs / 1000);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The server's certificate was refused: %1.").arg(reply->errorString());
    default:
        if (uploading)
            return QStringLiteral("The connection to %1 was cut during the upload: %2.")
                .arg(host, reply->errorString());
        return QStringLiteral("The connection to %1 failed: %2.").arg(host, reply->errorString());
    }
}

void WebDavSync::fail(QNetworkReply* reply, int status, bool uploading)
{
    // A user who closed the password prompt without ever giving one has cancelled; a password that
    // was given and refused is a failure.
    if (status == 401 && m_authDeclined)
        return finish(
            WebDavSyncResult::Cancelled,
            QStringLiteral("No password given for %1 at %2.").arg(m_request.url.userName(), m_request.url.host()) +
                nothingChanged(m_request.localPath));
    finish(WebDavSyncResult::Failed, failureText(reply, status, uploading) + nothingChanged(m_request.localPath));
}

void WebDavSync::propfind()
{
    // Each round starts from nothing known about the server. The clearing matters: parsePropfind
    // fills only an empty ETag and an invalid date, so values left from the round before would
    // survive and the upload would be refused again.
    ++m_result.rounds;
    m_remoteExists = false;
    m_etag.clear();
    m_remoteDate = QDateTime();
    m_remoteBytes.clear();
    Q_EMIT progress(QStringLiteral("Looking for the server's copy..."));
    // A listener may have called cancel during the signal just emitted, when there was no reply to
    // abort.
    if (m_cancelled) return finish(WebDavSyncResult::Cancelled, QStringLiteral("Cancelled."));
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:getlastmodified/></d:prop></d:propfind>";
    // Depth 0 asks about the file itself and nothing below it.
    QNetworkReply* reply = send("PROPFIND", body, {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}});
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_reply = nullptr;
        if (m_cancelled) return finish(WebDavSyncResult::Cancelled, QStringLiteral("Cancelled."));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // No copy on the server is a normal case: prepare then sends the local file, or fails when
        // that is missing too.
        if (status == 404) return prepare();
        if (status != 207 && status != 200) return fail(reply, status, false);
        parsePropfind(reply->readAll(), &m_etag, &m_remoteDate);
        m_remoteExists = true;
        get();
    });
}

void WebDavSync::get()
{
    Q_EMIT progress(QStringLiteral("Downloading..."));
    if (m_cancelled) return finish(WebDavSyncResult::Cancelled, QStringLiteral("Cancelled."));
    QNetworkReply* reply = send("GET", QByteArray(), {});
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
        // The total is -1 when the server does not announce the size; no progress is shown then.
        if (total > 0) Q_EMIT progress(QStringLiteral("Downloading: %1 of %2 kB").arg(done / 1024).arg(total / 1024));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_reply = nullptr;
        if (m_cancelled) return finish(WebDavSyncResult::Cancelled, QStringLiteral("Cancelled."));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The file vanished between PROPFIND and GET. Clearing m_remoteExists also makes put
        // demand that the file still be absent, instead of using the old ETag.
        if (status == 404) {
            m_remoteExists = false;
            return prepare();
        }
        if (status != 200) return fail(reply, status, false);
        // The GET's own ETag describes exactly these bytes; the PROPFIND's came before them,
        // so a change in between only makes the upload fail its If-Match and start again.
        if (const QByteArray e = reply->rawHeader("ETag"); !e.isEmpty()) m_etag = e;
        m_remoteBytes = reply->readAll();
        // MergeSync is given a date for the server's copy in any case; the time of the download
        // stands in when the server gave none that could be read.
        if (!m_remoteDate.isValid()) m_remoteDate = QDateTime::currentDateTime();
        prepare();
    });
}

// Runs work on a new thread, then passes its result to then on this object's thread. Work must
// capture copies and leave the members alone, since this thread goes on using them. The result
// type needs a default constructor, and only one worker may run at a time.
template <typename Work, typename Then>
void WebDavSync::runOffThread(Work work, Then then)
{
    auto out = std::make_shared<decltype(work())>();
    m_worker = QThread::create([out, work] { *out = work(); });
    connect(m_worker, &QThread::finished, this, [this, out, then] {
        // Cleared before then is called, because then may start the next worker: prepare again
        // after a password, or commit.
        m_worker->deleteLater();
        m_worker = nullptr;
        then(*out);
    });
    m_worker->start();
}

void WebDavSync::prepare()
{
    Q_EMIT progress(QStringLiteral("Merging..."));
    const WebDavSyncRequest req = m_request;
    const QString key = m_key;
    const bool remoteExists = m_remoteExists;
    const QByteArray remoteBytes = m_remoteBytes;
    const QDateTime remoteDate = m_remoteDate;
    runOffThread(
        [req, key, remoteExists, remoteBytes, remoteDate]() -> std::shared_ptr<Prepared> {
            auto p = std::make_shared<Prepared>();
            const QString folder = req.stateFolder + u'/';
            const QString localName = QFileInfo(req.localPath).fileName();
            p->localExisted = QFileInfo::exists(req.localPath);
            QString why;

            // The local file first: its password is then the first tried on the server's copy.
            std::optional<QByteArray> localBytes;
            tCardFile local;
            if (p->localExisted) {
                // The stamp is taken before the bytes are read. A change during or after the
                // reading then shows as a different stamp in commit; taken afterwards, it could
                // hide such a change.
                p->localStamp = DiskStamp::Of(req.localPath);
                localBytes = readAll(req.localPath);
                const Read r = localBytes ? readCardFile(req.localPath, req.filePasswords, local, &why, &p->password)
                                          : Read::Failed;
                if (r == Read::NeedPassword) {
                    p->kind = Prepared::NeedPassword;
                    p->which = localName;
                    return p;
                }
                if (r == Read::Failed) {
                    p->message = QStringLiteral("Cannot read %1: %2").arg(req.localPath, why);
                    return p;
                }
            }

            // The server's copy goes through the one reader, which reads files: it is the file
            // as stored (encrypted when protected), kept in the private state folder briefly.
            tCardFile remote;
            QString remotePassword;
            if (remoteExists) {
                const QString remotePath = folder + key + QStringLiteral(".remote");
                if (IoResult w = WriteFileSafely(remotePath, remoteBytes, kOwnerOnly); !w) {
                    p->message = QStringLiteral("Cannot keep the downloaded copy in %1: %2").arg(folder, w.message);
                    return p;
                }
                QStringList tries = req.filePasswords;
                // Both copies usually share a password, so the one that opened the local file goes
                // first.
                if (!p->password.isEmpty()) tries.prepend(p->password);
                const Read r = readCardFile(remotePath, tries, remote, &why, &remotePassword);
                // Removed as soon as it has been read, whatever the outcome.
                QFile::remove(remotePath);
                if (r == Read::NeedPassword) {
                    p->kind = Prepared::NeedPassword;
                    p->which = QStringLiteral("the server's copy");
                    return p;
                }
                if (r == Read::Failed) {
                    p->message = QStringLiteral("The server's copy is not a card file that can be read: %1").arg(why);
                    return p;
                }
            }

            // A missing local file is fetched again even when earlier runs had synchronised it:
            // the absence of the whole file is not taken as the deletion of its cards.
            if (!p->localExisted) {
                if (!remoteExists) {
                    p->message = QStringLiteral("Neither %1 nor the server has the card file: nothing to synchronise.")
                                     .arg(req.localPath);
                    return p;
                }
                p->kind = Prepared::Ready;
                p->result = remoteBytes;
                p->writeLocal = true;
                p->summary.fromRemote = int(remote.Cards().CardsCount());
                p->password = remotePassword;
                return p;
            }

            if (!remoteExists) {
                // The first synchronisation: the server gets the file as it is.
                p->kind = Prepared::Ready;
                // These are the bytes as read, not a new save, so the local file needs no
                // rewriting. A file removed from the server after earlier runs is sent again in
                // the same way.
                p->result = *localBytes;
                p->upload = true;
                p->summary.fromLocal = int(local.Cards().CardsCount());
                return p;
            }

            // The base counts only when it was made with this file and this address; one that
            // does not read merges without it: nothing deleted, differences become conflicts.
            const std::optional<SyncState> state = readState(folder + key + QStringLiteral(".json"));
            tCardFile base;
            bool haveBase = false;
            if (state && state->url == req.url.toString(QUrl::RemovePassword)) {
                // The base was written from an earlier result, so the passwords of the two present
                // copies are the likeliest: the local one is tried first, then the server's, then
                // the others known.
                QStringList tries = req.filePasswords;
                tries.prepend(remotePassword);
                tries.prepend(p->password);
                haveBase = readCardFile(folder + key + QStringLiteral(".base"), tries, base, &why, nullptr) == Read::Ok;
                if (!haveBase) base.Reset();
            }
            // True when the local file still has the very bytes recorded by the last commit, so
            // nothing here needs sending. Any other bytes, even a new save of the same cards,
            // count as a change.
            const bool localUnchanged = haveBase && sha256(*localBytes) == state->localHash;

            // Merges into local. It runs even when the local file is unchanged, because the
            // summary comes from it; the merged cards themselves are then not used.
            p->summary = MergeSync(base, local, remote, req.url.host(), remoteDate);
            p->kind = Prepared::Ready;
            if (localUnchanged) {
                // Nothing to send: the server's copy is the result, byte for byte.
                p->result = remoteBytes;
                // When both copies are already equal, neither flag is set and commit only renews
                // the base and the state.
                p->writeLocal = remoteBytes != *localBytes;
                return p;
            }
            local.RemoveDeletedCardsFromGroups();
            // The merge is saved to a staging file and read back, so that the server, the local
            // file and the base all receive the same bytes. Saving separately for each could not
            // promise that, and the recorded hash has to match the local file.
            const QString staging = folder + key + QStringLiteral(".result.") + QFileInfo(req.localPath).suffix();
            IoResult w = WritePreparedSave(PrepareSave(local, staging));
            const std::optional<QByteArray> merged = w ? readAll(staging) : std::nullopt;
            QFile::remove(staging);
            if (!merged) {
                // Needed because kind was already set to Ready above.
                p->kind = Prepared::Failed;
                p->message = QStringLiteral("Cannot write the merged file: %1").arg(w.message);
                return p;
            }
            p->result = *merged;
            p->upload = true;
            p->writeLocal = true;
            return p;
        },
        [this](const std::shared_ptr<Prepared>& p) {
            if (m_cancelled) return finish(WebDavSyncResult::Cancelled, QStringLiteral("Cancelled."));
            if (p->kind == Prepared::NeedPassword) {
                // A callback that is not set counts as a declined password.
                std::optional<QString> pw = askFilePassword ? askFilePassword(p->which) : std::nullopt;
                if (!pw)
                    return finish(WebDavSyncResult::Cancelled,
                                  QStringLiteral("No password given for %1.").arg(p->which) +
                                      nothingChanged(m_request.localPath));
                // The password stays in the request, so later rounds know it too. Prepare works
                // again on the bytes already downloaded, without a new request; if the password
                // does not fit, the user is asked once more.
                m_request.filePasswords.append(*pw);
                return prepare();
            }
            if (p->kind == Prepared::Failed)
                return finish(WebDavSyncResult::Failed, p->message + nothingChanged(m_request.localPath));
            // Must be in place before put or commit, which both take the result from it.
            m_prepared = p;
            m_result.summary = p->summary;
            if (!p->password.isEmpty()) m_result.filePassword = p->password;
            if (p->upload) put();
            else commit();
        });
}

void WebDavSync::put()
{
    Q_EMIT progress(QStringLiteral("Uploading..."));
    // Whoever hears of the upload may cancel it before it is sent.
    if (m_cancelled)
        return finish(WebDavSyncResult::Cancelled, QStringLiteral("Cancelled.") + nothingChanged(m_request.localPath));
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/octet-stream"}};
    // If-Match lets the server accept the upload only while it still holds the version that was
    // merged, and If-None-Match with * only while it holds no file. Otherwise it answers 412, and
    // nobody else's change is overwritten.
    if (m_remoteExists && !m_etag.isEmpty()) headers.append(qMakePair(QByteArray("If-Match"), m_etag));
    else if (!m_remoteExists) headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    // A server that gave no ETag cannot be guarded: the round trip is then only as safe as
    // the server's own PUT, so such a server is refused rather than risk another's change.
    if (m_remoteExists && m_etag.isEmpty())
        return finish(WebDavSyncResult::Failed,
                      QStringLiteral("The server gives no ETag for the file, so a change made meanwhile on another "
                                     "machine could be overwritten.") +
                          nothingChanged(m_request.localPath));
    QNetworkReply* reply = send("PUT", m_prepared->result, headers);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 done, qint64 total) {
        if (total > 0) Q_EMIT progress(QStringLiteral("Uploading: %1 of %2 kB").arg(done / 1024).arg(total / 1024));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_reply = nullptr;
        // Unlike in propfind and get, the status is looked at before m_cancelled: an upload that
        // succeeded cannot be taken back, so the local side has to catch up.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 200 || status == 201 || status == 204) {
            // The server has it now: the local file and the base follow, cancelled or not.
            m_etag = reply->rawHeader("ETag");
            m_result.uploaded = true;
            return commit();
        }
        if (m_cancelled)
            return finish(WebDavSyncResult::Cancelled,
                          QStringLiteral("Cancelled.") + nothingChanged(m_request.localPath));
        if (status == 412) {
            // Another machine wrote the file since it was downloaded: merge with that one.
            if (m_result.rounds >= kMaxRounds)
                return finish(WebDavSyncResult::Failed,
                              QStringLiteral("The file on the server kept changing during the synchronisation.") +
                                  nothingChanged(m_request.localPath));
            // Everything is fetched and merged anew. The local file has not been written yet, so
            // the merge starts from the user's own cards again.
            return propfind();
        }
        fail(reply, status, true);
    });
}

void WebDavSync::commit()
{
    Q_EMIT progress(QStringLiteral("Writing..."));
    const std::shared_ptr<Prepared> p = m_prepared;
    const WebDavSyncRequest req = m_request;
    const QString key = m_key;
    const QByteArray etag = m_etag;
    runOffThread(
        [p, req, key, etag]() -> QString {
            if (p->writeLocal) {
                // The local file must be as prepare found it: the same stamp, or still absent.
                // Otherwise an edit made during the transfer would be lost. The base stays as it
                // was too, so the next run merges that edit.
                const bool same =
                    p->localExisted ? DiskStamp::Of(req.localPath) == p->localStamp : !QFileInfo::exists(req.localPath);
                if (!same)
                    return QStringLiteral("%1 was changed while synchronising; it was left as it is.")
                        .arg(req.localPath);
                if (IoResult w = WriteFileSafely(req.localPath, p->result); !w)
                    return QStringLiteral("Cannot write %1: %2").arg(req.localPath, w.message);
            }
            // Only with the local file in place does the base move on: a base ahead of the
            // local file would make its cards look deleted here.
            const QString folder = req.stateFolder + u'/';
            if (IoResult w = WriteFileSafely(folder + key + QStringLiteral(".base"), p->result, kOwnerOnly); !w)
                return QStringLiteral("Cannot keep the synchronised copy in %1: %2").arg(folder, w.message);
            // Written last. If this fails after the base has moved, the old hash no longer fits a
            // changed local file, so the next run merges it instead of replacing it. The address
            // is formed just as prepare compares it.
            const QJsonObject state{{QStringLiteral("url"), req.url.toString(QUrl::RemovePassword)},
                                    {QStringLiteral("local"), QFileInfo(req.localPath).absoluteFilePath()},
                                    {QStringLiteral("etag"), QString::fromUtf8(etag)},
                                    {QStringLiteral("localSha256"), QString::fromLatin1(sha256(p->result))}};
            if (IoResult w =
                    WriteFileSafely(folder + key + QStringLiteral(".json"), QJsonDocument(state).toJson(), kOwnerOnly);
                !w)
                return QStringLiteral("Cannot keep the synchronisation state in %1: %2").arg(folder, w.message);
            return QString();
        },
        [this, p](const QString& error) {
            if (!error.isEmpty()) {
                // After an upload the two sides differ, so the user is told to run again; the next
                // run merges from the base still in place.
                const QString server = m_result.uploaded
                                           ? QStringLiteral(" The server has the merged file; synchronise again.")
                                           : QString();
                return finish(WebDavSyncResult::Failed, error + server);
            }
            m_result.localWritten = p->writeLocal;
            // Handed back only after a complete run, when the server has accepted it.
            if (m_passwordGiven) m_result.serverPassword = m_passwordGiven;
            // The summary may count local cards even when nothing was uploaded, so the number sent
            // is shown as 0 in that case.
            const SyncSummary& s = p->summary;
            QString text =
                QStringLiteral("Synchronised %1: %2 cards from the server, %3 sent, %4 conflicts, %5 deleted.")
                    .arg(QFileInfo(m_request.localPath).fileName())
                    .arg(s.fromRemote)
                    .arg(p->upload ? s.fromLocal : 0)
                    .arg(s.conflicts)
                    .arg(s.deleted);
            finish(WebDavSyncResult::Ok, text);
        });
}

void WebDavSync::finish(WebDavSyncResult::Status status, const QString& message)
{
    // Cleared before the signal, so that a listener may call start again and RunWebDavSync can see
    // that the run is over. The signal comes last, when the result is complete.
    m_running = false;
    m_result.status = status;
    m_result.message = message;
    m_prepared.reset();
    Q_EMIT finished(m_result);
}

WebDavSyncResult RunWebDavSync(WebDavSync& sync)
{
    WebDavSyncResult result;
    QEventLoop loop;
    // Connected before start, which may finish at once, for example on a bad address; the result
    // would otherwise be missed.
    const QMetaObject::Connection c =
        QObject::connect(&sync, &WebDavSync::finished, &loop, [&](const WebDavSyncResult& r) {
            result = r;
            loop.quit();
        });
    sync.start();
    // A quit before exec has no effect, so entering the loop after the run has ended would wait
    // forever.
    if (sync.running()) loop.exec();
    // The handler refers to local variables, while sync lives on and may run again.
    QObject::disconnect(c);
    return result;
}

}  // namespace qdx
