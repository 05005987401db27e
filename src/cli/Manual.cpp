/*
 * Turns the command table into the help text, the roff manual page and the completion scripts of
 * three shells. Each generator walks the commands and takes name, usage and summary from them; the
 * manual and the completions also go through optionsOf, and the completions through slotsOf, which
 * both read the usage line. The wording of a usage line is therefore input to this code: value
 * names, choices and the order of the words decide what the shells offer. Texts that belong to no
 * single command are constants, shared by help and manual and escaped only for roff.
 */
#include "cli/Manual.h"

#include <QRegularExpression>
#include <QStringList>

namespace qdx::cli {

namespace {

// The meaning carries no full stop: manualPage adds one, helpText prints it as it stands.
struct ExitCodeText {
    int code;
    const char* meaning;
};

// Help and manual print the rows in this order. Nothing ties the table to the places that return
// the codes, so a code that changes its meaning has to be changed here as well.
const ExitCodeText kExitCodes[] = {
    {kOk, "success"},
    {kNoMatch, "no failure, but nothing matched (search) or words are misspelled (spell)"},
    {kUsage,
     "wrong usage; also a card title several cards share where one card is meant, a group name refused, or - "
     "named for a file the command writes"},
    {kUnreadable, "not readable or not a card file (standard input too); also a card or group named that is not there"},
    {kPassword, "wrong or missing password"},
    {kInUse,
     "the card file is in use: another writer holds its lock file .NAME.lock beside it (writers wait up to 5 "
     "seconds for it, and one that cannot be read is taken over 10 seconds after it was written), or the file "
     "was changed on disk by another program since it was read, and is left as it is"},
    {kFailed,
     "a write failed, the lock file could not be made, or output on standard output was lost (a full disk, "
     "a closed pipe)"},
};

// Plain text without roff markup: helpText prints it directly, and manualPage sends it through
// roff(), which would turn any markup into visible characters.
const char* const kPasswords =
    "Passwords are read from the terminal without echo, or with --password-stdin one per line from standard "
    "input; never from an argument.";
// Backslashes are doubled once for C++ only: \\t here reaches the help as \t, and roff() then
// turns its backslash into \e so that the manual page shows the same.
const char* const kPlainOutput =
    "Plain output has one record a line, its fields separated by tabs; a backslash, tab, line break or "
    "carriage return inside a field is written \\\\, \\t, \\n or \\r. With --null nothing is escaped and "
    "every field ends in a NUL byte instead (a record of N fields is N NUL-ended fields). With --json a command "
    "prints one JSON object; a card is the same object everywhere (uid, title, created and modified as the "
    "file holds them, created_iso and modified_iso in ISO 8601 with the offset, phone, icon, locked, groups), "
    "and standard error has one JSON object a line: {\"error\": TEXT, \"code\": N} when the command fails, "
    "{\"warning\": TEXT} or {\"message\": TEXT} before. -q or --quiet leaves out the summaries on standard "
    "error (import, merge). A FILE the command only reads may be - for standard input.";
const char* const kOutput =
    "OUT of convert and export -o: a regular file is replaced whole through a temporary; a device, named pipe "
    "or terminal is written straight into; a folder is refused, except by export --format md-folder, whose OUT is "
    "the folder its files go into.";

// One option as the shells and the manual see it.
struct OptionInfo {
    QString name;        // without dashes; one letter for a short option
    QString valueName;   // empty for a flag
    QStringList values;  // the fixed choices named in the usage line, if any
    // Set by optionsOf from the value name; the fixed choices, where there are any, go before it
    // in all three shells.
    bool takesFile = false;
};

// A positional argument: card files are completed by their extensions, other files by name.
enum class Slot { CardFile, AnyFile, Text };

// The length of the name alone decides, as Qt keeps option names without their dashes.
bool isShort(const QString& name) { return name.size() == 1; }
// So "o" becomes -o and "format" becomes --format.
QString dashed(const QString& name) { return (isShort(name) ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// The choices of an option as its usage line spells them ("--sort title|created"): a choice
// with a placeholder after a colon ("group:TITLE") is offered as its prefix.
QStringList choicesInUsage(const QString& usage, const QString& option)
{
    // The value runs up to the next space or closing bracket: in "[--sort title|created]" the
    // capture is "title|created". The space or = asked for after the name keeps --sort from
    // matching the start of a longer option.
    const QRegularExpression re(QStringLiteral("%1[ =]([^\\] ]+)").arg(QRegularExpression::escape(dashed(option))));
    const QRegularExpressionMatch m = re.match(usage);
    // Without a bar the word is a placeholder such as BASE and not a choice, so the option counts
    // as having no fixed values.
    if (!m.hasMatch() || !m.captured(1).contains(u'|')) return {};
    QStringList out;
    for (const QString& alt : m.captured(1).split(u'|')) {
        // Keeps the leading lower-case word and a colon right after it: "group:TITLE" gives
        // "group:", "title" stays whole, and an alternative that starts with a capital, a pure
        // placeholder, is dropped.
        static const QRegularExpression word(QStringLiteral("^([a-z0-9][a-z0-9_-]*)(:?)"));
        const QRegularExpressionMatch w = word.match(alt);
        if (w.hasMatch()) out << w.captured(1) + w.captured(2);
    }
    return out;
}

// Gives one entry for each name, so an option with a short and a long name appears twice with the
// same value and choices. Shells complete the spelling typed, and so need both.
QList<OptionInfo> optionsOf(const Command& c)
{
    QList<OptionInfo> out;
    const QString usage = c.usage();
    for (const QCommandLineOption& o : c.options()) {
        for (const QString& name : o.names()) {
            OptionInfo info{name, o.valueName(), {}, false};
            if (!info.valueName.isEmpty()) {
                // The usage line may spell just one of an option's names, so they are tried in
                // turn until one yields choices; the other name then gets those choices too.
                for (const QString& n : o.names())
                    if (info.values.isEmpty()) info.values = choicesInUsage(usage, n);
                // Compared exactly: an option whose value is to be completed as a file has to call
                // it by one of these three words.
                static const QStringList files{QStringLiteral("FILE"), QStringLiteral("PATH"), QStringLiteral("OUT")};
                info.takesFile = files.contains(info.valueName);
            }
            out << info;
        }
    }
    // Added whatever the command's own options() returns; a command that listed them itself would
    // have them twice in the completions and the manual.
    out << OptionInfo{QStringLiteral("q"), {}, {}, false} << OptionInfo{QStringLiteral("quiet"), {}, {}, false}
        << OptionInfo{QStringLiteral("help"), {}, {}, false};
    return out;
}

// The positional arguments are the capitalised words of the usage line before its options.
QList<Slot> slotsOf(const Command& c)
{
    QList<Slot> out;
    const QStringList words = c.usage().split(u' ', Qt::SkipEmptyParts);
    // Starts at 1 because word 0 is the command's name. "links FILE [CARD] [--to]" gives CardFile
    // and Text, then stops at [--to].
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString w = words[i];
        // The first option ends the search, so a usage line has to put its arguments before its
        // options.
        if (w.startsWith(u'-') || w.startsWith(QLatin1String("[-"))) break;
        // Brackets only mark an argument as optional. The dots of a repeated one stay, which is
        // why MORE_FILES... is compared with them; it still counts as one slot.
        const QString bare = QString(w).remove(u'[').remove(u']');
        if (bare == QLatin1String("FILE") || bare == QLatin1String("IN") || bare == QLatin1String("TARGET") ||
            bare == QLatin1String("MORE_FILES...")) {
            out << Slot::CardFile;
        } else if (bare == QLatin1String("OUT") || bare == QLatin1String("SOURCE")) {
            out << Slot::AnyFile;
        } else {
            // Anything else, such as CARD, has nothing to offer but still takes a slot; left out,
            // it would shift the arguments after it to the wrong position.
            out << Slot::Text;
        }
    }
    return out;
}

// roff: a line may not begin with a control character, and a backslash is an escape.
QString roff(QString text)
{
    // Backslashes go first: done after the dashes, this would also escape the backslashes put in
    // for \- and print them.
    text.replace(u'\\', QLatin1String("\\e"));
    // A bare dash may be set as a typographic hyphen; \- stays a minus sign, so options can be
    // searched for and copied from the page.
    text.replace(u'-', QLatin1String("\\-"));
    // \& has no width and only keeps the dot or quote from being first. Just the start of the text
    // is looked at, so the text must not hold line breaks.
    if (text.startsWith(u'.') || text.startsWith(u'\'')) text.prepend(QLatin1String("\\&"));
    return text;
}

// Nothing can be escaped inside single quotes in bash and zsh, so each quote closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString singleQuoted(QString text)
{
    text.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + text + u'\'';
}

// The script is built in three parts: a case that sets the options and slots of the command typed,
// a second case that completes the value of the option just before the cursor, and fixed code that
// offers option names or the positional argument.
QString bashCompletion(const Commands& commands)
{
    QStringList names;
    for (const auto& c : commands) names << c->name();
    // The helpers split on line breaks only, so a file name with spaces stays one candidate.
    // Folders are offered beside the card files, to let the user descend into them. The %1 is the
    // list of commands, offered only as the first word.
    QString s =
        QStringLiteral(
            "# bash completion for quiddex-cli\n"
            "_quiddex_cli_card_files() {\n"
            "    local IFS=$'\\n'\n"
            "    compopt -o filenames 2>/dev/null\n"
            "    COMPREPLY+=($(compgen -d -- \"$1\") $(compgen -f -X '!*.qdx' -- \"$1\") $(compgen -f -X '!*.qdxx' -- \"$1\"))\n"
            "}\n"
            "_quiddex_cli_files() {\n"
            "    local IFS=$'\\n'\n"
            "    compopt -o filenames 2>/dev/null\n"
            "    COMPREPLY+=($(compgen -f -- \"$1\"))\n"
            "}\n"
            "_quiddex_cli() {\n"
            "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
            "    COMPREPLY=()\n"
            "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
            "        COMPREPLY=($(compgen -W '%1 --help --version' -- \"$cur\"))\n"
            "        return\n"
            "    fi\n"
            "    local cmd=${COMP_WORDS[1]} options='' valued='' slots='' i n=0\n"
            "    case $cmd in\n")
            .arg(names.join(u' '));
    for (const auto& c : commands) {
        QStringList opts, valued;
        // Valued options are also listed apart, so that the script can step over their values when
        // it counts arguments.
        for (const OptionInfo& o : optionsOf(*c)) {
            opts << dashed(o.name);
            if (!o.valueName.isEmpty()) valued << dashed(o.name);
        }
        QStringList slotNames;
        for (Slot sl : slotsOf(*c))
            slotNames << (sl == Slot::CardFile  ? QStringLiteral("card")
                          : sl == Slot::AnyFile ? QStringLiteral("file")
                                                : QStringLiteral("text"));
        // The spaces just inside the quotes of valued let the script look for a whole word with a
        // space on both sides, the first and last included. For links the slots come out as 'card
        // text'.
        s += QStringLiteral("    %1) options='%2' valued=' %3 ' slots='%4' ;;\n")
                 .arg(c->name(), opts.join(u' '), valued.join(u' '), slotNames.join(u' '));
    }
    // An unknown command returns with nothing to offer. The second case then looks at the command
    // and the word before the cursor together, as the same option may take different values in two
    // commands.
    s += QStringLiteral("    *) return ;;\n    esac\n    case \"$cmd $prev\" in\n");
    for (const auto& c : commands) {
        for (const OptionInfo& o : optionsOf(*c)) {
            if (o.valueName.isEmpty()) continue;
            // The quotes keep command and option, with the space between them, one literal pattern
            // of the case.
            const QString key = QStringLiteral("\"%1 %2\"").arg(c->name(), dashed(o.name));
            if (!o.values.isEmpty()) {
                s += QStringLiteral("    %1) COMPREPLY=($(compgen -W '%2' -- \"$cur\")); return ;;\n")
                         .arg(key, o.values.join(u' '));
            } else if (o.takesFile) {
                s += QStringLiteral("    %1) _quiddex_cli_files \"$cur\"; return ;;\n").arg(key);
            } else {
                // The bare return matters: without it a free text value would go on to be
                // completed as a positional argument.
                s += QStringLiteral("    %1) return ;;\n").arg(key);
            }
        }
    }
    // Words 0 and 1 are the program and the command, so counting starts at 2. After "quiddex-cli
    // links notes.qdx" the cursor is on word 3 and n is 1, so kinds[1] is text and nothing is
    // offered. A valued option moves i once more to skip its value; one written --name=value is a
    // single word and needs no skip.
    s += QStringLiteral(
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    # Which positional argument this is: words that are neither options nor their values.\n"
        "    for ((i = 2; i < COMP_CWORD; i++)); do\n"
        "        case ${COMP_WORDS[i]} in\n"
        "        --*=*) ;;\n"
        "        -*) [[ $valued == *\" ${COMP_WORDS[i]} \"* ]] && ((i++)) ;;\n"
        "        *) ((n++)) ;;\n"
        "        esac\n"
        "    done\n"
        "    local -a kinds=($slots)\n"
        "    case ${kinds[n]} in\n"
        "    card) _quiddex_cli_card_files \"$cur\" ;;\n"
        "    file) _quiddex_cli_files \"$cur\" ;;\n"
        "    esac\n"
        "}\n"
        "complete -F _quiddex_cli quiddex-cli\n");
    return s;
}

// Leaves the parsing to zsh: each command becomes one _arguments call whose specs name its options
// and numbered arguments, so there is no counting of words as in the bash script.
QString zshCompletion(const Commands& commands)
{
    QString s = QStringLiteral("#compdef quiddex-cli\n\n_quiddex_cli() {\n    local -a commands\n    commands=(\n");
    // An entry is name:description for _describe. Just the part of the summary before its first
    // semicolon is used, so a summary should open with a clause that makes sense alone.
    for (const auto& c : commands)
        s += QStringLiteral("        %1\n").arg(singleQuoted(c->name() + u':' + c->summary().section(u';', 0, 0)));
    // Dropping the first word and lowering CURRENT to match makes the command word 1, so that
    // _arguments counts the arguments from the one after it.
    s += QStringLiteral(
        "    )\n"
        "    if (( CURRENT == 2 )); then\n"
        "        _describe -t commands 'quiddex-cli command' commands\n"
        "        compadd -- --help --version\n"
        "        return\n"
        "    fi\n"
        "    local cmd=$words[2]\n"
        "    shift words\n"
        "    (( CURRENT-- ))\n"
        "    case $cmd in\n");
    for (const auto& c : commands) {
        QStringList specs;
        for (const OptionInfo& o : optionsOf(*c)) {
            if (o.valueName.isEmpty()) {
                specs << singleQuoted(dashed(o.name));
                continue;
            }
            // An action in parentheses is a list of choices; a single space tells _arguments that
            // a value is expected but that there are no matches for it.
            const QString action = !o.values.isEmpty() ? u'(' + o.values.join(u' ') + u')'
                                   : o.takesFile       ? QStringLiteral("_files")
                                                       : QStringLiteral(" ");
            // The = lets a long option take its value in the same word or the next; a short one
            // takes it from the next. An OUT option gives '-o:OUT:_files', and a --sort with
            // choices ends in ':(title created)'.
            specs << singleQuoted(dashed(o.name) + (isShort(o.name) ? QString() : QStringLiteral("=")) + u':' +
                                  o.valueName + u':' + action);
        }
        int n = 0;
        for (Slot sl : slotsOf(*c)) {
            // The qualifier (-.) keeps to regular files and follows symbolic links to them.
            const QString action = sl == Slot::CardFile  ? QStringLiteral("_files -g \"*.(qdx|qdxx)(-.)\"")
                                   : sl == Slot::AnyFile ? QStringLiteral("_files")
                                                         : QStringLiteral(" ");
            // Raised before use, since _arguments numbers the arguments from 1.
            specs << singleQuoted(QString::number(++n) + QStringLiteral(":argument:") + action);
        }
        // Each spec stands on its own line, joined by a backslash at the line end; -s allows
        // one-letter options to be run together, as in -qo.
        s += QStringLiteral("    %1) _arguments -s \\\n        %2 ;;\n")
                 .arg(c->name(), specs.join(QLatin1String(" \\\n        ")));
    }
    // zsh loads the file as the body of the completion function, so the first completion needs
    // this call to get a result at once.
    s += QStringLiteral("    esac\n}\n\n_quiddex_cli \"$@\"\n");
    return s;
}

// Writes independent complete rules, each with the condition under which it applies, instead of
// one function that looks at the whole command line.
QString fishCompletion(const Commands& commands)
{
    // The -f without a condition turns file names off for the whole program; the rules below bring
    // them back where they belong. The pattern \.qdxx?$ takes both .qdx and .qdxx in any case, and
    // folders are listed with a slash so that completion can go on inside them.
    QString s = QStringLiteral(
        "# fish completion for quiddex-cli\n"
        "complete -c quiddex-cli -f\n"
        "function __quiddex_cli_card_files\n"
        "    for f in (commandline -ct)*\n"
        "        if test -d $f\n"
        "            echo $f/\n"
        "        else if string match -qir '\\.qdxx?$' -- $f\n"
        "            echo $f\n"
        "        end\n"
        "    end\n"
        "end\n"
        "complete -c quiddex-cli -n __fish_use_subcommand -l help -d 'list the commands'\n"
        "complete -c quiddex-cli -n __fish_use_subcommand -l version -d 'print the program version'\n");
    for (const auto& c : commands) {
        s += QStringLiteral("complete -c quiddex-cli -n __fish_use_subcommand -a %1 -d %2\n")
                 .arg(c->name(), singleQuoted(c->summary().section(u';', 0, 0)));
        // Holds once the command's name has been typed, so its options are not offered to another
        // command.
        const QString when = singleQuoted(QStringLiteral("__fish_seen_subcommand_from ") + c->name());
        for (const OptionInfo& o : optionsOf(*c)) {
            // fish adds the dashes itself, so the bare name goes after -s or -l.
            QString line = QStringLiteral("complete -c quiddex-cli -n %1 %2 %3")
                               .arg(when, isShort(o.name) ? QStringLiteral("-s") : QStringLiteral("-l"), o.name);
            // -x asks for a value and rules out file names, -r -F asks for one and allows them. A
            // flag gets neither, or fish would take the next word as its value.
            if (!o.values.isEmpty()) {
                line += QStringLiteral(" -x -a %1").arg(singleQuoted(o.values.join(u' ')));
            } else if (o.takesFile) {
                line += QStringLiteral(" -r -F");
            } else if (!o.valueName.isEmpty()) {
                line += QStringLiteral(" -x");
            }
            s += line + u'\n';
        }
        const QList<Slot> kinds = slotsOf(*c);
        // These rules know no positions, so one kind has to serve all arguments of a command: with
        // any AnyFile slot every file is offered, as a filter on card files would hide valid
        // names. A command with only Text slots gets no rule.
        if (kinds.contains(Slot::AnyFile)) {
            s += QStringLiteral("complete -c quiddex-cli -n %1 -F\n").arg(when);
        } else if (kinds.contains(Slot::CardFile)) {
            s += QStringLiteral("complete -c quiddex-cli -n %1 -a '(__quiddex_cli_card_files)'\n").arg(when);
        }
    }
    return s;
}

}  // namespace

// Usage and summary are filled in by one arg call, so a percent sign with a digit in the usage is
// not taken for a place to fill.
QString commandHelp(const Command& command)
{
    return QStringLiteral("usage: quiddex-cli %1\n  %2\n").arg(command.usage(), command.summary());
}

// Uses the same constants and table as manualPage but without roff(), since this goes to a
// terminal as it is.
QString helpText(const Commands& commands)
{
    QString out = QStringLiteral(
        "usage: quiddex-cli COMMAND ARGUMENTS\n       quiddex-cli help [COMMAND]\n       quiddex-cli --version\n\ncommands:\n");
    for (const auto& c : commands) out += QStringLiteral("  %1\n      %2\n").arg(c->usage(), c->summary());
    out += u'\n' + QString::fromUtf8(kPasswords) + u'\n' + QString::fromUtf8(kPlainOutput) +
           QStringLiteral("\nExit codes:\n");
    // The code is filled in first and takes %1; the text then takes %2, the lowest number left.
    for (const ExitCodeText& e : kExitCodes)
        out += QStringLiteral("  %1  %2\n").arg(e.code).arg(QString::fromUtf8(e.meaning));
    out += QString::fromUtf8(kOutput) + QStringLiteral("\nSee quiddex-cli(1) for more.\n");
    return out;
}

// Fixed passages are written in roff by hand; whatever comes from the table or the constants has
// to pass through roff() first.
QString manualPage(const Commands& commands, const QString& version)
{
    // Must not be put through roff() itself, which would print its font changes as text. %2 to %4
    // each begin a line of their own, the one place where roff() guards against a leading dot or
    // quote.
    QString m = QStringLiteral(
                    ".TH QUIDDEX\\-CLI 1 \"\" \"Quiddex %1\" \"User Commands\"\n"
                    ".nh\n.ad l\n"
                    ".SH NAME\n"
                    "quiddex\\-cli \\- inspect, convert and edit card files from scripts\n"
                    ".SH SYNOPSIS\n"
                    ".B quiddex\\-cli\n"
                    ".I command\n"
                    "[\\fIoptions\\fR] [\\fIarguments\\fR]\n"
                    ".br\n"
                    ".B quiddex\\-cli help\n"
                    "[\\fIcommand\\fR]\n"
                    ".br\n"
                    ".B quiddex\\-cli \\-\\-help\n"
                    "|\n"
                    ".B \\-\\-version\n"
                    ".SH DESCRIPTION\n"
                    ".B quiddex\\-cli\n"
                    "reads and writes the card files of\n"
                    ".BR quiddex (1)\n"
                    "(\\fI.qdx\\fR, compressed and optionally protected by a password, and \\fI.qdxx\\fR, "
                    "uncompressed) without a window or a display.\n"
                    "Options may stand before or after the arguments, as \\fB\\-\\-name value\\fR or "
                    "\\fB\\-\\-name=value\\fR; after \\fB\\-\\-\\fR nothing is an option.\n"
                    ".PP\n"
                    "%2\n"
                    ".PP\n"
                    "%3\n"
                    ".PP\n"
                    "%4\n"
                    ".SH COMMANDS\n")
                    .arg(roff(version), roff(QString::fromUtf8(kPasswords)), roff(QString::fromUtf8(kPlainOutput)),
                         roff(QString::fromUtf8(kOutput)));
    for (const auto& c : commands) {
        // The full stop is added here, so summaries are written without one.
        m += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(c->usage()), roff(c->summary()) + u'.');
        QStringList names;
        for (const OptionInfo& o : optionsOf(*c)) {
            // The name is escaped before the font changes are put round it; the other way round
            // they would be escaped too. --base BASE comes out as \fB\-\-base\fR \fIBASE\fR.
            QString n = QStringLiteral("\\fB%1\\fR").arg(roff(dashed(o.name)));
            if (!o.valueName.isEmpty()) n += QStringLiteral(" \\fI%1\\fR").arg(roff(o.valueName));
            names << n;
        }
        // .IP keeps the options indented under the command's entry. The list is not empty even for
        // a command without options, since optionsOf adds its own three.
        m += QStringLiteral(".IP\nOptions: %1.\n").arg(names.join(QLatin1String(", ")));
    }
    // Written by hand, unlike the lists of options above: a change to what these shared options do
    // has to be made here too.
    m += QStringLiteral(
        ".SH OPTIONS\n"
        ".TP\n.B \\-\\-help\n"
        "Before a command: list the commands. After one: show the help of that command alone, as "
        "\\fBquiddex\\-cli help\\fR \\fIcommand\\fR does.\n"
        ".TP\n.B \\-\\-version\n"
        "Print the program's version. (The \\fBversion\\fR command prints a card file's version.)\n"
        ".TP\n.B \\-\\-password\\-stdin\n"
        "Read passwords from standard input, one per line, instead of the terminal.\n"
        ".TP\n.BR \\-q \", \" \\-\\-quiet\n"
        "Leave out the summaries on standard error.\n"
        ".TP\n.B \\-\\-json\n"
        "Print one JSON object, and messages as JSON lines on standard error.\n"
        ".TP\n.B \\-\\-null\n"
        "Write each field of a list unescaped and ended by a NUL byte.\n"
        ".SH EXIT STATUS\n");
    for (const ExitCodeText& e : kExitCodes)
        m += QStringLiteral(".TP\n.B %1\n%2.\n").arg(e.code).arg(roff(QString::fromUtf8(e.meaning)));
    // Also fixed text, so a renamed command or option has to be followed up in the examples. \\en
    // is \e and n in roff and shows as \n on the page. Each .nf and .RS needs its .fi and .RE, or
    // all that follows stays unfilled or indented.
    m += QStringLiteral(
        ".SH FILES\n"
        ".TP\n.I .NAME.lock\n"
        "The lock file a writer holds beside the card file \\fINAME\\fR while it changes it.\n"
        ".TP\n.I $XDG_CONFIG_HOME/Quiddex/\n"
        "The settings shared with \\fBquiddex\\fR(1); \\fBspell\\fR reads its active dictionaries there.\n"
        ".TP\n.I $XDG_CONFIG_HOME/Quiddex/sync/\n"
        "What \\fBsync\\fR keeps of each card file and address: the file as last synchronised (encrypted when the "
        "card file is protected) and its ETag, readable by the owner only.\n"
        ".TP\n.I $XDG_DATA_HOME/Quiddex/dictionaries/\n"
        "Downloaded Hunspell dictionaries, besides those in \\fI/usr/share/hunspell\\fR.\n"
        ".TP\n.I $XDG_DATA_HOME/quiddex/history/NAME\\-HASH/\n"
        "The versions every save keeps of the card file \\fINAME\\fR (\\fBhistory\\fR, \\fBrestore\\fR), "
        "thinned to the size \\fBHistoryLimitMB\\fR of the settings.\n"
        ".TP\n.I /usr/share/quiddex/qdxtoxml.xml\n"
        "The template of \\fBexport \\-\\-format xmldb\\fR.\n"
        ".SH ENVIRONMENT\n"
        ".TP\n.B QDX_DEBUG\n"
        "When set, the toolkit's own messages are shown on standard error.\n"
        ".TP\n.BR XDG_CONFIG_HOME ,\\ XDG_DATA_HOME\n"
        "Where settings and dictionaries are looked for (default \\fI~/.config\\fR and \\fI~/.local/share\\fR).\n"
        ".SH EXAMPLES\n"
        "List the cards of a file, then print one as plain text:\n"
        ".PP\n.RS\n.nf\n"
        "quiddex\\-cli cards notes.qdx\n"
        "quiddex\\-cli cat notes.qdx \"Shopping\" \\-\\-format txt\n"
        ".fi\n.RE\n.PP\n"
        "Write a protected copy, the password coming from a script:\n"
        ".PP\n.RS\n.nf\n"
        "printf '%s\\en' \"$pw\" | quiddex\\-cli convert notes.qdxx notes.qdx \\-\\-protect \\-\\-password\\-stdin\n"
        ".fi\n.RE\n.PP\n"
        "Synchronise a card file with its copy in a Nextcloud folder, the password from a script:\n"
        ".PP\n.RS\n.nf\n"
        "printf '%s\\en' \"$pw\" | quiddex\\-cli sync notes.qdx "
        "https://me@cloud.example.org/remote.php/dav/files/me/notes.qdx \\-\\-password\\-stdin\n"
        ".fi\n.RE\n.PP\n"
        "Add a card from standard input and export the file as HTML:\n"
        ".PP\n.RS\n.nf\n"
        "echo \"call back\" | quiddex\\-cli add notes.qdx \\-\\-title Todo\n"
        "quiddex\\-cli export notes.qdx \\-\\-format html \\-o notes.html\n"
        ".fi\n.RE\n.PP\n"
        "Read the title and UID of every card, whatever the titles hold, and the cards of a group as JSON:\n"
        ".PP\n.RS\n.nf\n"
        "quiddex\\-cli cards notes.qdx \\-\\-null | while IFS= read \\-rd '' title && IFS= read \\-rd '' uid; do ...; done\n"
        "quiddex\\-cli group notes.qdx members Work \\-\\-json\n"
        ".fi\n.RE\n.PP\n"
        "Check a card file that arrives on a pipe, and send one away:\n"
        ".PP\n.RS\n.nf\n"
        "ssh host cat notes.qdx | quiddex\\-cli info \\-\n"
        "quiddex\\-cli convert notes.qdxx \\- | ssh host 'cat > notes.qdx'\n"
        ".fi\n.RE\n.PP\n"
        "Bring in an Evernote export, the notes of Tomboy and a phone's contacts, and write the contacts back as "
        "vCards:\n"
        ".PP\n.RS\n.nf\n"
        "quiddex\\-cli import notes.qdx Evernote.enex\n"
        "quiddex\\-cli import notes.qdx ~/.local/share/tomboy\n"
        "quiddex\\-cli import notes.qdx contacts.vcf \\-\\-duplicates overwrite\n"
        "quiddex\\-cli export notes.qdx \\-\\-cards group:Contacts \\-o contacts.vcf\n"
        ".fi\n.RE\n"
        ".SH SEE ALSO\n"
        ".BR quiddex (1)\n");
    return m;
}

// The name is compared exactly, with case. No error is reported here for another shell, so the
// caller has to check for an empty result.
QString completionScript(const Commands& commands, const QString& shell)
{
    if (shell == QLatin1String("bash")) return bashCompletion(commands);
    if (shell == QLatin1String("zsh")) return zshCompletion(commands);
    if (shell == QLatin1String("fish")) return fishCompletion(commands);
    return QString();
}

}  // namespace qdx::cli
