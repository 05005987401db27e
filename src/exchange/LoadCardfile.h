#pragma once

// Reading a version-4 card file with the person at the keyboard: the password prompt, the
// progress window and the failure messages with Retry go through the user prompt around the
// one reader of core/Container.h. Opening in the window, the import and the CLI share them.

#include "core/Container.h"

#include <QString>

#include <optional>

namespace qdx {

class tCardFile;

// Asks for the password of the named file through the user prompt ("Password Dialog" /
// "Enter password:").
std::optional<QString> AskPassword(const QString& fileName);

enum class ReadPurpose { Open, Import };

// What ReadCardFileAsking read, or after a failure whether Retry was chosen.
struct PromptedRead {
    ReadResult read;
    bool retry = false;
};

// Reads a version-4 card file of either container under the progress window ("Opening file"
// or "Importing file"), which steps aside for the password prompt. A failure is told: for a
// package with Cancel and Retry, for the XML file as an error. Nothing is changed anywhere.
PromptedRead ReadCardFileAsking(const QString& fileName, ReadPurpose purpose);

// Reading another card file of version 4 for import: its document goes into target, whose
// protection state is never touched; Retry repeats the reading. False when nothing was read
// from a package (a plain file that fails leaves target empty and the import goes on).
bool LoadCardfile_v4(tCardFile& target, const QString& fileName);

}  // namespace qdx
