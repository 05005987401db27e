#pragma once

// The dialogs the window's areas ask, behind one interface: each takes what the dialog shows
// and returns what the user chose (nullopt on Cancel). The window program shows the real
// dialogs (QtDialogs); tests install scripted answers.

#include "exchange/CsvExport.h"
#include "exchange/ImportMerge.h"
#include "mainwindow/commands/BatchRename.h"
#include "mainwindow/commands/Tdlg_Card_Properties.h"
#include "mainwindow/commands/Tf_Duplicate.h"
#include "mainwindow/groups/Tdlg_Group_Properties.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"
#include "richtext/TableEditing.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextDocument;

namespace qdx {

class TCard;

// The export file dialog: its filters and where it starts, and the stored page-break option.
struct ExportDialogSetup {
    QString folder;
    QStringList filters;
    bool pageBreaks = false;
};
// The file, the type (0-based filter index) and the panel's choices.
struct ExportDialogResult {
    QString path;
    int filterIndex = 0;
    int cards = 0;
    bool listOnly = false;
    bool pageBreaks = false;
};

// The Markdown folder dialog: importing or exporting, the folder it proposes, and what its Help
// button and F1 open.
struct FolderDialogSetup {
    bool exporting = false;
    QString folder;
    std::function<void()> help;
};
// The folder, and for an export the card set (the export dialog's choices 0 to 3).
struct FolderDialogResult {
    QString folder;
    int cards = 0;
};
// Told how far the work is; false once Cancel was chosen.
using ProgressReport = std::function<bool(int done, int total)>;

struct HyperlinkValues {
    QString text;
    QString target;
};

struct TableSize {
    int rows = 2;
    int columns = 2;
};

struct FindValues {
    QString text;
    QString replacement;
    bool matchCase = false;
    bool wholeWords = false;
};

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // ---- card commands
    virtual std::optional<DuplicateRequest> duplicateCard(const QString& currentTitle, int selectedRows) = 0;
    virtual std::optional<BatchRenameOptions> renameCards() = 0;
    virtual std::optional<CardPropertiesValues> cardProperties(const TCard& card, int selectedRows) = 0;
    // The read-only warning; returns the state of its "Do not show this warning again" box.
    virtual bool lockWarning(const QString& text) = 0;

    // ---- groups and import
    virtual std::optional<GroupPropertiesResult> groupProperties(const GroupPropertiesSetup& setup) = 0;
    // The Duplicated cards question for one import (its settings last for that import only).
    virtual DuplicateAsker duplicatesAsker() = 0;
    // The "Import text file" wizard over the lines of a delimited-text file.
    virtual TxtWizard textImportWizard() = 0;

    // ---- the editor
    virtual std::optional<QFont> font(const QFont& current) = 0;
    virtual std::optional<QColor> color(const QColor& current) = 0;
    // page: the tab the paragraph dialog opens on (0: indents and spacing, 1: borders).
    virtual std::optional<ParaStyle> paragraph(const ParaStyle& current, int page) = 0;
    virtual std::optional<QString> symbol() = 0;
    virtual std::optional<HyperlinkValues> hyperlink(const HyperlinkValues& current) = 0;
    // The index into kinds of the format to paste.
    virtual std::optional<int> pasteFormat(const QStringList& kinds) = 0;
    virtual std::optional<FindValues> find(const FindValues& current, bool replace) = 0;
    virtual std::optional<Background> background(const Background& current) = 0;

    // ---- tables
    virtual std::optional<TableSize> insertTable() = 0;
    virtual std::optional<TableProperties> tableProperties(const TableProperties& current) = 0;

    // ---- export and printing
    virtual std::optional<ExportDialogResult> exportFile(const ExportDialogSetup& setup) = 0;
    // "Export to delimited file" over the cards to be written; the options chosen on OK.
    virtual std::optional<CsvOptions> exportCsv(const QList<TCard*>& cards, const CsvOptions& initial) = 0;
    // The print preview (with its own print and page-setup buttons) or the print dialog for a
    // document; the layout takes what the user changed there. False when nothing was printed.
    virtual bool printDocument(QTextDocument* document, QPageLayout& layout, bool preview) = 0;
    virtual std::optional<QPageLayout> pageSetup(const QPageLayout& current) = 0;

    // ---- Markdown folders
    virtual std::optional<FolderDialogResult> markdownFolder(const FolderDialogSetup& setup) = 0;
    // Runs work under a progress window with Cancel; work tells its progress to the report it
    // is given.
    virtual void withProgress(const QString& caption, const std::function<void(const ProgressReport&)>& work) = 0;
};

}  // namespace qdx
