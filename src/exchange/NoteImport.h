#pragma once

// What the readers of other note programs' files share: the result they return, the progress
// callback that can cancel them, and the card they make from a note's HTML. Each reader fills a
// scratch card file that the import then merges (ImportMerge.h).

#include "core/IoResult.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qdx {

class RichDocument;
class StyleSheet;
class TCard;
class tCardFile;

// done of total (bytes or files); false cancels the read.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

struct NotesReadResult : IoResult {
    int cards = 0;           // cards made
    int skipped = 0;         // notes left out, each named in warnings
    bool cancelled = false;  // the progress callback said stop; target holds what was read so far
    QStringList warnings;    // for people, one line each
};

// The kinds of folder an import reads, told apart by the files in it.
enum class NoteFolderKind { None, Markdown, Tomboy };
NoteFolderKind NoteFolderKindOf(const QString& folder);

enum class ImportType : int;
// Reads an Evernote export, a vCard file or a folder of notes (as type says) into the scratch
// file for the import, under the progress window; failures as an error box, notes left out as
// a warning. False when nothing is to be merged.
bool LoadNotesForImport(tCardFile& scratch, const QString& path, ImportType type, int* skipped = nullptr);
// Runs the reader of the type; the caller shows the result.
NotesReadResult ReadNotes(tCardFile& target, const QString& path, ImportType type, const ReadProgress& progress);
// The warnings of a read as one message: the first few lines and how many more there are.
QString NotesWarningText(const QString& path, const NotesReadResult& result);

namespace detail {

// A card titled title with the body the HTML gives (plain text when the HTML is beyond the
// import's bounds, with a warning). created and modified: stamps, empty for now.
TCard* AddHtmlCard(tCardFile& target, RichDocument& body, const StyleSheet& sheet, const QString& title,
                   const QString& html, QStringList* warnings);
// Adds card to the group of that title in target, made when missing.
void AddToGroup(tCardFile& target, const QString& group, const TCard* card);
// Text safe inside HTML elements and attribute values.
QString EscapeHtml(const QString& text);
// A stamp of the card file from a date-time in the ISO 8601 forms note programs write
// ("20240105T090000Z", "2010-01-01T10:00:00.0000000+01:00"); empty when it is none.
QString StampFromIso(const QString& text);

}  // namespace detail

}  // namespace qdx
