// quiddex-cli info: a short summary of a card file.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "core/Container.h"

#include <QFileInfo>
#include <QJsonArray>

namespace qdx::cli {

// Prints a summary of a card file as text or as one JSON object. run() builds both forms side by
// side, adding to them as more becomes known: first the version, then the protection, then the
// counts of cards and groups. Each way out after the version is known goes through the print
// lambda, so a file that cannot be read further still yields what was found. versionText() words
// the version for both forms and for the error message.
QString versionText(FileVersion version)
{
    switch (version) {
    case FileVersion::Missing: return QStringLiteral("file does not exist");
    case FileVersion::Unknown: return QStringLiteral("not a card file");
    case FileVersion::Version1: return QStringLiteral("version 1 card file");
    case FileVersion::Version2: return QStringLiteral("version 2 card file");
    case FileVersion::Version3: return QStringLiteral("version 3 card file");
    case FileVersion::Compressed: return QStringLiteral("version 4, compressed");
    case FileVersion::Uncompressed: return QStringLiteral("version 4, uncompressed");
    }
    // Reached only by a value outside the named ones. The switch has no default, so compilers can
    // warn when a new FileVersion lacks its case.
    return QString();
}

namespace {

class InfoCommand : public Command {
public:
    QString name() const override { return QStringLiteral("info"); }
    QString usage() const override { return QStringLiteral("info FILE [--json] [--password-stdin]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "a short summary: version, cards, groups, protection; --json: one object with file, version, "
            "version_text, protected, method, cards and locked (null behind a password) and groups");
    }
    QList<QCommandLineOption> options() const override { return {JsonOption, PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        // Not const, because resolveCardInput() may put another path in place of "-". What the
        // user sees is therefore decided from args.positional[0] below.
        QString path = args.positional[0];
        if (int rc = resolveCardInput(path, ui); rc != kOk) return rc;
        const QString shown = args.positional[0] == QLatin1String("-") ? displayName(QStringLiteral("-"))
                                                                       : QFileInfo(path).absoluteFilePath();
        const FileVersion version = GetQDXfileVersion(path);
        // All keys are there from the start, null until known, so a script finds the same keys
        // whichever way the run ends.
        QJsonObject json{{QStringLiteral("file"), shown},
                         {QStringLiteral("version"), int(version)},
                         {QStringLiteral("version_text"), versionText(version)},
                         {QStringLiteral("protected"), QJsonValue()},
                         {QStringLiteral("method"), QJsonValue()},
                         {QStringLiteral("cards"), QJsonValue()},
                         {QStringLiteral("locked"), QJsonValue()},
                         {QStringLiteral("groups"), QJsonValue()}};
        QString out = QStringLiteral("File:      %1\nVersion:   %2 (%3)\n")
                          .arg(shown)
                          .arg(int(version))
                          .arg(versionText(version));
        // What is known so far is printed also when the rest cannot be read.
        const auto print = [&](int rc) {
            if (args.isSet(JsonOption)) writeJson(json);
            else writeOut(out);
            return rc;
        };
        // The error goes to the error output while the version part is still printed, with a
        // failing result.
        if (version == FileVersion::Missing || version == FileVersion::Unknown) {
            writeErr(QStringLiteral("error: %1: %2").arg(displayName(args.positional[0]), versionText(version)));
            return print(kUnreadable);
        }
        // Versions 1 to 3 end here with success: only the version is told, and the remaining JSON
        // values stay null.
        if (version != FileVersion::Compressed && version != FileVersion::Uncompressed) return print(kOk);
        // One read tells the protection and gives the cards, so the package inflates once.
        tCardFile file;
        bool prot = false;
        // rc is deliberately not tested yet. The protection is reported first, so that a file
        // whose cards could not be read, for instance for a wrong password, still shows that it is
        // protected.
        const int rc = openCardFile(path, ui, file, nullptr, &prot, true);
        out += QStringLiteral("Protected: %1\n").arg(prot ? QStringLiteral("yes (password)") : QStringLiteral("no"));
        json[QStringLiteral("protected")] = prot;
        // Told by the package's headers, so also without the password.
        if (const std::optional<ProtectionMethod> method = prot ? PackageProtection(path) : std::nullopt) {
            // Left out, with "method" staying null, when the file is unprotected or
            // PackageProtection gives no method.
            out += QStringLiteral("Method:    %1, %2\n").arg(ProtectionKey(*method), ProtectionCaption(*method));
            json[QStringLiteral("method")] = ProtectionKey(*method);
        }
        if (rc != kOk) return print(rc);
        // The open succeeded here although no password could be asked for, so file does not hold
        // the cards. Going on would print a false count; the JSON keeps null for cards, locked and
        // groups instead.
        if (prot && !ui.canAskPassword()) {
            out += QStringLiteral("Cards:     (behind the password)\n");
            return print(kOk);
        }
        int locked = 0;
        // Locked() is added as a number, so five cards of which two are locked give 2.
        for (int i = 0; i < file.Cards().CardsCount(); ++i) locked += file.Cards().GetCard(i)->Locked();
        out += QStringLiteral("Cards:     %1 (%2 locked)\nGroups:    %3\n")
                   .arg(file.Cards().CardsCount())
                   .arg(locked)
                   .arg(file.Groups().Count());
        QStringList titles;
        QJsonArray groups;
        for (int i = 0; i < file.Groups().Count(); ++i) {
            // The titles feed the text and the objects feed the JSON; one loop keeps both in the
            // same order.
            titles << file.Groups().GetGroup(i)->Title();
            groups.append(groupJson(*file.Groups().GetGroup(i), file, true));
        }
        // Indented by eleven spaces to stand under the values of the lines above; without groups
        // the line is dropped rather than left blank.
        if (!titles.isEmpty()) out += QStringLiteral("           %1\n").arg(titles.join(QLatin1String(", ")));
        // Set only once the cards were really read, so 0 means an empty file and null means not
        // counted.
        json[QStringLiteral("cards")] = file.Cards().CardsCount();
        json[QStringLiteral("locked")] = locked;
        json[QStringLiteral("groups")] = groups;
        return print(kOk);
    }
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace qdx::cli
