/*
 * Checks the conversions between stored colour and font values and the Qt types, and the choice of
 * a text colour that can be read on a given background. Stored colours are integers that hold
 * either red, green and blue or a reference to a system colour, which is looked up in a palette.
 * Fonts are converted in both directions, including the attributes that QFont cannot hold.
 */
#include "settings/Colors.h"
#include "settings/tFont.h"

#include <gtest/gtest.h>

using namespace qdx;

TEST(Colors, StoredValuesBecomeScreenColours)
{
    // Three distinct colours that no default palette is likely to hold, so a lookup of the wrong
    // role shows up as a wrong value.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(7, 8, 9));
    struct Case {
        TColor stored;
        QColor expected;
    };
    // The bytes run blue, green, red from high to low: 0x112233 has red 0x33, green 0x22 and blue
    // 0x11. A top byte of FF marks a system colour, so -16777192, which is 0xFF000018, is number
    // 24.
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
    // An invalid QColor stands for "no colour" in both directions. clDefault also turns into an
    // invalid QColor, so it does not survive a round trip.
    EXPECT_EQ(QColorToColor(QColor()), clNone);
}

TEST(Colors, ContrastAndReadableInk)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21. The order of the
    // arguments must not matter.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);  // the guidelines' own example
    EXPECT_NEAR(ContrastRatio(Qt::red, Qt::red), 1.0, 1e-9);

    struct Case {
        const char* what;
        QColor background, preferred;
        bool keepsPreferred;
    };
    const Case cases[] = {
        {"readable ink stays", Qt::white, QColor(0, 0, 255), true},
        {"white text on white paper", Qt::white, QColor(Qt::white), false},
        {"a dark scheme's link on its window", QColor(0x30, 0x2f, 0x2e), QColor(0x09, 0x86, 0xd3), false},
        {"red on a dark window", QColor(0x30, 0x2f, 0x2e), QColor(Qt::red), false},
        {"no preferred colour", QColor(0x22, 0x20, 0x20), QColor(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor ink = ReadableInk(c.background, c.preferred);
        EXPECT_GE(ContrastRatio(ink, c.background), kReadableContrast);
        // A preferred colour must come back unchanged if it is readable, and must be replaced if
        // it is not.
        EXPECT_EQ(ink == c.preferred, c.keepsPreferred);
    }
    // A link mixed toward white stays blue rather than becoming white.
    const QColor link = ReadableInk(QColor(0x30, 0x2f, 0x2e), QColor(0x09, 0x86, 0xd3));
    // White and greys have equal red and blue, so this fails if the hue is lost.
    EXPECT_GT(link.blue(), link.red());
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

    // Starts from the stored font so that its bold and strikeout bits have to be cleared, not
    // merged with the new ones, and so that character set and colour have something to keep.
    tFont back = stored;
    QFont other("Serif");
    other.setPixelSize(15);
    other.setItalic(true);
    other.setUnderline(true);
    back.setFromQFont(other);
    EXPECT_EQ(back.Name, "Serif");
    EXPECT_EQ(back.Size, -15);  // a height in pixels is kept as a negative size
    EXPECT_EQ(back.Style, tFont::fsItalic | tFont::fsUnderline);
    // QFont has neither, so they stay.
    EXPECT_EQ(back.CharSet, 204);
    EXPECT_EQ(back.Color, clMaroon);
    // The negative size turns back into a height in pixels, not points.
    EXPECT_EQ(back.toQFont().pixelSize(), 15);
}
