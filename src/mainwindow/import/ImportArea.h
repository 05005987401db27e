#pragma once

// Bringing cards into the open file: the Import command with its file dialog, pasting cards
// from the shared clipboard file, and copying the cards of a file that cannot be opened into
// the new untitled file. All three run Import: the file is read into a scratch card file by
// the loader of its type, then merged (exchange/ImportMerge.h) under the duplicate policy the
// user picks in the Duplicated cards dialog.

#include "exchange/ImportMerge.h"

#include <QObject>
#include <QString>

namespace qdx {

class CardListArea;
class CardPane;
class FileWorkflow;
class GroupTabArea;
class OpenCardFile;
class WindowDialogs;
class TCard;
class tCardFile;

// What an import did with the cards it read.
struct ImportCounts {
    int imported = 0;   // came in, renamed ones included
    int skipped = 0;    // duplicates left out
    int renamed = 0;    // duplicates that came in under a new title
    int replaced = 0;   // of the imported: took the place of a card of the file
    int titlesCut = 0;  // titles cut to the title rule's length
};

// The message that ends an import, for the file of that name.
QString ImportSummary(const QString& fileName, const ImportCounts& counts);

class ImportArea : public QObject {
    Q_OBJECT
public:
    // Connects ac_File_Import and ac_Card_Paste (looked up on window by name); clipboardFile
    // is where other copies leave cards to paste.
    ImportArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list, CardPane& pane,
               GroupTabArea& groups, FileWorkflow& files, const QString& clipboardFile);
    ~ImportArea() override;

    // Merges the cards and groups of the file at path, read as fileType says (ByExtension: as
    // its extension says). A path that is no file does nothing. False when nothing was merged
    // (the loader has said why); else LastCounts() tells what came in.
    bool Import(const QString& path, ImportType fileType);
    const ImportCounts& LastCounts() const { return m_counts; }
    // The cards of a file that cannot be opened, copied into the new untitled file.
    void CopyCardsOf(const QString& fileName) { Import(fileName, ImportType::CardFile); }
    // Merges cards read elsewhere (the import of other note programs' files) as Import does.
    bool MergeCards(tCardFile& scratch);
    void ImportCommand();
    // File > Import Folder: the folder dialog, then ImportFolder.
    void ImportFolderCommand();
    // Reads a folder of Markdown notes under a progress window with Cancel and merges them;
    // false when nothing was merged (cancelled, or the user has been told why).
    bool ImportFolder(const QString& folder);
    void PasteCommand();
    // Selects exactly the list rows whose cards are marked and takes every mark away.
    // False when no row was marked.
    bool SelectMarkedCards();
    // Paste is offered exactly while the clipboard holds cards: the shared file, or cards of a
    // protected file that stay in this process.
    void UpdatePasteAction();

Q_SIGNALS:
    // Cards were merged in: the window shows that a file is open.
    void cardsImported();
    void helpTopicRequested(const QString& topic);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Merges the cards read into the open file; the caller holds m_importing.
    bool Merge(tCardFile& scratch);
    const TCard* FirstCardTitled(const QString& title) const;

    QWidget& m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    tCardFile& m_file;
    CardListArea& m_list;
    CardPane& m_pane;
    GroupTabArea& m_groups;
    FileWorkflow& m_files;
    QString m_clipboardFile;
    bool m_importing = false;
    ImportCounts m_counts;
};

}  // namespace qdx
