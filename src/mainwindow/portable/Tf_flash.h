#pragma once

// The portable-drive wizard: choose the drive folder and the computer's card-file folder,
// check which card files go which way, then copy them with the program, its settings and
// dictionaries. The rules are in tools/FlashSync; this is their window.

#include "tools/FlashSync.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QTreeWidget;

namespace qdx {

// What the wizard needs from the rest of the program.
struct FlashSetup {
    QString defaultLocation;    // the saved default card-file folder
    QString defaultCardFolder;  // used when that does not exist
    QString settingsFile;
    QString dictionariesFolder;
    QList<FlashCopyRequest::Item> programItems;
    QString programFileName;
    QString iconFileName;
    QString treeRoot = QStringLiteral("/");  // where the folder trees start
    std::function<QList<RemovableDrive>()> drives = ListRemovableDrives;
    FlashEnvironment env = FlashEnvironment::System();
};

class Tf_flash : public QDialog {
    Q_OBJECT
public:
    enum Page { pg_start, pg_USBfolder, pg_CompFolder, pg_Synch, pg_finish };

    explicit Tf_flash(FlashSetup setup, QWidget* parent = nullptr);

    int currentPage() const;
    void Next();
    void Back();

    // The synchronisation list as it stands, with the user's check marks.
    const QList<tSynchRow>& Rows() const { return m_rows; }
    QString Description() const;

    static QString PageDescription(int page);

private:
    QWidget* MakeStartPage();
    QWidget* MakeFolderPage(const QString& name, const QString& heading, QTreeView*& tree, QLineEdit*& edit,
                            QTreeWidget*& files);
    QWidget* MakeSynchPage();
    QWidget* MakeFinishPage();
    void ShowPage(int page);
    void UpdateButtons();
    void FollowEdit(QTreeView* tree, QLineEdit* edit, QTreeWidget* files);
    void SelectRemovableDrive();
    void BuildSynchList();
    void EvaluateRows();
    void FillSynchList();
    void Copy();

    FlashSetup m_setup;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QFileSystemModel* m_folders = nullptr;
    QListWidget* m_drives = nullptr;
    QTreeView* m_usbTree = nullptr;
    QLineEdit* m_usbFolder = nullptr;
    QTreeWidget* m_usbFiles = nullptr;
    QTreeView* m_compTree = nullptr;
    QLineEdit* m_compFolder = nullptr;
    QTreeWidget* m_compFiles = nullptr;
    QTreeWidget* m_synch = nullptr;
    QComboBox* m_action = nullptr;
    QCheckBox* m_olderOnly = nullptr;
    QCheckBox* m_updateIni = nullptr;
    QCheckBox* m_autorun = nullptr;
    QCheckBox* m_updateDict = nullptr;
    QPlainTextEdit* m_console = nullptr;
    QList<tSynchRow> m_rows;
    QList<RemovableDrive> m_driveList;
    bool m_filling = false;
};

}  // namespace qdx
