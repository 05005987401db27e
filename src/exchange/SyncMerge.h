#pragma once

// Three-way merge of one card file kept on several machines. The base is the file as it was
// at the last synchronisation, the local file is the one open here and the remote file is the
// other machine's (or the server's) copy. Nothing either side added or changed is lost: a card
// changed on both sides keeps the local version and gets the remote one as a conflict copy.
//
// How a caller uses it:
//   1. write the editor's pending edits into the local card file;
//   2. load the remote copy and the base (the remote copy itself, or an empty file, when there
//      is no base yet) into their own tCardFile objects;
//   3. MergeSync(base, local, remote, host, date): the local file now holds the result. It
//      frees and replaces cards, so the window runs it inside BeginCardChange/EndCardChange;
//   4. save it, send it to the other side, and keep it as the next base.
// Bookmarks, the recent card, the default group and the history belong to this machine: the
// merge leaves them as the local file has them.

#include <QDateTime>
#include <QString>

namespace qdx {

class tCardFile;

// The group that collects the conflict copies.
inline const QString kSyncConflictsGroup = QStringLiteral("Sync conflicts");

// "TITLE (changed on HOST, DATE)" with DATE as local time in ISO 8601 to the minute,
// e.g. "2027-01-03T10:45".
QString SyncConflictTitle(const QString& title, const QString& host, const QDateTime& date);

struct SyncSummary {
    int fromLocal = 0;          // cards added or changed here only: the other side gets them
    int fromRemote = 0;         // cards added or changed on the other side only: taken into the local file
    int conflicts = 0;          // changed on both sides: local kept, the remote version added as a copy
    int deleted = 0;            // base cards gone: deleted on a side while the other left them unchanged
    int revived = 0;            // deleted on one side but changed on the other: kept
    bool localChanged = false;  // the local file differs from before: it needs saving
};

// Merges remote into local card by card by UID. A card counts as changed when its body, title,
// phone number, icon or lock differs; the stamps alone do not count. Groups are matched by
// their UID attribute where they have one, else by title; their members merge the same way
// (added on either side: added; removed on either side: removed). Renames and new groups of
// both sides survive: a group renamed differently on both sides keeps the local title and the
// remote title comes as a second group with the same members.
// remoteHost and remoteDate name the other side in the conflict copies' titles; remoteDate is
// when that copy was written.
SyncSummary MergeSync(const tCardFile& base, tCardFile& local, const tCardFile& remote, const QString& remoteHost,
                      const QDateTime& remoteDate);

}  // namespace qdx
