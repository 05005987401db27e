#pragma once

// The names a group may take, shared by the group strip and quiddex-cli: a group named like a
// special tab, or like another group in any letter case, would be taken for it.

#include <QString>
#include <QStringList>

namespace qdx {

// Captions of the special tabs of the group strip.
QString AllTabCaption();                           // "all"
QString UngroupedTabCaption();                     // "ungrouped"
QString NewTabCaption();                           // "new..."
bool IsSpecialTabCaption(const QString& caption);  // exact, as the strip tells them apart

// The error message for a refused name, or an empty string. ownCaption is the tab being
// renamed (empty for a new group): its own name in any letter case is accepted.
QString GroupNameError(const QString& name, const QStringList& tabCaptions, const QString& ownCaption = {});

}  // namespace qdx
