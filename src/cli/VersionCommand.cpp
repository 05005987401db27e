// quiddex-cli version: the version code of a file, without reading its cards.

#include "cli/Command.h"
#include "cli/Output.h"
#include "core/Container.h"

namespace qdx::cli {

namespace {

// Resolves the one file argument, asks GetQDXfileVersion for its version and prints the code as a
// bare number or, with --json, as an object that adds a text form. An argument that does not
// resolve returns its own exit code before anything is printed.
class VersionCommand : public Command {
public:
    QString name() const override { return QStringLiteral("version"); }
    QString usage() const override { return QStringLiteral("version FILE [--json]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "print the file's version code (-1, 0, 1, 2, 3, 4 or 40); --json: one object with file, version and "
            "version_text");
    }
    QList<QCommandLineOption> options() const override { return {JsonOption}; }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt&) override
    {
        // A copy, because resolveInput() takes the path to change it; the JSON names the file from
        // the argument as it was typed.
        QString path = args.positional[0];
        if (int rc = resolveInput(path); rc != kOk) return rc;
        const FileVersion version = GetQDXfileVersion(path);
        // The JSON carries the same integer as the plain output, so both forms can be compared
        // alike.
        if (args.isSet(JsonOption))
            writeJson({{QStringLiteral("file"), displayName(args.positional[0])},
                       {QStringLiteral("version"), int(version)},
                       {QStringLiteral("version_text"), versionText(version)}});
        else writeOut(QString::number(int(version)) + QLatin1Char('\n'));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeVersionCommand() { return std::make_unique<VersionCommand>(); }

}  // namespace qdx::cli
