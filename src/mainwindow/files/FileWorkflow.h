#pragma once

// The file-level workflow of the main window: which card file is open and under what name,
// its modified flag, and the commands that create, open, save, protect and inspect it, with
// the question about unsaved changes, one window per file, the access test, backups, the held
// file, the recently-used lists and autosave.

#include "core/FileAccess.h"
#include "core/IoResult.h"
#include "mainwindow/files/OpenCardFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QTimer;
class QWidget;

namespace qdx {

class SingleInstance;
class tCardFile;
class tOptions;

enum class tStatus { st_Idle, st_Saving, st_Opening };

// Wait: the call returns once the file is written. Background: the cards are taken on the
// window's thread and the file is compressed, encrypted and written on another; the window
// goes on meanwhile.
enum class SaveMode { Wait, Background };

class FileWorkflow : public QObject {
    Q_OBJECT
public:
    static inline const QString& Untitled = OpenCardFile::Untitled;
    static inline const QString OpenFilter = QStringLiteral(
        "qdx file (*.qdx *.qdxx);;compressed qdx file (*.qdx);;uncompressed qdx file (*.qdxx);;"
        "any file (*)");
    static inline const QString SaveFilter =
        QStringLiteral("qdx file (*.qdx);;uncompressed qdx file (*.qdxx);;any file (*)");

    // Connects the file commands of the window (looked up by name).
    FileWorkflow(QWidget& window, OpenCardFile& open, tOptions& options);
    ~FileWorkflow() override;

    // ---- state of the open file
    const QString& FileName() const;
    bool Modified() const;
    void SetModified(bool on);
    tStatus Status() const { return m_status; }
    bool Saving() const { return m_saving; }
    // A save is being written in the background.
    bool SaveRunning() const { return m_job != nullptr; }
    QString MakeFormCaption(const QString& fileName) const;
    static bool IsSampleFile(const QString& fileName);
    // The folder the open and save dialogs start in.
    void setDialogFolder(const QString& folder) { m_dialogFolder = folder; }
    // Where the open, save and import dialogs start: the current file's folder, else the
    // default card-file folder (made when missing).
    QString DialogFolder() const;

    // ---- operations
    bool CheckDirty();
    bool OpenFile(const QString& fileName);
    // False when the save failed (the reason was shown) or was declined; in the background,
    // true once it started.
    bool SaveFile(const QString& fileName, SaveMode mode = SaveMode::Wait);
    // Saves under the file's name, or asks for one as Save As does.
    bool Save(SaveMode mode);
    bool SaveAs();
    // Waits for a save running in the background, with the progress window; false when it
    // failed, or when called again while already waiting.
    bool WaitForSave();
    // Reads the open file again after another part of the program replaced it on disk (a
    // synchronisation), trying the password it was opened with before asking. False, the
    // cards left as they were, when it does not read.
    bool ReloadFromDisk();
    // The file on disk was replaced by one that the cards in the window now include (they
    // were merged with it): saving is no longer a change made behind the window's back.
    void AcceptFileOnDisk();
    bool CheckAlreadyOpened(const QString& fileName);
    bool CheckFileLocked(const QString& fileName);
    static QString BackupFileName(const QString& fileName, const QString& backupFolder);
    void RefreshMRUList();

    // ---- commands
    // True when a new file was started.
    bool NewFile();
    void NewFileCommand();
    void OpenCommand();
    void SaveCommand();
    void SaveAsCommand();
    void ProtectCommand();
    void PropertiesCommand();
    void ConvertToUnicodeCommand();
    void OpenRecent(int index);
    void DeleteRecent(int index);

    QTimer* AutoSaveTimer() const { return m_autoSave; }
    void SetAutoSave(bool on, int minutes);
    SingleInstance& Instance() const { return *m_instance; }

    // Ends this copy of the program when another window took over the file.
    std::function<void()> EndInstance;

Q_SIGNALS:
    // A file was read (after the open card file announced that its cards were replaced).
    void fileOpened();
    void openFailed();
    // A save is starting: the file's elements follow the window's order (group tabs).
    void aboutToSave();
    // The backup is made and the cards are about to be written: pending edits and the
    // window's own state (bookmarks, current card) go into the file now.
    void writingCards();
    // The cards of a file that cannot be opened are wanted in the new untitled file.
    void copyCardsRequested(const QString& fileName);
    void recentFilesChanged();
    // A save goes on in the background; it ended (ok: the file was written).
    void saveStarted();
    void saveFinished(bool ok);
    void focusFilterRequested();
    void showWindowRequested();

private:
    bool OpenFileOnce(const QString& fileName, bool* retry);
    void connectAction(const char* name, void (FileWorkflow::*slot)());
    struct SaveJob;
    bool FinishSave();

    QWidget* m_window;
    OpenCardFile& m_open;
    tCardFile& m_file;
    tOptions& m_options;
    SingleInstance* m_instance;
    QTimer* m_autoSave;
    QString m_dialogFolder;
    DiskStamp m_disk;        // what the file on disk was when we last read or wrote it
    QString m_diskPassword;  // what the file on disk was opened or saved with, for its backup
    bool m_saving = false;
    tStatus m_status = tStatus::st_Idle;
    std::unique_ptr<SaveJob> m_job;  // the save being written in the background
    bool m_waiting = false;
};

}  // namespace qdx
