#pragma once

// The style sheet of a card body: ordered lists of named text, paragraph and list styles.
// Document items refer to styles by position. A style's "standard" mark keeps it when unused
// styles are deleted.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class QTextBlockFormat;
class QTextCharFormat;

namespace qdx {

class XmlElement;

enum class ScriptType { Normal = 0, Superscript = 1, Subscript = 2 };
enum class ParaAlignment { Left = 0, Right = 1, Center = 2, Justify = 3 };
enum class LineSpacingType { Percent = 0, SpaceBetween = 1, AtLeast = 2, Exactly = 3 };
enum class BorderStyle { None = 0, Single = 1, Double = 2, Triple = 3, ThickInside = 4, ThickOutside = 5 };
enum class ListType { Bullet = 0, Decimal = 1, LowerAlpha = 2, UpperAlpha = 3, LowerRoman = 4, UpperRoman = 5 };

// Protection flags of a text style.
enum TextProtection { ProtectModify = 1, ProtectDelete = 2 };

struct TabStop {
    double position = 0;  // points from the left indent
    int align = 0;        // 0 left, 1 right, 2 centre, 3 decimal
    QString leader;
    bool operator==(const TabStop&) const = default;
};

struct TextStyle {
    QString name;
    bool standard = true;
    QString fontName = QStringLiteral("Arial");
    double size = 10;  // points
    int charset = 1;
    bool unicode = true;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool overline = false;
    int vshift = 0;  // baseline shift in percent of the font height
    QColor color = QColor(0, 0, 0);
    QColor backColor;   // invalid: none
    bool jump = false;  // hyperlink style
    QColor hoverBackColor;
    QColor hoverColor;
    int jumpCursor = 0;
    int nextStyleNo = -1;
    int protection = 0;
    int charScale = 100;  // percent
    int baseStyleNo = -1;
    int bidiMode = 0;
    int charSpacing = 0;  // twips
    QString htmlCode;
    QString rtfCode;
    ScriptType scriptType = ScriptType::Normal;

    // The style a Qt format shows (pasted or imported text), read as charFormatFor writes it:
    // the font family is the format's families (or family) and, like the size, comes from
    // base when the format leaves it to the document; a foreground or background without a
    // brush is no colour. What a format cannot show is kept from base.
    static TextStyle fromFormat(const QTextCharFormat& f, const TextStyle& base);
    static TextStyle fromFormat(const QTextCharFormat& f);  // on the default style
    // What a font dialog shows and gives back: family, size, bold, italic, underline, strikeout.
    QFont toFont() const;
    void takeFont(const QFont& f);
};

struct ParaStyle {
    QString name;
    bool standard = true;
    double firstIndent = 0;  // points
    double leftIndent = 0;
    double rightIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    ParaAlignment alignment = ParaAlignment::Left;
    int nextParaNo = -1;
    int defStyleNo = -1;
    int lineSpacing = 100;  // percent, or points for the other spacing types
    LineSpacingType lineSpacingType = LineSpacingType::Percent;
    QColor backgroundColor;  // invalid: none
    int backgroundBOLeft = 0;
    int backgroundBOTop = 0;
    int backgroundBORight = 0;
    int backgroundBOBottom = 0;
    QColor borderColor = QColor(0, 0, 0);
    BorderStyle borderStyle = BorderStyle::None;
    int borderWidth = 1;
    int borderInternalWidth = 1;
    int borderBOLeft = 0;
    int borderBOTop = 0;
    int borderBORight = 0;
    int borderBOBottom = 0;
    bool borderVisLeft = true;
    bool borderVisTop = true;
    bool borderVisRight = true;
    bool borderVisBottom = true;
    bool noWrap = false;
    bool readOnly = false;
    bool styleProtect = false;
    bool doNotWantReturns = false;
    bool keepLinesTogether = false;
    bool keepWithNext = false;
    QList<TabStop> tabs;
    int bidiMode = 0;

    // Alignment, indents and spacing (pixels at 96 dpi to points), proportional line height
    // and background (no brush: none) of a Qt block format; the rest is taken from base.
    static ParaStyle fromFormat(const QTextBlockFormat& f, const ParaStyle& base);
    static ParaStyle fromFormat(const QTextBlockFormat& f);
};

struct ListLevel {
    ListType type = ListType::Bullet;
    double leftIndent = 24;  // points
    double markerIndent = 0;
    int startFrom = 1;
    QString bullet = QStringLiteral("\u2022");
    QString suffix = QStringLiteral(".");
    QString prefix;  // before the number: the numbers of the levels above, as "2.1." shows them
    QString fontName;
    bool operator==(const ListLevel&) const = default;
};

struct ListStyle {
    QString name;
    bool standard = true;
    QList<ListLevel> levels;
};

// Comparison as the style commands use it: every property not in the ignore set is equal;
// names and standard marks are never compared; font names ignore letter case.
bool sameTextStyle(const TextStyle& a, const TextStyle& b, const QSet<QString>& ignore = {});
bool sameParaStyle(const ParaStyle& a, const ParaStyle& b, const QSet<QString>& ignore = {});
bool sameListStyle(const ListStyle& a, const ListStyle& b);
// Everything including name and standard mark.
bool identicalTextStyle(const TextStyle& a, const TextStyle& b);
bool identicalParaStyle(const ParaStyle& a, const ParaStyle& b);
bool identicalListStyle(const ListStyle& a, const ListStyle& b);

// Property access by the names of the property lists (plus the unlisted ones).
QString textStyleProperty(const TextStyle& s, const QString& name);
bool setTextStyleProperty(TextStyle& s, const QString& name, const QString& value);
QString paraStyleProperty(const ParaStyle& s, const QString& name);
bool setParaStyleProperty(ParaStyle& s, const QString& name, const QString& value);

// "#rrggbb", or "none" for no colour. Reading also takes Delphi colour names ("clWhite"),
// "$00BBGGRR" and decimal BGR numbers.
QString colorToText(const QColor& c);
QColor colorFromText(const QString& text, bool* ok = nullptr);

using IniSection = QList<QPair<QString, QString>>;

class StyleSheet {
public:
    QList<TextStyle> textStyles;
    QList<ParaStyle> paraStyles;
    QList<ListStyle> listStyles;
    QColor color = QColor(255, 255, 255);  // the sheet's background

    // First style equal under the ignore set (style 0 first, then in order), or -1.
    int findTextStyle(const TextStyle& s, const QSet<QString>& ignore = {}) const;
    int findParaStyle(const ParaStyle& s, const QSet<QString>& ignore = {}) const;
    int findListStyle(const ListStyle& s) const;
    // As find, appending a copy (with its name) when none is equal.
    int findOrAddTextStyle(const TextStyle& s, const QSet<QString>& ignore = {});
    int findOrAddParaStyle(const ParaStyle& s, const QSet<QString>& ignore = {});
    int findOrAddListStyle(const ListStyle& s);
    // Position of the first style with exactly that name, or -1.
    int textStyleByName(const QString& name) const;
    int paraStyleByName(const QString& name) const;

    // A sheet always offers style 0 of each kind to the document.
    void ensureNotEmpty();

    bool operator==(const StyleSheet& other) const;

    // Into and out of the children of a card's `style` element (attributes of `style` itself
    // are not used: the card clean-up removes them).
    void saveToXml(XmlElement* style) const;
    void loadFromXml(const XmlElement* style);

    // Into and out of an INI section as ordered key/value pairs. Reading a section without
    // the style counts gives the built-in default sheet and returns false.
    IniSection toIni() const;
    bool fromIni(const IniSection& section);

    // Six text styles "Font Style" (Arial 10, the fifth and sixth hyperlink styles), two
    // paragraph styles "Paragraph Style", no list styles.
    static StyleSheet builtinDefault();
    // A new card's sheet: text "Default" (Verdana, protected) and paragraph "Default".
    static StyleSheet cardDefault();
    // Factory content of the template and header sheets of the default settings file.
    static StyleSheet factoryTemplates();
    static StyleSheet factoryHeader();
};

// Finds or adds styles in a sheet, in constant time per style where StyleSheet's own search
// compares against every earlier style: a reader that meets thousands of distinct styles (an
// RTF file, say) would otherwise take time growing with their square. Gives the same answers
// as findOrAdd with no ignore set. The sheet's existing styles must stay as they are while
// the index is in use; styles appended to it meanwhile are picked up.
class StyleSheetIndex {
public:
    explicit StyleSheetIndex(StyleSheet& sheet) : m_sheet(sheet) {}
    // An index of sheet, whose styles start with the ones seed has indexed so far.
    StyleSheetIndex(StyleSheet& sheet, const StyleSheetIndex& seed)
        : m_sheet(sheet), m_text(seed.m_text), m_para(seed.m_para), m_textSeen(seed.m_textSeen),
          m_paraSeen(seed.m_paraSeen)
    {
    }
    int findOrAddTextStyle(const TextStyle& s);
    int findOrAddParaStyle(const ParaStyle& s);
    // Indexes the styles the sheet holds now.
    void indexAll();

private:
    StyleSheet& m_sheet;
    QHash<QString, int> m_text, m_para;  // the first style of each set of properties
    qsizetype m_textSeen = 0, m_paraSeen = 0;
};

}  // namespace qdx
