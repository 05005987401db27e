/*
 * Turns a card-set choice into a list of cards and writes such a list into one rich-text document.
 * The style sheet is settled before any text goes in, because the title paragraphs refer to styles
 * by their index in it.
 */
#include "exchange/JoinCards.h"

#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleEngine.h"
#include "richtext/StyleSheet.h"

#include <QTextDocument>

namespace qdx {

QStringList CardSetChoiceNames()
{
    return {QStringLiteral("All Cards"), QStringLiteral("All Group"), QStringLiteral("Filtered Cards"),
            QStringLiteral("Selected Cards"), QStringLiteral("Selected Text")};
}

QList<TCard*> CreateCardsFromJoinType(int choice, const CardSetContext& context)
{
    if (choice == -1) choice = AllCards;
    QList<TCard*> out;
    switch (choice) {
    case AllCards: {
        if (!context.file) break;
        TCards& cards = context.file->Cards();
        // This reorders the file's own card list, not just the result.
        cards.setSortBy(context.sortBy);
        cards.Sort();
        out.reserve(cards.CardsCount());
        for (int i = 0; i < cards.CardsCount(); ++i) out << cards.GetCard(i);
        break;
    }
    // Both choices take the displayed list as it stands.
    case AllGroup:
    case FilteredCards: out = context.listed; break;
    case SelectedCards: out = context.selected; break;
    // Yields the whole current card; narrowing it to the selected text is not done here.
    case SelectedText:
        if (context.current) out << context.current;
        break;
    default: break;
    }
    return out;
}

void JoinCards(RichDocument& doc, const QList<TCard*>& cards, bool listOnly, bool pageBreaks, const JoinStyles& styles)
{
    // A copy, so adding the title styles leaves the base sheet unchanged. Without a header sheet,
    // titles use style 0 for text and paragraph.
    StyleSheet sheet = styles.base ? *styles.base : doc.styleSheet();
    int headerText = 0, headerPara = 0;
    if (!listOnly && styles.header) {
        headerText = GetUpdatedHeaderTextStyle(sheet, *styles.header);
        headerPara = GetUpdatedHeaderParaStyle(sheet, *styles.header);
    }
    doc.setStyleSheet(sheet);
    doc.clear();
    QTextDocument* td = doc.textDocument();
    // One undo step would keep a copy of every card; a joined document is never undone.
    const bool undo = td->isUndoRedoEnabled();
    td->setUndoRedoEnabled(false);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const TCard* card = cards[i];
        if (listOnly) {
            doc.appendParagraph(card->Title(), 0, 0);
            continue;
        }
        // The first card gets no break: three cards with pageBreaks on give two breaks, before the
        // second and the third.
        doc.appendParagraph(card->Title(), headerText, headerPara, pageBreaks && i > 0);
        doc.appendCard(card->XMLtag());
    }
    td->setUndoRedoEnabled(undo);
    doc.cursor().movePosition(QTextCursor::Start);
}

}  // namespace qdx
