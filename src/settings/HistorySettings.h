#pragma once

// The history a save keeps under the settings: its folder for the file, its cap.

#include "core/CardHistory.h"

#include <optional>

namespace qdx {

class tOptions;

// nullopt when the settings keep no history.
std::optional<HistoryKeep> HistoryKeepFor(const tOptions& options, const QString& cardFile,
                                          const QString& previousPassword);
QString HistoryFolderFor(const tOptions& options, const QString& cardFile);

}  // namespace qdx
