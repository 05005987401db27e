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

void OpenCardFile::BeginCardChange(Edits edits)
{
    // The areas drop their card pointers once and rebuild once: changes do not nest.
    Q_ASSERT_X(!m_changing, "OpenCardFile::BeginCardChange", "a card change is already under way");
    m_changing = true;
    Q_EMIT aboutToChangeCards(edits == Edits::Keep);
}

void OpenCardFile::EndCardChange(const QList<TCard*>& cards)
{
    Q_ASSERT_X(m_changing, "OpenCardFile::EndCardChange", "no card change was begun");
    m_changing = false;
    Q_EMIT cardsChanged(cards);
}

void OpenCardFile::Replaced()
{
    // Everything is rebuilt from the file: that ends a change begun before it too.
    m_changing = false;
    Q_EMIT fileReplaced();
}

}  // namespace qdx
