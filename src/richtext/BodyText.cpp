/*
 * Reads the text of a card body straight from its XML, either as one string or as a list of items
 * that each tell whether they start a paragraph. Both ways begin at the first "utext" child, or
 * the first "text" if there is none, and go on through the siblings after it. An item continues
 * the paragraph before it only when its br is "0".
 */
#include "richtext/BodyText.h"

#include "core/XmlTree.h"

#include <string>

namespace qdx {

namespace {

void collect(const XmlElement* e, std::string& out, const std::string& sep, const std::string& tab, int depth)
{
    // Tables nest through their cells; this bounds the recursion, and text nested deeper is left
    // out.
    if (depth > 32) return;
    const XmlElement* c = e->findChild("utext");
    if (!c) c = e->findChild("text");
    for (; c; c = c->nextSibling()) {
        const std::string_view n = c->name();
        if (equalsNoCase(n, "text") || equalsNoCase(n, "utext")) {
            // The separator goes before a paragraph, so none leads or trails: "A", "B" with br="0"
            // and "C" give "AB", separator, "C". Cells share the same string, so a cell's first
            // text is set off from the cell before it.
            if (!out.empty() && c->attribute("br") != "0") out.append(sep);
            out.append(c->text());
        } else if (equalsNoCase(n, "table")) {
            for (const XmlElement* row = c->findChild("row"); row; row = row->nextSibling())
                for (const XmlElement* cell = row->findChild("cell"); cell; cell = cell->nextSibling())
                    collect(cell, out, sep, tab, depth + 1);
        } else if (equalsNoCase(n, "tab")) {
            out.append(tab);
        }
    }
}

}  // namespace

QString collectPlainText(const XmlElement* element, const QString& paragraphSeparator, const QString& tab)
{
    if (!element) return {};
    std::string out;
    collect(element, out, paragraphSeparator.toStdString(), tab.toStdString(), 0);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QString cardPlainText(const XmlElement* card, const QString& paragraphSeparator)
{
    return card ? collectPlainText(card->findChild("document"), paragraphSeparator) : QString();
}

QList<BodyItemText> cardItemTexts(const XmlElement* card)
{
    QList<BodyItemText> out;
    const XmlElement* document = card ? card->findChild("document") : nullptr;
    if (!document) return out;
    const XmlElement* c = document->findChild("utext");
    if (!c) c = document->findChild("text");
    bool paragraphOpen = false;  // an empty run opened a paragraph for the item after it
    for (; c; c = c->nextSibling()) {
        const std::string_view n = c->name();
        const bool starts = c->attribute("br") != "0" || out.isEmpty() || paragraphOpen;
        paragraphOpen = false;
        if (equalsNoCase(n, "text") || equalsNoCase(n, "utext")) {
            // An empty run that only opens a paragraph for a picture or tab is not an item.
            const XmlElement* next = c->nextSibling();
            if (!c->hasText() && next && next->attribute("br") == "0") {
                // Passes the start on: an empty run opening a paragraph, then a picture with
                // br="0", gives one item, the picture, with starts true. Several empty runs in a
                // row hand it along.
                paragraphOpen = starts;
                continue;
            }
            out.append({c->textQ(), starts});
        } else {
            // A table is also a single item with empty text; its cells are not read here.
            out.append({QString(), starts, equalsNoCase(n, "tab")});
        }
    }
    return out;
}

}  // namespace qdx
