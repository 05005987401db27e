// quiddex-cli cat: one card's body as plain text, RTF or HTML.

#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "richtext/HtmlWriter.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"

namespace qdx::cli {

namespace {

class CatCommand : public Command {
public:
    static inline const QCommandLineOption FormatOption =
        valueOption(QStringLiteral("format"), QStringLiteral("FORMAT"), QStringLiteral("txt"));

    QString name() const override { return QStringLiteral("cat"); }
    QString usage() const override
    {
        return QStringLiteral("cat FILE CARD [--format txt|rtf|html] [--json] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "write one card's body (CARD: a UID, or the first card with that exact title); --json: one object "
            "with the card and its body in the format");
    }
    QList<QCommandLineOption> options() const override { return {FormatOption, JsonOption, PasswordStdinOption}; }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString format = args.value(FormatOption);
        if (format != QLatin1String("txt") && format != QLatin1String("rtf") && format != QLatin1String("html")) {
            writeErr(QStringLiteral("error: --format is txt, rtf or html"));
            return kUsage;
        }
        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        const TCard* card = findCard(file, args.positional[1]);
        if (!card) {
            writeErr(
                QStringLiteral("error: no card \"%1\" in %2").arg(args.positional[1], displayName(args.positional[0])));
            return kUnreadable;
        }
        RichDocument body;
        body.loadFromCard(card->XMLtag());
        QByteArray out;
        if (format == QLatin1String("rtf")) out = RtfWriter(body).toByteArray();
        else if (format == QLatin1String("html")) {
            HtmlWriter html(body);
            html.setTitle(card->Title());
            out = html.toByteArray();
        } else {
            // The writer separates paragraphs; the last line still gets its line end. Standard
            // output takes the platform's line ends, as other text tools write them.
            PlainTextWriter writer(body);
            writer.setLineEnd(QStringLiteral("\n"));
            const QString text = writer.toString();
            out = (text.isEmpty() ? text : text + QStringLiteral("\n")).toUtf8();
        }
        if (!args.isSet(JsonOption)) writeOut(out);
        else
            writeJson({{QStringLiteral("card"), cardJson(*card, file)},
                       {QStringLiteral("format"), format},
                       {QStringLiteral("body"), QString::fromUtf8(out)}});
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeCatCommand() { return std::make_unique<CatCommand>(); }

}  // namespace qdx::cli
