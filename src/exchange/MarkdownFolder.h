#pragma once

// Cards as a folder of Markdown files, the way Markdown note programs keep notes: one .md file
// per card, named after its title, with the card's fields in YAML front matter and its body as
// GitHub-flavoured Markdown; pictures in attachments/. Card links become relative links to the
// other card's file, and come back as card links. The reader also takes folders that other
// programs keep: front matter is optional, [[wiki links]] and links to other .md files become
// card links, tags in the front matter or as #tags in the text become groups.

#include "core/IoResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace qdx {

class TCard;
class tCardFile;
struct ExportJob;

// Told after each file; false stops the work.
using FolderProgress = std::function<bool(int done, int total)>;

inline constexpr const char* kAttachmentsFolder = "attachments";

struct MdFolderResult : IoResult {
    int cards = 0;           // cards written, or read
    int total = 0;           // cards to write, or Markdown files found
    bool cancelled = false;  // the progress callback stopped it
    QStringList problems;    // files passed over or taken as plain text, for people
};

// The file name (without folder) the card's title gives: no character a file system or a
// wiki link refuses, no hidden or device name, short enough for any file system. taken holds
// the names already used, lower-cased (file systems that ignore letter case are common), and
// gets this one: every card has its own file.
QString MarkdownFileName(const QString& title, QSet<QString>& taken);

// Writes one file per card into folder (made when missing), every file through SafeFile.
// groupsOf: the file whose groups the front matter names (none when null). With listOnly the
// files hold the front matter alone. Cancelled: the files written so far stay, each complete.
MdFolderResult WriteMarkdownFolder(const QList<TCard*>& cards, const tCardFile* groupsOf, const QString& folder,
                                   bool listOnly = false, const FolderProgress& progress = {});
// The export table's writer (job.file gives the groups).
IoResult Export_mdFolder(ExportJob& job, const QString& folder);

// Limits a folder must keep: no note program keeps more or larger notes, and beyond them the
// reading would take the machine's memory.
inline constexpr int kMaxMarkdownFiles = 100000;
inline constexpr qint64 kMaxMarkdownFileBytes = 16 * 1024 * 1024;

// True when the folder holds Markdown files (.md, .markdown) at its top or in a subfolder.
bool IsMarkdownFolder(const QString& folder);

// Appends a card per Markdown file of the folder and its subfolders (hidden ones left out)
// to target, and the groups the notes name. A file too large or unreadable is passed over and
// named in problems; a note too complex to lay out comes in as its plain Markdown text. A
// failure (no such folder, too many files) or a cancel adds nothing to be merged: the caller
// drops what target holds.
MdFolderResult ReadMarkdownFolder(tCardFile& target, const QString& folder, const FolderProgress& progress = {});

// One note's bytes into a card of target (the reader's step, open to the fuzzer). fileName
// is the note's name, which titles a note without a title of its own.
TCard* AddMarkdownNote(tCardFile& target, const QByteArray& bytes, const QString& fileName,
                       QStringList* problems = nullptr);

}  // namespace qdx
