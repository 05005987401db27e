#pragma once

// QTextDocument's HTML reader knows neither the HTML tokenizer's rules nor how browsers place what
// a page puts where it does not belong, and drops or runs together text where browsers show it.
// NormalizeHtml rewrites a page into markup that reader takes the way browsers do: every tag
// tokenized as browsers do and written plainly (quoted values, stray quotes dropped), comments,
// scripts and other text no browser shows dropped, text that a table holds outside its cells moved
// before the table, blocks it does not know written as <div>, and a new line wherever a block ends.

#include <QString>

namespace qdx {

QString NormalizeHtml(const QString& html);

}  // namespace qdx
