#pragma once

// The fixed, numbered set of card icons (ids 0 ... count() - 1) carried in the program's
// resources. Card files store the id; -1 means no icon.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qdx {

class CardIcons {
public:
    static constexpr int Count = 316;
    static constexpr int Size = 16;

    static int count() { return Count; }
    static bool isValid(int id) { return id >= 0 && id < Count; }
    // Resource path of the picture; empty for an id outside the set.
    static QString resourcePath(int id);
    // Null for -1 and any id outside the set. Needs a QGuiApplication.
    static QPixmap pixmap(int id);
    static QIcon icon(int id);
};

}  // namespace qdx
