#pragma once

// Notes of Tomboy and Gnote: a folder of *.note files in their note XML (version 0.3). A card
// per note with its title, the text with its marks (bold, italic, strikethrough, highlight,
// monospace, the small/large/huge sizes, lists), the create and last-change dates, notebooks
// (system:notebook:NAME tags) and plain tags as groups, and links to other notes as card
// links. Template notes (tag system:template) are no notes of the user's and stay out.

#include "exchange/NoteImport.h"

#include <QByteArray>

namespace qdx {

class tCardFile;

inline constexpr qint64 kMaxTomboyNote = 32 * 1024 * 1024;

// One note's file content; name is the file named in messages. Adds at most one card.
NotesReadResult ReadTomboyNote(tCardFile& target, const QByteArray& bytes, const QString& name);
// Every *.note file of the folder (not below it), in name order; a file that cannot be read is
// left out and named in the warnings.
NotesReadResult ReadTomboyFolder(tCardFile& target, const QString& folder, const ReadProgress& progress = {});

}  // namespace qdx
