/*
 * Converts between the stored 32-bit colour values and QColor. ColorToQColor filters out the two
 * no-colour values, sends system colours through RoleOf to the palette's active group and unpacks
 * the rest as bytes. QColorToColor yields plain values or clNone, so a system colour does not
 * survive a round trip through QColor.
 */
#include "settings/Colors.h"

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
    // Window is a real role, so callers must test found: unlisted numbers such as 0 or 25 end
    // here.
    default: *found = false; return QPalette::Window;
    }
}

}  // namespace

QColor ColorToQColor(TColor c, const QPalette& palette)
{
    // Without this test clNone (0x1FFFFFFF) would unpack below as white.
    if (c == clNone || c == clDefault) return QColor();
    if (IsSystemColor(c)) {
        bool found = false;
        const QPalette::ColorRole role = RoleOf(int(quint32(c) & 0xFF), &found);
        return found ? palette.color(QPalette::Active, role) : QColor();
    }
    const quint32 v = quint32(c);
    // Red is the low byte: 0x000080 gives red 128.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& c)
{
    if (!c.isValid()) return clNone;
    const QColor rgb = c.toRgb();
    return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace qdx
