#pragma once

// Cards made from plain text, as every importer of text formats makes them: one paragraph per
// line in the default templates, addresses made links, added to the target file.

#include <QString>

namespace qdx {

class RichDocument;
class StyleSheet;
class TCard;
class tCardFile;

// body is a scratch document the caller keeps across cards (it saves the allocations).
TCard* AddPlainTextCard(tCardFile& target, RichDocument& body, const StyleSheet& sheet, const QString& title,
                        const QString& text);

}  // namespace qdx
