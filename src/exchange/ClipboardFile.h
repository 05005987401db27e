#pragma once

// The clipboard transfer file: copied cards stored as a plain card-file XML document, shared
// by every running copy of the program. It lives in the private per-user temporary folder,
// never in a shared one, and is written owner-only and all at once (temporary + rename), so
// another copy never reads half a file and no other user reads it at all.
//
// Cards of a protected file are secret: they go to the transfer file only when its folder is
// in memory (tmpfs), and otherwise stay inside this process, so decrypted cards never reach a
// disk. Either way the copy replaces what was on the clipboard, and it goes at exit.

#include <QString>

#include <vector>

namespace qdx {

class TCard;
class tCardFile;

class ClipboardFile {
public:
    using MemoryCheck = bool (*)(const QString& folder);

    // The program's clipboard file: "Quiddex.clipboard" in GetTempFolder().
    static QString DefaultFileName();

    // The check tells whether the file's folder is in memory (a seam for tests).
    explicit ClipboardFile(QString fileName = DefaultFileName(), MemoryCheck inMemory = nullptr);
    const QString& fileName() const { return m_fileName; }
    bool exists() const;
    // Something to paste: the shared file, or secret cards this process holds.
    bool hasContent() const;

    // Replaces the clipboard with copies of the cards in the given order: title, stamps, phone,
    // icon, locked flag and body; every copy has a new UID; group memberships are not kept.
    bool write(const std::vector<const TCard*>& cards, bool secret = false);
    // Loads the clipboard into a scratch card file: the shared file when there is one (it is
    // newer than any copy held here, which removed it), else the cards held here. False when
    // there is nothing or it is unreadable.
    bool read(tCardFile& scratch);
    // Deletes the file; true when it is gone afterwards.
    bool remove();

    // True when the clipboard holds secret cards this process put there.
    bool holdsSecret() const;
    // Drops the secret cards this process put on the clipboard: the copy in memory, and the
    // shared file when it is still the one written here. Called at exit, without asking.
    void forgetSecret();

    QString errorString() const { return m_error; }

private:
    QString m_fileName;
    MemoryCheck m_inMemory;
    QString m_error;
};

}  // namespace qdx
