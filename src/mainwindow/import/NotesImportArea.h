#pragma once

// File > Import from Note Programs: an Evernote export, a folder of Tomboy or Gnote notes or a
// vCard file, read with a progress window that can cancel, then merged as every import is.

#include "exchange/ImportMerge.h"
#include "exchange/NoteImport.h"

#include <QObject>

namespace qdx {

class ImportArea;

class NotesImportArea : public QObject {
    Q_OBJECT
public:
    // Connects ac_File_ImportNotes (looked up on window by name).
    NotesImportArea(QWidget& window, ImportArea& import);

    void ImportNotesCommand();
    // Reads path as kind says and merges what it holds. progress: as the readers take it;
    // empty shows the progress window with its Cancel button. False when nothing was merged
    // (cancelled, or the file could not be read: the user has been told).
    bool ImportNotes(ImportType kind, const QString& path, const ReadProgress& progress = {});

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    QWidget& m_window;
    ImportArea& m_import;
};

}  // namespace qdx
