/*
 * Reads an Evernote export as a stream and adds a card to the target for each note whose text is
 * within the limit. EnexReader::read feeds the XML parser block by block and passes its tokens on:
 * startElement chooses where text goes, characters stores it, and endElement closes it. At the end
 * of a note makeCard turns the collected Note into a card through noteHtml, and the note is freed,
 * so one note with its attachments is held at a time. Errors, warnings and counts gather in one
 * result; cards made before an error or a cancel are not taken back here.
 */
#include "exchange/EnexImport.h"

#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace qdx {

namespace {

// One read from the device; progress is reported about every four of these, which is 1 MiB.
constexpr qint64 kBlock = 256 * 1024;

// One attachment, decoded while it is read. Once tooBig is set, data stays empty, but md5 goes on
// so that the hash can still be matched.
struct Resource {
    QByteArray data;
    QCryptographicHash md5{QCryptographicHash::Md5};
    QByteArray pendingBase64;  // fewer than four characters of the last piece
    QString mime;
    QString fileName;
    QString hash;  // lower-case hex, when the data ended
    bool tooBig = false;
    bool used = false;
};

struct Note {
    QString title;
    QString content;
    QString created;
    QString updated;
    QString sourceUrl;
    QStringList tags;
    // Held by pointer because m_capture points at strings inside a Resource, and the vector may
    // move its elements when it grows.
    std::vector<std::unique_ptr<Resource>> resources;
    qint64 resourceBytes = 0;
    bool contentTooBig = false;
};

// Value of one attribute from the raw text inside a tag, in either kind of quotes and any letter
// case of the name; empty when it is absent. Entities in the value are not decoded.
QString attribute(const QString& attrs, const char* name)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)')").arg(QLatin1String(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(attrs);
    if (!m.hasMatch()) return {};
    // The group of the quote style not used is null, which tells the two apart.
    return m.captured(2).isNull() ? m.captured(3) : m.captured(2);
}

// The bytes decide, not the type the file states: a resource declared as an image whose data is
// not recognised is shown by name.
bool isPicture(const Resource& r) { return !r.tooBig && !r.data.isEmpty() && !detectPictureFormat(r.data).isEmpty(); }

QString resourceName(const Resource& r)
{
    if (!r.fileName.trimmed().isEmpty()) return r.fileName.trimmed();
    return r.mime.isEmpty() ? QStringLiteral("attachment") : QStringLiteral("attachment (%1)").arg(r.mime);
}

QString resourceHtml(const Resource& r)
{
    if (isPicture(r)) {
        const QString mime = QStringLiteral("image/") + detectPictureFormat(r.data);
        // The picture travels inside the HTML as a data URL, labelled with the format found in the
        // bytes.
        return QStringLiteral("<img src=\"data:%1;base64,%2\">").arg(mime, QString::fromLatin1(r.data.toBase64()));
    }
    const QString what = r.tooBig ? QStringLiteral("[file not imported, too large: %1]") : QStringLiteral("[file: %1]");
    // Names and types come from the file and may hold < or &, so the whole text is escaped.
    return detail::EscapeHtml(what.arg(resourceName(r)));
}

// The ENML of a note as HTML the import takes: media by their hash, check boxes as characters,
// encrypted parts as a word.
QString noteHtml(Note& note)
{
    QString html = note.content;
    html.remove(QRegularExpression(QStringLiteral("<\\?xml[^>]*\\?>")));
    html.remove(QRegularExpression(QStringLiteral("<!DOCTYPE[^>]*>"), QRegularExpression::CaseInsensitiveOption));
    // The shortest match ends each block at its own closing tag, line breaks included. A greedy
    // one would swallow the text between two encrypted parts.
    html.replace(
        QRegularExpression(QStringLiteral("<en-crypt\\b.*?</en-crypt\\s*>"),
                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption),
        QStringLiteral("[encrypted text]"));
    // Two attachments with the same bytes share a hash. The first one answers for it; the second
    // stays unused and is added after the text.
    QHash<QString, Resource*> byHash;
    for (const auto& r : note.resources)
        if (!r->hash.isEmpty() && !byHash.contains(r->hash)) byHash.insert(r->hash, r.get());

    QString out;
    out.reserve(html.size());
    // End of the last match; the text between it and the next match is copied over unchanged.
    qsizetype at = 0;
    // One pass over both kinds, so a replacement is never searched again.
    static const QRegularExpression either(
        QStringLiteral("<en-(todo|media)\\b([^>]*?)/?>(\\s*</en-(todo|media)\\s*>)?"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = either.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString attrs = m.captured(2);
        if (m.captured(1).compare(QLatin1String("todo"), Qt::CaseInsensitive) == 0) {
            // A box without the attribute counts as not checked.
            out += attribute(attrs, "checked").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("\u2611 ")
                       : QStringLiteral("\u2610 ");
            continue;
        }
        // The stored hashes are lower case, so the one in the text is brought to the same form.
        Resource* r = byHash.value(attribute(attrs, "hash").toLower());
        if (!r) {
            out += QStringLiteral("[attachment missing from the export]");
            continue;
        }
        // Several references may show the same attachment; the mark only keeps it from being added
        // once more at the end.
        r->used = true;
        out += resourceHtml(*r);
    }
    out += QStringView(html).mid(at);
    html.clear();

    // Attachments the text does not refer to follow it, one paragraph each, so that they are not
    // lost.
    for (const auto& r : note.resources)
        if (!r->used) out += QStringLiteral("<p>") + resourceHtml(*r) + QStringLiteral("</p>");
    if (!note.sourceUrl.trimmed().isEmpty()) {
        const QString url = detail::EscapeHtml(note.sourceUrl.trimmed());
        out += QStringLiteral("<p>Source: <a href=\"%1\">%1</a></p>").arg(url);
    }
    return out;
}

// Reads one document and is then spent, as neither parser nor result is reset. m_note exists only
// inside a note element, and m_capture is null or points into m_note or at m_text.
class EnexReader {
public:
    EnexReader(tCardFile& target, const QString& name, const EnexLimits& limits)
        : m_target(target), m_name(name), m_limits(limits), m_sheet(StyleSheet::factoryTemplates())
    {
        // The body is a work surface reused for note after note, so undo steps would be wasted
        // effort.
        m_body.textDocument()->setUndoRedoEnabled(false);
    }

    NotesReadResult read(QIODevice& device, const ReadProgress& progress)
    {
        // A sequential device cannot tell its size; progress then gets 0 as the total.
        const qint64 total = device.isSequential() ? 0 : device.size();
        qint64 lastReported = 0;
        for (;;) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // The parser reports a premature end whenever it has used up what it was given,
                // the very first call included. While the device has more, that is a request for
                // the next block and not an error; parsing resumes where it stopped.
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !device.atEnd()) {
                    const QByteArray block = device.read(kBlock);
                    // Nothing read although the device is not at its end means that reading
                    // failed.
                    if (block.isEmpty() && !device.atEnd())
                        return fail(QStringLiteral("file %1: %2").arg(m_name, device.errorString()));
                    m_xml.addData(block);
                    if (progress && device.pos() - lastReported >= 4 * kBlock) {
                        lastReported = device.pos();
                        // False from the callback stops the reading. Only cancelled is set; the
                        // status stays as it was.
                        if (!progress(device.pos(), total)) {
                            m_result.cancelled = true;
                            return m_result;
                        }
                    }
                    continue;
                }
                // The device is exhausted and the document still open. Without a root element
                // there was nothing to read; with one, the text broke off on the way.
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    if (!m_sawRoot) return fail(QStringLiteral("file %1 is empty").arg(m_name));
                    return fail(QStringLiteral("file %1 ends in the middle of a note; it may be cut off (%2 %3 read)")
                                    .arg(m_name)
                                    .arg(m_result.cards)
                                    .arg(m_result.cards == 1 ? QStringLiteral("note") : QStringLiteral("notes")));
                }
                return fail(QStringLiteral("file %1: %2 at line %3, column %4")
                                .arg(m_name, m_xml.errorString())
                                .arg(m_xml.lineNumber())
                                .arg(m_xml.columnNumber()));
            }
            if (t == QXmlStreamReader::EndDocument) break;
            // token has already put the message into m_result.
            if (!token(t)) return m_result;
        }
        // Reports the end in full; the answer no longer matters.
        if (progress) progress(total, total);
        return m_result;
    }

private:
    NotesReadResult fail(const QString& message)
    {
        // Sets status and message only, so the card count and the warnings gathered so far are
        // still returned.
        m_result.status = IoResult::BadDocument;
        m_result.message = message;
        return m_result;
    }

    // False when the document turns out not to be an export.
    bool token(QXmlStreamReader::TokenType t)
    {
        switch (t) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = m_xml.name();
            // Depth 0 means the root element, the one place where a foreign XML document is told
            // from an export.
            if (m_depth == 0) {
                m_sawRoot = true;
                if (name != QLatin1String("en-export")) {
                    fail(QStringLiteral("file %1 is not an Evernote export (it starts with <%2>, not <en-export>)")
                             .arg(m_name, name.toString()));
                    return false;
                }
            }
            ++m_depth;
            // Only four names are kept, while m_depth counts on. The path must hold the new name
            // before startElement compares it.
            if (m_depth <= 4) m_path.resize(m_depth), m_path[m_depth - 1] = name.toString();
            startElement();
            break;
        }
        case QXmlStreamReader::EndElement:
            // Runs before the path is shortened, because it still has to find the closing
            // element's own name there.
            endElement();
            if (m_depth <= 4) m_path.resize(m_depth - 1);
            --m_depth;
            break;
        // One text may arrive in several pieces, so what takes it appends and does not assign.
        case QXmlStreamReader::Characters: characters(m_xml.text()); break;
        default: break;
        }
        return true;
    }

    bool at(std::initializer_list<const char*> path) const
    {
        // The depth has to match exactly: an element nested deeper, below the title for instance,
        // is not taken for the title.
        if (qsizetype(path.size()) != m_depth) return false;
        qsizetype i = 0;
        for (const char* p : path)
            if (m_path.value(i++) != QLatin1String(p)) return false;
        return true;
    }

    void startElement()
    {
        // Any start tag ends the running capture, so an element's text is taken only up to its
        // first child.
        m_capture = nullptr;
        if (at({"en-export", "note"})) {
            m_note = std::make_unique<Note>();
            return;
        }
        // Outside a note nothing is collected.
        if (!m_note) return;
        if (at({"en-export", "note", "resource"})) {
            m_note->resources.push_back(std::make_unique<Resource>());
            return;
        }
        Resource* r = m_note->resources.empty() ? nullptr : m_note->resources.back().get();
        // A tag is first read into m_text and joins the list when it ends, since there may be many
        // of them. The file name sits at depth 5, one deeper than m_path reaches, so its own name
        // comes from the parser and only its parent from the path.
        if (at({"en-export", "note", "title"})) m_capture = &m_note->title;
        else if (at({"en-export", "note", "content"})) m_capture = &m_note->content;
        else if (at({"en-export", "note", "created"})) m_capture = &m_note->created;
        else if (at({"en-export", "note", "updated"})) m_capture = &m_note->updated;
        else if (at({"en-export", "note", "tag"})) m_capture = &m_text;
        else if (at({"en-export", "note", "note-attributes", "source-url"})) m_capture = &m_note->sourceUrl;
        else if (r && at({"en-export", "note", "resource", "mime"})) m_capture = &r->mime;
        else if (r && at({"en-export", "note", "resource", "data"})) m_inData = true;
        else if (r && m_depth == 5 && m_path.value(3) == QLatin1String("resource-attributes") &&
                 m_xml.name() == QLatin1String("file-name"))
            m_capture = &r->fileName;
        // When an element occurs twice in a note, the later text replaces the earlier.
        if (m_capture) m_capture->clear();
    }

    void characters(QStringView text)
    {
        if (m_inData) {
            data(text);
            return;
        }
        if (!m_capture || !m_note) return;
        // Text over the limit is dropped entirely and not cut, as half a markup document is of no
        // use. With m_capture null the remaining pieces are ignored, and makeCard leaves the note
        // out.
        if (m_capture == &m_note->content && m_capture->size() + text.size() > m_limits.maxContent) {
            m_note->contentTooBig = true;
            m_capture->clear();
            m_capture = nullptr;
            return;
        }
        // Titles, tags and names are short; a file that says otherwise gets them cut.
        if (m_capture != &m_note->content && m_capture->size() + text.size() > 64 * 1024) return;
        m_capture->append(text);
    }

    void data(QStringView text)
    {
        Resource& r = *m_note->resources.back();
        // Keeps only Base64 characters, so line breaks and indents do not upset the counting in
        // fours.
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' ||
                u == '=')
                r.pendingBase64 += char(u);
        }
        // Decoding in portions of about 64 K characters, some 48 KiB of data, avoids holding the
        // whole encoded text.
        if (r.pendingBase64.size() >= 64 * 1024) decodePending(r, false);
    }

    void decodePending(Resource& r, bool last)
    {
        // Four characters make three bytes, so only whole groups may be decoded before the end: of
        // 65,538 characters 65,536 are taken and two wait for the next portion. The last call
        // takes whatever is left.
        const qsizetype whole = last ? r.pendingBase64.size() : r.pendingBase64.size() / 4 * 4;
        const QByteArray bytes = QByteArray::fromBase64(r.pendingBase64.left(whole));
        r.pendingBase64.remove(0, whole);
        // The hash covers all of the data, also past the bound, so the note still finds it by name.
        r.md5.addData(bytes);
        if (r.tooBig) return;
        // Two limits apply, one for the attachment and one for all data the note holds.
        if (r.data.size() + bytes.size() > m_limits.maxResource ||
            m_note->resourceBytes + bytes.size() > m_limits.maxNoteResources) {
            r.tooBig = true;
            // Gives back what this attachment had used, so that later ones can still fit. With a
            // note limit of 100 and 60 held, a second one growing past 40 is dropped, and 40 are
            // free again for a third.
            m_note->resourceBytes -= r.data.size();
            r.data = QByteArray();
            return;
        }
        r.data += bytes;
        m_note->resourceBytes += bytes.size();
    }

    void endElement()
    {
        if (m_inData && at({"en-export", "note", "resource", "data"})) {
            Resource& r = *m_note->resources.back();
            // The rest must be decoded before the hash is taken, or the hash would not match the
            // one in the note's text.
            decodePending(r, true);
            r.hash = QString::fromLatin1(r.md5.result().toHex());
            m_inData = false;
        }
        if (m_note && m_capture == &m_text && at({"en-export", "note", "tag"})) m_note->tags << m_text;
        // Cleared before the note is freed below, as it may point into it.
        m_capture = nullptr;
        if (m_note && at({"en-export", "note"})) {
            // Only now are content and attachments complete, so that media can be found by hash
            // wherever they stood in the note.
            makeCard(*m_note);
            m_note.reset();
        }
    }

    void makeCard(Note& note)
    {
        // Line breaks and runs of spaces in a title become single spaces.
        QString title = note.title.simplified();
        if (title.isEmpty()) title = QStringLiteral("Untitled note");
        if (note.contentTooBig) {
            // The note is counted and named in a warning, and no card is made.
            ++m_result.skipped;
            m_result.warnings << QStringLiteral("\"%1\" left out: its text is larger than %2 MB")
                                     .arg(title)
                                     .arg(m_limits.maxContent / (1024 * 1024));
            return;
        }
        for (const auto& r : note.resources)
            if (r->tooBig)
                m_result.warnings << QStringLiteral(
                                         "\"%1\": the attachment %2 is too large to import; only its "
                                         "name is in the card")
                                         .arg(title, resourceName(*r));
        TCard* card = detail::AddHtmlCard(m_target, m_body, m_sheet, title, noteHtml(note), &m_result.warnings);
        // A date that does not read gives an empty stamp, and the card keeps the one it has.
        if (const QString created = detail::StampFromIso(note.created); !created.isEmpty()) card->setCreatedAt(created);
        if (const QString updated = detail::StampFromIso(note.updated); !updated.isEmpty())
            card->setModifiedAt(updated);
        else if (!card->CreatedAt().isEmpty() && !note.created.isEmpty()) card->setModifiedAt(card->CreatedAt());
        // Tags become groups, so a note with three different tags puts its card into three.
        for (const QString& tag : std::as_const(note.tags)) detail::AddToGroup(m_target, tag, card);
        ++m_result.cards;
    }

    tCardFile& m_target;
    QString m_name;
    EnexLimits m_limits;
    StyleSheet m_sheet;
    RichDocument m_body;
    QXmlStreamReader m_xml;
    NotesReadResult m_result;
    QStringList m_path;  // the element names down to the depth that matters
    qsizetype m_depth = 0;
    bool m_sawRoot = false;
    std::unique_ptr<Note> m_note;
    QString* m_capture = nullptr;
    QString m_text;
    bool m_inData = false;
};

}  // namespace

NotesReadResult ReadEnex(tCardFile& target, QIODevice& device, const QString& name, const ReadProgress& progress,
                         const EnexLimits& limits)
{
    // A fresh reader for each call keeps nothing over from an earlier file.
    return EnexReader(target, name, limits).read(device, progress);
}

NotesReadResult ReadEnex(tCardFile& target, const QString& path, const ReadProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        NotesReadResult r;
        r.status = IoResult::CannotOpen;
        r.message = QStringLiteral("file ") + path + QStringLiteral(" not found");
        return r;
    }
    // The path doubles as the name in messages.
    return ReadEnex(target, file, path, progress);
}

}  // namespace qdx
