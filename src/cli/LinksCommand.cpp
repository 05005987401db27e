// quiddex-cli links: the links of the cards' bodies, one a line.

#include "cli/Command.h"
#include "core/CardModel.h"
#include "richtext/CardLinks.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

namespace qdx::cli {

namespace {

class LinksCommand : public Command {
public:
    static inline const QCommandLineOption ToOption = flagOption(QStringLiteral("to"));

    QString name() const override { return QStringLiteral("links"); }
    QString usage() const override { return QStringLiteral("links FILE [CARD] [--to] [--password-stdin]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "list the links of one card (a UID or a title) or of every card: title, kind (web, mail, file, "
            "dial, card, other) and target, tab-separated; with --to, the cards whose card: links go to CARD "
            "instead, title TAB UID in file order");
    }
    QList<QCommandLineOption> options() const override { return {ToOption, PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        if (args.isSet(ToOption) && args.positional.size() < 2) {
            writeErr(QStringLiteral("error: --to needs the CARD the links go to"));
            return kUsage;
        }
        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        if (args.isSet(ToOption)) return linksTo(file, args);
        QList<TCard*> cards;
        if (int rc = namedCardOrAll(file, args, 1, cards); rc != kOk) return rc;
        QString out;
        RichDocument body;
        for (const TCard* card : cards) {
            body.loadFromCard(card->XMLtag());
            for (const BodyLink& l : LinksOf(body))
                out += oneLine(card->Title()) + u'\t' + LinkKindName(l.kind) + u'\t' + oneLine(l.target) + u'\n';
        }
        writeOut(out);
        return kOk;
    }

private:
    int linksTo(const tCardFile& file, const Args& args)
    {
        QList<TCard*> named;
        if (int rc = namedCardOrAll(file, args, 1, named); rc != kOk) return rc;
        CardLinkIndex index(file);
        QString out;
        for (const TCard* c : index.linksTo(*named.constFirst())) out += oneLine(c->Title()) + u'\t' + c->UID() + u'\n';
        writeOut(out);
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeLinksCommand() { return std::make_unique<LinksCommand>(); }

}  // namespace qdx::cli
