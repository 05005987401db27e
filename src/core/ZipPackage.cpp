#include "core/ZipPackage.h"

#include "core/AnsiCodePage.h"
#include "core/SafeFile.h"
#include "core/XmlTree.h"

#include <QFile>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>

#include <unistd.h>

namespace qdx {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const
    {
        if (f) zip_fclose(f);
    }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

ZipPtr openArchive(const QString& fileName)
{
    int err = 0;
    return ZipPtr(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err));
}

// Passwords are bytes in ZipCrypto: the ANSI code page when it can hold the text (as files
// made on other systems expect), UTF-8 otherwise.
QByteArray passwordBytes(const QString& password)
{
    if (fitsAnsi(password, ansiCodePage())) return toAnsi(password);
    return password.toUtf8();
}

// WinZip AES takes the password as UTF-8.
QByteArray passwordBytes(const QString& password, ProtectionMethod method)
{
    return method == ProtectionMethod::ZipCrypto ? passwordBytes(password) : password.toUtf8();
}

// The byte forms to try when reading: AES packages made by tools that pass the code page's
// bytes open too.
QList<QByteArray> passwordCandidates(const QString& password, ProtectionMethod method)
{
    QList<QByteArray> out{passwordBytes(password, method)};
    if (method != ProtectionMethod::ZipCrypto && fitsAnsi(password, ansiCodePage())) {
        const QByteArray ansi = toAnsi(password);
        if (ansi != out.front()) out.append(ansi);
    }
    return out;
}

zip_uint16_t zipMethod(ProtectionMethod method)
{
    switch (method) {
    case ProtectionMethod::ZipCrypto: return ZIP_EM_TRAD_PKWARE;
    case ProtectionMethod::Aes128: return ZIP_EM_AES_128;
    case ProtectionMethod::Aes192: return ZIP_EM_AES_192;
    case ProtectionMethod::Aes256: return ZIP_EM_AES_256;
    }
    return ZIP_EM_NONE;
}

std::optional<ProtectionMethod> methodOf(zip_uint16_t em)
{
    for (ProtectionMethod m :
         {ProtectionMethod::ZipCrypto, ProtectionMethod::Aes128, ProtectionMethod::Aes192, ProtectionMethod::Aes256})
        if (zipMethod(m) == em) return m;
    return std::nullopt;
}

// The entry's encryption as its headers declare it (ZIP_EM_NONE when plain).
zip_uint16_t encryptionOf(zip_t* za, zip_uint64_t idx)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_ENCRYPTION_METHOD)) return ZIP_EM_NONE;
    return st.encryption_method;
}

QString extensionOf(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return QString();
    const size_t sep = name.find_first_of("/\\:", dot);
    if (sep != std::string_view::npos) return QString();
    return qs(name.substr(dot));
}

bool isEncrypted(zip_t* za, zip_uint64_t idx)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, idx, 0, &st) != 0) return true;
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

// Deflate cannot pack tighter than about 1032 to 1 (258 bytes from two bits at best), so a
// declared size beyond that is a lie, whatever the data; the slack covers headers and
// encryption.
constexpr zip_uint64_t kDeflateMaxRatio = 1032;
constexpr zip_uint64_t kDeflateSlack = 1u << 16;

// What a package may cost to read: its entry is inflated into memory, so an entry declared
// larger than the machine's memory cannot be read, and the inflated bytes may never exceed
// what was declared (checked as they arrive).
zip_uint64_t machineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<zip_uint64_t>::max();
    return zip_uint64_t(pages) * zip_uint64_t(pageSize);
}

// Why the entry described by st cannot be read in full, or an empty text when it can be.
QString beyondWhatItCosts(const zip_stat_t& st)
{
    if (!(st.valid & ZIP_STAT_SIZE)) return QString();
    if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD)) {
        const zip_uint64_t most = st.comp_method == ZIP_CM_STORE ? st.comp_size + kDeflateSlack
                                                                 : st.comp_size * kDeflateMaxRatio + kDeflateSlack;
        if (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE)
            if (st.size > most)
                return QStringLiteral("the package's entry declares %1 bytes, more than its %2 packed bytes can hold")
                    .arg(st.size)
                    .arg(st.comp_size);
    }
    if (const zip_uint64_t memory = machineMemory(); st.size > memory)
        return QStringLiteral("the package's entry declares %1 bytes, more than this machine's memory (%2 bytes)")
            .arg(st.size)
            .arg(memory);
    return QString();
}

enum class EntryRead { Ok, Failed, TooLarge };

// The plain data of an open AES entry. libzip checks the authentication code only when a
// read reaches the end of the encrypted data, which its inflater stops short of, and checks a
// CRC that AE-2 packages (7-Zip writes them) leave at 0. So the entry is read still deflated,
// through to its end, and inflated and CRC-checked here.
class AesEntryStream {
public:
    AesEntryStream(zip_file_t* zf, bool deflated, zip_uint32_t crc) : m_zf(zf), m_deflated(deflated), m_crc(crc)
    {
        if (m_deflated) m_ok = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
    }
    ~AesEntryStream()
    {
        if (m_deflated && m_ok) inflateEnd(&m_z);
    }
    AesEntryStream(const AesEntryStream&) = delete;
    AesEntryStream& operator=(const AesEntryStream&) = delete;

    // Like zip_fread: bytes read, 0 at the end, -1 on a failure.
    zip_int64_t read(char* dst, size_t want)
    {
        if (!m_ok) return -1;
        if (m_ended) return 0;
        want = std::min<size_t>(want, std::numeric_limits<uInt>::max());
        zip_int64_t n = 0;
        if (!m_deflated) {
            n = zip_fread(m_zf, dst, want);
            if (n == 0) m_ended = true;
        } else {
            n = inflateSome(dst, want);
        }
        if (n < 0) return m_ok = false, -1;
        m_actualCrc = crc32(m_actualCrc, reinterpret_cast<const Bytef*>(dst), uInt(n));
        // A CRC of 0 is AE-2's "none stored"; the authentication code stands alone then.
        if (m_ended && m_crc != 0 && m_actualCrc != m_crc) return m_ok = false, -1;
        return n;
    }

private:
    zip_int64_t inflateSome(char* dst, size_t want)
    {
        m_z.next_out = reinterpret_cast<Bytef*>(dst);
        m_z.avail_out = uInt(want);
        while (m_z.avail_out == want) {
            if (m_z.avail_in == 0 && !refill()) return -1;
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                m_ended = true;
                // Nothing may follow the deflated data, and the end must be read for libzip
                // to check the authentication code.
                if (m_z.avail_in != 0 || !drain()) return -1;
                break;
            }
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && m_z.avail_in == 0)) return -1;
            if (m_inEnd && m_z.avail_in == 0 && m_z.avail_out == want) return -1;  // cut short
        }
        return zip_int64_t(want - m_z.avail_out);
    }
    bool refill()
    {
        const zip_int64_t n = zip_fread(m_zf, m_in, sizeof m_in);
        if (n < 0) return false;
        if (n == 0) m_inEnd = true;
        m_z.next_in = reinterpret_cast<Bytef*>(m_in);
        m_z.avail_in = uInt(n);
        return true;
    }
    bool drain()
    {
        char rest[256];
        zip_int64_t n;
        while ((n = zip_fread(m_zf, rest, sizeof rest)) > 0) {
        }
        return n == 0;
    }

    zip_file_t* m_zf;
    bool m_deflated;
    zip_uint32_t m_crc;
    uLong m_actualCrc = crc32(0, nullptr, 0);
    bool m_ok = true;
    bool m_ended = false;
    bool m_inEnd = false;
    z_stream m_z{};
    char m_in[64 * 1024];
};

struct AesEntry {
    bool aes = false;
    bool deflated = false;
    zip_uint32_t crc = 0;
};

// Whether the entry is AES-encrypted (then read through AesEntryStream), and how.
AesEntry aesEntry(zip_t* za, zip_uint64_t idx)
{
    AesEntry e;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_ENCRYPTION_METHOD)) return e;
    e.aes = st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
            st.encryption_method == ZIP_EM_AES_256;
    e.deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
    const bool other =
        (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_DEFLATE && st.comp_method != ZIP_CM_STORE;
    // Anything else libzip inflates itself (and its own checks apply).
    if (other) e.aes = false;
    e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    return e;
}

QString moreThanDeclared(zip_uint64_t size)
{
    return QStringLiteral("the package's entry holds more than the %1 bytes it declares").arg(size);
}

// A plain deflated entry whose sizes and CRC are declared is inflated in one pass, straight
// into a buffer of its declared size: the packed bytes are read raw and inflated by
// libdeflate, several times faster than libzip's streaming. Returns nullopt when the entry
// is not of that kind; the caller streams it then.
std::optional<EntryRead> readPlainEntryAtOnce(zip_t* za, zip_uint64_t idx, const zip_stat_t& st, XmlBuffer* out,
                                              size_t* outSize, QString* why)
{
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if ((st.valid & need) != need || st.comp_method != ZIP_CM_DEFLATE) return std::nullopt;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return std::nullopt;
    if (const QString why = beyondWhatItCosts(st); !why.isEmpty()) return std::nullopt;  // the streaming read says so
    if (st.size >= std::numeric_limits<size_t>::max() / 2 || st.comp_size >= std::numeric_limits<size_t>::max() / 2)
        return std::nullopt;

    const auto failed = [why](const QString& reason) {
        if (why) *why = reason;
        return EntryRead::Failed;
    };
    ZipFilePtr zf(zip_fopen_index(za, idx, ZIP_FL_COMPRESSED));
    if (!zf) return failed(QString::fromUtf8(zip_strerror(za)));
    // The packed bytes as they really are: the declared size may lie, so the output buffer
    // is sized only once they have arrived.
    size_t cap = size_t(std::min<zip_uint64_t>(st.comp_size, 64u << 20)) + 1;
    XmlBuffer packed = allocateXmlBuffer(cap);
    size_t packedSize = 0;
    for (;;) {
        if (packedSize == cap) {
            XmlBuffer grown = allocateXmlBuffer(cap * 2);
            std::memcpy(grown.get(), packed.get(), packedSize);
            packed = std::move(grown);
            cap *= 2;
        }
        const zip_int64_t n = zip_fread(zf.get(), packed.get() + packedSize, cap - packedSize);
        if (n < 0) return failed(QString::fromUtf8(zip_file_strerror(zf.get())));
        if (n == 0) break;
        packedSize += size_t(n);
        if (packedSize > st.comp_size) return failed(QStringLiteral("its data runs past its packed size"));
    }
    zf.reset();
    if (packedSize != st.comp_size) return failed(QStringLiteral("its data ends early"));

    const size_t size = size_t(st.size);
    XmlBuffer buf = allocateXmlBuffer(size);
    struct Decompressor {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~Decompressor() { libdeflate_free_decompressor(d); }
    } dec;
    if (!dec.d) throw std::bad_alloc();
    size_t actual = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(dec.d, packed.get(), packedSize, buf.get(), size, &actual);
    packed.reset();
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) {
        if (why) *why = moreThanDeclared(st.size);
        return EntryRead::TooLarge;
    }
    // Less than declared passes, as it does through libzip: the CRC decides.
    if (rc != LIBDEFLATE_SUCCESS) return failed(QStringLiteral("its data does not inflate"));
    if (libdeflate_crc32(0, buf.get(), actual) != st.crc) return failed(QStringLiteral("its data fails its CRC check"));
    buf[actual] = 0;
    *out = std::move(buf);
    *outSize = actual;
    return EntryRead::Ok;
}

// Reads a whole entry; with keep false the data is only checked (a test extraction).
// Fails on a wrong password, damaged data or a CRC mismatch; stops at once, with a reason in
// *why, when the entry declares more than it can hold or the machine can keep, or inflates
// beyond its declared size.
EntryRead readEntry(zip_t* za, zip_uint64_t idx, const char* password, bool keep, XmlBuffer* out, size_t* outSize,
                    QString* why = nullptr)
{
    if (keep && !password) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, idx, 0, &st) == 0)
            if (const std::optional<EntryRead> r = readPlainEntryAtOnce(za, idx, st, out, outSize, why)) return *r;
    }
    const AesEntry aes = password ? aesEntry(za, idx) : AesEntry();
    const zip_flags_t flags = aes.aes ? ZIP_FL_COMPRESSED : 0;
    ZipFilePtr zf(password ? zip_fopen_index_encrypted(za, idx, flags, password) : zip_fopen_index(za, idx, flags));
    if (!zf) {
        if (why) *why = QString::fromUtf8(zip_strerror(za));
        return EntryRead::Failed;
    }
    std::optional<AesEntryStream> aesStream;
    if (aes.aes) aesStream.emplace(zf.get(), aes.deflated, aes.crc);
    const auto readSome = [&](char* dst, size_t want) {
        return aesStream ? aesStream->read(dst, want) : zip_fread(zf.get(), dst, want);
    };
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(za, idx, 0, &st);
    if (QString tooLarge = beyondWhatItCosts(st); !tooLarge.isEmpty()) {
        if (why) *why = std::move(tooLarge);
        return EntryRead::TooLarge;
    }
    const bool sizeKnown = st.valid & ZIP_STAT_SIZE;
    // Without a declared size, the machine's memory is the bound.
    const zip_uint64_t limit = sizeKnown ? st.size : machineMemory();
    // The declared size is only a hint: a hostile package may lie, so the buffer grows as
    // data really arrives.
    // One byte more than announced, so the read that finds the end needs no growth.
    size_t cap = sizeKnown ? size_t(std::min<zip_uint64_t>(st.size, 256u << 20)) + 1 : 0;
    cap = std::max<size_t>(cap, 64 * 1024);
    XmlBuffer buf = allocateXmlBuffer(keep ? cap : 64 * 1024);
    size_t size = 0;
    zip_uint64_t total = 0;
    for (;;) {
        if (keep && size == cap) {
            size_t ncap = cap * 2;
            XmlBuffer nbuf = allocateXmlBuffer(ncap);
            std::memcpy(nbuf.get(), buf.get(), size);
            buf = std::move(nbuf);
            cap = ncap;
        }
        char* dst = keep ? buf.get() + size : buf.get();
        const size_t want = keep ? cap - size : 64 * 1024;
        const zip_int64_t n = readSome(dst, want);
        if (n < 0) {
            if (why)
                *why = aesStream ? QStringLiteral("its data does not inflate or fails its check")
                                 : QString::fromUtf8(zip_file_strerror(zf.get()));
            return EntryRead::Failed;
        }
        if (n == 0) break;
        total += zip_uint64_t(n);
        if (keep) size += size_t(n);
        if (total > limit) {
            if (why)
                *why = sizeKnown ? moreThanDeclared(st.size)
                                 : QStringLiteral("the package's entry is larger than this machine's memory");
            return EntryRead::TooLarge;
        }
    }
    if (keep) {
        buf[size] = 0;
        *out = std::move(buf);
        *outSize = size;
    }
    return EntryRead::Ok;
}

constexpr zip_uint32_t kDeflateLevel = 6;

zip_int64_t findEntry(zip_t* za) { return zip_name_locate(za, kEntryName, ZIP_FL_ENC_GUESS); }

// The package itself goes into a QIODevice: libzip writes it through this source, seeking
// back to complete each local header once the entry's sizes are known.
struct DeviceSink {
    QIODevice* device = nullptr;
    qint64 base = 0;  // where the package starts on the device
    qint64 end = 0;   // bytes written so far, from base
    zip_error_t error;
    QString deviceError;
    // The headers libzip wrote (each in one write), with where they start: their first bytes.
    std::vector<std::pair<qint64, QByteArray>> headers;
};

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint16 kAesMarker = 99;  // the method field of a WinZip AES entry

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}

// WinZip AES as AE-2, the way 7-Zip writes it: no CRC of the plain text, which would tell
// something about it; the authentication code vouches for the data. libzip stores the CRC, so
// it is cleared in the local and the central header once the package is written.
bool clearAesCrcs(DeviceSink& sink)
{
    const qint64 end = sink.device->pos();
    bool ok = true;
    for (const auto& [at, head] : sink.headers) {
        const quint32 sig = le32(head.constData());
        const int methodAt = sig == kLocalHeader ? 8 : 10;
        const int crcAt = sig == kLocalHeader ? 14 : 16;
        if (le16(head.constData() + methodAt) != kAesMarker) continue;
        ok = ok && sink.device->seek(sink.base + at + crcAt) && sink.device->write("\0\0\0\0", 4) == 4;
    }
    return sink.device->seek(end) && ok;
}

zip_int64_t deviceSinkCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* sink = static_cast<DeviceSink*>(userdata);
    QIODevice* dev = sink->device;
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_COMMIT_WRITE:  // the caller commits the device
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE: return 0;
    case ZIP_SOURCE_READ: return 0;  // a new package: nothing to read back
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL: return 0;
    case ZIP_SOURCE_STAT: {
        // An existing, empty file; opened with ZIP_TRUNCATE it is never read.
        if (len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = 0;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
        sink->base = dev->pos();
        sink->end = 0;
        return 0;
    case ZIP_SOURCE_WRITE: {
        const auto* bytes = static_cast<const char*>(data);
        if (len >= 30 && len <= 65536 && (le32(bytes) == kLocalHeader || (len >= 46 && le32(bytes) == kCentralHeader)))
            sink->headers.emplace_back(dev->pos() - sink->base, QByteArray(bytes, 30));
        const qint64 n = dev->write(bytes, qint64(len));
        if (n != qint64(len)) {
            sink->deviceError = WriteErrorText(*dev);
            zip_error_set(&sink->error, ZIP_ER_WRITE, 0);
            return -1;
        }
        sink->end = std::max(sink->end, dev->pos() - sink->base);
        return n;
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &sink->error);
        if (!args) return -1;
        qint64 at = 0;
        switch (args->whence) {
        case SEEK_SET: at = args->offset; break;
        case SEEK_CUR: at = dev->pos() - sink->base + args->offset; break;
        case SEEK_END: at = sink->end + args->offset; break;
        default: zip_error_set(&sink->error, ZIP_ER_INVAL, 0); return -1;
        }
        if (at < 0 || !dev->seek(sink->base + at)) {
            sink->deviceError = WriteErrorText(*dev);
            zip_error_set(&sink->error, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return dev->pos() - sink->base;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink->error, data, len);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// The document deflated ahead of libzip, which then stores the bytes as they are (and encrypts
// them when asked): the pieces are deflated on two threads into one raw deflate stream.
struct Deflated {
    std::vector<std::string> parts;
    zip_uint64_t size = 0;      // of the document
    zip_uint64_t compSize = 0;  // of parts together
    zip_uint32_t crc = 0;
    time_t mtime = 0;
    zip_error_t error;
    size_t part = 0, pos = 0;  // reading position
};

// Each piece is primed with the bytes before it (up to the 32 KB deflate looks back) and ends
// on a byte boundary without closing the stream (Z_SYNC_FLUSH), the last one with Z_FINISH, so
// the pieces join into one stream of about the size one pass at the same level gives.
bool deflatePieces(const std::vector<std::string>& pieces, int level, Deflated& out)
{
    std::vector<const std::string*> input;
    for (const std::string& p : pieces)
        if (!p.empty()) input.push_back(&p);
    static const std::string nothing;
    if (input.empty()) input.push_back(&nothing);
    out.parts.assign(input.size(), {});
    std::vector<uLong> crcs(input.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    const auto work = [&] {
        for (size_t i = next++; i < input.size() && ok; i = next++) {
            const std::string& in = *input[i];
            z_stream z{};
            if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                ok = false;
                return;
            }
            if (i > 0) {
                const std::string& before = *input[i - 1];
                const size_t n = std::min<size_t>(before.size(), 32768);
                deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(before.data() + before.size() - n), uInt(n));
            }
            std::string& o = out.parts[i];
            o.resize(deflateBound(&z, uLong(in.size())) + 16);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
            z.avail_in = uInt(in.size());
            z.next_out = reinterpret_cast<Bytef*>(o.data());
            z.avail_out = uInt(o.size());
            const bool last = i + 1 == input.size();
            const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
            if ((last && r != Z_STREAM_END) || (!last && (r != Z_OK || z.avail_in != 0 || z.avail_out == 0)))
                ok = false;
            o.resize(o.size() - z.avail_out);
            deflateEnd(&z);
            crcs[i] = crc32(0, reinterpret_cast<const Bytef*>(in.data()), uInt(in.size()));
        }
    };
    std::thread other(work);
    work();
    other.join();
    if (!ok) return false;
    uLong crc = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        crc = i == 0 ? crcs[0] : crc32_combine(crc, crcs[i], z_off_t(input[i]->size()));
        out.size += input[i]->size();
        out.compSize += out.parts[i].size();
    }
    out.crc = zip_uint32_t(crc);
    return true;
}

zip_int64_t deflatedSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* src = static_cast<Deflated*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: src->part = src->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t done = 0;
        auto* to = static_cast<char*>(data);
        while (done < len && src->part < src->parts.size()) {
            const std::string& p = src->parts[src->part];
            const size_t n = size_t(std::min<zip_uint64_t>(len - done, p.size() - src->pos));
            std::memcpy(to + done, p.data() + src->pos, n);
            done += n;
            src->pos += n;
            if (src->pos == p.size()) {
                ++src->part;
                src->pos = 0;
            }
        }
        return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = src->size;
        st->comp_size = src->compSize;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = src->crc;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = src->mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                     ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&src->error, data, len);
    case ZIP_SOURCE_FREE: return 0;  // owned by the caller
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&src->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

QString zipMessage(const zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(error)));
}

}  // namespace

bool IsFileProtected(const QString& fileName)
{
    ZipPtr za = openArchive(fileName);
    if (!za) return true;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        if (isEncrypted(za.get(), zip_uint64_t(i))) continue;
        // An entry that inflates without a password, too far or not, is not protected.
        if (readEntry(za.get(), zip_uint64_t(i), nullptr, false, nullptr, nullptr) != EntryRead::Failed) return false;
    }
    return true;
}

namespace {

// Writes a package whose single entry comes from the source makeSource gives.
IoResult writePackage(const std::function<zip_source_t*(zip_t*)>& makeSource, const std::optional<QString>& password,
                      ProtectionMethod method, QIODevice& device)
{
    DeviceSink sink;
    sink.device = &device;
    zip_error_init(&sink.error);
    struct ErrorFini {
        zip_error_t* e;
        ~ErrorFini() { zip_error_fini(e); }
    } errorFini{&sink.error};
    auto fail = [&](const QString& zipText) {
        // The device's own reason (a full disk, say) says more than libzip's category.
        if (sink.deviceError.isEmpty()) return IoResult::failure(IoResult::CannotWrite, zipText);
        return IoResult::failure(IoResult::CannotWrite, QStringLiteral("Write error: %1").arg(sink.deviceError));
    };

    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t* out = zip_source_function_create(deviceSinkCallback, &sink, &openError);
    ZipPtr za(out ? zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &openError) : nullptr);
    if (!za) {
        if (out) zip_source_free(out);
        const QString msg = zipMessage(&openError);
        zip_error_fini(&openError);
        return fail(msg);
    }
    zip_error_fini(&openError);

    zip_source_t* zs = makeSource(za.get());
    if (!zs) return fail(QString::fromUtf8(zip_strerror(za.get())));
    const zip_int64_t idx = zip_file_add(za.get(), kEntryName, zs, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(zs);
        return fail(QString::fromUtf8(zip_strerror(za.get())));
    }
    // zlib's level 6: libzip's default (9) spends a third more time for 0.7 % less size.
    zip_set_file_compression(za.get(), zip_uint64_t(idx), ZIP_CM_DEFLATE, kDeflateLevel);
    if (password) {
        const QByteArray pw = passwordBytes(*password, method);
        if (zip_file_set_encryption(za.get(), zip_uint64_t(idx), zipMethod(method), pw.constData()) != 0)
            return fail(QString::fromUtf8(zip_strerror(za.get())));
    }
    if (zip_close(za.get()) != 0) return fail(QString::fromUtf8(zip_strerror(za.get())));
    za.release();  // zip_close freed it
    if (password && method != ProtectionMethod::ZipCrypto && !clearAesCrcs(sink)) {
        sink.deviceError = WriteErrorText(device);
        return fail(QString());
    }
    return IoResult::success();
}

}  // namespace

PackageKind PackageKindOf(const QString& fileName)
{
    ZipPtr za = openArchive(fileName);
    if (!za) return PackageKind::Unreadable;
    PackageKind kind = PackageKind::Other;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) continue;
        const std::string_view name(raw);
        const QString ext = extensionOf(name);
        if (name == kEntryName) kind = PackageKind::Document;
        else if (ext.toUpper() == QLatin1String(".TMP") || ext == QLatin1String(".~QD")) kind = PackageKind::Version2;
        if (ext == QLatin1String(".~i")) kind = PackageKind::Version3;
    }
    return kind;
}

PackageRead ReadPackageEntry(const QString& fileName, const PasswordAsker& askPassword)
{
    PackageRead r;
    r.status = IoResult::CannotOpen;
    ZipPtr za = openArchive(fileName);
    EntryRead got = EntryRead::Failed;
    QString why;
    const auto read = [&](zip_uint64_t idx, const char* password, bool keep) {
        QString reason;
        const EntryRead e = readEntry(za.get(), idx, password, keep, &r.data, &r.size, &reason);
        if (keep || e == EntryRead::TooLarge) why = reason;
        return e;
    };
    // The protection test extracts every entry without a password; the entry we need is
    // kept from that same pass, so an unprotected file is inflated only once. Only a package
    // with an encrypted entry can want a password: one that is merely damaged says so.
    bool prot = true;
    bool anyEncrypted = false;
    const zip_int64_t entry = za ? findEntry(za.get()) : -1;
    if (za) {
        const zip_int64_t n = zip_get_num_entries(za.get(), 0);
        for (zip_int64_t i = 0; i < n; ++i) anyEncrypted |= isEncrypted(za.get(), zip_uint64_t(i));
        for (zip_int64_t i = 0; i < n && prot && got != EntryRead::TooLarge; ++i) {
            const auto idx = zip_uint64_t(i);
            if (isEncrypted(za.get(), idx)) continue;
            const EntryRead e = read(idx, nullptr, i == entry);
            if (e != EntryRead::Failed) prot = false;
            if (i == entry || e == EntryRead::TooLarge) got = e;
        }
        if (!prot && got == EntryRead::Failed && entry >= 0 && !isEncrypted(za.get(), zip_uint64_t(entry)) &&
            why.isEmpty())
            got = read(zip_uint64_t(entry), nullptr, true);
    }
    if (prot && !anyEncrypted && za) prot = false;
    r.wasProtected = prot;
    if (prot) {
        std::optional<QString> pw = askPassword ? askPassword() : std::nullopt;
        if (!pw) {
            r.status = IoResult::PasswordNotEntered;
            return r;
        }
        r.password = *pw;
        if (entry >= 0) {
            const zip_uint16_t em = encryptionOf(za.get(), zip_uint64_t(entry));
            const std::optional<ProtectionMethod> method = methodOf(em);
            if (method) r.method = *method;
            if (em != ZIP_EM_NONE && !zip_encryption_method_supported(em, 0)) {
                r.status = IoResult::CannotOpen;
                r.message = QStringLiteral("its encryption (method %1) is not supported here").arg(em);
                return r;
            }
            // A wrong password fails the method's own check (the AES password verifier, the
            // traditional check byte) or, past it, the authentication code or the CRC.
            for (const QByteArray& bytes : passwordCandidates(*pw, r.method)) {
                got = read(zip_uint64_t(entry), bytes.constData(), true);
                if (got != EntryRead::Failed) break;
            }
            // Behind a password, damage and a wrong password look alike.
            if (got == EntryRead::Failed) why.clear();
        }
    }
    if (got == EntryRead::TooLarge) {
        r.status = IoResult::BadDocument;
        r.message = why;
        r.data.reset();
        return r;
    }
    if (got != EntryRead::Ok) {
        r.data.reset();
        if (!r.wasProtected && za && entry >= 0 && !why.isEmpty()) {
            // A package without a password whose document does not come out is damaged.
            r.status = IoResult::BadDocument;
            r.message = QStringLiteral("its document entry cannot be read (%1)").arg(why);
            return r;
        }
        r.status = IoResult::WrongPasswordOrDamaged;
        return r;
    }
    r.status = IoResult::Ok;
    return r;
}

IoResult WritePackagePieces(const std::vector<std::string>& pieces, const std::optional<QString>& password,
                            ProtectionMethod method, QIODevice& device)
{
    Deflated deflated;
    zip_error_init(&deflated.error);
    struct ErrorFini {
        zip_error_t* e;
        ~ErrorFini() { zip_error_fini(e); }
    } errorFini{&deflated.error};
    deflated.mtime = std::time(nullptr);
    if (!deflatePieces(pieces, int(kDeflateLevel), deflated))
        return IoResult::failure(IoResult::CannotWrite, QStringLiteral("The cards could not be compressed."));
    const auto makeSource = [&deflated](zip_t* za) {
        return zip_source_function(za, deflatedSourceCallback, &deflated);
    };
    return writePackage(makeSource, password, method, device);
}

IoResult WritePackage(const XmlDocument& doc, const std::optional<QString>& password, QIODevice& device,
                      ProtectionMethod method)
{
    return WritePackagePieces(doc.saveToChunks(), password, method, device);
}

IoResult WritePackageData(const QByteArray& data, const QString& password, ProtectionMethod method, QIODevice& device)
{
    return WritePackagePieces({data.toStdString()},
                              password.isEmpty() ? std::nullopt : std::optional<QString>(password), method, device);
}

std::optional<QByteArray> ReadPackageData(const QString& fileName, const QString& password)
{
    ZipPtr za = openArchive(fileName);
    if (!za) return std::nullopt;
    const zip_int64_t entry = findEntry(za.get());
    if (entry < 0) return std::nullopt;
    const zip_uint16_t em = encryptionOf(za.get(), zip_uint64_t(entry));
    QList<QByteArray> candidates{QByteArray()};
    if (em != ZIP_EM_NONE) {
        const std::optional<ProtectionMethod> method = methodOf(em);
        if (!method) return std::nullopt;
        candidates = passwordCandidates(password, *method);
    }
    for (const QByteArray& pw : candidates) {
        XmlBuffer buf;
        size_t size = 0;
        if (readEntry(za.get(), zip_uint64_t(entry), em == ZIP_EM_NONE ? nullptr : pw.constData(), true, &buf, &size) ==
            EntryRead::Ok)
            return QByteArray(buf.get(), qsizetype(size));
    }
    return std::nullopt;
}

std::optional<ProtectionMethod> PackageProtection(const QString& fileName)
{
    ZipPtr za = openArchive(fileName);
    if (!za) return std::nullopt;
    const zip_int64_t entry = findEntry(za.get());
    if (entry < 0) return std::nullopt;
    return methodOf(encryptionOf(za.get(), zip_uint64_t(entry)));
}
}  // namespace qdx
