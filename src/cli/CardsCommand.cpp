// quiddex-cli cards: the cards of a file as a list, or the whole file as JSON.

#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "core/Container.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qdx::cli {

namespace {

class CardsCommand : public Command {
public:
    QString name() const override { return QStringLiteral("cards"); }
    QString usage() const override { return QStringLiteral("cards FILE [--json|--null] [--password-stdin]"); }
    QString summary() const override { return QStringLiteral("list the cards (title TAB UID), or everything as JSON"); }
    QList<QCommandLineOption> options() const override { return {JsonOption, NullOption, PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        tCardFile file;
        FileVersion version = FileVersion::Unknown;
        if (int rc = openCardFile(args.positional[0], ui, file, &version); rc != kOk) return rc;
        const TCards& cards = file.Cards();
        if (!args.isSet(JsonOption)) {
            for (int i = 0; i < cards.CardsCount(); ++i)
                writeRecord({cards.GetCard(i)->Title(), cards.GetCard(i)->UID()});
            return kOk;
        }
        QJsonArray cardList;
        for (int i = 0; i < cards.CardsCount(); ++i) cardList.append(cardJson(*cards.GetCard(i), file));
        // The members as the file holds them: a stale one shows what convert would drop.
        QJsonArray groupList;
        for (int i = 0; i < file.Groups().Count(); ++i) groupList.append(groupJson(*file.Groups().GetGroup(i), file));
        const QJsonObject all{{QStringLiteral("version"), int(version)},
                              {QStringLiteral("recent"), cards.RecentCard()},
                              {QStringLiteral("default_group"), file.Groups().DefaultGroup()},
                              {QStringLiteral("cards"), cardList},
                              {QStringLiteral("groups"), groupList}};
        writeJson(all);
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeCardsCommand() { return std::make_unique<CardsCommand>(); }

}  // namespace qdx::cli
