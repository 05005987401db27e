#include "richtext/CardSearch.h"

#include "core/CardListLogic.h"
#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/XmlTree.h"

#include <algorithm>
#include <string>

namespace qdx {

namespace {

constexpr char16_t kParagraph = 0x2029;
constexpr char16_t kLine = 0x2028;
constexpr char16_t kObject = 0xFFFC;

bool named(const XmlElement* e, std::string_view n) { return equalsNoCase(e->name(), n); }

// The layout is gathered as UTF-8 and converted once: most runs are copied as they are.
const char kParagraphUtf8[] = "\xE2\x80\xA9";
const char kObjectUtf8[] = "\xEF\xBF\xBC";

// One run of text as the editor's loader puts it into a paragraph.
void appendRun(std::string& out, std::string_view utf8)
{
    // Line ends, no-break spaces and the characters the editor reserves need a look; their
    // UTF-8 forms start with one of these bytes.
    const bool plain = std::none_of(utf8.begin(), utf8.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b == '\r' || b == '\n' || b == 0x0B || b == 0xC2 || b == 0xE2 || b == 0xEF;
    });
    if (plain) {
        out.append(utf8);
        return;
    }
    QString run = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The run is rewritten in place: w never passes r, because a step writes one character and
    // reads one or two.
    qsizetype w = 0;
    for (qsizetype r = 0; r < run.size(); ++r) {
        char16_t c = run[r].unicode();
        switch (c) {
        case '\r':
            // A CR LF pair becomes one line separator, and so does a lone CR.
            if (r + 1 < run.size() && run[r + 1] == QLatin1Char('\n')) ++r;
            c = kLine;
            break;
        case '\n':
        case 0x0B:
        // A paragraph separator inside a run must not survive, since the search would take it for
        // the end of a block.
        case kParagraph: c = kLine; break;
        case 0xFDD0:
        case 0xFDD1:
        // With U+FFFC replaced in text, that character in the layout stands for a picture or
        // another object.
        case kObject: c = QChar::ReplacementCharacter; break;
        case 0xA0: c = ' '; break;
        default: break;
        }
        run[w++] = QChar(c);
    }
    run.truncate(w);
    out.append(run.toStdString());
}

// Mirrors the editor's loader block by block: a paragraph is a block, a table puts its cells
// after the current block and leaves an empty block behind it.
struct Layout {
    // Shared with the caller: the layouts of nested cells append to the same buffer, which keeps
    // the text in document order.
    std::string& out;
    bool fresh = true;  // the current block is empty and unused: the next paragraph takes it
    // Tells whether an item with br="0" has a paragraph to continue.
    bool inParagraph = false;

    void newBlock() { out.append(kParagraphUtf8); }
    // The separator is written only when a second block is needed, so paragraphs "a" and "b" give
    // "a", U+2029, "b" with nothing before the "a".
    void startParagraph()
    {
        if (fresh) fresh = false;
        else newBlock();
        inParagraph = true;
    }
    void ensureParagraph()
    {
        if (!inParagraph) startParagraph();
    }
};

// Counts nested tables: a table met at this depth is left out with all its content.
constexpr int kMaxDepth = 16;

void layoutScope(const XmlElement* parent, Layout& l, int depth);

// A paragraph "a", a table with the cells "x" and "y", and a paragraph "b" come out as a, x, y, b
// with one U+2029 between neighbours. The separator before "b" is the one written after the last
// cell, and "b" takes over that empty block.
void layoutTable(const XmlElement* table, Layout& l, int depth)
{
    if (depth >= kMaxDepth) return;
    bool anyRow = false;
    for (const XmlElement* row = table->firstChild(); row && !anyRow; row = row->nextSibling())
        anyRow = named(row, "row");
    // A table without rows leaves no trace, not even a block, and a paragraph open before it stays
    // open.
    if (!anyRow) return;
    l.fresh = false;
    for (const XmlElement* row = table->firstChild(); row; row = row->nextSibling()) {
        if (!named(row, "row")) continue;
        for (const XmlElement* cell = row->firstChild(); cell; cell = cell->nextSibling()) {
            if (!named(cell, "cell")) continue;
            l.newBlock();
            // Each cell starts with its own fresh state, so its first paragraph uses the block
            // just opened, and br="0" there cannot join it to the cell before.
            Layout inner{l.out};
            layoutScope(cell, inner, depth + 1);
        }
    }
    l.newBlock();
    l.fresh = true;
    // An item with br="0" after the table has to start a paragraph, as the text before it now
    // belongs to a cell.
    l.inParagraph = false;
}

void layoutScope(const XmlElement* parent, Layout& l, int depth)
{
    for (const XmlElement* e = parent->firstChild(); e; e = e->nextSibling()) {
        // br="0" counts only while a paragraph is open; on the first item of a scope it is
        // ignored.
        const bool continues = l.inParagraph && e->attribute("br") == "0";
        auto start = [&] {
            if (!continues) l.startParagraph();
        };
        if (named(e, "text") || named(e, "utext")) {
            start();
            if (e->hasText()) appendRun(l.out, e->text());
        } else if (named(e, "tab")) {
            start();
            l.out.push_back('\t');
        } else if (named(e, "picture")) {
            start();
            l.out.append(kObjectUtf8);
        } else if (named(e, "hr")) {
            // A line takes a paragraph of its own but adds no character to search.
            start();
        } else if (named(e, "pagebreak")) {
            // a break before the next paragraph, no text
        } else if (named(e, "table")) {
            layoutTable(e, l, depth);
        } else {
            // An unknown element joins the open paragraph whatever its br says, and opens one only
            // when there is none.
            l.ensureParagraph();
            l.out.append(kObjectUtf8);
        }
    }
}

// Simple case folding, one code point for one, as the editor's search folds when it ignores
// case: the folded text is searched once per term instead of folding at every comparison.
QString foldCase(const QString& text)
{
    // Left uninitialized because the loop writes each position. The length stays the same, so an
    // offset in the folded text is also the offset in the original.
    QString out(text.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            o[i] = c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            o[i] = QChar::highSurrogate(f);
            o[i + 1] = QChar::lowSurrogate(f);
            ++i;
        } else {
            o[i] = char16_t(QChar::toCaseFolded(char32_t(c)));
        }
    }
    return out;
}

bool isWordChar(const QString& s, qsizetype i) { return s.at(i).isLetterOrNumber(); }

// The end is exclusive, and the ends of the text count as boundaries. "cat" is a whole word in
// "cat-flap" but not in "cats".
bool wholeWordAt(const QString& s, qsizetype start, qsizetype end)
{
    return !(start > 0 && isWordChar(s, start - 1)) && !(end < s.size() && isWordChar(s, end));
}

// Year first and padded with zeros, so that comparing two such strings as text compares the days.
QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }

}  // namespace

// The query cat -dog +bird gives including {cat, bird}, excluded {dog} and required {bird}. A sign
// standing alone is dropped.
SearchTerms ParseSearchTerms(const QString& query)
{
    SearchTerms t;
    for (const QString& w : SplitSearchWords(query)) {
        if (w.startsWith(QLatin1Char('-'))) {
            if (w.size() > 1) t.excluded << w.mid(1);
        } else if (w.startsWith(QLatin1Char('+'))) {
            if (w.size() > 1) {
                t.required << w.mid(1);
                t.including << w.mid(1);
            }
        } else {
            t.including << w;
        }
    }
    return t;
}

QString SearchableBodyText(const XmlElement* card)
{
    // One buffer per thread, reused: no allocation per card once it has grown.
    thread_local std::string out;
    out.clear();
    // A search over the whole file leaves the bodies kept as read: the open file stays small.
    ReadWithoutParsing(card, [](const XmlElement& c) {
        const XmlElement* document = c.findChild("document");
        if (!document) return;
        Layout l{out};
        layoutScope(document, l, 0);
    });
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// Passing an already folded body and term with matchCase true gives the search that ignores case
// without folding again.
TextMatch FindInBody(const QString& body, const QString& term, qsizetype from, bool matchCase, bool wholeWords)
{
    // A paragraph never holds a paragraph break, so such a term is found nowhere.
    if (term.isEmpty() || term.contains(QChar(kParagraph))) return {};
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    while (from <= body.size()) {
        const qsizetype i = body.indexOf(term, from, cs);
        if (i < 0) return {};
        const qsizetype end = i + term.size();
        if (!wholeWords || wholeWordAt(body, i, end)) return {i, term.size()};
        // The editor goes on one character past the rejected match, and so must we to agree.
        from = end + 1;
    }
    return {};
}

TextMatch FindInBody(const QString& body, const QRegularExpression& re, qsizetype from, bool wholeWords)
{
    if (!re.isValid() || from > body.size()) return {};
    // Each paragraph is matched on its own, so "^" and "$" stand at its ends.
    qsizetype blockStart = from > 0 ? body.lastIndexOf(QChar(kParagraph), from - 1) + 1 : 0;
    while (blockStart <= body.size()) {
        qsizetype blockEnd = body.indexOf(QChar(kParagraph), blockStart);
        if (blockEnd < 0) blockEnd = body.size();
        const QStringView block = QStringView(body).mid(blockStart, blockEnd - blockStart);
        // Only the first block can have an offset above 0. It is passed to match() instead of
        // shortening the view, so "^" does not match in the middle of a paragraph and a lookbehind
        // still sees the text before.
        qsizetype offset = std::max<qsizetype>(0, from - blockStart);
        while (offset <= block.size()) {
            const QRegularExpressionMatch m = re.match(block, offset);
            if (!m.hasMatch()) break;
            const qsizetype s = blockStart + m.capturedStart(), e = blockStart + m.capturedEnd();
            // Empty matches, such as those of "a*" where there is no "a", are never reported;
            // matchesIn relies on that to get forward.
            if (e > s && (!wholeWords || wholeWordAt(body, s, e))) return {s, e - s};
            // Goes on at the end of the rejected match, but at least one character past its start,
            // or an empty match would repeat forever.
            offset = std::max(e, s + 1) - blockStart;
        }
        // After the last block this is one more than the body's size, which ends the loop; an
        // empty last paragraph is still tried.
        blockStart = blockEnd + 1;
    }
    return {};
}

// With from at 2024.03.05, a stamp beginning 2024.03.04 is outside and one beginning 2024.03.05 is
// inside at whatever time. An empty stamp sorts before every day, so it fails a valid from but
// passes a valid to.
bool DayRange::contains(const QString& stamp) const
{
    // Stamps compare as text; their first ten characters are the day.
    const QString day = stamp.left(10);
    if (from.isValid() && day < dayText(from)) return false;
    if (to.isValid() && day > dayText(to)) return false;
    return true;
}

CardMatcher::CardMatcher(const QString& query, const CardSearchOptions& options)
    : m_options(options), m_terms(ParseSearchTerms(query))
{
    // compile() reads m_options and may set m_error, so it runs in the body, when all members
    // exist. A required term is compiled twice, because it is also among the including ones.
    for (const QString& t : m_terms.including) m_including.push_back(compile(t));
    for (const QString& t : m_terms.excluded) m_excluded.push_back(compile(t));
    for (const QString& t : m_terms.required) m_required.push_back(compile(t));
}

CardMatcher::~CardMatcher() = default;

// Prepares every form of the term that the searches need, so that judging a card folds only the
// card's own text.
CardMatcher::Term CardMatcher::compile(const QString& text)
{
    Term t{text, FilterUpper(text), foldCase(text), {}};
    if (m_options.regex) {
        t.re.setPattern(text);
        // With Unicode properties, \w and \d match letters and digits of all scripts.
        t.re.setPatternOptions(m_options.matchCase ? QRegularExpression::UseUnicodePropertiesOption
                                                   : QRegularExpression::UseUnicodePropertiesOption |
                                                         QRegularExpression::CaseInsensitiveOption);
        // Only the first bad expression is reported; one is enough to stop the matcher from
        // keeping cards.
        if (!t.re.isValid() && m_error.isEmpty())
            m_error = QStringLiteral("Invalid regular expression %1: %2").arg(text, t.re.errorString());
        t.re.optimize();
    }
    return t;
}

bool CardMatcher::inBody(const Term& t, const QString& body) const
{
    if (m_options.regex) return FindInBody(body, t.re, 0, m_options.wholeWords).found();
    // Both sides are folded by now, hence the exact comparison. A body that has not been through
    // foldCase would lose matches here.
    if (!m_options.matchCase) return FindInBody(body, t.folded, 0, true, m_options.wholeWords).found();
    return FindInBody(body, t.text, 0, true, m_options.wholeWords).found();
}

// upperTitle is filled only for a plain search without match case; the other modes read the card's
// title itself.
bool CardMatcher::inTitle(const Term& t, const TCard& card, const QString& upperTitle) const
{
    if (!m_options.includeTitles) return false;
    if (m_options.regex) return FindInBody(card.Title(), t.re, 0, m_options.wholeWords).found();
    // Titles: exact or both upper-cased; whole words bounded by blanks only.
    const QString& title = m_options.matchCase ? card.Title() : upperTitle;
    const QString& term = m_options.matchCase ? t.text : t.upper;
    if (m_options.wholeWords) return PosWholeWord(term, title) > 0;
    return title.contains(term, Qt::CaseSensitive);
}

bool CardMatcher::anywhere(const Term& t, const TCard& card, const QString& body, const QString& upperTitle) const
{
    return inBody(t, body) || inTitle(t, card, upperTitle);
}

CardMatcher::Verdict CardMatcher::judge(const TCard& card) const
{
    // A query with dates alone never reads the body's XML.
    const bool needBody = !m_including.empty() || !m_excluded.empty() || !m_required.empty();
    return judge(card, needBody ? SearchableBodyText(card.XMLtag()) : QString());
}

CardMatcher::Verdict CardMatcher::judge(const TCard& card, const QString& body) const
{
    Verdict v;
    if (!m_error.isEmpty()) return v;
    const QString folded = !m_options.matchCase && !m_options.regex ? foldCase(body) : QString();
    const QString& searched = !m_options.matchCase && !m_options.regex ? folded : body;
    const QString upperTitle =
        m_options.includeTitles && !m_options.matchCase && !m_options.regex ? FilterUpper(card.Title()) : QString();
    v.included = m_including.empty() || std::any_of(m_including.begin(), m_including.end(), [&](const Term& t) {
                     return anywhere(t, card, searched, upperTitle);
                 });
    v.excluded = std::any_of(m_excluded.begin(), m_excluded.end(),
                             [&](const Term& t) { return anywhere(t, card, searched, upperTitle); });
    v.lacksRequired = std::any_of(m_required.begin(), m_required.end(),
                                  [&](const Term& t) { return !anywhere(t, card, searched, upperTitle); });
    v.outsideDates = (m_options.created && !m_options.created->contains(card.CreatedAt())) ||
                     (m_options.modified && !m_options.modified->contains(card.ModifiedAt()));
    v.outsideGroups = outsideGroups(card);
    return v;
}

void CardMatcher::bindGroups(const tCardGroups& groups, const tCardGroup* resultsGroup)
{
    m_groupsBound = true;
    m_lacksInGroup = false;
    m_inGroups.clear();
    m_notInGroups.clear();
    m_missingGroups.clear();
    m_allGroups = &groups;
    m_resultsGroup = resultsGroup;
    const std::pair<const QStringList&, std::vector<const tCardGroup*>&> lists[] = {
        {m_options.groups.in, m_inGroups}, {m_options.groups.notIn, m_notInGroups}};
    for (const auto& [names, found] : lists)
        for (const QString& name : names) {
            if (const tCardGroup* g = groups.FindGroup(name)) {
                found.push_back(g);
                continue;
            }
            m_missingGroups << name;
            if (&found == &m_inGroups) m_lacksInGroup = true;
        }
}

bool CardMatcher::outsideGroups(const TCard& card) const
{
    const GroupCriteria& c = m_options.groups;
    if (c.isEmpty()) return false;
    Q_ASSERT_X(m_groupsBound, "CardMatcher::judge", "group criteria need bindGroups first");
    if (!m_groupsBound || m_lacksInGroup) return true;
    for (const tCardGroup* g : m_inGroups)
        if (!g->ContainsCard(&card)) return true;
    for (const tCardGroup* g : m_notInGroups)
        if (g->ContainsCard(&card)) return true;
    if (c.noGroup)
        for (int i = 0; i < m_allGroups->Count(); ++i) {
            const tCardGroup* g = m_allGroups->GetGroup(i);
            if (g != m_resultsGroup && g->ContainsCard(&card)) return true;
        }
    return false;
}

// Takes the unfolded body, which is why it searches with t.text and passes matchCase on, unlike
// inBody. Required terms are covered because they are also in m_including.
QList<TextMatch> CardMatcher::matchesIn(const QString& body) const
{
    QList<TextMatch> out;
    if (!m_error.isEmpty()) return out;
    for (const Term& t : m_including) {
        qsizetype from = 0;
        for (;;) {
            const TextMatch m = m_options.regex
                                    ? FindInBody(body, t.re, from, m_options.wholeWords)
                                    : FindInBody(body, t.text, from, m_options.matchCase, m_options.wholeWords);
            if (!m.found()) break;
            out.append(m);
            // Matches of one term never overlap, while those of different terms may. A found match
            // has a length above 0, so the loop ends.
            from = m.start + m.length;
        }
    }
    // At the same start the longer match comes first: with "card" and "cardfile" both at 10,
    // length 8 precedes length 4.
    std::sort(out.begin(), out.end(), [](const TextMatch& a, const TextMatch& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    return out;
}

std::optional<std::vector<TCard*>> SearchCards(const tCardFile& file, const CardMatcher& matcher,
                                               const std::function<bool(int)>& progress)
{
    std::vector<TCard*> found;
    const TCards& cards = file.Cards();
    const int n = cards.CardsCount();
    for (int i = 0; i < n; ++i) {
        // Asked at cards 0, 256, 512 and so on, before the card is judged, so a cancel can come
        // before any work is done.
        if (progress && (i & 255) == 0 && !progress(i)) return std::nullopt;
        TCard* c = cards.GetCard(i);
        if (matcher.matches(*c)) found.push_back(c);
    }
    // The last call reports the full count and can still cancel, which discards the cards already
    // found.
    if (progress && !progress(n)) return std::nullopt;
    return found;
}

}  // namespace qdx
