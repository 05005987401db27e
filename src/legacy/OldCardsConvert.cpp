#include "legacy/OldCardsConvert.h"

#include "core/AnsiCodePage.h"
#include "core/CardModel.h"
#include "core/Helpers.h"
#include "legacy/OldCards.h"
#include "richtext/RichDocument.h"
#include "richtext/RtfWriter.h"
#include "richtext/ScanUrl.h"
#include "richtext/StyleSheet.h"

#include <QTextDocument>

namespace qdx {

namespace {

QString stampOf(double days)
{
    const QDateTime dt = DayCountToDateTime(days);
    return FormatStamp(dt.isValid() ? dt : DayCountToDateTime(0));
}

QColor colorOf(qint32 color)
{
    // Only plain RGB values (0x00BBGGRR) are colours; "none" and system colours are not.
    if (color == kNoColor || (quint32(color) & 0xFF000000u) != 0) return QColor();
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

void ConvertOldCards(const TCrdList& list, tCardFile& target, const ConvertOptions& options)
{
    RichDocument body;
    const StyleSheet sheet = StyleSheet::factoryTemplates();
    for (size_t i = 0; i < list.cards.size(); ++i) {
        if (options.progress) options.progress(int(i));
        const TCrd& crd = list.cards[i];
        const QByteArray record = list.HeapToStringStream(crd);
        // Both loads start by emptying the document and taking their formats from the sheet, so
        // the sheet is simply put in place: setting it on the last card's text would restyle it.
        body.styleSheet() = sheet;
        if (record.startsWith("{\\rtf")) {
            // What the reader understood stays even when the rest of the RTF is damaged.
            body.loadRtf(record);
        } else {
            QString text = fromAnsi(record);
            // Every line ends in CR LF; the last one closes the last paragraph.
            if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
            body.loadPlainText(text);
        }
        const QColor color = colorOf(crd.Color);
        body.background().color = color;
        body.background().placement = color.isValid() ? BackgroundPlacement::Color : BackgroundPlacement::None;
        ScanUrls(*body.textDocument());
        body.textDocument()->clearUndoRedoStacks();
        if (options.forOpen) body.deleteUnusedStyles();

        TCard* card = target.Cards().AddNewCard(crd.ID);
        card->setCreatedAt(stampOf(crd.CreatedAt));
        card->setModifiedAt(stampOf(crd.LastOpenAt));
        card->setPhoneNr(crd.PhoneNr);
        if (options.forOpen) card->setIconID(-1);
        body.saveToCard(card->XMLtag());
        card->CleanUp();
    }
}

IoResult Export_qdx_3(const std::vector<const TCard*>& cards, const QString& path, bool listOnly)
{
    TCrdList list;
    RichDocument scratch;
    for (const TCard* card : cards) {
        TCrd crd;
        crd.ID = card->Title();
        const QDateTime created = ParseStamp(card->CreatedAt());
        const QDateTime modified = ParseStamp(card->ModifiedAt());
        if (!created.isValid() || !modified.isValid()) {
            const QString bad = created.isValid() ? card->ModifiedAt() : card->CreatedAt();
            return IoResult::failure(
                IoResult::BadDocument,
                QStringLiteral("'%1' is not a valid date and time (card \"%2\")").arg(bad, card->Title()));
        }
        crd.CreatedAt = DateTimeToDayCount(created);
        crd.LastOpenAt = DateTimeToDayCount(modified);
        crd.PhoneNr = card->PhoneNr();
        if (listOnly) {
            list.StringListToHeap(crd, {QByteArray()});
        } else {
            scratch.loadFromCard(card->XMLtag());
            QByteArray rtf = RtfWriter(scratch).toByteArray();
            if (!rtf.endsWith("\r\n")) rtf += "\r\n";
            list.BytesToHeap(crd, rtf);
        }
        list.AddCrd(std::move(crd));
    }
    return WriteVersion3File(list, path);
}

}  // namespace qdx
