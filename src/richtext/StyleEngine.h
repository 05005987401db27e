#pragma once

// What the style commands do to card bodies, without a window: the default style, rewriting
// the styles of many cards, applying a template to a selection, clearing formats and the
// header styles that joined cards use.

#include "richtext/StyleSheet.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace qdx {

class RichDocument;
class TCard;

// Text style 0 of the template sheet, always Unicode and standard.
TextStyle DefaultTextStyle(const StyleSheet& templates);
ParaStyle DefaultParaStyle(const StyleSheet& templates);
// Named like the default style, or "Default".
bool IsDefaultTextStyle(const TextStyle& s, const TextStyle& def);
bool IsDefaultParaStyle(const ParaStyle& s, const ParaStyle& def);
// A new card's sheet: a copy of each default style and no list styles.
StyleSheet ClearStyles(const TextStyle& defText, const ParaStyle& defPara);

// What "Apply" overwrites in every card: styles like the caret's (under the ignore sets), or
// styles named like the template.
enum class ApplyObject { SelectedText = 0, LikeSelected = 1, ToAllNamed = 2 };

struct StyleRewrite {
    ApplyObject object = ApplyObject::LikeSelected;
    bool text = true;
    bool para = true;
    TextStyle templateText;
    std::optional<ParaStyle> templatePara;  // a template may have no paragraph style
    TextStyle caretText;
    ParaStyle caretPara;
    QSet<QString> textIgnore;
    QSet<QString> paraIgnore;
};
// Returns whether a style of the sheet changed.
bool RewriteSheet(StyleSheet& sheet, const StyleRewrite& r);

// The default formatting over a card's sheet: styles that count as default (or, advanced,
// that compare equal to the default it replaces under the ignore sets) become the default.
struct DefaultRewrite {
    TextStyle text;
    ParaStyle para;
    bool advanced = false;
    TextStyle oldText;  // the default before the change
    ParaStyle oldPara;
    QSet<QString> textIgnore;
    QSet<QString> paraIgnore;
};
bool RewriteSheetToDefault(StyleSheet& sheet, const DefaultRewrite& r);

// Runs rewrite over each card's stored sheet and stores the sheet back only when it changed,
// so a card the rewrite does not touch keeps its bytes. Locked cards are left alone.
// progress gets the position before each card. Returns the cards changed.
int RewriteCardSheets(const QList<TCard*>& cards, const std::function<bool(StyleSheet&)>& rewrite,
                      const std::function<void(int)>& progress = {});

// A template to the body's selection: an equal style of the sheet is reused (names aside),
// otherwise a copy is appended. Returns whether anything was applied.
bool ApplyToSelection(RichDocument& body, const TextStyle* text, const ParaStyle* para);

// Every item and paragraph in style 0 (text items whose Unicode mark differs keep theirs),
// list markers removed, the sheet reset to the defaults, links restyled from their targets.
void ClearFormatting(RichDocument& body, const TextStyle& defText, const ParaStyle& defPara);

// The "Card Header" styles of a card sheet, added when missing and set from the header
// sheet's style 0; returns their positions.
int GetUpdatedHeaderTextStyle(StyleSheet& cardSheet, const StyleSheet& header);
int GetUpdatedHeaderParaStyle(StyleSheet& cardSheet, const StyleSheet& header);

}  // namespace qdx
