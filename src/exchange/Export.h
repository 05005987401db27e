#pragma once

// Writing a set of cards to a file of one of the export types. Every type is one row of
// ExportFormats(): its file-dialog filter, its quiddex-cli name and its writer. The document
// types join the cards first (JoinCards); the delimited-text type writes records; the XML type
// writes a card file's document. Every file goes through SafeFile, so a failed export leaves
// the target as it was.

#include "core/IoResult.h"
#include "exchange/CsvExport.h"

#include <QList>
#include <QPageLayout>
#include <QString>

#include <functional>

class QIODevice;

namespace qdx {

class RichDocument;
class StyleSheet;
class TCard;
class tCardFile;

struct ExportJob {
    QList<TCard*> cards;
    bool listOnly = false;
    bool pageBreaks = false;
    const StyleSheet* baseSheet = nullptr;    // the joined document starts from it
    const StyleSheet* headerSheet = nullptr;  // the card-title styles
    // Where the joined document is built (the window's buffer); a scratch one when null.
    RichDocument* buffer = nullptr;
    // "Selected Text": replaces the joined document by a copy of the editor's selection.
    std::function<void(RichDocument&)> copySelection;
    CsvOptions csv;
    // Paper, orientation and margins for PDF.
    QPageLayout page;
    // The XML database export writes the whole file into a copy of this template.
    const tCardFile* file = nullptr;
    QString xmlDbTemplate;
    // Writers of many files tell how far they are after each; false stops them.
    std::function<bool(int done, int total)> progress;
};

// The page layout printing and PDF use: A4 (or Letter where the locale measures in inches),
// margins in millimetres.
QPageLayout PageLayoutFor(int leftMM, int topMM, int rightMM, int bottomMM, bool landscape = false);

struct ExportFormat {
    QString filter;   // the file dialog's filter text
    QString cliName;  // quiddex-cli export --format
    bool streams;     // can be written to standard output
    // Writes the job to path (through SafeFile); files a page refers to go beside it.
    std::function<IoResult(ExportJob& job, const QString& path)> write;
    // Writes to an open device; pictures are embedded where the format allows.
    std::function<IoResult(ExportJob& job, QIODevice& device)> writeDevice;
    // Writes into a folder named by the path: no type of the export file dialog.
    bool folder = false;
};

// In the order of the export dialog's filters.
const QList<ExportFormat>& ExportFormats();
const ExportFormat* ExportFormatNamed(const QString& cliName);
// The first format whose filter names the file's extension ("*.vcf"), or nullptr.
const ExportFormat* ExportFormatOfFile(const QString& path);

// The joined document of the job, in job.buffer or in scratch.
RichDocument& BuildExportDocument(ExportJob& job, RichDocument& scratch);

IoResult Export_rtf(ExportJob& job, const QString& path);
IoResult Export_txt(ExportJob& job, const QString& path);
IoResult Export_html(ExportJob& job, const QString& path);
IoResult Export_xml(ExportJob& job, const QString& path);
IoResult Export_csv(ExportJob& job, const QString& path);
IoResult Export_qdx3(ExportJob& job, const QString& path);
IoResult Export_pdf(ExportJob& job, const QString& path);
IoResult Export_md(ExportJob& job, const QString& path);
// One vCard per card of the set, for address books and phones.
IoResult Export_vcf(ExportJob& job, const QString& path);
// Every card of job.file, whatever the card set and List Only say.
IoResult Export_xmldb(ExportJob& job, const QString& path);

}  // namespace qdx
