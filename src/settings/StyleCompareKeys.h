#pragma once

// The style properties that comparing two styles may leave out, in the order the settings
// file lists them, each with its built-in default (true: left out, i.e. in the ignore set).

#include <QSet>
#include <QString>

#include <span>

namespace qdx {

struct tCompareKey {
    const char* Name;
    bool IgnoredByDefault;
};

// Section "SameTextProperties": the 24 text-style properties.
std::span<const tCompareKey> TextCompareKeys();
// Section "SameParaProperties": the 35 paragraph-style properties.
std::span<const tCompareKey> ParaCompareKeys();

QSet<QString> DefaultTextIgnoreSet();
QSet<QString> DefaultParaIgnoreSet();

}  // namespace qdx
