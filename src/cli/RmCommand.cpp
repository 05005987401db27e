// quiddex-cli rm: deletes cards, as the window's Delete does.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "core/Container.h"

#include <QJsonArray>

#include <limits>

namespace qdx::cli {

namespace {

// Deletes in memory first and writes the file once, so the cards named in one call go together or,
// on an error, not at all.
class RmCommand : public Command {
public:
    static inline const QCommandLineOption AllOption = flagOption(QStringLiteral("all"));

    QString name() const override { return QStringLiteral("rm"); }
    QString usage() const override
    {
        return QStringLiteral("rm FILE CARD... [--all] [--json|--null] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "delete cards (CARD: a UID, or an exact title; a title several cards share is refused, naming "
            "their UIDs, unless --all deletes every one) and leave their groups; prints the UIDs deleted (--json: "
            "the cards deleted, as they were)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {AllOption, JsonOption, NullOption, PasswordStdinOption};
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return std::numeric_limits<int>::max(); }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        CardFileEdit edit(path);
        if (int rc = edit.open(ui); rc != kOk) return rc;
        tCardFile& file = edit.file();

        std::vector<TCard*> cards;
        // mid(1) leaves out FILE. A name that cannot be resolved ends the run here, before a
        // single card is deleted.
        if (int rc = resolveCards(file, path, args.positional.mid(1), args.isSet(AllOption), cards); rc != kOk)
            return rc;
        QStringList uids;
        QJsonArray removed;
        // Collected before the deletion, while the cards still exist and are still members of
        // their groups.
        for (const TCard* c : cards) {
            uids << c->UID();
            removed.append(cardJson(*c, file));
        }
        // Runs from last to first, while the lists above keep the order of cards. The pointers in
        // cards must not be used after this loop.
        for (auto it = cards.rbegin(); it != cards.rend(); ++it) file.DeleteCard(*it);

        // Printing waits for the write, so no UID is reported for a deletion that was not saved.
        if (int rc = edit.write(); rc != kOk) return rc;
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("removed"), removed}});
        else
            for (const QString& uid : uids) writeRecord({uid});
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeRmCommand() { return std::make_unique<RmCommand>(); }

}  // namespace qdx::cli
