/*
 * Turns the constant property tables into the lists and sets that callers use, reading names and
 * default ignore flags from the same rows so that the two cannot drift apart.
 */
#include "richtext/StyleProperties.h"

namespace qdx {

namespace {
// Keeps the order of the table.
template <size_t N>
QStringList names(const std::array<StylePropertyName, N>& table)
{
    QStringList out;
    out.reserve(qsizetype(N));
    for (const auto& p : table) out.append(QString::fromLatin1(p.name));
    return out;
}
// Collects just the rows flagged as ignored; for text styles that includes "Charset" but not
// "Size".
template <size_t N>
QSet<QString> ignored(const std::array<StylePropertyName, N>& table)
{
    QSet<QString> out;
    for (const auto& p : table)
        if (p.ignoredByDefault) out.insert(QString::fromLatin1(p.name));
    return out;
}
}  // namespace

QStringList sameTextPropertyNames() { return names(kSameTextProperties); }
QStringList sameParaPropertyNames() { return names(kSameParaProperties); }
QSet<QString> defaultTextIgnoreSet() { return ignored(kSameTextProperties); }
QSet<QString> defaultParaIgnoreSet() { return ignored(kSameParaProperties); }

}  // namespace qdx
