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

class Tf_Main;
class tCardFile;

class ImportArea : public QObject {
    Q_OBJECT
public:
    // Connects ac_File_Import and ac_Card_Paste and the file workflow's copy of a locked file.
    ImportArea(Tf_Main& window, tCardFile& file);
    ~ImportArea() override;

    // Merges the cards and groups of the file at path; fileType is the import dialog's filter
    // index (1: by the extension, 2: the program's own card files, 3: a card-file XML
    // document). A path that is no file does nothing.
    void Import(const QString& path, int fileType);
    void ImportCommand();
    void PasteCommand();
    // Selects exactly the list rows whose cards are marked and takes every mark away.
    // False when no row was marked.
    bool SelectMarkedCards();
    // Paste is offered exactly while the shared clipboard file exists.
    void UpdatePasteAction();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Tf_Main& m_window;
    tCardFile& m_file;
    bool m_importing = false;
};

}  // namespace qdx
