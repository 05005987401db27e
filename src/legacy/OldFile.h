#pragma once

// Reading the older card files (versions 1 to 3) into the old-card list. No prompt and no
// message box here: the password comes through a callback and failures come back with the
// text the user is shown.

#include "legacy/OldCards.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qdx {

struct tQDXfileSpec {
    QString FileName;
    int Version = 0;  // 0: none of the three
    QString IndexFile;
    QString HeapFile;
    QString ProtectedFile;
    bool IsProtected = false;
};

tQDXfileSpec GetOldFileSpec(const QString& path);

// The copy left beside an old file when it is read: cards.qdx -> cards.version3.qdx.bak.
QString OldBackupName(const QString& path, int version);
// Copies the file to OldBackupName (replacing an earlier copy); nothing for version 0.
IoResult BackupOldFile(const QString& path, int version);

using OldPasswordAsker = std::function<std::optional<QString>()>;

struct OldReadResult : IoResult {
    int version = 0;
    bool wasProtected = false;
    bool wrongIndexVersion = false;  // "incorrect file version": the cards were still read
    // Version 3: cards whose body lies beyond the end of the heap, left out of the list.
    QStringList skippedTitles;
};

// Reads the file into list: backup first, then the version's reader. The password is asked
// only for a protected package; Cancel counts as an empty password.
OldReadResult ReadOldFile(const QString& path, TCrdList& list, const OldPasswordAsker& askPassword);

// The messages of the failures.
QString OldNotFoundMessage(const QString& path);
QString OldNotQuiddexMessage(const QString& path);
QString OldIndexNotFoundMessage();
QString OldIncorrectVersionMessage();
QString OldSharedRecordsMessage(const QString& path, const QString& first, const QString& second);
// Names the skipped cards (the first few of many).
QString OldSkippedMessage(const QString& path, const QStringList& titles);

}  // namespace qdx
