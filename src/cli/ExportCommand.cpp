// quiddex-cli export: the cards of a card file in another format.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "core/CardModel.h"
#include "legacy/OldCardsConvert.h"

namespace qdx::cli {

namespace {

class ExportCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export"); }
    QString usage() const override
    {
        return QStringLiteral("export FILE --format qdx3 -o OUT [--list-only] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "write all cards of FILE to OUT; qdx3: a version-3 card file (--list-only: titles and "
            "stamps, empty bodies)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {valueOption(QStringLiteral("format"), QStringLiteral("FORMAT")),
                QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT")),
                flagOption(QStringLiteral("list-only")), flagOption(QStringLiteral("password-stdin"))};
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString format = args.value(QStringLiteral("format"));
        const QString out = args.value(QStringLiteral("o"));
        if (format != QLatin1String("qdx3") || out.isEmpty()) {
            writeErr(format.isEmpty() || format == QLatin1String("qdx3")
                         ? QStringLiteral("usage: quiddex-cli %1").arg(usage())
                         : QStringLiteral("error: unknown format \"%1\" (known: qdx3)").arg(format));
            return kUsage;
        }
        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        std::vector<const TCard*> cards;
        for (int i = 0; i < file.Cards().CardsCount(); ++i) cards.push_back(file.Cards().GetCard(i));
        const IoResult written = Export_qdx_3(cards, out, args.isSet(QStringLiteral("list-only")));
        if (!written) {
            writeErr(QStringLiteral("error: %1: %2").arg(out, written.message));
            return kFailed;
        }
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace qdx::cli
