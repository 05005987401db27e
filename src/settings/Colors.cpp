/*
 * Converts between TColor numbers and Qt colours, and finds text colours that stand out on a
 * background. System colours are looked up in a palette on the way in, while the way back writes
 * plain red, green and blue, so a system colour does not survive a round trip. ReadableInk tests
 * its candidates with ContrastRatio, which compares the Luminance of two colours.
 */
#include "settings/Colors.h"

#include <algorithm>
#include <cmath>

namespace qdx {

namespace {

// The nearest palette role for each system colour number; -1 where the palette has none.
QPalette::ColorRole RoleOf(int n, bool* found)
{
    *found = true;
    switch (n) {
    case 1:
    case 12: return QPalette::Dark;  // desktop, application workspace
    case 2:
    case 27:
    case 13:
    case 29: return QPalette::Highlight;
    case 3:
    case 28:
    case 4:
    case 15:
    case 30: return QPalette::Button;
    case 5: return QPalette::Base;
    case 6:
    case 21: return QPalette::Shadow;
    case 7:
    case 18: return QPalette::ButtonText;
    case 8: return QPalette::Text;
    case 9:
    case 14: return QPalette::HighlightedText;
    case 10:
    case 11:
    case 22: return QPalette::Midlight;
    case 16: return QPalette::Mid;
    case 17:
    case 19: return QPalette::PlaceholderText;
    case 20: return QPalette::Light;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;
    // Numbers without a case, such as 0 or 25, clear found; the role returned with it is a filler
    // that ColorToQColor ignores.
    default: *found = false; return QPalette::Window;
    }
}

}  // namespace

QColor ColorToQColor(TColor c, const QPalette& palette)
{
    if (c == clNone || c == clDefault) return QColor();
    if (IsSystemColor(c)) {
        bool found = false;
        const QPalette::ColorRole role = RoleOf(int(quint32(c) & 0xFF), &found);
        return found ? palette.color(QPalette::Active, role) : QColor();
    }
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const quint32 v = quint32(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

double Luminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    // Undoes the sRGB curve so the weights apply to linear light; they sum to 1, giving black 0
    // and white 1.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 keeps the divisor above zero; results run from 1 for equal colours to 21 for black
    // on white, in either argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableInk(const QColor& background, const QColor& preferred)
{
    if (preferred.isValid() && ContrastRatio(background, preferred) >= kReadableContrast) return preferred;
    const QColor black(Qt::black), white(Qt::white);
    const QColor end = ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
    if (!preferred.isValid()) return end;
    // The preferred colour mixed toward black or white just enough, so a link stays a link.
    const QColor from = preferred.toRgb();
    // Moves in steps of 5%, so the first mix that passes is the closest to preferred; step 20
    // would be end itself, returned below.
    for (int step = 1; step < 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(float(from.redF() + (end.redF() - from.redF()) * t),
                                              float(from.greenF() + (end.greenF() - from.greenF()) * t),
                                              float(from.blueF() + (end.blueF() - from.blueF()) * t));
        if (ContrastRatio(background, mixed) >= kReadableContrast) return mixed;
    }
    return end;
}

TColor QColorToColor(const QColor& c)
{
    // An invalid colour has no channels to read, so clDefault also comes back as clNone.
    if (!c.isValid()) return clNone;
    const QColor rgb = c.toRgb();
    return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace qdx
