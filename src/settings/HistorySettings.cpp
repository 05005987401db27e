/*
 * Turns the options into what a save needs to keep history: the card file's folder and a cap in
 * bytes.
 */
#include "settings/HistorySettings.h"

#include "settings/tOptions.h"

namespace qdx {

std::optional<HistoryKeep> HistoryKeepFor(const tOptions& options, const QString& cardFile,
                                          const QString& previousPassword)
{
    if (options.HistoryLimitMB <= 0) return std::nullopt;
    // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int holds.
    return HistoryKeep{HistoryFolderFor(options, cardFile), qint64(options.HistoryLimitMB) * 1024 * 1024,
                       previousPassword, 0};
}

QString HistoryFolderFor(const tOptions& options, const QString& cardFile)
{
    return HistoryFolderOf(options.Locations().GetHistoryFolder(), cardFile);
}

}  // namespace qdx
