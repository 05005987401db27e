#pragma once

// A font as the settings file keeps it: face, character set, colour, size in points and a
// style bit set. QFont has no character set and no colour, so the record keeps its own
// value and converts to QFont where the font is applied.

#include "settings/Colors.h"

#include <QFont>
#include <QString>

namespace qdx {

struct tFont {
    enum Style { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    static constexpr int DEFAULT_CHARSET = 1;

    QString Name;
    int CharSet = DEFAULT_CHARSET;  // 0-255
    TColor Color = clWindowText;
    int Size = 9;   // points; a negative size is a height in pixels
    int Style = 0;  // Style bits

    // The toolkit's default face and size, window-text colour, no style.
    static tFont Default();

    QFont toQFont() const;
    // Takes face, size and style from the QFont; character set and colour stay.
    void setFromQFont(const QFont& font);

    friend bool operator==(const tFont&, const tFont&) = default;
};

}  // namespace qdx
