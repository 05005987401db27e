/*
 * Declares the WindowDialogs implementation that asks the user through Qt dialogs and waits for
 * the answer. Tf_Main creates one for itself when it is given no other WindowDialogs, and its
 * areas see only the base class. Methods that return an optional leave it empty on cancel, while
 * the bool results have meanings of their own.
 */
#pragma once

// The window's dialogs as the user sees them: each call shows the real dialog, modal over the
// window.

#include "mainwindow/dialogs/WindowDialogs.h"

#include <QPointer>

class QWidget;

namespace qdx {

class QtDialogs : public WindowDialogs {
public:
    explicit QtDialogs(QWidget* window) : m_window(window) {}

    std::optional<DuplicateRequest> duplicateCard(const QString& currentTitle, int selectedRows) override;
    std::optional<BatchRenameOptions> renameCards() override;
    std::optional<CardPropertiesValues> cardProperties(const TCard& card, int selectedRows) override;
    bool lockWarning(const QString& text) override;

    std::optional<GroupPropertiesResult> groupProperties(const GroupPropertiesSetup& setup) override;
    DuplicateAsker duplicatesAsker() override;
    // Hands back a callable; the wizard appears when that is called, not here.
    TxtWizard textImportWizard() override;

    std::optional<QFont> font(const QFont& current) override;
    std::optional<QColor> color(const QColor& current) override;
    std::optional<ParaStyle> paragraph(const ParaStyle& current, int page) override;
    std::optional<QString> symbol() override;
    std::optional<TableSize> insertTable() override;
    std::optional<TableProperties> tableProperties(const TableProperties& current) override;
    std::optional<HyperlinkValues> hyperlink(const HyperlinkValues& current) override;
    // Gives the index of the chosen entry in kinds.
    std::optional<int> pasteFormat(const QStringList& kinds) override;
    std::optional<FindValues> find(const FindValues& current, bool replace) override;
    std::optional<Background> background(const Background& current) override;

    std::optional<ExportDialogResult> exportFile(const ExportDialogSetup& setup) override;
    std::optional<CsvOptions> exportCsv(const QList<TCard*>& cards, const CsvOptions& initial) override;
    // layout is read at the start and overwritten at the end, also when printing was cancelled.
    bool printDocument(QTextDocument* document, QPageLayout& layout, bool preview) override;
    std::optional<QPageLayout> pageSetup(const QPageLayout& current) override;
    std::optional<FolderDialogResult> markdownFolder(const FolderDialogSetup& setup) override;
    void withProgress(const QString& caption, const std::function<void(const ProgressReport&)>& work) override;

private:
    // Not owned. It turns null when the window is destroyed.
    QPointer<QWidget> m_window;
};

}  // namespace qdx
