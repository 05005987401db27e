#include "mainwindow/files/FileWorkflow.h"

#include "mainwindow/widgets/WaitCursor.h"

#include "mainwindow/window/AppInfo.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/FileAccess.h"
#include "mainwindow/files/FileProperties.h"
#include "mainwindow/window/MainActions.h"
#include "mainwindow/files/SingleInstance.h"
#include "core/UserPrompt.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace qdx {

namespace {

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

QString SystemMessage(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Copies through a temporary file, so an interrupted copy never leaves half a backup.
bool CopyFileSafely(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = out.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            if (error) *error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = in.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

}  // namespace

FileWorkflow::FileWorkflow(QWidget* window, tCardFile& file, tOptions& options)
    : QObject(window),
      m_window(window),
      m_file(file),
      m_options(options),
      m_instance(new SingleInstance(this)),
      m_autoSave(new QTimer(this))
{
    m_autoSave->setObjectName(QStringLiteral("timer_AutoSave"));
    connect(m_autoSave, &QTimer::timeout, this, [this] {
        // Not in the middle of another operation (a dialog or a progress window is open, an
        // import merging): the next tick saves.
        if (m_modified && !QApplication::activeModalWidget()) SaveCommand();
    });
    connect(m_instance, &SingleInstance::showRequested, this, &FileWorkflow::showWindowRequested);

    EndInstance = [] {
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };

    connectAction("ac_File_New", &FileWorkflow::NewFileCommand);
    connectAction("ac_File_Open", &FileWorkflow::OpenCommand);
    connectAction("ac_File_Save", &FileWorkflow::SaveCommand);
    connectAction("ac_File_SaveAs", &FileWorkflow::SaveAsCommand);
    connectAction("ac_File_Protect", &FileWorkflow::ProtectCommand);
    connectAction("ac_File_Properties", &FileWorkflow::PropertiesCommand);
    connectAction("ac_Tools_ConvertToUnicode", &FileWorkflow::ConvertToUnicodeCommand);
    connectAction("ac_Help_OpenSampleFile", &FileWorkflow::OpenSampleFile);
    Action(m_window, QStringLiteral("ac_File_Save"))->setEnabled(false);
}

FileWorkflow::~FileWorkflow() = default;

void FileWorkflow::connectAction(const char* name, void (FileWorkflow::*slot)())
{
    QAction* a = Action(m_window, QString::fromLatin1(name));
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, slot);
}

void FileWorkflow::SetModified(bool on)
{
    Action(m_window, QStringLiteral("ac_File_Save"))->setEnabled(on);
    if (m_modified == on) return;
    m_modified = on;
    Q_EMIT modifiedChanged(on);
}

QString FileWorkflow::MakeFormCaption(const QString& fileName) const
{
    QString name = fileName;
    const QString folder = m_options.e_DefaultLocation__Text;
    if (!folder.isEmpty()) {
        const qsizetype at = name.indexOf(folder, 0, Qt::CaseInsensitive);
        if (at >= 0) name.replace(at, folder.size(), QStringLiteral(".."));
    }
    return name + QStringLiteral(" - ") + kAppName + u' ' + kAppVersion;
}

bool FileWorkflow::IsSampleFile(const QString& fileName)
{
    return QFileInfo(fileName).fileName().compare(QLatin1String("Sample.qdx"), Qt::CaseInsensitive) == 0;
}

bool FileWorkflow::CheckDirty()
{
    if (!m_modified) return true;
    const Button b = prompt().message(
        MessageKind::Confirm, QStringLiteral("Save changes to \"") + m_fileName + QStringLiteral("\" ?"),
        int(Button::Yes) | int(Button::No) | int(Button::Cancel), Button::Yes);
    if (b == Button::Yes) {
        SaveCommand();
        return true;
    }
    if (b == Button::No) {
        SetModified(false);
        return true;
    }
    return false;
}

bool FileWorkflow::OpenFile(const QString& fileName)
{
    // Retry of a failed reading starts the whole workflow again for the same name.
    for (;;) {
        bool retry = false;
        const bool ok = OpenFileOnce(fileName, &retry);
        if (ok || !retry) return ok;
    }
}

bool FileWorkflow::OpenFileOnce(const QString& fileName, bool* retry)
{
    if (!CheckDirty()) return false;
    WaitCursor wait;
    Q_EMIT focusFilterRequested();
    if (CheckAlreadyOpened(fileName)) return false;

    bool ok = false;
    if (CheckFileLocked(fileName)) {
        const int code = GetQDXfileVersion(fileName);
        switch (code) {
        case 0:
            ShowWarning(QStringLiteral("file ") + fileName + QStringLiteral(" is not ") + kAppName +
                        QStringLiteral(" file"));
            break;
        case 1:
        case 2:
        case 3:
            if (hooks.OpenOldVersion) {
                ok = hooks.OpenOldVersion(fileName, code);
            } else {
                ShowWarning(QStringLiteral("file ") + fileName +
                            QStringLiteral(" is a card file of version %1; files of versions 1 to "
                                           "3 cannot be opened by this build yet")
                                .arg(code));
            }
            break;
        case 4: {
            const OpenResult r = OpenFile_v4(m_file, fileName);
            ok = r.ok;
            *retry = r.retry;
            break;
        }
        case 40:
            ok = OpenFile_v40(m_file, fileName).ok;
            break;
        case -1:
        default:
            ShowWarning(QStringLiteral("file ") + fileName + QStringLiteral(" not found"));
            break;
        }
    }
    if (!ok) {
        Q_EMIT openFailed();
        return false;
    }
    m_fileName = fileName;
    Q_EMIT fileNameChanged();
    Q_EMIT fileOpened();
    RefreshMRUList();
    if (hooks.BookmarksFromXML) hooks.BookmarksFromXML();
    HoldFileOpen(fileName);
    m_instance->claim(fileName);
    SetModified(false);
    return true;
}

bool FileWorkflow::CheckAlreadyOpened(const QString& fileName)
{
    if (m_fileName != Untitled && SameFile(fileName, m_fileName) &&
        !m_instance->claimedFile().isEmpty()) {
        // This very window has it: nothing is reloaded.
        Q_EMIT showWindowRequested();
        return true;
    }
    if (!SingleInstance::askOtherToShow(fileName)) return false;
    if (!SameFile(fileName, m_fileName) && EndInstance) EndInstance();
    return true;
}

bool FileWorkflow::CheckFileLocked(const QString& fileName)
{
    if (fileName == Untitled) return true;
    const int code = TestFileAccess(fileName);
    if (code == 0) return true;
    QString why;
    if (code == 5)
        why = QStringLiteral("Read-only File.\rThe cards will be copied to the new file.");
    else if (code == 32)
        why = QStringLiteral(
            "File is being used by another User in Network.\rThe cards will be copied to the new "
            "file.");
    else
        why = SystemMessage(code);
    const QString text = u'"' + QFileInfo(fileName).fileName() + QStringLiteral("\": \r") + why;
    if (AskWarning(text)) {
        if (NewFile() && hooks.ImportCards) hooks.ImportCards(fileName);
    }
    return false;
}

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

bool FileWorkflow::CreateBackupFile(const QString& fileName, QString* error) const
{
    if (!m_options.chb_Backup__checked || !QFileInfo::exists(fileName)) return true;
    const QString backup = BackupFileName(fileName, m_options.e_BackupLocation__Text);
    QString why;
    if (CopyFileSafely(fileName, backup, &why)) return true;
    if (error) *error = QStringLiteral("The backup copy \"%1\" could not be written: %2").arg(backup, why);
    return false;
}

bool FileWorkflow::SaveFile(const QString& fileName)
{
    QString error;
    bool ok = false;
    {
        m_status = tStatus::st_Saving;
        WaitCursor wait;
        ProgressGuard progress(QStringLiteral("Saving file"), 100);
        if (hooks.RearrangeGroups) hooks.RearrangeGroups();
        ReleaseHeldFile();
        if (CreateBackupFile(fileName, &error)) {
            if (hooks.UpdateCurrentCard) hooks.UpdateCurrentCard();
            m_file.RemoveDeletedCardsFromGroups();
            if (hooks.BookmarksToXML) hooks.BookmarksToXML();
            const QString current = hooks.CurrentCardUID ? hooks.CurrentCardUID() : QString();
            if (!current.isEmpty()) m_file.Cards().setRecentCard(current);
            // Written beside the target and renamed over it: the old file stays until then.
            ok = WriteContainer(m_file, fileName, &error);
        }
        m_status = tStatus::st_Idle;
    }
    if (!ok) {
        ShowError(error);
        return false;
    }
    RefreshMRUList();
    SetModified(false);
    HoldFileOpen(fileName);
    m_instance->claim(fileName);
    return true;
}

void FileWorkflow::RefreshMRUList()
{
    if (m_fileName == Untitled) return;
    m_options.RecentFiles.add(m_fileName);
    Q_EMIT recentFilesChanged();
}

bool FileWorkflow::NewFile()
{
    if (!CheckDirty()) return false;
    ReleaseHeldFile();
    m_instance->release();
    if (hooks.DeleteAllCards) hooks.DeleteAllCards();
    m_file.Groups().ClearGroups();
    m_file.Cards().ClearCards();
    m_fileName = Untitled;
    m_file.XMLTree().setEncoding(QStringLiteral("UTF-8"));
    SetModified(false);
    Q_EMIT fileEmptied();
    Q_EMIT fileNameChanged();
    return true;
}

void FileWorkflow::NewFileCommand() { NewFile(); }

void FileWorkflow::OpenCommand()
{
    if (!CheckDirty()) return;
    const auto chosen = prompt().chooseOpenFile(
        {.folder = m_dialogFolder, .filters = OpenFilter, .defaultSuffix = QStringLiteral("qdx")});
    if (chosen && !chosen->path.isEmpty()) OpenFile(chosen->path);
}

void FileWorkflow::SaveCommand()
{
    if (m_saving || m_status != tStatus::st_Idle) return;
    m_saving = true;
    const QFileInfo fi(m_fileName);
    const bool readOnly = fi.exists() && !(fi.permissions() & QFileDevice::WriteOwner);
    if (m_fileName == Untitled || !fi.exists() || readOnly || IsSampleFile(m_fileName))
        SaveAsCommand();
    else
        SaveFile(m_fileName);
    m_saving = false;
}

void FileWorkflow::SaveAsCommand()
{
    if (m_status != tStatus::st_Idle) return;
    const auto chosen = prompt().chooseSaveFile({.folder = m_dialogFolder, .filters = SaveFilter,
                                                 .file = m_fileName, .defaultSuffix = QStringLiteral("qdx")});
    if (!chosen || chosen->path.isEmpty()) return;
    const QString name = chosen->path;
    if (IsSampleFile(name) &&
        !AskWarning(QStringLiteral(
            "It is not recommended keep your data in file with name \"Sample.qdx\".\r\nWhen you "
            "upgrade to new Quiddex version, this file could be overwritten.\r\nDo you want to "
            "continue?")))
        return;
    m_fileName = name;
    SaveFile(name);
    Q_EMIT fileNameChanged();
}

void FileWorkflow::ProtectCommand()
{
    const auto pw = prompt().newPassword(QStringLiteral("Protect file"));
    if (!pw) return;
    m_file.setProtection(*pw, !pw->isEmpty());
    SaveCommand();
}

void FileWorkflow::PropertiesCommand()
{
    FilePropertiesDialog dlg(FileProperties::Of(m_fileName), m_window);
    dlg.exec();
}

void FileWorkflow::ConvertToUnicodeCommand()
{
    m_file.XMLTree().setEncoding(QStringLiteral("UTF-8"));
    ShowInfo(QStringLiteral("Cards converted to Unicode (UTF-8)"));
    SetModified(true);
}

void FileWorkflow::OpenRecent(int index)
{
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

void FileWorkflow::OpenSampleFile()
{
    QString folder = m_options.e_DefaultLocation__Text;
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    OpenFile(folder + QStringLiteral("Sample.qdx"));
}

void FileWorkflow::SetAutoSave(bool on, int minutes)
{
    m_autoSave->setInterval(qMax(1, minutes) * 60000);
    if (on)
        m_autoSave->start();
    else
        m_autoSave->stop();
}

}  // namespace qdx
