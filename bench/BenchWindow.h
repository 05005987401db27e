#pragma once

// Settings folders for a bench that opens the main window: all inside one temporary folder,
// so a run never reads or writes the user's settings.

#include "settings/tOptions.h"

#include <QDir>
#include <QTemporaryDir>

namespace qdx::bench {

inline tLocations privateLocations(const QTemporaryDir& dir)
{
    tLocations loc;
    loc.ProgramFolder = dir.filePath(QStringLiteral("prog")) + u'/';
    loc.AppDataFolder = dir.filePath(QStringLiteral("config"));
    loc.CommonAppDataFolder = dir.filePath(QStringLiteral("common"));
    loc.DocumentsFolder = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(loc.ProgramFolder);
    QDir().mkpath(loc.DocumentsFolder);
    return loc;
}

}  // namespace qdx::bench
