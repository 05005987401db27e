// quiddex-cli add: a new card whose body comes from a text, RTF or HTML file.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/Helpers.h"
#include "exchange/CardTemplates.h"
#include "exchange/ImportMerge.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "settings/tOptions.h"

#include <QFileInfo>

namespace qdx::cli {

namespace {

class AddCommand : public Command {
public:
    static inline const QCommandLineOption TitleOption = valueOption(QStringLiteral("title"), QStringLiteral("TITLE"));
    static inline const QCommandLineOption FromOption =
        valueOption(QStringLiteral("from"), QStringLiteral("PATH"), QStringLiteral("-"));
    static inline const QCommandLineOption ScanLinksOption = flagOption(QStringLiteral("scan-links"));
    static inline const QCommandLineOption TemplateOption =
        valueOption(QStringLiteral("template"), QStringLiteral("NAME"));

    QString name() const override { return QStringLiteral("add"); }
    QString usage() const override
    {
        return QStringLiteral(
            "add FILE --title TITLE [--from PATH] [--scan-links] [--json] [--password-stdin] | add FILE --template "
            "NAME [--title TITLE] [--json] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "add a card whose body is a .txt, .rtf or .html file (plain text from standard input "
            "when PATH is - or absent); FILE is created when missing; --scan-links turns the body's web, "
            "mail, file, card and phone addresses into links; TITLE is made one line of at most 1000 "
            "characters, a longer one starting the body whole; prints the new card's UID (--json: the card); "
            "--template makes the card from the card NAME (a UID or a title) of the templates group of the settings "
            "(\"Templates\"): its body, background, phone and icon, with {date}, {time} and {title} filled in (the "
            "settings' date and time masks; TITLE, else the template's title)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {TitleOption, FromOption, ScanLinksOption, TemplateOption, JsonOption, PasswordStdinOption};
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        // Said before the body is read from standard input, not after.
        if (int rc = refuseStandardInput(path); rc != kOk) return rc;
        if (args.isSet(TemplateOption)) {
            if (args.isSet(FromOption) || args.isSet(ScanLinksOption)) {
                writeErr(
                    QStringLiteral("error: a card from a template takes its body from the template, not --from "
                                   "or --scan-links"));
                return kUsage;
            }
            return addFromTemplate(path, args, ui);
        }
        if (!args.isSet(TitleOption)) {
            writeErr(QStringLiteral("usage: quiddex-cli %1").arg(usage()));
            return kUsage;
        }
        const QString from = args.value(FromOption);
        if (args.isSet(PasswordStdinOption) && from == QLatin1String("-")) {
            writeErr(QStringLiteral("error: standard input cannot carry both the password and the body"));
            return kUsage;
        }

        // The body and the password are read before the lock is taken: a writer waiting for
        // its input must not keep every other writer out.
        RichDocument body;
        if (int rc = readBody(from, body); rc != kOk) return rc;

        if (args.isSet(ScanLinksOption)) ScanUrls(body);
        CardFileEdit edit(path);
        if (int rc = edit.open(ui, true); rc != kOk) return rc;
        tCardFile& file = edit.file();

        TCard* card = file.Cards().AddNewCard(args.value(TitleOption));
        body.saveToCard(card->XMLtag());
        card->CleanUp();
        if (FitTitleToRule(*card))
            writeErr(QStringLiteral("the title was cut to %1 characters; its whole text is in the card's body")
                         .arg(kMaxTitleLength));

        if (int rc = edit.write(); rc != kOk) return rc;
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("card"), cardJson(*card, file)}});
        else writeOut(card->UID() + QLatin1Char('\n'));
        return kOk;
    }

private:
    int addFromTemplate(const QString& path, const Args& args, CliPrompt& ui)
    {
        tOptions options(tLocations::System());
        options.ReadFromINI(false);
        CardFileEdit edit(path);
        if (int rc = edit.open(ui); rc != kOk) return rc;
        tCardFile& file = edit.file();
        const QString name = args.value(TemplateOption);
        const TCard* tpl = FindTemplate(file, options.TemplatesGroup, name);
        if (!tpl) {
            writeErr(QStringLiteral("error: no template \"%1\" in the group \"%2\" of %3")
                         .arg(name, options.TemplatesGroup, path));
            return kUnreadable;
        }
        const TemplateFields fields = MakeTemplateFields(QDateTime::currentDateTime(), options.cb_DTformat__text,
                                                         options.TemplateTimeMask, args.value(TitleOption));
        TCard* card = NewCardFromTemplate(file, *tpl, fields);
        if (FitTitleToRule(*card))
            writeErr(QStringLiteral("the title was cut to %1 characters; its whole text is in the card's body")
                         .arg(kMaxTitleLength));
        if (int rc = edit.write(); rc != kOk) return rc;
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("card"), cardJson(*card, file)}});
        else writeOut(card->UID() + QLatin1Char('\n'));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeAddCommand() { return std::make_unique<AddCommand>(); }

}  // namespace qdx::cli
