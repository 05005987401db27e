#pragma once

// The clipboard transfer file: copied cards stored as a plain card-file XML document, shared
// by every running copy of the program. It lives in the private per-user temporary folder,
// never in a shared one, and is written owner-only and all at once (temporary + rename), so
// another copy never reads half a file and no other user reads it at all.

#include <QString>

#include <vector>

namespace qdx {

class TCard;
class tCardFile;

class ClipboardFile {
public:
    // The program's clipboard file: "Quiddex.clipboard" in GetTempFolder().
    static QString DefaultFileName();

    explicit ClipboardFile(QString fileName = DefaultFileName());
    const QString& fileName() const { return m_fileName; }
    bool exists() const;

    // Replaces the file with copies of the cards in the given order: title, stamps, phone,
    // icon, locked flag and body; every copy has a new UID; group memberships are not kept.
    bool write(const std::vector<const TCard*>& cards);
    // Loads the file into a scratch card file. False when it is missing or unreadable.
    bool read(tCardFile& scratch);
    // Deletes the file; true when it is gone afterwards.
    bool remove();

    QString errorString() const { return m_error; }

private:
    QString m_fileName;
    QString m_error;
};

}  // namespace qdx
