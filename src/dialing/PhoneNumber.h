#pragma once

// Which telephone number a card proposes, and how a number becomes the string that is dialed.

#include <QString>
#include <QStringList>

class QTextDocument;

namespace qdx {

// What the proposal is found from, in the order it is looked at.
struct PhoneSources {
    QString stored;                // the card's own number
    QString title;                 // the card title
    bool detectFromTitle = false;  // look for a number in the title
    int minLength = 6;             // shortest number found in text
    QString prefix;                // a text marking a number in the body (empty: none)
    QString textFromCaret;         // the body from the caret on, searched for the prefix
    QStringList items;             // the body's text items in document order
};

// The first of: the stored number, the title's number, the word after the prefix, the first
// item holding a number.
QString DetectPhoneNr(const PhoneSources& s);

// The word that follows the first occurrence of prefix in text (blanks after the prefix are
// skipped; the word ends at a blank, tab, line break or semicolon). Empty when the prefix is
// not found.
QString WordAfterPrefix(const QString& text, const QString& prefix);

// The text items of a body in document order: every run of one format, tables included; a
// tab starts an item of its own.
QStringList ItemTexts(const QTextDocument& doc);

// The dialing prefix in front, then letters as keypad digits when asked.
QString PrepareDialString(const QString& number, const QString& dialPrefix, bool lettersAsDigits);

// What a modem may be sent after ATDT: digits, * # + , and the wait and pause marks W P !
// @. Everything else (separators such as - ( ) . /, blanks, and ; or line ends that would
// end the command) is dropped.
QString ModemDialDigits(const QString& dialString);

}  // namespace qdx
