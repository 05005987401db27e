// quiddex-cli history: the dated versions kept of a card file, or of one of its cards.

#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardHistory.h"
#include "core/CardModel.h"
#include "settings/HistorySettings.h"
#include "settings/tOptions.h"

#include <QFileInfo>
#include <QJsonArray>

namespace qdx::cli {

// Lists the dated versions kept in the history folder of a card file. With FILE alone the folder
// supplies everything; with CARD the file is opened as well, because the card's UID, its present
// digest and the file's password steer the search through the versions. Both ways give
// tab-separated records as they go, or gather the same entries in one array that is written once
// at the end.
QString historyFolderOf(const QString& path)
{
    tOptions options(tLocations::System());
    // The folder depends on the settings, so they have to be read before HistoryFolderFor gets
    // them.
    options.ReadFromINI(false);
    return HistoryFolderFor(options, path);
}

// Local time to the second, without an offset. The JSON branches do not use this but pass savedAt
// to isoDateTime.
QString versionDate(const HistoryVersion& v) { return v.savedAt.toLocalTime().toString(Qt::ISODate); }

namespace {

class HistoryCommand : public Command {
public:
    QString name() const override { return QStringLiteral("history"); }
    QString usage() const override { return QStringLiteral("history FILE [CARD] [--json|--null] [--password-stdin]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "list the versions kept of FILE, newest first: version, date and size, tab-separated; with CARD (a "
            "UID or a title), the versions in which that card differs from the next newer one (the newest from "
            "the card as it is now): version, date and title. A card no longer in FILE is named by its UID; --json: "
            "{\"versions\": [...]}, each with version, date (ISO 8601 with the offset) and size, or title");
    }
    QList<QCommandLineOption> options() const override { return {JsonOption, NullOption, PasswordStdinOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 2; }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        const QString folder = historyFolderOf(path);
        const bool json = args.isSet(JsonOption);
        QJsonArray list;
        // This path never calls openCardFile, so listing the versions of a whole file asks for no
        // password.
        if (args.positional.size() < 2) {
            for (const HistoryVersion& v : ListHistoryVersions(folder)) {
                // In JSON the size goes out as a double, which holds whole numbers exactly up to
                // 2^53.
                if (!json) writeRecord({v.id, versionDate(v), QString::number(v.size)});
                else
                    list.append(QJsonObject{{QStringLiteral("version"), v.id},
                                            {QStringLiteral("date"), isoDateTime(v.savedAt)},
                                            {QStringLiteral("size"), double(v.size)}});
            }
            if (json) writeJson({{QStringLiteral("versions"), list}});
            return kOk;
        }
        tCardFile file;
        if (int rc = openCardFile(path, ui, file); rc != kOk) return rc;
        const QString key = args.positional[1];
        // Null is no error here: the card may have been deleted since, and its versions can still
        // be found when CARD is its UID.
        const TCard* card = findCard(file, key);
        // Without a present card the key itself is taken as the UID and 0 stands in for the
        // digest. The password of the file as it is now is the one used to read the older
        // versions.
        const CardVersions found =
            ListCardVersions(folder, card ? card->UID() : key, card ? CardDigest(card->XMLtag()) : 0, file.Password());
        for (const CardVersion& v : found.versions) {
            if (!json) writeRecord({v.version.id, versionDate(v.version), v.title});
            else
                list.append(QJsonObject{{QStringLiteral("version"), v.version.id},
                                        {QStringLiteral("date"), isoDateTime(v.version.savedAt)},
                                        {QStringLiteral("title"), v.title}});
        }
        if (json) writeJson({{QStringLiteral("versions"), list}});
        // Versions that could not be read do not fail the command; they are counted on the error
        // output, after the list of those that could.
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
