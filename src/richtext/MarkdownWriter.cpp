/*
 * Turns a document into Markdown in one walk over its top-level items, done by a helper object
 * that lives for one render() call. top() collects a paragraph's items into one string and appends
 * it to the output when the next paragraph, a table or the end is reached; run() turns a single
 * item into text, for paragraphs and table cells alike. The string collected so far is handed to
 * run(), because what stands before a run decides how its emphasis is written. Pictures kept
 * outside the page go to the writer's image list.
 */
#include "richtext/MarkdownWriter.h"

#include "richtext/RichInternal.h"

#include <QRegularExpression>
#include <QUrl>

namespace qdx {

using namespace detail;

namespace {

// Characters that would otherwise start markup.
QString escaped(const QString& text)
{
    static const QRegularExpression special(QStringLiteral(R"(([\\`*_\[\]<>#|~]))"));
    QString s = text;
    // The first backslash of the replacement is literal and the second, with the 1, names the
    // captured character: a*b becomes a\*b.
    s.replace(special, QStringLiteral(R"(\\1)"));
    s.replace(QChar::LineSeparator, QLatin1String("  \n"));
    return s;
}

// Text at a paragraph's start that a reader would take for a list item gets its marker escaped.
QString unlisted(const QString& para)
{
    static const QRegularExpression mark(QStringLiteral(R"(^\s{0,3}(?:[-+](?=\s|$)|\d{1,9}([.)])(?=\s|$)))"));
    const QRegularExpressionMatch m = mark.match(para);
    if (!m.hasMatch()) return para;
    // Group 1 is set only for a number, where the dot or bracket after it is escaped; for a bullet
    // the match ends on the bullet itself. So "12. May" becomes "12\. May" and "- x" becomes "\-
    // x". A star needs no case here, as escaped() has dealt with it.
    const qsizetype at = m.capturedStart(1) >= 0 ? m.capturedStart(1) : m.capturedEnd() - 1;
    return para.left(at) + QLatin1Char('\\') + para.mid(at);
}

QString extensionOf(const QString& format)
{
    if (format == QLatin1String("jpeg")) return QStringLiteral("jpg");
    return format.isEmpty() ? QStringLiteral("png") : format;
}

// The heading level a paragraph style stands for by its name (0: none).
int headingLevel(const StyleSheet& sheet, int paraNo)
{
    static const QRegularExpression numbered(QStringLiteral("^Heading ([1-6])$"));
    if (paraNo < 0 || paraNo >= sheet.paraStyles.size()) return 0;
    const QString& name = sheet.paraStyles[paraNo].name;
    if (name == QLatin1String("Heading")) return 1;
    if (name == QLatin1String("Subheading")) return 2;
    const QRegularExpressionMatch m = numbered.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The document, the image list and the link map are held by reference, so they must outlive this
// object.
struct MdOut {
    const RichDocument& doc;
    int headingPara;
    QString prefix;
    QList<HtmlWriter::Image>& images;
    const std::function<QString(const QString&)>& linkTarget;
    QString out;
    int imageNo = 0;

    QString picture(const QTextImageFormat& f)
    {
        const QByteArray data = f.property(RichProp::PictureData).toByteArray();
        QString format = f.stringProperty(RichProp::PictureFormat);
        if (format.isEmpty()) format = detectPictureFormat(data);
        if (prefix.isEmpty())
            return QStringLiteral("![](data:image/%1;base64,%2)")
                .arg(format.isEmpty() ? QStringLiteral("png") : format, QString::fromLatin1(data.toBase64()));
        // The counter is raised first, so with the prefix "img_" and none before, the first
        // picture is img_1.png. The list keeps the plain name; only the reference in the text is
        // percent-encoded, with slashes left alone so that a folder in the prefix still works.
        const QString name = prefix + QString::number(++imageNo) + QLatin1Char('.') + extensionOf(format);
        images.append({name, data});
        // A prefix may hold spaces, which would end the destination.
        return QStringLiteral("![](%1)").arg(QString::fromUtf8(QUrl::toPercentEncoding(name, "/")));
    }

    // before: what the paragraph holds so far, which decides how emphasis is written.
    QString run(const ItemInfo& item, const QString& before, bool heading = false)
    {
        QString s;
        switch (item.kind) {
        case ItemKind::Text: {
            // Blank text gets neither emphasis nor link: markers around nothing but spaces would
            // show as characters. It also guarantees that inner below is not empty when its first
            // and last characters are read.
            if (item.text.trimmed().isEmpty()) return item.text;
            s = escaped(item.text);
            const QList<TextStyle>& styles = doc.styleSheet().textStyles;
            if (!heading && item.styleNo >= 0 && item.styleNo < styles.size()) {
                // Emphasis must hug the words: spaces stay outside the markers.
                const TextStyle& st = styles[item.styleNo];
                // Struck-out, bold and italic text opens with ~~*** and closes with the same
                // characters reversed, ***~~, so that the markers nest.
                const QString marks = QString(st.strikeout ? QStringLiteral("~~") : QString()) +
                                      QString(st.bold ? QStringLiteral("**") : QString()) +
                                      QString(st.italic ? QStringLiteral("*") : QString());
                if (!marks.isEmpty()) {
                    const qsizetype lead =
                        s.size() - QString(s).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
                    const qsizetype trail =
                        s.size() - QString(s).remove(QRegularExpression(QStringLiteral("\\s+$"))).size();
                    const QString inner = s.mid(lead, s.size() - lead - trail);
                    const auto punct = [](QChar c) { return c.isPunct() || c.isSymbol(); };
                    // The run touches what stands before it, with no space between. Bold "(a)"
                    // right after "x" would give x**(a)**, where the stars do not open emphasis,
                    // so the tags are used. The last character counts whatever follows, since the
                    // next item is not known yet.
                    const bool joined = lead == 0 && !before.isEmpty() && !before.back().isSpace();
                    // Markers next to other markers run together, and next to punctuation they
                    // may not count as emphasis: there the tags say it.
                    const bool tags = before.endsWith(u'*') || before.endsWith(u'~') ||
                                      (joined && punct(inner.front())) || punct(inner.back());
                    QString open, close;
                    if (tags) {
                        if (st.strikeout) open += QLatin1String("<del>"), close.prepend(QLatin1String("</del>"));
                        if (st.bold) open += QLatin1String("<strong>"), close.prepend(QLatin1String("</strong>"));
                        if (st.italic) open += QLatin1String("<em>"), close.prepend(QLatin1String("</em>"));
                    } else {
                        open = marks;
                        close = marks;
                        std::reverse(close.begin(), close.end());
                    }
                    s = s.left(lead) + open + inner + close + s.right(trail);
                }
            }
            break;
        }
        case ItemKind::Tab: s = QStringLiteral(" "); break;
        case ItemKind::Picture: s = picture(item.format.toImageFormat()); break;
        default: return {};
        }
        if (!item.tag.isEmpty()) {
            QString target = linkTarget ? linkTarget(item.tag) : QString();
            if (target.isEmpty()) target = item.tag;
            // Inside angle brackets a destination may hold spaces, but no line break or bracket.
            target.replace(QLatin1Char('<'), QLatin1String("%3C")).replace(QLatin1Char('>'), QLatin1String("%3E"));
            target.replace(QLatin1Char('\n'), QLatin1String("%0A"));
            s = QStringLiteral("[%1](<%2>)").arg(s, target);
        }
        return s;
    }

    // Cell contents on one line, for pipe tables.
    QString cellText(QTextTable* t, int r, int c)
    {
        QString s;
        walkItems(doc, t->cellAt(r, c).begin(), [&](const ItemInfo& item) {
            // A table row has to stay on one line: paragraphs are joined with <br>, and the line
            // breaks that escaped() wrote become spaces.
            if (item.startsParagraph && !s.isEmpty()) s += QLatin1String("<br>");
            s += run(item, s).replace(QLatin1Char('\n'), QLatin1Char(' '));
            return true;
        });
        return s;
    }

    // The first row becomes the header, which a pipe table cannot do without; the separator line
    // after it has one cell per column, for two columns | --- | --- |.
    void table(QTextTable* t)
    {
        if (!out.isEmpty()) out += QLatin1Char('\n');
        for (int r = 0; r < t->rows(); ++r) {
            out += QLatin1Char('|');
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt() returns a merged cell for each position it covers. Its contents go to
                // its first position and the others stay empty, which keeps the number of columns
                // equal in all rows.
                const bool own = cell.row() == r && cell.column() == c;
                out += QLatin1Char(' ') + (own ? cellText(t, r, c) : QString()) + QStringLiteral(" |");
            }
            out += QLatin1Char('\n');
            if (r == 0)
                out += QStringLiteral("|") + QStringLiteral(" --- |").repeated(t->columns()) + QLatin1Char('\n');
        }
    }

    void top()
    {
        QString para;
        bool open = false;
        bool list = false;      // the open paragraph is a list item
        bool lastList = false;  // so was the last one written
        bool plain = false;     // neither a list item, a heading nor a line
        // Empty paragraphs are dropped; a blank line ends a paragraph, list items follow
        // each other directly.
        auto flush = [&] {
            if (open && !para.trimmed().isEmpty()) {
                if (plain) para = unlisted(para);
                if (!out.isEmpty() && !(list && lastList)) out += QLatin1Char('\n');
                out += para + QLatin1Char('\n');
                lastList = list;
            }
            para.clear();
            open = false;
        };
        walkItems(doc, doc.textDocument()->rootFrame()->begin(), [&](const ItemInfo& item) {
            if (item.kind == ItemKind::Table) {
                flush();
                table(item.table);
                // Reset so that a list item after the table still gets the blank line that ends
                // the table.
                lastList = false;
                return true;
            }
            if (item.kind == ItemKind::PageBreak) return true;
            if (item.startsParagraph) {
                flush();
                open = true;
                list = item.block.textList() != nullptr;
                plain = false;
                if (item.kind == ItemKind::HorizontalLine) {
                    // The blank line written by flush() matters here: dashes directly below text
                    // would turn that text into a heading.
                    para = QStringLiteral("---");
                    return true;
                }
                if (list) {
                    const QTextListFormat lf = item.block.textList()->format();
                    // The top level has indent 1 and gets no spaces, each deeper level two more:
                    // indent 3 gives four.
                    const QString indent = QString(2 * std::max(0, lf.indent() - 1), QLatin1Char(' '));
                    const bool numbered = lf.style() != QTextListFormat::ListDisc &&
                                          lf.style() != QTextListFormat::ListCircle &&
                                          lf.style() != QTextListFormat::ListSquare;
                    para = indent + (numbered
                                         ? QStringLiteral("%1. ").arg(item.block.textList()->itemNumber(item.block) + 1)
                                         : QStringLiteral("- "));
                } else if (item.paraNo == headingPara) {
                    para = QStringLiteral("## ");
                } else if (const int level = headingLevel(doc.styleSheet(), item.paraNo)) {
                    para = QString(level, QLatin1Char('#')) + QLatin1Char(' ');
                } else {
                    plain = true;
                }
            }
            // A # at the start can only be the heading prefix, since escaped() writes one in the
            // text as \#. Headings get no emphasis markers.
            para += run(item, para, para.startsWith(QLatin1Char('#')));
            return true;
        });
        flush();
    }
};

}  // namespace

QByteArray MarkdownWriter::render()
{
    m_images.clear();
    // The image list is passed by reference and was emptied above, so images() tells of the last
    // render alone. With four pictures before, the next file gets number 5.
    MdOut w{document(), m_headingPara, m_imagePrefix, m_images, m_linkTarget, {}};
    w.imageNo = m_picturesBefore;
    w.top();
    return w.out.toUtf8();
}

}  // namespace qdx
