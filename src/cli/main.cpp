// quiddex-cli: inspect, convert and edit card files from scripts.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Manual.h"
#include "cli/Output.h"
#include "core/AnsiCodePage.h"
#include "core/UserPrompt.h"
#include "settings/Translations.h"
#include "settings/tLocations.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>

using namespace qdx::cli;

namespace {

// Tells what is wrong with the options, naming the argument as it was typed (the parser gives
// back only option names), and returns the exit code for wrong usage.
int wrongUsage(const QCommandLineParser& parser, const QList<QCommandLineOption>& options, QStringList args,
               const Command& cmd)
{
    const QString usage = QStringLiteral("usage: quiddex-cli %1").arg(cmd.usage());
    args.removeFirst();  // the command
    if (const qsizetype end = args.indexOf(QStringLiteral("--")); end >= 0) args.resize(end);
    // An option is named without its value: a mistyped option may carry a password.
    const auto typed = [](const QString& name) -> QString {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    const auto declared = [&options](const QString& name) -> const QCommandLineOption* {
        for (const QCommandLineOption& o : options)
            if (o.names().contains(name)) return &o;
        return nullptr;
    };

    if (!parser.unknownOptionNames().isEmpty()) {
        writeErr(QStringLiteral("error: unknown option %1\n%2").arg(typed(parser.unknownOptionNames().first()), usage));
        return kUsage;
    }
    // A value given to a flag makes an option the command does not know, as before.
    for (const QString& a : args) {
        if (!a.startsWith(QLatin1String("--")) || !a.contains(QLatin1Char('='))) continue;
        const QString name = a.mid(2).section(QLatin1Char('='), 0, 0);
        const QCommandLineOption* o = declared(name);
        if (o && o->valueName().isEmpty()) {
            writeErr(QStringLiteral("error: --%1 takes no value\n%2").arg(name, usage));
            return kUsage;
        }
    }
    // Otherwise the last argument is an option whose value is missing.
    const QCommandLineOption* last = args.isEmpty() ? nullptr : declared(args.last().mid(2));
    if (last && !last->valueName().isEmpty() && args.last().startsWith(QLatin1String("--"))) {
        writeErr(QStringLiteral("error: %1 needs a value").arg(args.last()));
        return kUsage;
    }
    writeErr(QStringLiteral("error: %1\n%2").arg(parser.errorText(), usage));
    return kUsage;
}

// Output that did not arrive makes a failed command, whatever the command itself said.
int finished(int rc)
{
    rc = finishOutput() || (rc != kOk && rc != kNoMatch) ? rc : kFailed;
    finishErrors(rc);
    return rc;
}

bool declares(const Command& cmd, const QCommandLineOption& option)
{
    for (const QCommandLineOption& o : cmd.options())
        if (o.names() == option.names()) return true;
    return false;
}

// Whether the arguments ask for an option, before any "--" (for a command line that did not parse).
bool given(QStringList args, const QCommandLineOption& option)
{
    if (const qsizetype end = args.indexOf(QStringLiteral("--")); end >= 0) args.resize(end);
    for (const QString& name : option.names())
        if (args.contains((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Card bodies need fonts, hence a GUI application, but never a display; the toolkit's own
    // chatter stays out of the output scripts read.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QDX_DEBUG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quiddex"));
    {
        const qdx::tLocations locations = qdx::tLocations::System();
        qdx::InstallTranslations(app, qdx::ChosenLanguage(qdx::LanguageSetting(locations)),
                                 qdx::TranslationFolders(locations));
    }
    const QStringList argsIn = app.arguments().mid(1);
    auto commands = allCommands();
    const auto commandNamed = [&commands](const QString& name) -> Command* {
        for (const auto& c : commands)
            if (c->name() == name) return c.get();
        return nullptr;
    };
    if (argsIn.isEmpty()) {
        writeErr(QStringLiteral("usage: quiddex-cli COMMAND ARGUMENTS (quiddex-cli --help lists the commands)"));
        return kUsage;
    }
    if (argsIn[0] == QLatin1String("--help") || argsIn[0] == QLatin1String("-h") ||
        (argsIn[0] == QLatin1String("help") && argsIn.size() == 1)) {
        writeOut(helpText(commands));
        return finished(kOk);
    }
    if (argsIn[0] == QLatin1String("help")) {
        const Command* asked = argsIn.size() == 2 ? commandNamed(argsIn[1]) : nullptr;
        if (!asked) {
            writeErr(argsIn.size() == 2
                         ? QStringLiteral("error: unknown command \"%1\" (see quiddex-cli --help)").arg(argsIn[1])
                         : QStringLiteral("usage: quiddex-cli help [COMMAND]"));
            return kUsage;
        }
        writeOut(commandHelp(*asked));
        return finished(kOk);
    }
    if (argsIn[0] == QLatin1String("--version")) {
        writeOut(QStringLiteral("quiddex-cli " QDX_VERSION "\n"));
        return finished(kOk);
    }
    // For the build: the manual page and the shell completions come from the command table.
    if (argsIn[0] == QLatin1String("--help-man")) {
        writeOut(manualPage(commands, QStringLiteral(QDX_VERSION)));
        return finished(kOk);
    }
    if (argsIn[0] == QLatin1String("--completion")) {
        const QString script = completionScript(commands, argsIn.value(1));
        if (script.isEmpty()) {
            writeErr(QStringLiteral("usage: quiddex-cli --completion bash|zsh|fish"));
            return kUsage;
        }
        writeOut(script);
        return finished(kOk);
    }
    Command* cmd = commandNamed(argsIn[0]);
    if (!cmd) {
        writeErr(QStringLiteral("error: unknown command \"%1\" (see quiddex-cli --help)").arg(argsIn[0]));
        return kUsage;
    }
    QCommandLineParser parser;
    const QList<QCommandLineOption> options = cmd->options() + QList{QuietOption, HelpOption};
    parser.addOptions(options);
    const bool takesJson = declares(*cmd, JsonOption), takesNull = declares(*cmd, NullOption);
    // The command's name stands where parse() expects the program's.
    if (!parser.parse(argsIn)) {
        setOutputStyle({takesJson && given(argsIn, JsonOption), false, false});
        return finished(wrongUsage(parser, options, argsIn, *cmd));
    }
    if (parser.isSet(HelpOption)) {
        writeOut(commandHelp(*cmd));
        return finished(kOk);
    }
    const bool json = takesJson && parser.isSet(JsonOption), null = takesNull && parser.isSet(NullOption);
    setOutputStyle({json, null, parser.isSet(QuietOption)});
    if (json && null) {
        writeErr(QStringLiteral("error: --json and --null exclude each other"));
        return finished(kUsage);
    }
    const Args args(parser.positionalArguments(), parser);
    if (args.positional.size() < cmd->minArgs() || args.positional.size() > cmd->maxArgs()) {
        writeErr(QStringLiteral("usage: quiddex-cli %1").arg(cmd->usage()));
        return finished(kUsage);
    }
    // Not every command declares the option, so it is looked up among those given rather than asked for.
    CliPrompt ui(parser.optionNames().contains(PasswordStdinOption.names().constFirst()));
    qdx::setPrompt(&ui);
    const int rc = cmd->run(args, ui);
    qdx::setPrompt(nullptr);
    return finished(rc);
}
