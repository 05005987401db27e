#pragma once

// A card body as RTF: font and colour tables from the styles, paragraphs, lists, links as
// HYPERLINK fields, tables, pictures (PNG or JPEG) and page breaks. Characters outside ASCII
// are written as \u with a fallback in the ANSI code page for older readers.

#include "richtext/DocumentWriter.h"

namespace qdx {

class RtfWriter : public DocumentWriter {
public:
    explicit RtfWriter(const RichDocument& doc) : DocumentWriter(doc) {}

protected:
    QByteArray render() override;
};

}  // namespace qdx
