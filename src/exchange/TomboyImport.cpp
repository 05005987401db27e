/*
 * Turns the XML of *.note files into cards. Each file that can be read goes through parseNote,
 * which streams the XML once and gathers title, dates, tags and an HTML text. ContentHtml builds
 * that HTML line by line, with markOf supplying the HTML of the text marks. NoteCards::add then
 * makes one card of the result, sets its dates and puts it into its groups. One NoteCards object
 * serves a whole folder, so the notes share its style sheet and working document. A note that
 * fails to parse adds no card, just a warning and a count in skipped.
 */
#include "exchange/TomboyImport.h"

#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <optional>

namespace qdx {

namespace {

// Lists nested deeper than this go on at this depth: their items still come in.
constexpr int kMaxListDepth = 32;

// The HTML that starts and ends a mark. ContentHtml writes the pair again on each line the mark
// runs over.
struct Mark {
    QString open;
    QString close;
};

// Marks of the note XML as HTML; unknown ones are passed over (their text stays). The sizes are
// Tomboy's steps over the cards' 10-point text.
std::optional<Mark> markOf(const QXmlStreamReader& xml)
{
    const QStringView name = xml.name();
    // Either test is enough, so a size prefix bound to some other namespace URI still counts.
    const bool size = xml.namespaceUri().endsWith(QLatin1String("/size")) || xml.prefix() == QLatin1String("size");
    if (size) {
        if (name == QLatin1String("small"))
            return Mark{QStringLiteral("<span style=\"font-size:8pt\">"), QStringLiteral("</span>")};
        if (name == QLatin1String("large"))
            return Mark{QStringLiteral("<span style=\"font-size:12pt\">"), QStringLiteral("</span>")};
        if (name == QLatin1String("huge"))
            return Mark{QStringLiteral("<span style=\"font-size:16pt\">"), QStringLiteral("</span>")};
        // Stops here, so an unknown size element is not compared with the plain marks below.
        return std::nullopt;
    }
    if (name == QLatin1String("bold")) return Mark{QStringLiteral("<b>"), QStringLiteral("</b>")};
    if (name == QLatin1String("italic")) return Mark{QStringLiteral("<i>"), QStringLiteral("</i>")};
    if (name == QLatin1String("underline")) return Mark{QStringLiteral("<u>"), QStringLiteral("</u>")};
    if (name == QLatin1String("strikethrough")) return Mark{QStringLiteral("<s>"), QStringLiteral("</s>")};
    if (name == QLatin1String("monospace"))
        return Mark{QStringLiteral("<span style=\"font-family:'Courier New'\">"), QStringLiteral("</span>")};
    if (name == QLatin1String("highlight"))
        return Mark{QStringLiteral("<span style=\"background-color:#ffff00\">"), QStringLiteral("</span>")};
    return std::nullopt;
}

// Writes the note's content as HTML paragraphs: a line of the note is a paragraph, an open
// mark is closed at the line's end and opened again on the next.
class ContentHtml {
public:
    QString html;

    // The first visible character opens a paragraph through ensureOpen and a line feed closes it:
    // "a\n\nb" gives three paragraphs, the middle one empty. Carriage returns are dropped, so CRLF
    // counts as one line break.
    void text(QStringView t)
    {
        for (const QChar c : t) {
            if (c == QLatin1Char('\n')) newline();
            else if (c != QLatin1Char('\r')) {
                ensureOpen();
                html += c == QLatin1Char('<')   ? QStringLiteral("&lt;")
                        : c == QLatin1Char('>') ? QStringLiteral("&gt;")
                        : c == QLatin1Char('&') ? QStringLiteral("&amp;")
                                                : QString(c);
            }
        }
    }
    void link(const QString& href, const QString& text)
    {
        ensureOpen();
        if (href.isEmpty()) {
            html += detail::EscapeHtml(text);
            return;
        }
        // One arg call with both texts fills the places in a single pass; with two calls, the %2
        // of an escape such as %2F in the URL would be taken for a placeholder.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(detail::EscapeHtml(href), detail::EscapeHtml(text));
    }
    // With no line open the mark is just remembered, and ensureOpen writes it when text arrives. A
    // mark opened in the title line, which is not copied, therefore leaves no HTML there.
    void pushMark(const Mark& m)
    {
        m_marks << m;
        if (m_open) html += m.open;
    }
    void popMark()
    {
        if (m_marks.isEmpty()) return;
        if (m_open) html += m_marks.back().close;
        m_marks.removeLast();
    }
    void startList()
    {
        closeLine();
        // The 33rd nested list finds m_lists at 32 and writes no tag but is still counted. endList
        // skips the closing tag at 33 and writes it again at 32, so the tags stay paired.
        if (m_lists < kMaxListDepth) html += QStringLiteral("<ul>");
        ++m_lists;
    }
    void endList()
    {
        closeLine();
        if (m_lists <= 0) return;
        if (m_lists <= kMaxListDepth) html += QStringLiteral("</ul>");
        --m_lists;
    }
    void startItem()
    {
        closeLine();
        if (m_lists > 0) m_inItem = true;
    }
    void endItem()
    {
        closeLine();
        m_inItem = false;
    }
    // Call it last, before html is taken: the content need not end with a line feed, and the open
    // line would lack its closing tags.
    void finish()
    {
        closeLine();
        while (m_lists > 0) endList();
    }

private:
    void ensureOpen()
    {
        if (m_open) {
            // The break is held back until more text comes, so the line feed at an item's end adds
            // no empty line.
            if (m_itemBreak) html += QStringLiteral("<br/>");
            m_itemBreak = false;
            return;
        }
        html += m_inItem && m_lists > 0 ? QStringLiteral("<li>") : QStringLiteral("<p>");
        // Remembers which element was opened, so that closeLine writes the matching end tag.
        m_openItem = m_inItem && m_lists > 0;
        m_open = true;
        for (const Mark& m : std::as_const(m_marks)) html += m.open;
    }
    void newline()
    {
        if (m_openItem) {
            // An item's text ends with a line break; more text in it goes on a line of its own.
            m_itemBreak = true;
            return;
        }
        // A line feed with no line open is a blank line of the note.
        if (!m_open) {
            html += QStringLiteral("<p></p>");
            return;
        }
        closeLine();
    }
    void closeLine()
    {
        if (!m_open) return;
        // Innermost mark first, to keep the HTML nested. The marks stay in m_marks, from where
        // ensureOpen repeats them on the next line.
        for (qsizetype i = m_marks.size() - 1; i >= 0; --i) html += m_marks[i].close;
        html += m_openItem ? QStringLiteral("</li>") : QStringLiteral("</p>");
        m_open = m_openItem = m_itemBreak = false;
    }

    QList<Mark> m_marks;
    int m_lists = 0;
    bool m_inItem = false;
    bool m_open = false;
    bool m_openItem = false;
    bool m_itemBreak = false;
};

// Strings as the XML holds them: add trims the tags and converts the dates. firstLine stands in
// when the title element is blank.
struct ParsedNote {
    QString title;
    QString firstLine;
    QString html;
    QString created;
    QString changed;
    QStringList tags;
};

// On false, error is set and note may be partly filled, so the caller must drop it. depth counts
// the open elements (note is 1, title 2, a tag inside tags 3). readElementText consumes the end
// tag itself, which is why each such call goes with a --depth.
bool parseNote(const QByteArray& bytes, ParsedNote& note, QString& error)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("note")) {
        error = xml.hasError() ? xml.errorString() : QStringLiteral("not a Tomboy or Gnote note (no <note> element)");
        return false;
    }
    ContentHtml content;
    int depth = 1;
    int contentDepth = 0;    // depth of <note-content>, 0 outside it
    bool titleLine = false;  // the first line of the content repeats the title
    bool skipBlank = false;  // and a blank line usually follows it
    QList<int> markDepths;   // depths of the open marks
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = xml.name().toString();
            if (contentDepth == 0) {
                // A child element inside one of these fields makes readElementText raise an error,
                // and the whole note is then left out.
                if (depth == 2 && name == QLatin1String("title")) note.title = xml.readElementText(), --depth;
                else if (depth == 2 && name == QLatin1String("create-date"))
                    note.created = xml.readElementText(), --depth;
                else if (depth == 2 && name == QLatin1String("last-change-date"))
                    note.changed = xml.readElementText(), --depth;
                else if (depth == 3 && name == QLatin1String("tag")) note.tags << xml.readElementText(), --depth;
                else if (name == QLatin1String("note-content")) {
                    contentDepth = depth;
                    titleLine = true;
                }
                continue;
            }
            const bool isLink =
                xml.namespaceUri().endsWith(QLatin1String("/link")) || xml.prefix() == QLatin1String("link");
            if (isLink) {
                // Marks inside a link are flattened: their text stays, their formatting does not.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                QString target = text;
                target.replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (titleLine) {
                    note.firstLine += text;
                    continue;
                }
                skipBlank = false;
                // The link's text is also its target: an internal link reading "Shopping list"
                // points to "card:Shopping list".
                if (name == QLatin1String("internal")) content.link(QStringLiteral("card:") + target.trimmed(), text);
                else if (name == QLatin1String("url")) content.link(target.trimmed(), text);
                else content.link({}, text);  // broken: its note is gone
                continue;
            }
            if (name == QLatin1String("list")) {
                content.startList();
                // A list ends the title line even without a line feed; otherwise its items would
                // go into firstLine.
                skipBlank = titleLine = false;
            } else if (name == QLatin1String("list-item")) {
                content.startItem();
            } else if (const std::optional<Mark> m = markOf(xml)) {
                content.pushMark(*m);
                markDepths << depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // The depth noted at the start tag tells whether this end tag closes a mark, so an
            // unknown element, for which nothing was pushed, pops nothing.
            if (contentDepth > 0) {
                if (depth == contentDepth) {
                    contentDepth = 0;
                } else if (!markDepths.isEmpty() && markDepths.back() == depth) {
                    content.popMark();
                    markDepths.removeLast();
                } else if (xml.name() == QLatin1String("list-item")) {
                    content.endItem();
                } else if (xml.name() == QLatin1String("list")) {
                    content.endList();
                }
            }
            --depth;
        } else if (t == QXmlStreamReader::Characters && contentDepth > 0) {
            QStringView text = xml.text();
            if (titleLine) {
                // Marks split the title line into several tokens, so pieces are added until a line
                // feed turns up. "Title\n\nBody" gives firstLine "Title" and leaves "\nBody", from
                // which the next step makes "Body".
                const qsizetype nl = text.indexOf(QLatin1Char('\n'));
                note.firstLine += text.left(nl < 0 ? text.size() : nl);
                if (nl < 0) continue;
                titleLine = false;
                skipBlank = true;
                text = text.mid(nl + 1);
            }
            // An empty piece keeps the flag up: the blank line may come with the next token.
            if (skipBlank && !text.isEmpty()) {
                if (text.startsWith(QLatin1Char('\n'))) text = text.mid(1);
                skipBlank = false;
            }
            content.text(text);
        }
    }
    // XML that breaks off in the middle is an error too, so half a note is not taken.
    if (xml.hasError()) {
        error = QStringLiteral("%1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    content.finish();
    note.html = std::move(content.html);
    return true;
}

class NoteCards {
public:
    explicit NoteCards(tCardFile& target) : m_target(target), m_sheet(StyleSheet::factoryTemplates())
    {
        // The document is used for note after note and nobody undoes anything in it, so it need
        // not record undo steps.
        m_body.textDocument()->setUndoRedoEnabled(false);
    }

    void add(const QByteArray& bytes, const QString& name, NotesReadResult& result)
    {
        ParsedNote note;
        QString error;
        if (!parseNote(bytes, note, error)) {
            ++result.skipped;
            result.warnings << QStringLiteral("%1 left out: %2").arg(name, error);
            return;
        }
        // Template notes leave before a card is made and count neither as cards nor as skipped.
        for (const QString& tag : std::as_const(note.tags))
            if (tag.trimmed() == QLatin1String("system:template")) return;
        QString title = note.title.simplified();
        if (title.isEmpty()) title = note.firstLine.simplified();
        if (title.isEmpty()) title = QStringLiteral("Untitled note");
        TCard* card = detail::AddHtmlCard(m_target, m_body, m_sheet, title, note.html, &result.warnings);
        // A date that yields no stamp leaves the card's own value alone.
        if (const QString created = detail::StampFromIso(note.created); !created.isEmpty()) card->setCreatedAt(created);
        if (const QString changed = detail::StampFromIso(note.changed); !changed.isEmpty())
            card->setModifiedAt(changed);
        for (const QString& raw : std::as_const(note.tags)) {
            const QString tag = raw.trimmed();
            static const QString notebook = QStringLiteral("system:notebook:");
            // "system:notebook:Work" puts the card into the group "Work"; other system tags are
            // dropped, and a plain tag is itself the group's name.
            if (tag.startsWith(notebook)) detail::AddToGroup(m_target, tag.mid(notebook.size()), card);
            else if (!tag.startsWith(QLatin1String("system:"))) detail::AddToGroup(m_target, tag, card);
        }
        ++result.cards;
    }

private:
    tCardFile& m_target;
    StyleSheet m_sheet;
    RichDocument m_body;
};

}  // namespace

// A note that cannot be parsed shows in skipped and warnings; status is not set here.
NotesReadResult ReadTomboyNote(tCardFile& target, const QByteArray& bytes, const QString& name)
{
    NotesReadResult result;
    NoteCards(target).add(bytes, name, result);
    return result;
}

NotesReadResult ReadTomboyFolder(tCardFile& target, const QString& folder, const ReadProgress& progress)
{
    NotesReadResult result;
    const QDir dir(folder);
    if (!dir.exists()) {
        result.status = IoResult::CannotOpen;
        result.message = QStringLiteral("folder ") + folder + QStringLiteral(" not found");
        return result;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.note")}, QDir::Files | QDir::Hidden, QDir::Name);
    if (files.isEmpty()) {
        result.status = IoResult::BadDocument;
        result.message = QStringLiteral("folder %1 holds no Tomboy or Gnote notes (*.note files)").arg(folder);
        return result;
    }
    NoteCards cards(target);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Asked before each file. After a cancel, the cards added so far stay in target.
        if (progress && !progress(i, files.size())) {
            result.cancelled = true;
            return result;
        }
        const QString path = dir.filePath(files[i]);
        QFile file(path);
        // Checked before opening, so an oversized file is not loaded. The shift by 20 turns bytes
        // into MB.
        if (file.size() > kMaxTomboyNote) {
            ++result.skipped;
            result.warnings << QStringLiteral("%1 left out: larger than %2 MB").arg(path).arg(kMaxTomboyNote >> 20);
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            ++result.skipped;
            result.warnings << QStringLiteral("%1 left out: %2").arg(path, file.errorString());
            continue;
        }
        cards.add(file.readAll(), path, result);
    }
    if (progress) progress(files.size(), files.size());
    return result;
}

}  // namespace qdx
