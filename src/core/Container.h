#pragma once

// A card file and its versions: the two containers of version 4 (the zip package of
// core/ZipPackage.h, or the XML document as a plain file), read and written through one
// reader and one writer, and the older versions told apart for the readers of legacy/.

#include "core/CardHistory.h"
#include "core/FileAccess.h"
#include "core/IoResult.h"
#include "core/Protection.h"
#include "core/ZipPackage.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace qdx {

class tCardFile;
class XmlDocument;

inline constexpr qint64 kLargeFileSize = 10000000;

// The codes are those quiddex-cli prints.
enum class FileVersion : int {
    Missing = -1,
    Unknown = 0,  // not a card file
    Version1 = 1,
    Version2 = 2,
    Version3 = 3,
    Compressed = 4,
    Uncompressed = 40,
};
constexpr bool IsOlderVersion(FileVersion v)
{
    return v == FileVersion::Version1 || v == FileVersion::Version2 || v == FileVersion::Version3;
}
FileVersion GetQDXfileVersion(const QString& fileName);

// The outcome of reading a card file's document. message carries the parser or system
// reason for BadDocument / CannotOpen; ReadFailureMessage gives the text shown for it.
struct ReadResult : IoResult {
    ReadResult();  // CannotOpen until a reader says otherwise
    ~ReadResult();
    ReadResult(ReadResult&&) noexcept;
    ReadResult& operator=(ReadResult&&) noexcept;

    FileVersion version = FileVersion::Missing;
    bool wasProtected = false;
    QString password;                              // the password that opened it (empty when unprotected)
    ProtectionMethod method = kDefaultProtection;  // how it was encrypted, when protected
    std::unique_ptr<XmlDocument> document;
};

// The one reader of version-4 card files: tells the version and reads either container
// (askPassword is called only when the package is protected). Any other version is not read:
// status CannotOpen, version says which it is (older versions are read by legacy/).
ReadResult ReadCardFile(const QString& fileName, const PasswordAsker& askPassword);
// Gives the card file what was read: the document, and the password and method that opened
// it (an unprotected file clears them).
void Adopt(tCardFile& file, ReadResult&& read);

// Reads the document of a compressed card file, inflating straight into memory (never into a
// temporary file). askPassword is called only when the package is protected.
ReadResult ReadCompressedDocument(const QString& fileName, const PasswordAsker& askPassword);
// Reads the document of an uncompressed card file.
ReadResult ReadUncompressedDocument(const QString& fileName);
ReadResult ReadUncompressedDocument(QIODevice& device);

// Writes the card file's document in the container the target's extension calls for
// (".qdxx", any letter case: plain; anything else: zip, encrypted when the card file's
// encrypt-on-save flag is on, by its method) through SafeFile, so a failed write leaves the target
// untouched. Runs the subversion upgrade. The same as WritePreparedSave(PrepareSave(...)).
// With unchanged, the target must still be what it was then (ChangedOnDisk otherwise).
IoResult WriteContainer(tCardFile& file, const QString& fileName,
                        const std::optional<DiskStamp>& unchanged = std::nullopt);

// A save in two steps, so that the slow part can run on another thread: PrepareSave takes
// everything to be written from the card file (on the thread that owns it: runs the subversion
// upgrade and serialises the document), WritePreparedSave deflates (on two threads), encrypts and writes it through
// SafeFile, without touching the card file.
struct PreparedSave {
    QString fileName;
    std::vector<std::string> document;  // the document's bytes, in pieces
    bool plain = false;                 // ".qdxx": the bytes as they are
    std::optional<QString> password;
    ProtectionMethod method = kDefaultProtection;
    // What the target must still be when it is replaced: another program's file written
    // meanwhile is left as it is.
    std::optional<DiskStamp> unchanged;
    // Where the file as it was goes before it is replaced (core/CardHistory.h); none: no history.
    std::optional<HistoryKeep> history;
};
PreparedSave PrepareSave(tCardFile& file, const QString& fileName);
IoResult WritePreparedSave(const PreparedSave& save);

// The backup of fileName before saving makes it protected: when the file on disk is
// unprotected or more weakly protected than the save will be, the previous document is
// re-encrypted in memory by the method being saved, so a protected file never leaves a weaker
// copy beside it. The backup keeps the password the file was opened with (filePassword), or
// takes the new one when it had none. nullopt when a plain copy serves (the save does not
// protect, or the file is protected at least as strongly) or when the previous document cannot
// be read with filePassword.
std::optional<IoResult> WriteReprotectedBackup(const QString& fileName, const QString& backupName,
                                               const QString& filePassword, const PreparedSave& saving);

// The message texts of a failed reading.
QString ReadFailureMessage(const ReadResult& result, bool forImport, bool largeFile);

}  // namespace qdx
