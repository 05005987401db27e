#pragma once

// Notes exported by Evernote (*.enex, after its export DTD): a card per note with its title,
// created and updated stamps, tags as groups, the ENML body through the HTML import, pictures
// where <en-media> names them by the MD5 of their data, other attachments noted by name, and
// the note's source URL as a link. The file is read in blocks and note by note, and each
// resource is decoded as it streams past, so an export of any size is never in memory whole.

#include "exchange/NoteImport.h"

class QIODevice;

namespace qdx {

class tCardFile;

struct EnexLimits {
    qint64 maxResource = 64 * 1024 * 1024;        // one attachment's bytes; beyond: noted by name only
    qint64 maxNoteResources = 256 * 1024 * 1024;  // a note's attachments together
    qint64 maxContent = 32 * 1024 * 1024;         // a note's ENML text; beyond: the note is left out
};

NotesReadResult ReadEnex(tCardFile& target, QIODevice& device, const QString& name, const ReadProgress& progress = {},
                         const EnexLimits& limits = {});
NotesReadResult ReadEnex(tCardFile& target, const QString& path, const ReadProgress& progress = {});

}  // namespace qdx
