#pragma once

// Objects of other applications kept in a card body cannot be shown on this platform: the
// layout draws a framed box naming the object's class in their place, so they stay visible,
// selectable and deletable while their stored bytes pass through untouched.

#include <QString>

class QTextDocument;

namespace qdx {

class XmlElement;

// The class name a stored object shows: its class (or classname, progid) attribute, else the
// element's name.
QString ObjectClassName(const XmlElement* object);
// Lets the document's layout draw the placeholders (needs a QGuiApplication).
void ShowObjectPlaceholders(QTextDocument* document);

}  // namespace qdx
