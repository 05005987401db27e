#pragma once

// The single-byte "ANSI" code page used by the legacy and exchange formats and RTF. A setting
// (default CP1252); conversions go through iconv.

#include <QByteArray>
#include <QString>

namespace qdx {

QString ansiCodePage();                     // e.g. "CP1252"
void setAnsiCodePage(const QString& name);  // unknown names fall back to CP1252

// Converts with the current code page, or with the code page named (e.g. "CP1251", "1251").
QString fromAnsi(const QByteArray& bytes);
QString fromAnsi(const QByteArray& bytes, const QString& codePage);
QByteArray toAnsi(const QString& text);
QByteArray toAnsi(const QString& text, const QString& codePage);
// True when every character of text exists in the code page.
bool fitsAnsi(const QString& text, const QString& codePage);

}  // namespace qdx
