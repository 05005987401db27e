// quiddex-cli history: the dated versions kept of a card file, or of one of its cards.

#include "cli/Command.h"
#include "core/CardHistory.h"
#include "core/CardModel.h"
#include "settings/HistorySettings.h"
#include "settings/tOptions.h"

#include <QFileInfo>

namespace qdx::cli {

QString historyFolderOf(const QString& path)
{
    tOptions options(tLocations::System());
    options.ReadFromINI(false);
    return HistoryFolderFor(options, path);
}

QString versionDate(const HistoryVersion& v) { return v.savedAt.toLocalTime().toString(Qt::ISODate); }

namespace {

class HistoryCommand : public Command {
public:
    QString name() const override { return QStringLiteral("history"); }
    QString usage() const override { return QStringLiteral("history FILE [CARD] [--password-stdin]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "list the versions kept of FILE, newest first: version, date and size, tab-separated; with CARD (a "
            "UID or a title), the versions in which that card differs from the next newer one (the newest from "
            "the card as it is now): version, date and title. A card no longer in FILE is named by its UID");
    }
    QList<QCommandLineOption> options() const override { return {PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        const QString folder = historyFolderOf(path);
        QString out;
        if (args.positional.size() < 2) {
            for (const HistoryVersion& v : ListHistoryVersions(folder))
                out += v.id + u'\t' + versionDate(v) + u'\t' + QString::number(v.size) + u'\n';
            writeOut(out);
            return kOk;
        }
        tCardFile file;
        if (int rc = openCardFile(path, ui, file); rc != kOk) return rc;
        const QString key = args.positional[1];
        const TCard* card = findCard(file, key);
        const CardVersions found =
            ListCardVersions(folder, card ? card->UID() : key, card ? CardDigest(card->XMLtag()) : 0, file.Password());
        for (const CardVersion& v : found.versions)
            out += v.version.id + u'\t' + versionDate(v.version) + u'\t' + oneLine(v.title) + u'\n';
        writeOut(out);
        if (found.unreadable > 0)
            writeErr(QStringLiteral("%1 version(s) could not be read with the password of %2")
                         .arg(found.unreadable)
                         .arg(path));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeHistoryCommand() { return std::make_unique<HistoryCommand>(); }

}  // namespace qdx::cli
