/*
 * Runs the card editor's commands. At construction it makes the actions from the spec table, ties
 * each to a handler, puts them on the toolbars and menus, and sets which are enabled. Formatting
 * does not write fonts or margins straight into the text: a copy of the style in use is changed,
 * found or added in the document's style sheet, and the text is then given that style's number.
 * Caret, selection and undo signals from the editor lead back here, so buttons and boxes follow
 * the text at the caret. Insertions that go through the document first copy the editor's caret
 * into the document's own cursor. The last search text and its options are kept, so a repeated
 * search needs no dialog.
 */
#include "mainwindow/editor/EditorCommands.h"

#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/editor/EditorActions.h"
#include "mainwindow/editor/FindInCardDialog.h"
#include "mainwindow/editor/HyperlinkDialog.h"
#include "mainwindow/editor/ParagraphDialog.h"
#include "mainwindow/editor/SymbolDialog.h"
#include "richtext/RichDocument.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>

#include <algorithm>
#include <map>

namespace qdx {

namespace {

// The largest size word processors accept; more only makes a card nobody can read.
constexpr int kMaxFontSize = 1638;

}  // namespace

// The pane becomes the QObject parent and so deletes this object. The three steps depend on their
// order: fillBars() looks up by name the actions build() made, and UpdateEnabled() uses the font
// and size boxes that fillBars() finds.
EditorCommands::EditorCommands(QWidget& window, WindowRegions& regions, WindowDialogs& dialogs, CardPane& pane)
    : QObject(&pane), m_window(window), m_regions(regions), m_dialogs(dialogs), m_pane(pane)
{
    build();
    fillBars();
    UpdateEnabled();
}

// Asked of the pane on each call instead of being kept, so the commands work on whatever document
// the pane gives at that moment.
RichDocument& EditorCommands::doc() const { return m_pane.Document(); }

WindowDialogs& EditorCommands::dialogs() const { return m_dialogs; }

// The gate for commands that change the card: a card must be shown and its editor must not be
// read-only. Handlers test it again themselves, because they can also be called without going
// through an action that is greyed out.
bool EditorCommands::writable() const { return m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly(); }

// Finds an action by the object name make() gave it. Callers here use the result without a null
// test, so a name passed in has to be one that build() made.
QAction* EditorCommands::action(const QString& name) const { return Action(&m_window, name); }

// Builds one action from its row in the spec table and registers it with the window, which is also
// its parent. The name must have a row; the assertion checks this only in builds where Q_ASSERT is
// active, and the row is read right after it.
QAction* EditorCommands::make(const char* name)
{
    const auto specs = EditorActionSpecs();
    const auto row = std::find_if(specs.begin(), specs.end(),
                                  [name](const EditorActionSpec& s) { return qstrcmp(s.Name, name) == 0; });
    Q_ASSERT(row != specs.end());
    auto* a = new QAction(QString::fromUtf8(row->Caption), &m_window);
    a->setObjectName(QString::fromLatin1(name));
    RegisterAction(&m_window, a);
    a->setCheckable(row->Checkable);
    if (row->Icon) a->setIcon(QIcon::fromTheme(QString::fromLatin1(row->Icon)));
    if (row->Key) {
        // One string can hold several shortcuts: text such as "Ctrl+X; Shift+Del" becomes a list
        // of two, and either triggers the action.
        a->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(row->Key)));
        // The editor's keys act where the editor has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut with this context works only while a widget the action was added to, or a
        // child of it, has the focus. Without this line the keys would do nothing while the user
        // types in the card.
        m_pane.Editor()->addAction(a);
    }
    return a;
}

// Makes the actions and connects them to their handlers, then connects the editor's signals. The
// handlers use triggered, which setChecked() does not emit, so UpdateToolbars() can set the check
// marks without changing the text's format.
void EditorCommands::build()
{
    CardEditor* ed = m_pane.Editor();
    // Passing this as the context object ends each connection when the commands object is
    // destroyed, though the actions belong to the window and may outlive it.
    auto on = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, f); };

    on(make("rvActionCut"), [ed] { ed->cut(); });
    on(make("rvActionCopy"), [ed] { ed->copy(); });
    on(make("rvActionPaste"), [ed] { ed->paste(); });
    on(make("rvActionPasteAsText"), [this] { PasteAsText(); });
    on(make("rvActionPasteSpecial"), [this, ed] {
        const QMimeData* md = QApplication::clipboard()->mimeData();
        if (!md) return;
        // Holds only what the clipboard offers, so a position has no fixed meaning: "Picture" is 2
        // when all three kinds are there but 1 when only text and a picture are. That is why the
        // answer is turned back into its string before it is compared.
        QStringList kinds;
        if (md->hasHtml()) kinds << QStringLiteral("Formatted text");
        if (md->hasText()) kinds << QStringLiteral("Unformatted text");
        if (md->hasImage()) kinds << QStringLiteral("Picture");
        if (kinds.isEmpty()) return;
        const std::optional<int> k = dialogs().pasteFormat(kinds);
        if (!k || *k < 0) return;
        const QString kind = kinds.at(*k);
        if (kind == QLatin1String("Unformatted text")) {
            PasteAsText();
        } else if (kind == QLatin1String("Picture")) {
            // The clipboard gives a decoded image, while the document stores a picture as file
            // bytes with a format name, so the image is first written as PNG into memory.
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            qvariant_cast<QImage>(md->imageData()).save(&buf, "PNG");
            doc().cursor() = ed->textCursor();
            doc().insertPicture(PictureData{png, QStringLiteral("png")});
        } else {
            ed->paste();
        }
    });
    on(make("rvActionUndo"), [this, ed] {
        // The outer undo goes first. Only when it is not set, has nothing to undo or returns false
        // does the editor undo its own last step, so one key press never undoes in both places.
        if (OuterUndoAvailable && OuterUndoAvailable() && OuterUndo && OuterUndo()) return;
        ed->undo();
    });
    on(make("rvActionRedo"), [ed] { ed->redo(); });
    // Ctrl+A and F3 belong to the card commands; the editor takes them while it has the focus
    // (CardEditor::editorKey), so one key never names two commands.
    on(make("rvActionSelectAll"), [ed] { ed->selectAll(); });
    on(make("rvActionFind"), [this] { FindInCard(); });
    on(make("rvActionFindNext"), [this] { FindNext(); });
    on(make("rvActionReplace"), [this] { ReplaceInCard(); });
    on(make("rvActionCharCase"), [this] { ChangeCase(); });

    // The action is checkable, so v is the state after the click. A selection of mixed text is set
    // to that one state; it is not flipped run by run.
    on(make("rvActionBold"), [this](bool v) { ChangeTextStyle([v](TextStyle& s) { s.bold = v; }); });
    on(make("rvActionItalic"), [this](bool v) { ChangeTextStyle([v](TextStyle& s) { s.italic = v; }); });
    on(make("rvActionUnderline"), [this](bool v) { ChangeTextStyle([v](TextStyle& s) { s.underline = v; }); });
    on(make("rvActionStrikeOut"), [this](bool v) { ChangeTextStyle([v](TextStyle& s) { s.strikeout = v; }); });
    on(make("rvActionFont"), [this] {
        if (!writable()) return;
        // The dialog starts from the sheet style of the text at the caret. For a number the sheet
        // does not have, value() gives a default style instead of failing.
        const TextStyle cur =
            doc().styleSheet().textStyles.value(doc().styleNoOf(m_pane.Editor()->textCursor().charFormat()));
        const std::optional<QFont> r = dialogs().font(cur.toFont());
        if (!r) return;
        ChangeTextStyle([&r](TextStyle& s) { s.takeFont(*r); });
    });
    on(make("rvActionColor"), [this] {
        if (!writable()) return;
        const TextStyle cur =
            doc().styleSheet().textStyles.value(doc().styleNoOf(m_pane.Editor()->textCursor().charFormat()));
        if (const std::optional<QColor> c = dialogs().color(cur.color))
            ChangeTextStyle([&c](TextStyle& s) { s.color = *c; });
    });
    on(make("rvActionBackColor"), [this] {
        if (!writable()) return;
        const TextStyle cur =
            doc().styleSheet().textStyles.value(doc().styleNoOf(m_pane.Editor()->textCursor().charFormat()));
        if (const std::optional<QColor> c = dialogs().color(cur.backColor))
            ChangeTextStyle([&c](TextStyle& s) { s.backColor = *c; });
    });
    on(make("rvActionFillColor"), [this] {
        if (!writable()) return;
        // The fill colour belongs to the paragraph, so it is read from the block format and goes
        // through ChangeParaStyle(), unlike the back colour above, which is part of the text
        // style.
        const ParaStyle cur =
            doc().styleSheet().paraStyles.value(doc().paraNoOf(m_pane.Editor()->textCursor().blockFormat()));
        if (const std::optional<QColor> c = dialogs().color(cur.backgroundColor))
            ChangeParaStyle([&c](ParaStyle& p) { p.backgroundColor = *c; });
    });
    on(make("rvActionFontGrow"), [this] { GrowFont(1); });
    on(make("rvActionFontShrink"), [this] { GrowFont(-1); });

    const std::pair<const char*, ParaAlignment> aligns[] = {
        {"rvActionAlignLeft", ParaAlignment::Left},
        {"rvActionAlignCenter", ParaAlignment::Center},
        {"rvActionAlignRight", ParaAlignment::Right},
        {"rvActionJustify", ParaAlignment::Justify},
    };
    for (const auto& [name, al] : aligns) on(make(name), [this, al] { SetAlignment(al); });
    on(make("rvActionLineSpacing100"), [this] { SetLineSpacing(100); });
    on(make("rvActionLineSpacing150"), [this] { SetLineSpacing(150); });
    on(make("rvActionLineSpacing200"), [this] { SetLineSpacing(200); });
    on(make("rvActionBullets"), [this] { ToggleList(ListType::Bullet); });
    on(make("rvActionNumbering"), [this] { ToggleList(ListType::Decimal); });
    on(make("rvActionIndentInc"), [this] { Indent(18); });
    on(make("rvActionIndentDec"), [this] { Indent(-18); });
    // Shared by two commands that differ only in the page the dialog opens on. It is captured by
    // value in their handlers, because this local is gone by the time they run.
    auto paraDialog = [this](int page) {
        if (!writable()) return;
        ParaStyle p = doc().styleSheet().paraStyles.value(doc().paraNoOf(m_pane.Editor()->textCursor().blockFormat()));
        const ParaStyle before = p;
        const std::optional<ParaStyle> chosen = dialogs().paragraph(p, page);
        if (!chosen) return;
        p = *chosen;
        // Every property of the dialog goes to each selected paragraph.
        ChangeParaStyle([&p](ParaStyle& s) {
            // The copy would also bring along the name from the dialog's style, so each style's
            // own name is saved first and put back afterwards.
            const QString name = s.name;
            s = p;
            s.name = name;
        });
        Q_UNUSED(before);
    };
    on(make("rvActionParagraph"), [paraDialog] { paraDialog(0); });
    on(make("rvActionParaBorder"), [paraDialog] { paraDialog(1); });

    on(make("rvActionInsertPageBreak"), [this] { InsertPageBreak(); });
    on(make("rvActionInsertPicture"), [this] {
        if (!writable()) return;
        const auto f = prompt().chooseOpenFile({.caption = QStringLiteral("Insert Picture"),
                                                .filters = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif)")});
        // A cancelled dialog gives no value, and an empty path counts as cancelled too.
        if (f && !f->path.isEmpty()) InsertPictureFile(f->path);
    });
    on(make("rvActionInsertSymbol"), [this] {
        if (!writable()) return;
        if (const std::optional<QString> s = dialogs().symbol()) InsertSymbol(*s);
    });
    on(make("rvActionInsertHLine"), [this] {
        if (!writable()) return;
        // The document inserts at its own cursor, so the editor's caret is copied in first. The
        // cursor is handed back afterwards so that the caret ends up where the insertion left it.
        doc().cursor() = m_pane.Editor()->textCursor();
        doc().insertHorizontalLine();
        m_pane.Editor()->setTextCursor(doc().cursor());
    });
    on(make("rvActionInsertHyperlink"), [this] {
        if (!writable()) return;
        // Fills the dialog with the selected text and with the target stored at the caret under
        // the same property InsertHyperlink() writes, so the target of an existing link shows up
        // for editing.
        const HyperlinkValues current{m_pane.Editor()->textCursor().selectedText(),
                                      m_pane.Editor()->textCursor().charFormat().property(RichProp::Tag).toString()};
        if (const std::optional<HyperlinkValues> link = dialogs().hyperlink(current))
            InsertHyperlink(link->text, link->target);
    });

    // Connected before UpdateToolbars() on the same signal, and Qt calls slots in the order of
    // connection. The toolbar therefore shows the format the next typed character will get, not
    // the link's.
    connect(ed, &QTextEdit::cursorPositionChanged, this, &EditorCommands::LeaveLinkAtItsEnd);
    connect(ed, &QTextEdit::cursorPositionChanged, this, &EditorCommands::UpdateToolbars);
    connect(ed, &QTextEdit::currentCharFormatChanged, this, &EditorCommands::UpdateToolbars);
    connect(ed, &QTextEdit::selectionChanged, this, &EditorCommands::UpdateEnabled);
    connect(ed, &QTextEdit::undoAvailable, this, &EditorCommands::UpdateEnabled);
    connect(ed, &QTextEdit::redoAvailable, this, &EditorCommands::UpdateEnabled);
}

// Puts the actions on the toolbars and menus and sets up the font and size boxes. It must run
// once, after build(), since it adds entries and connections without looking for earlier ones.
void EditorCommands::fillBars()
{
    const auto A = [this](const char* n) { return action(QString::fromLatin1(n)); };
    // Works for a toolbar or a menu: the two casts tell which one it is, and w must be one of
    // them. A null entry in names stands for a separator. A null widget is passed over, so a
    // window may lack some of these bars.
    const auto fill = [&](QWidget* w, std::initializer_list<const char*> names, bool separatorFirst) {
        if (!w) return;
        auto* tb = qobject_cast<QToolBar*>(w);
        auto* menu = qobject_cast<QMenu*>(w);
        if (separatorFirst) tb ? void(tb->addSeparator()) : void(menu->addSeparator());
        for (const char* n : names) {
            if (!n) tb ? void(tb->addSeparator()) : void(menu->addSeparator());
            else w->addAction(A(n));
        }
    };
    fill(m_regions.Toolbar(QStringLiteral("tb_Edit")),
         {"rvActionCut", "rvActionCopy", "rvActionPaste", nullptr, "rvActionUndo", "rvActionRedo", nullptr,
          "rvActionFind"},
         true);
    QToolBar* text = m_regions.Toolbar(QStringLiteral("tb_Text"));
    // Unlike the bars handed to fill(), this toolbar and its two boxes are required: they are used
    // here without a null test, and later by UpdateEnabled() and UpdateToolbars().
    m_font = text->findChild<QFontComboBox*>(QStringLiteral("cb_Font"));
    m_size = text->findChild<QComboBox*>(QStringLiteral("cb_FontSize"));
    m_font->setToolTip(QStringLiteral("Font List"));
    m_size->setToolTip(QStringLiteral("Font Size"));
    m_size->clear();
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 32}) m_size->addItem(QString::number(s));
    m_size->setEditable(true);
    // Keeps a typed text out of the list. Otherwise a size such as 13, once confirmed with Enter,
    // would be added as a new entry.
    m_size->setInsertPolicy(QComboBox::NoInsert);
    m_font->setInsertPolicy(QComboBox::NoInsert);
    // The boxes apply what the user chose from the list or confirmed with Enter, never the
    // text half-typed: every keystroke would leave a style (and a face that does not exist).
    connect(m_font, &QComboBox::textActivated, this, [this](const QString& family) {
        // The flag is set while UpdateToolbars() fills the boxes, so a value shown there is not
        // taken for a choice and applied to the text.
        if (!m_updatingToolbars) SetFontName(family);
    });
    connect(m_size, &QComboBox::textActivated, this, [this](const QString& t) {
        if (!m_updatingToolbars) ApplySizeText(t);
    });
    // Enter on a text the list lacks: a size is applied when it is one, a face is refused.
    connect(m_font->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // A face that is in the list needs nothing here, because the box then emits textActivated
        // itself and the handler above applies it.
        if (m_font->findText(m_font->currentText()) < 0) ResetTextBoxes();
    });
    connect(m_size->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_size->findText(m_size->currentText()) < 0) ApplySizeText(m_size->currentText());
    });
    // Leaving a box without confirming puts back what the caret's text has.
    for (QComboBox* box : {static_cast<QComboBox*>(m_font), m_size})
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, &EditorCommands::ResetTextBoxes);
    fill(text,
         {"rvActionBold", "rvActionItalic", "rvActionUnderline", "rvActionStrikeOut", nullptr, "rvActionColor",
          "rvActionBackColor", nullptr, "rvActionFontGrow", "rvActionFontShrink"},
         true);
    fill(m_regions.Toolbar(QStringLiteral("TB_Paragraph")),
         {"rvActionAlignLeft", "rvActionAlignCenter", "rvActionAlignRight", "rvActionJustify", nullptr,
          "rvActionBullets", "rvActionNumbering", "rvActionIndentDec", "rvActionIndentInc", nullptr,
          "rvActionFillColor", "rvActionParagraph"},
         true);
    fill(m_regions.Toolbar(QStringLiteral("tb_Insert")),
         {"rvActionInsertPicture", "rvActionInsertSymbol", "rvActionInsertHLine", "rvActionInsertPageBreak",
          "rvActionInsertHyperlink"},
         true);

    if (QMenu* edit = m_regions.MainMenu(QStringLiteral("mm_Edit"))) {
        // Null when the menu is empty, in which case insertAction() and insertSeparator() append.
        // Inserting each entry before this same action keeps the order of the list and puts the
        // whole group ahead of what the menu already held.
        QAction* first = edit->actions().value(0);
        const QList<QAction*> top = {A("rvActionUndo"),
                                     A("rvActionRedo"),
                                     nullptr,
                                     A("rvActionCut"),
                                     A("rvActionCopy"),
                                     A("rvActionPaste"),
                                     A("rvActionPasteAsText"),
                                     A("rvActionPasteSpecial"),
                                     A("rvActionSelectAll"),
                                     nullptr,
                                     A("rvActionFind"),
                                     A("rvActionFindNext"),
                                     A("rvActionReplace"),
                                     nullptr};
        for (QAction* a : top) {
            if (a) edit->insertAction(first, a);
            else edit->insertSeparator(first);
        }
    }
    if (QMenu* format = m_regions.MainMenu(QStringLiteral("mm_Format"))) {
        format->addSeparator();
        format->addAction(A("rvActionFont"));
        QMenu* style = format->addMenu(QStringLiteral("Font St&yle"));
        style->setObjectName(QStringLiteral("mi_FontStyle"));
        fill(style,
             {"rvActionBold", "rvActionItalic", "rvActionUnderline", "rvActionStrikeOut", nullptr, "rvActionFontGrow",
              "rvActionFontShrink", nullptr, "rvActionCharCase"},
             false);
        fill(format,
             {"rvActionColor", "rvActionBackColor", nullptr, "rvActionParagraph", "rvActionParaBorder",
              "rvActionFillColor"},
             false);
        QMenu* align = format->addMenu(QStringLiteral("&Alignment"));
        align->setObjectName(QStringLiteral("mi_Alignment"));
        fill(align, {"rvActionAlignLeft", "rvActionAlignCenter", "rvActionAlignRight", "rvActionJustify"}, false);
        QMenu* spacing = format->addMenu(QStringLiteral("Line &Spacing"));
        spacing->setObjectName(QStringLiteral("mi_LineSpacing"));
        fill(spacing, {"rvActionLineSpacing100", "rvActionLineSpacing150", "rvActionLineSpacing200"}, false);
        fill(format, {"rvActionBullets", "rvActionNumbering", "rvActionIndentInc", "rvActionIndentDec"}, true);
    }
    if (QMenu* insert = m_regions.MainMenu(QStringLiteral("mm_Insert")))
        fill(insert,
             {"rvActionInsertPicture", "rvActionInsertSymbol", "rvActionInsertHLine", "rvActionInsertPageBreak",
              "rvActionInsertHyperlink"},
             true);
}

// Sorts the commands by what they need: a shown card for finding and selecting, a selection as
// well for copying, and a writable card for changing. No signal connected in build() tells of a
// switch to or from read-only, so code that makes one should call this.
void EditorCommands::UpdateEnabled()
{
    const bool shown = m_pane.CurrentCard() != nullptr;
    const bool edit = writable();
    const bool sel = m_pane.Editor()->textCursor().hasSelection();
    static const char* const readers[] = {"rvActionSelectAll", "rvActionFind", "rvActionFindNext"};
    for (const char* n : readers) action(QString::fromLatin1(n))->setEnabled(shown);
    action(QStringLiteral("rvActionCopy"))->setEnabled(shown && sel);
    action(QStringLiteral("rvActionCut"))->setEnabled(edit && sel);
    // The outer undo can be on offer when the card itself is read-only or has no steps of its own,
    // so it enables the action by itself.
    action(QStringLiteral("rvActionUndo"))
        ->setEnabled((edit && doc().textDocument()->isUndoAvailable()) || (OuterUndoAvailable && OuterUndoAvailable()));
    action(QStringLiteral("rvActionRedo"))->setEnabled(edit && doc().textDocument()->isRedoAvailable());
    static const char* const writers[] = {
        "rvActionPaste",           "rvActionPasteAsText",    "rvActionPasteSpecial", "rvActionReplace",
        "rvActionCharCase",        "rvActionBold",           "rvActionItalic",       "rvActionUnderline",
        "rvActionStrikeOut",       "rvActionFont",           "rvActionColor",        "rvActionBackColor",
        "rvActionFillColor",       "rvActionFontGrow",       "rvActionFontShrink",   "rvActionAlignLeft",
        "rvActionAlignCenter",     "rvActionAlignRight",     "rvActionJustify",      "rvActionLineSpacing100",
        "rvActionLineSpacing150",  "rvActionLineSpacing200", "rvActionBullets",      "rvActionNumbering",
        "rvActionIndentInc",       "rvActionIndentDec",      "rvActionParagraph",    "rvActionParaBorder",
        "rvActionInsertPageBreak", "rvActionInsertPicture",  "rvActionInsertSymbol", "rvActionInsertHLine",
        "rvActionInsertHyperlink"};
    for (const char* n : writers) action(QString::fromLatin1(n))->setEnabled(edit);
    m_font->setEnabled(edit);
    m_size->setEnabled(edit);
}

// Shows the caret's text and paragraph style in the boxes and check marks. Both styles are read
// from the sheet through their numbers, so what is shown is what a formatting command would start
// from.
void EditorCommands::UpdateToolbars()
{
    m_updatingToolbars = true;
    const QTextCursor c = m_pane.Editor()->textCursor();
    const StyleSheet& sheet = doc().styleSheet();
    const TextStyle t = sheet.textStyles.value(doc().styleNoOf(c.charFormat()));
    const ParaStyle p = sheet.paraStyles.value(doc().paraNoOf(c.blockFormat()));
    // Looking a face up in the box is slow; most moves keep the face.
    if (m_shownFont != t.fontName || m_font->currentFont().family() != m_shownFamily) {
        m_font->setCurrentFont(QFont(t.fontName));
        m_shownFont = t.fontName;
        m_shownFamily = m_font->currentFont().family();
    }
    // A whole size prints without decimals, so 12.0 gives "12" and matches the list's entries,
    // while 10.5 stays "10.5". The box is written only when the text differs, which leaves its
    // text cursor alone otherwise.
    const QString size = QString::number(t.size);
    if (m_size->currentText() != size) m_size->setEditText(size);
    action(QStringLiteral("rvActionBold"))->setChecked(t.bold);
    action(QStringLiteral("rvActionItalic"))->setChecked(t.italic);
    action(QStringLiteral("rvActionUnderline"))->setChecked(t.underline);
    action(QStringLiteral("rvActionStrikeOut"))->setChecked(t.strikeout);
    action(QStringLiteral("rvActionAlignLeft"))->setChecked(p.alignment == ParaAlignment::Left);
    action(QStringLiteral("rvActionAlignCenter"))->setChecked(p.alignment == ParaAlignment::Center);
    action(QStringLiteral("rvActionAlignRight"))->setChecked(p.alignment == ParaAlignment::Right);
    action(QStringLiteral("rvActionJustify"))->setChecked(p.alignment == ParaAlignment::Justify);
    const QTextBlockFormat bf = c.blockFormat();
    // -1 stands for a paragraph in no list. The sheet is asked only after the range test, as a
    // number in the text need not exist in the sheet.
    const int listNo = bf.hasProperty(RichProp::ListStyleNo) ? bf.intProperty(RichProp::ListStyleNo) : -1;
    const bool bullet = listNo >= 0 && listNo < sheet.listStyles.size() && !sheet.listStyles[listNo].levels.isEmpty() &&
                        sheet.listStyles[listNo].levels[0].type == ListType::Bullet;
    action(QStringLiteral("rvActionBullets"))->setChecked(listNo >= 0 && bullet);
    // A list whose first level is not a bullet counts as numbering, and so does one that the sheet
    // lacks or that has no levels.
    action(QStringLiteral("rvActionNumbering"))->setChecked(listNo >= 0 && !bullet);
    m_updatingToolbars = false;
    UpdateEnabled();
}

// ---------------------------------------------------------------- formatting through the sheet

void EditorCommands::ChangeTextStyle(const std::function<void(TextStyle&)>& change)
{
    if (!writable()) return;
    RichDocument& d = doc();
    CardEditor* ed = m_pane.Editor();
    QTextCursor c = ed->textCursor();
    StyleSheet& sheet = d.styleSheet();
    // From old style number to new. With it the callback and the sheet search run once per style,
    // however many runs share that style.
    std::map<int, int> mapped;
    const auto target = [&](int from) {
        auto it = mapped.find(from);
        if (it != mapped.end()) return it->second;
        // A copy, so the entry in the sheet stays as it is and other text with this number does
        // not change. The altered copy gets the number of an equal style if there is one, else a
        // new entry.
        TextStyle s = sheet.textStyles.value(from);
        change(s);
        const int no = sheet.findOrAddTextStyle(s);
        mapped[from] = no;
        return no;
    };
    if (!c.hasSelection()) {
        // No selection: the change is for the text typed next.
        const int no = target(d.styleNoOf(c.charFormat()));
        QTextCharFormat f = d.charFormatFor(no);
        c.setCharFormat(f);
        ed->setTextCursor(c);
        // A block's length counts its paragraph separator, so 1 means an empty paragraph. It has
        // no characters to hold the format, so the format is also set on the block, where it stays
        // when the caret leaves and returns.
        if (c.block().length() == 1) {
            QTextCursor bc(c.block());
            bc.setBlockCharFormat(f);
        }
        UpdateToolbars();
        return;
    }
    const int from = c.selectionStart(), to = c.selectionEnd();
    struct Run {
        int s, e, no;
    };
    // Collected before anything is changed, because applying a style can split or join the
    // fragments being walked.
    QList<Run> runs;
    QTextDocument* td = d.textDocument();
    for (QTextBlock b = td->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Cuts the fragment down to the selection. With 5 to 12 selected and fragments 0 to 8
            // and 8 to 20, the runs are 5 to 8 and 8 to 12; a fragment outside the selection gives
            // s >= e and is dropped.
            const int s = std::max(from, fr.position()), e = std::min(to, fr.position() + fr.length());
            if (s < e) runs.append({s, e, target(d.styleNoOf(fr.charFormat()))});
        }
    QTextCursor edit(td);
    // Edit blocks belong to the document, not to the cursor that opens them, so the changes made
    // to it until endEditBlock() become a single undo step.
    edit.beginEditBlock();
    for (const Run& r : runs) d.applyTextStyle(r.no, r.s, r.e);
    edit.endEditBlock();
    // Selects the same text again, so that another format can be applied at once. The caret ends
    // up at the end of it, even if the selection was made backwards.
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    UpdateToolbars();
}

// The paragraph counterpart of ChangeTextStyle(). With no selection, start and end are the same
// position and the caret's paragraph is changed; a partly selected paragraph is changed as a
// whole.
void EditorCommands::ChangeParaStyle(const std::function<void(ParaStyle&)>& change)
{
    if (!writable()) return;
    RichDocument& d = doc();
    const QTextCursor c = m_pane.Editor()->textCursor();
    StyleSheet& sheet = d.styleSheet();
    std::map<int, int> mapped;
    QTextDocument* td = d.textDocument();
    QList<QPair<int, int>> blocks;  // position, new style
    const int to = c.selectionEnd();
    // The end is included, so a selection from 3 to 10 also takes in a paragraph that begins at
    // 10.
    for (QTextBlock b = td->findBlock(c.selectionStart()); b.isValid() && b.position() <= to; b = b.next()) {
        const int old = d.paraNoOf(b.blockFormat());
        auto it = mapped.find(old);
        if (it == mapped.end()) {
            ParaStyle p = sheet.paraStyles.value(old);
            change(p);
            it = mapped.emplace(old, sheet.findOrAddParaStyle(p)).first;
        }
        blocks.append({b.position(), it->second});
    }
    QTextCursor edit(td);
    edit.beginEditBlock();
    // Styles change no text lengths, so the positions collected above still hold after earlier
    // paragraphs were restyled. The empty range from pos to pos names the paragraph to change.
    for (const auto& [pos, no] : blocks) d.applyParaStyle(no, pos, pos);
    edit.endEditBlock();
    UpdateToolbars();
}

void EditorCommands::SetFontName(const QString& family)
{
    ChangeTextStyle([&family](TextStyle& s) { s.fontName = family; });
}

void EditorCommands::SetFontSize(double points)
{
    ChangeTextStyle([points](TextStyle& s) { s.size = points; });
}

// Takes whole sizes from 1 to kMaxFontSize, with spaces around them ignored: " 14 " sets 14, while
// "10.5", "0", "2000" and "abc" change no text and put the caret's size back in the box.
void EditorCommands::ApplySizeText(const QString& text)
{
    bool ok = false;
    const int points = text.trimmed().toInt(&ok);
    if (ok && points >= 1 && points <= kMaxFontSize) SetFontSize(points);
    else ResetTextBoxes();
}

// Forces a refresh that UpdateToolbars() would otherwise skip as unneeded: with the remembered
// face cleared and the size text emptied, its comparisons find a difference and fill the boxes
// again.
void EditorCommands::ResetTextBoxes()
{
    m_shownFont.clear();
    m_size->setEditText(QString());
    UpdateToolbars();
    // A half-typed face can still stand in the box if its current item did not change, so the text
    // is taken from that item once more. With no current item the text becomes empty.
    m_font->setEditText(m_font->itemText(m_font->currentIndex()));
}

// Works on each run's own size, so 10 and 14 in one selection grow to 11 and 15. A size never
// falls below 1.
void EditorCommands::GrowFont(int points)
{
    ChangeTextStyle([points](TextStyle& s) { s.size = std::max(1.0, s.size + points); });
}

void EditorCommands::SetAlignment(ParaAlignment a)
{
    ChangeParaStyle([a](ParaStyle& p) { p.alignment = a; });
}

void EditorCommands::SetLineSpacing(int percent)
{
    // Type and value are set together, as the number is a percentage only under this type.
    ChangeParaStyle([percent](ParaStyle& p) {
        p.lineSpacingType = LineSpacingType::Percent;
        p.lineSpacing = percent;
    });
}

void EditorCommands::Indent(double points)
{
    // Stops at the margin: taking 18 from an indent of 10 gives 0, not -8. Each selected paragraph
    // moves from its own indent, so the differences between them remain unless this limit is
    // reached.
    ChangeParaStyle([points](ParaStyle& p) { p.leftIndent = std::max(0.0, p.leftIndent + points); });
}

// The caret's paragraph decides for the whole selection. If it is already in a list of this type,
// the list number stays -1, which UpdateToolbars() reads as no list; otherwise the selection gets
// a list of this type, also when it was in one of the other type.
void EditorCommands::ToggleList(ListType type)
{
    if (!writable()) return;
    RichDocument& d = doc();
    const QTextCursor c = m_pane.Editor()->textCursor();
    const QTextBlockFormat bf = c.blockFormat();
    StyleSheet& sheet = d.styleSheet();
    const int cur = bf.hasProperty(RichProp::ListStyleNo) ? bf.intProperty(RichProp::ListStyleNo) : -1;
    const bool same = cur >= 0 && cur < sheet.listStyles.size() && !sheet.listStyles[cur].levels.isEmpty() &&
                      sheet.listStyles[cur].levels[0].type == type;
    int listNo = -1;
    if (!same) {
        ListStyle ls;
        ls.name = type == ListType::Bullet ? QStringLiteral("Bullets") : QStringLiteral("Numbering");
        // Nine levels of the same type, each 24 further in than the last: 24 for the first, 48 for
        // the second, 216 for the ninth. Since the style is built the same way each time, the
        // sheet can find the earlier one instead of adding another.
        for (int level = 0; level < 9; ++level) {
            ListLevel l;
            l.type = type;
            l.leftIndent = 24.0 * (level + 1);
            ls.levels.append(l);
        }
        listNo = sheet.findOrAddListStyle(ls);
    }
    QTextCursor edit(d.textDocument());
    edit.beginEditBlock();
    d.applyListStyle(listNo, 0, c.selectionStart(), c.selectionEnd());
    edit.endEditBlock();
    UpdateToolbars();
}

// Changes the case of the selection or, without one, of the word at the caret; if there is no word
// either, nothing happens. The text as a whole decides the next form, so "Hello World" becomes
// lower case first.
void EditorCommands::ChangeCase()
{
    if (!writable()) return;
    CardEditor* ed = m_pane.Editor();
    QTextCursor c = ed->textCursor();
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    if (!c.hasSelection()) return;
    // Qt gives a paragraph break here as one character, so a character's index in this text is its
    // document position minus the start of the selection. The cutting into pieces below relies on
    // that.
    const QString text = c.selectedText();
    // lower -> UPPER -> Title -> lower
    enum { Upper, Title, Lower } next;
    if (text == text.toLower()) next = Upper;
    else if (text == text.toUpper()) next = Title;
    else next = Lower;
    QString out = next == Upper ? text.toUpper() : text.toLower();
    if (next == Title) {
        bool start = true;
        for (QChar& ch : out) {
            // A letter is raised when the character before it is neither a letter nor a digit:
            // "o'neil 2nd" becomes "O'Neil 2nd", with the n after the 2 left small.
            if (ch.isLetter() && start) ch = ch.toUpper();
            start = !ch.isLetterOrNumber();
        }
    }
    const int from = c.selectionStart(), to = c.selectionEnd();
    QTextDocument* td = doc().textDocument();
    QTextCursor edit(td);
    edit.beginEditBlock();
    // Run by run, so each keeps its format.
    for (QTextBlock b = td->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int s = std::max(from, fr.position()), e = std::min(to, fr.position() + fr.length());
            // A picture takes up a character position in the text. Writing text over it would
            // remove it, so image runs are passed over.
            if (s >= e || fr.charFormat().isImageFormat()) continue;
            QTextCursor r(td);
            r.setPosition(s);
            r.setPosition(e, QTextCursor::KeepAnchor);
            const QString piece = out.mid(s - from, e - s);
            // A piece that would not change, such as digits or spaces, is not written again.
            if (r.selectedText() != piece) r.insertText(piece, fr.charFormat());
        }
    edit.endEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
}

// A page break is a property of a paragraph, so the paragraph is split at the caret and the new
// one is marked to start a page. Its formats are built from the caret's style numbers, so the text
// goes on in the same style.
void EditorCommands::InsertPageBreak()
{
    if (!writable()) return;
    RichDocument& d = doc();
    QTextCursor c = m_pane.Editor()->textCursor();
    QTextBlockFormat bf = d.blockFormatFor(d.paraNoOf(c.blockFormat()));
    bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(bf, d.charFormatFor(d.styleNoOf(c.charFormat())));
    m_pane.Editor()->setTextCursor(c);
}

// Keeps typing from lengthening a link. Qt gives typed text the format of the character before the
// caret, so right behind a link the format for typing is replaced. At the start of a block there
// is no character before the caret, and with a selection there is no typing position to correct.
void EditorCommands::LeaveLinkAtItsEnd()
{
    CardEditor* ed = m_pane.Editor();
    const QTextCursor c = ed->textCursor();
    if (c.hasSelection() || c.atBlockStart() || !writable()) return;
    const RichDocument& d = doc();
    const StyleSheet& sheet = d.styleSheet();
    const auto isLink = [&](const QTextCharFormat& f) { return sheet.textStyles.value(d.styleNoOf(f)).jump; };
    const auto formatAt = [&](int pos) {  // of the character that ends at pos
        // A fresh cursor reads the format stored in the text. The editor's own cursor may carry
        // one chosen for the next typed character instead.
        QTextCursor at(d.textDocument());
        at.setPosition(pos);
        return at.charFormat();
    };
    const QTextCharFormat before = formatAt(c.position());
    if (!isLink(before)) return;
    // Inside the link the text typed belongs to it.
    if (!c.atBlockEnd() && isLink(formatAt(c.position() + 1))) return;
    // Typed text takes the format the text around the link has, else the sheet's first style.
    const QTextBlock block = c.block();
    int plain = 0;
    // Walks back through the block to the nearest character outside the link. In a block starting
    // at 100 with a link from 104 to 108 and the caret at 108, it stops at 104, whose character is
    // the one before the link. Going on to the block's start would read the character after that
    // position, not one before it.
    for (int pos = c.position() - 1; pos > block.position(); --pos)
        if (!isLink(formatAt(pos))) {
            plain = d.styleNoOf(formatAt(pos));
            break;
        }
    // With nothing selected this affects only what is typed next; the link's own text keeps its
    // format.
    ed->setCurrentCharFormat(d.charFormatFor(plain));
}

// Inserts a link at the caret or over the selection. Without a target nothing happens. With an
// empty text the selected words become the link, or the target itself is shown if nothing is
// selected.
void EditorCommands::InsertHyperlink(const QString& text, const QString& target)
{
    if (!writable() || target.isEmpty()) return;
    RichDocument& d = doc();
    CardEditor* ed = m_pane.Editor();
    QTextCursor c = ed->textCursor();
    StyleSheet& sheet = d.styleSheet();
    const int plain = d.styleNoOf(c.charFormat());
    TextStyle link = sheet.textStyles.value(plain);
    // The look builds on the caret's style, so face and size match the text around it. The jump
    // flag is what LeaveLinkAtItsEnd() uses to recognise a link.
    link.jump = true;
    link.underline = true;
    link.color = QColor(0, 0, 255);
    const int no = sheet.findOrAddTextStyle(link);
    QTextCharFormat f = d.charFormatFor(no);
    // The target is stored twice: under the document's own property, which the hyperlink command
    // reads back, and as Qt's anchor, which makes it a link for Qt's text classes.
    f.setProperty(RichProp::Tag, target);
    f.setAnchor(true);
    f.setAnchorHref(target);
    c.beginEditBlock();
    if (c.hasSelection() && (text.isEmpty() || text == c.selectedText())) {
        const QString keep = c.selectedText();
        c.insertText(keep, f);
    } else {
        c.insertText(text.isEmpty() ? target : text, f);
    }
    // What is typed after the link is plain text again.
    c.setCharFormat(d.charFormatFor(plain));
    c.endEditBlock();
    ed->setTextCursor(c);
}

void EditorCommands::InsertSymbol(const QString& symbol)
{
    if (!writable()) return;
    // The cursor is a copy, but the insertion replaces the editor's selection all the same, and Qt
    // moves the editor's caret along behind the new text.
    m_pane.Editor()->textCursor().insertText(symbol);
}

// Returns false, with the card unchanged, if the card is not writable, the file cannot be opened
// or its format is not recognised.
bool EditorCommands::InsertPictureFile(const QString& fileName)
{
    if (!writable()) return false;
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) return false;
    PictureData p;
    p.data = in.readAll();
    // Judged by the bytes, not by the file name, so the extension has no say in the format that is
    // stored.
    p.format = detectPictureFormat(p.data);
    if (p.format.isEmpty()) return false;
    doc().cursor() = m_pane.Editor()->textCursor();
    doc().insertPicture(p);
    m_pane.Editor()->setTextCursor(doc().cursor());
    return true;
}

// Takes only the clipboard's plain text, so fonts and colours from the source do not come along.
// An empty text returns before anything is signalled or changed.
void EditorCommands::PasteAsText()
{
    if (!writable()) return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    Q_EMIT m_pane.Editor()->rescanWanted();
    // Typed-in text: the caret's style, paragraphs at line ends.
    doc().cursor() = m_pane.Editor()->textCursor();
    doc().insertText(text);
    m_pane.Editor()->setTextCursor(doc().cursor());
}

// Gives sheet styles to text and paragraphs in the range that have no style number yet, by finding
// or adding a style that matches their direct format. What already has a number is left as it is.
// The two ends may come in either order.
void EditorCommands::AdoptFormats(int from, int to)
{
    RichDocument& d = doc();
    QTextDocument* td = d.textDocument();
    StyleSheet& sheet = d.styleSheet();
    if (from > to) std::swap(from, to);
    struct Run {
        int s, e, no;
        QString tag;
    };
    QList<Run> runs;
    QList<QPair<int, int>> paras;
    for (QTextBlock b = td->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        // The sheet's first paragraph style is passed along as the base for the conversion. Text
        // runs below do the same with the first text style.
        if (!b.blockFormat().hasProperty(RichProp::ParaStyleNo))
            paras.append({b.position(),
                          sheet.findOrAddParaStyle(ParaStyle::fromFormat(b.blockFormat(), sheet.paraStyles.value(0)))});
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            const int s = std::max(from, fr.position()), e = std::min(to, fr.position() + fr.length());
            if (s >= e || f.hasProperty(RichProp::TextStyleNo)) continue;
            TextStyle ts = TextStyle::fromFormat(f, sheet.textStyles.value(0));
            // The link target is noted now, while the run still has the format it came with; the
            // style is applied only later.
            runs.append({s, e, sheet.findOrAddTextStyle(ts), f.isAnchor() ? f.anchorHref() : QString()});
        }
    }
    // Returns before an edit block is opened when there is nothing to convert.
    if (runs.isEmpty() && paras.isEmpty()) return;
    QTextCursor edit(td);
    edit.beginEditBlock();
    for (const Run& r : runs) {
        if (!r.tag.isEmpty()) {
            QTextCursor t(td);
            t.setPosition(r.s);
            t.setPosition(r.e, QTextCursor::KeepAnchor);
            QTextCharFormat tf;
            tf.setProperty(RichProp::Tag, r.tag);
            // Merging adds just this property and keeps the rest of the run's format. The target
            // is then where the hyperlink command looks for it.
            t.mergeCharFormat(tf);
        }
        d.applyTextStyle(r.no, r.s, r.e);
    }
    for (const auto& [pos, no] : paras) d.applyParaStyle(no, pos, pos);
    edit.endEditBlock();
}

// ---------------------------------------------------------------- find and replace in the card

void EditorCommands::FindInCard()
{
    if (!m_pane.CurrentCard()) return;
    const QString text =
        m_pane.Editor()->textCursor().hasSelection() ? m_pane.Editor()->textCursor().selectedText() : m_search;
    const std::optional<FindValues> f = dialogs().find({text, m_replacement, m_matchCase, m_wholeWords}, false);
    if (!f) return;
    m_matchCase = f->matchCase;
    m_wholeWords = f->wholeWords;
    m_search = f->text;
    FindNext();
}

// Selects the next match from the caret and returns whether there was one. If nothing is found it
// beeps and leaves the selection alone.
bool EditorCommands::FindNext()
{
    if (!m_pane.CurrentCard()) return false;
    if (m_search.isEmpty()) {
        FindInCard();
        // FindInCard() has itself called this method again with the new text, so the outcome is
        // read from the selection and no second search is made.
        return m_pane.Editor()->textCursor().hasSelection();
    }
    RichDocument& d = doc();
    // The search runs from the document's own cursor, which has to be set to the editor's caret
    // first.
    d.cursor() = m_pane.Editor()->textCursor();
    SearchOptions o;
    o.matchCase = m_matchCase;
    o.wholeWords = m_wholeWords;
    const SearchResult r = d.find(m_search, o);
    if (!r.found) {
        QApplication::beep();
        return false;
    }
    QTextCursor c = m_pane.Editor()->textCursor();
    c.setPosition(r.start);
    // The anchor is at the start of the match, so the caret ends up behind it.
    c.setPosition(r.end, QTextCursor::KeepAnchor);
    m_pane.Editor()->setTextCursor(c);
    return true;
}

// Differs from FindInCard() in that it needs a writable card, opens the dialog in its replace form
// and also remembers the replacement. The values are stored first because replaceAll() reads them
// from the members.
void EditorCommands::ReplaceInCard()
{
    if (!writable()) return;
    const QString text =
        m_pane.Editor()->textCursor().hasSelection() ? m_pane.Editor()->textCursor().selectedText() : m_search;
    const std::optional<FindValues> f = dialogs().find({text, m_replacement, m_matchCase, m_wholeWords}, true);
    if (!f) return;
    m_replacement = f->replacement;
    m_matchCase = f->matchCase;
    m_wholeWords = f->wholeWords;
    m_search = f->text;
    replaceAll();
}

void EditorCommands::replaceAll()
{
    RichDocument& d = doc();
    SearchOptions o;
    o.matchCase = m_matchCase;
    o.wholeWords = m_wholeWords;
    QTextCursor edit(d.textDocument());
    // Groups the replacements so that one undo takes them all back.
    edit.beginEditBlock();
    d.replaceAll(m_search, m_replacement, o);
    edit.endEditBlock();
}

// Passes the two shared keys to the editor's own actions. The whole combination must match, so
// Shift+F3 does nothing here, and a disabled action ignores trigger(), so UpdateEnabled() governs
// these keys as well.
void EditorCommands::EditorKey(QKeyEvent* e)
{
    const QKeySequence seq(e->keyCombination());
    if (seq == QKeySequence(QStringLiteral("Ctrl+A"))) action(QStringLiteral("rvActionSelectAll"))->trigger();
    else if (seq == QKeySequence(QStringLiteral("F3"))) action(QStringLiteral("rvActionFindNext"))->trigger();
}

}  // namespace qdx
