/*
 * Wraps one Hunspell object and converts each word on its way in and each suggestion on its way
 * out. The constructor either loads both files or leaves m_hunspell null, and spell() and
 * suggest() test that pointer before anything else. encode() and decode() go through iconv unless
 * m_encoding is empty, in which case the bytes pass as UTF-8.
 */
#include "spelling/HunspellDictionary.h"

#include <QFile>
#include <QFileInfo>

#include <hunspell.hxx>

#include <iconv.h>
#include <cerrno>

namespace qdx {

namespace {

// Hunspell names some encodings its own way.
QString IconvName(const std::string& hunspellName)
{
    QString n = QString::fromLatin1(hunspellName.c_str()).trimmed().toUpper();
    // The prefix is ten characters long, so MICROSOFT-CP1251 becomes CP1251.
    if (n.startsWith(QLatin1String("MICROSOFT-"))) n = n.mid(10);
    if (n.startsWith(QLatin1String("ISCII-DEVANAGARI"))) n = QStringLiteral("ISCII");
    if (n.isEmpty() || n == u"UTF-8" || n == u"UTF8") return QString();
    return n;
}

// Converts all of in, or fails (no replacement characters: a word that does not fit is no
// word of that dictionary).
bool Iconv(const QByteArray& to, const QByteArray& from, const QByteArray& in, QByteArray& out)
{
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == iconv_t(-1)) return false;
    // The buffer is sized once and never grown: a 5-byte word gets 28 bytes. Running out of room
    // would count as a failed conversion.
    out.resize(in.size() * 4 + 8);
    char* ip = const_cast<char*>(in.constData());
    size_t il = size_t(in.size());
    char* op = out.data();
    size_t ol = size_t(out.size());
    // il must reach 0 as well, so input that was only partly used is refused.
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
    iconv_close(cd);
    // iconv moved op past the last byte it wrote, so the difference is the real length.
    out.resize(op - out.data());
    return ok;
}

}  // namespace

HunspellDictionary::HunspellDictionary(const QString& dicPath)
{
    // Only the suffix is cut and the dot stays: de_DE.dic gives de_DE.aff.
    const QString affPath = dicPath.chopped(QFileInfo(dicPath).suffix().size()) + QStringLiteral("aff");
    if (!QFileInfo(dicPath).isReadable() || !QFileInfo(affPath).isReadable()) return;
    m_hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    m_encoding = IconvName(m_hunspell->get_dict_encoding());
}

// Defined here because unique_ptr needs the complete Hunspell type to delete it.
HunspellDictionary::~HunspellDictionary() = default;

bool HunspellDictionary::encode(const QString& word, std::string& out) const
{
    const QByteArray utf8 = word.toUtf8();
    if (m_encoding.isEmpty()) {
        out = utf8.toStdString();
        return true;
    }
    QByteArray converted;
    if (!Iconv(m_encoding.toLatin1(), "UTF-8", utf8, converted)) return false;
    out = converted.toStdString();
    return true;
}

QString HunspellDictionary::decode(const std::string& bytes) const
{
    const QByteArray in = QByteArray::fromStdString(bytes);
    if (m_encoding.isEmpty()) return QString::fromUtf8(in);
    QByteArray converted;
    return Iconv("UTF-8", m_encoding.toLatin1(), in, converted) ? QString::fromUtf8(converted) : QString();
}

bool HunspellDictionary::spell(const QString& word) const
{
    std::string w;
    return m_hunspell && encode(word, w) && m_hunspell->spell(w);
}

QStringList HunspellDictionary::suggest(const QString& word) const
{
    QStringList out;
    std::string w;
    if (!m_hunspell || !encode(word, w)) return out;
    for (const std::string& s : m_hunspell->suggest(w))
        if (const QString t = decode(s); !t.isEmpty()) out << t;
    return out;
}

}  // namespace qdx
