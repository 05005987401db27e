#pragma once

// Plain text straight from a card body's XML, without building a document: the walk over
// `text`/`utext`, `tab` and `table`/`row`/`cell` that searching and the exports use.

#include <QString>

namespace qdx {

class XmlElement;

// Starts at the first `utext` child (else the first `text` child) and visits it and its
// following siblings; a text piece is preceded by the paragraph separator unless nothing was
// collected yet or it has br="0"; tables are collected cell by cell into the same text.
QString collectPlainText(const XmlElement* element, const QString& paragraphSeparator = QStringLiteral("\r\n"),
                         const QString& tab = QStringLiteral("\t"));
// The same for a card element (its `document` child); empty when there is none.
QString cardPlainText(const XmlElement* card, const QString& paragraphSeparator = QStringLiteral("\r\n"));

}  // namespace qdx
