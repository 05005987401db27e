#pragma once

// The file-level workflow of the main window: which card file is open and under what name,
// its modified flag, and the commands that create, open, save, protect and inspect it, with
// the question about unsaved changes, one window per file, the access test, backups, the held
// file, the recently-used lists and autosave.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QTimer;
class QWidget;

namespace qdx {

class SingleInstance;
class tCardFile;
class tOptions;

enum class tStatus { st_Idle, st_Saving, st_Opening };

class FileWorkflow : public QObject {
    Q_OBJECT
public:
    static inline const QString Untitled = QStringLiteral("Untitled");
    static inline const QString OpenFilter = QStringLiteral(
        "qdx file (*.qdx *.qdxx);;compressed qdx file (*.qdx);;uncompressed qdx file (*.qdxx);;"
        "any file (*)");
    static inline const QString SaveFilter = QStringLiteral(
        "qdx file (*.qdx);;uncompressed qdx file (*.qdxx);;any file (*)");

    // Connects the file commands of the window (looked up by name).
    FileWorkflow(QWidget* window, tCardFile& file, tOptions& options);
    ~FileWorkflow() override;

    // ---- state of the open file
    const QString& FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    void SetModified(bool on);
    tStatus Status() const { return m_status; }
    bool Saving() const { return m_saving; }
    QString MakeFormCaption(const QString& fileName) const;
    static bool IsSampleFile(const QString& fileName);
    // The folder the open and save dialogs start in.
    void setDialogFolder(const QString& folder) { m_dialogFolder = folder; }
    const QString& DialogFolder() const { return m_dialogFolder; }

    // ---- operations
    bool CheckDirty();
    bool OpenFile(const QString& fileName);
    bool SaveFile(const QString& fileName);
    bool CheckAlreadyOpened(const QString& fileName);
    bool CheckFileLocked(const QString& fileName);
    // False (with the reason) when the backup was wanted and could not be written.
    bool CreateBackupFile(const QString& fileName, QString* error = nullptr) const;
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
    void OpenSampleFile();

    QTimer* AutoSaveTimer() const { return m_autoSave; }
    void SetAutoSave(bool on, int minutes);
    SingleInstance& Instance() const { return *m_instance; }

    // Steps that other areas of the window take part in; unset ones are skipped.
    struct Hooks {
        std::function<void()> RearrangeGroups;    // group elements into tab order
        std::function<void()> UpdateCurrentCard;  // editor body back into its card
        std::function<void()> BookmarksToXML;
        std::function<void()> BookmarksFromXML;
        std::function<QString()> CurrentCardUID;
        // Copies the cards of a file that cannot be opened into the new untitled file.
        std::function<void(const QString&)> ImportCards;
        // Reads a file of versions 1 to 3 into the open card file.
        std::function<bool(const QString&, int)> OpenOldVersion;
        // Empties the card list and frees every card before the file is emptied.
        std::function<void()> DeleteAllCards;
    } hooks;

    // Ends this copy of the program when another window took over the file.
    std::function<void()> EndInstance;

Q_SIGNALS:
    void fileNameChanged();
    void fileOpened();
    void fileEmptied();
    void openFailed();
    void modifiedChanged(bool modified);
    void recentFilesChanged();
    void focusFilterRequested();
    void showWindowRequested();

private:
    bool OpenFileOnce(const QString& fileName, bool* retry);
    void connectAction(const char* name, void (FileWorkflow::*slot)());

    QWidget* m_window;
    tCardFile& m_file;
    tOptions& m_options;
    SingleInstance* m_instance;
    QTimer* m_autoSave;
    QString m_fileName = Untitled;
    QString m_dialogFolder;
    bool m_modified = false;
    bool m_saving = false;
    tStatus m_status = tStatus::st_Idle;
};

}  // namespace qdx
