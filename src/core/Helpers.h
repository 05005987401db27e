#pragma once

// Identifiers, time stamps, attribute encoding, dialing and search helpers shared by the
// card model and the windows.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string_view>

namespace qdx {

class XmlElement;

// "c"/"g" + 36-character upper-case GUID (8-4-4-4-12).
QString NewUID(const QString& prefix);

// "yyyy.mm.dd hh:nn:ss:zzz" of a local date-time.
QString FormatStamp(const QDateTime& dt);
// Date as y.m.d, time as h:n[:s]; milliseconds ignored; a date alone gives 00:00. Text that
// is not a stamp gives an invalid QDateTime.
QDateTime ParseStamp(const QString& stamp);
// "yyyy.mm.dd hh:nn" of a stored stamp; empty for text that is not a stamp.
QString FormatStampShort(const QString& stamp);

QString EncodeAttrText(const QString& text);
QString DecodeAttrText(const QString& text);
void SetTagAttr(XmlElement* tag, std::string_view name, const QString& value, const QString& defaultValue = QString());
QString GetTagAttr(const XmlElement* tag, std::string_view name);

// A title is one line of at most this many characters. The list and the card header lay a
// title out on every paint and the merge compares titles on every import: a field that was
// never meant as a title (a whole document in one column) must not reach them whole. No
// title a person types or reads comes near this length.
inline constexpr qsizetype kMaxTitleLength = 1000;

// text as a title: each run of line breaks becomes one space (none at either end) and what
// goes past kMaxTitleLength is cut off, never inside a surrogate pair. cut tells whether text
// was lost.
QString OneLineTitle(const QString& text, bool* cut = nullptr);
// The same, with "…" where text was cut off: what a view shows of a title.
QString ShownTitle(const QString& title);

// Dialing.
QString LettersToDigits(const QString& text);
bool IsPhoneNumberToken(const QString& text, int minLength);
QString FindPhoneNumber(const QString& text, int minLength);

// Searching (positions are 1-based, 0 = not found).
int PosFrom(const QString& pattern, const QString& text, int start);
int PosWholeWord(const QString& pattern, const QString& text);
QStringList SplitSearchWords(const QString& text);

}  // namespace qdx
