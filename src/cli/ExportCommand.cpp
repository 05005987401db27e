// quiddex-cli export: the window's export writers on a card set chosen by options.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "core/CardListLogic.h"
#include "core/CardModel.h"
#include "core/SafeFile.h"
#include "exchange/Export.h"
#include "exchange/JoinCards.h"
#include "richtext/StyleSheet.h"
#include "settings/tLocations.h"

#include <QFile>

#include <unistd.h>
#include <cstdio>

namespace qdx::cli {

namespace {

const QStringList kSortKeys{QStringLiteral("title"), QStringLiteral("created"), QStringLiteral("modified"),
                            QStringLiteral("icon")};
const QStringList kFields{QStringLiteral("title"), QStringLiteral("created"), QStringLiteral("modified"),
                          QStringLiteral("phone"), QStringLiteral("text")};

QString formatNames()
{
    QStringList names;
    for (const ExportFormat& f : ExportFormats()) names << f.cliName;
    return names.join(QLatin1Char('|'));
}

// The cards --cards names, in the list's order; nullopt (having said why) when it names none.
std::optional<QList<TCard*>> chooseCards(tCardFile& file, const QString& choice, int sortBy)
{
    if (choice == QLatin1String("all")) return CreateCardsFromJoinType(AllCards, {&file, sortBy, {}, {}, nullptr});
    const QString kind = choice.section(QLatin1Char(':'), 0, 0);
    const QString value = choice.section(QLatin1Char(':'), 1);
    DisplayedList list(file);
    list.setSortBy(sortBy);
    if (kind == QLatin1String("group")) {
        const tCardGroup* g = nullptr;
        for (int i = 0; i < file.Groups().Count() && !g; ++i)
            if (file.Groups().GetGroup(i)->Title().compare(value, Qt::CaseInsensitive) == 0)
                g = file.Groups().GetGroup(i);
        if (!g) {
            writeErr(QStringLiteral("error: no group \"%1\"").arg(value));
            return std::nullopt;
        }
        list.Rebuild({GroupFilter::Kind::Group, g}, {});
    } else if (kind == QLatin1String("filter")) {
        list.Rebuild({}, {FilterUpper(value)});
    } else if (kind == QLatin1String("uid")) {
        QList<TCard*> out;
        for (const QString& uid : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            TCard* c = file.Cards().GetCardbyUID(uid.trimmed());
            if (!c) {
                writeErr(QStringLiteral("error: no card with the UID %1").arg(uid));
                return std::nullopt;
            }
            out << c;
        }
        return out;
    } else {
        writeErr(QStringLiteral("error: --cards is all, group:TITLE, filter:TEXT or uid:UID,..."));
        return std::nullopt;
    }
    QList<TCard*> out;
    for (int i = 0; i < list.Count(); ++i) out << list.Card(i);
    return out;
}

class ExportCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export"); }
    QString usage() const override
    {
        return QStringLiteral(
                   "export FILE --format %1 -o OUT [--cards all|group:TITLE|filter:TEXT|uid:UID,...] "
                   "[--list-only] [--page-breaks] [--sort title|created|modified|icon] "
                   "[--fields title,created,modified,phone,text] [--single-line|--multi-line] [--separator SEP] "
                   "[--header|--no-header] [--line-between TEXT] [--bom] [--template FILE] [--password-stdin]")
            .arg(formatNames());
    }
    QString summary() const override
    {
        return QStringLiteral(
            "write cards to another format (OUT - is standard output for the text formats); CSV defaults: one "
            "line per card, a header, comma, the title and the card text; xmldb writes every card into a copy of "
            "the installed template (or --template FILE)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {valueOption(QStringLiteral("format"), QStringLiteral("FORMAT")),
                QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT")),
                valueOption(QStringLiteral("cards"), QStringLiteral("SET"), QStringLiteral("all")),
                flagOption(QStringLiteral("list-only")),
                flagOption(QStringLiteral("page-breaks")),
                valueOption(QStringLiteral("sort"), QStringLiteral("KEY"), QStringLiteral("title")),
                valueOption(QStringLiteral("fields"), QStringLiteral("FIELDS"), QStringLiteral("title,text")),
                flagOption(QStringLiteral("single-line")),
                flagOption(QStringLiteral("multi-line")),
                valueOption(QStringLiteral("separator"), QStringLiteral("SEP"), QStringLiteral(",")),
                flagOption(QStringLiteral("header")),
                flagOption(QStringLiteral("no-header")),
                valueOption(QStringLiteral("line-between"), QStringLiteral("TEXT")),
                flagOption(QStringLiteral("bom")),
                valueOption(QStringLiteral("template"), QStringLiteral("FILE")),
                flagOption(QStringLiteral("password-stdin"))};
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const ExportFormat* format = ExportFormatNamed(args.value(QStringLiteral("format")));
        const QString out = args.value(QStringLiteral("o"));
        if (!format || out.isEmpty()) {
            writeErr(QStringLiteral("usage: quiddex-cli %1").arg(usage()));
            return kUsage;
        }
        if (out == QLatin1String("-") && !format->streams) {
            writeErr(QStringLiteral("error: %1 cannot go to standard output").arg(format->cliName));
            return kUsage;
        }
        const int sortBy = int(kSortKeys.indexOf(args.value(QStringLiteral("sort"))));
        if (sortBy < 0) {
            writeErr(QStringLiteral("error: --sort is title, created, modified or icon"));
            return kUsage;
        }
        CsvOptions csv;
        if (int rc = csvOptions(args, csv); rc != kOk) return rc;

        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        const auto cards = chooseCards(file, args.value(QStringLiteral("cards")), sortBy);
        if (!cards) return kUsage;

        const StyleSheet base = StyleSheet::factoryTemplates();
        const StyleSheet header = StyleSheet::factoryHeader();
        ExportJob job;
        job.cards = *cards;
        job.listOnly = args.isSet(QStringLiteral("list-only"));
        job.pageBreaks = args.isSet(QStringLiteral("page-breaks"));
        job.baseSheet = &base;
        job.headerSheet = &header;
        job.csv = csv;
        job.page = PageLayoutFor(20, 20, 20, 20);
        job.file = &file;
        job.xmlDbTemplate = args.isSet(QStringLiteral("template")) ? args.value(QStringLiteral("template"))
                                                                   : tLocations::System().GetXmlDbTemplatePath();

        IoResult r;
        const bool toStdout = out == QLatin1String("-");
        if (toStdout) {
            // On the descriptor, not stdio's stream, so a failed write is told by its own reason.
            QFile stdOut;
            if (!stdOut.open(STDOUT_FILENO, QIODevice::WriteOnly)) return kFailed;
            r = format->writeDevice(job, stdOut);
            if (r && !stdOut.flush()) r = WriteFailure(stdOut);
        } else {
            r = format->write(job, out);
        }
        if (!r) {
            writeErr(
                QStringLiteral("error: %1: %2").arg(toStdout ? QStringLiteral("standard output") : out, r.message));
            return kFailed;
        }
        return kOk;
    }

private:
    static int csvOptions(const Args& args, CsvOptions& csv)
    {
        const QStringList fields = args.value(QStringLiteral("fields")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& f : fields)
            if (!kFields.contains(f.trimmed())) {
                writeErr(QStringLiteral("error: --fields takes title, created, modified, phone and text"));
                return kUsage;
            }
        auto has = [&](const char* f) { return fields.contains(QLatin1String(f)); };
        csv.ApplyQuickSetting(0);
        csv.createdAt = has("created");
        csv.modifiedAt = has("modified");
        csv.phoneNr = has("phone");
        csv.cardText = has("text");
        if (args.isSet(QStringLiteral("multi-line")) && args.isSet(QStringLiteral("single-line"))) {
            writeErr(QStringLiteral("error: --single-line and --multi-line exclude each other"));
            return kUsage;
        }
        csv.singleLine = !args.isSet(QStringLiteral("multi-line"));
        csv.firstLine = !args.isSet(QStringLiteral("no-header"));
        QString sep = args.value(QStringLiteral("separator"));
        if (sep == QLatin1String("\\t") || sep == QLatin1String("tab")) sep = QStringLiteral("\t");
        csv.afterField = sep;
        if (args.isSet(QStringLiteral("line-between"))) {
            csv.lineBetween = true;
            csv.lineText = args.value(QStringLiteral("line-between"));
        }
        csv.byteOrderMark = args.isSet(QStringLiteral("bom"));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace qdx::cli
