// quiddex-cli version: the version code of a file, without reading its cards.

#include "cli/Command.h"
#include "core/Container.h"

namespace qdx::cli {

namespace {

class VersionCommand : public Command {
public:
    QString name() const override { return QStringLiteral("version"); }
    QString usage() const override { return QStringLiteral("version FILE"); }
    QString summary() const override
    {
        return QStringLiteral("print the file's version code (-1, 0, 1, 2, 3, 4 or 40)");
    }
    int minArgs() const override { return 1; }
    int maxArgs() const override { return 1; }
    int run(const Args& args, CliPrompt&) override
    {
        writeOut(QString::number(int(GetQDXfileVersion(args.positional[0]))) + QLatin1Char('\n'));
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeVersionCommand() { return std::make_unique<VersionCommand>(); }

}  // namespace qdx::cli
