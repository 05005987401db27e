// quiddex-cli spell: the misspelled words of every card (or of one), read only.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "settings/tOptions.h"
#include "spelling/SpellChecker.h"
#include "spelling/SpellText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextDocument>

namespace qdx::cli {

namespace {

// Loads the spelling dictionaries, opens a card file and reports the misspelled words of the
// chosen cards. run() settles the dictionaries before it opens the file, so a wrong language ends
// the command before the file is touched. Each card's XML then goes through one shared
// RichDocument into misspelledIn(), which groups repeated words and adds suggestions. Text records
// leave as each card is done, while JSON is gathered and written once at the end.
constexpr int kSuggestionsShown = 3;

// One distinct word of one card; suggestions stays empty until the whole body has been scanned.
struct Misspelled {
    QString word;
    int count = 0;
    QStringList suggestions;
};

// The misspelled words of a body in order of first appearance, with their counts.
QList<Misspelled> misspelledIn(const RichDocument& body, const SpellChecker& checker)
{
    QList<Misspelled> out;
    // Maps a word to its position in out. Positions stay valid because out only grows, and out
    // alone keeps the order of first appearance.
    QHash<QString, qsizetype> index;
    for (QTextBlock b = body.textDocument()->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (const SpellWord& w : MisspelledWords(b, checker)) {
            const QString word = text.mid(w.start, w.length);
            // The match is exact, so "Teh" and "teh" are counted apart. If "teh" is reported
            // twice, the first makes an entry with count 1 and the second raises it to 2.
            if (const auto it = index.constFind(word); it != index.constEnd()) {
                ++out[*it].count;
                continue;
            }
            // The size has to be read before the append: it is the position the new entry is about
            // to take.
            index.insert(word, out.size());
            out.append({word, 1, {}});
        }
    }
    // Suggestions are asked for once per distinct word, not per occurrence; mid() gives the whole
    // list when it has fewer than three.
    for (Misspelled& m : out) m.suggestions = checker.suggest(m.word).mid(0, kSuggestionsShown);
    return out;
}

class SpellCommand : public Command {
public:
    static inline const QCommandLineOption LangOption =
        valueOption(QStringLiteral("lang"), QStringLiteral("LANGUAGES"));

    QString name() const override { return QStringLiteral("spell"); }
    QString usage() const override
    {
        return QStringLiteral("spell FILE [CARD] [--lang en_US[,de_DE...]] [--json|--null] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "list the misspelled words of every card or of one (a UID or a title): title, word, count and the "
            "first suggestions, tab-separated, or JSON; the dictionaries are those of --lang, else the active "
            "ones of the settings, and the custom dictionary counts; exit 1 when a word is misspelled");
    }
    QList<QCommandLineOption> options() const override
    {
        return {LangOption, JsonOption, NullOption, PasswordStdinOption};
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        tOptions options(tLocations::System());
        options.ReadFromINI(false);
        // The one-time merge of an old word list is the window's to do: it records that it did.
        options.RunOnce_AppendOldCustomDictionary = false;
        // Replaces the list read from the settings, in this local copy, so it has to stand between
        // ReadFromINI and InitRVSpell. "en_US,,de_DE" gives two languages, but spaces around a
        // comma stay part of the name.
        if (args.isSet(LangOption)) options.Dictionaries = args.value(LangOption).split(u',', Qt::SkipEmptyParts);
        SpellChecker checker;
        InitRVSpell(checker, options);
        if (checker.activeLanguages().isEmpty()) {
            writeErr(QStringLiteral("error: no dictionary is active; name one with --lang (available: %1)")
                         .arg(checker.availableLanguages().join(QStringLiteral(", "))));
            return kUsage;
        }
        // One active language that did not load ends the command, even when others did.
        for (const QString& language : checker.activeLanguages())
            if (!checker.isLoaded(language)) {
                writeErr(QStringLiteral("error: no dictionary \"%1\" (available: %2)")
                             .arg(language, checker.availableLanguages().join(QStringLiteral(", "))));
                return kUsage;
            }

        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        QList<TCard*> cards;
        if (int rc = namedCardOrAll(file, args, 1, cards); rc != kOk) return rc;

        bool any = false;
        QJsonArray list;
        RichDocument body;
        for (const TCard* card : cards) {
            body.loadFromCard(card->XMLtag());
            const QList<Misspelled> words = misspelledIn(body, checker);
            // A card without misspelled words appears in neither form of output.
            if (words.isEmpty()) continue;
            any = true;
            QJsonArray jsonWords;
            for (const Misspelled& m : words) {
                if (!args.isSet(JsonOption))
                    writeRecord(
                        {card->Title(), m.word, QString::number(m.count), m.suggestions.join(QStringLiteral(", "))});
                jsonWords.append(
                    QJsonObject{{QStringLiteral("word"), m.word},
                                {QStringLiteral("count"), m.count},
                                {QStringLiteral("suggestions"), QJsonArray::fromStringList(m.suggestions)}});
            }
            QJsonObject o = cardJson(*card, file);
            o[QStringLiteral("words")] = jsonWords;
            list.append(o);
        }
        // Written even when nothing was found, with an empty "cards" array, so a script gets an
        // object to parse.
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("cards"), list}});
        // finished() in main.cpp treats kNoMatch, like kOk, as a run that worked, and turns either
        // into kFailed when the output did not arrive.
        return any ? kNoMatch : kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeSpellCommand() { return std::make_unique<SpellCommand>(); }

}  // namespace qdx::cli
