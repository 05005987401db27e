#include "mainwindow/commands/CardIcons.h"

#include <vector>

// The resources of a static library must be registered by hand.
static void InitCardIconResources() { Q_INIT_RESOURCE(cardicons); }

namespace qdx {

QString CardIcons::resourcePath(int id)
{
    if (!isValid(id)) return {};
    return QStringLiteral(":/cardicons/card_%1.png").arg(id, 3, 10, QLatin1Char('0'));
}

QPixmap CardIcons::pixmap(int id)
{
    if (!isValid(id)) return {};
    // The list repaints every visible row often: decode each picture once.
    static std::vector<QPixmap> cache = [] {
        InitCardIconResources();
        return std::vector<QPixmap>(Count);
    }();
    QPixmap& p = cache[size_t(id)];
    if (p.isNull()) p = QPixmap(resourcePath(id));
    return p;
}

QIcon CardIcons::icon(int id)
{
    const QPixmap p = pixmap(id);
    return p.isNull() ? QIcon() : QIcon(p);
}

}  // namespace qdx
