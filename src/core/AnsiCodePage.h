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

// The code page of a Windows font charset (RTF's \fcharset): 0 Western, 128 Shift-JIS, 77 and
// 78 the Mac's; empty for the charsets that name none (default, symbol, OEM, unknown ones).
// Code pages are named as fromAnsi takes them; 10000 and 10001 (Mac Roman and Japanese) are
// known too.
QString codePageOfCharset(int charset);

// The text of a file that does not say its encoding: a byte-order mark decides (UTF-8, UTF-16,
// UTF-32; the mark itself is dropped), else UTF-8 when the bytes are valid UTF-8, else the
// ANSI code page.
QString DecodeText(const QByteArray& bytes);

}  // namespace qdx
