/*
 * Turns card XML and plain titles into a flat list of paragraphs and runs. For a card, its styles
 * are merged into the document's sheet first; that fills the maps which translate the card's own
 * style numbers into the sheet's. One walk over the body's items then appends to the caller's
 * list, joining or separating runs by what came just before.
 */
#include "richtext/BodyParagraphs.h"

#include "core/XmlTree.h"
#include "richtext/RichDocument.h"
#include "richtext/RichDocumentXml.h"
#include "richtext/RichInternal.h"

#include <utility>

namespace qdx {

using namespace detail;

void MergeCardStyles(RichDocument& doc, const XmlElement* card)
{
    // A card without a body merges nothing, just as AppendBodyParagraphs() returns before its
    // merge, so both leave the sheet alike.
    if (!card || !card->findChild("document")) return;
    StyleSheet src;
    src.loadFromXml(card->findChild("style"));
    QList<int> textMap, paraMap, listMap;
    mergeSheet(doc.styleSheet(), src, textMap, paraMap, listMap);
}

void AppendTitleParagraphs(const QString& text, int styleNo, int paraNo, bool pageBreakBefore,
                           QList<BodyParagraph>& out)
{
    // "A\r\n\r\nB" gives three paragraphs, the middle one without runs; an empty text gives one
    // such paragraph.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        BodyParagraph& p = out.emplace_back();
        p.paraNo = paraNo;
        p.pageBreakBefore = pageBreakBefore;
        // Only the first line carries the page break.
        pageBreakBefore = false;
        if (!line.isEmpty()) p.runs.append({BodyRun::Text, paragraphText(line), styleNo, {}, {}, {}, 0, 0});
    }
}

// Follows loadScope() and BodyBuilder step by step, paragraphs and runs instead of blocks and
// fragments.
bool AppendBodyParagraphs(RichDocument& doc, const XmlElement* card, QList<BodyParagraph>& out)
{
    const XmlElement* document = card ? card->findChild("document") : nullptr;
    if (!document) return true;
    StyleSheet src;
    src.loadFromXml(card->findChild("style"));
    QList<int> textMap, paraMap, listMap;
    // Appended styles get their formats as they are needed, as in insertBody().
    mergeSheet(doc.styleSheet(), src, textMap, paraMap, listMap);
    const StyleMaps maps{&textMap, &paraMap, &listMap, int(textMap.size()), int(paraMap.size()), int(listMap.size())};
    // An index: appending paragraphs may move them.
    qsizetype para = -1;
    // Waits for the next item that starts a paragraph; an item continuing the open one does not
    // use it up.
    bool pendingBreak = false;
    // As BodyBuilder::text(): a run in the style of the text run just before it stays apart;
    // after a tab, a line or a picture an alike run joins the one before it.
    bool lastWasText = false;
    int lastStyle = 0;
    QString lastTag;
    const auto addText = [&](BodyParagraph& p, BodyRun::Kind kind, const QString& text, int style, const QString& tag) {
        // With one style and tag, "a" then "b" stay two runs, the second marked apart. A tab
        // opening a paragraph and then "b" become one Text run "\tb". In "a", tab, "b" the tab is
        // marked apart, so "b" does not join it and three runs result.
        const bool apart = lastWasText && lastStyle == style && lastTag == tag;
        BodyRun* last = p.runs.isEmpty() ? nullptr : &p.runs.last();
        if (!apart && last && last->kind != BodyRun::Picture && !last->apart && last->styleNo == style &&
            last->tag == tag) {
            last->kind = BodyRun::Text;
            last->text += text;
        } else {
            p.runs.append({kind, text, style, tag, {}, {}, 0, 0, apart});
        }
        // Text that itself ends in a tab counts as a tab here.
        lastWasText = !text.endsWith(QLatin1Char('\t'));
        lastStyle = style;
        lastTag = tag;
    };
    for (const XmlElement* e = document->firstChild(); e; e = e->nextSibling()) {
        // The first item opens a paragraph even with br="0", since there is none to continue.
        const bool continues = para >= 0 && e->attribute("br") == "0";
        const int style = maps.t(attrInt(e, "style", 0));
        const bool text = named(e, "text") || named(e, "utext");
        const bool tab = named(e, "tab");
        const bool picture = named(e, "picture");
        const bool hr = named(e, "hr");
        if (named(e, "pagebreak")) {
            pendingBreak = true;
            continue;
        }
        // Paragraphs already appended for this card stay in the list, so on false the caller has
        // to drop them.
        if (!text && !tab && !picture && !hr) return false;
        if (!continues) {
            // A list number that maps below zero counts as no list, and the paragraph is taken as
            // plain.
            if (e->hasAttribute("list") && maps.l(attrInt(e, "list", -1)) >= 0) return false;
            para = out.size();
            BodyParagraph& fresh = out.emplace_back();
            fresh.paraNo = maps.p(attrInt(e, "para", 0));
            fresh.pageBreakBefore = std::exchange(pendingBreak, false);
            // Otherwise the first run could be marked apart because of a run in the previous
            // paragraph.
            lastWasText = false;
        }
        BodyParagraph& p = out[para];
        if (text) {
            // An empty text item has still opened its paragraph, which keeps blank lines; it
            // leaves the joining state as it was.
            if (e->hasText()) {
                const QString t = e->textQ();
                if (!t.isEmpty()) addText(p, BodyRun::Text, paragraphText(t), style, e->attributeQ("tag"));
            }
        } else if (tab) {
            addText(p, BodyRun::Tab, QStringLiteral("\t"), style, e->attributeQ("tag"));
        } else if (picture) {
            BodyRun r{BodyRun::Picture, {}, style, e->attributeQ("tag"), {}, {}, 0, 0};
            const std::string_view t = e->text();
            // The raw view spares a copy of the base64 text; the decoded bytes are the run's own
            // and do not depend on the tree.
            r.pictureData = QByteArray::fromBase64(QByteArray::fromRawData(t.data(), qsizetype(t.size())));
            r.pictureFormat = e->attributeQ("format");
            if (r.pictureFormat.isEmpty()) r.pictureFormat = detectPictureFormat(r.pictureData);
            r.width = std::max(0, attrInt(e, "width", 0));
            r.height = std::max(0, attrInt(e, "height", 0));
            p.runs.append(std::move(r));
            lastWasText = false;
        } else {
            p.horizontalLine = true;
            lastWasText = false;
        }
    }
    return true;
}

}  // namespace qdx
