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

// Turns a choice of cards from one card file into another format. The other option values are
// checked first, then the file is read, chooseCards picks the cards, and an ExportJob carries them
// with the layout and CSV settings to the writer of the chosen ExportFormat. The order of the sort
// keys is part of the logic: a key's position is cast to SortKey, so "created" becomes SortKey(1),
// and this list must stay in step with that enum.
const QStringList kSortKeys{QStringLiteral("title"), QStringLiteral("created"), QStringLiteral("modified"),
                            QStringLiteral("icon")};
// The names --fields accepts. A new one also needs a line in csvOptions that sets its CsvOptions
// flag, or it would be accepted without effect.
const QStringList kFields{QStringLiteral("title"), QStringLiteral("created"), QStringLiteral("modified"),
                          QStringLiteral("phone"), QStringLiteral("text")};

// Built from ExportFormats(), so a format added there shows up in the usage line by itself; the
// names vcf and xmldb would join as "vcf|xmldb".
QString formatNames()
{
    QStringList names;
    for (const ExportFormat& f : ExportFormats()) names << f.cliName;
    return names.join(QLatin1Char('|'));
}

// The cards --cards names, in the list's order; nullopt (having said why) when it names none.
std::optional<QList<TCard*>> chooseCards(tCardFile& file, const QString& choice, SortKey sortBy)
{
    if (choice == QLatin1String("all")) return CreateCardsFromJoinType(AllCards, {&file, sortBy, {}, {}, nullptr});
    // Cuts at the first colon only: "group:Work: urgent" gives the kind group and the value "Work:
    // urgent". A choice without a colon leaves the value empty.
    const QString kind = choice.section(QLatin1Char(':'), 0, 0);
    const QString value = choice.section(QLatin1Char(':'), 1);
    // Serves the group and filter cases, which go on to the loop at the end; uid collects its own
    // cards and returns early.
    DisplayedList list(file);
    list.setSortBy(sortBy);
    if (kind == QLatin1String("group")) {
        const tCardGroup* g = file.Groups().FindGroup(value);
        if (!g) {
            writeErr(QStringLiteral("error: no group \"%1\"").arg(value));
            return std::nullopt;
        }
        // A group is passed without a text filter, and the filter case below without a group, so
        // one --cards value cannot combine the two.
        list.Rebuild({GroupFilter::Kind::Group, g}, {});
    } else if (kind == QLatin1String("filter")) {
        list.Rebuild({}, {FilterUpper(value)});
    } else if (kind == QLatin1String("uid")) {
        // These cards follow the order of the UIDs given, not sortBy, and a UID given twice yields
        // its card twice. Empty parts are dropped, so "uid:" alone is a choice of no cards, not an
        // error.
        QList<TCard*> out;
        for (const QString& uid : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            TCard* c = file.Cards().GetCardbyUID(uid.trimmed());
            // One unknown UID ends the whole export, so a set with a card missing is not written.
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
    // The list ends with this function, so its card pointers are copied out. An empty result is
    // still a valid choice and differs from nullopt, which means an error already told.
    QList<TCard*> out;
    for (int i = 0; i < list.Count(); ++i) out << list.Card(i);
    return out;
}

class ExportCommand : public Command {
public:
    static inline const QCommandLineOption FormatOption =
        valueOption(QStringLiteral("format"), QStringLiteral("FORMAT"));
    static inline const QCommandLineOption OutputOption{
        {QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT")};
    // With "all" as the default, run can hand the value to chooseCards without asking whether the
    // option was given.
    static inline const QCommandLineOption CardsOption =
        valueOption(QStringLiteral("cards"), QStringLiteral("SET"), QStringLiteral("all"));
    static inline const QCommandLineOption ListOnlyOption = flagOption(QStringLiteral("list-only"));
    static inline const QCommandLineOption PageBreaksOption = flagOption(QStringLiteral("page-breaks"));
    static inline const QCommandLineOption SortOption =
        valueOption(QStringLiteral("sort"), QStringLiteral("KEY"), QStringLiteral("title"));
    // A different object from the textimport option of the same spelling: here it picks the
    // columns of a CSV export.
    static inline const QCommandLineOption FieldsOption =
        valueOption(QStringLiteral("fields"), QStringLiteral("FIELDS"), QStringLiteral("title,text"));
    static inline const QCommandLineOption SingleLineOption = flagOption(QStringLiteral("single-line"));
    static inline const QCommandLineOption MultiLineOption = flagOption(QStringLiteral("multi-line"));
    static inline const QCommandLineOption SeparatorOption =
        valueOption(QStringLiteral("separator"), QStringLiteral("SEP"), QStringLiteral(","));
    // The default, taken so that a script may say so.
    static inline const QCommandLineOption HeaderOption = flagOption(QStringLiteral("header"));
    static inline const QCommandLineOption NoHeaderOption = flagOption(QStringLiteral("no-header"));
    static inline const QCommandLineOption LineBetweenOption =
        valueOption(QStringLiteral("line-between"), QStringLiteral("TEXT"));
    static inline const QCommandLineOption BomOption = flagOption(QStringLiteral("bom"));
    static inline const QCommandLineOption TemplateOption =
        valueOption(QStringLiteral("template"), QStringLiteral("FILE"));

    QString name() const override { return QStringLiteral("export"); }
    QString usage() const override
    {
        return QStringLiteral(
                   "export FILE [--format %1] -o OUT [--cards all|group:TITLE|filter:TEXT|uid:UID,...] "
                   "[--list-only] [--page-breaks] [--sort title|created|modified|icon] "
                   "[--fields title,created,modified,phone,text] [--single-line|--multi-line] [--separator SEP] "
                   "[--header|--no-header] [--line-between TEXT] [--bom] [--template FILE] [--password-stdin]")
            .arg(formatNames());
    }
    QString summary() const override
    {
        return QStringLiteral(
            "write cards to another format, named by --format or else by OUT's extension (OUT - is standard output "
            "for the text formats); vcf writes a vCard 3.0 per card (FN and N from the title, TEL from the phone, "
            "NOTE from the text); CSV defaults: one "
            "line per card, a header, comma, the title and the card text; xmldb writes every card into a copy of "
            "the installed template (or --template FILE); md-folder writes one Markdown file per card (front matter "
            "with its fields and groups, card links as links between the files, pictures in attachments/) into the "
            "folder OUT, made when missing");
    }
    QList<QCommandLineOption> options() const override
    {
        return {FormatOption,      OutputOption,    CardsOption,    ListOnlyOption,
                PageBreaksOption,  SortOption,      FieldsOption,   SingleLineOption,
                MultiLineOption,   SeparatorOption, HeaderOption,   NoHeaderOption,
                LineBetweenOption, BomOption,       TemplateOption, PasswordStdinOption};
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString out = args.value(OutputOption);
        // --format wins over the extension. An unknown format name is not rescued by OUT's
        // extension: it gives null and so the usage line.
        const ExportFormat* format =
            args.isSet(FormatOption) ? ExportFormatNamed(args.value(FormatOption)) : ExportFormatOfFile(out);
        // OUT is required even when --format is given; without -o its value is empty.
        if (!format || out.isEmpty()) {
            writeErr(QStringLiteral("usage: quiddex-cli %1").arg(usage()));
            return kUsage;
        }
        // Past this test writeDevice is called only for formats whose streams is set.
        if (out == QLatin1String("-") && !format->streams) {
            writeErr(QStringLiteral("error: %1 cannot go to standard output").arg(format->cliName));
            return kUsage;
        }
        // indexOf gives -1 for an unknown key, which the next check has to turn down. Without
        // --sort the key is title, position 0.
        const SortKey sortBy = SortKey(kSortKeys.indexOf(args.value(SortOption)));
        if (!IsSortKey(sortBy)) {
            writeErr(QStringLiteral("error: --sort is title, created, modified or icon"));
            return kUsage;
        }
        CsvOptions csv;
        // Runs for every format, so a bad --fields stops a vcf export too, and before the file is
        // opened, so no password is asked for in vain.
        if (int rc = csvOptions(args, csv); rc != kOk) return rc;

        tCardFile file;
        if (int rc = openCardFile(args.positional[0], ui, file); rc != kOk) return rc;
        const auto cards = chooseCards(file, args.value(CardsOption), sortBy);
        // Groups and UIDs can be checked only against the file, so this usage error comes after
        // the read.
        if (!cards) return kUsage;

        const StyleSheet base = StyleSheet::factoryTemplates();
        const StyleSheet header = StyleSheet::factoryHeader();
        ExportJob job;
        job.cards = *cards;
        job.listOnly = args.isSet(ListOnlyOption);
        job.pageBreaks = args.isSet(PageBreaksOption);
        // The job keeps addresses, not copies, of base, header and file, so all three must live
        // until the writer has returned.
        job.baseSheet = &base;
        job.headerSheet = &header;
        job.csv = csv;
        job.page = PageLayoutFor(20, 20, 20, 20);
        job.file = &file;
        job.xmlDbTemplate =
            args.isSet(TemplateOption) ? args.value(TemplateOption) : tLocations::System().GetXmlDbTemplatePath();

        IoResult r;
        const bool toStdout = out == QLatin1String("-");
        if (toStdout) {
            // On the descriptor, not stdio's stream, so a failed write is told by its own reason.
            QFile stdOut;
            // A QFile opened on a descriptor does not close it by default, so standard output
            // stays open when stdOut goes out of scope.
            if (!stdOut.open(STDOUT_FILENO, QIODevice::WriteOnly)) return kFailed;
            r = format->writeDevice(job, stdOut);
            // QFile buffers, so the last bytes may fail only here. The flush is tried only after a
            // good write, which keeps the reason of an earlier failure in r.
            if (r && !stdOut.flush()) r = WriteFailure(stdOut);
        } else {
            r = format->write(job, out);
        }
        if (!r) {
            // Both values go in with a single arg call, so a "%2" in OUT's name is printed as it
            // is and not replaced by the message.
            writeErr(
                QStringLiteral("error: %1: %2").arg(toStdout ? QStringLiteral("standard output") : out, r.message));
            return kFailed;
        }
        return kOk;
    }

private:
    // On kUsage csv may be half filled, so the caller must drop it.
    static int csvOptions(const Args& args, CsvOptions& csv)
    {
        const QStringList fields = args.value(FieldsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& f : fields)
            if (!kFields.contains(f.trimmed())) {
                writeErr(QStringLiteral("error: --fields takes title, created, modified, phone and text"));
                return kUsage;
            }
        auto has = [&](const char* f) { return fields.contains(QLatin1String(f)); };
        // The preset goes first and the options then overwrite single settings; called later, it
        // could undo them.
        csv.ApplyQuickSetting(0);
        // With the default "title,text" the card text is on, and created, modified and phone are
        // off.
        csv.createdAt = has("created");
        csv.modifiedAt = has("modified");
        csv.phoneNr = has("phone");
        csv.cardText = has("text");
        if (args.isSet(MultiLineOption) && args.isSet(SingleLineOption)) {
            writeErr(QStringLiteral("error: --single-line and --multi-line exclude each other"));
            return kUsage;
        }
        // --single-line only repeats the default and counts just for the conflict test above. In
        // the same way --header is not read at all, so --no-header wins when both are given.
        csv.singleLine = !args.isSet(MultiLineOption);
        csv.firstLine = !args.isSet(NoHeaderOption);
        QString sep = args.value(SeparatorOption);
        // A quoted \t reaches the program as a backslash and a t, so that pair and the word tab
        // both stand for a real tab. Other text is used as it is, also when longer than one
        // character.
        if (sep == QLatin1String("\\t") || sep == QLatin1String("tab")) sep = QStringLiteral("\t");
        csv.afterField = sep;
        // Asks whether the option was given, not whether its text is empty, so an empty TEXT still
        // turns the line on.
        if (args.isSet(LineBetweenOption)) {
            csv.lineBetween = true;
            csv.lineText = args.value(LineBetweenOption);
        }
        csv.byteOrderMark = args.isSet(BomOption);
        return kOk;
    }
};

}  // namespace

// Other files get this command only as a Command and own the object returned.
std::unique_ptr<Command> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace qdx::cli
