#include "richtext/BodyText.h"

#include "core/XmlTree.h"

#include <string>

namespace qdx {

namespace {

void collect(const XmlElement* e, std::string& out, const std::string& sep, const std::string& tab, int depth)
{
    if (depth > 32) return;
    const XmlElement* c = e->findChild("utext");
    if (!c) c = e->findChild("text");
    for (; c; c = c->nextSibling()) {
        const std::string_view n = c->name();
        if (equalsNoCase(n, "text") || equalsNoCase(n, "utext")) {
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

}  // namespace qdx
