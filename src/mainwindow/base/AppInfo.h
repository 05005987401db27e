/*
 * Gives the program's name and its version, which QDX_VERSION must supply as a string literal.
 */
#pragma once

#include <QString>

namespace qdx {

inline const QString kAppName = QStringLiteral("Quiddex");
inline const QString kAppVersion = QStringLiteral(QDX_VERSION);

}  // namespace qdx
