/*
 * Stands in for the window's dialogs, so that tests run without anyone to click. A test queues
 * replies on the script of a dialog; when the window calls the matching override, the arguments
 * are packed into a request, recorded, and handed to the oldest reply, whose result goes back as
 * the user's choice. Two overrides return a callable instead, and their scripts are played when
 * that is called. Progress windows have no script, only a list of captions and a limit on reports.
 */
#pragma once

// The window's dialogs for tests: each dialog plays the answers queued for it, in order, and
// records what it was asked. A dialog with no answer left fails the test and answers Cancel.

#include "core/CardModel.h"
#include "mainwindow/dialogs/WindowDialogs.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qdx {

// One dialog's script.
template <class Request, class Answer>
class DialogScript {
public:
    using Reply = std::function<Answer(const Request&)>;

    // Only the pointer is kept, so the name has to outlive the script, as a string literal does.
    explicit DialogScript(const char* name) : m_name(name) {}

    // What the dialog was asked, every time it was shown.
    std::vector<Request> requests;

    // Wraps a fixed value as a reply that ignores the request; it serves one showing, so a dialog
    // shown twice needs two answers.
    void answer(Answer a)
    {
        m_replies.push_back([a](const Request&) { return a; });
    }
    // An answer made from what the dialog is asked.
    void answerWith(Reply r) { m_replies.push_back(std::move(r)); }
    bool pending() const { return !m_replies.empty(); }

    // The request is recorded before the queue is looked at, so an unexpected dialog can still be
    // inspected in requests.
    Answer play(const Request& r)
    {
        requests.push_back(r);
        if (m_replies.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << m_name;
            // The default value is what acts as Cancel: nullopt for an optional answer, false for
            // a bool.
            return Answer{};
        }
        // Taken off the queue before it runs, so a reply may itself queue further answers or lead
        // to the same dialog being shown again.
        const Reply reply = std::move(m_replies.front());
        m_replies.pop_front();
        return reply(r);
    }

private:
    const char* m_name;
    std::deque<Reply> m_replies;
};

// The request of dialogs that are told nothing; the size of requests still counts how often they
// were shown.
struct NoRequest {};

// Holds one script per dialog, most of them answering with an optional where nullopt means Cancel.
// The window calls the overrides, while tests use the scripts directly.
class ScriptedDialogs : public WindowDialogs {
public:
    struct DuplicateAsked {
        QString title;
        int rows;
    };
    struct PropertiesAsked {
        CardPropertiesValues shown;  // the card's own values
        // The number of selected rows as the window passed it, beside the values of the one card.
        int rows;
    };
    struct ParagraphAsked {
        ParaStyle current;
        int page;
    };
    struct FindAsked {
        FindValues current;
        bool replace;
    };

    DialogScript<DuplicateAsked, std::optional<DuplicateRequest>> duplicateCards{"Duplicate Card"};
    DialogScript<NoRequest, std::optional<BatchRenameOptions>> batchRename{"Rename Cards"};
    DialogScript<PropertiesAsked, std::optional<CardPropertiesValues>> properties{"Card Properties"};
    // A plain yes or no, so an unanswered warning counts as no.
    DialogScript<QString, bool> lockWarnings{"read-only warning"};
    DialogScript<GroupPropertiesSetup, std::optional<GroupPropertiesResult>> groups{"Group Properties"};
    // Each Duplicated cards question: asked with the settings shown, answered with the ones chosen.
    DialogScript<DuplicateChoice, DuplicateChoice> duplicates{"Duplicated cards"};
    // The text-import wizard: asked with the file's lines and the guessed settings; nullopt is Cancel.
    struct TextImportAsked {
        QStringList lines;
        TxtImportSettings defaults;
    };
    DialogScript<TextImportAsked, std::optional<TxtImportSettings>> textImport{"Import text file"};
    DialogScript<QFont, std::optional<QFont>> fonts{"Font"};
    DialogScript<QColor, std::optional<QColor>> colors{"Color"};
    DialogScript<ParagraphAsked, std::optional<ParaStyle>> paragraphs{"Paragraph"};
    DialogScript<NoRequest, std::optional<QString>> symbols{"Symbol"};
    DialogScript<HyperlinkValues, std::optional<HyperlinkValues>> hyperlinks{"Hyperlink"};
    DialogScript<QStringList, std::optional<int>> pasteFormats{"Paste Special"};
    DialogScript<FindAsked, std::optional<FindValues>> finds{"Find"};
    DialogScript<Background, std::optional<Background>> backgrounds{"Background"};
    DialogScript<ExportDialogSetup, std::optional<ExportDialogResult>> exports{"Export"};
    struct CsvAsked {
        // The pointers are recorded, not the cards, so look at them only while the cards still
        // exist.
        QList<TCard*> cards;
        CsvOptions initial;
    };
    DialogScript<CsvAsked, std::optional<CsvOptions>> csvExports{"Export to delimited file"};
    // What was printed or previewed: the document's text, its pages on the layout, the layout.
    struct PrintAsked {
        QString text;
        int pages = 0;
        QPageLayout layout;
        bool preview = false;
    };
    DialogScript<PrintAsked, bool> prints{"Print"};
    DialogScript<QPageLayout, std::optional<QPageLayout>> pageSetups{"Page Setup"};
    DialogScript<NoRequest, std::optional<TableSize>> insertTables{"Insert Table"};
    // The underscore keeps the script apart from the override of the same name.
    DialogScript<TableProperties, std::optional<TableProperties>> tableProperties_{"Table Properties"};
    DialogScript<FolderDialogSetup, std::optional<FolderDialogResult>> markdownFolders{"Markdown folder"};
    // The progress windows shown, by caption; Cancel is chosen at the report after this many
    // (-1: never).
    QStringList progressCaptions;
    int cancelAfterReports = -1;

    // Whether an answer was queued that no dialog took.
    bool pending() const
    {
        return duplicateCards.pending() || batchRename.pending() || properties.pending() || lockWarnings.pending() ||
               groups.pending() || duplicates.pending() || fonts.pending() || colors.pending() ||
               paragraphs.pending() || symbols.pending() || hyperlinks.pending() || pasteFormats.pending() ||
               finds.pending() || backgrounds.pending() || exports.pending() || csvExports.pending() ||
               prints.pending() || pageSetups.pending() || insertTables.pending() || tableProperties_.pending() ||
               markdownFolders.pending();
    }

    std::optional<DuplicateRequest> duplicateCard(const QString& currentTitle, int selectedRows) override
    {
        return duplicateCards.play({currentTitle, selectedRows});
    }
    std::optional<BatchRenameOptions> renameCards() override { return batchRename.play({}); }
    std::optional<CardPropertiesValues> cardProperties(const TCard& card, int selectedRows) override
    {
        // The card's values are copied at the time of asking, so later changes to the card do not
        // alter the record.
        return properties.play({{card.Title(), card.CreatedAt(), card.ModifiedAt(), card.Locked()}, selectedRows});
    }
    bool lockWarning(const QString& text) override { return lockWarnings.play(text); }
    std::optional<GroupPropertiesResult> groupProperties(const GroupPropertiesSetup& setup) override
    {
        return groups.play(setup);
    }
    TxtWizard textImportWizard() override
    {
        // The callable holds a pointer to this object and must not be used after it is gone.
        return [this](const QString& text, TxtImportSettings& settings) {
            // The lines are split with the proposed settings, before any answer is known, so the
            // record shows what the wizard would open with.
            const std::optional<TxtImportSettings> chosen = textImport.play({TxtRecords(text, settings), settings});
            // On Cancel the caller's settings stay untouched and the false below reports it.
            if (chosen) settings = *chosen;
            return chosen.has_value();
        };
    }
    DuplicateAsker duplicatesAsker() override
    {
        // Like the import wizard, this refers back to the object and must not outlive it.
        return [this](DuplicateChoice& choice) {
            // Unanswered, the settings stay as shown (the dialog has no Cancel).
            if (!duplicates.pending()) {
                // Played only to record the question and fail the test; the default answer it
                // returns is dropped, as it would overwrite the settings shown.
                duplicates.play(choice);
                return;
            }
            choice = duplicates.play(choice);
        };
    }
    std::optional<QFont> font(const QFont& current) override { return fonts.play(current); }
    std::optional<QColor> color(const QColor& current) override { return colors.play(current); }
    std::optional<ParaStyle> paragraph(const ParaStyle& current, int page) override
    {
        return paragraphs.play({current, page});
    }
    std::optional<QString> symbol() override { return symbols.play({}); }
    std::optional<TableSize> insertTable() override { return insertTables.play({}); }
    std::optional<TableProperties> tableProperties(const TableProperties& current) override
    {
        return tableProperties_.play(current);
    }
    std::optional<HyperlinkValues> hyperlink(const HyperlinkValues& current) override
    {
        return hyperlinks.play(current);
    }
    std::optional<int> pasteFormat(const QStringList& kinds) override { return pasteFormats.play(kinds); }
    std::optional<FindValues> find(const FindValues& current, bool replace) override
    {
        return finds.play({current, replace});
    }
    std::optional<Background> background(const Background& current) override { return backgrounds.play(current); }
    std::optional<ExportDialogResult> exportFile(const ExportDialogSetup& setup) override
    {
        return exports.play(setup);
    }
    std::optional<CsvOptions> exportCsv(const QList<TCard*>& cards, const CsvOptions& initial) override
    {
        return csvExports.play({cards, initial});
    }
    // The layout is recorded as it came in and is not changed here, nor is the document; the
    // answer is the function's result.
    bool printDocument(QTextDocument* document, QPageLayout& layout, bool preview) override
    {
        // Laid out on the page as the printer would.
        std::unique_ptr<QTextDocument> copy(document->clone());
        // The printable area at 96 dots per inch: a Letter page with one-inch margins leaves 6.5
        // by 9 inches, so 624 by 864. The size is set on a clone because it would otherwise lay
        // out the caller's document anew.
        const QSizeF page = layout.paintRectPixels(96).size();
        copy->setPageSize(page);
        return prints.play({document->toPlainText(), copy->pageCount(), layout, preview});
    }
    std::optional<QPageLayout> pageSetup(const QPageLayout& current) override { return pageSetups.play(current); }
    std::optional<FolderDialogResult> markdownFolder(const FolderDialogSetup& setup) override
    {
        return markdownFolders.play(setup);
    }
    // The work runs at once, inside this call, and nothing is shown.
    void withProgress(const QString& caption, const std::function<void(const ProgressReport&)>& work) override
    {
        progressCaptions << caption;
        int reports = 0;
        // True lets the work go on, false is Cancel. With a limit of 2 the first two reports get
        // true and the third false; with 0 the first is already refused. A negative limit ends the
        // test early, so the reports are not even counted.
        work([&](int, int) { return cancelAfterReports < 0 || ++reports <= cancelAfterReports; });
    }
};

}  // namespace qdx
