#include "core/XmlTree.h"
#include "richtext/StyleProperties.h"
#include "richtext/StyleSheet.h"

#include <gtest/gtest.h>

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
        {"unlisted script type", [](TextStyle& s) { s.scriptType = ScriptType::Subscript; }, defaultTextIgnoreSet(), false},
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
