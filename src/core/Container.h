#pragma once

// The two containers of a version-4 card file: a zip package with the single entry
// "qdxfile4.xml" (optionally protected with WinZip AES or the traditional zip encryption),
// or the XML document as a plain file.

#include "core/IoResult.h"
#include "core/Protection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace qdx {

class tCardFile;
class XmlDocument;

inline constexpr const char* kEntryName = "qdxfile4.xml";
inline constexpr qint64 kLargeFileSize = 10000000;

// -1 missing, 0 unknown, 1/2/3 older versions, 4 compressed, 40 uncompressed.
int GetQDXfileVersion(const QString& fileName);

// True when no entry of the package can be extracted without a password (a damaged or empty
// package therefore counts as protected).
bool IsFileProtected(const QString& fileName);

// How the package's entry "qdxfile4.xml" is encrypted, read from its headers (no password
// needed); nullopt when it is not encrypted, missing, or encrypted in a way we do not know.
std::optional<ProtectionMethod> PackageProtection(const QString& fileName);

// The outcome of reading a card file's document. message carries the parser or system
// reason for BadDocument / CannotOpen; ReadFailureMessage gives the text shown for it.
struct ReadResult : IoResult {
    ReadResult();  // CannotOpen until a reader says otherwise
    ~ReadResult();
    ReadResult(ReadResult&&) noexcept;
    ReadResult& operator=(ReadResult&&) noexcept;

    bool wasProtected = false;
    QString password;                              // the password that opened it (empty when unprotected)
    ProtectionMethod method = kDefaultProtection;  // how it was encrypted, when protected
    std::unique_ptr<XmlDocument> document;
};

// Asked only when the package is protected; nullopt means the prompt was cancelled.
using PasswordAsker = std::function<std::optional<QString>()>;

// Reads the document of a compressed card file, inflating straight into memory (never into a
// temporary file). askPassword is called only when the package is protected.
ReadResult ReadCompressedDocument(const QString& fileName, const PasswordAsker& askPassword);
// Reads the document of an uncompressed card file.
ReadResult ReadUncompressedDocument(const QString& fileName);
ReadResult ReadUncompressedDocument(QIODevice& device);

// Writes the document as a zip package with its single entry into device (which must be
// seekable), serialised straight into the deflater; encrypted with password by method when a
// password is given.
IoResult WritePackage(const XmlDocument& doc, const std::optional<QString>& password, QIODevice& device,
                      ProtectionMethod method = kDefaultProtection);

// Writes the document held in data (a card file's XML) as a package the same way; for backups
// that must take on the protection of the file saved after them.
IoResult WritePackageData(const QByteArray& data, const QString& password, ProtectionMethod method, QIODevice& device);

// The document bytes of a compressed card file, decrypted with password when the package is
// protected; nothing is written anywhere.
std::optional<QByteArray> ReadPackageData(const QString& fileName, const QString& password);

// Writes the card file's document in the container the target's extension calls for
// (".qdxx", any letter case: plain; anything else: zip, encrypted when the card file's
// encrypt-on-save flag is on, by its method) through SafeFile, so a failed write leaves the target
// untouched. Runs the subversion upgrade.
IoResult WriteContainer(tCardFile& file, const QString& fileName);

// A save in two steps, so that the slow part can run on another thread: PrepareSave takes
// everything to be written from the card file (on the thread that owns it: runs the subversion
// upgrade and serialises the document), WritePreparedSave deflates, encrypts and writes it as
// WriteContainer does, without touching the card file.
struct PreparedSave {
    QString fileName;
    std::vector<std::string> document;  // the document's bytes, in pieces
    bool plain = false;                 // ".qdxx": the bytes as they are
    std::optional<QString> password;
    ProtectionMethod method = kDefaultProtection;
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
