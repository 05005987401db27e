/*
 * Turns a job's cards, or the copied selection, into the bytes of each export type. A path writer
 * wraps a device writer and hands it to WriteFileSafely, except for the version 3 and XML database
 * types, which pass the path on. RTF and PDF build one joined document through
 * BuildExportDocument; text, HTML and Markdown go card by card through forEachJoinedCard, and take
 * the selection as a single document when job.copySelection is set. HTML and Markdown also collect
 * pictures, which are written beside the page once the page itself has succeeded. The table of
 * formats ties these functions to their dialog filters and command-line names.
 */
#include "exchange/Export.h"

#include "core/CardModel.h"
#include "core/SafeFile.h"
#include "exchange/JoinCards.h"
#include "exchange/MarkdownFolder.h"
#include "exchange/VCard.h"
#include "exchange/XmlDatabase.h"
#include "legacy/OldCardsConvert.h"
#include "richtext/BodyParagraphs.h"
#include "richtext/HtmlWriter.h"
#include "richtext/MarkdownWriter.h"
#include "richtext/ObjectPlaceholder.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"
#include "richtext/StyleEngine.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPdfWriter>
#include <QTextDocument>

namespace qdx {

namespace {

// Turns the writer's false into an IoResult that carries the writer's own error text.
IoResult writeWith(DocumentWriter& writer, QIODevice& device)
{
    if (!writer.write(&device)) return IoResult::failure(IoResult::CannotWrite, writer.errorString());
    return IoResult::success();
}

// The result of the callback goes back through WriteFileSafely, so a writer must return its
// failure rather than swallow it; that is how a half-made file is kept from replacing the target.
IoResult toFile(const QString& path, const std::function<IoResult(QIODevice&)>& write)
{
    return WriteFileSafely(path, [&](QIODevice& device) { return write(device); });
}

// The picture files a page refers to, in the page's folder.
IoResult writeBeside(const QString& page, const QList<HtmlWriter::Image>& images)
{
    // Image names are relative to the page, so they are resolved against its folder and not
    // against the current directory.
    const QDir folder = QFileInfo(page).absoluteDir();
    QList<QPair<QString, QByteArray>> files;
    files.reserve(images.size());
    for (const HtmlWriter::Image& image : images) files.append({folder.filePath(image.fileName), image.data});
    return WriteFilesSafely(files);
}

// The scratch document is declared before the writer because BuildExportDocument may return a
// reference to it, and the writer reads from that reference until the end.
IoResult rtfTo(ExportJob& job, QIODevice& device)
{
    RichDocument scratch;
    RtfWriter w(BuildExportDocument(job, scratch));
    return writeWith(w, device);
}

// The joined document one card at a time: each card (its title, then its body) goes into a
// scratch document whose sheet gathers the styles as the joined document's would, and is
// written before the next, so a large set is never held as one document. headerPara: the
// card titles' paragraph style (-1 for titles only). With `direct`, a card whose body the
// writer can take as paragraphs read from its XML skips the document: building one per card
// costs several times what writing it does.
using CardChunk = std::function<IoResult(RichDocument& chunk, qsizetype index)>;
using CardParagraphs = std::function<IoResult(RichDocument& chunk, const QList<BodyParagraph>& paragraphs)>;
// The order is fixed: the sheet with the title styles is put together, beforeCards runs, then each
// card goes out through either `direct` or `write`, never both. The first failing callback ends
// the run and its result is returned. With no cards, beforeCards still runs, so an HTML page gets
// its head.
IoResult forEachJoinedCard(const ExportJob& job, RichDocument& chunk, int* headerPara, const CardChunk& write,
                           const CardParagraphs& direct = {}, const std::function<IoResult()>& beforeCards = {})
{
    // Works on a copy, since the title styles are added to it and job.baseSheet belongs to the
    // caller.
    StyleSheet sheet = job.baseSheet ? *job.baseSheet : chunk.styleSheet();
    int headerText = 0;
    *headerPara = -1;
    // List Only leaves the titles in style 0, and *headerPara then stays at -1.
    if (!job.listOnly && job.headerSheet) {
        headerText = GetUpdatedHeaderTextStyle(sheet, *job.headerSheet);
        *headerPara = GetUpdatedHeaderParaStyle(sheet, *job.headerSheet);
    }
    // Must come before beforeCards, because the HTML head is written from the styles this document
    // holds at that moment.
    chunk.setStyleSheet(sheet);
    // The document is refilled for card after card, and an undo history of that would only cost
    // time and memory.
    chunk.textDocument()->setUndoRedoEnabled(false);
    if (beforeCards)
        if (IoResult r = beforeCards(); !r) return r;
    QList<BodyParagraph> paragraphs;
    for (qsizetype i = 0; i < job.cards.size(); ++i) {
        const TCard* card = job.cards[i];
        // The break belongs to the title's paragraph and is left off the first card, so three
        // cards get two breaks and no empty page in front.
        const bool pageBreak = !job.listOnly && job.pageBreaks && i > 0;
        // An empty title leaves no paragraph of its own in the document: its body's first
        // paragraph takes the title's place.
        if (direct && !card->Title().isEmpty()) {
            paragraphs.clear();
            if (job.listOnly) {
                AppendTitleParagraphs(card->Title(), 0, 0, false, paragraphs);
            } else {
                // Without a header sheet *headerPara is -1, which is no style index, so std::max
                // turns it into the default style 0.
                AppendTitleParagraphs(card->Title(), headerText, std::max(*headerPara, 0), pageBreak, paragraphs);
                // When the body cannot be taken as paragraphs, the title already in the list is
                // dropped too. The empty list then sends the card down the document path below,
                // which writes title and body afresh; keeping the title would write it twice.
                if (!AppendBodyParagraphs(chunk, card->XMLtag(), paragraphs)) paragraphs.clear();
            }
            if (!paragraphs.isEmpty()) {
                if (IoResult r = direct(chunk, paragraphs); !r) return r;
                continue;
            }
        }
        // Empties the document of the previous card, whose text would otherwise go out again with
        // this one.
        chunk.clear();
        if (job.listOnly) {
            chunk.appendParagraph(card->Title(), 0, 0);
        } else {
            chunk.appendParagraph(card->Title(), headerText, std::max(*headerPara, 0), pageBreak);
            chunk.appendCard(card->XMLtag());
        }
        if (IoResult r = write(chunk, i); !r) return r;
    }
    return IoResult::success();
}

// QIODevice::write returns -1 on an error and may also accept fewer bytes than offered; both
// differ from the full size and count as failure.
IoResult writeBytes(QIODevice& device, const QByteArray& bytes)
{
    if (device.write(bytes) != bytes.size()) return WriteFailure(device);
    return IoResult::success();
}

// The titles alone go out with a wider line than full cards.
IoResult txtTo(ExportJob& job, QIODevice& device, int lineWidth)
{
    const auto text = [lineWidth](const RichDocument& doc) {
        PlainTextWriter w(doc);
        w.setLineWidth(lineWidth);
        return w.toString();
    };
    if (job.copySelection) {
        RichDocument scratch;
        const QString t = text(BuildExportDocument(job, scratch));
        // An empty selection gives zero bytes instead of a lone line break.
        return writeBytes(device, (t.isEmpty() ? t : t + QStringLiteral("\r\n")).toUtf8());
    }
    RichDocument chunk;
    int headerPara = -1;
    // Both callbacks end a card with the same extra line break, so the output does not depend on
    // which way a card took. headerPara is required by the call but not used for text.
    return forEachJoinedCard(
        job, chunk, &headerPara,
        [&](RichDocument& doc, qsizetype) { return writeBytes(device, (text(doc) + QStringLiteral("\r\n")).toUtf8()); },
        [&](RichDocument&, const QList<BodyParagraph>& paragraphs) {
            return writeBytes(device, (PlainTextOf(paragraphs, lineWidth) + QStringLiteral("\r\n")).toUtf8());
        });
}

// The caller chooses how pictures travel: Export_html passes a file name prefix and a list to
// receive them, while the device writer in the table passes an empty prefix and no list.
IoResult htmlTo(ExportJob& job, QIODevice& device, const QString& imagePrefix, QList<HtmlWriter::Image>* images)
{
    if (job.copySelection) {
        RichDocument scratch;
        HtmlWriter w(BuildExportDocument(job, scratch));
        w.setTitle(QStringLiteral("Quiddex"));
        w.setImagePrefix(imagePrefix);
        const IoResult r = writeWith(w, device);
        if (r && images) *images = w.images();
        return r;
    }
    // The page's style rules come first and list the styles of every card, so the sheet
    // gathers them all before the first card is written; each card's body then goes straight
    // out instead of being held until the last.
    QList<HtmlWriter::Image> pictures;
    RichDocument chunk;
    HtmlBodyWriter direct(chunk, imagePrefix);
    int headerPara = -1;
    // Runs as beforeCards, after the base sheet and title styles are in the document. List Only
    // writes no bodies, so their styles are not merged.
    const auto head = [&] {
        if (!job.listOnly)
            for (const TCard* card : job.cards) MergeCardStyles(chunk, card->XMLtag());
        HtmlWriter w(chunk);
        w.setTitle(QStringLiteral("Quiddex"));
        return writeBytes(device, w.headPart());
    };
    // The size of `pictures` is the number of the next picture. If the first card holds two, the
    // second card starts at 2, so names stay unique over the page although each card has its own
    // writer. Both callbacks must therefore add to the same list.
    const IoResult r = forEachJoinedCard(
        job, chunk, &headerPara,
        [&](RichDocument& doc, qsizetype) {
            HtmlWriter w(doc);
            w.setImagePrefix(imagePrefix);
            w.setBodyOnly(true, int(pictures.size()));
            const QByteArray body = w.toByteArray();
            pictures += w.images();
            return writeBytes(device, body);
        },
        [&](RichDocument&, const QList<BodyParagraph>& paragraphs) {
            return writeBytes(device, direct.write(paragraphs, int(pictures.size()), &pictures));
        },
        head);
    if (!r) return r;
    // The closing part is written only after every card has gone out.
    if (IoResult t = writeBytes(device, HtmlWriter::tailPart()); !t) return t;
    if (images) *images = pictures;
    return IoResult::success();
}

// The selection alone: the component's own XML of it, a `style` and a `document` element.
IoResult selectionXmlTo(ExportJob& job, QIODevice& device)
{
    RichDocument scratch;
    RichDocument& doc = BuildExportDocument(job, scratch);
    XmlDocument xml;
    XmlElement* root = xml.root()->appendChild("richdocument");
    doc.saveToCard(root);
    return xml.saveToDevice(&device);
}

// Builds a card file in memory from the job's cards and saves it as a whole.
IoResult xmlTo(ExportJob& job, QIODevice& device)
{
    if (job.copySelection) return selectionXmlTo(job, device);
    tCardFile out;
    for (const TCard* src : job.cards) {
        if (job.listOnly) {
            // The card keeps the source's UID and every attribute, and has no body.
            TCard* card = out.Cards().AddNewCard(src->Title());
            // The new card starts with attributes of its own, so they are removed before the
            // source's are copied; otherwise one that the source lacks would remain. The name is
            // copied into a string first because it belongs to the attribute being removed.
            XmlElement* e = card->XMLtag();
            while (e->firstAttribute()) e->removeAttribute(std::string(e->firstAttribute()->name()));
            for (auto* a = src->XMLtag()->firstAttribute(); a; a = a->next()) e->setAttribute(a->name(), a->value());
            // The element was changed directly, so the card reads its fields again from it before
            // the file is saved.
            card->GetFromXML(e);
        } else {
            out.Cards().ImportCard(src);
        }
    }
    return out.SaveToStream(&device);
}

// With List Only there are no records: the titles go out as plain text with a line width of 255
// instead of 80.
IoResult csvTo(ExportJob& job, QIODevice& device)
{
    if (job.listOnly) {
        ExportJob titles = job;
        titles.pageBreaks = false;
        return txtTo(titles, device, 255);
    }
    return WriteCsv(device, job.csv, job.cards);
}

// No `direct` callback is given, so each card is built as a document before it is written.
IoResult mdTo(ExportJob& job, QIODevice& device, const QString& imagePrefix, QList<HtmlWriter::Image>* images)
{
    if (job.copySelection) {
        RichDocument scratch;
        MarkdownWriter w(BuildExportDocument(job, scratch));
        w.setImagePrefix(imagePrefix);
        const IoResult r = writeWith(w, device);
        if (r && images) *images = w.images();
        return r;
    }
    QList<HtmlWriter::Image> pictures;
    RichDocument chunk;
    int headerPara = -1;
    // headerPara is captured by reference and read inside the callback: forEachJoinedCard sets it
    // before the first card, while at this point it is still -1.
    const IoResult r = forEachJoinedCard(job, chunk, &headerPara, [&](RichDocument& doc, qsizetype i) {
        MarkdownWriter w(doc);
        // Card titles are the headings.
        w.setHeadingParaStyle(headerPara);
        w.setImagePrefix(imagePrefix, int(pictures.size()));
        const QByteArray md = w.toByteArray();
        pictures += w.images();
        // The extra newline goes in front of every card but the first, so the file neither starts
        // nor ends with a separator.
        return writeBytes(device, i > 0 ? "\n" + md : md);
    });
    // The caller's list is filled only on success.
    if (r && images) *images = pictures;
    return r;
}

IoResult pdfTo(ExportJob& job, QIODevice& device)
{
    RichDocument scratch;
    RichDocument& doc = BuildExportDocument(job, scratch);
    // Changes the document that is printed, which is job.buffer when the job has one.
    ShowObjectPlaceholders(doc.textDocument());
    // The PDF engine does not report refused writes, so the pages are made in memory first.
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&pages);
    pdf.setCreator(QStringLiteral("Quiddex"));
    pdf.setTitle(QStringLiteral("Quiddex"));
    pdf.setResolution(300);
    // setPageLayout refuses a layout that is not valid, for example margins wider than the sheet.
    // A job without a layout gets 20 mm on all sides.
    if (!pdf.setPageLayout(job.page.isValid() ? job.page : PageLayoutFor(20, 20, 20, 20)))
        return IoResult::failure(IoResult::CannotWrite, QStringLiteral("The page layout does not fit the paper."));
    // The painter print() opens and ends completes the file.
    doc.textDocument()->print(&pdf);
    if (device.write(pages.data()) != pages.size()) return WriteFailure(device);
    return IoResult::success();
}

}  // namespace

// Only the US imperial system selects Letter; a locale with the UK system gets A4 like the metric
// ones.
QPageLayout PageLayoutFor(int leftMM, int topMM, int rightMM, int bottomMM, bool landscape)
{
    const QPageSize size(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                    : QPageSize::A4);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(leftMM, topMM, rightMM, bottomMM), QPageLayout::Millimeter);
}

// The result may refer to `scratch`, so the caller must keep that alive as long as it uses the
// document. A selection replaces the joined cards entirely, and then List Only, page breaks and
// the style sheets play no part.
RichDocument& BuildExportDocument(ExportJob& job, RichDocument& scratch)
{
    RichDocument& doc = job.buffer ? *job.buffer : scratch;
    if (job.copySelection) {
        job.copySelection(doc);
        return doc;
    }
    JoinCards(doc, job.cards, job.listOnly, job.pageBreaks && !job.listOnly, {job.baseSheet, job.headerSheet});
    return doc;
}

IoResult Export_rtf(ExportJob& job, const QString& path)
{
    return toFile(path, [&](QIODevice& d) { return rtfTo(job, d); });
}

IoResult Export_txt(ExportJob& job, const QString& path)
{
    return toFile(path, [&](QIODevice& d) { return txtTo(job, d, 80); });
}

// The page goes first, because writing it is what fills `images`; if it fails, no picture file is
// written.
IoResult Export_html(ExportJob& job, const QString& path)
{
    QList<HtmlWriter::Image> images;
    const IoResult r = toFile(path, [&](QIODevice& d) { return htmlTo(job, d, QStringLiteral("img_"), &images); });
    return r ? writeBeside(path, images) : r;
}

IoResult Export_md(ExportJob& job, const QString& path)
{
    QList<HtmlWriter::Image> images;
    const IoResult r = toFile(path, [&](QIODevice& d) { return mdTo(job, d, QStringLiteral("img_"), &images); });
    return r ? writeBeside(path, images) : r;
}

IoResult Export_xml(ExportJob& job, const QString& path)
{
    return toFile(path, [&](QIODevice& d) { return xmlTo(job, d); });
}

IoResult Export_csv(ExportJob& job, const QString& path)
{
    return toFile(path, [&](QIODevice& d) { return csvTo(job, d); });
}

IoResult Export_qdx3(ExportJob& job, const QString& path)
{
    const std::vector<const TCard*> cards(job.cards.begin(), job.cards.end());
    return Export_qdx_3(cards, path, job.listOnly);
}

// Reads job.file and not job.cards, so a job without a file is refused here before the pointer is
// used.
IoResult Export_xmldb(ExportJob& job, const QString& path)
{
    if (!job.file) return IoResult::failure(IoResult::CannotWrite, QStringLiteral("no card file to export"));
    return WriteXmlDatabase(*job.file, job.xmlDbTemplate, path);
}

IoResult Export_pdf(ExportJob& job, const QString& path)
{
    return toFile(path, [&](QIODevice& d) { return pdfTo(job, d); });
}

IoResult Export_vcf(ExportJob& job, const QString& path)
{
    return toFile(path, [&](QIODevice& d) { return WriteVCards(job.cards, d); });
}

// Built once on first use and kept until the program ends, so the pointers the two lookups below
// return stay valid. Order matters: *.txt stands in both the plain text and the delimited text
// filter, and the earlier row wins. A row with `streams` true must have a device writer; the
// others have nullptr there.
const QList<ExportFormat>& ExportFormats()
{
    static const QList<ExportFormat> formats = {
        {QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral("rtf"), true, Export_rtf, rtfTo},
        {QStringLiteral("Plain Text (*.txt)"), QStringLiteral("txt"), true, Export_txt,
         [](ExportJob& j, QIODevice& d) { return txtTo(j, d, 80); }},
        {QStringLiteral("Web Page (*.html)"), QStringLiteral("html"), true, Export_html,
         [](ExportJob& j, QIODevice& d) { return htmlTo(j, d, QString(), nullptr); }},
        {QStringLiteral("xml file (*.xml)"), QStringLiteral("xml"), true, Export_xml, xmlTo},
        {QStringLiteral("Delimited Text (*.csv *.txt)"), QStringLiteral("csv"), true, Export_csv, csvTo},
        {QStringLiteral("Quiddex version 3 file (*.qdx)"), QStringLiteral("qdx3"), false, Export_qdx3, nullptr},
        {QStringLiteral("XML database (*.xmldb)"), QStringLiteral("xmldb"), false, Export_xmldb, nullptr},
        {QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"), false, Export_pdf, nullptr},
        {QStringLiteral("Markdown (*.md)"), QStringLiteral("md"), true, Export_md,
         [](ExportJob& j, QIODevice& d) { return mdTo(j, d, QString(), nullptr); }},
        {QStringLiteral("Markdown folder"), QStringLiteral("md-folder"), false, Export_mdFolder, nullptr, true},
        {QStringLiteral("vCard contacts (*.vcf)"), QStringLiteral("vcf"), true, Export_vcf,
         [](ExportJob& j, QIODevice& d) { return WriteVCards(j.cards, d); }},
    };
    return formats;
}

const ExportFormat* ExportFormatOfFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) return nullptr;
    const QString pattern = QStringLiteral("*.") + suffix;
    for (const ExportFormat& f : ExportFormats()) {
        // Takes the text between the parentheses: "Delimited Text (*.csv *.txt)" gives "*.csv
        // *.txt", which splits into two patterns, and LIST.CSV matches the first as "*.csv". A
        // filter without parentheses, such as that of the Markdown folder, gives an empty text and
        // matches no file.
        const QString inParens = f.filter.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        if (inParens.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(pattern)) return &f;
    }
    return nullptr;
}

// The comparison is exact and case-sensitive: "rtf" is found, "RTF" gives nullptr.
const ExportFormat* ExportFormatNamed(const QString& cliName)
{
    for (const ExportFormat& f : ExportFormats())
        if (f.cliName == cliName) return &f;
    return nullptr;
}

}  // namespace qdx
