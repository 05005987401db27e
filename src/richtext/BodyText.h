#pragma once

// Plain text straight from a card body's XML, without building a document: the walk over
// `text`/`utext`, `tab` and `table`/`row`/`cell` that searching and the exports use.

#include <QList>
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

// One top-level item of a card body as the delimited-text export lists them: a text run has
// its text; a tab, picture, table, line or other object contributes an empty text.
struct BodyItemText {
    QString text;
    bool startsParagraph = false;
    bool tab = false;
};
QList<BodyItemText> cardItemTexts(const XmlElement* card);

}  // namespace qdx
