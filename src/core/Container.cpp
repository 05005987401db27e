/*
 * Tells card files apart by their content and moves version 4 documents between disk and the
 * object model. Reading goes from GetQDXfileVersion to the matching reader, whose ReadResult Adopt
 * then hands to a tCardFile. Saving runs the other way: PrepareSave turns the tree into byte
 * pieces and WritePreparedSave puts them on disk, needing nothing but the PreparedSave. The
 * content decides how a file is read, but the extension of the target decides how it is written.
 */
#include "core/Container.h"

#include "core/CardModel.h"
#include "core/SafeFile.h"
#include "core/XmlTree.h"

#include <QFile>
#include <QFileInfo>

namespace qdx {

namespace {

// Line reading as the old text-file routines did: a line ends at CR, LF or CR LF.
QByteArray readLine(QFile& f)
{
    // The ending is consumed but not returned. A line stops at 65536 bytes even without one, so a
    // big file with no line breaks is not read whole just to tell its version.
    QByteArray line;
    char c;
    while (line.size() < 65536 && f.getChar(&c)) {
        if (c == '\n') break;
        if (c == '\r') {
            char d;
            // The byte after a CR is looked at and put back unless it is LF, so CR LF counts as
            // one ending while a lone CR does not swallow the first byte of the next line.
            if (f.getChar(&d) && d != '\n') f.ungetChar(d);
            break;
        }
        line.append(c);
    }
    return line;
}

// Only the part after the last dot counts: "a.QDXX" is plain, "a.qdxx.bak" is written as a
// package.
bool isPlainName(const QString& fileName) { return QFileInfo(fileName).suffix().toLower() == QLatin1String("qdxx"); }

}  // namespace

ReadResult::ReadResult() { status = CannotOpen; }
// The destructor and moves are defined here, where XmlDocument is complete; the header only
// forward-declares it, and the unique_ptr needs the full type to delete it.
ReadResult::~ReadResult() = default;
ReadResult::ReadResult(ReadResult&&) noexcept = default;
ReadResult& ReadResult::operator=(ReadResult&&) noexcept = default;

FileVersion GetQDXfileVersion(const QString& fileName)
{
    QFileInfo fi(fileName);
    if (!fi.exists()) return FileVersion::Missing;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return FileVersion::Unknown;
    // Peeking leaves the position at byte 0, so the readLine below still sees the whole first
    // line.
    const QByteArray head = f.peek(2);
    if (head == "PK") {
        f.close();
        switch (PackageKindOf(fileName)) {
        case PackageKind::Document: return FileVersion::Compressed;
        case PackageKind::Version2: return FileVersion::Version2;
        case PackageKind::Version3: return FileVersion::Version3;
        case PackageKind::Unreadable:
        case PackageKind::Other: break;
        }
        return FileVersion::Unknown;
    }
    const QByteArray first = readLine(f);
    FileVersion result = FileVersion::Unknown;
    if (first.contains("QX4ZR Another cardfile")) result = FileVersion::Version1;
    if (first.contains("<?xml")) {
        const QByteArray second = readLine(f);
        // The version is looked for on the second line alone; XML without that text there stays
        // Unknown.
        if (second.contains("quiddex version=\"4\"")) result = FileVersion::Uncompressed;
    }
    return result;
}

ReadResult ReadCardFile(const QString& fileName, const PasswordAsker& askPassword)
{
    const FileVersion version = GetQDXfileVersion(fileName);
    // Starts as CannotOpen, so the cases that read nothing need only set a message.
    ReadResult r;
    switch (version) {
    case FileVersion::Compressed: r = ReadCompressedDocument(fileName, askPassword); break;
    case FileVersion::Uncompressed: r = ReadUncompressedDocument(fileName); break;
    case FileVersion::Missing: r.message = QStringLiteral("the file does not exist"); break;
    case FileVersion::Unknown: {
        // Said as it is: a folder or a file we may not read is not a foreign file.
        QFile f(fileName);
        if (QFileInfo(fileName).isDir()) r.message = QStringLiteral("it is a folder, not a card file");
        else if (!f.open(QIODevice::ReadOnly)) r.message = f.errorString();
        else r.message = QStringLiteral("not a card file");
        break;
    }
    case FileVersion::Version1:
    case FileVersion::Version2:
    case FileVersion::Version3: r.message = QStringLiteral("a card file of an older version"); break;
    }
    // Set after the switch because the readers replace the whole result, and one that fails to
    // open the file leaves version at Missing.
    r.version = version;
    return r;
}

void Adopt(tCardFile& file, ReadResult&& read)
{
    file.Adopt(std::move(read.document));
    // Encrypt-on-save follows wasProtected, so a file opened with a password is encrypted again by
    // the next save to a package.
    file.setProtection(read.wasProtected ? read.password : QString(), read.wasProtected);
    file.setEncryption(read.wasProtected ? read.method : kDefaultProtection);
}

ReadResult ReadCompressedDocument(const QString& fileName, const PasswordAsker& askPassword)
{
    PackageRead entry = ReadPackageEntry(fileName, askPassword);
    ReadResult r;
    r.version = FileVersion::Compressed;
    r.status = entry.status;
    r.message = entry.message;
    r.wasProtected = entry.wasProtected;
    r.password = entry.password;
    r.method = entry.method;
    // The protection fields are copied before this exit, because ReadFailureMessage uses
    // wasProtected to choose its text for a failed import.
    if (!entry) return r;
    auto doc = std::make_unique<XmlDocument>();
    if (const IoResult parsed = doc->loadFromBuffer(std::move(entry.data), entry.size); !parsed) {
        r.status = ReadResult::BadDocument;
        r.message = parsed.message + QStringLiteral(" (at byte %1)").arg(doc->errorOffset());
        return r;
    }
    r.document = std::move(doc);
    return r;
}

ReadResult ReadUncompressedDocument(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.status = ReadResult::CannotOpen;
        r.message = f.errorString();
        return r;
    }
    return ReadUncompressedDocument(f);
}

// The device must already be open for reading; it is neither opened nor closed here.
ReadResult ReadUncompressedDocument(QIODevice& device)
{
    ReadResult r;
    r.version = FileVersion::Uncompressed;
    auto doc = std::make_unique<XmlDocument>();
    if (const IoResult parsed = doc->loadFromDevice(&device); !parsed) {
        // A read error counts as damage too: the file opened but its document did not come.
        r.status = ReadResult::BadDocument;
        r.message = parsed.message +
                    (doc->errorOffset() >= 0 ? QStringLiteral(" (at byte %1)").arg(doc->errorOffset()) : QString());
        return r;
    }
    r.status = ReadResult::Ok;
    r.document = std::move(doc);
    return r;
}

// forImport is tested before largeFile, so an import gets the same text for either size. Ok,
// CannotWrite and ChangedOnDisk give an empty string.
QString ReadFailureMessage(const ReadResult& result, bool forImport, bool largeFile)
{
    switch (result.status) {
    case ReadResult::PasswordNotEntered: return QStringLiteral("password not entered");
    case ReadResult::WrongPasswordOrDamaged:
        if (forImport)
            return result.wasProtected ? QStringLiteral("wrong password") : QStringLiteral("zip stream error");
        return largeFile ? QStringLiteral("File unpack erroror or wrong password")
                         : QStringLiteral("zip stream error or wrong password");
    case ReadResult::BadDocument: return QStringLiteral("The card file is damaged: %1").arg(result.message);
    case ReadResult::CannotOpen: return QStringLiteral("The file cannot be read: %1").arg(result.message);
    case ReadResult::Ok:
    case ReadResult::CannotWrite:
    case ReadResult::ChangedOnDisk: break;
    }
    return QString();
}

IoResult WriteContainer(tCardFile& file, const QString& fileName, const std::optional<DiskStamp>& unchanged)
{
    PreparedSave save = PrepareSave(file, fileName);
    save.unchanged = unchanged;
    return WritePreparedSave(save);
}

PreparedSave PrepareSave(tCardFile& file, const QString& fileName)
{
    PreparedSave save;
    save.fileName = fileName;
    save.plain = isPlainName(fileName);
    // Has to come before saveToChunks, or the bytes written would lack the upgrade.
    file.UpdateSubversion();
    // A password present here is what asks for encryption. A plain target gets none, even when the
    // card file is set to encrypt.
    if (!save.plain && file.EncryptOnSave()) save.password = file.Password();
    save.method = file.Encryption();
    save.document = file.XMLTree().saveToChunks();
    return save;
}

IoResult WritePreparedSave(const PreparedSave& save)
{
    // Only a regular file has a previous version: a pipe or a device is not read.
    if (save.history && QFileInfo(save.fileName).isFile())
        if (IoResult kept = KeepPreviousVersion(save); !kept) return kept;
    // By now the previous version has been kept, or the save has already ended with that failure.
    // A failure returned from the callback makes the whole write fail.
    return WriteFileSafely(save.fileName, [&save](QIODevice& device) {
        if (!save.plain) {
            if (IoResult r = WritePackagePieces(save.document, save.password, save.method, device); !r) return r;
        } else {
            for (const std::string& piece : save.document)
                if (device.write(piece.data(), qint64(piece.size())) != qint64(piece.size()))
                    return WriteFailure(device);
        }
        // Last thing before the rename: whatever another program wrote meanwhile stays.
        if (save.unchanged && (save.unchanged->regular || save.unchanged->size < 0) &&
            DiskStamp::Of(save.fileName) != *save.unchanged)
            return IoResult::failure(
                IoResult::ChangedOnDisk,
                QStringLiteral("%1 was changed on disk by another program since it was read; it is left as it is")
                    .arg(save.fileName));
        return IoResult::success();
    });
}

std::optional<IoResult> WriteReprotectedBackup(const QString& fileName, const QString& backupName,
                                               const QString& filePassword, const PreparedSave& saving)
{
    if (!saving.password || isPlainName(fileName)) return std::nullopt;
    const ProtectionMethod savingMethod = saving.method;
    std::optional<QByteArray> data;
    QString password = *saving.password;
    switch (GetQDXfileVersion(fileName)) {
    case FileVersion::Compressed: {
        // A backup already as strong stays as it is (also when the user chose a weaker method).
        const std::optional<ProtectionMethod> had = PackageProtection(fileName);
        // An unprotected package counts as weaker than any save with a password. Otherwise only
        // ZipCrypto replaced by another method does: ZipCrypto to ZipCrypto returns nullopt, and
        // so does any other existing method, whatever the new one is.
        const bool weaker =
            !had || (*had == ProtectionMethod::ZipCrypto && savingMethod != ProtectionMethod::ZipCrypto);
        if (!weaker) return std::nullopt;
        data = ReadPackageData(fileName, filePassword);
        // A package that had protection keeps its own password under the new method; one without
        // keeps the new password set above.
        if (had) password = filePassword;
        break;
    }
    case FileVersion::Uncompressed: {
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly)) data = f.readAll();
        // Also catches a read that broke off midway, which would otherwise be backed up as a
        // truncated document.
        if (f.error() != QFileDevice::NoError) data.reset();
        break;
    }
    default: break;  // older versions keep their own protection
    }
    if (!data) return std::nullopt;
    // The backup is written as a package even when the source was plain XML, since that is the
    // form that carries the encryption.
    return WriteFileSafely(backupName,
                           [&](QIODevice& device) { return WritePackageData(*data, password, savingMethod, device); });
}

}  // namespace qdx
