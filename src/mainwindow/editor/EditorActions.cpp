/*
 * Holds the fixed table of editor commands that actions are built from and hands out a read-only
 * view of it. A row is found by its name text, so the row order has no effect on that lookup. Key
 * text is split into separate shortcuts when an action is made, and a null key or icon leaves that
 * part of the action unset.
 */
#include "mainwindow/editor/EditorActions.h"

namespace qdx {

// The span points straight into static storage and copies nothing, so callers may keep it, and the
// text pointers in it, for as long as the program runs. Adding a row here does not create a
// command by itself: EditorCommands::build must also make the action by that name, and fillBars
// must place it.
std::span<const EditorActionSpec> EditorActionSpecs()
{
    // Static, because the returned span would otherwise point at an array that is gone when the
    // function returns. In "Ctrl+Return; Ctrl+Enter" the "; " parts two shortcuts for one command.
    // Select All and Find Next have no key here since Ctrl+A and F3 reach them through
    // EditorCommands::EditorKey.
    static const EditorActionSpec table[] = {
        {"rvActionCut", "Cu&t", "Ctrl+X", false, "edit-cut"},
        {"rvActionCopy", "&Copy", "Ctrl+C", false, "edit-copy"},
        {"rvActionPaste", "&Paste", "Ctrl+V", false, "edit-paste"},
        {"rvActionPasteAsText", "Paste as &Text", "Ctrl+Shift+V", false, nullptr},
        {"rvActionPasteSpecial", "Paste &Special...", "Ctrl+Alt+V", false, nullptr},
        {"rvActionUndo", "&Undo", "Ctrl+Z", false, "edit-undo"},
        {"rvActionRedo", "&Redo", "Ctrl+Y", false, "edit-redo"},
        {"rvActionSelectAll", "Select &All", nullptr, false, "edit-select-all"},
        {"rvActionFind", "&Find in Card...", "Ctrl+Alt+F", false, "edit-find"},
        {"rvActionFindNext", "Find &Next in Card", nullptr, false, nullptr},
        {"rvActionReplace", "&Replace in Card...", "Ctrl+Alt+H", false, "edit-find-replace"},
        {"rvActionCharCase", "C&hange Case", "Shift+F3", false, nullptr},
        {"rvActionBold", "&Bold", "Ctrl+B", true, "format-text-bold"},
        {"rvActionItalic", "&Italic", "Ctrl+I", true, "format-text-italic"},
        {"rvActionUnderline", "&Underline", "Ctrl+U", true, "format-text-underline"},
        {"rvActionStrikeOut", "&Strikeout", nullptr, true, "format-text-strikethrough"},
        {"rvActionFont", "&Font...", nullptr, false, "preferences-desktop-font"},
        {"rvActionColor", "Text &Color...", nullptr, false, "format-text-color"},
        {"rvActionBackColor", "Text &Background Color...", nullptr, false, "format-fill-color"},
        {"rvActionFillColor", "&Fill Color...", nullptr, false, "color-fill"},
        {"rvActionFontGrow", "&Larger Font", "Ctrl+.; Ctrl+[", false, "zoom-in"},
        {"rvActionFontShrink", "S&maller Font", "Ctrl+,; Ctrl+]", false, "zoom-out"},
        {"rvActionLineSpacing100", "Single Line Spacing", "Ctrl+1", false, nullptr},
        {"rvActionLineSpacing150", "1.5 Line Spacing", "Ctrl+5", false, nullptr},
        {"rvActionLineSpacing200", "Double Line Spacing", "Ctrl+2", false, nullptr},
        {"rvActionBullets", "&Bullets", nullptr, true, "format-list-unordered"},
        {"rvActionNumbering", "&Numbering", nullptr, true, "format-list-ordered"},
        {"rvActionIndentInc", "&Increase Indent", nullptr, false, "format-indent-more"},
        {"rvActionIndentDec", "&Decrease Indent", nullptr, false, "format-indent-less"},
        {"rvActionParagraph", "&Paragraph...", nullptr, false, "format-indent-more"},
        {"rvActionParaBorder", "Paragraph B&orders and Background...", nullptr, false, nullptr},
        {"rvActionInsertPageBreak", "Page &Break", "Ctrl+Return; Ctrl+Enter", false, nullptr},
        {"rvActionInsertPicture", "&Picture...", nullptr, false, "insert-image"},
        {"rvActionInsertSymbol", "&Symbol...", nullptr, false, "insert-text"},
        {"rvActionInsertHLine", "&Horizontal Line", "Ctrl+-", false, "insert-horizontal-rule"},
        {"rvActionInsertHyperlink", "&Hyperlink...", "Ctrl+K", false, "insert-link"},
        {"rvActionAlignLeft", "Align &Left", "Ctrl+L", true, "format-justify-left"},
        {"rvActionAlignCenter", "Align C&enter", "Ctrl+E", true, "format-justify-center"},
        {"rvActionAlignRight", "Align &Right", "Ctrl+R", true, "format-justify-right"},
        {"rvActionJustify", "&Justify", "Ctrl+J", true, "format-justify-fill"},
    };
    // The array converts to a span that carries its length, so rows can be added without keeping a
    // count.
    return table;
}

}  // namespace qdx
