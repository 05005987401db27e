#include "core/AnsiCodePage.h"

#include <iconv.h>
#include <cerrno>
#include <memory>

namespace qdx {

namespace {

QString g_codePage = QStringLiteral("CP1252");

QByteArray iconvName(const QString& codePage)
{
    QString n = codePage.trimmed();
    bool numeric = false;
    n.toInt(&numeric);
    if (numeric) n = QStringLiteral("CP") + n;
    return n.toLatin1();
}

bool available(const QByteArray& name)
{
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1)) return false;
    iconv_close(cd);
    return true;
}

// Runs iconv over the whole input; undecodable input becomes `bad` (when given) or fails.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out, const QByteArray& bad)
{
    iconv_t cd = iconv_open(to, from);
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
    iconv_close(cd);
    out.resize(op - out.data());
    return ok;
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

}  // namespace qdx
