#pragma once

// Cards exchanged with a database program as an XML dataset of the FDBS layout (*.xmldb): one
// row per card. The writer fills a copy of an installed template dataset; the reader takes the
// rows of the first table, from a file of a database program or from our own export.

#include "core/IoResult.h"

#include <QByteArray>
#include <QString>

namespace qdx {

class tCardFile;

inline constexpr const char* kXmlDbTemplateName = "qdxtoxml.xml";

struct XmlDbReadResult : IoResult {
    int skippedRows = 0;  // rows, other than deleted ones, without an Original record to take
};

// Appends one card per row to target. On failure target may hold part of the rows; the
// message says what was wrong and nothing of it is to be merged.
XmlDbReadResult ReadXmlDatabase(tCardFile& target, const QString& path);
// The same on a file's bytes; name is the file named in messages.
XmlDbReadResult ReadXmlDatabase(tCardFile& target, const QByteArray& bytes, const QString& name);
// The same with the person at the keyboard: the failure is shown as an error box, skipped
// rows as a warning (skipped gets their number).
bool LoadCardfile_XMLDB(tCardFile& target, const QString& path, int* skipped = nullptr);
QString XmlDbSkippedMessage(const QString& path, int rows);

// Writes every card of source, in file order, into a copy of the template at path (through
// SafeFile). A missing or unusable template writes nothing.
IoResult WriteXmlDatabase(const tCardFile& source, const QString& templatePath, const QString& path);

}  // namespace qdx
