/*
 * Compares the card files of a computer folder and a removable drive, copies them in either
 * direction and can set the drive up to run the program. ListCardFiles reads each side,
 * BuildSynchList joins the two lists by file name, and EvaluateRows gives every row a direction
 * and a tick. FlashCopier::Run then carries out the ticked rows and, unless restoring, adds the
 * program, settings, dictionaries and autorun file. CopyFile reports failure as a text and success
 * as an empty string; what gets logged leaves through Line(). The functions in FlashEnvironment
 * may be unset, so each is tested before it is called.
 */
#include "tools/FlashSync.h"

#include "core/FileAccess.h"
#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "settings/IniFile.h"
#include "settings/tRecentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace qdx {

QString RemovableDrive::displayText() const
{
    // Integer division rounds down: 1,572,864 bytes show as 1 MB.
    const QString free = QStringLiteral("%1 MB free").arg(bytesFree / (1024 * 1024));
    // All parts go in with a single arg call, so a volume label that contains %1 is not filled in
    // itself.
    return label.isEmpty() ? QStringLiteral("%1, %2").arg(root, free)
                           : QStringLiteral("%1 (%2), %3").arg(label, root, free);
}

QList<RemovableDrive> ListRemovableDrives()
{
    QList<RemovableDrive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A write-protected volume is left out, since nothing could be copied to it.
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly()) continue;
        if (!IsOnRemovableDrive(volume.rootPath())) continue;
        drives.append({volume.rootPath(), volume.name(), volume.bytesAvailable()});
    }
    std::sort(drives.begin(), drives.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.root < b.root; });
    return drives;
}

QString ModifiedText(const QDateTime& time)
{
    // Zero-padded fields from year down to second make text order the same as time order: 09:05:00
    // sorts before 10:00:00. EvaluateRows compares these strings directly, so the format must keep
    // this property.
    return time.toLocalTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

QList<CardFileEntry> ListCardFiles(const QString& folder)
{
    QList<CardFileEntry> files;
    if (folder.isEmpty()) return files;
    const QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // The suffix is lowered first, so CARDS.QDX is listed as well.
        if (fi.suffix().toLower() != QLatin1String("qdx")) continue;
        files.append({fi.fileName(), ModifiedText(fi.lastModified())});
    }
    return files;
}

QList<tSynchRow> BuildSynchList(const QList<CardFileEntry>& computer, const QList<CardFileEntry>& drive,
                                SynchAction action, bool olderOnly)
{
    QList<tSynchRow> rows;
    // The empty third value is the direction, which EvaluateRows fills in below; it also
    // overwrites the tick.
    for (const CardFileEntry& f : computer) rows.append({f.name, f.modified, {}, NotFoundText, true});
    for (const CardFileEntry& f : drive) {
        bool found = false;
        for (tSynchRow& row : rows) {
            // Names are compared exactly, so files differing only in letter case get a row each.
            // CopyFile later refuses the one that would clash.
            if (row.File != f.name) continue;
            row.Drive = f.modified;
            found = true;
        }
        if (!found) rows.append({f.name, NotFoundText, {}, f.modified, true});
    }
    EvaluateRows(rows, action, olderOnly);
    return rows;
}

// Works on the finished rows alone, so it can run again when the action or olderOnly changes,
// without reading the folders. Each case sets both To and Checked, so ticks changed in between are
// lost.
void EvaluateRows(QList<tSynchRow>& rows, SynchAction action, bool olderOnly)
{
    for (tSynchRow& row : rows) {
        const QString& c = row.Computer;
        const QString& u = row.Drive;
        const bool onComputer = c != NotFoundText;
        const bool onDrive = u != NotFoundText;
        switch (action) {
        case SynchAction::Synchronize:
            // Equal times go to the drive. A missing side takes part in this comparison with
            // NotFoundText, so the direction of a one-sided row depends on how that text sorts
            // against a date.
            row.To = c < u ? ToComputer : ToDrive;
            // With olderOnly, a file present on just one side is left unticked.
            row.Checked = !olderOnly || (onComputer && onDrive);
            break;
        case SynchAction::CopyToDrive:
            row.To = onComputer ? ToDrive : QString();
            // With olderOnly, a file is ticked when the drive has it and the computer's is newer;
            // equal times leave it unticked. onDrive is tested first so that NotFoundText is never
            // taken for a time.
            row.Checked = onComputer && (!olderOnly || (onDrive && c > u));
            break;
        case SynchAction::RestoreToComputer:
            row.To = onDrive ? ToComputer : QString();
            row.Checked = onDrive && (!olderOnly || (onComputer && c < u));
            break;
        }
    }
}

FlashEnvironment FlashEnvironment::System()
{
    FlashEnvironment env;
    env.driveRoot = [](const QString& folder) {
        // The folder may not exist yet: its nearest existing parent tells the file system.
        QFileInfo fi(folder);
        while (!fi.exists() && fi.absolutePath() != fi.absoluteFilePath()) fi = QFileInfo(fi.absolutePath());
        // For /media/stick/Cards/New, where only /media/stick exists, the walk ends at
        // /media/stick. It also stops at the file system root, whose parent is itself.
        return QStorageInfo(fi.absoluteFilePath()).rootPath();
    };
    // An invalid volume gives -1, which CopyFile takes as too little space.
    env.bytesFree = [](const QString& folder) { return QStorageInfo(folder).bytesAvailable(); };
    env.askReplaceNewer = [](const QString& question) { return AskConfirm(question); };
    return env;
}

namespace {

QString Slash(const QString& folder) { return folder.endsWith(u'/') ? folder : QString(folder + u'/'); }

// Another entry of the folder whose name differs from name only in letter case: on the FAT
// file systems of most drives both would be one file.
QString CaseClash(const QString& folder, const QString& name)
{
    // The exact name is no clash, because that file is the one to be replaced.
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry != name && entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return QString();
}

}  // namespace

// The checks run from cheap to final, and nothing is written until all have passed. The returned
// reason is worded to follow "not copied, " in the log.
QString FlashCopier::CopyFile(const QString& source, const QString& folder, const QString& name)
{
    const QFileInfo src(source);
    if (!src.isFile()) return QStringLiteral("the file is not there");
    const QString target = Slash(folder) + name;
    const QFileInfo dst(target);
    if (dst.exists() && !dst.isFile()) return QStringLiteral("a folder of that name is in the way");
    const QString clash = CaseClash(folder, name);
    if (!clash.isEmpty()) return QStringLiteral("\"%1\" is there already").arg(clash);
    // Both paths lead to the same file, perhaps through a link, so there is nothing to copy and
    // this counts as success.
    if (dst.exists() && QFileInfo(target).canonicalFilePath() == src.canonicalFilePath()) return QString();

    // Whole seconds: file systems differ in how finely they keep the time.
    const qint64 srcTime = src.lastModified().toSecsSinceEpoch();
    // Equal seconds raise no question, and the file is simply copied again.
    if (dst.exists() && dst.lastModified().toSecsSinceEpoch() > srcTime) {
        const QString question =
            QStringLiteral("\"%1\" in %2 is newer than the one in %3.\r\nReplace it with the older file?")
                .arg(name, QDir::toNativeSeparators(folder), QDir::toNativeSeparators(src.absolutePath()));
        // Without a way to ask, the newer file is kept.
        if (!m_env.askReplaceNewer || !m_env.askReplaceNewer(question))
            return QStringLiteral("the file there is newer and was kept");
    }
    // The new copy is written beside the old one before it replaces it.
    if (m_env.bytesFree && m_env.bytesFree(folder) < src.size() + 4096) return QStringLiteral("not enough free space");

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    SafeFile out(target);
    // Read-only sources (the program's own resources) still give a copy the next run may replace.
    out.setPermissions(src.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    if (IoResult r = out.open(); !r) return r.message;
    QByteArray chunk;
    while (!(chunk = in.read(64 * 1024)).isEmpty()) {
        if (out.device()->write(chunk) != chunk.size()) return WriteFailure(*out.device()).message;
    }
    // read() returns an empty chunk at the end of the file and on an error alike. The error has to
    // be asked for before commit(), or a truncated copy would replace the target.
    if (in.error() != QFileDevice::NoError) return in.errorString();
    if (IoResult r = out.commit(); !r) return r.message;

    // The copy takes over the source's time once it is in place. Otherwise it would carry the time
    // of copying and look newer in the next comparison. If the time cannot be set, the copy still
    // counts as done.
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite)) copied.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    return QString();
}

// Copies a folder with its subfolders and returns true only if everything went well. The reasons
// given by CopyFile are dropped here, so the caller learns only that something is lacking.
bool FlashCopier::CopyFolder(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isDir()) return false;
    if (!QDir().mkpath(destination)) return false;
    bool ok = true;
    const QDir dir(source);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // Following links could lead outside the folder or round in a circle.
        if (fi.isSymLink()) continue;
        // The call stands before "&& ok" so that the remaining entries are still copied after a
        // failure.
        if (fi.isDir()) ok = CopyFolder(fi.filePath(), Slash(destination) + fi.fileName()) && ok;
        else ok = CopyFile(fi.filePath(), destination, fi.fileName()).isEmpty() && ok;
    }
    return ok;
}

QByteArray FlashCopier::AutorunText(const QString& driveRoot, const QString& driveFolder,
                                    const QString& programFileName, const QString& iconFileName)
{
    // With root /media/stick and folder /media/stick/Cards, the entries start with Cards/. When
    // the folder is the root itself, relativeFilePath gives ".", and the names stand alone.
    QString relative = QDir(driveRoot).relativeFilePath(QDir::cleanPath(driveFolder));
    if (relative == QLatin1String(".")) relative.clear();
    if (!relative.isEmpty()) relative += u'/';
    const QString text = QStringLiteral("[autorun]\r\nOPEN=") + relative + programFileName +
                         QStringLiteral("\r\nICON=") + relative + iconFileName + QStringLiteral("\r\n");
    return text.toUtf8();
}

void FlashCopier::Line(const QString& text)
{
    if (onLine) onLine(text);
}

void FlashCopier::CopyLogged(const QString& name, const QString& from, const QString& to)
{
    const QString why = CopyFile(Slash(from) + name, to, name);
    QString line = QStringLiteral("copy ") + name + QStringLiteral(" from ") + from + QStringLiteral(" to ") + to;
    if (!why.isEmpty()) line += QStringLiteral(": not copied, ") + why;
    Line(line);
}

void FlashCopier::CopySettings(const FlashCopyRequest& r)
{
    const QString target = Slash(r.driveFolder) + QStringLiteral("Quiddex Settings.ini");
    // Settings already on the drive stay untouched unless an update was asked for.
    if (!r.updateSettings && QFileInfo::exists(target)) return;
    // The settings were written a moment ago: no question about which copy is newer. A
    // computer without a settings file yet still gives the drive one that points at it.
    const QFileInfo src(r.settingsFile);
    const bool copied = src.isFile();
    QString line = QStringLiteral("created ") + target;
    if (copied)
        line = QStringLiteral("copy ") + src.fileName() + QStringLiteral(" from ") + src.path() +
               QStringLiteral(" to ") + r.driveFolder;
    IniFile ini;
    if (copied && !ini.load(src.filePath())) {
        Line(line + QStringLiteral(": not copied, ") + ini.errorString());
        return;
    }
    // The copied settings still name the computer's folder, so the default location is turned to
    // the drive before saving.
    ini.writeString(QStringLiteral("General"), QStringLiteral("e_DefaultLocation__Text"), r.driveFolder);
    // On a first copy the recent files are removed, as their paths belong to the computer.
    if (!r.updateSettings) ini.eraseSection(tRecentFiles::Section);
    // Measured after the edits, so the size is that of the text to be saved.
    const bool roomy = !m_env.bytesFree || m_env.bytesFree(r.driveFolder) >= ini.toBytes().size() + 4096;
    if (!roomy) line += QStringLiteral(": not copied, not enough free space");
    else if (!ini.save(target)) line += QStringLiteral(": not copied, ") + ini.errorString();
    Line(line);
}

void FlashCopier::Run(const FlashCopyRequest& r)
{
    // mkdir makes one level only, so the parent must exist. A failure is logged and the run goes
    // on.
    if (!QFileInfo(r.driveFolder).isDir() && !QDir().mkdir(r.driveFolder))
        Line(QStringLiteral("cannot create the folder ") + r.driveFolder);

    for (const tSynchRow& row : r.rows) {
        if (!row.Checked) continue;
        // A ticked row without a direction is passed over.
        if (row.To == ToDrive) CopyLogged(row.File, r.computerFolder, r.driveFolder);
        else if (row.To == ToComputer) CopyLogged(row.File, r.driveFolder, r.computerFolder);
    }
    // Restoring brings back card files only; everything below writes to the drive.
    if (r.action == SynchAction::RestoreToComputer) return;

    for (const FlashCopyRequest::Item& item : r.programItems) {
        const QFileInfo src(item.source);
        QString line = QStringLiteral("copy ") + item.name + QStringLiteral(" from ") + src.path() +
                       QStringLiteral(" to ") + r.driveFolder;
        if (src.isDir()) {
            if (!CopyFolder(item.source, Slash(r.driveFolder) + item.name)) line += QStringLiteral(": not all copied");
        } else if (const QString why = CopyFile(item.source, r.driveFolder, item.name); !why.isEmpty()) {
            line += QStringLiteral(": not copied, ") + why;
        }
        Line(line);
    }
    // The marker that starts the copied program in portable mode wherever the drive is mounted.
    const QString marker = Slash(r.driveFolder) + QStringLiteral("portable");
    // The marker is an empty file whose presence is what counts, so an existing one is left alone.
    if (!QFileInfo::exists(marker) && !WriteFileSafely(marker, QByteArray()))
        Line(QStringLiteral("cannot create ") + marker);

    CopySettings(r);

    if (r.updateDictionaries) {
        // The last part of the path becomes the folder name on the drive. The path must have no
        // slash at its end, or that name would be empty and the dictionaries would land directly
        // in the drive folder.
        const QString target = Slash(r.driveFolder) + QFileInfo(r.dictionariesFolder).fileName();
        if (CopyFolder(r.dictionariesFolder, target))
            Line(QStringLiteral("copy dictionaries from ") + r.dictionariesFolder + QStringLiteral(" to ") +
                 r.driveFolder);
    }

    if (r.createAutorun) {
        const QString root = m_env.driveRoot ? m_env.driveRoot(r.driveFolder) : QString();
        const QString path = Slash(root) + QStringLiteral("AUTORUN.INF");
        const QByteArray text = AutorunText(root, r.driveFolder, r.programFileName, r.iconFileName);
        // An empty root turns path into /AUTORUN.INF, so root is tested before writing; otherwise
        // the file would go to the computer's own root folder.
        if (!root.isEmpty() && WriteFileSafely(path, text)) Line(QStringLiteral("created ") + path);
        else Line(QStringLiteral("cannot create ") + path);
    }
}

}  // namespace qdx
