#pragma once

// A card body as plain text: paragraphs end with CR LF (or the line end set), list paragraphs start with their
// number or bullet, table cells are separated by tabs and rows by line ends. Written as UTF-8.

#include "richtext/DocumentWriter.h"

namespace qdx {

class PlainTextWriter : public DocumentWriter {
public:
    explicit PlainTextWriter(const RichDocument& doc) : DocumentWriter(doc) {}

    // A horizontal line is this many dashes (0: 80).
    void setLineWidth(int width) { m_lineWidth = width; }
    // What ends paragraphs and lines; CR LF unless set.
    void setLineEnd(const QString& lineEnd) { m_lineEnd = lineEnd; }

    QString toString() const;

protected:
    QByteArray render() override { return toString().toUtf8(); }

private:
    int m_lineWidth = 80;
    QString m_lineEnd = QStringLiteral("\r\n");
};

}  // namespace qdx
