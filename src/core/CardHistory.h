#pragma once

// Dated versions of a card file, kept in a history folder of their own: on each save the file
// as it was on disk goes there (a compressed card file; a protected one keeps its bytes), with
// a small index of its cards (UID, title, a digest of each card's element) so that the
// versions of one card are listed without opening every version. The folders live under the
// per-user data folder, one per card file, named after the file and a hash of its path.

#include "core/IoResult.h"
#include "core/Protection.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qdx {

class XmlElement;
struct PreparedSave;
struct ReadResult;

// What a save needs to keep the previous version: where, how much, and the password the
// file on disk was opened with (its index is made from the decrypted document).
struct HistoryKeep {
    QString folder;       // HistoryFolderOf(root, file)
    qint64 capBytes = 0;  // <= 0: no cap
    QString previousPassword;
    qint64 now = 0;  // seconds since the epoch; 0: the clock's
};

// The folder of one card file's versions under root: its file name and a hash of its
// absolute path, so two files of one name in different folders never mix.
QString HistoryFolderOf(const QString& root, const QString& cardFile);

// Called by the writer before the target is replaced: the target as it is goes to the
// history folder, unless it is what is being written (nothing changed) or not a card file of
// this version; then the folder is thinned (core/HistoryThinning.h).
IoResult KeepPreviousVersion(const PreparedSave& save);

struct HistoryVersion {
    QString id;    // the file name without extension: the save time, UTC
    QString path;  // the version's card file
    QDateTime savedAt;
    qint64 size = 0;
};
// The versions in a history folder, newest first.
std::vector<HistoryVersion> ListHistoryVersions(const QString& folder);
std::optional<HistoryVersion> FindHistoryVersion(const QString& folder, const QString& id);

// A digest of a card's element: attributes, text and children, deep. Equal digests, equal cards.
quint64 CardDigest(const XmlElement* card);

struct CardVersion {
    HistoryVersion version;
    QString title;
    quint64 digest = 0;
};
struct CardVersions {
    std::vector<CardVersion> versions;  // newest first
    int unreadable = 0;                 // versions that could not be read with the password
};
// The versions of the card uid that differ from the next newer one (the newest from
// currentDigest, the card as it is now; 0 when the card is gone), newest first. Versions
// whose index cannot be read are opened whole with password.
CardVersions ListCardVersions(const QString& folder, const QString& uid, quint64 currentDigest,
                              const QString& password);

// The card element of uid in a document read from a version (nullptr when absent).
XmlElement* FindCardElement(const ReadResult& read, const QString& uid);
// Replaces the body of card (its style sheet and document) with that of from.
void RestoreCardBody(XmlElement* card, const XmlElement* from);

// Writes a whole version as a card file at target: the version's bytes (a protected one
// stays protected), or for a ".qdxx" target the document itself when the version is not
// protected.
IoResult RestoreFileVersion(const HistoryVersion& version, const QString& target);

}  // namespace qdx
