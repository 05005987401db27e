/*
 * Reads vCard files into cards and writes cards as vCard 3.0. On reading, ReadVCards joins folded
 * physical lines into logical ones, parseProperty splits each into name, parameters and raw bytes,
 * and the properties gather in a Contact until END:VCARD, when makeCard turns them into a title, a
 * phone number and a plain text. Values stay undecoded until makeCard asks for them, because their
 * parameters say how to decode them. On writing, VCardOf escapes and folds the fields of one card
 * and WriteVCards sends the results to a device one after another. Size bounds on a property and
 * on a contact limit what a damaged file can make the reader hold.
 */
#include "exchange/VCard.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/XmlTree.h"
#include "exchange/PlainTextCard.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace qdx {

namespace {

// A property longer than this (a photo, mostly) is left out; the rest of the card still comes.
constexpr qsizetype kMaxProperty = 8 * 1024 * 1024;
// Contact data beyond this in one card is a damaged file, not a contact.
constexpr qsizetype kMaxCard = 32 * 1024 * 1024;

struct Param {
    QString name;  // upper case; a 2.1 bare value ("WORK") gets the name TYPE
    QStringList values;
};

struct Property {
    QString name;  // upper case, group prefix removed
    QList<Param> params;
    // Bytes after the colon, still encoded: decodeText needs ENCODING and CHARSET from params to
    // read them.
    QByteArray rawValue;

    // Gathers the values of every parameter with this name, since one may be repeated:
    // TEL;TYPE=HOME;TYPE=FAX gives HOME and FAX. key must be upper case, as parseProperty stores
    // the names.
    QStringList param(const char* key) const
    {
        QStringList out;
        for (const Param& p : params)
            if (p.name == QLatin1String(key)) out += p.values;
        return out;
    }
    QStringList types() const
    {
        QStringList out;
        for (const QString& t : param("TYPE")) out << t.toLower();
        return out;
    }
};

// Position of the first such character outside double quotes, or -1. The scan assumes it starts
// outside quotes, so from must not point into a quoted part.
qsizetype indexOutsideQuotes(const QByteArray& s, char what, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        else if (s[i] == what && !quoted) return i;
    }
    return -1;
}

// Always returns at least one part, an empty one for empty input, so callers may use the first
// without a check. Each new search starts just after a separator found outside quotes, as
// indexOutsideQuotes requires.
QList<QByteArray> splitOutsideQuotes(const QByteArray& s, char sep)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (qsizetype at = indexOutsideQuotes(s, sep); at >= 0; at = indexOutsideQuotes(s, sep, start)) {
        parts << s.mid(start, at - start);
        start = at + 1;
    }
    parts << s.mid(start);
    return parts;
}

// Example: item1.TEL;TYPE=WORK,voice:123 gives the name TEL, the parameter TYPE with WORK and
// voice, and the raw value 123. A line without a colon, or with nothing before it, is no property
// and gives nullopt. Quoted colons are passed over, so a parameter value may hold one.
std::optional<Property> parseProperty(const QByteArray& line)
{
    const qsizetype colon = indexOutsideQuotes(line, ':');
    if (colon <= 0) return std::nullopt;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    Property p;
    QByteArray name = head[0].trimmed();
    // Drops the group prefix, so that "item1.TEL" is found as TEL.
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) name = name.mid(dot + 1);
    p.name = QString::fromLatin1(name).toUpper();
    if (p.name.isEmpty()) return std::nullopt;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& raw = head[i];
        Param param;
        const qsizetype eq = raw.indexOf('=');
        QByteArray values;
        if (eq < 0) {
            // The 2.1 form leaves out the parameter's name: in TEL;WORK;QUOTED-PRINTABLE the first
            // bare word is a type and the second an encoding. Filed under ENCODING, it is found by
            // decodeText in the same way as the full form.
            const QByteArray bare = raw.trimmed().toUpper();
            param.name = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" ? QStringLiteral("ENCODING")
                                                                                          : QStringLiteral("TYPE");
            values = raw.trimmed();
        } else {
            param.name = QString::fromLatin1(raw.left(eq).trimmed()).toUpper();
            values = raw.mid(eq + 1);
        }
        // Split first, unquote second: a comma inside quotes does not separate values, except for
        // TYPE, which is split once more after the quotes are gone.
        for (QByteArray v : splitOutsideQuotes(values, ',')) {
            v = v.trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
            // 4.0 quotes a list of types as one value: TYPE="voice,home".
            const QList<QByteArray> parts = param.name == QLatin1String("TYPE") ? v.split(',') : QList<QByteArray>{v};
            for (const QByteArray& part : parts)
                if (!part.trimmed().isEmpty()) param.values << QString::fromUtf8(part.trimmed());
        }
        p.params << param;
    }
    p.rawValue = line.mid(colon + 1);
    return p;
}

// Turns =XX into the byte with that hexadecimal value; "=41" becomes "A". The result is still
// bytes, because one character may be spread over several escapes, such as =C3=A9 in UTF-8. Soft
// line breaks have been joined by ReadVCards before.
QByteArray decodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        // Both digits must be there: with "=4" at the end of the value the sign is copied as it
        // stands.
        if (i + 2 < in.size()) {
            const QByteArray hex = in.mid(i + 1, 2);
            bool ok = false;
            const int v = hex.toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
                continue;
            }
        }
        out += '=';  // not an escape: kept as it stands
    }
    return out;
}

// Undoes the transfer encoding first and the character set second. A known CHARSET decides alone;
// without one, or with an unknown name, the bytes are tried as UTF-8 and, if that fails, read as
// Latin-1, which has a character for every byte. Backslash escapes are still in the result and are
// left to splitValue or unescape.
QString decodeText(const Property& p)
{
    QByteArray bytes = p.rawValue;
    const QStringList encoding = p.param("ENCODING");
    if (encoding.contains(QStringLiteral("QUOTED-PRINTABLE"), Qt::CaseInsensitive))
        bytes = decodeQuotedPrintable(bytes);
    const QStringList charset = p.param("CHARSET");
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.first().toLatin1().constData());
        if (decoder.isValid()) return decoder(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Old phones write their own code page without saying so.
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

// Splits at unescaped separators (structured values), then undoes the text escapes.
QStringList splitValue(const QString& value, QChar separator)
{
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Escapes are resolved in the same pass that splits, so an escaped separator stays text:
        // "a\;b;c" at ';' gives "a;b" and "c". A lone backslash at the end is kept.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            parts.back() += n == QLatin1Char('n') || n == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : n;
        } else if (c == separator) {
            parts << QString();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The null character serves as a separator that text does not normally hold, so the value stays in
// one part; a null that does turn up is dropped by the join.
QString unescape(const QString& value) { return splitValue(value, QChar()).join(QString()); }

QString joinNonEmpty(const QStringList& parts, const QString& sep)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    return kept.join(sep);
}

// Tells whether a number may become the card's phone number. An explicit voice type wins over the
// others, so "voice,fax" passes; a number without types passes too, and so does "cell", which is
// not on the list.
bool isVoice(const Property& tel)
{
    const QStringList types = tel.types();
    if (types.contains(QStringLiteral("voice"))) return true;
    static const QStringList notVoice{QStringLiteral("fax"),       QStringLiteral("pager"), QStringLiteral("modem"),
                                      QStringLiteral("bbs"),       QStringLiteral("video"), QStringLiteral("text"),
                                      QStringLiteral("textphone"), QStringLiteral("msg")};
    return std::none_of(types.begin(), types.end(), [](const QString& t) { return notVoice.contains(t); });
}

// Lower is preferred: PREF=n of 4.0, TYPE=pref of 3.0 and 2.1, else after every preferred one.
int prefRank(const Property& p)
{
    // PREF=0 is raised to 1 and an unreadable number counts as 1. A bare PREF of 2.1 was filed
    // under TYPE by parseProperty and is found by the last line; 101 lies behind the whole range
    // of 1 to 100.
    const QStringList pref = p.param("PREF");
    if (!pref.isEmpty()) {
        bool ok = false;
        const int n = pref.first().toInt(&ok);
        return ok ? std::clamp(n, 1, 100) : 1;
    }
    return p.types().contains(QStringLiteral("pref")) ? 1 : 101;
}

QString telNumber(const Property& p)
{
    // Version 4.0 may write the number as a URI; "tel:+123" becomes "+123".
    QString v = unescape(decodeText(p)).trimmed();
    if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) v = v.mid(4);
    return v;
}

QString typeLabel(const Property& p)
{
    static const QStringList hidden{QStringLiteral("pref"), QStringLiteral("internet"), QStringLiteral("voice"),
                                    QStringLiteral("x400")};
    QStringList shown;
    // Types that tell a reader nothing are hidden, the rest goes in brackets behind the label:
    // HOME and FAX give " (home, fax)", and VOICE alone gives an empty string.
    for (const QString& t : p.types())
        if (!hidden.contains(t) && !t.startsWith(QLatin1String("x-"))) shown << t;
    return shown.isEmpty() ? QString() : QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// One physical line, read in pieces: QIODevice::readLine(max) would set aside max bytes for
// every line. A line longer than bound is read to its end and comes back as its first bytes,
// with cutOff set.
QByteArray readBoundedLine(QIODevice& device, qsizetype bound, bool& cutOff)
{
    char piece[16 * 1024];
    QByteArray line;
    for (;;) {
        // This overload of readLine keeps one byte for a terminating null, so a piece holds up to
        // 16383 bytes. A piece without a line feed at its end means that the line goes on or the
        // data is at its end.
        const qint64 n = device.readLine(piece, sizeof piece);
        if (n <= 0) break;
        if (!cutOff) {
            if (line.size() + n > bound) {
                cutOff = true;
                // The caller still needs the start of the line, to see from a leading blank
                // whether it continues the field before. The remaining pieces are read and
                // dropped, so the next call begins at a new line.
                line.truncate(16);
            } else {
                line.append(piece, qsizetype(n));
            }
        }
        if (piece[n - 1] == '\n') break;
    }
    return line;
}

struct Contact {
    QList<Property> props;
    // Sum of the logical lines' sizes, counted on for lines past kMaxCard that are not kept.
    qsizetype bytes = 0;
};

// Makes exactly one card, even for a contact without properties. The title comes from FN, else
// from N, else from the first line of the text; the best voice number becomes the phone field, the
// other readable fields become lines "Label: value", and the notes follow below them.
void makeCard(tCardFile& target, RichDocument& body, const StyleSheet& sheet, const Contact& contact,
              NotesReadResult& result)
{
    QString title;
    if (const auto fn = std::find_if(contact.props.begin(), contact.props.end(),
                                     [](const Property& p) { return p.name == QLatin1String("FN"); });
        fn != contact.props.end())
        title = unescape(decodeText(*fn)).simplified();
    const auto n = std::find_if(contact.props.begin(), contact.props.end(),
                                [](const Property& p) { return p.name == QLatin1String("N"); });
    // An FN that is missing or blank falls back to N: "Family;Given;;Dr.;" becomes "Dr. Given
    // Family". value() gives an empty string for a missing field, so a short N needs no check.
    if (title.isEmpty() && n != contact.props.end()) {
        const QStringList parts = splitValue(decodeText(*n), QLatin1Char(';'));
        // family; given; additional; prefixes; suffixes, shown in the order people write them
        title = joinNonEmpty({parts.value(3), parts.value(1), parts.value(2), parts.value(0), parts.value(4)},
                             QStringLiteral(" "));
    }

    const Property* phone = nullptr;
    // The strict comparison keeps the first of equally preferred numbers. phone points into
    // contact.props, which must not change while the pointer is in use.
    for (const Property& p : contact.props)
        if (p.name == QLatin1String("TEL") && isVoice(p) && !telNumber(p).isEmpty() &&
            (!phone || prefRank(p) < prefRank(*phone)))
            phone = &p;

    QStringList lines;
    QStringList notes;
    for (const Property& p : contact.props) {
        const QString& k = p.name;
        // Compared by address, so just the chosen entry is left out; a second TEL with the same
        // number still gets its line.
        if (&p == phone) continue;
        if (k == QLatin1String("NOTE")) {
            notes << unescape(decodeText(p));
            continue;
        }
        QString label;
        QString value;
        if (k == QLatin1String("TEL")) {
            label = QStringLiteral("Phone");
            value = telNumber(p);
        } else if (k == QLatin1String("EMAIL")) {
            label = QStringLiteral("E-mail");
        } else if (k == QLatin1String("ADR")) {
            label = QStringLiteral("Address");
            // The code goes before the region and empty parts vanish: ";;1 Main
            // St;Town;;12345;Land" becomes "1 Main St, Town, 12345, Land". Line breaks inside a
            // part turn into commas, so the address stays on one line.
            const QStringList parts = splitValue(decodeText(p), QLatin1Char(';'));
            // box; extended; street; locality; region; code; country
            value = joinNonEmpty({parts.value(0), parts.value(1), parts.value(2), parts.value(3),
                                  joinNonEmpty({parts.value(5), parts.value(4)}, QStringLiteral(" ")), parts.value(6)},
                                 QStringLiteral(", "))
                        .replace(QLatin1Char('\n'), QStringLiteral(", "));
        } else if (k == QLatin1String("ORG")) {
            label = QStringLiteral("Organisation");
            value = joinNonEmpty(splitValue(decodeText(p), QLatin1Char(';')), QStringLiteral(", "));
        } else if (k == QLatin1String("N")) {
            if (!title.isEmpty()) continue;  // the title says it
            label = QStringLiteral("Name");
        } else {
            static const QList<std::pair<const char*, const char*>> kLabels{{"TITLE", "Job title"},
                                                                            {"ROLE", "Role"},
                                                                            {"URL", "Web"},
                                                                            {"BDAY", "Birthday"},
                                                                            {"ANNIVERSARY", "Anniversary"},
                                                                            {"NICKNAME", "Nickname"},
                                                                            {"IMPP", "Chat"},
                                                                            {"GEO", "Location"},
                                                                            {"LABEL", "Address label"},
                                                                            {"CATEGORIES", "Categories"},
                                                                            {"TZ", "Time zone"},
                                                                            {"LANG", "Language"},
                                                                            {"GENDER", "Gender"},
                                                                            {"RELATED", "Related"},
                                                                            {"MEMBER", "Member"},
                                                                            {"FBURL", "Free/busy"},
                                                                            {"CALURI", "Calendar"},
                                                                            {"CALADRURI", "Calendar requests"},
                                                                            {"AGENT", "Agent"}};
            for (const auto& [key, text] : kLabels)
                if (k == QLatin1String(key)) label = QString::fromUtf8(text);
            // The rest is the program's own data (VERSION, PRODID, UID, REV, X-...) or binary
            // (PHOTO, LOGO, SOUND, KEY): nothing a person reads.
            if (label.isEmpty()) continue;
        }
        // E-mail and the kinds in kLabels have set no value of their own so far: their whole text
        // is taken, without splitting at semicolons.
        if (value.isEmpty()) value = unescape(decodeText(p)).trimmed();
        if (value.isEmpty()) continue;
        lines << label + typeLabel(p) + QStringLiteral(": ") + value;
    }
    // The chosen phone number is not among the lines, so a contact with nothing else is titled
    // "Contact". One with just a fax number has the line "Phone (fax): 123" and is titled "123".
    if (title.isEmpty()) {
        // No name at all: the first thing said about the contact names the card.
        title = lines.isEmpty() ? QStringLiteral("Contact") : lines.first().section(QStringLiteral(": "), 1);
        title = title.simplified();
    }
    QString text = lines.join(QLatin1Char('\n'));
    const QString note = notes.join(QLatin1Char('\n'));
    // A blank line sets the notes apart from the contact data; without such data the notes stand
    // alone.
    if (!note.isEmpty()) text = text.isEmpty() ? note : text + QStringLiteral("\n\n") + note;
    TCard* card = AddPlainTextCard(target, body, sheet, title, text);
    if (phone) card->setPhoneNr(telNumber(*phone));
    ++result.cards;
}

}  // namespace

// Opens the file and leaves the work to the device version, where the path serves as the name in
// messages. If the file cannot be opened, target is untouched.
NotesReadResult ReadVCards(tCardFile& target, const QString& path, const ReadProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        NotesReadResult r;
        r.status = IoResult::CannotOpen;
        r.message = QStringLiteral("file ") + path + QStringLiteral(" not found");
        return r;
    }
    return ReadVCards(target, file, path, progress);
}

// Reads from the device's current position to its end; the device must be open already. A logical
// line is not handled until the next physical line shows that it does not go on, so the last one
// is taken after the loop. Cards go into target as their END:VCARD lines are handled and stay
// there after a cancel.
NotesReadResult ReadVCards(tCardFile& target, QIODevice& device, const QString& name, const ReadProgress& progress)
{
    NotesReadResult result;
    const StyleSheet sheet = StyleSheet::factoryTemplates();
    RichDocument body;
    body.textDocument()->setUndoRedoEnabled(false);
    // A sequential device has no known size; progress then gets a total of 0.
    const qint64 total = device.isSequential() ? 0 : device.size();

    std::optional<Contact> contact;
    int nested = 0;  // vCards inside a vCard (2.1 AGENT) are passed over
    int lineNo = 0;
    bool sawCard = false;
    QByteArray logical;  // the unfolded line being gathered
    bool logicalTooLong = false;
    bool stopped = false;  // the progress callback said so

    const auto warnTooLong = [&] {
        result.warnings << QStringLiteral("%1: a field of more than %2 MB before line %3 was left out")
                               .arg(name)
                               .arg(kMaxProperty / (1024 * 1024))
                               .arg(lineNo);
    };
    // Handles one complete logical line: opens or closes a contact, or adds a property to the open
    // one. Lines outside a contact or inside a nested vCard are ignored.
    const auto takeLine = [&](const QByteArray& line) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) return;
        const QByteArray upper = trimmed.toUpper();
        if (upper == "BEGIN:VCARD") {
            // A BEGIN inside an open contact raises nested, so that the inner END lowers it again
            // and does not close the outer contact.
            if (contact) ++nested;
            else contact.emplace();
            return;
        }
        if (upper == "END:VCARD") {
            if (nested > 0) --nested;
            else if (contact) {
                makeCard(target, body, sheet, *contact, result);
                sawCard = true;
                contact.reset();
                if (progress && !progress(device.pos(), total)) stopped = true;
            }
            return;
        }
        if (!contact || nested > 0) return;
        if (std::optional<Property> p = parseProperty(line)) {
            contact->bytes += line.size();
            if (contact->bytes > kMaxCard) {
                // True just for the line that crosses the bound, since later ones start beyond it.
                // One contact therefore gives one warning, however many lines are dropped.
                if (contact->bytes - line.size() <= kMaxCard)
                    result.warnings << QStringLiteral(
                                           "%1: the contact before line %2 holds more than %3 MB; the "
                                           "rest of it was left out")
                                           .arg(name)
                                           .arg(lineNo)
                                           .arg(kMaxCard / (1024 * 1024));
                return;
            }
            contact->props << std::move(*p);
        }
    };
    // Looks at the part before the colon: a base64 value may end in '=' too, and the line after it
    // must not be glued on.
    const auto isQuotedPrintable = [](const QByteArray& line) {
        const qsizetype colon = indexOutsideQuotes(line, ':');
        return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
    };

    while (!device.atEnd()) {
        bool cutOff = false;
        QByteArray line = readBoundedLine(device, kMaxProperty, cutOff);
        ++lineNo;
        // With the mark left in place the first line would not equal BEGIN:VCARD, and the first
        // contact would be lost.
        if (lineNo == 1 && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);  // a UTF-8 byte-order mark
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        const bool continues = line.startsWith(' ') || line.startsWith('\t');
        if (cutOff) {
            // A line past the bound: the field it belongs to is left out.
            if (!continues) takeLine(logical);
            logical.clear();
            logicalTooLong = true;
            continue;
        }
        // While a field is being dropped, its folded lines are swallowed here. An indented line
        // with nothing before it has nothing to continue and starts a logical line of its own
        // below.
        if (continues && (logicalTooLong || !logical.isEmpty())) {
            // A folded line goes on the one before it (without its one blank).
            if (!logicalTooLong) logical += line.mid(1);
        } else if (!logicalTooLong && logical.endsWith('=') && isQuotedPrintable(logical)) {
            // A soft line break of quoted-printable (2.1): the value goes on unindented.
            logical.chop(1);
            logical += line;
        } else {
            if (logicalTooLong) warnTooLong();
            else takeLine(logical);
            logicalTooLong = false;
            logical = line;
        }
        // Many short folded lines can pass the bound together although none does alone. The field
        // is then dropped, and the flag makes the loop skip what still belongs to it.
        if (logical.size() > kMaxProperty) {
            logical.clear();
            logicalTooLong = true;
        }
        // Progress is also asked every 1024 physical lines, so one long contact can be cancelled.
        // A contact that is still open at that point gets no card.
        if (stopped || (progress && lineNo % 1024 == 0 && !progress(device.pos(), total))) {
            result.cancelled = true;
            return result;
        }
    }
    // The last logical line has no successor to trigger it. This is usually the final END:VCARD,
    // so without this step the last contact would look cut off.
    if (logicalTooLong) warnTooLong();
    else takeLine(logical);
    if (contact) {
        // A file cut off inside a card: what it held is still a contact.
        makeCard(target, body, sheet, *contact, result);
        result.warnings
            << QStringLiteral("%1: the last vCard has no END:VCARD line; the file may be cut off").arg(name);
        sawCard = true;
    }
    if (!sawCard) {
        result.status = IoResult::BadDocument;
        result.message = QStringLiteral("file %1 holds no vCard (no BEGIN:VCARD line)").arg(name);
    }
    if (progress) progress(total, total);
    return result;
}

namespace {

// The counterpart of splitValue: backslash, comma and semicolon get a backslash, and each kind of
// line break becomes \n. CRLF counts as one break, hence the extra step of i after a carriage
// return.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else if (c == QLatin1Char(',')) out += QStringLiteral("\\,");
        else if (c == QLatin1Char(';')) out += QStringLiteral("\\;");
        else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\n");
        else out += c;
    }
    return out;
}

// A content line folded at 75 octets, never inside a UTF-8 sequence.
void appendFolded(QByteArray& out, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    qsizetype start = 0;
    // Counted in bytes, without the CRLF. A line of 160 ASCII characters comes out as pieces of
    // 75, 74 and 11, the later two behind a blank; exactly 75 are not folded.
    qsizetype room = 75;
    while (bytes.size() - start > room) {
        // Moves back while the byte at cut is a UTF-8 continuation byte. A sequence has at most
        // four bytes, so the cut moves by three at most and every round makes progress.
        qsizetype cut = start + room;
        while (cut > start && (uchar(bytes[cut]) & 0xC0) == 0x80) --cut;
        out += bytes.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        room = 74;  // the leading blank counts
    }
    out += bytes.mid(start);
    out += "\r\n";
}

// "Family, Given" or "Given ... Family" as N's family and given names.
QString structuredName(const QString& title)
{
    // N has five fields, so each result holds four unescaped semicolons, while those inside the
    // names are escaped. "Family, Given" and "Given Family" both give "Family;Given;;;"; of
    // several words the last is the family name, and a single word is taken as the family name
    // alone. A comma in first place does not count as a separator.
    const QString t = title.simplified();
    if (const qsizetype comma = t.indexOf(QLatin1Char(',')); comma > 0)
        return escapeText(t.left(comma).trimmed()) + QLatin1Char(';') + escapeText(t.mid(comma + 1).trimmed()) +
               QStringLiteral(";;;");
    const qsizetype space = t.lastIndexOf(QLatin1Char(' '));
    if (space < 0) return escapeText(t) + QStringLiteral(";;;;");
    return escapeText(t.mid(space + 1)) + QLatin1Char(';') + escapeText(t.left(space)) + QStringLiteral(";;;");
}

}  // namespace

// Returns a complete vCard with CRLF line ends. Read back by ReadVCards, the TEL line becomes the
// phone number again and NOTE the text, while UID and REV are passed over.
QByteArray VCardOf(const TCard& card)
{
    QByteArray out;
    appendFolded(out, QStringLiteral("BEGIN:VCARD"));
    appendFolded(out, QStringLiteral("VERSION:3.0"));
    // FN and N are both required in version 3.0, so a card with a blank title still gets a name.
    const QString title = card.Title().simplified().isEmpty() ? QStringLiteral("Untitled") : card.Title().simplified();
    appendFolded(out, QStringLiteral("FN:") + escapeText(title));
    appendFolded(out, QStringLiteral("N:") + structuredName(title));
    if (!card.PhoneNr().trimmed().isEmpty())
        appendFolded(out, QStringLiteral("TEL;TYPE=VOICE:") + escapeText(card.PhoneNr().trimmed()));
    const XmlElement* doc = card.XMLtag() ? card.XMLtag()->findChild("document") : nullptr;
    const QString text = collectPlainText(doc, QStringLiteral("\n"), QStringLiteral("\t"));
    if (!text.trimmed().isEmpty()) appendFolded(out, QStringLiteral("NOTE:") + escapeText(text));
    if (!card.UID().isEmpty()) appendFolded(out, QStringLiteral("UID:") + escapeText(card.UID()));
    // A stamp that cannot be parsed leaves REV out. The time is converted to UTC first, because
    // the written Z says so.
    if (const QDateTime modified = ParseStamp(card.ModifiedAt()); modified.isValid())
        appendFolded(out, QStringLiteral("REV:") + modified.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    appendFolded(out, QStringLiteral("END:VCARD"));
    return out;
}

// Stops at the first short write; the cards before it are already in the device. An empty list
// writes nothing and succeeds. The pointers must not be null, and the device is neither opened nor
// closed here.
IoResult WriteVCards(const QList<TCard*>& cards, QIODevice& device)
{
    for (const TCard* card : cards) {
        const QByteArray bytes = VCardOf(*card);
        if (device.write(bytes) != bytes.size()) return IoResult::failure(IoResult::CannotWrite, device.errorString());
    }
    return IoResult::success();
}

}  // namespace qdx
