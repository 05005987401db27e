#pragma once

// Reading a version-4 card file with the person at the keyboard: the password prompt, the
// progress window and the failure messages with Retry go through the user prompt. The window,
// the import and the CLI share the password prompt from here.

#include <QString>

#include <optional>

namespace qdx {

class tCardFile;

// Asks for the password of the named file through the user prompt ("Password Dialog" /
// "Enter password:").
std::optional<QString> AskPassword(const QString& fileName);

// Reading another file for import: the target's protection state is never touched; Retry
// repeats the reading. Returns whether the first attempt succeeded.
bool LoadCardfile_v4(tCardFile& target, const QString& fileName);
bool LoadCardfile_v40(tCardFile& target, const QString& fileName);

}  // namespace qdx
