/*
 * Makes one finished card from a title and plain text: the shared scratch document is emptied,
 * styled, filled and scanned for addresses, then saved into a card newly added to the target.
 */
#include "exchange/PlainTextCard.h"

#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "richtext/ScanUrl.h"

#include <QTextDocument>

namespace qdx {

TCard* AddPlainTextCard(tCardFile& target, RichDocument& body, const StyleSheet& sheet, const QString& title,
                        const QString& text)
{
    body.clear();  // before the sheet, which would restyle the previous card
    body.setStyleSheet(sheet);
    body.loadPlainText(text);
    ScanUrls(*body.textDocument());
    body.textDocument()->clearUndoRedoStacks();
    TCard* card = target.Cards().AddNewCard(title);
    body.saveToCard(card->XMLtag());
    card->CleanUp();
    return card;
}

}  // namespace qdx
