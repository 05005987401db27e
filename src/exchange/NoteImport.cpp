/*
 * Picks the reader for an import, runs it under a progress window and reports how it went, and
 * holds the helpers that turn a note into a card. LoadNotesForImport calls ReadNotes, which
 * chooses by type and, for a folder, by what NoteFolderKindOf finds in it; the cards land in the
 * caller's scratch file. The detail functions build a card from HTML, file it under a group and
 * convert date-times to the card file's stamps.
 */
#include "exchange/NoteImport.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "exchange/EnexImport.h"
#include "exchange/ImportMerge.h"
#include "exchange/MarkdownFolder.h"
#include "exchange/TomboyImport.h"
#include "exchange/VCard.h"
#include "richtext/RichDocument.h"
#include "richtext/ScanUrl.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>

namespace qdx {

NoteFolderKind NoteFolderKindOf(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) return NoteFolderKind::None;
    // Only the folder's own files count: a Markdown folder may hold anything in attachments.
    const qsizetype notes =
        dir.entryList({QStringLiteral("*.note")}, QDir::Files | QDir::Readable | QDir::Hidden).size();
    // Hidden files count for .note above but not here. On equal numbers the folder is taken as
    // Markdown: 3 and 3 gives Markdown, 4 notes against 3 gives Tomboy.
    const qsizetype markdown =
        dir.entryList({QStringLiteral("*.md"), QStringLiteral("*.markdown")}, QDir::Files | QDir::Readable).size();
    // Markdown note programs keep their notes in subfolders too.
    if (notes == 0 && markdown == 0) return IsMarkdownFolder(folder) ? NoteFolderKind::Markdown : NoteFolderKind::None;
    return notes > markdown ? NoteFolderKind::Tomboy : NoteFolderKind::Markdown;
}

// Failures come back in the result's status and message; nothing is shown from here. A Markdown
// folder is refused in this path, with a message naming what was found, while a folder of neither
// kind gets its own message below.
NotesReadResult ReadNotes(tCardFile& target, const QString& path, ImportType type, const ReadProgress& progress)
{
    switch (type) {
    case ImportType::Evernote: return ReadEnex(target, path, progress);
    case ImportType::VCard: return ReadVCards(target, path, progress);
    case ImportType::NoteFolder:
        switch (NoteFolderKindOf(path)) {
        case NoteFolderKind::Tomboy: return ReadTomboyFolder(target, path, progress);
        case NoteFolderKind::Markdown: {
            NotesReadResult r;
            r.status = IoResult::BadDocument;
            r.message = QStringLiteral("folder %1 holds Markdown notes, not Tomboy or Gnote notes").arg(path);
            return r;
        }
        case NoteFolderKind::None: break;
        }
        {
            NotesReadResult r;
            // None covers both a missing folder and one without notes, so the path is looked at
            // again to tell the two apart.
            r.status = QFileInfo(path).isDir() ? IoResult::BadDocument : IoResult::CannotOpen;
            r.message = QFileInfo(path).isDir()
                            ? QStringLiteral(
                                  "folder %1 holds no notes to import: it holds no Markdown (.md) files and no "
                                  "Tomboy or Gnote (.note) files")
                                  .arg(path)
                            : QStringLiteral("folder %1 not found").arg(path);
            return r;
        }
    default: break;
    }
    NotesReadResult r;
    r.status = IoResult::BadDocument;
    r.message = QStringLiteral("file ") + path + QStringLiteral(": this kind of file cannot be imported");
    return r;
}

QString NotesWarningText(const QString& path, const NotesReadResult& result)
{
    // With 18 warnings the first 15 are listed and the last line reads "... and 3 more"; with
    // exactly 15 no such line is added.
    constexpr qsizetype kShown = 15;
    QStringList lines = result.warnings.mid(0, kShown);
    if (result.warnings.size() > kShown)
        lines << QStringLiteral("... and %1 more").arg(result.warnings.size() - kShown);
    return QStringLiteral("Importing %1:\n").arg(path) + lines.join(QLatin1Char('\n'));
}

bool LoadNotesForImport(tCardFile& scratch, const QString& path, ImportType type, int* skipped)
{
    NotesReadResult r;
    {
        // The inner scope ends the progress guard before any error or warning box below is shown.
        ProgressGuard progress(QStringLiteral("Importing file"), 100);
        r = ReadNotes(scratch, path, type, [](qint64 done, qint64 total) {
            // A total of zero would divide by zero, so no step is reported then. The product is
            // taken in 64 bits and only the percentage is narrowed to int. The callback returns
            // true each time, so this path does not cancel a read.
            if (total > 0) SetProgress(int(done * 100 / total));
            return true;
        });
    }
    // Set before the result is tested, so the caller gets the count on failure as well.
    if (skipped) *skipped = r.skipped;
    if (!r) {
        ShowError(r.message);
        return false;
    }
    if (!r.warnings.isEmpty()) ShowWarning(NotesWarningText(path, r));
    return true;
}

namespace detail {

TCard* AddHtmlCard(tCardFile& target, RichDocument& body, const StyleSheet& sheet, const QString& title,
                   const QString& html, QStringList* warnings)
{
    body.clear();  // before the sheet, which would restyle the previous card
    body.setStyleSheet(sheet);
    QString error;
    if (!body.loadHtml(html, &error)) {
        // Too complex for the rich-text import: the words still come in.
        QString text = html;
        // Line breaks and the ends of blocks become newlines before the other tags go, or the
        // words of neighbouring paragraphs would run together: "<p>a</p><p>b</p>" gives "a", a
        // newline, then "b".
        text.replace(QRegularExpression(QStringLiteral("<(br|/p|/div|/li|/h[1-6])\\b[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("\n"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        // Three or more newlines in a row, with or without blanks between them, shrink to one
        // empty line.
        text.replace(QRegularExpression(QStringLiteral("\\n\\s*\\n(\\s*\\n)+")), QStringLiteral("\n\n"));
        text = text.trimmed();
        body.clear();
        body.setStyleSheet(sheet);
        // &amp; is decoded last. Done first, the written text "&amp;lt;" would become "&lt;" and
        // then "<", though the note meant the characters "&lt;".
        body.loadPlainText(text.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
                               .replace(QLatin1String("&lt;"), QLatin1String("<"))
                               .replace(QLatin1String("&gt;"), QLatin1String(">"))
                               .replace(QLatin1String("&quot;"), QLatin1String("\""))
                               .replace(QLatin1String("&amp;"), QLatin1String("&")));
        ScanUrls(*body.textDocument());
        if (warnings) *warnings << QStringLiteral("\"%1\": %2; its text came in without formatting").arg(title, error);
    }
    // Loading is no edit of the user's, so its undo steps are dropped before the body is saved.
    body.textDocument()->clearUndoRedoStacks();
    TCard* card = target.Cards().AddNewCard(title);
    body.saveToCard(card->XMLtag());
    card->CleanUp();
    return card;
}

// A blank group name adds nothing, and a card already in the group is not added twice, so repeated
// tags on one note do no harm.
void AddToGroup(tCardFile& target, const QString& group, const TCard* card)
{
    const QString title = group.trimmed();
    if (title.isEmpty()) return;
    tCardGroup* g = target.Groups().GetGroupbyTitle(title);
    if (!g) g = target.Groups().AddNewGroup(title);
    if (!g->ContainsCard(card)) g->AddCard(card);
}

QString EscapeHtml(const QString& text) { return text.toHtmlEscaped(); }

QString StampFromIso(const QString& text)
{
    QString s = text.trimmed();
    // The basic form of ENEX: 20240105T090000Z.
    static const QRegularExpression basic(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})T(\\d{2})(\\d{2})(\\d{2})(.*)$"));
    // "20240105T090000Z" becomes "2024-01-05T09:00:00Z"; whatever follows the seconds is carried
    // over as the zone. Text that already has separators does not match and goes on unchanged.
    if (const QRegularExpressionMatch m = basic.match(s); m.hasMatch())
        s = QStringLiteral("%1-%2-%3T%4:%5:%6%7")
                .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), m.captured(6),
                     m.captured(7));
    // Tomboy writes seven digits of fractions; Qt reads at most three.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{1,3})\\d*"));
    // Cuts ".0000000" to ".000" and leaves the zone offset after it in place.
    s.replace(fraction, QStringLiteral("\\1"));
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) return {};
    return FormatStamp(dt.toLocalTime());
}

}  // namespace detail

}  // namespace qdx
