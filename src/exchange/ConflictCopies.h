#pragma once

// The conflict copies a sync program leaves beside a card file when two machines changed it at
// once, and the base to merge them against (see exchange/SyncMerge.h). The names recognised,
// for a card file NAME.EXT (EXT in any letter case):
//   NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT
//   NAME (conflicted copy DATE).EXT
//   NAME (HOST's conflicted copy DATE).EXT
//   NAME_conflict-DATE.EXT

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qdx {

class tCardFile;

struct ConflictCopy {
    QString path;
    // Who wrote it, for the conflict cards' titles: the host or device the name carries, else
    // the copy's file name.
    QString host;
    // When it was written: the date the name carries, else the copy's modification time.
    QDateTime date;
    bool dateFromName = false;
};

// Whether copyName (a file name without folder) is a conflict copy of the card file named
// cardName; host and date as far as the name carries them (path is copyName).
std::optional<ConflictCopy> ParseConflictCopyName(const QString& cardName, const QString& copyName);

// The conflict copies in cardFile's folder, oldest first.
std::vector<ConflictCopy> FindConflictCopies(const QString& cardFile);

// The backup the program keeps beside a card file when no backup folder is set.
QString ConflictBaseFileName(const QString& cardFile);

// Loads into base what a merge of cardFile's conflict copies starts from: the backup beside it,
// opened with password when protected. False, base left empty, when there is none or it does
// not read: then every card both sides hold differently becomes a conflict and none is deleted.
bool LoadConflictBase(const QString& cardFile, const QString& password, tCardFile& base);

// The backup is the file before its last save, not what both copies grew from: a card added
// here earlier, which the copy never had, would count as deleted there. So before merging one
// copy against the backup, the cards either side lacks leave the base: they come through as
// added, and no card is deleted on the backup's word.
void ForgetCardsEitherSideLacks(tCardFile& base, const tCardFile& local, const tCardFile& remote);

}  // namespace qdx
