/*
 * Holds the open file's name, modified flag and change count, and announces changes to them and to
 * the cards through signals.
 */
#include "mainwindow/files/OpenCardFile.h"

namespace qdx {

OpenCardFile::OpenCardFile(tCardFile& file, QObject* parent) : QObject(parent), m_file(file)
{
    setObjectName(QStringLiteral("OpenCardFile"));
}

void OpenCardFile::SetFileName(const QString& name)
{
    m_fileName = name;
    Q_EMIT fileNameChanged();
}

void OpenCardFile::SetModified(bool on)
{
    // Counts even when the flag is already set: three calls with true add three changes but emit
    // modifiedChanged once at most.
    if (on) ++m_changes;
    if (m_modified == on) return;
    m_modified = on;
    Q_EMIT modifiedChanged(on);
}

void OpenCardFile::BeginCardChange(Edits edits) { Q_EMIT aboutToChangeCards(edits == Edits::Keep); }

void OpenCardFile::EndCardChange(const QList<TCard*>& cards) { Q_EMIT cardsChanged(cards); }

void OpenCardFile::Replaced() { Q_EMIT fileReplaced(); }

}  // namespace qdx
