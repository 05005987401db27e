#include "core/AnsiCodePage.h"

#include <QStringDecoder>

#include <iconv.h>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qdx {

namespace {

QString g_codePage = QStringLiteral("CP1252");

QByteArray iconvName(const QString& codePage)
{
    QString n = codePage.trimmed();
    bool numeric = false;
    n.toInt(&numeric);
    if (numeric) n = QStringLiteral("CP") + n;
    // The Mac code pages by their Windows numbers; Mac Japanese is Shift-JIS, and CP932 keeps the
    // backslash of ASCII where iconv's Shift-JIS makes it a yen sign.
    if (n.compare(QLatin1String("CP10000"), Qt::CaseInsensitive) == 0) return "MACINTOSH";
    if (n.compare(QLatin1String("CP10001"), Qt::CaseInsensitive) == 0) return "CP932";
    return n.toLatin1();
}

// Opening a converter costs far more than converting a card's text, so each thread keeps the
// ones it opened (iconv_t may not be shared between threads) and resets them before each use.
class Converters {
public:
    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters()
    {
        for (const auto& [names, cd] : m_open)
            if (cd != iconv_t(-1)) iconv_close(cd);
    }
    // iconv_t(-1) when iconv does not know one of the names.
    iconv_t get(const char* to, const char* from)
    {
        auto [it, added] = m_open.try_emplace({std::string(to), std::string(from)}, iconv_t(-1));
        if (added) it->second = iconv_open(to, from);
        else if (it->second != iconv_t(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_open;
};

iconv_t converter(const char* to, const char* from)
{
    thread_local Converters converters;
    return converters.get(to, from);
}

bool available(const QByteArray& name) { return converter("UTF-8", name.constData()) != iconv_t(-1); }

// Runs iconv over the whole input; undecodable input becomes `bad` (when given) or fails.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out, const QByteArray& bad)
{
    iconv_t cd = converter(to, from);
    if (cd == iconv_t(-1)) return false;
    out.resize(in.size() * 4 + 16);
    char* ip = const_cast<char*>(in.constData());
    size_t il = size_t(in.size());
    char* op = out.data();
    size_t ol = size_t(out.size());
    bool ok = true;
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1)) continue;
        if (errno == E2BIG) {
            const qsizetype used = op - out.data();
            out.resize(out.size() * 2);
            op = out.data() + used;
            ol = size_t(out.size() - used);
            continue;
        }
        if (bad.isNull()) {
            ok = false;
            break;
        }
        // Skip one input unit (a UTF-8 sequence when converting from UTF-8).
        size_t skip = 1;
        if (std::string_view(from) == "UTF-8") {
            unsigned char c = static_cast<unsigned char>(*ip);
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (skip > il) skip = il;
        }
        ip += skip;
        il -= skip;
        if (ol < size_t(bad.size())) {
            const qsizetype used = op - out.data();
            out.resize(out.size() * 2);
            op = out.data() + used;
            ol = size_t(out.size() - used);
        }
        memcpy(op, bad.constData(), size_t(bad.size()));
        op += bad.size();
        ol -= size_t(bad.size());
    }
    // Converters that combine characters (CP1255, CP1258) hold the last one back until told
    // that the input has ended.
    while (ok && iconv(cd, nullptr, nullptr, &op, &ol) == size_t(-1) && errno == E2BIG) {
        const qsizetype used = op - out.data();
        out.resize(out.size() * 2);
        op = out.data() + used;
        ol = size_t(out.size() - used);
    }
    out.resize(op - out.data());
    return ok;
}

// The Windows code pages of one byte a character keep ASCII as it is, so text of ASCII alone
// needs no converter (most of an RTF document's text).
bool keepsAscii(const QByteArray& name)
{
    return name == "CP874" || (name.size() == 6 && name.startsWith("CP125") && name[5] >= '0' && name[5] <= '8');
}

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

QString ansiCodePage() { return g_codePage; }

void setAnsiCodePage(const QString& name)
{
    const QByteArray n = iconvName(name);
    g_codePage = available(n) ? QString::fromLatin1(n) : QStringLiteral("CP1252");
}

QString fromAnsi(const QByteArray& bytes) { return fromAnsi(bytes, g_codePage); }

QString fromAnsi(const QByteArray& bytes, const QString& codePage)
{
    QByteArray out;
    QByteArray name = iconvName(codePage);
    if (keepsAscii(name) && isAscii(bytes)) return QString::fromLatin1(bytes);
    if (!available(name)) name = "CP1252";
    if (!convert("UTF-8", name.constData(), bytes, out, QByteArray("\xEF\xBF\xBD"))) return QString::fromLatin1(bytes);
    return QString::fromUtf8(out);
}

QByteArray toAnsi(const QString& text) { return toAnsi(text, g_codePage); }

QByteArray toAnsi(const QString& text, const QString& codePage)
{
    QByteArray out;
    QByteArray name = iconvName(codePage);
    if (!available(name)) name = "CP1252";
    if (!convert(name.constData(), "UTF-8", text.toUtf8(), out, QByteArray("?"))) return text.toLatin1();
    return out;
}

bool fitsAnsi(const QString& text, const QString& codePage)
{
    QByteArray out;
    QByteArray name = iconvName(codePage);
    if (!available(name)) name = "CP1252";
    return convert(name.constData(), "UTF-8", text.toUtf8(), out, QByteArray());
}

QString codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return QStringLiteral("CP1252");
    case 77: return QStringLiteral("MACINTOSH");
    case 78: return QStringLiteral("CP932");
    case 128: return QStringLiteral("CP932");
    case 129: return QStringLiteral("CP949");
    case 134: return QStringLiteral("CP936");
    case 136: return QStringLiteral("CP950");
    case 161: return QStringLiteral("CP1253");
    case 162: return QStringLiteral("CP1254");
    case 163: return QStringLiteral("CP1258");
    case 177: return QStringLiteral("CP1255");
    case 178: return QStringLiteral("CP1256");
    case 186: return QStringLiteral("CP1257");
    case 204: return QStringLiteral("CP1251");
    case 222: return QStringLiteral("CP874");
    case 238: return QStringLiteral("CP1250");
    default: return {};
    }
}

QString DecodeText(const QByteArray& bytes)
{
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*enc);
        QString s = dec(bytes);
        if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
        return s;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString s = utf8(bytes);
    if (!utf8.hasError()) return s;
    return fromAnsi(bytes);
}

}  // namespace qdx
