#pragma once

// The title rules of the batch rename, without a window: replace, add text before and after,
// then number. The dialog (Tf_Rename) only collects the options.

#include <QString>
#include <QStringList>

#include <vector>

namespace qdx {

class TCard;

struct BatchRenameOptions {
    enum Position { Beginning = 0, End = 1 };
    static constexpr int MinDigits = 1;
    static constexpr int MaxDigits = 32;

    QString findWhat;
    QString replaceWith;
    bool matchCase = false;
    QString before;
    QString after;
    bool numbers = false;
    int digits = 2;
    qint64 start = 1;
    Position position = End;
};

// Every occurrence of what in text, left to right and not overlapping, replaced by with; the
// replacement is not searched again. An empty what changes nothing. Without matchCase the
// comparison upper-cases with the locale, window by window, so a character whose upper case
// is longer (ß) never shifts the positions of the text that is kept.
QString ReplaceAllText(const QString& text, const QString& what, const QString& with, bool matchCase);

// n in decimal, zero-padded to at least digits digits; a minus sign stays in front.
QString PadNumber(qint64 n, int digits);

// The new title of the card renamed with the given number.
QString BatchRenameTitle(const QString& title, const BatchRenameOptions& o, qint64 number);

// New titles of the selected cards in list order; the numbers run from o.start.
QStringList BatchRenameTitles(const QStringList& titles, const BatchRenameOptions& o);

// Renames the cards of the selected rows (in list order) and marks each for selection, so
// SelectMarkedCards selects them again after the list is rebuilt. Returns the last card
// renamed (the one to go to), or nullptr for none.
TCard* ApplyBatchRename(const std::vector<TCard*>& selected, const BatchRenameOptions& o);

}  // namespace qdx
