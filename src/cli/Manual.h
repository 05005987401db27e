#pragma once

// The texts that describe quiddex-cli as a whole: --help, the manual page and the shell
// completions, all written from the command table so none of them can fall behind it.

#include "cli/Command.h"

#include <QString>

#include <memory>
#include <vector>

namespace qdx::cli {

using Commands = std::vector<std::unique_ptr<Command>>;

QString helpText(const Commands& commands);
// The help of one command (help CMD, CMD --help).
QString commandHelp(const Command& command);
// The manual page quiddex-cli(1) in roff.
QString manualPage(const Commands& commands, const QString& version);
// The completion script for "bash", "zsh" or "fish"; empty for another shell.
QString completionScript(const Commands& commands, const QString& shell);

}  // namespace qdx::cli
