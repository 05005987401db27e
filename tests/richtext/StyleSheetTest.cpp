#include "core/XmlTree.h"
#include "richtext/StyleProperties.h"
#include "richtext/StyleSheet.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <functional>

using namespace qdx;

namespace {

// Every property away from its default.
TextStyle changedText()
{
    TextStyle s;
    s.name = QStringLiteral("Changed = text; [x]");
    s.standard = false;
    s.fontName = QStringLiteral("Courier New");
    s.size = 13.5;
    s.charset = 204;
    s.unicode = false;
    s.bold = s.italic = s.underline = s.strikeout = s.overline = true;
    s.vshift = -30;
    s.color = QColor(1, 2, 3);
    s.backColor = QColor(4, 5, 6);
    s.jump = true;
    s.hoverBackColor = QColor(7, 8, 9);
    s.hoverColor = QColor(10, 11, 12);
    s.jumpCursor = 5;
    s.nextStyleNo = 2;
    s.protection = ProtectDelete;
    s.charScale = 80;
    s.baseStyleNo = 1;
    s.bidiMode = 2;
    s.charSpacing = 40;
    s.htmlCode = QStringLiteral("<b>");
    s.rtfCode = QStringLiteral("\\b");
    s.scriptType = ScriptType::Superscript;
    return s;
}

ParaStyle changedPara()
{
    ParaStyle p;
    p.name = QStringLiteral("Changed para");
    p.standard = false;
    p.firstIndent = -9;
    p.leftIndent = 18;
    p.rightIndent = 4.5;
    p.spaceBefore = 6;
    p.spaceAfter = 7;
    p.alignment = ParaAlignment::Justify;
    p.nextParaNo = 1;
    p.defStyleNo = 3;
    p.lineSpacing = 150;
    p.lineSpacingType = LineSpacingType::AtLeast;
    p.backgroundColor = QColor(200, 200, 0);
    p.backgroundBOLeft = 1;
    p.backgroundBOTop = 2;
    p.backgroundBORight = 3;
    p.backgroundBOBottom = 4;
    p.borderColor = QColor(0x99, 0x33, 0);
    p.borderStyle = BorderStyle::Double;
    p.borderWidth = 2;
    p.borderInternalWidth = 3;
    p.borderBOLeft = 5;
    p.borderBOTop = 6;
    p.borderBORight = 7;
    p.borderBOBottom = 8;
    p.borderVisLeft = p.borderVisTop = p.borderVisRight = p.borderVisBottom = false;
    p.noWrap = p.readOnly = p.styleProtect = p.doNotWantReturns = p.keepLinesTogether = p.keepWithNext = true;
    p.tabs = {{36, 0, {}}, {72.5, 3, QStringLiteral(".")}};
    p.bidiMode = 1;
    return p;
}

StyleSheet richSheet()
{
    StyleSheet sheet = StyleSheet::cardDefault();
    sheet.color = QColor(0xFF, 0xFF, 0xE1);
    sheet.textStyles.append(changedText());
    sheet.paraStyles.append(changedPara());
    ListStyle l;
    l.name = QStringLiteral("Numbers");
    l.standard = false;
    ListLevel lv;
    lv.type = ListType::UpperRoman;
    lv.startFrom = 4;
    lv.suffix = QStringLiteral(")");
    lv.leftIndent = 30;
    l.levels = {ListLevel(), lv};
    sheet.listStyles.append(l);
    return sheet;
}

}  // namespace

TEST(StyleProperties, EveryListedPropertyIsReadAndWrittenByName)
{
    // A name missing from the property table reads as empty for both styles.
    const TextStyle d, c = changedText();
    for (const QString& name : sameTextPropertyNames())
        EXPECT_NE(textStyleProperty(d, name), textStyleProperty(c, name)) << name.toStdString();
    const ParaStyle pd, pc = changedPara();
    for (const QString& name : sameParaPropertyNames())
        EXPECT_NE(paraStyleProperty(pd, name), paraStyleProperty(pc, name)) << name.toStdString();

    TextStyle t;
    for (const QString& name : sameTextPropertyNames())
        EXPECT_TRUE(setTextStyleProperty(t, name, textStyleProperty(c, name))) << name.toStdString();
    t.name = c.name;
    t.standard = c.standard;
    t.scriptType = c.scriptType;  // not a listed property
    EXPECT_TRUE(identicalTextStyle(t, c));
}

TEST(StyleSheet, IniRoundTripKeepsEveryPropertyAndName)
{
    const StyleSheet sheet = richSheet();
    StyleSheet back = StyleSheet::builtinDefault();
    ASSERT_TRUE(back.fromIni(sheet.toIni()));
    EXPECT_TRUE(back == sheet);
    EXPECT_EQ(back.textStyles[1].name, QStringLiteral("Changed = text; [x]"));
}

TEST(StyleSheet, IniWithoutCountsGivesTheBuiltInSheet)
{
    StyleSheet sheet = richSheet();
    EXPECT_FALSE(sheet.fromIni({{QStringLiteral("Color"), QStringLiteral("#000000")}}));
    ASSERT_EQ(sheet.textStyles.size(), 6);
    ASSERT_EQ(sheet.paraStyles.size(), 2);
    EXPECT_TRUE(sheet.listStyles.isEmpty());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet.textStyles[i].name, QStringLiteral("Font Style"));
        EXPECT_EQ(sheet.textStyles[i].fontName, QStringLiteral("Arial"));
        EXPECT_EQ(sheet.textStyles[i].jump, i >= 4);
    }
    EXPECT_EQ(sheet.paraStyles[1].name, QStringLiteral("Paragraph Style"));
}

TEST(StyleSheet, IniKeysAreReadIgnoringCaseAndDamagedCountsFallBack)
{
    IniSection ini = richSheet().toIni();
    for (auto& kv : ini) kv.first = kv.first.toUpper();
    StyleSheet back;
    ASSERT_TRUE(back.fromIni(ini));
    EXPECT_TRUE(back == richSheet());

    StyleSheet damaged;
    EXPECT_FALSE(damaged.fromIni({{QStringLiteral("TextStyleCount"), QStringLiteral("999999999")},
                                  {QStringLiteral("ParaStyleCount"), QStringLiteral("1")}}));
    EXPECT_EQ(damaged.textStyles.size(), 6);
}

TEST(StyleSheet, XmlRoundTripUsesOnlyChildrenOfStyle)
{
    XmlDocument doc;
    XmlElement* style = doc.root()->appendChild("style");
    const StyleSheet sheet = richSheet();
    sheet.saveToXml(style);
    EXPECT_EQ(style->attributeCount(), 0);
    StyleSheet back;
    back.loadFromXml(style);
    EXPECT_TRUE(back == sheet);
}

TEST(StyleSheet, ComparisonFollowsTheIgnoreSet)
{
    const TextStyle base = StyleSheet::cardDefault().textStyles[0];
    struct Case {
        const char* what;
        std::function<void(TextStyle&)> change;
        QSet<QString> ignore;
        bool same;
    } cases[] = {
        {"name", [](TextStyle& s) { s.name = QStringLiteral("Other"); }, {}, true},
        {"font name case", [](TextStyle& s) { s.fontName = s.fontName.toUpper(); }, {}, true},
        {"size", [](TextStyle& s) { s.size = 11; }, {}, false},
        {"size ignored", [](TextStyle& s) { s.size = 11; }, {QStringLiteral("Size")}, true},
        {"unlisted script type", [](TextStyle& s) { s.scriptType = ScriptType::Subscript; }, defaultTextIgnoreSet(),
         false},
        {"charset by default", [](TextStyle& s) { s.charset = 204; }, defaultTextIgnoreSet(), true},
        {"colour by default", [](TextStyle& s) { s.color = Qt::red; }, defaultTextIgnoreSet(), false},
    };
    for (const Case& c : cases) {
        TextStyle other = base;
        c.change(other);
        EXPECT_EQ(sameTextStyle(base, other, c.ignore), c.same) << c.what;
    }
}

TEST(StyleSheet, FindOrAddReusesAnEqualStyle)
{
    StyleSheet sheet = StyleSheet::factoryTemplates();
    TextStyle heading = sheet.textStyles[1];
    heading.name = QStringLiteral("Another name");
    EXPECT_EQ(sheet.findOrAddTextStyle(heading), 1);
    heading.italic = true;
    const int added = sheet.findOrAddTextStyle(heading);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(sheet.findOrAddTextStyle(heading), added);
    EXPECT_EQ(sheet.textStyles.size(), 6);
    EXPECT_EQ(sheet.textStyles[added].name, QStringLiteral("Another name"));
    // Under an ignore set the first style equal in the rest is found.
    EXPECT_EQ(sheet.findTextStyle(heading, {QStringLiteral("Italic")}), 1);
}

TEST(StyleSheet, FactorySheets)
{
    const StyleSheet t = StyleSheet::factoryTemplates();
    ASSERT_EQ(t.textStyles.size(), 5);
    ASSERT_EQ(t.paraStyles.size(), 5);
    EXPECT_EQ(t.textStyles[0].name, QStringLiteral("Default text"));
    EXPECT_EQ(t.paraStyles[0].name, QStringLiteral("Normal text"));
    EXPECT_TRUE(t.textStyles[4].jump);
    EXPECT_EQ(t.paraStyles[1].alignment, ParaAlignment::Center);
    const StyleSheet h = StyleSheet::factoryHeader();
    EXPECT_EQ(h.textStyles[0].name, QStringLiteral("Card Header"));
    EXPECT_EQ(h.paraStyles[0].borderColor, QColor(0x99, 0x33, 0x00));
    EXPECT_FALSE(h.paraStyles[0].borderVisLeft);
    EXPECT_TRUE(h.paraStyles[0].borderVisTop);
}

TEST(StyleSheet, ColoursReadDelphiForms)
{
    EXPECT_EQ(colorFromText(QStringLiteral("clWhite")), QColor(255, 255, 255));
    EXPECT_EQ(colorFromText(QStringLiteral("$003399")), QColor(0x99, 0x33, 0x00));
    EXPECT_EQ(colorFromText(QStringLiteral("13209")), QColor(0x99, 0x33, 0x00));
    EXPECT_FALSE(colorFromText(QStringLiteral("clNone")).isValid());
    bool ok = true;
    colorFromText(QStringLiteral("purple-ish"), &ok);
    EXPECT_FALSE(ok);
}

namespace {

// The listed properties in which two styles differ, for a readable failure.
template <typename S, typename Get>
std::string differing(const S& a, const S& b, const QStringList& names, Get get)
{
    std::string out;
    for (const QString& name : names)
        if (get(a, name) != get(b, name))
            out += name.toStdString() + ": " + get(a, name).toStdString() + " != " + get(b, name).toStdString() + "; ";
    return out;
}

}  // namespace

// Pasted and imported text get their styles from Qt's formats through one conversion.
TEST(StyleFromFormat, TextStyleTakesWhatTheFormatShows)
{
    TextStyle base;
    base.name = QStringLiteral("Font Style");
    base.standard = false;
    base.fontName = QStringLiteral("Verdana");
    base.size = 12;
    base.bold = true;
    base.color = QColor(0, 0, 255);
    base.backColor = QColor(255, 255, 0);
    base.charSpacing = 40;
    base.protection = ProtectModify;
    // What every format without weight and colours gives: the rest of base stays.
    TextStyle plain = base;
    plain.bold = false;
    plain.color = QColor();
    plain.backColor = QColor();

    struct Case {
        const char* what;
        std::function<void(QTextCharFormat&)> format;
        std::function<void(TextStyle&)> expect;  // applied to plain
    };
    const Case cases[] = {
        {"empty: family and size stay, no weight, no colour", [](QTextCharFormat&) {}, [](TextStyle&) {}},
        {"families: the first",
         [](QTextCharFormat& f) {
             f.setFontFamilies(QStringList{"Courier New", "Monospace"});
         },
         [](TextStyle& s) { s.fontName = QStringLiteral("Courier New"); }},
        {"family alone", [](QTextCharFormat& f) { f.setProperty(QTextFormat::FontFamily, QStringLiteral("Times")); },
         [](TextStyle& s) { s.fontName = QStringLiteral("Times"); }},
        {"brushes without a brush style are no colour",
         [](QTextCharFormat& f) {
             f.setForeground(QBrush(Qt::NoBrush));
             f.setBackground(QBrush(Qt::NoBrush));
         },
         [](TextStyle&) {}},
        {"colours",
         [](QTextCharFormat& f) {
             f.setForeground(QColor(255, 0, 0));
             f.setBackground(QColor(0, 128, 0));
         },
         [](TextStyle& s) {
             s.color = QColor(255, 0, 0);
             s.backColor = QColor(0, 128, 0);
         }},
        {"size, weight and decorations",
         [](QTextCharFormat& f) {
             f.setFontPointSize(14.5);
             f.setFontWeight(QFont::DemiBold);
             f.setFontItalic(true);
             f.setFontUnderline(true);
             f.setFontStrikeOut(true);
             f.setFontOverline(true);
         },
         [](TextStyle& s) {
             s.size = 14.5;
             s.bold = s.italic = s.underline = s.strikeout = s.overline = true;
         }},
        {"medium is not bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Medium); }, [](TextStyle&) {}},
        {"superscript", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
         [](TextStyle& s) { s.scriptType = ScriptType::Superscript; }},
        {"subscript", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); },
         [](TextStyle& s) { s.scriptType = ScriptType::Subscript; }},
        {"a link is a jump style",
         [](QTextCharFormat& f) {
             f.setAnchor(true);
             f.setAnchorHref(QStringLiteral("https://example.org"));
         },
         [](TextStyle& s) { s.jump = true; }},
        {"a named anchor is not",
         [](QTextCharFormat& f) {
             f.setAnchor(true);
             f.setAnchorNames({QStringLiteral("here")});
         },
         [](TextStyle&) {}},
    };
    for (const Case& c : cases) {
        QTextCharFormat f;
        c.format(f);
        TextStyle want = plain;
        c.expect(want);
        const TextStyle got = TextStyle::fromFormat(f, base);
        EXPECT_TRUE(identicalTextStyle(got, want))
            << c.what << ": " << differing(got, want, sameTextPropertyNames(), textStyleProperty);
        EXPECT_EQ(got.scriptType, want.scriptType) << c.what;
    }
}

TEST(StyleFromFormat, ParaStyleTakesWhatTheFormatShows)
{
    ParaStyle base;
    base.name = QStringLiteral("Paragraph Style");
    base.standard = false;
    base.alignment = ParaAlignment::Right;
    base.leftIndent = 5;
    base.spaceAfter = 2;
    base.backgroundColor = QColor(255, 255, 0);
    base.borderStyle = BorderStyle::Double;
    base.lineSpacing = 120;
    base.keepWithNext = true;
    // What a format without alignment, margins and background gives: the rest of base stays.
    ParaStyle plain = base;
    plain.alignment = ParaAlignment::Left;
    plain.leftIndent = plain.spaceAfter = 0;
    plain.backgroundColor = QColor();

    struct Case {
        const char* what;
        std::function<void(QTextBlockFormat&)> format;
        std::function<void(ParaStyle&)> expect;  // applied to plain
    };
    const Case cases[] = {
        {"empty", [](QTextBlockFormat&) {}, [](ParaStyle&) {}},
        {"centred", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignHCenter); },
         [](ParaStyle& p) { p.alignment = ParaAlignment::Center; }},
        {"right", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); },
         [](ParaStyle& p) { p.alignment = ParaAlignment::Right; }},
        {"justified", [](QTextBlockFormat& f) { f.setAlignment(Qt::AlignJustify); },
         [](ParaStyle& p) { p.alignment = ParaAlignment::Justify; }},
        {"margins in pixels become points",
         [](QTextBlockFormat& f) {
             f.setLeftMargin(20);
             f.setRightMargin(8);
             f.setTextIndent(-12);
             f.setTopMargin(4);
             f.setBottomMargin(13);
         },
         [](ParaStyle& p) {
             p.leftIndent = 15;
             p.rightIndent = 6;
             p.firstIndent = -9;
             p.spaceBefore = 3;
             p.spaceAfter = 9.75;
         }},
        {"proportional line height",
         [](QTextBlockFormat& f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); },
         [](ParaStyle& p) {
             p.lineSpacingType = LineSpacingType::Percent;
             p.lineSpacing = 150;
         }},
        {"a fixed line height is not read",
         [](QTextBlockFormat& f) { f.setLineHeight(20, QTextBlockFormat::FixedHeight); }, [](ParaStyle&) {}},
        {"background", [](QTextBlockFormat& f) { f.setBackground(QColor(0, 0, 128)); },
         [](ParaStyle& p) { p.backgroundColor = QColor(0, 0, 128); }},
        {"a background without a brush style is none",
         [](QTextBlockFormat& f) { f.setBackground(QBrush(Qt::NoBrush)); }, [](ParaStyle&) {}},
    };
    for (const Case& c : cases) {
        QTextBlockFormat f;
        c.format(f);
        ParaStyle want = plain;
        c.expect(want);
        const ParaStyle got = ParaStyle::fromFormat(f, base);
        EXPECT_TRUE(identicalParaStyle(got, want))
            << c.what << ": " << differing(got, want, sameParaPropertyNames(), paraStyleProperty);
    }
}

TEST(StyleSheetIndex, FindsAndAddsAsTheFullSearchDoes)
{
    StyleSheet start = StyleSheet::factoryTemplates();
    // Styles equal to existing ones, repeats of new ones, and values that differ only slightly.
    QList<TextStyle> text;
    for (int i = 0; i < 60; ++i) {
        TextStyle t = start.textStyles.value(i % 3);
        t.size = 8 + i % 7;
        t.bold = i % 2;
        if (i % 11 == 0) t.charSpacing = i;
        text << t;
    }
    text << start.textStyles.value(0) << start.textStyles.value(1);
    QList<ParaStyle> para;
    for (int i = 0; i < 30; ++i) {
        ParaStyle p = start.paraStyles.value(0);
        p.leftIndent = i % 4 * 9;
        p.spaceAfter = i % 5 == 0 ? 0.5 : 0.25;
        para << p;
    }
    StyleSheet linear = start, indexed = start;
    StyleSheetIndex index(indexed);
    for (const TextStyle& t : text) EXPECT_EQ(index.findOrAddTextStyle(t), linear.findOrAddTextStyle(t));
    for (const ParaStyle& p : para) EXPECT_EQ(index.findOrAddParaStyle(p), linear.findOrAddParaStyle(p));
    // A style appended behind the index's back is found too.
    TextStyle extra = start.textStyles.value(0);
    extra.size = 77;
    indexed.textStyles.append(extra);
    linear.textStyles.append(extra);
    EXPECT_EQ(index.findOrAddTextStyle(extra), linear.findOrAddTextStyle(extra));
    EXPECT_EQ(indexed.textStyles.size(), linear.textStyles.size());
    EXPECT_EQ(indexed.paraStyles.size(), linear.paraStyles.size());
    EXPECT_TRUE(indexed == linear);
}
