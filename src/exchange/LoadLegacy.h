#pragma once

// Reading the older card files and Microsoft Cardfile files with the person at the keyboard:
// the password prompt, the progress window and the failure messages go through the user
// prompt. The window, the import and the CLI share these.

#include <QString>

namespace qdx {

class tCardFile;

// Reads a version 1-3 file into target (the import's scratch file): whatever was read is
// converted, nothing after a failure. False when the file could not be read. Cards of a
// damaged file that were left out are named in a warning; skipped gets their number.
bool LoadCardfile_v1_3(tCardFile& target, const QString& path, int* skipped = nullptr);

// Opening in the window: target is emptied and filled only when the file was read. A
// protected file's password carries over to the converted file.
bool Open_v1_3(tCardFile& target, const QString& path, int* skipped = nullptr);

// Appends one card per Cardfile card; a damaged file adds nothing. False when it could not
// be read.
bool LoadCardfile_CRD(tCardFile& target, const QString& path);

}  // namespace qdx
