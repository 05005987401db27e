/*
 * Opens, saves, protects and reloads the card file of a window, keeping its name, the hold on the
 * file, the disk stamp and the socket claim in step. Opening runs from CheckDirty through the
 * other-window and access tests to a reader picked by version, and records the new state only once
 * the cards are in. Saving has two halves: SaveFile gathers the data on the window's thread into a
 * SaveJob that a worker writes, and FinishSave takes the outcome back on the window's thread.
 * While m_job is set a save is running, so opening, reloading, starting anew and renaming go
 * through WaitForSave first.
 */
#include "mainwindow/files/FileWorkflow.h"

#include "mainwindow/widgets/WaitCursor.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "exchange/LoadCardfile.h"
#include "exchange/LoadLegacy.h"
#include "mainwindow/base/AppInfo.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/files/FileProperties.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/files/SingleInstance.h"
#include "settings/HistorySettings.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <cstring>

namespace qdx {

namespace {

// Canonical paths resolve links and "..", but Qt returns an empty one for a file that does not
// exist. Two empty strings would compare equal, so the absolute paths decide unless both files are
// there.
bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// strerror answers in the locale's 8-bit encoding, hence fromLocal8Bit.
QString SystemMessage(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The backup, by the file's own protection or as a plain copy.
IoResult WriteBackup(const QString& fileName, const QString& backup, const std::optional<IoResult>& reprotected)
{
    // An empty optional means there is no re-protected backup, and the file is copied as it is. A
    // re-protected backup that failed keeps its failure; no plain copy is tried after it.
    IoResult r = reprotected ? *reprotected : CopyFileSafely(fileName, backup);
    // Both values go into one arg call, so a "%2" inside the backup's name is not taken for a
    // placeholder.
    if (!r) r.message = QStringLiteral("The backup copy \"%1\" could not be written: %2").arg(backup, r.message);
    return r;
}

}  // namespace

// What a save writes on its own thread: everything is taken from the card file before it
// starts, so the window may change the cards meanwhile.
struct FileWorkflow::SaveJob {
    PreparedSave save;
    QString backupName;    // empty: no backup wanted
    QString filePassword;  // what the file on disk was opened with, for its backup
    quint64 changes = 0;   // the open file's change count when the cards were taken
    // Whether the file was held before SuspendHeldFile let go of it; a failed save then takes the
    // hold again.
    bool wasHeld = false;
    // Written by the worker and read by FinishSave only after it has waited for the thread, so it
    // needs no lock.
    IoResult result;
    std::unique_ptr<QThread> thread;

    // Runs on the worker thread and works on the job's own members alone: no prompt, no signal, no
    // access to the card file. The outcome stays in result until FinishSave can show it.
    void Run()
    {
        // A first save under a new name finds no file there and so has nothing to back up.
        if (!backupName.isEmpty() && QFileInfo::exists(save.fileName)) {
            result = WriteBackup(save.fileName, backupName,
                                 WriteReprotectedBackup(save.fileName, backupName, filePassword, save));
            // Without its backup the file is not overwritten: the old contents stay and the
            // backup's error becomes the error of the save.
            if (!result) return;
        }
        result = WritePreparedSave(save);
    }
};

FileWorkflow::FileWorkflow(QWidget& window, OpenCardFile& open, tOptions& options)
    : QObject(&window), m_window(&window), m_open(open), m_file(open.File()), m_options(options),
      m_instance(new SingleInstance(this)), m_autoSave(new QTimer(this))
{
    m_autoSave->setObjectName(QStringLiteral("timer_AutoSave"));
    // A tick takes the same path as the Save command, so an untitled card file brings up the Save
    // As dialog.
    connect(m_autoSave, &QTimer::timeout, this, [this] {
        // Not in the middle of another operation (a dialog or a progress window is open, an
        // import merging): the next tick saves.
        if (Modified() && !SaveRunning() && !QApplication::activeModalWidget()) SaveCommand();
    });
    connect(m_instance, &SingleInstance::showRequested, this, &FileWorkflow::showWindowRequested);

    // QCoreApplication::exit has no effect before the event loop runs, so the call is queued and
    // is carried out by the loop. The member is public and may be emptied; CheckAlreadyOpened
    // tests it before calling.
    EndInstance = [] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };

    connectAction("ac_File_New", &FileWorkflow::NewFileCommand);
    connectAction("ac_File_Open", &FileWorkflow::OpenCommand);
    connectAction("ac_File_Save", &FileWorkflow::SaveCommand);
    connectAction("ac_File_SaveAs", &FileWorkflow::SaveAsCommand);
    connectAction("ac_File_Protect", &FileWorkflow::ProtectCommand);
    connectAction("ac_File_Properties", &FileWorkflow::PropertiesCommand);
    connectAction("ac_Tools_ConvertToUnicode", &FileWorkflow::ConvertToUnicodeCommand);
    // connectAction has just enabled Save, so this must follow it. modifiedChanged reports only a
    // flip of the flag, which is why the starting state is set by hand.
    QAction* save = Action(m_window, QStringLiteral("ac_File_Save"));
    save->setEnabled(m_open.Modified());
    connect(&m_open, &OpenCardFile::modifiedChanged, save, &QAction::setEnabled);
}

// The worker writes into the SaveJob that m_job owns, and Qt aborts the program when a running
// QThread is deleted, so the wait must come before the members go. The result is not looked at
// here: no message is shown and no signal sent.
FileWorkflow::~FileWorkflow()
{
    // A save still being written is finished, never cut off.
    if (m_job) m_job->thread->wait();
}

void FileWorkflow::connectAction(const char* name, void (FileWorkflow::*slot)())
{
    QAction* a = Action(m_window, QString::fromLatin1(name));
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, slot);
}

const QString& FileWorkflow::FileName() const { return m_open.FileName(); }
bool FileWorkflow::Modified() const { return m_open.Modified(); }
void FileWorkflow::SetModified(bool on) { m_open.SetModified(on); }

// The first place where the default folder occurs, in any letter case, is shortened: with
// "/data/cards" as the folder, "/data/cards/work.qdx" becomes "../work.qdx" before the program
// name and version are added.
QString FileWorkflow::MakeFormCaption(const QString& fileName) const
{
    QString name = fileName;
    const QString folder = m_options.e_DefaultLocation__Text;
    // An empty folder would be found at position 0 and would put ".." in front of every name.
    if (!folder.isEmpty()) {
        const qsizetype at = name.indexOf(folder, 0, Qt::CaseInsensitive);
        if (at >= 0) name.replace(at, folder.size(), QStringLiteral(".."));
    }
    return name + QStringLiteral(" - ") + kAppName + u' ' + kAppVersion;
}

// Only the last part of the path counts, in any letter case: "/tmp/SAMPLE.QDX" is a sample file
// too.
bool FileWorkflow::IsSampleFile(const QString& fileName)
{
    return QFileInfo(fileName).fileName().compare(QLatin1String("Sample.qdx"), Qt::CaseInsensitive) == 0;
}

// True means the cards in the window may be let go: they were unchanged, saved or given up.
// OpenFileOnce and NewFile stop on false.
bool FileWorkflow::CheckDirty()
{
    // A save running now may be all that is wanted.
    WaitForSave();
    // Still running after the wait means that this call came from inside another WaitForSave,
    // which has yet to finish the job.
    if (SaveRunning()) return false;
    if (!Modified()) return true;
    const Button b = prompt().message(MessageKind::Confirm,
                                      QStringLiteral("Save changes to \"") + m_open.FileName() + QStringLiteral("\" ?"),
                                      Button::Yes | Button::No | Button::Cancel, Button::Yes);
    // Going on after a failed or declined save would lose the cards.
    if (b == Button::Yes) return Save(SaveMode::Wait);
    if (b == Button::No) {
        // Clearing the flag also keeps the question from coming twice: OpenCommand asks before its
        // file dialog, and OpenFileOnce calls CheckDirty again for the chosen file.
        SetModified(false);
        return true;
    }
    return false;
}

bool FileWorkflow::OpenFile(const QString& fileName)
{
    // Retry of a failed reading starts the whole workflow again for the same name.
    for (;;) {
        // Only the prompted read of the compressed and uncompressed versions sets this, so a
        // failure elsewhere ends after one round.
        bool retry = false;
        const bool ok = OpenFileOnce(fileName, &retry);
        if (ok || !retry) return ok;
    }
}

// Does one attempt. The name, stamp, password and claim change only after a reader has succeeded,
// so a failed read leaves them describing the file that was open before.
bool FileWorkflow::OpenFileOnce(const QString& fileName, bool* retry)
{
    if (!CheckDirty()) return false;
    WaitCursor wait;
    Q_EMIT focusFilterRequested();
    // This leaves without openFailed: nothing went wrong, the window that has the file comes
    // forward instead.
    if (CheckAlreadyOpened(fileName)) return false;

    bool ok = false;
    // When this is false, the user has already been told why, and a new file with copied cards may
    // have been started. openFailed is still sent below, because the named file itself was not
    // opened.
    if (CheckFileLocked(fileName)) {
        switch (GetQDXfileVersion(fileName)) {
        case FileVersion::Unknown:
            ShowWarning(QStringLiteral("file ") + fileName + QStringLiteral(" is not ") + kAppName +
                        QStringLiteral(" file"));
            break;
        case FileVersion::Version1:
        case FileVersion::Version2:
        case FileVersion::Version3: ok = Open_v1_3(m_file, fileName); break;
        case FileVersion::Compressed:
        case FileVersion::Uncompressed: {
            PromptedRead r = ReadCardFileAsking(fileName, ReadPurpose::Open);
            *retry = r.retry;
            ok = r.read.ok();
            // Only a good read reaches Adopt, so the cards in the window survive a wrong password
            // or a damaged file.
            if (ok) Adopt(m_file, std::move(r.read));
            break;
        }
        case FileVersion::Missing:
            ShowWarning(QStringLiteral("file ") + fileName + QStringLiteral(" not found"));
            break;
        }
    }
    if (!ok) {
        Q_EMIT openFailed();
        return false;
    }
    // The name goes in before Replaced and fileOpened, so their listeners already find the new
    // one, and before RefreshMRUList, which reads it from m_open.
    m_open.SetFileName(fileName);
    m_open.Replaced();
    Q_EMIT fileOpened();
    RefreshMRUList();
    HoldFileOpen(fileName);
    // SaveFile compares the file with this stamp later to notice that another program has written
    // it.
    m_disk = DiskStamp::Of(fileName);
    // Kept apart from the card file's own password, which ProtectCommand may change before the
    // next save, while the file on disk still needs the old one. Empty for a file that is not
    // encrypted.
    m_diskPassword = m_file.EncryptOnSave() ? m_file.Password() : QString();
    m_instance->claim(fileName);
    // Comes last, so that changes reported by listeners while they rebuild do not leave a freshly
    // opened file marked as modified.
    SetModified(false);
    return true;
}

bool FileWorkflow::ReloadFromDisk()
{
    const QString fileName = m_open.FileName();
    // An untitled card file has nothing on disk to read again.
    if (fileName == Untitled || !WaitForSave()) return false;
    const QString known = m_file.Password();
    bool asked = false;
    // Offers the known password once and then nothing, so one that no longer fits is not handed
    // over again and again; the prompted read below asks the user instead.
    ReadResult read = ReadCardFile(fileName, [&]() -> std::optional<QString> {
        if (asked || known.isEmpty()) return std::nullopt;
        asked = true;
        return known;
    });
    if (!read.ok()) {
        PromptedRead r = ReadCardFileAsking(fileName, ReadPurpose::Open);
        if (!r.read.ok()) return false;
        read = std::move(r.read);
    }
    Adopt(m_file, std::move(read));
    m_open.Replaced();
    Q_EMIT fileOpened();
    HoldFileOpen(fileName);
    m_disk = DiskStamp::Of(fileName);
    m_diskPassword = m_file.EncryptOnSave() ? m_file.Password() : QString();
    SetModified(false);
    return true;
}

// With the new stamp the next SaveFile no longer asks about a file changed on disk. The modified
// flag and the remembered password stay as they are.
void FileWorkflow::AcceptFileOnDisk()
{
    HoldFileOpen(m_open.FileName());
    m_disk = DiskStamp::Of(m_open.FileName());
}

// True means that the opening must stop because a window already has the file, be it this one or
// another.
bool FileWorkflow::CheckAlreadyOpened(const QString& fileName)
{
    // The name alone is not enough: when this window holds no claim, the test goes on to the other
    // windows and the file may be loaded again.
    if (m_open.FileName() != Untitled && SameFile(fileName, m_open.FileName()) &&
        !m_instance->claimedFile().isEmpty()) {
        // This very window has it: nothing is reloaded.
        Q_EMIT showWindowRequested();
        return true;
    }
    if (!SingleInstance::askOtherToShow(fileName)) return false;
    // This copy ends only when the file wanted is not the one it has open itself. In OpenFileOnce,
    // CheckDirty has already settled unsaved cards by then.
    if (!SameFile(fileName, m_open.FileName()) && EndInstance) EndInstance();
    return true;
}

// True only when the access test finds no obstacle. Otherwise the answer is false even if the user
// agrees to go on, since the cards then go into a new untitled file and the named one is not
// opened.
bool FileWorkflow::CheckFileLocked(const QString& fileName)
{
    if (fileName == Untitled) return true;
    const FileAccessResult access = TestFileAccess(fileName);
    QString why;
    switch (access.kind) {
    case FileAccessResult::Ok: return true;
    case FileAccessResult::ReadOnly:
        why = QStringLiteral("Read-only File.\rThe cards will be copied to the new file.");
        break;
    case FileAccessResult::InUse:
        why = QStringLiteral(
            "File is being used by another User in Network.\rThe cards will be copied to the new "
            "file.");
        break;
    case FileAccessResult::Missing: why = SystemMessage(ENOENT); break;
    case FileAccessResult::Failed: why = SystemMessage(access.errorNumber); break;
    }
    const QString text = u'"' + QFileInfo(fileName).fileName() + QStringLiteral("\": \r") + why;
    // NewFile runs CheckDirty and can be cancelled; the copy is asked for only if it went through.
    if (AskWarning(text)) {
        if (NewFile()) Q_EMIT copyCardsRequested(fileName);
    }
    return false;
}

// "/data/a.qdx" gives "/bak/a.qdx.bak" with the folder "/bak", and "/data/a.qdx.bak" when no
// folder is set or it cannot be made. The call creates the folder as a side effect.
QString FileWorkflow::BackupFileName(const QString& fileName, const QString& backupFolder)
{
    QString name = fileName;
    if (!backupFolder.isEmpty() && QDir().mkpath(backupFolder)) {
        QString folder = backupFolder;
        if (!folder.endsWith(u'/')) folder += u'/';
        name = folder + QFileInfo(fileName).fileName();
    }
    return name + QStringLiteral(".bak");
}

bool FileWorkflow::SaveFile(const QString& fileName, SaveMode mode)
{
    // One save at a time: the next one starts from the cards as they are once the first ends.
    WaitForSave();
    // Reached only from inside another wait, where a second job would replace the one still being
    // written.
    if (SaveRunning()) return false;
    // Another program wrote the file since we read or wrote it: replacing it unasked would
    // lose what it wrote.
    if (fileName == m_disk.file && QFileInfo::exists(fileName) && DiskStamp::Of(fileName) != m_disk) {
        const Button b = prompt().message(
            MessageKind::Warning,
            QStringLiteral("\"%1\" was changed on disk since it was opened here.\rOverwrite it with these cards, save "
                           "them under another name, or cancel?")
                .arg(QFileInfo(fileName).fileName()),
            Button::Overwrite | Button::SaveAs | Button::Cancel, Button::Cancel);
        // m_status is still st_Idle here, as SaveAs requires. SaveAs waits for its save, whatever
        // mode was asked for.
        if (b == Button::SaveAs) return SaveAs();
        if (b != Button::Overwrite) return false;
    }
    auto job = std::make_unique<SaveJob>();
    // Must be read before SuspendHeldFile below.
    job->wasHeld = !HeldFileName().isEmpty();
    if (m_options.chb_Backup__checked) job->backupName = BackupFileName(fileName, m_options.e_BackupLocation__Text);
    // The remembered password belongs to the file last read or written. A target with another name
    // is a different file, so it gets none.
    job->filePassword = fileName == m_disk.file ? m_diskPassword : QString();
    {
        // While the signals below run their slots, this status makes Save and SaveAs return at
        // once.
        m_status = tStatus::st_Saving;
        WaitCursor wait;
        // Listeners may still change the card file in answer to these two signals, so both come
        // before PrepareSave; what arrives later is not in this save.
        Q_EMIT aboutToSave();
        Q_EMIT writingCards();
        m_file.RemoveDeletedCardsFromGroups();
        job->save = PrepareSave(m_file, fileName);
        job->save.history = HistoryKeepFor(m_options, fileName, job->filePassword);
        // Counted after the signals, so edits that listeners have just written count as saved.
        // With 7 here and 8 at the end, FinishSave leaves the file marked as modified.
        job->changes = m_open.Changes();
        m_status = tStatus::st_Idle;
    }
    // Our own write asks for the file exclusively.
    SuspendHeldFile();
    // The job moves into m_job below, but the object itself stays where it is, so this pointer
    // holds as long as the job does.
    SaveJob* running = job.get();
    job->thread.reset(QThread::create([running] { running->Run(); }));
    // With this as context, the handler runs on the window's thread. It may arrive after the job
    // has gone, so the pointer is only compared, not followed.
    connect(job->thread.get(), &QThread::finished, this, [this, running] {
        // Not when the save was already waited for.
        if (m_job.get() == running && !m_waiting) FinishSave();
    });
    // Set before the thread starts, so that the finished handler and SaveRunning find the job.
    m_job = std::move(job);
    m_job->thread->start();
    Q_EMIT saveStarted();
    // True only says that the writing has begun; its outcome comes with saveFinished.
    if (mode == SaveMode::Background) return true;
    return WaitForSave();
}

// Returns the outcome of the save it waited for, or true when none was running. It ends in
// FinishSave itself, so the caller finds the stamp, hold and flag up to date.
bool FileWorkflow::WaitForSave()
{
    if (!m_job) return true;
    // The event loop below can bring another call in here. Only the outer one may finish the job;
    // m_waiting also keeps the finished handler from doing so.
    if (m_waiting) return false;
    m_waiting = true;
    if (!m_job->thread->isFinished()) {
        ProgressGuard progress(QStringLiteral("Saving file"), 100);
        QEventLoop loop;
        // The thread may end between the first test and this connection, and its signal would go
        // unheard. Hence the second test, without which the loop could wait for ever.
        connect(m_job->thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        // The window repaints, but takes no input until the file is written.
        if (!m_job->thread->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_waiting = false;
    return FinishSave();
}

bool FileWorkflow::FinishSave()
{
    if (!m_job) return true;
    // Moved out first: SaveRunning is false from here on, so slots and dialogs below may start
    // another save, and a second call finds nothing to finish.
    const std::unique_ptr<SaveJob> job = std::move(m_job);
    // QThread sends finished shortly before it has really ended, and it must have ended before the
    // job deletes it.
    job->thread->wait();
    const QString& fileName = job->save.fileName;
    // On failure the modified flag, the stamp and the remembered password stay, since the cards
    // are still unsaved.
    if (!job->result) {
        if (job->wasHeld && QFileInfo::exists(m_open.FileName())) HoldFileOpen(m_open.FileName());
        ShowError(job->result.message);
        Q_EMIT saveFinished(false);
        return false;
    }
    RefreshMRUList();
    // What was changed while the file was written is not in it yet.
    if (m_open.Changes() == job->changes) SetModified(false);
    // From here the file just written is the one that later saves are compared with.
    HoldFileOpen(fileName);
    m_disk = DiskStamp::Of(fileName);
    // Taken from the job and not from the card file, whose protection may have changed while the
    // worker was writing.
    m_diskPassword = job->save.password.value_or(QString());
    m_instance->claim(fileName);
    Q_EMIT saveFinished(true);
    return true;
}

void FileWorkflow::RefreshMRUList()
{
    if (m_open.FileName() == Untitled) return;
    m_options.RecentFiles.add(m_open.FileName());
    Q_EMIT recentFilesChanged();
}

// Releases the old file and its claim before emptying the cards, so another window can open it.
// Replaced at the end also closes the change begun here; no EndCardChange follows.
bool FileWorkflow::NewFile()
{
    if (!CheckDirty()) return false;
    ReleaseHeldFile();
    m_instance->release();
    // Pending edits were saved or declined above.
    m_open.BeginCardChange(OpenCardFile::Edits::Drop);
    m_file.Cards().ClearCards();
    m_file.Groups().ClearGroups();
    m_open.SetFileName(Untitled);
    m_file.XMLTree().setEncoding(QStringLiteral("UTF-8"));
    SetModified(false);
    m_open.Replaced();
    return true;
}

// Empty when no folder was set or it cannot be made.
QString FileWorkflow::DialogFolder() const
{
    // The dialogs start in the default card-file folder; a folder that is not there would
    // turn into the proposed file name, so it is made first.
    if (!m_dialogFolder.isEmpty() && QDir().mkpath(m_dialogFolder)) return m_dialogFolder;
    return {};
}

void FileWorkflow::NewFileCommand() { NewFile(); }

void FileWorkflow::OpenCommand()
{
    if (!CheckDirty()) return;
    const auto chosen = prompt().chooseOpenFile(
        {.folder = DialogFolder(), .filters = OpenFilter, .defaultSuffix = QStringLiteral("qdx")});
    if (chosen && !chosen->path.isEmpty()) OpenFile(chosen->path);
}

void FileWorkflow::SaveCommand() { Save(SaveMode::Background); }

// Picks between writing in place and asking for a name. An untitled, missing, read-only or sample
// file goes to SaveAs, whatever the mode.
bool FileWorkflow::Save(SaveMode mode)
{
    // m_saving stops a second Save started from a dialog or slot of the first. It falls as soon as
    // a background job has started; a Save after that waits in SaveFile.
    if (m_saving || m_status != tStatus::st_Idle) return false;
    m_saving = true;
    const QFileInfo fi(m_open.FileName());
    // Only the owner's write permission is looked at, and only for a file that exists.
    const bool readOnly = fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner);
    bool ok = false;
    if (m_open.FileName() == Untitled || !fi.exists() || readOnly || IsSampleFile(m_open.FileName())) ok = SaveAs();
    else ok = SaveFile(m_open.FileName(), mode);
    m_saving = false;
    return ok;
}

void FileWorkflow::SaveAsCommand() { SaveAs(); }

// Tests m_status but not m_saving, because Save calls it with m_saving set.
bool FileWorkflow::SaveAs()
{
    if (m_status != tStatus::st_Idle) return false;
    // The sample's warning is asked once, while the dialog is still open, and stands for the
    // dialog's own question about replacing it.
    bool sampleConfirmed = false;
    // No value means that the name is not the sample's and the dialog asks its usual question;
    // true or false is the user's answer to the warning.
    const auto confirmSample = [&sampleConfirmed](const QString& name) -> std::optional<bool> {
        if (!IsSampleFile(name)) return std::nullopt;
        sampleConfirmed =
            AskWarning(QStringLiteral("It is not recommended keep your data in file with name \"Sample.qdx\".\r\nWhen "
                                      "you upgrade to new Quiddex version, this file could be overwritten.\r\nDo you "
                                      "want to continue?"));
        return sampleConfirmed;
    };
    const auto chosen = prompt().chooseSaveFile({.folder = DialogFolder(),
                                                 .filters = SaveFilter,
                                                 .file = m_open.FileName(),
                                                 .defaultSuffix = QStringLiteral("qdx"),
                                                 .confirm = confirmSample});
    if (!chosen || chosen->path.isEmpty()) return false;
    const QString name = chosen->path;
    // A prompt without a dialog to ask in has not asked yet.
    if (!sampleConfirmed && !confirmSample(name).value_or(true)) return false;
    // The name changes only after a save under the old one has ended.
    WaitForSave();
    // Set before SaveFile because FinishSave puts the open file's name, not the job's, into the
    // recent files.
    m_open.SetFileName(name);
    const bool ok = SaveFile(name);
    return ok;
}

void FileWorkflow::ProtectCommand()
{
    // A protected file is offered its own method, so a new password does not change it unasked.
    const ProtectionMethod offered = m_file.EncryptOnSave() ? m_file.Encryption() : kDefaultProtection;
    const auto choice = prompt().protectFile(QStringLiteral("Protect file"), offered);
    if (!choice) return;
    // An empty password takes the protection off, and the method is then left alone.
    m_file.setProtection(choice->password, !choice->password.isEmpty());
    if (!choice->password.isEmpty()) m_file.setEncryption(choice->method);
    // Saved at once, though the modified flag was not set: Save does not look at it. The backup
    // still uses the password the file on disk had.
    SaveCommand();
}

void FileWorkflow::PropertiesCommand()
{
    FilePropertiesDialog dlg(FileProperties::Of(m_open.FileName()), m_window);
    dlg.exec();
}

// Changes only the encoding recorded for the XML; the file on disk keeps its old form until the
// next save.
void FileWorkflow::ConvertToUnicodeCommand()
{
    m_file.XMLTree().setEncoding(QStringLiteral("UTF-8"));
    ShowInfo(QStringLiteral("Cards converted to Unicode (UTF-8)"));
    SetModified(true);
}

void FileWorkflow::OpenRecent(int index)
{
    // A copy, since opening the file adds to the very list that the name comes from.
    const QString name = m_options.RecentFiles.at(index);
    if (!name.isEmpty()) OpenFile(name);
}

void FileWorkflow::DeleteRecent(int index)
{
    const QString name = m_options.RecentFiles.at(index);
    if (name.isEmpty()) return;
    m_options.RecentFiles.remove(name);
    Q_EMIT recentFilesChanged();
}

// Minutes become milliseconds, at least one minute: 5 gives 300000, and 0 or less gives 60000.
// Starting a timer that already runs begins its interval anew.
void FileWorkflow::SetAutoSave(bool on, int minutes)
{
    m_autoSave->setInterval(qMax(1, minutes) * 60000);
    if (on) m_autoSave->start();
    else m_autoSave->stop();
}

}  // namespace qdx
