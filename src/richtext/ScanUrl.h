#pragma once

class QTextDocument;

namespace qdx {

// Turns the web, mail, file, card and phone addresses in the body, the text document of a
// RichDocument, into links. Returns the number of links made.
int ScanUrls(QTextDocument& body);

}  // namespace qdx
