#pragma once

// The card editor's standard commands: clipboard, undo, find and replace in the card, text and
// paragraph formatting, lists, inserting breaks, pictures, symbols, lines and links. Every
// format change goes through the card style sheet (an equal style is reused, otherwise one is
// added), so what the toolbars do is saved with the card.

#include "richtext/StyleSheet.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QFontComboBox;
class QKeyEvent;

namespace qdx {

class CardPane;
class RichDocument;
class WindowDialogs;
class WindowRegions;
class WindowDialogs;

class EditorCommands : public QObject {
    Q_OBJECT
public:
    EditorCommands(QWidget& window, WindowRegions& regions, WindowDialogs& dialogs, CardPane& pane);

    QAction* action(const QString& name) const;

    // ---- operations on the editor's selection (or the caret's paragraph / typing format)
    void ChangeTextStyle(const std::function<void(TextStyle&)>& change);
    void ChangeParaStyle(const std::function<void(ParaStyle&)>& change);
    void SetFontName(const QString& family);
    void SetFontSize(double points);
    void GrowFont(int points);
    void SetAlignment(ParaAlignment a);
    void SetLineSpacing(int percent);
    void ToggleList(ListType type);
    void Indent(double points);
    void ChangeCase();
    void InsertPageBreak();
    void InsertHyperlink(const QString& text, const QString& target);
    void InsertSymbol(const QString& symbol);
    bool InsertPictureFile(const QString& fileName);
    void PasteAsText();
    // Gives every run and paragraph of the range a style of the sheet matching its formats
    // (pasted content comes without style numbers).
    void AdoptFormats(int from, int to);

    void FindInCard();
    bool FindNext();
    void ReplaceInCard();
    void EditorKey(QKeyEvent* e);

    // A step over many cards that Undo takes back before the editor's own history: asked
    // whether there is one, and told to take it back.
    std::function<bool()> OuterUndoAvailable;
    std::function<bool()> OuterUndo;

    // The boxes and toggles show the formatting at the caret.
    void UpdateToolbars();
    void UpdateEnabled();
    bool UpdatingRVtoolbars() const { return m_updatingToolbars; }

    const QString& LastSearch() const { return m_search; }

private:
    // The command of that name in the editor's table, made and registered on the window.
    QAction* make(const char* name);
    void build();
    void fillBars();
    RichDocument& doc() const;
    WindowDialogs& dialogs() const;
    bool writable() const;
    void replaceAll();
    // A size typed or chosen in the size box; anything but a whole number of points is refused.
    void ApplySizeText(const QString& text);
    // The font and size boxes show the caret's style again.
    void ResetTextBoxes();
    // At the end of a link the text typed next is plain: a link grows only from inside.
    void LeaveLinkAtItsEnd();

    QWidget& m_window;
    WindowRegions& m_regions;
    WindowDialogs& m_dialogs;
    CardPane& m_pane;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    bool m_updatingToolbars = false;
    QString m_shownFont;    // the style's face the font box was last set to
    QString m_shownFamily;  // and the installed face the box chose for it
    QString m_search;
    QString m_replacement;
    bool m_matchCase = false;
    bool m_wholeWords = false;
};

}  // namespace qdx
