/*
 * Carries out style commands on style sheets, on the stored XML of many cards and on an open body.
 * Bodies refer to styles by position, so the rewrite functions replace a style in its slot and
 * never move or remove one. They report a change only when something really differs, and
 * RewriteCardSheets relies on that to decide which cards to store. The functions that take a
 * RichDocument first get a position in its sheet and then apply that position to the text.
 */
#include "richtext/StyleEngine.h"

#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"

#include <QTextCursor>
#include <QTextDocument>

namespace qdx {

namespace {
const QString kDefaultName = QStringLiteral("Default");
const QString kHeaderName = QStringLiteral("Card Header");
}  // namespace

// An empty template sheet falls back to the card default, so index 0 always exists here.
TextStyle DefaultTextStyle(const StyleSheet& templates)
{
    TextStyle s = templates.textStyles.isEmpty() ? StyleSheet::cardDefault().textStyles[0] : templates.textStyles[0];
    s.unicode = true;
    s.standard = true;
    return s;
}

ParaStyle DefaultParaStyle(const StyleSheet& templates)
{
    return templates.paraStyles.isEmpty() ? StyleSheet::cardDefault().paraStyles[0] : templates.paraStyles[0];
}

bool IsDefaultTextStyle(const TextStyle& s, const TextStyle& def)
{
    // The plain name "Default" counts even when the default style now has another name.
    return s.name == def.name || s.name == kDefaultName;
}

bool IsDefaultParaStyle(const ParaStyle& s, const ParaStyle& def)
{
    return s.name == def.name || s.name == kDefaultName;
}

StyleSheet ClearStyles(const TextStyle& defText, const ParaStyle& defPara)
{
    StyleSheet sheet;
    sheet.textStyles = {defText};
    sheet.paraStyles = {defPara};
    return sheet;
}

// Replaces whole styles, name included. With SelectedText neither loop runs and the result is
// false.
bool RewriteSheet(StyleSheet& sheet, const StyleRewrite& r)
{
    bool changed = false;
    if (r.text && r.object != ApplyObject::SelectedText) {
        for (TextStyle& s : sheet.textStyles) {
            const bool match = r.object == ApplyObject::LikeSelected ? sameTextStyle(s, r.caretText, r.textIgnore)
                                                                     : s.name == r.templateText.name;
            // A style already identical to the template is not counted, so running the same
            // command twice leaves the second run with nothing to store.
            if (match && !identicalTextStyle(s, r.templateText)) {
                s = r.templateText;
                changed = true;
            }
        }
    }
    if (r.para && r.templatePara && r.object != ApplyObject::SelectedText) {
        for (ParaStyle& s : sheet.paraStyles) {
            const bool match = r.object == ApplyObject::LikeSelected ? sameParaStyle(s, r.caretPara, r.paraIgnore)
                                                                     : s.name == r.templatePara->name;
            if (match && !identicalParaStyle(s, *r.templatePara)) {
                s = *r.templatePara;
                changed = true;
            }
        }
    }
    return changed;
}

bool RewriteSheetToDefault(StyleSheet& sheet, const DefaultRewrite& r)
{
    bool changed = false;
    for (TextStyle& s : sheet.textStyles) {
        // In advanced mode the names play no part: any style that looks like the old default is
        // replaced, whatever it is called.
        const bool match = r.advanced ? sameTextStyle(s, r.oldText, r.textIgnore) : IsDefaultTextStyle(s, r.oldText);
        if (match && !identicalTextStyle(s, r.text)) {
            s = r.text;
            changed = true;
        }
    }
    for (ParaStyle& s : sheet.paraStyles) {
        const bool match = r.advanced ? sameParaStyle(s, r.oldPara, r.paraIgnore) : IsDefaultParaStyle(s, r.oldPara);
        if (match && !identicalParaStyle(s, r.para)) {
            s = r.para;
            changed = true;
        }
    }
    return changed;
}

int RewriteCardSheets(const QList<TCard*>& cards, const std::function<bool(StyleSheet&)>& rewrite,
                      const std::function<void(int)>& progress)
{
    int changed = 0;
    StyleSheet sheet;
    for (int i = 0; i < cards.size(); ++i) {
        if (progress) progress(i);
        TCard* card = cards[i];
        XmlElement* tag = card ? card->XMLtag() : nullptr;
        if (!tag || card->Locked()) continue;
        XmlElement* style = tag->findChild("style");
        // One sheet object serves all cards, since loading resets it. A card without a style
        // element loads the card default, so the rewrite can still match there.
        sheet.loadFromXml(style);
        if (!rewrite(sheet)) continue;
        if (!style) {
            // The sheet goes before the document, where saving a body puts it.
            int at = 0;
            // Counts the children ahead of the document: with two elements before it, the style
            // goes in at 2. Without a document the count reaches the end and the style goes last.
            for (const XmlElement* c = tag->firstChild(); c && c->name() != std::string_view("document");
                 c = c->nextSibling())
                ++at;
            style = tag->insertChild(at, "style");
        }
        sheet.saveToXml(style);
        ++changed;
    }
    return changed;
}

bool ApplyToSelection(RichDocument& body, const TextStyle* text, const ParaStyle* para)
{
    bool applied = false;
    QTextCursor group(body.textDocument());
    // Groups the text and paragraph changes into a single undo step.
    group.beginEditBlock();
    // Text formatting needs a selection; a paragraph style is applied without one.
    if (text && body.hasSelection()) {
        body.applyTextStyle(body.styleSheet().findOrAddTextStyle(*text));
        applied = true;
    }
    if (para) {
        body.applyParaStyle(body.styleSheet().findOrAddParaStyle(*para));
        applied = true;
    }
    group.endEditBlock();
    return applied;
}

void ClearFormatting(RichDocument& body, const TextStyle& defText, const ParaStyle& defPara)
{
    // The count includes the final paragraph separator. A body holding just "ab" counts 3, so end
    // is 2; an empty body gives 0.
    const int end = body.textDocument()->characterCount() - 1;
    body.applyListStyle(-1, 0, 0, end);
    body.applyParaStyle(0, 0, end);
    // Every item takes style 0: text in this component is always Unicode, so no item keeps a
    // style that the reduced sheet no longer has.
    body.applyTextStyle(0, 0, end);
    // Swapped only after everything uses style 0, so no item points past the end of the one-style
    // lists.
    body.setStyleSheet(ClearStyles(defText, defPara));
    RestoreURLsFromURLTags(body);
}

int GetUpdatedHeaderTextStyle(StyleSheet& cardSheet, const StyleSheet& header)
{
    // An existing header style is overwritten in place, so text already using its position follows
    // the new look.
    int no = cardSheet.textStyleByName(kHeaderName);
    if (no < 0) {
        cardSheet.textStyles.append(TextStyle());
        no = int(cardSheet.textStyles.size()) - 1;
    }
    // An empty header sheet gives a default-constructed style here, not a failure.
    cardSheet.textStyles[no] = header.textStyles.value(0);
    // Found by this name next time, whatever the header style was called.
    cardSheet.textStyles[no].name = kHeaderName;
    return no;
}

int GetUpdatedHeaderParaStyle(StyleSheet& cardSheet, const StyleSheet& header)
{
    int no = cardSheet.paraStyleByName(kHeaderName);
    if (no < 0) {
        cardSheet.paraStyles.append(ParaStyle());
        no = int(cardSheet.paraStyles.size()) - 1;
    }
    cardSheet.paraStyles[no] = header.paraStyles.value(0);
    cardSheet.paraStyles[no].name = kHeaderName;
    return no;
}

}  // namespace qdx
