#pragma once

// The card file the window has open: the cards themselves, the name it is saved under and its
// modified flag. Everything that frees, replaces or adds cards goes through here so that every
// area holding card pointers hears of it: before (let go of your cards, the editor writes its
// edits back first unless they are dropped) and after (the cards changed, once per operation).
// No widgets here: the areas of the window listen.

#include "core/CardModel.h"

#include <QList>
#include <QObject>
#include <QString>

namespace qdx {

class OpenCardFile : public QObject {
    Q_OBJECT
public:
    static inline const QString Untitled = QStringLiteral("Untitled");

    // Pending edits in the editor when the cards are about to change.
    enum class Edits { Keep, Drop };

    explicit OpenCardFile(tCardFile& file, QObject* parent = nullptr);

    tCardFile& File() const { return m_file; }

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& name);
    bool Modified() const { return m_modified; }
    void SetModified(bool on);
    // Counts the changes reported (every SetModified(true)), so that a save can tell whether
    // anything changed while it was being written.
    quint64 Changes() const { return m_changes; }

    // Starts an operation that frees or replaces cards: every area drops its card pointers.
    // Changes do not nest; each ends with EndCardChange or Replaced.
    void BeginCardChange(Edits edits);
    // Ends it: the cards added, changed or deleted (empty when not known one by one).
    void EndCardChange(const QList<TCard*>& cards = {});
    // The whole file was loaded or emptied: no old card pointer is valid. Ends a change begun
    // with BeginCardChange as well (the areas rebuild from the file).
    void Replaced();

Q_SIGNALS:
    // keepEdits: the editor writes its edits into the current card before letting go of it.
    void aboutToChangeCards(bool keepEdits);
    void cardsChanged(const QList<qdx::TCard*>& cards);
    void fileReplaced();
    void modifiedChanged(bool modified);
    void fileNameChanged();

private:
    tCardFile& m_file;
    QString m_fileName = Untitled;
    bool m_modified = false;
    quint64 m_changes = 0;
    bool m_changing = false;  // between BeginCardChange and EndCardChange
};

}  // namespace qdx
