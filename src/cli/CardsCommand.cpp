// quiddex-cli cards: the cards of a file as a list, or the whole file as JSON.

#include "cli/Command.h"
#include "core/CardModel.h"
#include "core/Container.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qdx::cli {

namespace {

class CardsCommand : public Command {
public:
    QString name() const override { return QStringLiteral("cards"); }
    QString usage() const override { return QStringLiteral("cards FILE [--json] [--password-stdin]"); }
    QString summary() const override { return QStringLiteral("list the cards (title TAB UID), or everything as JSON"); }
    QList<QCommandLineOption> options() const override { return {JsonOption, PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        tCardFile file;
        FileVersion version = FileVersion::Unknown;
        if (int rc = openCardFile(args.positional[0], ui, file, &version); rc != kOk) return rc;
        const TCards& cards = file.Cards();
        if (!args.isSet(JsonOption)) {
            QString out;
            for (int i = 0; i < cards.CardsCount(); ++i) {
                const TCard* c = cards.GetCard(i);
                out += c->Title() + QLatin1Char('\t') + c->UID() + QLatin1Char('\n');
            }
            writeOut(out);
            return kOk;
        }
        QJsonArray cardList;
        for (int i = 0; i < cards.CardsCount(); ++i) {
            const TCard* c = cards.GetCard(i);
            cardList.append(QJsonObject{{QStringLiteral("uid"), c->UID()},
                                        {QStringLiteral("title"), c->Title()},
                                        {QStringLiteral("created"), c->CreatedAt()},
                                        {QStringLiteral("modified"), c->ModifiedAt()},
                                        {QStringLiteral("phone"), c->PhoneNr()},
                                        {QStringLiteral("icon"), c->IconID()},
                                        {QStringLiteral("locked"), c->Locked()}});
        }
        QJsonArray groupList;
        for (int i = 0; i < file.Groups().Count(); ++i) {
            const tCardGroup* g = file.Groups().GetGroup(i);
            groupList.append(QJsonObject{{QStringLiteral("uid"), g->UID()},
                                         {QStringLiteral("title"), g->Title()},
                                         {QStringLiteral("description"), g->Description()},
                                         {QStringLiteral("members"), QJsonArray::fromStringList(g->Members())}});
        }
        const QJsonObject all{{QStringLiteral("version"), int(version)},
                              {QStringLiteral("recent"), cards.RecentCard()},
                              {QStringLiteral("default_group"), file.Groups().DefaultGroup()},
                              {QStringLiteral("cards"), cardList},
                              {QStringLiteral("groups"), groupList}};
        writeOut(QJsonDocument(all).toJson(QJsonDocument::Compact).append('\n'));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeCardsCommand() { return std::make_unique<CardsCommand>(); }

}  // namespace qdx::cli
