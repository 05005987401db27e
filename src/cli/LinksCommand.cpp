// quiddex-cli links: the links of the cards' bodies, one a line.

#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "richtext/CardLinks.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

#include <QJsonArray>

namespace qdx::cli {

namespace {

// Without --to it reads the bodies and lists the links going out; with --to it asks the opposite
// question, which cards point at CARD, and leaves the answer to linksTo.
class LinksCommand : public Command {
public:
    static inline const QCommandLineOption ToOption = flagOption(QStringLiteral("to"));

    QString name() const override { return QStringLiteral("links"); }
    QString usage() const override
    {
        return QStringLiteral("links FILE [CARD] [--to] [--json|--null] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "list the links of one card (a UID or a title) or of every card: title, kind (web, mail, file, "
            "dial, card, other) and target, tab-separated; --json: one object with the cards that have links, "
            "each with its links (kind, target); with --to, the cards whose card: links go to CARD instead, "
            "title TAB UID in file order (--json: the cards)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {ToOption, JsonOption, NullOption, PasswordStdinOption};
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        // minArgs and maxArgs allow one or two arguments but cannot tie the second to a flag, so
        // that is checked here, before a file is opened or a password asked for.
        if (args.isSet(ToOption) && args.positional.size() < 2) {
            writeErr(QStringLiteral("error: --to needs the CARD the links go to"));
            return kUsage;
        }
        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        if (args.isSet(ToOption)) return linksTo(file, args);
        QList<TCard*> cards;
        if (int rc = namedCardOrAll(file, args, 1, cards); rc != kOk) return rc;
        const bool json = args.isSet(JsonOption);
        QJsonArray list;
        // One document serves all the cards in turn, so loadFromCard has to replace the body of
        // the card before.
        RichDocument body;
        for (const TCard* card : cards) {
            body.loadFromCard(card->XMLtag());
            QJsonArray links;
            for (const BodyLink& l : LinksOf(body)) {
                // Plain records go out as they are found, while JSON has to wait for the end,
                // since it is one object.
                if (!json) writeRecord({card->Title(), LinkKindName(l.kind), l.target});
                links.append(
                    QJsonObject{{QStringLiteral("kind"), LinkKindName(l.kind)}, {QStringLiteral("target"), l.target}});
            }
            if (links.isEmpty()) continue;
            QJsonObject o = cardJson(*card, file);
            o[QStringLiteral("links")] = links;
            list.append(o);
        }
        if (json) writeJson({{QStringLiteral("cards"), list}});
        return kOk;
    }

private:
    // CARD is looked up by the same helper as in run; run has already made sure that it was given.
    int linksTo(const tCardFile& file, const Args& args)
    {
        QList<TCard*> named;
        if (int rc = namedCardOrAll(file, args, 1, named); rc != kOk) return rc;
        CardLinkIndex index(file);
        QJsonArray list;
        // constFirst needs a list that is not empty, so this relies on namedCardOrAll failing for
        // a CARD that names nothing.
        for (const TCard* c : index.linksTo(*named.constFirst())) {
            if (args.isSet(JsonOption)) list.append(cardJson(*c, file));
            else writeRecord({c->Title(), c->UID()});
        }
        // Printed even when no card links to CARD: a script then reads an empty "cards" array and
        // still gets kOk.
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("cards"), list}});
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeLinksCommand() { return std::make_unique<LinksCommand>(); }

}  // namespace qdx::cli
