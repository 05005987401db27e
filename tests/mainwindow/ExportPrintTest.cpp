// Exporting and printing from the window: the export dialog with its options for every type
// on the sample file, the options that last for one export, the selected text, write failures,
// the delimited-text dialog, and print preview and print of joined cards with their submenus.

#include "core/CardModel.h"
#include "exchange/Export.h"
#include "exchange/JoinCards.h"
#include "exchange/VCard.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/export/PrintArea.h"
#include "mainwindow/export/PrintPages.h"
#include "mainwindow/export/Tf_Export.h"
#include "mainwindow/export/Tf_Export_csv.h"
#include "support/GuiFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace qdx::test {
namespace {

// Drives the window's export and print commands with scripted dialog answers and checks the files,
// print requests and options that result. A test typically opens a card file, queues an answer,
// triggers the action and reads back the output; the answer has to be queued first, because the
// command asks for it while it runs. The fixture adds the sample file and the mapping from a
// format's name to its place in the dialog, and two free helpers split CSV and read raw bytes. Two
// tests build the export dialogs directly, and one lays out and paints pages without a window.
class ExportPrintTest : public GuiTest {
protected:
    // The bundled sample, copied so the window may hold it.
    void openSample()
    {
        const QString copy = path(QStringLiteral("Sample.qdxx"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QDX_SAMPLE), copy));
        // QFile::copy carries the source's permissions over, so a read-only sample would otherwise
        // give a copy that the window cannot write.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // The XML database template, found beside the program.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(QDX_XMLDB_TEMPLATE), loc.ProgramFolder + QStringLiteral("qdxtoxml.xml")));
        openWindowOn(copy);
        // Several cards are needed for the order and count checks to mean anything; an almost
        // empty sample would pass them trivially.
        ASSERT_GT(file->Cards().CardsCount(), 3);
    }
    QStringList titles() const { return titlesOf(*file); }
    QAction* action(const QString& name) const { return Action(window.get(), name); }
    // The format's place among the export dialog's types, which leave out the folder formats.
    static int formatIndex(const char* name)
    {
        // Counts only the formats that are not folder formats, so the result matches the dialog's
        // list and not the position in ExportFormats(). With a folder format first and then two
        // file formats, the second file format gets 1. An unknown name gives -1.
        int index = 0;
        for (const ExportFormat& f : ExportFormats()) {
            if (f.folder) continue;
            if (f.cliName == QLatin1String(name)) return index;
            ++index;
        }
        return -1;
    }
};

// RFC 4180: records end with CR LF outside quotes; "" inside quotes is a quote.
QList<QStringList> parseCsv(const QString& text)
{
    // Walks the text once, with quoted telling whether commas and line ends are data or
    // separators. The record "Tea, green",body followed by CR LF becomes the two fields Tea, green
    // and body.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the first of the pair
            // would end the quoted part. The extra step of i skips the second quote.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // The last field of a record has no comma after it, so it is added here together with
            // the row.
            rows << (row << field);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record without CR LF is not returned, so the row count in the export test also proves
    // that the file ends with a line end.
    return rows;
}

QByteArray read(const QString& path)
{
    // Opened without text translation, so CR LF stays visible to the comparisons. A file that
    // cannot be opened and an empty one both give empty bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the export once per file format in a single window, then checks each result by what its
// format allows: a signature, a count, a CSV split or a full import back into a second card file.
TEST_F(ExportPrintTest, EveryTypeOfTheSampleFromTheExportDialog)
{
    openSample();
    const int cards = file->Cards().CardsCount();
    CsvOptions comma;
    // Quick setting 0 is the comma-separated layout with a header row, which the dialog test below
    // spells out in full.
    comma.ApplyQuickSetting(0);
    for (const ExportFormat& f : ExportFormats()) {
        if (f.folder) continue;  // not a type of the export file dialog
        const QString out = path(QStringLiteral("sample.") + f.cliName);
        dialogs.exports.answer(
            ExportDialogResult{out, formatIndex(f.cliName.toLatin1().constData()), AllCards, false, false});
        // CSV asks a second dialog for its delimiters, so it alone needs a second answer queued.
        if (f.cliName == QLatin1String("csv")) dialogs.csvExports.answer(comma);
        trigger("ac_File_Export");
        const QByteArray bytes = read(out);
        SCOPED_TRACE(f.cliName.toStdString());
        ASSERT_FALSE(bytes.isEmpty());
        if (f.cliName == QLatin1String("rtf")) {
            EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
        }
        if (f.cliName == QLatin1String("html")) {
            EXPECT_TRUE(bytes.contains("<title>Quiddex</title>"));
        }
        if (f.cliName == QLatin1String("pdf")) {
            EXPECT_TRUE(bytes.startsWith("%PDF"));
        }
        if (f.cliName == QLatin1String("xmldb")) {
            // Every card, whatever the card set, and the box that says so.
            EXPECT_EQ(bytes.count("<Row RowState=\"Unchanged\">"), cards);
            EXPECT_EQ(shownTexts().value(shownTexts().size() - 1), QStringLiteral("Database file created"));
        }
        if (f.cliName == QLatin1String("vcf")) {
            // A contact per card, which the vCard import reads back under the same titles.
            EXPECT_EQ(bytes.count("BEGIN:VCARD\r\nVERSION:3.0\r\n"), cards);
            // Loading into a separate card file keeps the window's own file out of the comparison.
            tCardFile back;
            ASSERT_TRUE(ReadVCards(back, out));
            EXPECT_EQ(titlesOf(back), titles());
        }
        if (f.cliName == QLatin1String("xml")) {
            tCardFile back;
            ASSERT_TRUE(back.LoadFromFile(out));
            EXPECT_EQ(titlesOf(back), titles());
        }
        if (f.cliName == QLatin1String("csv")) {
            // A header, then one record of two fields per card, as a CSV reader splits them.
            const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes));
            ASSERT_EQ(rows.size(), cards + 1);
            EXPECT_EQ(rows[0], (QStringList{"Title", "Card Text"}));
            QStringList sorted = titles();
            // The CSV records are expected in locale-aware title order, so the titles are sorted
            // the same way before comparing.
            std::sort(sorted.begin(), sorted.end(),
                      [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
            QStringList exported;
            // Starts at 1 to pass over the header row.
            for (qsizetype i = 1; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].size(), 2);
                exported << rows[i][0];
            }
            EXPECT_EQ(exported, sorted);
        }
        if (f.cliName == QLatin1String("txt") || f.cliName == QLatin1String("html")) {
            for (const QString& t : titles())
                EXPECT_TRUE(
                    QString::fromUtf8(bytes).contains(f.cliName == QLatin1String("html") ? t.toHtmlEscaped() : t))
                    << t.toStdString();
        }
    }
    ASSERT_FALSE(dialogs.exports.requests.empty());
    QStringList filters;
    for (const ExportFormat& f : ExportFormats())
        if (!f.folder) filters << f.filter;
    // The dialog must offer the filters in the same order that formatIndex counts them, or the
    // indexes answered above would pick other formats.
    EXPECT_EQ(dialogs.exports.requests.front().filters, filters);
    // Over the whole run only the XML database export shows a message; an error from another
    // format would add an entry here.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Database file created")});
}

TEST_F(ExportPrintTest, CardChoiceAndListOnlyLastForOneExportPageBreaksStay)
{
    openWindowOn(writeCardFile(QStringLiteral("f.qdx"), {"One", "Two", "Three"}));
    const QString out = path(QStringLiteral("list.txt"));
    // After the card choice come the list-only and page-break flags, both switched on here so that
    // the next export can show which of them is kept.
    dialogs.exports.answer(ExportDialogResult{out, formatIndex("txt"), SelectedCards, true, true});
    trigger("ac_File_Export");
    // The current card is the one selected row.
    EXPECT_EQ(read(out), "One\r\n");
    EXPECT_TRUE(options->chb_export_PageBreaks__checked);

    // The callback runs inside the second trigger, so it sees the options as the dialog finds
    // them: the card choice and list-only are back at their defaults, while page breaks are still
    // on.
    dialogs.exports.answerWith([this, out](const ExportDialogSetup& setup) {
        EXPECT_EQ(options->cb_ExportCards__ItemIndex, AllCards);
        EXPECT_FALSE(options->chb_ExportListOnly__Checked);
        EXPECT_TRUE(setup.pageBreaks);
        return std::optional<ExportDialogResult>(ExportDialogResult{out, formatIndex("txt"), AllCards, false, true});
    });
    trigger("ac_File_Export");
    EXPECT_EQ(read(out), "One\r\nThree\r\nTwo\r\n");  // full cards, empty bodies, by title
}

TEST_F(ExportPrintTest, SelectedTextExportsJustTheSelection)
{
    openSample();
    CardEditor* editor = window->Card().Editor();
    QTextCursor c = editor->textCursor();
    c.movePosition(QTextCursor::Start);
    // NextWord with KeepAnchor selects up to the start of the following word, so the selection can
    // end in a space, which the file must keep.
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    const QString selected = c.selectedText();
    ASSERT_FALSE(selected.isEmpty());
    // Taken before both exports and compared at the end, because exporting must leave the editor's
    // text alone.
    const QString before = editor->toPlainText();

    const QString out = path(QStringLiteral("sel.txt"));
    dialogs.exports.answer(ExportDialogResult{out, formatIndex("txt"), SelectedText, false, false});
    trigger("ac_File_Export");
    EXPECT_EQ(QString::fromUtf8(read(out)), selected + QStringLiteral("\r\n"));

    // With nothing selected the document is empty.
    c.clearSelection();
    // textCursor() returned a copy, so clearing its selection reaches the editor only when the
    // cursor is set again.
    editor->setTextCursor(c);
    dialogs.exports.answer(ExportDialogResult{out, formatIndex("rtf"), SelectedText, false, false});
    trigger("ac_File_Export");
    EXPECT_FALSE(QString::fromLatin1(read(out)).contains(window->CardList().GetCurrentCard()->Title()));
    EXPECT_EQ(editor->toPlainText(), before);
}

TEST_F(ExportPrintTest, FailedExportSaysWhyAndWritesNothing)
{
    openWindowOn(writeCardFile(QStringLiteral("f.qdx"), {"One"}));
    // The folder "missing" is not created, and opening a file for writing does not create folders,
    // so the export has to fail.
    const QString out = path(QStringLiteral("missing/out.rtf"));
    dialogs.exports.answer(ExportDialogResult{out, formatIndex("rtf"), AllCards, false, false});
    trigger("ac_File_Export");
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Error);
    EXPECT_FALSE(prompt.messages[0].text.isEmpty());
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ExportPrintTest, DelimitedTextDialogPreviewsWhatIsWritten)
{
    // The card pointers handed to the dialog come from f, which is declared first and therefore
    // outlives it.
    tCardFile f;
    QList<TCard*> cards;
    for (const char* t : {"Tea, green", "Coffee", "Water"}) {
        TCard* c = f.Cards().AddNewCard(QString::fromUtf8(t));
        c->XMLtag()->appendChild("document")->appendChild("text")->setText("body");
        cards << c;
    }
    Tf_Export_csv dialog(cards, CsvOptions());
    auto* count = dialog.findChild<QLineEdit*>(QStringLiteral("e_SampleCardsCount"));
    // The title field cannot be switched off, so at least one field is left to export.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("chb_Title"))->isEnabled());
    // The preview keeps the order of the list it was given; it does not sort by title.
    EXPECT_EQ(dialog.PreviewText(), QStringLiteral("Tea, green\nbody\n\nCoffee\nbody\n\nWater\nbody\n"));

    auto* quick = dialog.findChild<QComboBox*>(QStringLiteral("cb_QuickSettings"));
    quick->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test sends it itself.
    Q_EMIT quick->activated(0);
    // The title holding the separator is quoted and the others are not.
    EXPECT_EQ(dialog.PreviewText(), QStringLiteral("Title,Card Text\n\"Tea, green\",body\nCoffee,body\nWater,body"));

    // Zero is corrected to 1 in the field itself, and the preview then shows the header plus one
    // card.
    count->setText(QStringLiteral("0"));
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.PreviewText(), QStringLiteral("Title,Card Text\n\"Tea, green\",body"));
    QGroupBox* preview = nullptr;
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        if (g->title().startsWith(QLatin1String("Preview"))) preview = g;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->title(), QStringLiteral("Preview Sample (first 1 cards)"));

    dialog.findChild<QCheckBox*>(QStringLiteral("chb_CardText"))->setChecked(false);
    dialog.findChild<QLineEdit*>(QStringLiteral("e_af"))->setText(QStringLiteral(";"));
    // With one field left no separator is written, and as the comma no longer separates anything
    // "Tea, green" loses its quotes.
    EXPECT_EQ(dialog.PreviewText(), QStringLiteral("Title\nTea, green"));
    EXPECT_FALSE(dialog.Options().cardText);
    EXPECT_EQ(dialog.Options().afterField, QStringLiteral(";"));
}

TEST_F(ExportPrintTest, ExportPanelOffersTheCardSetsAndListOnlyTurnsPageBreaksOff)
{
    // Only the page-break setting is passed in, so both values are tried while the card set and
    // list-only must start at their defaults each time.
    for (bool stored : {false, true}) {
        Tf_Export panel(stored);
        auto* cards = panel.findChild<QComboBox*>(QStringLiteral("cb_ExportCards"));
        auto* listOnly = panel.findChild<QCheckBox*>(QStringLiteral("chb_ExportListOnly"));
        auto* breaks = panel.findChild<QCheckBox*>(QStringLiteral("chb_export_PageBreaks"));
        // findChild returns null for a name it does not find, so all three are checked before use.
        ASSERT_TRUE(cards && listOnly && breaks);
        QStringList items;
        for (int i = 0; i < cards->count(); ++i) items << cards->itemText(i);
        EXPECT_EQ(items, CardSetChoiceNames());
        EXPECT_EQ(panel.Cards(), AllCards);
        EXPECT_FALSE(panel.ListOnly());
        EXPECT_EQ(panel.PageBreaks(), stored);
        listOnly->setChecked(true);
        EXPECT_FALSE(breaks->isEnabled());
        listOnly->setChecked(false);
        EXPECT_TRUE(breaks->isEnabled());
    }
}

TEST_F(ExportPrintTest, PrintJoinsTheChosenCardsWithAPagePerCard)
{
    openSample();
    const int cards = file->Cards().CardsCount();
    CardEditor* editor = window->Card().Editor();
    const QString shown = editor->toPlainText();
    // Joining cards for print must not touch the editor's undo history, so its state is noted as
    // well as the text.
    const bool undo = editor->document()->isUndoAvailable();

    options->cb_PrintCards__ItemIndex = AllCards;
    options->chb_PageBreaks__checked = true;
    options->RVPrint__LeftMarginMM = 31;
    dialogs.prints.answer(true);
    trigger("ac_File_PrintPreview");
    ASSERT_EQ(dialogs.prints.requests.size(), 1u);
    // A reference into the recorded requests, used only before the next print, since adding an
    // entry may move the stored ones.
    const auto& preview = dialogs.prints.requests[0];
    EXPECT_TRUE(preview.preview);
    // Equal counts also require that each sample card fits on one page.
    EXPECT_EQ(preview.pages, cards);
    for (const QString& t : titles()) EXPECT_TRUE(preview.text.contains(t)) << t.toStdString();
    // The tolerance leaves room for rounding between page units.
    EXPECT_NEAR(preview.layout.margins(QPageLayout::Millimeter).left(), 31, 0.5);
    // Titles are laid out in the card-title style of the settings.
    const QTextDocument* printed = window->Card().Buffer().textDocument();
    const QTextCharFormat title = printed->begin().begin().fragment().charFormat();
    EXPECT_EQ(printed->begin().text(), titles().first());
    EXPECT_EQ(title.fontWeight(), options->HeaderSheet.textStyles[0].bold ? QFont::Bold : QFont::Normal);
    EXPECT_EQ(title.foreground().color(), options->HeaderSheet.textStyles[0].color);
    // The editor shows what it showed.
    EXPECT_EQ(editor->toPlainText(), shown);
    EXPECT_EQ(editor->document()->isUndoAvailable(), undo);

    // The print button's List Only item: titles only, on one page; both submenus agree.
    dialogs.prints.answer(true);
    action(QStringLiteral("ac_File_Print"))
        ->menu()
        ->findChild<QAction*>(QStringLiteral("mi_print_ListOnly"))
        ->trigger();
    ASSERT_EQ(dialogs.prints.requests.size(), 2u);
    EXPECT_FALSE(dialogs.prints.requests[1].preview);
    EXPECT_EQ(dialogs.prints.requests[1].text, titles().join(QLatin1Char('\n')));
    EXPECT_EQ(dialogs.prints.requests[1].pages, 1);
    EXPECT_TRUE(options->chb_PrintListOnly__Checked);
    QMenu* pp = action(QStringLiteral("ac_File_PrintPreview"))->menu();
    EXPECT_TRUE(pp->findChild<QAction*>(QStringLiteral("mi_PP_ListOnly"))->isChecked());

    // A card-set item of one submenu is shown chosen in the other.
    window->CardList().GotoCardInd(1);
    dialogs.prints.answer(true);
    pp->findChild<QAction*>(QStringLiteral("mi_PP_SelectedCards"))->trigger();
    EXPECT_EQ(options->cb_PrintCards__ItemIndex, SelectedCards);
    EXPECT_TRUE(action(QStringLiteral("ac_File_Print"))
                    ->menu()
                    ->findChild<QAction*>(QStringLiteral("mi_print_SelectedCards"))
                    ->isChecked());
    // Just the title, without the card text, because List Only is still on from the print before.
    EXPECT_EQ(dialogs.prints.requests[2].text, window->CardList().GetCardFromList(1)->Title());
}

// More pages than the layout's coordinates hold at the printer's 1200 dpi (about 2,400), cut
// into parts on page breaks where it has them.
TEST_F(ExportPrintTest, ThousandsOfPagesAreLaidOutDrawnAndCanBeStopped)
{
    // Layout coordinates are 32-bit with 6 fraction bits and so end near 33,554,432 pixels. An A4
    // page at 1200 dpi is about 14,031 pixels high, which gives some 2,391 pages; 3,000 is safely
    // past that.
    constexpr int kPages = 3000;
    const auto makeDoc = [](QTextDocument& doc, bool pageBreaks) {
        QTextCursor c(&doc);
        QTextBlockFormat newPage;
        newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        for (int i = 0; i < kPages; ++i) {
            // A new document already has one empty block, which takes the first card. Adding a
            // block there too would give one page too many.
            if (i > 0) c.insertBlock(pageBreaks ? newPage : QTextBlockFormat());
            c.insertText(QStringLiteral("Card %1").arg(i + 1));
        }
    };
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(PageLayoutFor(20, 20, 20, 20));
    const auto printed = [&](PrintPages& job, const QString& name) {
        const QString pdf = path(name);
        printer.setOutputFileName(pdf);
        // Starts at -1 so that a callback that is never called fails the check below. Pages are
        // reported from 0, so the last of 3,000 is 2999.
        int reported = -1;
        EXPECT_TRUE(job.Paint(printer, [&](int page, int count) {
            EXPECT_EQ(count, job.PageCount());
            reported = page;
            return true;
        }));
        EXPECT_EQ(reported, job.PageCount() - 1);
        return ReadBytes(pdf);
    };

    QTextDocument broken;
    makeDoc(broken, true);
    // Held by pointer so that the job can be destroyed before the final wait while its document
    // still exists.
    auto job = std::make_unique<PrintPages>(broken, printer);
    int calls = 0;
    // Layout must be waited for before pages are counted or painted. The callback returns true to
    // go on; false would stop the job.
    ASSERT_TRUE(job->Wait([&](int done, int parts) {
        EXPECT_LE(done, parts);
        return ++calls > 0;
    }));
    EXPECT_GT(job->Parts(), 1);
    EXPECT_EQ(job->PageCount(), kPages);
    const QByteArray pdf = printed(*job, QStringLiteral("pages.pdf"));
    // The newline in the pattern keeps the "/Type /Pages" tree nodes out of the count.
    EXPECT_EQ(pdf.count("/Type /Page\n"), kPages);
    EXPECT_EQ(broken.pageSize(), QSizeF(-1, -1)) << "the document itself is left as it was";

    // Without page breaks: a few lines per page, the parts cut between paragraphs.
    {
        QTextDocument running;
        makeDoc(running, false);
        PrintPages flowing(running, printer);
        // An empty callback is accepted: the wait simply runs to the end without reporting
        // progress.
        ASSERT_TRUE(flowing.Wait({}));
        EXPECT_GT(flowing.PageCount(), 10);
        // Fewer than 300 pages for 3,000 one-line paragraphs means more than ten lines on an
        // average page.
        EXPECT_LT(flowing.PageCount(), kPages / 10);
    }

    // Stopped after some pages, or while laying out.
    printer.setOutputFileName(path(QStringLiteral("stopped.pdf")));
    // Pages 0 to 9 let the painting go on and page 10 ends it, so Paint returns false. The same
    // job can be painted again after a complete run.
    EXPECT_FALSE(job->Paint(printer, [](int page, int) { return page < 10; }));
    {
        PrintPages stopped(broken, printer);
        EXPECT_FALSE(stopped.Wait([](int, int) { return false; }));
        // A layout that was stopped reports no pages, not the part it had finished.
        EXPECT_EQ(stopped.PageCount(), 0);
    }
    // The last job goes before the wait, while the document and printer it was given are still
    // alive.
    job.reset();
    PrintPages::WaitForAbandoned();
}

TEST_F(ExportPrintTest, PageSetupKeepsTheMargins)
{
    openWindowOn(writeCardFile(QStringLiteral("f.qdx"), {"One"}));
    dialogs.pageSetups.answerWith([](const QPageLayout& current) {
        EXPECT_NEAR(current.margins(QPageLayout::Millimeter).top(), 20, 0.5);
        QPageLayout l = current;
        // QMarginsF takes left, top, right, bottom. Four different values make any mix-up between
        // sides show in the options below.
        l.setMargins(QMarginsF(11, 12, 13, 14));
        return std::optional<QPageLayout>(l);
    });
    Action(window.get(), QStringLiteral("rvActionPageSetup"))->trigger();
    EXPECT_EQ(options->RVPrint__LeftMarginMM, 11);
    EXPECT_EQ(options->RVPrint__TopMarginMM, 12);
    EXPECT_EQ(options->RVPrint__RightMarginMM, 13);
    EXPECT_EQ(options->RVPrint__BottomMarginMM, 14);
}

}  // namespace
}  // namespace qdx::test
