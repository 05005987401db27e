#pragma once

// The zip package of a compressed card file: the single entry "qdxfile4.xml", optionally
// protected with WinZip AES or the traditional zip encryption. Reading inflates straight into
// memory (never into a temporary file), guarded against packages that lie about their sizes;
// writing goes into any seekable device. The card-file API on top is core/Container.h.

#include "core/IoResult.h"
#include "core/Protection.h"
#include "core/XmlTree.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace qdx {

inline constexpr const char* kEntryName = "qdxfile4.xml";

// What a zip file holds, told by its entries' names.
enum class PackageKind { Unreadable, Document, Version2, Version3, Other };
PackageKind PackageKindOf(const QString& fileName);

// True when no entry of the package can be extracted without a password (a damaged or empty
// package therefore counts as protected).
bool IsFileProtected(const QString& fileName);

// How the package's entry "qdxfile4.xml" is encrypted, read from its headers (no password
// needed); nullopt when it is not encrypted, missing, or encrypted in a way we do not know.
std::optional<ProtectionMethod> PackageProtection(const QString& fileName);

// Asked only when the package is protected; nullopt means the prompt was cancelled.
using PasswordAsker = std::function<std::optional<QString>()>;

// The document entry's bytes, or why they did not come: PasswordNotEntered,
// WrongPasswordOrDamaged, BadDocument (the entry is larger than it may be, message says how),
// CannotOpen (an encryption not supported here).
struct PackageRead : IoResult {
    bool wasProtected = false;
    QString password;  // the password that opened it (empty when unprotected)
    ProtectionMethod method = kDefaultProtection;
    XmlBuffer data;
    size_t size = 0;
};
PackageRead ReadPackageEntry(const QString& fileName, const PasswordAsker& askPassword);

// The document bytes of a compressed card file, decrypted with password when the package is
// protected; nothing is written anywhere.
std::optional<QByteArray> ReadPackageData(const QString& fileName, const QString& password);

// Writes a package whose entry is the pieces joined, into device (which must be seekable): the
// pieces are deflated on two threads into one stream, then encrypted with password by method
// when a password is given.
IoResult WritePackagePieces(const std::vector<std::string>& pieces, const std::optional<QString>& password,
                            ProtectionMethod method, QIODevice& device);
// The same for a whole document, or for a card file's XML held in data (backups that take on
// the protection of the file saved after them).
IoResult WritePackage(const XmlDocument& doc, const std::optional<QString>& password, QIODevice& device,
                      ProtectionMethod method = kDefaultProtection);
IoResult WritePackageData(const QByteArray& data, const QString& password, ProtectionMethod method, QIODevice& device);

}  // namespace qdx
