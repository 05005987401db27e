#pragma once

// The dialogs of the card editor, shown modally over parent. Each edits its arguments in
// place and returns false (nullopt) on Cancel. QtDialogs shows them.

#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QString>

#include <optional>

class QWidget;

namespace qdx {

// page: 0 indents and spacing, 1 borders and background.
bool RunParagraphDialog(QWidget* parent, ParaStyle& p, int page);
std::optional<QString> RunSymbolDialog(QWidget* parent);
// False also when the target is left empty.
bool RunHyperlinkDialog(QWidget* parent, QString& text, QString& target);
// False also when the text to find is left empty.
bool RunFindDialog(QWidget* parent, QString& text, QString& replacement, bool& matchCase, bool& wholeWords,
                   bool replace);
bool RunBackgroundDialog(QWidget* parent, Background& bg);

}  // namespace qdx
