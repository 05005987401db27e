/*
 * Checks how colours and fonts kept as plain numbers and bits are turned into Qt's types and back.
 * The colour test runs a table of stored values against a palette and then converts the other way;
 * the font test sends one stored font out and takes a different QFont in. The two tests share
 * nothing.
 */
#include "settings/Colors.h"
#include "settings/tFont.h"

#include <gtest/gtest.h>

using namespace qdx;

TEST(Colors, StoredValuesBecomeScreenColours)
{
    // Each role gets its own unusual colour, so a result shows which role was read.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(7, 8, 9));
    struct Case {
        TColor stored;
        QColor expected;
    };
    // In 0x00112233 the lowest byte, 0x33, is red and 0x11 is blue. -16777192 is 0xFF000018, whose
    // low byte 0x18 is the 24 named beside it.
    const Case cases[] = {
        {128, QColor(128, 0, 0)},      // maroon: the low byte is red
        {65535, QColor(255, 255, 0)},  // yellow
        {0x00112233, QColor(0x33, 0x22, 0x11)},
        {-16777192, QColor(1, 2, 3)},  // system colour 24, the info background
        {clWindow, QColor(4, 5, 6)},
        {clWindowText, QColor(7, 8, 9)},
        {clNone, QColor()},
        {clDefault, QColor()},
        {SystemColor(99), QColor()},  // no such system colour
    };
    for (const Case& c : cases) EXPECT_EQ(ColorToQColor(c.stored, palette), c.expected) << c.stored;

    EXPECT_EQ(QColorToColor(QColor(0x33, 0x22, 0x11)), 0x00112233);
    EXPECT_EQ(QColorToColor(QColor(0, 0, 128, 10)), 0x800000);  // alpha is not stored
    EXPECT_EQ(QColorToColor(QColor()), clNone);
}

TEST(Fonts, StyleBitsAndSizeMapOntoQFont)
{
    const tFont stored{"Courier", 204, clMaroon, 11, tFont::fsBold | tFont::fsStrikeOut};
    const QFont q = stored.toQFont();
    EXPECT_EQ(q.family(), "Courier");
    EXPECT_EQ(q.pointSize(), 11);
    EXPECT_TRUE(q.bold());
    EXPECT_FALSE(q.italic());
    EXPECT_FALSE(q.underline());
    EXPECT_TRUE(q.strikeOut());

    tFont back = stored;
    QFont other("Serif");
    other.setPixelSize(15);
    other.setItalic(true);
    other.setUnderline(true);
    // Style is replaced, not merged: the bold and strikeout bits copied from stored are gone
    // afterwards.
    back.setFromQFont(other);
    EXPECT_EQ(back.Name, "Serif");
    EXPECT_EQ(back.Size, -15);  // a height in pixels is kept as a negative size
    EXPECT_EQ(back.Style, tFont::fsItalic | tFont::fsUnderline);
    // QFont has neither, so they stay.
    EXPECT_EQ(back.CharSet, 204);
    EXPECT_EQ(back.Color, clMaroon);
    EXPECT_EQ(back.toQFont().pixelSize(), 15);
}
