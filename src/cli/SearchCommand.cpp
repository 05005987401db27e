// quiddex-cli search: the advanced search of the window over a card file, read only.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "richtext/CardSearch.h"

#include <QJsonArray>
#include <QJsonObject>

#include <climits>
#include <utility>

namespace qdx::cli {

namespace {

// "FROM..TO" with either end left out; nullopt when it does not read as such.
std::optional<DayRange> parseRange(const QString& text)
{
    // The text is cut at the first two dots: in 2026-01-05..2026-02-01 they are at 10, so FROM is
    // the first 10 characters and TO starts at 12.
    const qsizetype dots = text.indexOf(QLatin1String(".."));
    if (dots < 0) return std::nullopt;
    // An end left out keeps the value DayRange starts with, so \"..\" alone is accepted with
    // neither end set.
    DayRange r;
    const QString from = text.left(dots), to = text.mid(dots + 2);
    const QString format = QStringLiteral("yyyy-MM-dd");
    // Assigns and tests in one step; a day that does not exist, such as 2026-02-30, makes the
    // whole range fail.
    if (!from.isEmpty() && !(r.from = QDate::fromString(from, format)).isValid()) return std::nullopt;
    if (!to.isEmpty() && !(r.to = QDate::fromString(to, format)).isValid()) return std::nullopt;
    return r;
}

// Some text either side of each match, on one line.
QJsonArray snippets(const QString& body, const QList<TextMatch>& matches)
{
    // Characters of context on either side of a match. The skipping below relies on matches being
    // sorted by start.
    constexpr qsizetype around = 30;
    QJsonArray out;
    // Below any possible start, so the first match always gets a snippet.
    qsizetype shownTo = -1;
    for (const TextMatch& m : matches) {
        // A match at 100 of length 5 shows 70 to 135, so one at 120 is passed over and one at 135
        // gets its own snippet.
        if (m.start < shownTo) continue;  // already inside the previous snippet
        const qsizetype from = std::max<qsizetype>(0, m.start - around);
        const qsizetype to = std::min(body.size(), m.start + m.length + around);
        QString s = body.mid(from, to - from);
        // Only the copy is changed: offset and match below still refer to body as it was searched.
        for (QChar& c : s)
            if (c == QChar(0x2029) || c == QChar(0x2028) || c == QLatin1Char('\t')) c = QLatin1Char(' ');
        // Drops the object replacement character, which stands in text for an embedded object. It
        // still counts in offset.
        s.remove(QChar(0xFFFC));
        out.append(QJsonObject{{QStringLiteral("offset"), qint64(m.start)},
                               {QStringLiteral("match"), body.mid(m.start, m.length)},
                               {QStringLiteral("text"), s.trimmed()}});
        shownTo = to;
    }
    return out;
}

// One matcher, built from the options, is used for all the files in turn. Plain hits are printed
// as they are found, while JSON hits are gathered into a single object.
class SearchCommand : public Command {
public:
    static inline const QCommandLineOption NoTitlesOption = flagOption(QStringLiteral("no-titles"));
    static inline const QCommandLineOption MatchCaseOption = flagOption(QStringLiteral("match-case"));
    static inline const QCommandLineOption WholeWordsOption = flagOption(QStringLiteral("whole-words"));
    static inline const QCommandLineOption RegexOption = flagOption(QStringLiteral("regex"));
    static inline const QCommandLineOption CreatedOption =
        valueOption(QStringLiteral("created"), QStringLiteral("FROM..TO"));
    static inline const QCommandLineOption ModifiedOption =
        valueOption(QStringLiteral("modified"), QStringLiteral("FROM..TO"));
    static inline const QCommandLineOption GroupOption = valueOption(QStringLiteral("group"), QStringLiteral("GROUP"));
    static inline const QCommandLineOption NotGroupOption =
        valueOption(QStringLiteral("not-group"), QStringLiteral("GROUP"));
    static inline const QCommandLineOption NoGroupOption = flagOption(QStringLiteral("no-group"));

    QString name() const override { return QStringLiteral("search"); }
    QString usage() const override
    {
        return QStringLiteral(
            "search FILE QUERY [MORE_FILES...] [--no-titles] [--match-case] [--whole-words] [--regex] "
            "[--created FROM..TO] [--modified FROM..TO] [--group GROUP]... [--not-group GROUP]... [--no-group] "
            "[--json|--null] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "list the cards that match a query (words, \"phrases\", +required, -excluded; dates as "
            "YYYY-MM-DD, either end may be left out; in every --group, in no --not-group, or in no group "
            "at all), title TAB UID or JSON with snippets, each line led by its FILE TAB when several "
            "files are searched; exit 1 when none matched");
    }
    QList<QCommandLineOption> options() const override
    {
        return {NoTitlesOption, MatchCaseOption, WholeWordsOption, RegexOption, CreatedOption, ModifiedOption,
                GroupOption,    NotGroupOption,  NoGroupOption,    JsonOption,  NullOption,    PasswordStdinOption};
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return INT_MAX; }
    int run(const Args& args, CliPrompt& ui) override
    {
        CardSearchOptions o;
        o.includeTitles = !args.isSet(NoTitlesOption);
        o.matchCase = args.isSet(MatchCaseOption);
        o.wholeWords = args.isSet(WholeWordsOption);
        o.regex = args.isSet(RegexOption);
        // The pairs hold references, so a range assigned in the loop lands directly in o. An
        // option that was not given leaves its range empty.
        const std::pair<const QCommandLineOption&, std::optional<DayRange>&> ranges[] = {{CreatedOption, o.created},
                                                                                         {ModifiedOption, o.modified}};
        for (const auto& [option, range] : ranges) {
            if (!args.isSet(option)) continue;
            range = parseRange(args.value(option));
            if (!range) {
                writeErr(QStringLiteral("error: --%1 takes FROM..TO with dates as YYYY-MM-DD")
                             .arg(option.names().constFirst()));
                return kUsage;
            }
        }
        o.groups.in = args.values(GroupOption);
        o.groups.notIn = args.values(NotGroupOption);
        o.groups.noGroup = args.isSet(NoGroupOption);
        // Made once o is complete and checked before a file is opened, so a faulty query is
        // reported without a password prompt.
        CardMatcher matcher(args.positional[1], o);
        if (!matcher.error().isEmpty()) {
            writeErr(QStringLiteral("error: ") + matcher.error());
            return kUsage;
        }

        // FILE, then MORE_FILES: each hit says which file it is in when there are several.
        QStringList paths = args.positional.mid(2);
        // The query sits between the files: for \"a q b c\" the list becomes a, b, c.
        paths.prepend(args.positional[0]);
        // Counts the paths given, not those that open, so the number of fields per record stays
        // the same throughout the run.
        const bool several = paths.size() > 1;
        int failed = kOk;
        bool anyFound = false;
        QJsonArray list;
        for (const QString& path : std::as_const(paths)) {
            tCardFile file;
            // A file that cannot be read is told of; the others are still searched.
            if (int rc = openCardFile(path, ui, file); rc != kOk) {
                // Only the first failure decides the exit code.
                if (failed == kOk) failed = rc;
                continue;
            }
            // Done anew for each file, before missingGroups and the search, because the group
            // names have to be matched with that file's own groups.
            matcher.bindGroups(file.Groups());
            for (const QString& g : matcher.missingGroups())
                writeErr(QStringLiteral("warning: %1 has no group \"%2\"").arg(path, g));
            // The cards belong to file, which ends with this turn of the loop, so whatever is
            // needed from them is written or copied into list here.
            const std::vector<TCard*> found = *SearchCards(file, matcher);
            anyFound = anyFound || !found.empty();
            for (const TCard* c : found) {
                if (!args.isSet(JsonOption)) {
                    writeRecord(several ? QStringList{path, c->Title(), c->UID()} : QStringList{c->Title(), c->UID()});
                    continue;
                }
                // The same text goes to matchesIn and to snippets; the offsets would not fit any
                // other text.
                const QString body = SearchableBodyText(c->XMLtag());
                QJsonObject o = cardJson(*c, file);
                // Looks at the body only, so a card whose title alone matched has an empty array.
                o[QStringLiteral("snippets")] = snippets(body, matcher.matchesIn(body));
                if (several) o[QStringLiteral("file")] = path;
                list.append(o);
            }
        }
        // Written even when the list is empty or a file failed, so the reader gets an object once
        // the search has run.
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("cards"), list}});
        // A file that could not be read outweighs the result: the run fails even if other files
        // had hits.
        if (failed != kOk) return failed;
        return anyFound ? kOk : kNoMatch;
    }
};

}  // namespace

std::unique_ptr<Command> makeSearchCommand() { return std::make_unique<SearchCommand>(); }

}  // namespace qdx::cli
