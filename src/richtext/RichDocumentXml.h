#pragma once

// Shared by the card-XML reader and writer and the body-paragraph fast path: a body's
// attributes as they are read, and a card's style numbers mapped into the document's sheet.

#include "core/XmlTree.h"
#include "richtext/StyleSheet.h"

#include <QList>

#include <charconv>
#include <string_view>

namespace qdx::detail {

inline int attrInt(const XmlElement* e, std::string_view name, int def)
{
    const std::string_view v = e->attribute(name);
    if (v.empty()) return def;
    int out = def;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() ? out : def;
}

inline bool named(const XmlElement* e, std::string_view n) { return equalsNoCase(e->name(), n); }

struct StyleMaps {
    const QList<int>* text = nullptr;
    const QList<int>* para = nullptr;
    const QList<int>* list = nullptr;
    int textCount = 1, paraCount = 1, listCount = 0;
    static int map(const QList<int>* m, int count, int n, int def)
    {
        if (n < 0 || n >= count) return def;
        return m ? m->value(n, def) : n;
    }
    int t(int n) const { return map(text, textCount, n, 0); }
    int p(int n) const { return map(para, paraCount, n, 0); }
    int l(int n) const { return map(list, listCount, n, -1); }
};

// Each style of src as found in (or appended to) sheet.
void mergeSheet(StyleSheet& sheet, const StyleSheet& src, QList<int>& textMap, QList<int>& paraMap,
                QList<int>& listMap);

}  // namespace qdx::detail
