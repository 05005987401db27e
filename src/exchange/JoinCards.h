#pragma once

// Choosing the cards an export or a print run takes, and joining them into one document:
// each card's title as a header paragraph, then its body, optionally a page break before every
// card after the first; or just the titles, one per paragraph.

#include "core/SortKey.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qdx {

class RichDocument;
class StyleSheet;
class TCard;
class tCardFile;

// The card-set choices, shared by exports and printing.
enum CardSetChoice { AllCards = 0, AllGroup = 1, FilteredCards = 2, SelectedCards = 3, SelectedText = 4 };
QStringList CardSetChoiceNames();

// What the window shows at the moment of the choice.
struct CardSetContext {
    tCardFile* file = nullptr;
    SortKey sortBy = SortKey::Title;  // the displayed list's sort key
    QList<TCard*> listed;             // the cards of the list, in list order
    QList<TCard*> selected;           // the selected rows' cards, in list order
    TCard* current = nullptr;
};

// "All Cards" sorts the file's card list by the displayed list's key (keeping the file's own
// direction) and takes all of it; -1 counts as 0; an unknown choice yields no cards.
QList<TCard*> CreateCardsFromJoinType(int choice, const CardSetContext& context);

struct JoinStyles {
    const StyleSheet* base = nullptr;    // the editor's sheet the joined document starts from
    const StyleSheet* header = nullptr;  // where the title styles come from
};

// Replaces doc's content by the joined cards. Cards are read, never changed.
void JoinCards(RichDocument& doc, const QList<TCard*>& cards, bool listOnly, bool pageBreaks, const JoinStyles& styles);

}  // namespace qdx
