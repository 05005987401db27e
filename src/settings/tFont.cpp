/*
 * Converts the settings file's font record to and from QFont, with the sign of Size telling points
 * from pixels.
 */
#include "settings/tFont.h"

#include <QGuiApplication>

namespace qdx {

tFont tFont::Default()
{
    tFont f;
    // Without a GUI application there is no platform font to ask for.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFont app = QGuiApplication::font();
        f.Name = app.family();
        // pointSize() is -1 for a font set in pixels; Size then keeps its initial 9.
        if (app.pointSize() > 0) f.Size = app.pointSize();
    } else {
        f.Name = QStringLiteral("Sans Serif");
    }
    return f;
}

QFont tFont::toQFont() const
{
    QFont font(Name);
    if (Size > 0) font.setPointSize(Size);
    else if (Size < 0) font.setPixelSize(-Size);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    return font;
}

void tFont::setFromQFont(const QFont& font)
{
    Name = font.family();
    // A font of 16 pixels is kept as -16, which toQFont turns back into 16 pixels.
    if (font.pointSize() > 0) Size = font.pointSize();
    else if (font.pixelSize() > 0) Size = -font.pixelSize();
    Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
            (font.strikeOut() ? fsStrikeOut : 0);
}

}  // namespace qdx
