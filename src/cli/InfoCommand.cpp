// quiddex-cli info: a short summary of a card file.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "core/CardModel.h"
#include "core/Container.h"

#include <QFileInfo>

namespace qdx::cli {

namespace {

QString versionName(FileVersion version)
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
    return QString();
}

class InfoCommand : public Command {
public:
    QString name() const override { return QStringLiteral("info"); }
    QString usage() const override { return QStringLiteral("info FILE [--password-stdin]"); }
    QString summary() const override { return QStringLiteral("a short summary: version, cards, groups, protection"); }
    QList<QCommandLineOption> options() const override { return {PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        const FileVersion version = GetQDXfileVersion(path);
        QString out = QStringLiteral("File:      %1\nVersion:   %2 (%3)\n")
                          .arg(QFileInfo(path).absoluteFilePath())
                          .arg(int(version))
                          .arg(versionName(version));
        if (version != FileVersion::Compressed && version != FileVersion::Uncompressed) {
            writeOut(out);
            return version == FileVersion::Missing || version == FileVersion::Unknown ? kUnreadable : kOk;
        }
        // One read tells the protection and gives the cards, so the package inflates once.
        tCardFile file;
        bool prot = false;
        const int rc = openCardFile(path, ui, file, nullptr, &prot, true);
        out += QStringLiteral("Protected: %1\n").arg(prot ? QStringLiteral("yes (password)") : QStringLiteral("no"));
        // Told by the package's headers, so also without the password.
        if (const std::optional<ProtectionMethod> method = prot ? PackageProtection(path) : std::nullopt)
            out += QStringLiteral("Method:    %1, %2\n").arg(ProtectionKey(*method), ProtectionCaption(*method));
        if (rc != kOk) {
            writeOut(out);
            return rc;
        }
        if (prot && !ui.canAskPassword()) {
            writeOut(out + QStringLiteral("Cards:     (behind the password)\n"));
            return kOk;
        }
        int locked = 0;
        for (int i = 0; i < file.Cards().CardsCount(); ++i) locked += file.Cards().GetCard(i)->Locked();
        out += QStringLiteral("Cards:     %1 (%2 locked)\nGroups:    %3\n")
                   .arg(file.Cards().CardsCount())
                   .arg(locked)
                   .arg(file.Groups().Count());
        QStringList titles;
        for (int i = 0; i < file.Groups().Count(); ++i) titles << file.Groups().GetGroup(i)->Title();
        if (!titles.isEmpty()) out += QStringLiteral("           %1\n").arg(titles.join(QLatin1String(", ")));
        writeOut(out);
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace qdx::cli
