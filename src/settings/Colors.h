#pragma once

// Colours as the settings file stores them: a signed 32-bit value, 0x00BBGGRR for a plain
// colour, 0xFF0000nn for system colour nn, clNone for no colour. Kept as the raw value so
// system colours and "none" survive a round trip; converted to QColor only where drawn.

#include <QColor>
#include <QPalette>
#include <QtGlobal>

namespace qdx {

using TColor = qint32;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;

// System colour numbers, as 0xFF000000 | n.
constexpr TColor SystemColor(int n) { return TColor(0xFF000000u | quint32(n & 0xFF)); }
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

constexpr bool IsSystemColor(TColor c) { return (quint32(c) & 0xFF000000u) == 0xFF000000u; }
constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor(quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16));
}

// clNone and clDefault give an invalid QColor; system colours are looked up in the palette.
QColor ColorToQColor(TColor c, const QPalette& palette = QPalette());
// Always a plain colour (the alpha channel is dropped); an invalid QColor gives clNone.
TColor QColorToColor(const QColor& c);

// The contrast of two colours as the web's accessibility guidelines measure it: 1 (none) to 21
// (black on white). Text wants at least kReadableContrast.
double ContrastRatio(const QColor& a, const QColor& b);
inline constexpr double kReadableContrast = 4.5;
// preferred when it is readable on background, else preferred mixed toward black or white
// (whichever reads better on background) just enough to read.
QColor ReadableInk(const QColor& background, const QColor& preferred);

}  // namespace qdx
