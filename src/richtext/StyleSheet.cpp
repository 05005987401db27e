/*
 * Turns text, paragraph and list styles into text and back, compares them and finds or adds them
 * in a sheet. Each style kind has one table of properties, a name with functions to print, read
 * and compare it, and the XML and INI formats, the comparisons, access by name and the index keys
 * all run over these tables. The enc and dec overloads convert single values; a value that dec
 * cannot read leaves the field as it was, so damaged input falls back to the defaults of a fresh
 * style. Styles keep their order through saving and loading, since they are addressed by position.
 * StyleSheetIndex spares a linear search per lookup by hashing the printed properties, and
 * compares the real values on a hit.
 */
#include "richtext/StyleSheet.h"

#include "core/XmlTree.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace qdx {

// ---------------------------------------------------------------- colours

namespace {

// The rgb values carry no alpha byte. That is harmless because the QColor constructor for a QRgb
// ignores alpha and gives an opaque colour.
struct NamedColor {
    const char* name;
    QRgb rgb;
};

// Delphi colour names that older bodies carry; system colours take their usual values.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x800000},     {"clGreen", 0x008000},         {"clOlive", 0x808000},
    {"clNavy", 0x000080},    {"clPurple", 0x800080},     {"clTeal", 0x008080},          {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0xFF0000},        {"clLime", 0x00FF00},          {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},    {"clFuchsia", 0xFF00FF},    {"clAqua", 0x00FFFF},          {"clWhite", 0xFFFFFF},
    {"clWindow", 0xFFFFFF},  {"clWindowText", 0x000000}, {"clInfoBk", 0xFFFFE1},        {"clInfoText", 0x000000},
    {"clBtnFace", 0xF0F0F0}, {"clHighlight", 0x0078D7},  {"clHighlightText", 0xFFFFFF}, {"clGrayText", 0x6D6D6D},
};

}  // namespace

// An invalid colour stands for no colour and becomes "none", which colorFromText reads back as an
// invalid colour. Alpha is not written, so a half transparent colour returns opaque.
QString colorToText(const QColor& c)
{
    if (!c.isValid()) return QStringLiteral("none");
    return c.name(QColor::HexRgb);
}

// Reads "#" notation, the names in kNamedColors and decimal or "$" hexadecimal numbers. An invalid
// colour comes back both for "none" and for unreadable text; only ok tells them apart, true for
// the first and false for the second. ok may be null.
QColor colorFromText(const QString& text, bool* ok)
{
    auto result = [ok](QColor c, bool good) {
        if (ok) *ok = good;
        return c;
    };
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("clDefault"), Qt::CaseInsensitive) == 0)
        return result(QColor(), true);
    if (t.startsWith(QLatin1Char('#'))) {
        QColor c = QColor::fromString(t);
        return result(c.isValid() ? c : QColor(), c.isValid());
    }
    for (const auto& n : kNamedColors)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return result(QColor(n.rgb), true);
    bool good = false;
    // The low byte is red here, the reverse of "#" notation: "$0000FF" is 255 and gives pure red,
    // and 13209, which is 0x3399, gives red 0x99, green 0x33 and blue 0. Negative numbers and
    // those above 0xFFFFFF are refused.
    qint64 v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&good, 16) : t.toLongLong(&good, 10);
    if (!good || v < 0 || v > 0xFFFFFF) return result(QColor(), false);
    // Delphi colours are 0x00BBGGRR.
    return result(QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)), true);
}

// ---------------------------------------------------------------- property codecs

namespace {

// The enc and dec overloads have to stand ahead of mk: for types such as int and QString, a
// template finds only the functions declared before it.
QString enc(int v) { return QString::number(v); }
// Twelve significant digits hide rounding noise, so 0.1 + 0.2 is written as 0.3. The price is that
// 10 and 10.0000000000001 print alike, which is why findOrAddIndexed compares the values again
// after a key matches.
QString enc(double v) { return QString::number(v, 'g', 12); }
QString enc(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
QString enc(const QString& v) { return v; }
QString enc(const QColor& v) { return colorToText(v); }
// Enums are stored as their numbers, so renumbering or reordering the enumerators would change the
// meaning of sheets already saved.
template <typename E>
requires std::is_enum_v<E> QString enc(E v) { return QString::number(int(v)); }
// Tab stops are written as position:align:leader and joined by semicolons. Two stops at 36 and 72
// with align 0, the second with a dot as leader, give "36:0:;72:0:.".
QString enc(const QList<TabStop>& tabs)
{
    QStringList parts;
    for (const TabStop& t : tabs)
        parts.append(enc(t.position) + QLatin1Char(':') + QString::number(t.align) + QLatin1Char(':') + t.leader);
    return parts.join(QLatin1Char(';'));
}

// Sets v only when the whole text is an integer in range; "12.5" returns false and leaves v alone.
// The other overloads keep the same rule, and the loaders depend on it to retain defaults.
bool dec(const QString& s, int& v)
{
    bool ok = false;
    int x = s.trimmed().toInt(&ok);
    if (ok) v = x;
    return ok;
}
bool dec(const QString& s, double& v)
{
    bool ok = false;
    double x = s.trimmed().toDouble(&ok);
    if (ok && std::isfinite(x)) v = x;
    return ok;
}
bool dec(const QString& s, bool& v)
{
    const QString t = s.trimmed();
    if (t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) v = true;
    else if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) v = false;
    else return false;
    return true;
}
// Text is taken as it stands, without the trimming the other overloads do, so spaces at its ends
// survive a round trip.
bool dec(const QString& s, QString& v)
{
    v = s;
    return true;
}
bool dec(const QString& s, QColor& v)
{
    bool ok = false;
    QColor c = colorFromText(s, &ok);
    if (ok) v = c;
    return ok;
}
// Goes through an int, so v is not touched when the text is no number.
template <typename E>
requires std::is_enum_v<E>
bool dec(const QString& s, E& v)
{
    int x = 0;
    if (!dec(s, x)) return false;
    v = E(x);
    return true;
}
bool dec(const QString& s, QList<TabStop>& v)
{
    // The stops are gathered in a local list, so a bad position in a later stop leaves v whole
    // instead of half replaced. Empty text succeeds and gives an empty list.
    QList<TabStop> out;
    for (const QString& part : s.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        TabStop t;
        if (f.isEmpty() || !dec(f[0], t.position)) return false;
        // A missing or unreadable align is tolerated and keeps the default of TabStop; only the
        // position is required.
        if (f.size() > 1) dec(f[1], t.align);
        // The leader is the rest of the part, since it may itself be a colon: "36:0::" splits into
        // "36", "0" and two empty pieces, and joining the last two restores ":".
        if (f.size() > 2) t.leader = f.mid(2).join(QLatin1Char(':'));
        out.append(t);
    }
    v = out;
    return true;
}

// One row of a property table. The members are plain function pointers, so a row costs no
// allocation, and set returns false when the text cannot be read.
template <typename S>
struct Prop {
    const char* name;
    QString (*get)(const S&);
    bool (*set)(S&, const QString&);
    bool (*equal)(const S&, const S&);
    bool (*isDefault)(const S&);
};

// Builds the row for one member, which is a template argument so that the lambdas capture nothing
// and can convert to function pointers. A new property needs one mk line in its table to take part
// in comparing, XML, INI and the index. The name given here is also the stored attribute and key,
// so changing it orphans saved values.
template <typename S, auto M>
Prop<S> mk(const char* name)
{
    return {name, [](const S& s) { return enc(s.*M); }, [](S& s, const QString& v) { return dec(v, s.*M); },
            [](const S& a, const S& b) { return a.*M == b.*M; },
            [](const S& s) {
                // Built once per property and shared by later calls. It is a default constructed
                // style, the same starting point the loaders use, and writeProps may leave out
                // default values only because of that.
                static const S d;
                return s.*M == d.*M;
            }};
}

using T = TextStyle;
// The table for text styles. The style's name and its standard mark are not in it, so comparisons
// over the table disregard them and the savers write them separately.
const QList<Prop<TextStyle>>& textProps()
{
    static const QList<Prop<TextStyle>> props = [] {
        // FontName has to stay the first row, because its equal function is replaced by position
        // below. Only equal is replaced: isDefault still minds case, so a font name that differs
        // from the default in case alone is written out.
        QList<Prop<TextStyle>> p{
            mk<T, &T::fontName>("FontName"),
            mk<T, &T::size>("Size"),
            mk<T, &T::charset>("Charset"),
            mk<T, &T::unicode>("Unicode"),
            mk<T, &T::bold>("Bold"),
            mk<T, &T::italic>("Italic"),
            mk<T, &T::underline>("Underline"),
            mk<T, &T::strikeout>("Strikeout"),
            mk<T, &T::overline>("Overline"),
            mk<T, &T::vshift>("VShift"),
            mk<T, &T::color>("Color"),
            mk<T, &T::backColor>("BackColor"),
            mk<T, &T::jump>("Jump"),
            mk<T, &T::hoverBackColor>("HoverBackColor"),
            mk<T, &T::hoverColor>("HoverColor"),
            mk<T, &T::jumpCursor>("JumpCursor"),
            mk<T, &T::nextStyleNo>("NextStyleNo"),
            mk<T, &T::protection>("Protection"),
            mk<T, &T::charScale>("CharScale"),
            mk<T, &T::baseStyleNo>("BaseStyleNo"),
            mk<T, &T::bidiMode>("BiDiMode"),
            mk<T, &T::charSpacing>("CharSpacing"),
            mk<T, &T::htmlCode>("HTMLCode"),
            mk<T, &T::rtfCode>("RTFCode"),
            mk<T, &T::scriptType>("ScriptType"),
        };
        // Font names compare without regard to case.
        p[0].equal = [](const T& a, const T& b) { return a.fontName.compare(b.fontName, Qt::CaseInsensitive) == 0; };
        return p;
    }();
    return props;
}

using P = ParaStyle;
// The table for paragraph styles. Its order is also the order in which toIni writes the keys.
const QList<Prop<ParaStyle>>& paraProps()
{
    static const QList<Prop<ParaStyle>> props{
        mk<P, &P::firstIndent>("FirstIndent"),
        mk<P, &P::leftIndent>("LeftIndent"),
        mk<P, &P::rightIndent>("RightIndent"),
        mk<P, &P::spaceBefore>("SpaceBefore"),
        mk<P, &P::spaceAfter>("SpaceAfter"),
        mk<P, &P::alignment>("Alignment"),
        mk<P, &P::nextParaNo>("NextParaNo"),
        mk<P, &P::defStyleNo>("DefStyleNo"),
        mk<P, &P::lineSpacing>("LineSpacing"),
        mk<P, &P::lineSpacingType>("LineSpacingType"),
        mk<P, &P::backgroundColor>("Background_Color"),
        mk<P, &P::backgroundBOLeft>("Background_BO_Left"),
        mk<P, &P::backgroundBOTop>("Background_BO_Top"),
        mk<P, &P::backgroundBORight>("Background_BO_Right"),
        mk<P, &P::backgroundBOBottom>("Background_BO_Bottom"),
        mk<P, &P::borderColor>("Border_Color"),
        mk<P, &P::borderStyle>("Border_Style"),
        mk<P, &P::borderWidth>("Border_Width"),
        mk<P, &P::borderInternalWidth>("Border_InternalWidth"),
        mk<P, &P::borderBOLeft>("Border_BO_Left"),
        mk<P, &P::borderBOTop>("Border_BO_Top"),
        mk<P, &P::borderBORight>("Border_BO_Right"),
        mk<P, &P::borderBOBottom>("Border_BO_Bottom"),
        mk<P, &P::borderVisLeft>("Border_Vis_Left"),
        mk<P, &P::borderVisTop>("Border_Vis_Top"),
        mk<P, &P::borderVisRight>("Border_Vis_Right"),
        mk<P, &P::borderVisBottom>("Border_Vis_Bottom"),
        mk<P, &P::noWrap>("NoWrap"),
        mk<P, &P::readOnly>("ReadOnly"),
        mk<P, &P::styleProtect>("StyleProtect"),
        mk<P, &P::doNotWantReturns>("DoNotWantReturns"),
        mk<P, &P::keepLinesTogether>("KeepLinesTogether"),
        mk<P, &P::keepWithNext>("KeepWithNext"),
        mk<P, &P::tabs>("Tabs"),
        mk<P, &P::bidiMode>("BiDiMode"),
    };
    return props;
}

using L = ListLevel;
// The table for one level of a list style. It serves only XML and INI; sameListStyle compares
// levels with their own operator.
const QList<Prop<ListLevel>>& levelProps()
{
    static const QList<Prop<ListLevel>> props{
        mk<L, &L::type>("ListType"),       mk<L, &L::leftIndent>("LeftIndent"), mk<L, &L::markerIndent>("MarkerIndent"),
        mk<L, &L::startFrom>("StartFrom"), mk<L, &L::bullet>("Bullet"),         mk<L, &L::suffix>("Suffix"),
        mk<L, &L::fontName>("FontName"),   mk<L, &L::prefix>("Prefix"),
    };
    return props;
}

// Which properties an ignore set leaves out, by position. The bulk style commands compare
// with one set over many cards, so the last mask is kept (one per style kind): a copy of the
// same set compares equal at once, being shared.
template <typename S>
const std::array<bool, 128>& skipMask(const QList<Prop<S>>& props, const QSet<QString>& ignore)
{
    // Thread local, so threads comparing styles at the same time need no lock. The mask is
    // returned by reference and is overwritten by the next call on this thread for the same style
    // kind with a different set, so use it at once and do not keep it.
    thread_local QSet<QString> lastIgnore;
    thread_local std::array<bool, 128> mask{};
    thread_local bool valid = false;
    if (valid && lastIgnore == ignore) return mask;
    mask.fill(false);
    // Names in the set that match no property have no effect, so one set can be passed without
    // filtering it first.
    for (const QString& name : ignore)
        for (qsizetype i = 0; i < props.size() && i < qsizetype(mask.size()); ++i)
            if (name == QLatin1String(props[i].name)) mask[size_t(i)] = true;
    lastIgnore = ignore;
    valid = true;
    return mask;
}

// Compares property by property and stops at the first difference that the mask does not skip. A
// property positioned beyond the mask's 128 places would be compared regardless of the ignore set.
template <typename S>
bool sameUnder(const QList<Prop<S>>& props, const S& a, const S& b, const QSet<QString>& ignore)
{
    const std::array<bool, 128>& skip = skipMask(props, ignore);
    for (qsizetype i = 0; i < props.size(); ++i) {
        if (i < qsizetype(skip.size()) && skip[size_t(i)]) continue;
        if (!props[i].equal(a, b)) return false;
    }
    return true;
}

// Names match exactly, case included. An unknown name gives an empty string, as does a text
// property that is empty.
template <typename S>
QString getProp(const QList<Prop<S>>& props, const S& s, const QString& name)
{
    for (const auto& p : props)
        if (name == QLatin1String(p.name)) return p.get(s);
    return {};
}

// Returns false both for an unknown name and for a value that cannot be read; the style is
// unchanged in either case.
template <typename S>
bool setProp(const QList<Prop<S>>& props, S& s, const QString& name, const QString& value)
{
    for (const auto& p : props)
        if (name == QLatin1String(p.name)) return p.set(s, value);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- from Qt formats

namespace {

// A transparent brush (HTML's "background: transparent") is no colour either, not black.
QColor brushColor(const QBrush& b)
{
    return b.style() != Qt::NoBrush && b.color().isValid() && b.color().alpha() > 0 ? b.color() : QColor();
}

}  // namespace

// Lays a Qt format over base. Font name and size come from base when the format does not give
// them, but weight, slant, lines, script, colours and the link mark are always taken from the
// format: a bold base with a plain format gives a style that is not bold.
TextStyle TextStyle::fromFormat(const QTextCharFormat& f, const TextStyle& base)
{
    TextStyle s = base;
    // The format's own family, never the application font QTextCharFormat::font() falls back to.
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? f.stringProperty(QTextFormat::FontFamily) : families.first();
    if (!family.isEmpty()) s.fontName = family;
    // A format without a point size, for example one sized in pixels, keeps the size of base.
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0) s.size = f.fontPointSize();
    // Qt weights are graded while the style has only on and off; semi-bold, 600, already counts as
    // bold.
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strikeout = f.fontStrikeOut();
    s.overline = f.fontOverline();
    s.scriptType = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? ScriptType::Superscript
                   : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? ScriptType::Subscript
                                                                              : ScriptType::Normal;
    // A format without a usable brush gives an invalid colour, meaning none, and does not fall
    // back to the colour of base.
    s.color = brushColor(f.foreground());
    s.backColor = brushColor(f.background());
    // An anchor without a target is only a name, not a link.
    s.jump = f.isAnchor() && !f.anchorHref().isEmpty();
    return s;
}

TextStyle TextStyle::fromFormat(const QTextCharFormat& f) { return fromFormat(f, TextStyle()); }

ParaStyle ParaStyle::fromFormat(const QTextBlockFormat& f) { return fromFormat(f, ParaStyle()); }

// Alignment, indents, spacing and background are replaced by the format's values even where it
// leaves them unset. Borders, tabs and the remaining fields stay as in base.
ParaStyle ParaStyle::fromFormat(const QTextBlockFormat& f, const ParaStyle& base)
{
    ParaStyle p = base;
    const Qt::Alignment a = f.alignment();
    // The flags are tested one by one because an alignment may also carry vertical bits; with none
    // of the three set the paragraph is left aligned.
    p.alignment = a & Qt::AlignHCenter   ? ParaAlignment::Center
                  : a & Qt::AlignJustify ? ParaAlignment::Justify
                  : a & Qt::AlignRight   ? ParaAlignment::Right
                                         : ParaAlignment::Left;
    // Qt margins are taken as pixels at 96 per inch and the style holds points, so a margin of 40
    // becomes 30.
    constexpr double ptPerPx = 72.0 / 96.0;
    p.leftIndent = f.leftMargin() * ptPerPx;
    p.rightIndent = f.rightMargin() * ptPerPx;
    p.firstIndent = f.textIndent() * ptPerPx;
    p.spaceBefore = f.topMargin() * ptPerPx;
    p.spaceAfter = f.bottomMargin() * ptPerPx;
    // Only proportional heights are carried over. With another type the line spacing of base
    // remains.
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight) {
        // Pasted CSS may say anything ("1e300%"); keep to the range the RTF reader allows.
        const double h = f.lineHeight();
        p.lineSpacingType = LineSpacingType::Percent;
        // The clamp has to come before the cast, since converting a double outside the range of
        // int is undefined. It does not stop NaN, hence the separate test, which gives 100 for NaN
        // and infinity; 1e300 becomes 1000.
        p.lineSpacing = std::isfinite(h) ? int(std::clamp(h, 10.0, 1000.0)) : 100;
    }
    p.backgroundColor = brushColor(f.background());
    return p;
}

// Names and the standard mark do not count here; use identicalTextStyle when they matter.
bool sameTextStyle(const TextStyle& a, const TextStyle& b, const QSet<QString>& ignore)
{
    return sameUnder(textProps(), a, b, ignore);
}
bool sameParaStyle(const ParaStyle& a, const ParaStyle& b, const QSet<QString>& ignore)
{
    return sameUnder(paraProps(), a, b, ignore);
}
bool sameListStyle(const ListStyle& a, const ListStyle& b) { return a.levels == b.levels; }
// The font name is compared a second time because sameTextStyle ignores its case. Here "arial" and
// "Arial" are different, so a change of case alone is still seen as a change.
bool identicalTextStyle(const TextStyle& a, const TextStyle& b)
{
    return a.name == b.name && a.standard == b.standard && sameTextStyle(a, b) && a.fontName == b.fontName;
}
bool identicalParaStyle(const ParaStyle& a, const ParaStyle& b)
{
    return a.name == b.name && a.standard == b.standard && sameParaStyle(a, b);
}
bool identicalListStyle(const ListStyle& a, const ListStyle& b)
{
    return a.name == b.name && a.standard == b.standard && a.levels == b.levels;
}

QString textStyleProperty(const TextStyle& s, const QString& name) { return getProp(textProps(), s, name); }
bool setTextStyleProperty(TextStyle& s, const QString& name, const QString& value)
{
    return setProp(textProps(), s, name, value);
}
QString paraStyleProperty(const ParaStyle& s, const QString& name) { return getProp(paraProps(), s, name); }
bool setParaStyleProperty(ParaStyle& s, const QString& name, const QString& value)
{
    return setProp(paraProps(), s, name, value);
}

// ---------------------------------------------------------------- sheet

int StyleSheet::findTextStyle(const TextStyle& s, const QSet<QString>& ignore) const
{
    // The first match wins, so among duplicates the lowest position is returned. Since names are
    // not compared, the style found may be named differently from s.
    for (int i = 0; i < textStyles.size(); ++i)
        if (sameTextStyle(textStyles[i], s, ignore)) return i;
    return -1;
}
int StyleSheet::findParaStyle(const ParaStyle& s, const QSet<QString>& ignore) const
{
    for (int i = 0; i < paraStyles.size(); ++i)
        if (sameParaStyle(paraStyles[i], s, ignore)) return i;
    return -1;
}
int StyleSheet::findListStyle(const ListStyle& s) const
{
    for (int i = 0; i < listStyles.size(); ++i)
        if (sameListStyle(listStyles[i], s)) return i;
    return -1;
}
// Returns the position of a matching style, or appends s and returns the new last position.
// Appending never moves existing styles, so positions already handed out stay valid. With an
// ignore set, the style returned may differ from s in the ignored properties.
int StyleSheet::findOrAddTextStyle(const TextStyle& s, const QSet<QString>& ignore)
{
    int i = findTextStyle(s, ignore);
    if (i >= 0) return i;
    textStyles.append(s);
    return int(textStyles.size() - 1);
}
int StyleSheet::findOrAddParaStyle(const ParaStyle& s, const QSet<QString>& ignore)
{
    int i = findParaStyle(s, ignore);
    if (i >= 0) return i;
    paraStyles.append(s);
    return int(paraStyles.size() - 1);
}
int StyleSheet::findOrAddListStyle(const ListStyle& s)
{
    int i = findListStyle(s);
    if (i >= 0) return i;
    listStyles.append(s);
    return int(listStyles.size() - 1);
}
// Matches the name exactly, case included, and returns the first of several styles with the same
// name, or -1.
int StyleSheet::textStyleByName(const QString& name) const
{
    for (int i = 0; i < textStyles.size(); ++i)
        if (textStyles[i].name == name) return i;
    return -1;
}
int StyleSheet::paraStyleByName(const QString& name) const
{
    for (int i = 0; i < paraStyles.size(); ++i)
        if (paraStyles[i].name == name) return i;
    return -1;
}

// Guarantees a style 0 of each kind for code that falls back to it. List styles may stay empty,
// since a body need not have lists.
void StyleSheet::ensureNotEmpty()
{
    if (textStyles.isEmpty()) textStyles.append(cardDefault().textStyles.first());
    if (paraStyles.isEmpty()) paraStyles.append(cardDefault().paraStyles.first());
}

// Compares styles by position, names included, so two sheets with the same styles in another order
// are different. The sizes are checked first because the loops index both sheets with one counter.
bool StyleSheet::operator==(const StyleSheet& o) const
{
    if (color != o.color || textStyles.size() != o.textStyles.size() || paraStyles.size() != o.paraStyles.size() ||
        listStyles.size() != o.listStyles.size())
        return false;
    for (int i = 0; i < textStyles.size(); ++i)
        if (!identicalTextStyle(textStyles[i], o.textStyles[i])) return false;
    for (int i = 0; i < paraStyles.size(); ++i)
        if (!identicalParaStyle(paraStyles[i], o.paraStyles[i])) return false;
    for (int i = 0; i < listStyles.size(); ++i)
        if (!identicalListStyle(listStyles[i], o.listStyles[i])) return false;
    return true;
}

// ---------------------------------------------------------------- XML

namespace {

// Leaving out defaults ties stored sheets to the default values of the style types: changing a
// default there also changes what saved cards without that attribute mean.
template <typename S>
void writeProps(XmlElement* e, const QList<Prop<S>>& props, const S& s)
{
    // Only what differs from the default: bodies stay small in files of many cards.
    for (const auto& p : props)
        if (!p.isDefault(s)) e->appendAttribute(p.name, p.get(s));
}

template <typename S>
void readProps(const XmlElement* e, const QList<Prop<S>>& props, S& s)
{
    // Attributes without a row in the table, such as name and standard, are passed over. The
    // result of set is not needed, as an unreadable value leaves the default in s.
    for (const XmlAttribute* a = e->firstAttribute(); a; a = a->next()) {
        for (const auto& p : props) {
            if (a->name() == p.name) {
                p.set(s, a->valueQ());
                break;
            }
        }
    }
}

template <typename S>
void readNamed(const XmlElement* e, S& s)
{
    s.name = e->attributeQ("name");
    // writeNamed writes this attribute only as "0", so everything else, its absence included,
    // reads as standard.
    s.standard = e->attribute("standard") != "0";
}

template <typename S>
void writeNamed(XmlElement* e, const S& s)
{
    e->appendAttribute("name", s.name);
    if (!s.standard) e->appendAttribute("standard", "0");
}

}  // namespace

// Replaces the children of the element, which must not be null, so saving twice does not double
// the styles. Styles are written in list order, duplicates included, to keep their positions.
void StyleSheet::saveToXml(XmlElement* style) const
{
    style->clearChildren();
    if (color != StyleSheet().color) style->appendChild("sheet")->appendAttribute("Color", colorToText(color));
    for (const TextStyle& s : textStyles) {
        XmlElement* e = style->appendChild("textstyle");
        writeNamed(e, s);
        writeProps(e, textProps(), s);
    }
    for (const ParaStyle& s : paraStyles) {
        XmlElement* e = style->appendChild("parastyle");
        writeNamed(e, s);
        writeProps(e, paraProps(), s);
    }
    for (const ListStyle& s : listStyles) {
        XmlElement* e = style->appendChild("liststyle");
        writeNamed(e, s);
        // A level gets its element even when all its properties are defaults and the element stays
        // bare; without it the deeper levels would move up by one on loading.
        for (const ListLevel& l : s.levels) writeProps(e->appendChild("level"), levelProps(), l);
    }
}

// Replaces the whole sheet. A null element gives the card default, while an element without text
// or paragraph styles gets only the missing kind filled in by ensureNotEmpty. Child elements with
// other names are ignored.
void StyleSheet::loadFromXml(const XmlElement* style)
{
    *this = StyleSheet();
    if (!style) {
        *this = cardDefault();
        return;
    }
    for (const XmlElement* e = style->firstChild(); e; e = e->nextSibling()) {
        const std::string_view n = e->name();
        // Each style starts from the defaults and is appended as it comes, without merging equal
        // ones, because that would shift the positions after it.
        if (n == "textstyle") {
            TextStyle s;
            readNamed(e, s);
            readProps(e, textProps(), s);
            textStyles.append(s);
        } else if (n == "parastyle") {
            ParaStyle s;
            readNamed(e, s);
            readProps(e, paraProps(), s);
            paraStyles.append(s);
        } else if (n == "liststyle") {
            ListStyle s;
            readNamed(e, s);
            for (const XmlElement* l = e->firstChild(); l; l = l->nextSibling()) {
                if (l->name() != "level") continue;
                ListLevel level;
                readProps(l, levelProps(), level);
                s.levels.append(level);
            }
            listStyles.append(s);
        } else if (n == "sheet") {
            color = colorFromText(e->attributeQ("Color"));
        }
    }
    ensureNotEmpty();
}

// ---------------------------------------------------------------- INI

namespace {

// Writes each property, defaults too, unlike the XML form. The prefix carries the position, as in
// "TextStyle0_FontName" or "ListStyle0_Level1_Bullet".
template <typename S>
void iniProps(IniSection& out, const QString& prefix, const QList<Prop<S>>& props, const S& s)
{
    for (const auto& p : props) out.append({prefix + QLatin1String(p.name), p.get(s)});
}

// The keys must already be in lower case, as fromIni makes them; the lookup lowers its own side,
// so the case of keys in the settings does not matter. A missing key keeps the default.
template <typename S>
void iniReadProps(const QHash<QString, QString>& keys, const QString& prefix, const QList<Prop<S>>& props, S& s)
{
    for (const auto& p : props) {
        auto it = keys.constFind((prefix + QLatin1String(p.name)).toLower());
        if (it != keys.constEnd()) p.set(s, *it);
    }
}

template <typename S>
void iniReadNamed(const QHash<QString, QString>& keys, const QString& prefix, S& s)
{
    s.name = keys.value((prefix + QLatin1String("Name")).toLower());
    s.standard = keys.value((prefix + QLatin1String("Standard")).toLower(), QStringLiteral("1")) != QLatin1String("0");
}

// Only ever sets ok to false, so one flag can gather the outcome of several counts; the caller
// sets it to true first. A count above 10000 is still returned, so check ok before using the
// number.
int iniCount(const QHash<QString, QString>& keys, const char* key, bool* ok)
{
    auto it = keys.constFind(QString::fromLatin1(key).toLower());
    if (it == keys.constEnd()) {
        *ok = false;
        return 0;
    }
    bool good = false;
    int n = it->trimmed().toInt(&good);
    // A count beyond any real sheet is damage, not data.
    if (!good || n < 0 || n > 10000) *ok = false;
    return good ? n : 0;
}

}  // namespace

// The counts come ahead of their styles and are what fromIni goes by: text and paragraph counts
// are required there, and styles numbered beyond a count are not read.
IniSection StyleSheet::toIni() const
{
    IniSection out;
    out.append({QStringLiteral("Color"), colorToText(color)});
    out.append({QStringLiteral("TextStyleCount"), QString::number(textStyles.size())});
    for (int i = 0; i < textStyles.size(); ++i) {
        const QString prefix = QStringLiteral("TextStyle%1_").arg(i);
        out.append({prefix + QLatin1String("Name"), textStyles[i].name});
        out.append({prefix + QLatin1String("Standard"), enc(textStyles[i].standard)});
        iniProps(out, prefix, textProps(), textStyles[i]);
    }
    out.append({QStringLiteral("ParaStyleCount"), QString::number(paraStyles.size())});
    for (int i = 0; i < paraStyles.size(); ++i) {
        const QString prefix = QStringLiteral("ParaStyle%1_").arg(i);
        out.append({prefix + QLatin1String("Name"), paraStyles[i].name});
        out.append({prefix + QLatin1String("Standard"), enc(paraStyles[i].standard)});
        iniProps(out, prefix, paraProps(), paraStyles[i]);
    }
    out.append({QStringLiteral("ListStyleCount"), QString::number(listStyles.size())});
    for (int i = 0; i < listStyles.size(); ++i) {
        const QString prefix = QStringLiteral("ListStyle%1_").arg(i);
        const ListStyle& s = listStyles[i];
        out.append({prefix + QLatin1String("Name"), s.name});
        out.append({prefix + QLatin1String("Standard"), enc(s.standard)});
        out.append({prefix + QLatin1String("LevelCount"), QString::number(s.levels.size())});
        for (int j = 0; j < s.levels.size(); ++j)
            iniProps(out, prefix + QStringLiteral("Level%1_").arg(j), levelProps(), s.levels[j]);
    }
    return out;
}

// Returns false and takes the built-in sheet when the text or paragraph count is missing or
// damaged. Single bad values do not fail the call, they keep their defaults. A count of 0 is valid
// and gives an empty list.
bool StyleSheet::fromIni(const IniSection& section)
{
    QHash<QString, QString> keys;
    // If a key occurs twice, also in different case, the later one replaces the earlier.
    for (const auto& kv : section) keys.insert(kv.first.toLower(), kv.second);
    bool ok = true;
    const int nText = iniCount(keys, "TextStyleCount", &ok);
    const int nPara = iniCount(keys, "ParaStyleCount", &ok);
    if (!ok) {
        *this = builtinDefault();
        return false;
    }
    // The list count has its own flag, so a section without it still loads its text and paragraph
    // styles and merely has no lists.
    bool listOk = true;
    int nList = iniCount(keys, "ListStyleCount", &listOk);
    if (!listOk) nList = 0;

    // Built aside and assigned at the end, so this sheet changes in one step.
    StyleSheet sheet;
    sheet.color = colorFromText(keys.value(QStringLiteral("color"), colorToText(sheet.color)));
    for (int i = 0; i < nText; ++i) {
        const QString prefix = QStringLiteral("TextStyle%1_").arg(i);
        TextStyle s;
        iniReadNamed(keys, prefix, s);
        iniReadProps(keys, prefix, textProps(), s);
        sheet.textStyles.append(s);
    }
    for (int i = 0; i < nPara; ++i) {
        const QString prefix = QStringLiteral("ParaStyle%1_").arg(i);
        ParaStyle s;
        iniReadNamed(keys, prefix, s);
        iniReadProps(keys, prefix, paraProps(), s);
        sheet.paraStyles.append(s);
    }
    for (int i = 0; i < nList; ++i) {
        const QString prefix = QStringLiteral("ListStyle%1_").arg(i);
        ListStyle s;
        iniReadNamed(keys, prefix, s);
        // Missing or unreadable text converts to 0 levels. At most nine are read, so a damaged
        // count cannot make the loop run long.
        const int levels = std::clamp(keys.value((prefix + QLatin1String("LevelCount")).toLower()).toInt(), 0, 9);
        for (int j = 0; j < levels; ++j) {
            ListLevel level;
            iniReadProps(keys, prefix + QStringLiteral("Level%1_").arg(j), levelProps(), level);
            s.levels.append(level);
        }
        sheet.listStyles.append(s);
    }
    *this = sheet;
    return true;
}

// ---------------------------------------------------------------- built-in sheets

StyleSheet StyleSheet::builtinDefault()
{
    // Six text styles and two paragraph styles. The text styles at positions 4 and 5 are links,
    // blue and underlined, turning red under the pointer; the four before them keep the default
    // look.
    StyleSheet sheet;
    for (int i = 0; i < 6; ++i) {
        TextStyle s;
        s.name = QStringLiteral("Font Style");
        if (i >= 4) {
            s.jump = true;
            s.underline = true;
            s.color = QColor(0, 0, 255);
            s.hoverColor = QColor(255, 0, 0);
        }
        sheet.textStyles.append(s);
    }
    for (int i = 0; i < 2; ++i) {
        ParaStyle p;
        p.name = QStringLiteral("Paragraph Style");
        sheet.paraStyles.append(p);
    }
    return sheet;
}

// The sheet of a card that has none of its own, and the source of the styles ensureNotEmpty fills
// in. It must keep one text and one paragraph style, as first() is called on both lists there.
StyleSheet StyleSheet::cardDefault()
{
    StyleSheet sheet;
    TextStyle t;
    t.name = QStringLiteral("Default");
    t.fontName = QStringLiteral("Verdana");
    t.protection = ProtectDelete;
    sheet.textStyles.append(t);
    ParaStyle p;
    p.name = QStringLiteral("Default");
    sheet.paraStyles.append(p);
    return sheet;
}

StyleSheet StyleSheet::factoryTemplates()
{
    StyleSheet sheet;
    // Appends one text and one paragraph style per call, so both lists stay equally long and the
    // two halves of a template share a position: "Heading" is at position 1 in each.
    auto add = [&sheet](const char* textName, const char* font, double size, bool bold, bool italic, bool underline,
                        QColor color, bool jump, const char* paraName, ParaAlignment align) {
        TextStyle t;
        t.name = QString::fromUtf8(textName);
        t.fontName = QString::fromUtf8(font);
        t.size = size;
        t.bold = bold;
        t.italic = italic;
        t.underline = underline;
        t.color = color;
        t.jump = jump;
        sheet.textStyles.append(t);
        ParaStyle p;
        p.name = QString::fromUtf8(paraName);
        p.alignment = align;
        sheet.paraStyles.append(p);
    };
    const QColor black(0, 0, 0);
    add("Default text", "Verdana", 10, false, false, false, black, false, "Normal text", ParaAlignment::Left);
    add("Heading", "Arial", 14, true, false, false, QColor(0, 0, 255), false, "Heading", ParaAlignment::Center);
    add("Subheading", "Arial", 10, true, false, false, QColor(0, 0, 128), false, "Subheading", ParaAlignment::Left);
    add("Keywords", "Verdana", 10, false, true, false, QColor(128, 0, 0), false, "Keywords", ParaAlignment::Left);
    add("Jump", "Verdana", 10, false, false, true, QColor(0, 128, 0), true, "Jump", ParaAlignment::Left);
    return sheet;
}

// The look of a card header: one text and one paragraph style, centred, with a double border whose
// left and right sides are hidden. Fields not set here keep the defaults of ParaStyle.
StyleSheet StyleSheet::factoryHeader()
{
    StyleSheet sheet;
    sheet.color = QColor(0xFF, 0xFF, 0xE1);  // the system info background
    TextStyle t;
    t.name = QStringLiteral("Card Header");
    t.fontName = QStringLiteral("Arial");
    t.size = 12;
    t.bold = true;
    t.color = QColor(128, 0, 0);
    sheet.textStyles.append(t);
    ParaStyle p;
    p.name = QStringLiteral("Card Header");
    p.alignment = ParaAlignment::Center;
    p.spaceBefore = 6;
    p.spaceAfter = 7;
    p.borderStyle = BorderStyle::Double;
    p.borderColor = QColor(0x99, 0x33, 0x00);  // 13209 as 0x00BBGGRR
    p.borderVisLeft = false;
    p.borderVisRight = false;
    p.borderBOTop = 4;
    p.borderBOBottom = 4;
    p.backgroundBOTop = 4;
    p.backgroundBOBottom = 4;
    p.keepLinesTogether = true;
    p.keepWithNext = true;
    sheet.paraStyles.append(p);
    return sheet;
}

// ---------------------------------------------------------------- index

namespace {

// Equal for styles that sameUnder finds the same with no ignore set (the reverse may fail
// where two values print alike; the index checks every hit).
template <typename S>
QString keyUnder(const QList<Prop<S>>& props, const S& s)
{
    QString key;
    for (const auto& p : props) {
        key += p.get(s);
        // A separator keeps neighbouring values apart: without it "1" followed by "12" and "11"
        // followed by "2" would give the same key.
        key += QChar(0x1F);
    }
    return key;
}

// Indexes the styles added since the last call, including those appended to the sheet directly.
// Positions already seen are not visited again, so while an index is in use, styles it has seen
// must not be removed, reordered or edited.
template <typename S>
void catchUp(const QList<S>& styles, QHash<QString, int>& index, qsizetype& seen, const QList<Prop<S>>& props)
{
    for (; seen < styles.size(); ++seen) index.insert(keyUnder(props, styles[seen]), int(seen));  // first wins
}

// Looks s up by its key and appends it when the key is new. The styles list has to be the one
// inside sheet that linear works on, since both ways may append to it.
template <typename S>
int findOrAddIndexed(QList<S>& styles, QHash<QString, int>& index, qsizetype& seen, const QList<Prop<S>>& props,
                     const S& s, int (StyleSheet::*linear)(const S&, const QSet<QString>&), StyleSheet& sheet)
{
    catchUp(styles, index, seen, props);
    const QString key = keyUnder(props, s);
    const auto it = index.constFind(key);
    if (it == index.constEnd()) {
        styles.append(s);
        index.insert(key, int(styles.size() - 1));
        // The new style is already in the index, so the next catchUp can start after it.
        seen = styles.size();
        return int(styles.size() - 1);
    }
    // An equal key is only a strong hint, so the values are compared before the position is
    // returned. If the full search then appends a style, seen is left behind and the next catchUp
    // indexes it.
    if (sameUnder(props, styles[*it], s, {})) return *it;
    // Two different values printed alike: the full search decides.
    return (sheet.*linear)(s, {});
}

}  // namespace

// Does the catching up ahead of the first lookup; the lookups also do it themselves, so calling
// this is optional.
void StyleSheetIndex::indexAll()
{
    catchUp(m_sheet.textStyles, m_text, m_textSeen, textProps());
    catchUp(m_sheet.paraStyles, m_para, m_paraSeen, paraProps());
}

int StyleSheetIndex::findOrAddTextStyle(const TextStyle& s)
{
    return findOrAddIndexed(m_sheet.textStyles, m_text, m_textSeen, textProps(), s, &StyleSheet::findOrAddTextStyle,
                            m_sheet);
}

int StyleSheetIndex::findOrAddParaStyle(const ParaStyle& s)
{
    return findOrAddIndexed(m_sheet.paraStyles, m_para, m_paraSeen, paraProps(), s, &StyleSheet::findOrAddParaStyle,
                            m_sheet);
}

// Covers what the style shares with a plain font. Colours, script position and the like are not
// passed on.
QFont TextStyle::toFont() const
{
    QFont f(fontName);
    // QFont refuses point sizes of zero or less, so such a style is shown at 10.
    f.setPointSizeF(size > 0 ? size : 10);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeout);
    return f;
}

// The counterpart of toFont: it overwrites the same fields and leaves the others as they were.
void TextStyle::takeFont(const QFont& f)
{
    fontName = f.family();
    // A font sized in pixels reports a point size of -1; the style then keeps its old size.
    if (f.pointSizeF() > 0) size = f.pointSizeF();
    bold = f.bold();
    italic = f.italic();
    underline = f.underline();
    strikeout = f.strikeOut();
}

}  // namespace qdx
