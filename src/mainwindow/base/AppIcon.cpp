#include "mainwindow/base/AppIcon.h"

// The resources of a static library must be registered by hand.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace qdx {

QIcon AppIcon()
{
    static const QIcon icon = [] {
        InitResources();
        QIcon i(QStringLiteral(":/icons/quiddex.svg"));
        // Without the SVG image plug-in the icon draws nothing; use the PNG then.
        if (i.pixmap(32, 32).isNull()) i = QIcon(QStringLiteral(":/icons/quiddex-64.png"));
        return i;
    }();
    return icon;
}

}  // namespace qdx
