// quiddex-cli links: the links of the cards' bodies, one a line.

#include "cli/Command.h"
#include "core/CardModel.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

namespace qdx::cli {

namespace {

class LinksCommand : public Command {
public:
    QString name() const override { return QStringLiteral("links"); }
    QString usage() const override { return QStringLiteral("links FILE [CARD] [--password-stdin]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "list the links of one card (a UID or a title) or of every card: title, kind (web, mail, file, "
            "dial, card, other) and target, tab-separated");
    }
    QList<QCommandLineOption> options() const override { return {PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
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
};

}  // namespace

std::unique_ptr<Command> makeLinksCommand() { return std::make_unique<LinksCommand>(); }

}  // namespace qdx::cli
