#pragma once

// Opening a version-4 card file into the window's card file: the progress window, the
// password prompt and the failure message with Retry around the headless readers of
// core/Container.h.

#include "core/Container.h"

#include <QString>

namespace qdx {

class tCardFile;

// On success the card file holds the new document and, for a compressed file, its protection
// state is set. On failure the card file is untouched and the message box (Cancel/Retry for a
// compressed file) has been shown; retry tells whether Retry was chosen.
struct OpenResult {
    bool ok = false;
    bool retry = false;
    ReadResult::Status status = ReadResult::CannotOpen;
};
OpenResult OpenFile_v4(tCardFile& file, const QString& fileName);
OpenResult OpenFile_v40(tCardFile& file, const QString& fileName);

}  // namespace qdx
