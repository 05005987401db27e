#include "core/GroupNames.h"

namespace qdx {

QString AllTabCaption() { return QStringLiteral("all"); }
QString UngroupedTabCaption() { return QStringLiteral("ungrouped"); }
QString NewTabCaption() { return QStringLiteral("new..."); }

bool IsSpecialTabCaption(const QString& caption)
{
    return caption == AllTabCaption() || caption == UngroupedTabCaption() || caption == NewTabCaption();
}

QString GroupNameError(const QString& name, const QStringList& tabCaptions, const QString& ownCaption)
{
    if (name.isEmpty()) return QStringLiteral("Group name can not be empty");
    const bool own = !ownCaption.isEmpty() && name.compare(ownCaption, Qt::CaseInsensitive) == 0;
    bool taken = false;
    if (!own) {
        // The special captions are refused even while their tab is hidden: a group named
        // like one would be taken for that tab as soon as it is shown again.
        taken = name.compare(AllTabCaption(), Qt::CaseInsensitive) == 0 ||
                name.compare(UngroupedTabCaption(), Qt::CaseInsensitive) == 0 ||
                name.compare(NewTabCaption(), Qt::CaseInsensitive) == 0 ||
                tabCaptions.contains(name, Qt::CaseInsensitive);
    }
    if (taken) return QStringLiteral("Group ") + name + QStringLiteral(" already exists. Specify a different Group.");
    return {};
}

}  // namespace qdx
