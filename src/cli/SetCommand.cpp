// quiddex-cli set: changes a card's title, phone number, icon, lock or body, as the window's
// Rename, Dial, icon page, Card Properties and editor do.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/Helpers.h"
#include "exchange/ImportMerge.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

#include <optional>

namespace qdx::cli {

namespace {

// Checks the arguments first, then opens the file, then checks the card's lock, and only then
// changes anything. All changes are saved by one write at the end, so an earlier return leaves the
// file as it was.
class SetCommand : public Command {
public:
    static inline const QCommandLineOption TitleOption = valueOption(QStringLiteral("title"), QStringLiteral("TITLE"));
    static inline const QCommandLineOption PhoneOption = valueOption(QStringLiteral("phone"), QStringLiteral("PHONE"));
    static inline const QCommandLineOption IconOption = valueOption(QStringLiteral("icon"), QStringLiteral("N"));
    static inline const QCommandLineOption LockOption = flagOption(QStringLiteral("lock"));
    static inline const QCommandLineOption UnlockOption = flagOption(QStringLiteral("unlock"));
    static inline const QCommandLineOption BodyOption = valueOption(QStringLiteral("body"), QStringLiteral("PATH"));
    static inline const QCommandLineOption ScanLinksOption = flagOption(QStringLiteral("scan-links"));

    QString name() const override { return QStringLiteral("set"); }
    QString usage() const override
    {
        return QStringLiteral(
            "set FILE CARD [--title TITLE] [--phone PHONE] [--icon N|none] [--lock|--unlock] [--body PATH|-] "
            "[--scan-links] [--json] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "change one card (CARD: a UID, or an exact title only one card has): its title (one line of at most "
            "1000 characters, as add makes it), phone number (empty removes it), icon (a number from 0, or none), "
            "lock, or body (a .txt, .rtf or .html file, plain text from standard input when PATH is -); "
            "--scan-links turns the body's addresses into links; a new body sets the card's modified stamp; a "
            "locked card's body changes only with --unlock in the same call; --json: the card as it is now");
    }
    QList<QCommandLineOption> options() const override
    {
        return {TitleOption, PhoneOption,     IconOption, LockOption,         UnlockOption,
                BodyOption,  ScanLinksOption, JsonOption, PasswordStdinOption};
    }
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0], key = args.positional[1];
        if (int rc = refuseStandardInput(path); rc != kOk) return rc;
        const bool newBody = args.isSet(BodyOption), scan = args.isSet(ScanLinksOption);
        // Only options that change the card count here; --json or --password-stdin alone is still
        // nothing to change.
        if (!args.isSet(TitleOption) && !args.isSet(PhoneOption) && !args.isSet(IconOption) &&
            !args.isSet(LockOption) && !args.isSet(UnlockOption) && !newBody && !scan) {
            writeErr(QStringLiteral("error: nothing to change\nusage: quiddex-cli %1").arg(usage()));
            return kUsage;
        }
        if (args.isSet(LockOption) && args.isSet(UnlockOption)) {
            writeErr(QStringLiteral("error: --lock and --unlock exclude each other"));
            return kUsage;
        }
        std::optional<QString> title;
        if (args.isSet(TitleOption)) {
            // The window's Rename refuses a blank title too.
            title = args.value(TitleOption);
            // Trimmed for the test only; the title itself is passed on as it was typed.
            if (title->trimmed().isEmpty()) {
                writeErr(QStringLiteral("error: a card's title cannot be empty"));
                return kUsage;
            }
        }
        // -1 means no icon, both here and in the card.
        int icon = -1;
        if (args.isSet(IconOption)) {
            const QString v = args.value(IconOption);
            bool ok = true;
            if (v != QLatin1String("none")) icon = v.toInt(&ok);
            // \"7\" gives 7, and \"x\" fails to parse. \"-1\" parses to the value that none stands
            // for, so the text is compared too and only the word is accepted.
            if (!ok || icon < -1 || (icon == -1 && v != QLatin1String("none"))) {
                writeErr(QStringLiteral("error: --icon is a number from 0, or none"));
                return kUsage;
            }
        }
        const QString from = args.value(BodyOption);
        // Both would read the same stream, so the combination is refused before either is read.
        if (args.isSet(PasswordStdinOption) && newBody && from == QLatin1String("-")) {
            writeErr(QStringLiteral("error: standard input cannot carry both the password and the body"));
            return kUsage;
        }

        // As add: the input is read before the lock, so a writer waiting for it keeps no one out.
        RichDocument body;
        if (newBody)
            if (int rc = readBody(from, body); rc != kOk) return rc;
        CardFileEdit edit(path);
        if (int rc = edit.open(ui); rc != kOk) return rc;
        tCardFile& file = edit.file();
        std::vector<TCard*> found;
        // The false stands where rm passes --all: a title shared by several cards is refused here,
        // and one card is left to take.
        if (int rc = resolveCards(file, path, {key}, false, found); rc != kOk) return rc;
        TCard* card = found.front();

        // A title too long for the rule goes whole into the body: that is a body change too.
        bool titleCut = false;
        // Called only for the flag; the shortened title is dropped and the card is not touched
        // yet.
        if (title) OneLineTitle(*title, &titleCut);
        // A locked card still takes a new phone number, icon or short title. --lock does not help
        // here, as the test looks at the lock the card has now.
        if (card->Locked() && !args.isSet(UnlockOption) && (newBody || scan || titleCut)) {
            writeErr(QStringLiteral("error: card \"%1\" is locked; its body changes only with --unlock")
                         .arg(oneLine(card->Title())));
            return kUsage;
        }

        if (args.isSet(UnlockOption)) card->setLocked(false);
        if (newBody || scan) {
            // With --scan-links alone the card's present body is scanned. It has to be loaded
            // before clearChildren below empties the card.
            if (!newBody) body.loadFromCard(card->XMLtag());
            if (scan) ScanUrls(body);
            // Stamped as the editor stamps a card whose text it writes back.
            card->SetModifiedNow();
            // Emptied first, so that the new body replaces the old one instead of following it.
            card->XMLtag()->clearChildren();
            body.saveToCard(card->XMLtag());
            card->CleanUp();
        }
        // Comes after the body is written: a title that is too long is moved into the body, and
        // writing the body later would wipe it out again.
        if (title) {
            card->setTitle(*title);
            // True when the title had to be cut, which changes the body and so needs the modified
            // stamp even without --body.
            if (FitTitleToRule(*card)) {
                card->SetModifiedNow();
                // Has neither an error nor a warning prefix, so with --json routeMessage writes it
                // as a message object and the run still succeeds.
                writeErr(QStringLiteral("the title was cut to %1 characters; its whole text is in the card's body")
                             .arg(kMaxTitleLength));
            }
        }
        if (args.isSet(PhoneOption)) card->setPhoneNr(args.value(PhoneOption).trimmed());
        // Tested by the option and not by the value, since -1 is also what icon holds when --icon
        // was not given.
        if (args.isSet(IconOption)) card->setIconID(icon);
        // Set after the body has been dealt with, so one call can give an unlocked card a new body
        // and lock it.
        if (args.isSet(LockOption)) card->setLocked(true);

        if (int rc = edit.write(); rc != kOk) return rc;
        // Describes the card after the write; without --json a successful run prints nothing on
        // standard output.
        if (args.isSet(JsonOption)) writeJson({{QStringLiteral("card"), cardJson(*card, file)}});
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeSetCommand() { return std::make_unique<SetCommand>(); }

}  // namespace qdx::cli
