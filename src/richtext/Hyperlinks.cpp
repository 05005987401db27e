/*
 * Recognises link targets by their prefix and finds, restyles and lists the links in a card body.
 * One prefix table serves both the word scan and the classification, while the click decision
 * keeps its own, stricter prefix lists. A link is a fragment whose Tag property is not empty, and
 * that property holds the target. ScanUrls passes untagged text fragments through FindAddresses,
 * takes a link style from URLScanEvent and writes style and target into the body. The two passes
 * that change the body first collect ranges and then edit, because changing formats while walking
 * fragments would disturb the walk.
 */
#include "richtext/Hyperlinks.h"

#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QTextBlock>
#include <QTextDocument>

#include <array>

namespace qdx {

namespace {

// One row of the prefix table. The row with empty text ends the table and has to stay last: the
// loops stop at it, and any string would count as starting with it.
struct Prefix {
    QLatin1StringView text;
    LinkKind kind;
};

// The order decides between overlapping prefixes ("ftp://" before "ftp.").
constexpr std::array<Prefix, 15> kPrefixes{{
    {QLatin1StringView("http://"), LinkKind::Web},
    {QLatin1StringView("ftp://"), LinkKind::Web},
    {QLatin1StringView("file://"), LinkKind::File},
    {QLatin1StringView("gopher://"), LinkKind::Web},
    {QLatin1StringView("mailto:"), LinkKind::Mail},
    {QLatin1StringView("https://"), LinkKind::Web},
    {QLatin1StringView("news:"), LinkKind::Web},
    {QLatin1StringView("telnet:"), LinkKind::Web},
    {QLatin1StringView("wais:"), LinkKind::Web},
    {QLatin1StringView("www."), LinkKind::Web},
    {QLatin1StringView("ftp."), LinkKind::Web},
    {QLatin1StringView("dial:"), LinkKind::Dial},
    {QLatin1StringView("phone:"), LinkKind::Dial},
    {QLatin1StringView("card:"), LinkKind::Card},
    {QLatin1StringView(""), LinkKind::Other},
}};

// A prefix the word starts with and is longer than; its length, or 0.
int prefixBefore(QStringView word, bool urlPrefixes)
{
    for (const Prefix& p : kPrefixes) {
        if (p.text.isEmpty()) break;
        const bool special = p.kind == LinkKind::Dial || p.kind == LinkKind::Card;
        // Skips the group not asked for: with urlPrefixes true the dial, phone and card rows are
        // passed over, with false all the others.
        if (special == urlPrefixes) continue;
        if (word.size() > p.text.size() && word.startsWith(p.text, Qt::CaseInsensitive)) return int(p.text.size());
    }
    return 0;
}

// Ends a word in FindAddresses. Full stops, colons and "@" are absent because they occur inside
// addresses; at the end of a word isTrailingPunctuation deals with them.
bool isDelimiter(char16_t c)
{
    switch (c) {
    case u' ':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u',':
    case u';':
    case u'<':
    case u'>':
    // Typographic quotation marks, as code page bytes and as themselves.
    case 145:
    case 146:
    case 147:
    case 148:
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    // Item boundaries inside a run: tabs, line breaks, embedded objects.
    case u'\t':
    case 0x2028:
    case 0x2029:
    case 0xFFFC: return true;
    default: return false;
    }
}

// Sentence punctuation after an address belongs to the sentence.
bool isTrailingPunctuation(char16_t c) { return c == u'.' || c == u'!' || c == u'?' || c == u':'; }

// The target an address word gets, or empty when the word is no address.
QString addressTarget(QStringView word)
{
    if (prefixBefore(word, false) > 0) return word.toString();
    const qsizetype dot = word.lastIndexOf(u'.');
    if (dot < 0) return {};
    if (prefixBefore(word, true) > 0) return word.toString();
    const qsizetype at = word.indexOf(u'@');
    // Something before the "@", and a domain between it and the last full stop.
    if (at > 0 && at + 1 < dot) return QStringLiteral("mailto:") + word;
    return {};
}

}  // namespace

// Unlike the word scan, this accepts a bare prefix, and it ignores blanks around the target. A
// mail address without "mailto:" is Other; addressTarget adds that prefix when it makes a link.
LinkKind ClassifyLink(const QString& target)
{
    const QStringView t = QStringView(target).trimmed();
    for (const Prefix& p : kPrefixes) {
        if (p.text.isEmpty()) break;
        if (t.startsWith(p.text, Qt::CaseInsensitive)) return p.kind;
    }
    return LinkKind::Other;
}

QString LinkKindHint(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Mail: return QStringLiteral("send e-mail to:");
    case LinkKind::File: return QStringLiteral("open file:");
    case LinkKind::Dial: return QStringLiteral("dial:");
    case LinkKind::Card: return QStringLiteral("go to card:");
    default: return QStringLiteral("go to:");
    }
}

QString LinkKindName(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Web: return QStringLiteral("web");
    case LinkKind::Mail: return QStringLiteral("mail");
    case LinkKind::File: return QStringLiteral("file");
    case LinkKind::Dial: return QStringLiteral("dial");
    case LinkKind::Card: return QStringLiteral("card");
    default: return QStringLiteral("other");
    }
}

// The order of the tests matters: exact dial and card prefixes on the untouched target, then
// refusals, then the schemes opened directly, and AskFirst for whatever is left. "Card:X" or "
// card:X" therefore ends in AskFirst, although ClassifyLink calls both Card.
LinkAction ClickAction(const QString& target)
{
    // The click handlers compare these prefixes exactly, as stored.
    if (target.startsWith(QLatin1String("dial:")) || target.startsWith(QLatin1String("phone:")))
        return LinkAction::Dial;
    if (target.startsWith(QLatin1String("card:"))) return LinkAction::GoToCard;
    const QString t = target.trimmed().toLower();
    if (t.isEmpty()) return LinkAction::Refuse;
    if (t.startsWith(u'#')) return LinkAction::Anchor;
    // Scripts and inline data never run from a card, whatever follows the scheme; control
    // characters and blanks before the colon do not hide it.
    QString scheme;
    // Collects what precedes the first colon without blanks and control characters, so "java
    // script:x" gives "javascript" and is refused.
    for (QChar c : t) {
        if (c == u':') break;
        if (c.unicode() > 32) scheme.append(c);
    }
    // Without a colon the loop has gathered the whole text, so the colon is required here; a
    // target that is just the word "data" is not refused.
    if (t.contains(u':') && (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript") ||
                             scheme == QLatin1String("data")))
        return LinkAction::Refuse;
    for (const char* safe : {"http://", "https://", "ftp://", "mailto:", "www.", "ftp.", "news:"})
        if (t.startsWith(QLatin1String(safe))) return LinkAction::Open;
    return LinkAction::AskFirst;
}

// Matches the same exact prefixes as ClickAction, so the two have to change together. "phone:555"
// gives "555"; a target with none of them comes back whole.
QString ClickArgument(const QString& target)
{
    for (const char* p : {"dial:", "phone:", "card:"})
        if (target.startsWith(QLatin1String(p))) return target.mid(qsizetype(qstrlen(p)));
    return target;
}

QString OpenableUrl(const QString& target)
{
    const QString t = target.trimmed();
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QStringLiteral("http://") + t;
    if (t.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive)) return QStringLiteral("ftp://") + t;
    return t;
}

QList<FoundAddress> FindAddresses(QStringView text)
{
    QList<FoundAddress> found;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (isDelimiter(text[pos].unicode())) {
            ++pos;
            continue;
        }
        qsizetype end = pos;
        while (end < n && !isDelimiter(text[end].unicode())) ++end;
        qsizetype wordEnd = end;
        while (wordEnd > pos && isTrailingPunctuation(text[wordEnd - 1].unicode())) --wordEnd;
        const QStringView word = text.sliced(pos, wordEnd - pos);
        // A word made only of punctuation, such as "...", has shrunk to nothing.
        if (!word.isEmpty()) {
            if (QString target = addressTarget(word); !target.isEmpty())
                found.append({int(pos), int(word.size()), std::move(target)});
        }
        // Continues after the whole word, stripped punctuation included, so no character starts a
        // second word.
        pos = end;
    }
    return found;
}

// Derives the new style from the old one, so attributes not set here, such as the font, carry
// over. The old style is never altered, since other text may use its number; a changed copy is
// looked up or appended at the end, which leaves the existing numbers valid.
int URLScanEvent(StyleSheet& sheet, int oldStyleNo, bool toHypertext)
{
    // A number outside the sheet falls back to style 0. If the sheet is empty, value() supplies a
    // default style, and the size test further down keeps the comparison from indexing the empty
    // list.
    if (oldStyleNo < 0 || oldStyleNo >= sheet.textStyles.size()) oldStyleNo = 0;
    TextStyle s = sheet.textStyles.value(oldStyleNo);
    s.jump = toHypertext;
    if (toHypertext) {
        s.underline = true;
        s.color = QColor(0, 0, 255);
        s.jumpCursor = kHandCursor;
    } else {
        s.underline = false;
        s.color = QColor(0, 0, 0);  // the window text colour
    }
    if (oldStyleNo < sheet.textStyles.size() && sameTextStyle(sheet.textStyles[oldStyleNo], s)) return oldStyleNo;
    const int found = sheet.findTextStyle(s);
    if (found >= 0) return found;
    s.standard = false;
    sheet.textStyles.append(s);
    return int(sheet.textStyles.size()) - 1;
}

int ScanUrls(RichDocument& body)
{
    struct Link {
        int from, to, styleNo;
        QString target;
    };
    QList<Link> links;
    QTextDocument* doc = body.textDocument();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // Each fragment is scanned by itself, so an address has to lie within one run of equal
            // format.
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            if (cf.isImageFormat() || cf.objectType() != QTextFormat::NoObject) continue;
            // A link the user made keeps its own target.
            if (!cf.stringProperty(RichProp::Tag).isEmpty()) continue;
            const QString text = fr.text();
            const QList<FoundAddress> found = FindAddresses(text);
            if (found.isEmpty()) continue;
            // One style serves all addresses of the fragment, as it has a single format. It is
            // requested only after an address was found, so scanning plain text adds nothing to
            // the sheet.
            const int linkStyle = URLScanEvent(body.styleSheet(), body.styleNoOf(cf), true);
            for (const FoundAddress& a : found)
                links.append({fr.position() + a.start, fr.position() + a.start + a.length, linkStyle, a.target});
        }
    }
    if (links.isEmpty()) return 0;
    QTextCursor group(doc);
    group.beginEditBlock();
    // The ranges are applied as recorded, which relies on setRangeItem leaving the length of the
    // text unchanged. The surrounding edit block makes all links a single undo step.
    for (const Link& l : links) body.setRangeItem(l.from, l.to, l.styleNo, l.target);
    group.endEditBlock();
    return int(links.size());
}

// Gives all tagged fragments one common link style built from defaults, whereas URLScanEvent keeps
// each run's own font. Fragments are counted, so a link spread over two formats counts twice.
int RestoreURLsFromURLTags(RichDocument& body)
{
    struct Range {
        int from, to;
    };
    QList<Range> ranges;
    QTextDocument* doc = body.textDocument();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.charFormat().stringProperty(RichProp::Tag).isEmpty())
                ranges.append({fr.position(), fr.position() + fr.length()});
        }
    if (ranges.isEmpty()) return 0;
    TextStyle link;
    link.jump = true;
    link.underline = true;
    link.color = QColor(0, 0, 255);
    link.jumpCursor = kHandCursor;
    link.standard = false;
    const int styleNo = body.styleSheet().findOrAddTextStyle(link);
    QTextCursor group(doc);
    group.beginEditBlock();
    for (const Range& r : ranges) body.applyTextStyle(styleNo, r.from, r.to);
    group.endEditBlock();
    return int(ranges.size());
}

// Joins neighbouring fragments with the same target into one link, so a half bold link is listed
// once with its full text. A new block, an untagged fragment or an object ends the joining.
QList<BodyLink> LinksOf(const RichDocument& body)
{
    QList<BodyLink> links;
    QString lastTag;
    bool joinable = false;
    for (QTextBlock b = body.textDocument()->begin(); b.isValid(); b = b.next()) {
        joinable = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            const QString tag = cf.stringProperty(RichProp::Tag);
            // A tagged picture or other object gets an entry of its own with empty text, and text
            // after it starts a new entry even when the target is the same.
            const bool object = cf.isImageFormat() || cf.objectType() != QTextFormat::NoObject;
            if (tag.isEmpty()) {
                joinable = false;
                continue;
            }
            const QString text = object ? QString() : fr.text();
            // One link may be spread over runs of different formats.
            if (joinable && tag == lastTag && !object) {
                links.last().text += text;
                continue;
            }
            links.append({text, tag, ClassifyLink(tag)});
            lastTag = tag;
            joinable = !object;
        }
    }
    return links;
}

}  // namespace qdx
