/*
 * Holds an INI file as an ordered list of sections, each an ordered list of lines, and turns that
 * list back into bytes. Loading picks the encoding from the leading bytes and hands the decoded
 * text to parse; saving goes through toText and toBytes. Lookups by section name use a hash from
 * folded name to list position, so a step that shifts positions must call reindex. Lines ahead of
 * the first header sit in a section with a null name, which stays out of the hash. The typed reads
 * and writes come down to value and writeString.
 */
#include "settings/IniFile.h"

#include "core/AnsiCodePage.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QStringDecoder>

namespace qdx {

namespace {

// Settings files are a few kilobytes; anything far larger is not one.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// ASCII digits only; -1 makes ParseIniInteger reject the whole text.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Starts at from, past the mark, and drops an odd last byte: 7 bytes from offset 2 give two
// characters. Code units are copied unchecked, so a lone surrogate is kept.
QString Utf16FromBytes(const QByteArray& data, qsizetype from, bool bigEndian)
{
    QString out;
    out.reserve((data.size() - from) / 2);
    for (qsizetype i = from; i + 1 < data.size(); i += 2) {
        const auto a = uchar(data[i]), b = uchar(data[i + 1]);
        out.append(QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a)));
    }
    return out;
}

// The mark goes first, since loadFromBytes knows the encoding by it alone.
QByteArray Utf16ToBytes(const QString& text, bool bigEndian)
{
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    out.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

// Refuses names that parse would not give back: it trims the text between the brackets, and a line
// break would end the header early.
bool IsValidSectionName(QStringView name)
{
    if (name.isEmpty() || name.trimmed().size() != name.size()) return false;
    for (const QChar c : name)
        if (c == u'[' || c == u']' || c == u'\r' || c == u'\n') return false;
    return true;
}

// The pair is replaced first so that it becomes one blank, not two: "a\r\nb" gives "a b".
QString OneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The key under which SameName names are equal: each code point folded as QString::compare
// folds it (a lone surrogate stays itself).
QString FoldedName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = name[i].unicode();
        // A surrogate pair is folded as one code point; ++i steps over its low half.
        if (QChar::isHighSurrogate(c) && i + 1 < n && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            out.append(QChar(QChar::highSurrogate(f)));
            out.append(QChar(QChar::lowSurrogate(f)));
        } else {
            out.append(QChar(char16_t(f)));
        }
    }
    return out;
}

}  // namespace

// The sign comes before the prefix: "-$10" is -16, while "$-10" is no number.
std::optional<qint32> ParseIniInteger(QStringView text)
{
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    bool hex = false;
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (n - i >= 3 && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Nothing is left after the sign or prefix, as in "", "-" or "$".
    if (i == n) return std::nullopt;
    quint64 v = 0;
    for (; i < n; ++i) {
        const int d = hex ? HexDigit(s[i]) : (s[i] >= u'0' && s[i] <= u'9' ? s[i].unicode() - '0' : -1);
        if (d < 0) return std::nullopt;
        v = v * (hex ? 16 : 10) + quint64(d);
        // Checked after each digit, so v is at most 0xFFFFFFFF before the next one and the
        // multiplication cannot overflow 64 bits, however long the text.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        // Hexadecimal spells the 32 bits, so values above 0x7FFFFFFF are negative.
        const quint32 bits = quint32(v);
        // Subtracting unsigned wraps instead of overflowing: "-$FFFFFFFF" is 1.
        return negative ? qint32(0u - bits) : qint32(bits);
    }
    if (negative) {
        // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
        // Negating as unsigned avoids the overflow that the lowest value would cause as signed.
        if (v > 0x80000000ull) return std::nullopt;
        return qint32(0u - quint32(v));
    }
    if (v > 0x7FFFFFFFull) return std::nullopt;
    return qint32(v);
}

// State is reset before the disk is touched, so a failed load leaves no sections of the previous
// file. The name is kept even then, and a later save without a name goes to it.
bool IniFile::load(const QString& fileName)
{
    m_fileName = fileName;
    m_error.clear();
    m_sections.clear();
    m_index.clear();
    m_encoding = Encoding::Ansi;
    QFile f(fileName);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    if (f.size() > MaxFileSize) {
        m_error = QStringLiteral("The file is too large to be a settings file");
        return false;
    }
    // Reads one byte past the limit, because the size reported above need not match what the read
    // delivers, for instance when the file grows in between.
    const QByteArray data = f.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize) {
        m_error = QStringLiteral("The file is too large to be a settings file");
        return false;
    }
    loadFromBytes(data);
    return true;
}

// Replaces the sections and the encoding but leaves the file name and error text alone. The
// encoding found here is the one toBytes writes later.
void IniFile::loadFromBytes(const QByteArray& data)
{
    m_sections.clear();
    m_index.clear();
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        // Only the first mark is the file's: one right after it is text (QString::fromUtf8 would
        // drop it too, and the file would not read back as it was written).
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        parse(utf8(QByteArrayView(data).sliced(3)));
    } else if (data.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        parse(Utf16FromBytes(data, 2, false));
    } else if (data.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
        parse(Utf16FromBytes(data, 2, true));
    } else {
        m_encoding = Encoding::Ansi;
        parse(fromAnsi(data));
    }
}

// One pass over the text; it expects m_sections and m_index to be cleared already. current points
// into m_sections, so it is set anew whenever that list may have grown.
void IniFile::parse(const QString& text)
{
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QString line = text.mid(pos, end - pos);
        pos = end;
        // CR, LF and CR LF each end one line.
        if (pos < n && text[pos] == u'\r') ++pos;
        if (pos < n && text[pos] == u'\n') ++pos;

        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;  // blank lines are laid out anew when writing
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A section named twice is one section: its later lines join the first.
            current = &findOrAdd(name);
            continue;
        }
        // A line ahead of any header opens the nameless section. Its name stays null, which tells
        // it from "[]", whose name is empty but not null.
        if (!current) {
            m_sections.prepend(Section{});
            reindex();
            current = &m_sections.first();
        }
        // Only the first '=' splits and only the key is trimmed: "a = b=c" gives key "a" and value
        // " b=c", written back as "a= b=c".
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq >= 0 ? line.left(eq).trimmed() : QString();
        // Comments, lines without '=' and lines with nothing before it are kept whole, indentation
        // included, so toText can repeat them.
        if (trimmed.startsWith(u';') || key.isEmpty()) current->lines.append(Line{line, QString(), false});
        else current->lines.append(Line{key, line.mid(eq + 1), true});
    }
}

QString IniFile::toText() const
{
    QString out;
    bool afterSection = false;
    for (const Section& s : m_sections) {
        if (afterSection) out += QLatin1String("\r\n");  // a blank line between sections
        // The nameless section gets no blank line after it. As parse drops blank lines, repeated
        // saves do not pile them up.
        afterSection = !s.name.isNull();
        if (!s.name.isNull()) out += u'[' + s.name + QLatin1String("]\r\n");
        for (const Line& l : s.lines) {
            out += l.key;
            if (l.isEntry) out += u'=' + l.value;
            out += QLatin1String("\r\n");
        }
    }
    return out;
}

// Works on a const object, so a switch from ANSI to UTF-8 is not recorded here; save does that.
QByteArray IniFile::toBytes() const
{
    const QString text = toText();
    switch (m_encoding) {
    case Encoding::Utf8: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE: return Utf16ToBytes(text, false);
    case Encoding::Utf16BE: return Utf16ToBytes(text, true);
    case Encoding::Ansi: break;
    }
    if (fitsAnsi(text, ansiCodePage())) {
        // Text that happens to start like a byte-order mark would be read back wrongly.
        const QByteArray ansi = toAnsi(text);
        if (!ansi.startsWith("\xEF\xBB\xBF") && !ansi.startsWith("\xFF\xFE") && !ansi.startsWith("\xFE\xFF"))
            return ansi;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool IniFile::save(const QString& fileName)
{
    if (!fileName.isEmpty()) m_fileName = fileName;
    m_error.clear();
    if (m_fileName.isEmpty()) {
        m_error = QStringLiteral("No file name");
        return false;
    }
    const QByteArray bytes = toBytes();
    if (const IoResult r = WriteFileSafely(m_fileName, bytes); !r) {
        m_error = r.message;
        return false;
    }
    // ANSI output starting with this mark is never returned by toBytes, so the mark shows that it
    // fell back to UTF-8. The encoding follows only once the file has been written.
    if (m_encoding == Encoding::Ansi && bytes.startsWith("\xEF\xBB\xBF")) m_encoding = Encoding::Utf8;
    return true;
}

// A null name folds to the same key as an empty one, so it finds "[]" if present, not the nameless
// section.
const IniFile::Section* IniFile::find(const QString& section) const
{
    const auto it = m_index.constFind(FoldedName(section));
    return it == m_index.cend() ? nullptr : &m_sections[*it];
}

IniFile::Section* IniFile::find(const QString& section)
{
    return const_cast<Section*>(std::as_const(*this).find(section));
}

// Appending shifts no other section, so one insert keeps the index right. The reference holds only
// until m_sections grows or shrinks again.
IniFile::Section& IniFile::findOrAdd(const QString& section)
{
    if (Section* s = find(section)) return *s;
    // A null name would make this the nameless section: no header written, no index entry.
    m_sections.append(Section{section.isNull() ? QLatin1String("") : section, {}});
    m_index.insert(FoldedName(m_sections.last().name), m_sections.size() - 1);
    return m_sections.last();
}

// Needed after a section is prepended or removed, since the stored positions would then point at
// the wrong sections.
void IniFile::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (!m_sections[i].name.isNull()) m_index.insert(FoldedName(m_sections[i].name), i);
}

// The first of several equal keys wins: with "A=1" and "a=2", looking up "a" finds 1. Comment
// lines also keep their text in key, hence the isEntry test.
const IniFile::Line* IniFile::findKey(const Section& s, const QString& key)
{
    for (const Line& l : s.lines)
        if (l.isEntry && SameName(l.key, key)) return &l;
    return nullptr;
}

IniFile::Line* IniFile::findKey(Section& s, const QString& key)
{
    return const_cast<Line*>(findKey(std::as_const(s), key));
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section& s : m_sections)
        if (!s.name.isNull()) out << s.name;
    return out;
}

bool IniFile::sectionExists(const QString& section) const { return find(section) != nullptr; }

// The null test protects the lines before the first header: SameName takes a null and an empty
// name as equal.
void IniFile::eraseSection(const QString& section)
{
    if (m_sections.removeIf([&](const Section& s) { return !s.name.isNull() && SameName(s.name, section); }) > 0)
        reindex();
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.isEntry) out << l.key;
    return out;
}

// Unlike value, this lists repeated keys each time they occur.
IniPairs IniFile::readSection(const QString& section) const
{
    IniPairs out;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.isEntry) out.append({l.key, l.value});
    return out;
}

// Comments inside the section go too. An invalid section name changes nothing, and pairs with an
// invalid key are skipped without notice.
void IniFile::writeSection(const QString& section, const IniPairs& pairs)
{
    if (!IsValidSectionName(section)) return;
    Section& s = findOrAdd(section);
    s.lines.clear();
    for (const auto& [key, value] : pairs)
        if (IsValidKey(key)) s.lines.append(Line{key, OneLine(value), true});
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    return s && findKey(*s, key);
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    if (const Section* s = find(section))
        if (const Line* l = findKey(*s, key)) return l->value;
    return std::nullopt;
}

// Removes every entry with that key; if only the first went, a later duplicate would become the
// value read.
void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = find(section)) s->lines.removeIf([&](const Line& l) { return l.isEntry && SameName(l.key, key); });
}

// "key=" counts as present and gives an empty string, not the default.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

// Nothing is changed when false is returned. A missing section is created; an existing entry keeps
// its place and the spelling of its key.
bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (!IsValidSectionName(section) || !IsValidKey(key)) return false;
    Section& s = findOrAdd(section);
    if (Line* l = findKey(s, key)) l->value = OneLine(value);
    else s.lines.append(Line{key, OneLine(value), true});
    return true;
}

// A missing key and a value that is no number look alike to the caller.
std::optional<qint32> IniFile::readIntegerOpt(const QString& section, const QString& key) const
{
    const auto v = value(section, key);
    return v ? ParseIniInteger(*v) : std::nullopt;
}

qint32 IniFile::readInteger(const QString& section, const QString& key, qint32 def) const
{
    return readIntegerOpt(section, key).value_or(def);
}

// Writes decimal, so a value read as "$FF" goes back as "255".
bool IniFile::writeInteger(const QString& section, const QString& key, qint32 value)
{
    return writeString(section, key, QString::number(value));
}

// Words are no numbers here: "true" gives the default.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const auto v = readIntegerOpt(section, key);
    return v ? *v != 0 : def;
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// A leading '[' is refused because key "[a" with value "b]" would be written as "[a=b]" and read
// back as a section header.
bool IniFile::IsValidKey(QStringView key)
{
    if (key.isEmpty() || key.trimmed().size() != key.size()) return false;
    if (key.startsWith(u'[') || key.startsWith(u';')) return false;
    for (const QChar c : key)
        if (c == u'=' || c == u'\r' || c == u'\n') return false;
    return true;
}

}  // namespace qdx
