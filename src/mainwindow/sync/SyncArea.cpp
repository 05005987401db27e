/*
 * Synchronizes the open card file with a WebDAV address, on command or by itself after opening and
 * saving. Synchronize saves the window's cards, keeps the bytes of the saved file in m_before and
 * obtains the server password; Start then runs a WebDavSync on the file on disk. Finished records
 * the address and the password choice and brings the result into the window, merging if the user
 * edited meanwhile. m_url, m_fileName and m_remember are set in Synchronize and describe the run
 * until Finished has used them. m_starting holds back automatic runs while this code itself saves
 * or reloads.
 */
#include "mainwindow/sync/SyncArea.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "exchange/SyncMerge.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/files/FileWorkflow.h"
#include "mainwindow/files/OpenCardFile.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <qt6keychain/keychain.h>

namespace qdx {

namespace {

const QString kKeychainService = QStringLiteral("Quiddex");

QString addressesFile(const QString& stateFolder) { return stateFolder + QStringLiteral("/addresses.json"); }

// The object maps the absolute path of a card file to its entry with url, remembered and
// automatic. A file that cannot be opened or parsed gives an empty object, so callers see it as
// having no entries.
QJsonObject readAddresses(const QString& stateFolder)
{
    QFile f(addressesFile(stateFolder));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Relative and absolute spellings of one path match, but symbolic links are not resolved: a link
// and its target count as different files.
bool sameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

std::optional<QString> askServerPassword(const QString& user, const QString& server, bool again)
{
    const QString label = again ? QStringLiteral("The server refused the password.\rPassword for %1 at %2:")
                                : QStringLiteral("Password for %1 at %2:");
    return prompt().password(QStringLiteral("Password Dialog"), label.arg(user, server), QString());
}

// Reads a card file trying password first, then asking.
bool readWith(const QString& path, const QString& password, tCardFile& into)
{
    // The given password answers the first request and the user the later ones; an empty password
    // is skipped so that the user is asked at once. On failure into is left as it was.
    bool tried = password.isEmpty();
    ReadResult r = ReadCardFile(path, [&]() -> std::optional<QString> {
        if (!tried) {
            tried = true;
            return password;
        }
        return prompt().password(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"),
                                 QFileInfo(path).fileName());
    });
    if (!r.ok()) return false;
    Adopt(into, std::move(r));
    return true;
}

}  // namespace

SyncArea::SyncArea(QWidget& window, OpenCardFile& open, FileWorkflow& files, QStatusBar& statusBar, QString stateFolder)
    : QObject(&window), m_window(window), m_open(open), m_files(files), m_statusBar(statusBar),
      m_stateFolder(std::move(stateFolder)), m_progress(new QLabel(&statusBar)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), &statusBar))
{
    m_progress->setObjectName(QStringLiteral("lb_SyncProgress"));
    m_cancel->setObjectName(QStringLiteral("bt_SyncCancel"));
    // The status bar owns both widgets, and they stay hidden except between Start and Finished.
    statusBar.addPermanentWidget(m_progress);
    statusBar.addPermanentWidget(m_cancel);
    m_progress->hide();
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &SyncArea::Cancel);
    QAction* sync = Action(&m_window, "ac_File_Synchronize");
    sync->setEnabled(true);
    connect(sync, &QAction::triggered, this, &SyncArea::SynchronizeCommand);
    connect(&m_files, &FileWorkflow::fileOpened, this, &SyncArea::SynchronizeAutomatically);
    // A failed save starts nothing, since the disk would not hold the window's cards. The saves
    // made by Synchronize also arrive here, and m_starting stops them from starting a second run.
    connect(&m_files, &FileWorkflow::saveFinished, this, [this](bool ok) {
        if (ok) SynchronizeAutomatically();
    });
}

SyncArea::~SyncArea() = default;

// A file without an entry yields an invalid address and false for both flags. Either pointer may
// be null when the caller has no use for that flag.
QUrl SyncArea::LastAddress(const QString& fileName, bool* remembered, bool* automatic) const
{
    const QJsonObject entry = readAddresses(m_stateFolder).value(QFileInfo(fileName).absoluteFilePath()).toObject();
    if (remembered) *remembered = entry.value(QStringLiteral("remembered")).toBool();
    if (automatic) *automatic = entry.value(QStringLiteral("automatic")).toBool();
    return QUrl(entry.value(QStringLiteral("url")).toString());
}

void SyncArea::RememberAddress(const QString& fileName, const QUrl& url, bool remembered) const
{
    // The whole object is read, changed and written back, so entries of other files and this
    // entry's automatic flag survive.
    QJsonObject all = readAddresses(m_stateFolder);
    const QString key = QFileInfo(fileName).absoluteFilePath();
    QJsonObject entry = all.value(key).toObject();
    // The user name stays in the address because Synchronize decides by it whether a password is
    // needed; a password typed into the address is not written to disk.
    entry.insert(QStringLiteral("url"), url.toString(QUrl::RemovePassword));
    entry.insert(QStringLiteral("remembered"), remembered);
    all.insert(key, entry);
    WriteFileSafely(addressesFile(m_stateFolder), QJsonDocument(all).toJson(),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// For a file not synchronized before, this creates an entry without an address.
// SynchronizeAutomatically ignores such an entry until RememberAddress has added one after a
// successful run.
void SyncArea::SetAutomatic(const QString& fileName, bool on) const
{
    QJsonObject all = readAddresses(m_stateFolder);
    const QString key = QFileInfo(fileName).absoluteFilePath();
    QJsonObject entry = all.value(key).toObject();
    entry.insert(QStringLiteral("automatic"), on);
    all.insert(key, entry);
    WriteFileSafely(addressesFile(m_stateFolder), QJsonDocument(all).toJson(),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void SyncArea::SynchronizeAutomatically()
{
    if (m_starting || Running() || m_open.FileName() == OpenCardFile::Untitled) return;
    bool remembered = false, automatic = false;
    const QUrl url = LastAddress(m_open.FileName(), &remembered, &automatic);
    if (!automatic || !url.isValid()) return;
    // Once the opening or saving that called has finished.
    QTimer::singleShot(0, this, [this, url, remembered] {
        if (!Running() && !m_starting) Synchronize(url, remembered);
    });
}

// Built from m_url, which must be set before. User ann on host h without a port gives
// "webdav:ann@h:-1". The path is not included, so card files under one account on one server share
// a single stored password.
QString SyncArea::KeychainKey() const
{
    return QStringLiteral("webdav:%1@%2:%3").arg(m_url.userName(), m_url.host()).arg(m_url.port(-1));
}

void SyncArea::SynchronizeCommand()
{
    if (Running()) return;
    if (m_open.FileName() == OpenCardFile::Untitled) {
        ShowInfo(QStringLiteral("Save the card file first: only a saved file can be synchronized."));
        return;
    }
    bool remembered = false, automatic = false;
    const QUrl last = LastAddress(m_open.FileName(), &remembered, &automatic);

    QDialog dialog(&m_window);
    dialog.setObjectName(QStringLiteral("Tf_Synchronize"));
    dialog.setWindowTitle(QStringLiteral("Synchronize"));
    auto* form = new QFormLayout(&dialog);
    auto* address = new QLineEdit(last.toString(), &dialog);
    address->setObjectName(QStringLiteral("e_SyncUrl"));
    address->setPlaceholderText(QStringLiteral("https://USER@host/path/cards.qdx"));
    address->setMinimumWidth(420);
    form->addRow(QStringLiteral("WebDAV address of the card file:"), address);
    auto* remember = new QCheckBox(QStringLiteral("Remember password"), &dialog);
    remember->setObjectName(QStringLiteral("cb_RememberPassword"));
    remember->setChecked(remembered);
    form->addRow(remember);
    auto* onItsOwn = new QCheckBox(QStringLiteral("Synchronize when the file is opened and after each save"), &dialog);
    onItsOwn->setObjectName(QStringLiteral("cb_SyncAutomatically"));
    onItsOwn->setChecked(automatic);
    form->addRow(onItsOwn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;
    // The automatic choice is stored only if the run could be started, so a bad address, a failed
    // save or a refused password prompt leaves the old choice in place.
    if (Synchronize(QUrl(address->text().trimmed()), remember->isChecked()))
        SetAutomatic(m_open.FileName(), onItsOwn->isChecked());
}

// True means that the run was started or the keychain asked, not that it succeeded; the outcome
// comes later through Finished.
bool SyncArea::Synchronize(const QUrl& url, bool rememberPassword)
{
    if (Running()) return false;
    if (const QString bad = CheckWebDavUrl(url); !bad.isEmpty()) {
        ShowError(bad);
        return false;
    }
    if (m_open.FileName() == OpenCardFile::Untitled) {
        ShowInfo(QStringLiteral("Save the card file first: only a saved file can be synchronized."));
        return false;
    }
    // The synchronisation works on the file on disk: the window's cards go there first.
    m_starting = true;
    // An unmodified file skips the save, but WaitForSave still waits for one already under way. If
    // either fails, the function returns before the fields of the run are set.
    const bool saved = (!m_open.Modified() || m_files.Save(SaveMode::Wait)) && m_files.WaitForSave();
    m_starting = false;
    if (!saved) return false;
    m_url = url;
    m_fileName = m_open.FileName();
    m_remember = rememberPassword;
    QFile f(m_fileName);
    // Later edits in the window are based on exactly these bytes, so TakeResultIntoWindow uses
    // them as the common base of its merge.
    m_before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();

    bool remembered = false;
    // The call also fills remembered, which belongs to the recorded address. With a different
    // address the flag says nothing, and the user is asked instead of the keychain.
    const bool sameAddress = LastAddress(m_fileName, &remembered) == url;
    // An address without a user name starts without a server password and without a question.
    if (url.userName().isEmpty()) {
        Start(std::nullopt);
    } else if (remembered && sameAddress) {
        // The keychain answers asynchronously, and until then there is no m_sync. The flag marks
        // that gap.
        m_askingKeychain = true;
        auto* job = new QKeychain::ReadPasswordJob(kKeychainService, this);
        job->setAutoDelete(true);
        job->setKey(KeychainKey());
        connect(job, &QKeychain::Job::finished, this, [this, job] {
            m_askingKeychain = false;
            // Any keychain error, such as a missing entry, falls back to asking. If that is
            // refused too, the attempt ends here without the synchronized signal, although
            // Synchronize has already returned true.
            if (job->error() == QKeychain::NoError) return Start(job->textData());
            const std::optional<QString> pw = askServerPassword(m_url.userName(), m_url.host(), false);
            if (pw) Start(pw);
        });
        job->start();
    } else {
        const std::optional<QString> pw = askServerPassword(url.userName(), url.host(), false);
        if (!pw) return false;
        Start(pw);
    }
    return true;
}

void SyncArea::Start(const std::optional<QString>& password)
{
    WebDavSyncRequest request;
    request.localPath = m_fileName;
    request.url = m_url;
    request.stateFolder = m_stateFolder;
    request.serverPassword = password;
    // Handing over the open file's own password lets the synchronization try it before it has to
    // ask through askFilePassword.
    if (!m_open.File().Password().isEmpty()) request.filePasswords << m_open.File().Password();
    m_sync = std::make_unique<WebDavSync>(request);
    m_sync->askServerPassword = askServerPassword;
    m_sync->askFilePassword = [](const QString& which) {
        return prompt().password(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"), which);
    };
    connect(m_sync.get(), &WebDavSync::progress, m_progress, &QLabel::setText);
    connect(m_sync.get(), &WebDavSync::finished, this, &SyncArea::Finished);
    Action(&m_window, "ac_File_Synchronize")->setEnabled(false);
    m_progress->setText(QStringLiteral("Synchronizing..."));
    m_progress->show();
    m_cancel->show();
    // Started last, so that the signals are connected and the Cancel button is visible before
    // anything is reported.
    m_sync->start();
}

void SyncArea::Cancel()
{
    if (m_sync) m_sync->cancel();
}

// Releasing m_sync empties the pointer, so a late Cancel finds nothing to stop. The object is
// destroyed later by the event loop, as it is still emitting finished while this runs.
void SyncArea::Finished(const WebDavSyncResult& result)
{
    m_progress->hide();
    m_cancel->hide();
    Action(&m_window, "ac_File_Synchronize")->setEnabled(true);
    // Not inside its own signal.
    m_sync.release()->deleteLater();

    if (result.ok()) {
        bool wasRemembered = false;
        const bool sameAddress = LastAddress(m_fileName, &wasRemembered) == m_url;
        // The entry may say remembered only if a password is known: this run returned one, or one
        // was already kept for the same address. A ticked box with no returned password and a
        // changed address gives false, so the next run asks.
        const bool remember = m_remember && (result.serverPassword || (wasRemembered && sameAddress));
        if (m_remember && result.serverPassword) {
            auto* job = new QKeychain::WritePasswordJob(kKeychainService, this);
            job->setAutoDelete(true);
            job->setKey(KeychainKey());
            job->setTextData(*result.serverPassword);
            // The answer comes after RememberAddress below has recorded the password as kept. If
            // storing failed, the next run finds no password in the keychain and asks.
            connect(job, &QKeychain::Job::finished, this, [job] {
                if (job->error() != QKeychain::NoError)
                    ShowWarning(QStringLiteral("The password could not be kept in the desktop's secret store: %1")
                                    .arg(job->errorString()));
            });
            job->start();
        } else if (!m_remember && wasRemembered) {
            auto* job = new QKeychain::DeletePasswordJob(kKeychainService, this);
            job->setAutoDelete(true);
            job->setKey(KeychainKey());
            job->start();
        }
        RememberAddress(m_fileName, m_url, remember);
        // Reloading the window must not start another automatic run through the signals of
        // FileWorkflow, hence the flag around it.
        m_starting = true;
        // When the run did not write the local file, the window already matches the disk or holds
        // newer edits, and nothing is taken over.
        const bool taken = !result.localWritten || TakeResultIntoWindow(result);
        m_starting = false;
        if (!taken) {
            ShowWarning(QStringLiteral("%1\rThe window could not read the synchronized file; open it again.")
                            .arg(result.message));
        } else {
            m_statusBar.showMessage(result.message, 15000);
        }
    } else if (result.status == WebDavSyncResult::Cancelled) {
        m_statusBar.showMessage(result.message, 15000);
    } else {
        m_statusBar.showMessage(QStringLiteral("Synchronization failed."), 15000);
        ShowError(result.message);
    }
    // Success, cancellation and failure all end here, so receivers must look at the result's
    // status.
    Q_EMIT synchronized(result);
}

bool SyncArea::TakeResultIntoWindow(const WebDavSyncResult& result)
{
    // Another file was opened meanwhile: the synchronised one is done on disk.
    if (!sameFile(m_fileName, m_open.FileName())) return true;
    // Without edits the window can simply be replaced by what is on disk; the merge below is for
    // unsaved cards.
    if (!m_open.Modified()) return m_files.ReloadFromDisk();

    // Edits made during the synchronisation: merged with its result, against the file they
    // were based on. That copy is the file as stored (encrypted when protected) and lies in the
    // private temporary folder only while it is read.
    const QString password = m_open.File().Password();
    tCardFile base, synced;
    {
        QTemporaryFile before(GetTempFolder() + QStringLiteral("sync-XXXXXX"));
        // The flush matters because the file is read again through its name, and buffered bytes
        // would be missing. A failure returns before the window's cards have changed.
        if (!before.open() || before.write(m_before) != m_before.size() || !before.flush()) return false;
        // Without a readable base the merge goes on with an empty one.
        if (!readWith(before.fileName(), password, base)) base.Reset();
    }
    // Read before BeginCardChange, so that an unreadable result leaves the window's cards
    // untouched.
    if (!readWith(m_fileName, password, synced)) return false;
    m_open.BeginCardChange(OpenCardFile::Edits::Keep);
    MergeSync(base, m_open.File(), synced, m_url.host(), QDateTime::currentDateTime());
    m_open.File().RemoveDeletedCardsFromGroups();
    m_open.Replaced();
    m_files.AcceptFileOnDisk();
    // The merged cards exist only in memory so far. The next save writes them and, if the
    // automatic choice is on, starts the run that sends them to the server.
    m_open.SetModified(true);
    Q_UNUSED(result);
    return true;
}

}  // namespace qdx
