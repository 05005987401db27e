// quiddex-cli: inspect, convert and edit card files from scripts.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "core/AnsiCodePage.h"
#include "core/UserPrompt.h"

#include <QGuiApplication>

using namespace qdx::cli;

namespace {

void printHelp(const std::vector<std::unique_ptr<Command>>& commands)
{
    QString out = QStringLiteral("usage: quiddex-cli COMMAND ARGUMENTS\n\ncommands:\n");
    for (const auto& c : commands)
        out += QStringLiteral("  %1\n      %2\n").arg(c->usage(), c->summary());
    out += QStringLiteral(
        "\nPasswords are read from the terminal without echo, or with --password-stdin one per line\n"
        "from standard input; never from an argument.\n"
        "Exit codes: 0 success, 1 failure, 2 wrong usage, 3 not readable or not a card file,\n"
        "4 wrong or missing password.\n");
    writeOut(out);
}

}  // namespace

int main(int argc, char** argv)
{
    // Card bodies need fonts, hence a GUI application, but never a display; the toolkit's own
    // chatter stays out of the output scripts read.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QDX_DEBUG")) qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quiddex"));
    const QStringList argsIn = app.arguments().mid(1);
    auto commands = allCommands();
    if (argsIn.isEmpty() || argsIn[0] == QLatin1String("--help") || argsIn[0] == QLatin1String("-h") ||
        argsIn[0] == QLatin1String("help")) {
        printHelp(commands);
        return argsIn.isEmpty() ? kUsage : kOk;
    }
    Command* cmd = nullptr;
    for (const auto& c : commands)
        if (c->name() == argsIn[0]) cmd = c.get();
    if (!cmd) {
        writeErr(QStringLiteral("error: unknown command \"%1\" (see quiddex-cli --help)").arg(argsIn[0]));
        return kUsage;
    }
    Args args;
    const QStringList flags = cmd->flagOptions(), values = cmd->valueOptions();
    for (int i = 1; i < argsIn.size(); ++i) {
        const QString& a = argsIn[i];
        if (a == QLatin1String("--help")) {
            writeOut(QStringLiteral("usage: quiddex-cli %1\n  %2\n").arg(cmd->usage(), cmd->summary()));
            return kOk;
        }
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            const QString key = eq > 0 ? a.left(eq) : a;
            if (flags.contains(key) && eq < 0) {
                args.flags.insert(key);
            } else if (values.contains(key)) {
                if (eq > 0) {
                    args.values.insert(key, a.mid(eq + 1));
                } else if (i + 1 < argsIn.size()) {
                    args.values.insert(key, argsIn[++i]);
                } else {
                    writeErr(QStringLiteral("error: %1 needs a value").arg(key));
                    return kUsage;
                }
            } else {
                writeErr(QStringLiteral("error: unknown option %1\nusage: quiddex-cli %2").arg(a, cmd->usage()));
                return kUsage;
            }
        } else {
            args.positional << a;
        }
    }
    if (args.positional.size() < cmd->minArgs() || args.positional.size() > cmd->maxArgs()) {
        writeErr(QStringLiteral("usage: quiddex-cli %1").arg(cmd->usage()));
        return kUsage;
    }
    CliPrompt ui(args.flags.contains(QStringLiteral("--password-stdin")));
    qdx::setPrompt(&ui);
    const int rc = cmd->run(args, ui);
    qdx::setPrompt(nullptr);
    return rc;
}
