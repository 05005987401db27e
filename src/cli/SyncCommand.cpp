// quiddex-cli sync: one synchronisation of a card file with its copy on a WebDAV server.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardFileLock.h"
#include "exchange/WebDavSync.h"
#include "settings/tLocations.h"

#include <QFileInfo>

namespace qdx::cli {

namespace {

// Checks the arguments, locks the local file and hands one synchronisation to RunWebDavSync, then
// turns its result into a message or a JSON object and an exit code. The checks come first, so
// wrong usage returns before a lock is asked for. The request carries the paths, the URL and the
// time limit, while two callbacks on the sync object let it ask for passwords through the
// CliPrompt while it runs.
class SyncCommand : public Command {
public:
    static inline const QCommandLineOption TimeoutOption =
        valueOption(QStringLiteral("timeout"), QStringLiteral("SECONDS"), QStringLiteral("60"));

    QString name() const override { return QStringLiteral("sync"); }
    QString usage() const override
    {
        return QStringLiteral("sync FILE URL [--password-stdin] [--timeout SECONDS] [--json]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "synchronise FILE with its copy on a WebDAV server at URL (http or https, the user name in it: "
            "https://USER@host/path/cards.qdx): the server's copy is merged in card by card and the result goes back "
            "to the server, which never loses a change another machine made meanwhile; a card changed on both sides "
            "keeps FILE's version and gets the server's as a conflict card in the group \"Sync conflicts\". A FILE "
            "that does not exist is made from the server's copy. The server's password, and FILE's when it is "
            "protected, are asked in that order (--password-stdin: one line each); the file as synchronised is kept "
            "beside the settings. Any failure leaves FILE and the server's copy as they were (exit code 6; 4: no "
            "password); --json: what happened as one object (from_server, sent, conflicts, deleted, kept, written, "
            "uploaded, rounds)");
    }
    QList<QCommandLineOption> options() const override { return {PasswordStdinOption, TimeoutOption, JsonOption}; }
    // main() checks these limits before it calls run(), which therefore reads both positional
    // arguments without testing for them.
    int minArgs() const override { return 2; }
    int maxArgs() const override { return 2; }

    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0];
        // Strict mode makes a malformed URL invalid where Qt's default mode would try to repair
        // it.
        const QUrl url(args.positional[1], QUrl::StrictMode);
        if (const QString bad = CheckWebDavUrl(url); !bad.isEmpty()) {
            writeErr(QStringLiteral("error: %1").arg(bad));
            return kUsage;
        }
        bool numeric = false;
        const int seconds = args.value(TimeoutOption).toInt(&numeric);
        // "abc" and "1.5" fail the conversion; "0" and "-5" convert but are refused by the second
        // test.
        if (!numeric || seconds <= 0) {
            writeErr(QStringLiteral("error: --timeout takes a number of seconds"));
            return kUsage;
        }
        // A path that does not exist is no folder and passes, which lets the command go on to make
        // FILE from the server's copy.
        if (QFileInfo(path).isDir()) {
            writeErr(QStringLiteral("error: %1 is a folder").arg(path));
            return kUsage;
        }

        // A local of run(), so the lock object lives until the command returns and spans the whole
        // synchronisation, password questions included.
        CardFileLock lock(path);
        if (int rc = lockForWriting(lock); rc != kOk) return rc;

        WebDavSyncRequest request;
        request.localPath = path;
        request.url = url;
        // The state folder is derived from the folder that holds the settings file, not from that
        // of the card file.
        request.stateFolder =
            WebDavStateFolder(QFileInfo(tLocations::System().GetSettingsFilePath(false)).absolutePath());
        request.timeoutMs = seconds * 1000;
        WebDavSync sync(request);
        // Both callbacks hold ui by reference, which works because sync is a local that is gone
        // before run() returns. An empty optional means that no password can be had, which differs
        // from an empty password.
        sync.askServerPassword = [&ui](const QString& user, const QString& server,
                                       bool again) -> std::optional<QString> {
            // Told before the test below, so the refusal is reported even when no further password
            // can be asked.
            if (again) writeErr(QStringLiteral("The server refused the password."));
            if (!ui.canAskPassword()) return std::nullopt;
            return ui.password(QStringLiteral("Password Dialog"),
                               QStringLiteral("Password for %1 at %2:").arg(user, server), QString());
        };
        sync.askFilePassword = [&ui](const QString& which) -> std::optional<QString> {
            if (!ui.canAskPassword()) return std::nullopt;
            return ui.password(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"), which);
        };
        const WebDavSyncResult result = RunWebDavSync(sync);
        if (result.ok()) {
            if (!args.isSet(JsonOption)) {
                writeSummary(result.message);
                return kOk;
            }
            const SyncSummary& s = result.summary;
            // The keys are what scripts read, and some differ from the fields behind them: "sent"
            // is fromLocal and "kept" is revived.
            writeJson({{QStringLiteral("file"), path},
                       {QStringLiteral("url"), request.url.toString(QUrl::RemovePassword)},
                       {QStringLiteral("from_server"), s.fromRemote},
                       {QStringLiteral("sent"), s.fromLocal},
                       {QStringLiteral("conflicts"), s.conflicts},
                       {QStringLiteral("deleted"), s.deleted},
                       {QStringLiteral("kept"), s.revived},
                       {QStringLiteral("written"), result.localWritten},
                       {QStringLiteral("uploaded"), result.uploaded},
                       {QStringLiteral("rounds"), result.rounds}});
            // Conflicts do not change the exit code; a script has to look at "conflicts" to notice
            // them.
            return kOk;
        }
        writeErr(QStringLiteral("error: %1").arg(result.message));
        return result.status == WebDavSyncResult::Cancelled ? kPassword : kFailed;
    }
};

}  // namespace

std::unique_ptr<Command> makeSyncCommand() { return std::make_unique<SyncCommand>(); }

}  // namespace qdx::cli
