#pragma once

// The two containers of a version-4 card file: a zip package with the single entry
// "qdxfile4.xml" (optionally ZipCrypto-protected), or the XML document as a plain file.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

// The outcome of reading a card file's document.
struct ReadResult {
    enum Status { Ok, PasswordNotEntered, WrongPasswordOrDamaged, BadDocument, CannotOpen };
    Status status = CannotOpen;
    QString detail;          // parser or system message for BadDocument / CannotOpen
    bool wasProtected = false;
    QString password;        // the password that opened it (empty when unprotected)
    std::unique_ptr<XmlDocument> document;
};

using PasswordAsker = std::function<std::optional<QString>()>;

// Reads the document of a compressed card file, inflating straight into memory (never into a
// temporary file). askPassword is called only when the package is protected.
ReadResult ReadCompressedDocument(const QString& fileName, const PasswordAsker& askPassword);
// Reads the document of an uncompressed card file.
ReadResult ReadUncompressedDocument(const QString& fileName);

// Asks for a password through the user prompt ("Password Dialog" / "Enter password:").
std::optional<QString> AskPassword();

// Opening into the program's card file, without the window's own refresh. On success the
// card file holds the new document and, for a compressed file, its protection state is set.
// On failure the card file is untouched and the message box (Cancel/Retry) has been shown;
// retry tells whether Retry was chosen.
struct OpenResult {
    bool ok = false;
    bool retry = false;
    ReadResult::Status status = ReadResult::CannotOpen;
};
OpenResult OpenFile_v4(tCardFile& file, const QString& fileName);
OpenResult OpenFile_v40(tCardFile& file, const QString& fileName);

// Reading another file for import: the target's protection state is never touched; Retry
// repeats the reading. Returns whether the first attempt succeeded.
bool LoadCardfile_v4(tCardFile& target, const QString& fileName);
bool LoadCardfile_v40(tCardFile& target, const QString& fileName);

// Writes the card file's document in the container the target's extension calls for
// (".qdxx", any letter case: plain; anything else: zip, encrypted when the card file's
// encrypt-on-save flag is on). The document is serialised straight into the deflater and
// the package is written to a temporary file in the target's folder, synced and renamed over
// the target, so a failed write leaves the target untouched. Runs the subversion upgrade.
bool WriteContainer(tCardFile& file, const QString& fileName, QString* error = nullptr);

// The message texts of a failed reading.
QString ReadFailureMessage(ReadResult::Status status, bool forImport, bool largeFile, bool wasProtected,
                           const QString& detail);

}  // namespace qdx
