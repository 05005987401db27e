#pragma once

// The Export command: the export file dialog with its options panel, then the writer of the
// chosen type over the chosen cards (exchange/Export.h); the delimited-text type asks for its
// fields first. Also the card-set context that printing shares.

#include "exchange/JoinCards.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace qdx {

class CardListArea;
class CardPane;
class FileWorkflow;
class OpenCardFile;
class RichDocument;
class WindowDialogs;
class tOptions;

// What the window shows now, for choosing a card set.
CardSetContext CurrentCardSetContext(OpenCardFile& open, CardListArea& list, CardPane& pane);
// Replaces the buffer's content by a copy of the visible editor's selection.
void CopyRVselectionToBuffer(CardPane& pane, RichDocument& buffer);

class ExportArea : public QObject {
    Q_OBJECT
public:
    ExportArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, tOptions& options, CardListArea& list,
               CardPane& pane, FileWorkflow& files);

    void ac_File_ExportExecute();
    // Writes the cards of choice to path as the type of the 0-based filter index; false when
    // the write failed (the user has been told why) or was cancelled.
    bool Export(const QString& path, int filterIndex);
    // File > Export to Markdown Folder: the folder dialog, then one file per card of the set
    // chosen under a progress window with Cancel.
    void ExportFolderCommand();
    // Writes the cards of the choice (0 to 3) into folder; false when it failed or was
    // cancelled (the user has been told).
    bool ExportFolder(const QString& folder, int choice);

Q_SIGNALS:
    void helpTopicRequested(const QString& topic);

private:
    QWidget& m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    tOptions& m_options;
    CardListArea& m_list;
    CardPane& m_pane;
    FileWorkflow& m_files;
};

}  // namespace qdx
