#pragma once

// Searching cards by the words in them: the query's terms, the text of a body laid out as the
// editor lays it out (read straight from the card's XML, no document built), the editor's own
// text search over that text, the title rule, date ranges, and the verdict on one card. The
// window's advanced search and quiddex-cli share it.

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qdx {

class TCard;
class XmlElement;
class tCardFile;
class tCardGroup;
class tCardGroups;

// The terms of a query (blank-separated words and double-quoted phrases, each kept once): a
// leading "-" excludes, a leading "+" requires; the signs are not part of the searched text.
struct SearchTerms {
    QStringList including;  // every term that is not excluded, without a leading "+"
    QStringList excluded;
    QStringList required;
};
SearchTerms ParseSearchTerms(const QString& query);

// Body text as the editor's document holds it: paragraphs and table cells separated by
// U+2029, line ends inside a paragraph as U+2028, a tab as "\t", a picture or a kept foreign
// object as U+FFFC, no-break spaces as blanks (the editor's search sees them as blanks).
QString SearchableBodyText(const XmlElement* card);

struct TextMatch {
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
};

// The editor's text search over SearchableBodyText: the first match at or after from, never
// across a paragraph; whole words are bounded by anything that is not a letter or digit.
TextMatch FindInBody(const QString& body, const QString& term, qsizetype from, bool matchCase, bool wholeWords);
TextMatch FindInBody(const QString& body, const QRegularExpression& re, qsizetype from, bool wholeWords);

// Inclusive day ranges; an invalid date leaves that end open.
struct DayRange {
    QDate from;
    QDate to;
    bool contains(const QString& stamp) const;
};

// Which groups a card must be in: each of `in`, none of `notIn`, and with noGroup in none at
// all. Groups are named as tabs and scripts name them (tCardGroups::FindGroup).
struct GroupCriteria {
    QStringList in;
    QStringList notIn;
    bool noGroup = false;
    bool isEmpty() const { return in.isEmpty() && notIn.isEmpty() && !noGroup; }
};

struct CardSearchOptions {
    bool includeTitles = true;
    bool matchCase = false;
    bool wholeWords = false;
    bool regex = false;
    std::optional<DayRange> created;
    std::optional<DayRange> modified;
    GroupCriteria groups;
};

// One query compiled for many cards.
class CardMatcher {
public:
    CardMatcher(const QString& query, const CardSearchOptions& options);
    CardMatcher(const CardMatcher&) = delete;
    CardMatcher& operator=(const CardMatcher&) = delete;
    ~CardMatcher();

    // Not empty when a regular expression does not compile; such a matcher matches nothing.
    const QString& error() const { return m_error; }
    const SearchTerms& terms() const { return m_terms; }
    bool hasIncluding() const { return !m_including.empty(); }

    // The groups of the file the cards are judged in; needed before judging when the options
    // name groups. A group named for `in` that the file lacks keeps every card out; one named
    // for `notIn` that it lacks keeps none out. resultsGroup, where the window gathers the
    // results, does not count against "in no group".
    void bindGroups(const tCardGroups& groups, const tCardGroup* resultsGroup = nullptr);
    // The names of bindGroups' groups that the file lacks.
    const QStringList& missingGroups() const { return m_missingGroups; }

    // What each step of the search says of one card.
    struct Verdict {
        bool included = false;       // some including term matches (every card without any)
        bool excluded = false;       // some excluded term matches
        bool lacksRequired = false;  // some required term matches nowhere
        bool outsideDates = false;   // outside a checked date range
        bool outsideGroups = false;  // fails a group criterion
        bool kept() const { return included && !excluded && !lacksRequired && !outsideDates && !outsideGroups; }
    };
    Verdict judge(const TCard& card) const;
    // The same for a body already laid out with SearchableBodyText.
    Verdict judge(const TCard& card, const QString& body) const;
    bool matches(const TCard& card) const { return judge(card).kept(); }

    // Where the including and required terms stand in a body, in text order.
    QList<TextMatch> matchesIn(const QString& body) const;

private:
    struct Term {
        QString text;
        QString upper;   // the title rule compares upper-cased text
        QString folded;  // the body search without match case compares folded text
        QRegularExpression re;
    };
    // body: folded when matching ignores case (see judge).
    bool inBody(const Term& t, const QString& body) const;
    bool inTitle(const Term& t, const TCard& card, const QString& upperTitle) const;
    bool anywhere(const Term& t, const TCard& card, const QString& body, const QString& upperTitle) const;
    bool outsideGroups(const TCard& card) const;
    Term compile(const QString& text);

    CardSearchOptions m_options;
    SearchTerms m_terms;
    std::vector<Term> m_including, m_excluded, m_required;
    QString m_error;
    bool m_groupsBound = false;
    bool m_lacksInGroup = false;  // an `in` group the file does not have
    std::vector<const tCardGroup*> m_inGroups, m_notInGroups;
    const tCardGroups* m_allGroups = nullptr;
    const tCardGroup* m_resultsGroup = nullptr;
    QStringList m_missingGroups;
};

// The cards of the file that the matcher keeps, in file order; a matcher whose options name
// groups is bound to the file's groups first. progress(done) is asked now
// and then; returning false cancels, and the result is then nullopt.
std::optional<std::vector<TCard*>> SearchCards(const tCardFile& file, const CardMatcher& matcher,
                                               const std::function<bool(int)>& progress = {});

}  // namespace qdx
