#include "mainwindow/editor/EditorCommands.h"

#include "core/UserPrompt.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/editor/EditorDialogs.h"
#include "mainwindow/window/MainActions.h"
#include "mainwindow/window/Tf_Main.h"
#include "richtext/RichDocument.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace qdx {

namespace {

constexpr double kPxPerPt = 96.0 / 72.0;

TextStyle StyleFromFormat(TextStyle s, const QTextCharFormat& f)
{
    const QFont font = f.font();
    if (!font.family().isEmpty()) s.fontName = font.family();
    if (f.fontPointSize() > 0) s.size = f.fontPointSize();
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strikeout = f.fontStrikeOut();
    s.overline = f.fontOverline();
    s.color = f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor(0, 0, 0);
    s.backColor = f.background().style() != Qt::NoBrush ? f.background().color() : QColor();
    s.scriptType = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? ScriptType::Superscript
                   : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? ScriptType::Subscript
                                                                              : ScriptType::Normal;
    s.jump = f.isAnchor();
    return s;
}

ParaStyle StyleFromFormat(ParaStyle s, const QTextBlockFormat& f)
{
    const Qt::Alignment a = f.alignment();
    s.alignment = a & Qt::AlignHCenter ? ParaAlignment::Center
                  : a & Qt::AlignJustify ? ParaAlignment::Justify
                  : a & Qt::AlignRight   ? ParaAlignment::Right
                                         : ParaAlignment::Left;
    s.leftIndent = f.leftMargin() / kPxPerPt;
    s.rightIndent = f.rightMargin() / kPxPerPt;
    s.firstIndent = f.textIndent() / kPxPerPt;
    s.spaceBefore = f.topMargin() / kPxPerPt;
    s.spaceAfter = f.bottomMargin() / kPxPerPt;
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight) {
        s.lineSpacingType = LineSpacingType::Percent;
        s.lineSpacing = int(f.lineHeight());
    }
    s.backgroundColor = f.background().style() != Qt::NoBrush ? f.background().color() : QColor();
    return s;
}

}  // namespace

// The paragraph dialog: indents, spacing, alignment, borders and background.
bool RunParagraphDialog(QWidget* parent, ParaStyle& p, int page)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlg_Paragraph"));
    dlg.setWindowTitle(QStringLiteral("Paragraph"));
    auto* tabs = new QTabWidget(&dlg);
    auto spin = [&](double v, double lo, double hi) {
        auto* s = new QDoubleSpinBox(&dlg);
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" pt"));
        s->setValue(v);
        return s;
    };
    auto* indents = new QWidget;
    auto* f1 = new QFormLayout(indents);
    auto* align = new QComboBox;
    align->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center"), QStringLiteral("Justify")});
    align->setCurrentIndex(int(p.alignment));
    f1->addRow(QStringLiteral("&Alignment:"), align);
    auto* left = spin(p.leftIndent, 0, 1000);
    auto* right = spin(p.rightIndent, 0, 1000);
    auto* first = spin(p.firstIndent, -1000, 1000);
    auto* before = spin(p.spaceBefore, 0, 1000);
    auto* after = spin(p.spaceAfter, 0, 1000);
    f1->addRow(QStringLiteral("&Left indent:"), left);
    f1->addRow(QStringLiteral("&Right indent:"), right);
    f1->addRow(QStringLiteral("&First line:"), first);
    f1->addRow(QStringLiteral("Space &before:"), before);
    f1->addRow(QStringLiteral("Space a&fter:"), after);
    auto* spacing = new QSpinBox;
    spacing->setRange(50, 500);
    spacing->setSuffix(QStringLiteral(" %"));
    spacing->setValue(p.lineSpacingType == LineSpacingType::Percent ? p.lineSpacing : 100);
    f1->addRow(QStringLiteral("Line &spacing:"), spacing);
    tabs->addTab(indents, QStringLiteral("Indents and Spacing"));

    auto* borders = new QWidget;
    auto* f2 = new QFormLayout(borders);
    auto* bstyle = new QComboBox;
    bstyle->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Double"),
                      QStringLiteral("Triple"), QStringLiteral("Thick inside"), QStringLiteral("Thick outside")});
    bstyle->setCurrentIndex(int(p.borderStyle));
    f2->addRow(QStringLiteral("Border &style:"), bstyle);
    auto* bwidth = new QSpinBox;
    bwidth->setRange(1, 20);
    bwidth->setValue(p.borderWidth);
    f2->addRow(QStringLiteral("Border &width:"), bwidth);
    QColor borderColor = p.borderColor, backColor = p.backgroundColor;
    auto colourButton = [&](QColor& c) {
        auto* b = new QPushButton(c.isValid() ? c.name() : QStringLiteral("(none)"));
        QObject::connect(b, &QPushButton::clicked, &dlg, [&c, b, &dlg] {
            const QColor n = QColorDialog::getColor(c.isValid() ? c : Qt::white, &dlg);
            if (n.isValid()) c = n;
            b->setText(c.isValid() ? c.name() : QStringLiteral("(none)"));
        });
        return b;
    };
    f2->addRow(QStringLiteral("Border &color:"), colourButton(borderColor));
    QCheckBox* sides[4];
    const char* names[4] = {"Left", "Top", "Right", "Bottom"};
    const bool vis[4] = {p.borderVisLeft, p.borderVisTop, p.borderVisRight, p.borderVisBottom};
    auto* sideRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        sides[i] = new QCheckBox(QString::fromLatin1(names[i]));
        sides[i]->setChecked(vis[i]);
        sideRow->addWidget(sides[i]);
    }
    f2->addRow(QStringLiteral("Sides:"), sideRow);
    f2->addRow(QStringLiteral("&Background:"), colourButton(backColor));
    auto* noBack = new QCheckBox(QStringLiteral("No background"));
    noBack->setChecked(!backColor.isValid());
    f2->addRow(QString(), noBack);
    tabs->addTab(borders, QStringLiteral("Borders and Background"));
    tabs->setCurrentIndex(page);

    auto* lay = new QVBoxLayout(&dlg);
    lay->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    p.alignment = ParaAlignment(align->currentIndex());
    p.leftIndent = left->value();
    p.rightIndent = right->value();
    p.firstIndent = first->value();
    p.spaceBefore = before->value();
    p.spaceAfter = after->value();
    p.lineSpacingType = LineSpacingType::Percent;
    p.lineSpacing = spacing->value();
    p.borderStyle = BorderStyle(bstyle->currentIndex());
    p.borderWidth = bwidth->value();
    p.borderColor = borderColor;
    p.borderVisLeft = sides[0]->isChecked();
    p.borderVisTop = sides[1]->isChecked();
    p.borderVisRight = sides[2]->isChecked();
    p.borderVisBottom = sides[3]->isChecked();
    p.backgroundColor = noBack->isChecked() ? QColor() : backColor;
    return true;
}

std::optional<QString> RunSymbolDialog(QWidget* parent)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlg_Symbol"));
    dlg.setWindowTitle(QStringLiteral("Symbol"));
    auto* grid = new QGridLayout(&dlg);
    QString chosen;
    // Latin-1 signs, then typographic, currency, arrows and mathematical signs.
    QList<char16_t> codes;
    for (char16_t c = 0xA1; c <= 0xBF; ++c) codes << c;
    for (char16_t c : {0xD7, 0xF7, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2020, 0x2021, 0x2022,
                       0x2026, 0x2030, 0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x21D2,
                       0x2200, 0x2202, 0x2203, 0x2205, 0x2208, 0x2211, 0x221A, 0x221E, 0x2229, 0x222A,
                       0x222B, 0x2248, 0x2260, 0x2261, 0x2264, 0x2265, 0x25A0, 0x25CF, 0x2605, 0x2610,
                       0x2611, 0x2660, 0x2663, 0x2665, 0x2666, 0x266A, 0x2713, 0x2717})
        codes << c;
    int i = 0;
    for (char16_t c : codes) {
        auto* b = new QToolButton(&dlg);
        b->setText(QString(QChar(c)));
        b->setAutoRaise(true);
        QObject::connect(b, &QToolButton::clicked, &dlg, [&dlg, &chosen, c] {
            chosen = QString(QChar(c));
            dlg.accept();
        });
        grid->addWidget(b, i / 16, i % 16);
        ++i;
    }
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return chosen;
}

bool RunHyperlinkDialog(QWidget* parent, QString& text, QString& target)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlg_Hyperlink"));
    dlg.setWindowTitle(QStringLiteral("Hyperlink"));
    auto* form = new QFormLayout(&dlg);
    auto* t = new QLineEdit(text);
    auto* u = new QLineEdit(target);
    form->addRow(QStringLiteral("&Text:"), t);
    form->addRow(QStringLiteral("&Target:"), u);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted || u->text().trimmed().isEmpty()) return false;
    text = t->text();
    target = u->text().trimmed();
    return true;
}

bool RunFindDialog(QWidget* parent, QString& text, QString& replacement, bool& matchCase, bool& wholeWords,
                   bool replace)
{
    QDialog dlg(parent);
    dlg.setObjectName(replace ? QStringLiteral("dlg_ReplaceInCard") : QStringLiteral("dlg_FindInCard"));
    dlg.setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout(&dlg);
    auto* what = new QLineEdit(text);
    form->addRow(QStringLiteral("Fi&nd what:"), what);
    auto* with = new QLineEdit(replacement);
    if (replace) form->addRow(QStringLiteral("Re&place with:"), with);
    auto* mc = new QCheckBox(QStringLiteral("Match &case"));
    mc->setChecked(matchCase);
    auto* ww = new QCheckBox(QStringLiteral("Match &whole word only"));
    ww->setChecked(wholeWords);
    form->addRow(mc);
    form->addRow(ww);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(replace ? QStringLiteral("Replace &All") : QStringLiteral("&Find Next"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted || what->text().isEmpty()) return false;
    text = what->text();
    replacement = with->text();
    matchCase = mc->isChecked();
    wholeWords = ww->isChecked();
    return true;
}

EditorCommands::EditorCommands(Tf_Main& window, CardPane& pane) : QObject(&pane), m_window(window), m_pane(pane)
{
    build();
    fillBars();
    UpdateEnabled();
}

RichDocument& EditorCommands::doc() const { return m_pane.Document(); }

WindowDialogs& EditorCommands::dialogs() const { return m_window.Dialogs(); }

bool EditorCommands::writable() const { return m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly(); }

QAction* EditorCommands::action(const QString& name) const
{
    return FindAction(&m_window, name);
}

QAction* EditorCommands::make(const char* name, const QString& caption, const char* key, const char* icon,
                              bool checkable)
{
    auto* a = new QAction(caption, &m_window);
    a->setObjectName(QString::fromLatin1(name));
    RegisterAction(&m_window, a);
    a->setCheckable(checkable);
    if (icon) a->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    if (key) {
        a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        // The editor's keys act where the editor has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_pane.Editor()->addAction(a);
    }
    return a;
}

void EditorCommands::build()
{
    CardEditor* ed = m_pane.Editor();
    auto on = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, f); };

    on(make("rvActionCut", QStringLiteral("Cu&t"), "Ctrl+X", "edit-cut"), [ed] { ed->cut(); });
    on(make("rvActionCopy", QStringLiteral("&Copy"), "Ctrl+C", "edit-copy"), [ed] { ed->copy(); });
    on(make("rvActionPaste", QStringLiteral("&Paste"), "Ctrl+V", "edit-paste"), [ed] { ed->paste(); });
    on(make("rvActionPasteAsText", QStringLiteral("Paste as &Text"), "Ctrl+Shift+V"), [this] { PasteAsText(); });
    on(make("rvActionPasteSpecial", QStringLiteral("Paste &Special..."), "Ctrl+Alt+V"), [this, ed] {
        const QMimeData* md = QApplication::clipboard()->mimeData();
        if (!md) return;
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
    on(make("rvActionUndo", QStringLiteral("&Undo"), "Ctrl+Z", "edit-undo"), [ed] { ed->undo(); });
    on(make("rvActionRedo", QStringLiteral("&Redo"), "Ctrl+Y", "edit-redo"), [ed] { ed->redo(); });
    on(make("rvActionSelectAll", QStringLiteral("Select &All"), "Ctrl+A", "edit-select-all"), [ed] { ed->selectAll(); });
    on(make("rvActionFind", QStringLiteral("&Find in Card..."), "Ctrl+Alt+F", "edit-find"), [this] { FindInCard(); });
    on(make("rvActionFindNext", QStringLiteral("Find &Next in Card"), "F3"), [this] { FindNext(); });
    on(make("rvActionReplace", QStringLiteral("&Replace in Card..."), "Ctrl+Alt+H", "edit-find-replace"),
       [this] { ReplaceInCard(); });
    on(make("rvActionCharCase", QStringLiteral("C&hange Case"), "Shift+F3"), [this] { ChangeCase(); });

    on(make("rvActionBold", QStringLiteral("&Bold"), "Ctrl+B", "format-text-bold", true), [this](bool v) {
        ChangeTextStyle([v](TextStyle& s) { s.bold = v; });
    });
    on(make("rvActionItalic", QStringLiteral("&Italic"), "Ctrl+I", "format-text-italic", true), [this](bool v) {
        ChangeTextStyle([v](TextStyle& s) { s.italic = v; });
    });
    on(make("rvActionUnderline", QStringLiteral("&Underline"), "Ctrl+U", "format-text-underline", true),
       [this](bool v) { ChangeTextStyle([v](TextStyle& s) { s.underline = v; }); });
    on(make("rvActionStrikeOut", QStringLiteral("&Strikeout"), nullptr, "format-text-strikethrough", true),
       [this](bool v) { ChangeTextStyle([v](TextStyle& s) { s.strikeout = v; }); });
    on(make("rvActionFont", QStringLiteral("&Font..."), nullptr, "preferences-desktop-font"), [this] {
        if (!writable()) return;
        const TextStyle cur = doc().styleSheet().textStyles.value(doc().styleNoOf(m_pane.Editor()->textCursor().charFormat()));
        QFont f(cur.fontName);
        f.setPointSizeF(cur.size);
        f.setBold(cur.bold);
        f.setItalic(cur.italic);
        f.setUnderline(cur.underline);
        f.setStrikeOut(cur.strikeout);
        const std::optional<QFont> r = dialogs().font(f);
        if (!r) return;
        ChangeTextStyle([&r](TextStyle& s) {
            s.fontName = r->family();
            if (r->pointSizeF() > 0) s.size = r->pointSizeF();
            s.bold = r->bold();
            s.italic = r->italic();
            s.underline = r->underline();
            s.strikeout = r->strikeOut();
        });
    });
    on(make("rvActionColor", QStringLiteral("Text &Color..."), nullptr, "format-text-color"), [this] {
        if (!writable()) return;
        const TextStyle cur = doc().styleSheet().textStyles.value(doc().styleNoOf(m_pane.Editor()->textCursor().charFormat()));
        if (const std::optional<QColor> c = dialogs().color(cur.color)) ChangeTextStyle([&c](TextStyle& s) { s.color = *c; });
    });
    on(make("rvActionBackColor", QStringLiteral("Text &Background Color..."), nullptr, "format-fill-color"), [this] {
        if (!writable()) return;
        const TextStyle cur = doc().styleSheet().textStyles.value(doc().styleNoOf(m_pane.Editor()->textCursor().charFormat()));
        if (const std::optional<QColor> c = dialogs().color(cur.backColor))
            ChangeTextStyle([&c](TextStyle& s) { s.backColor = *c; });
    });
    on(make("rvActionFillColor", QStringLiteral("&Fill Color..."), nullptr, "color-fill"), [this] {
        if (!writable()) return;
        const ParaStyle cur = doc().styleSheet().paraStyles.value(doc().paraNoOf(m_pane.Editor()->textCursor().blockFormat()));
        if (const std::optional<QColor> c = dialogs().color(cur.backgroundColor))
            ChangeParaStyle([&c](ParaStyle& p) { p.backgroundColor = *c; });
    });
    on(make("rvActionFontGrow", QStringLiteral("&Larger Font"), nullptr, "zoom-in"), [this] { GrowFont(1); });
    on(make("rvActionFontShrink", QStringLiteral("S&maller Font"), nullptr, "zoom-out"), [this] { GrowFont(-1); });
    action(QStringLiteral("rvActionFontGrow"))->setShortcuts({QKeySequence(QStringLiteral("Ctrl+.")), QKeySequence(QStringLiteral("Ctrl+["))});
    action(QStringLiteral("rvActionFontShrink"))->setShortcuts({QKeySequence(QStringLiteral("Ctrl+,")), QKeySequence(QStringLiteral("Ctrl+]"))});
    for (const char* n : {"rvActionFontGrow", "rvActionFontShrink"}) {
        QAction* a = action(QString::fromLatin1(n));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ed->addAction(a);
    }

    struct AlignSpec {
        const char* name;
        const char* caption;
        const char* key;
        const char* icon;
        ParaAlignment align;
    };
    const AlignSpec aligns[] = {
        {"rvActionAlignLeft", "Align &Left", "Ctrl+L", "format-justify-left", ParaAlignment::Left},
        {"rvActionAlignCenter", "Align C&enter", "Ctrl+E", "format-justify-center", ParaAlignment::Center},
        {"rvActionAlignRight", "Align &Right", "Ctrl+R", "format-justify-right", ParaAlignment::Right},
        {"rvActionJustify", "&Justify", "Ctrl+J", "format-justify-fill", ParaAlignment::Justify},
    };
    for (const AlignSpec& s : aligns) {
        const ParaAlignment al = s.align;
        on(make(s.name, QString::fromLatin1(s.caption), s.key, s.icon, true), [this, al] { SetAlignment(al); });
    }
    on(make("rvActionLineSpacing100", QStringLiteral("Single Line Spacing"), "Ctrl+1"), [this] { SetLineSpacing(100); });
    on(make("rvActionLineSpacing150", QStringLiteral("1.5 Line Spacing"), "Ctrl+5"), [this] { SetLineSpacing(150); });
    on(make("rvActionLineSpacing200", QStringLiteral("Double Line Spacing"), "Ctrl+2"), [this] { SetLineSpacing(200); });
    on(make("rvActionBullets", QStringLiteral("&Bullets"), nullptr, "format-list-unordered", true),
       [this] { ToggleList(ListType::Bullet); });
    on(make("rvActionNumbering", QStringLiteral("&Numbering"), nullptr, "format-list-ordered", true),
       [this] { ToggleList(ListType::Decimal); });
    on(make("rvActionIndentInc", QStringLiteral("&Increase Indent"), nullptr, "format-indent-more"), [this] { Indent(18); });
    on(make("rvActionIndentDec", QStringLiteral("&Decrease Indent"), nullptr, "format-indent-less"), [this] { Indent(-18); });
    auto paraDialog = [this](int page) {
        if (!writable()) return;
        ParaStyle p = doc().styleSheet().paraStyles.value(doc().paraNoOf(m_pane.Editor()->textCursor().blockFormat()));
        const ParaStyle before = p;
        const std::optional<ParaStyle> chosen = dialogs().paragraph(p, page);
        if (!chosen) return;
        p = *chosen;
        // Every property of the dialog goes to each selected paragraph.
        ChangeParaStyle([&p](ParaStyle& s) {
            const QString name = s.name;
            s = p;
            s.name = name;
        });
        Q_UNUSED(before);
    };
    on(make("rvActionParagraph", QStringLiteral("&Paragraph..."), nullptr, "format-indent-more"), [paraDialog] { paraDialog(0); });
    on(make("rvActionParaBorder", QStringLiteral("Paragraph B&orders and Background..."), nullptr),
       [paraDialog] { paraDialog(1); });

    on(make("rvActionInsertPageBreak", QStringLiteral("Page &Break"), "Ctrl+Return"), [this] { InsertPageBreak(); });
    action(QStringLiteral("rvActionInsertPageBreak"))->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Return")), QKeySequence(QStringLiteral("Ctrl+Enter"))});
    on(make("rvActionInsertPicture", QStringLiteral("&Picture..."), nullptr, "insert-image"), [this] {
        if (!writable()) return;
        const auto f = prompt().chooseOpenFile({.caption = QStringLiteral("Insert Picture"),
                                                .filters = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif)")});
        if (f && !f->path.isEmpty()) InsertPictureFile(f->path);
    });
    on(make("rvActionInsertSymbol", QStringLiteral("&Symbol..."), nullptr, "insert-text"), [this] {
        if (!writable()) return;
        if (const std::optional<QString> s = dialogs().symbol()) InsertSymbol(*s);
    });
    on(make("rvActionInsertHLine", QStringLiteral("&Horizontal Line"), "Ctrl+-", "insert-horizontal-rule"), [this] {
        if (!writable()) return;
        doc().cursor() = m_pane.Editor()->textCursor();
        doc().insertHorizontalLine();
        m_pane.Editor()->setTextCursor(doc().cursor());
    });
    on(make("rvActionInsertHyperlink", QStringLiteral("&Hyperlink..."), "Ctrl+K", "insert-link"), [this] {
        if (!writable()) return;
        const HyperlinkValues current{m_pane.Editor()->textCursor().selectedText(),
                                      m_pane.Editor()->textCursor().charFormat().property(RichProp::Tag).toString()};
        if (const std::optional<HyperlinkValues> link = dialogs().hyperlink(current))
            InsertHyperlink(link->text, link->target);
    });

    connect(ed, &QTextEdit::cursorPositionChanged, this, &EditorCommands::UpdateToolbars);
    connect(ed, &QTextEdit::currentCharFormatChanged, this, &EditorCommands::UpdateToolbars);
    connect(ed, &QTextEdit::selectionChanged, this, &EditorCommands::UpdateEnabled);
    connect(ed, &QTextEdit::undoAvailable, this, &EditorCommands::UpdateEnabled);
    connect(ed, &QTextEdit::redoAvailable, this, &EditorCommands::UpdateEnabled);
}

void EditorCommands::fillBars()
{
    const auto A = [this](const char* n) { return action(QString::fromLatin1(n)); };
    const auto fill = [&](QWidget* w, std::initializer_list<const char*> names, bool separatorFirst) {
        if (!w) return;
        auto* tb = qobject_cast<QToolBar*>(w);
        auto* menu = qobject_cast<QMenu*>(w);
        if (separatorFirst) tb ? void(tb->addSeparator()) : void(menu->addSeparator());
        for (const char* n : names) {
            if (!n)
                tb ? void(tb->addSeparator()) : void(menu->addSeparator());
            else
                w->addAction(A(n));
        }
    };
    fill(m_window.Toolbar(QStringLiteral("tb_Edit")),
         {"rvActionCut", "rvActionCopy", "rvActionPaste", nullptr, "rvActionUndo", "rvActionRedo", nullptr,
          "rvActionFind"},
         true);
    QToolBar* text = m_window.Toolbar(QStringLiteral("tb_Text"));
    m_font = text->findChild<QFontComboBox*>(QStringLiteral("cb_Font"));
    m_size = text->findChild<QComboBox*>(QStringLiteral("cb_FontSize"));
    m_font->setToolTip(QStringLiteral("Font List"));
    m_size->setToolTip(QStringLiteral("Font Size"));
    m_size->clear();
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 32}) m_size->addItem(QString::number(s));
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (!m_updatingToolbars) SetFontName(f.family());
    });
    connect(m_size, &QComboBox::textActivated, this, [this](const QString& t) {
        if (m_updatingToolbars) return;
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok && v > 0) SetFontSize(v);
    });
    fill(text,
         {"rvActionBold", "rvActionItalic", "rvActionUnderline", "rvActionStrikeOut", nullptr, "rvActionColor",
          "rvActionBackColor", nullptr, "rvActionFontGrow", "rvActionFontShrink"},
         true);
    fill(m_window.Toolbar(QStringLiteral("TB_Paragraph")),
         {"rvActionAlignLeft", "rvActionAlignCenter", "rvActionAlignRight", "rvActionJustify", nullptr,
          "rvActionBullets", "rvActionNumbering", "rvActionIndentDec", "rvActionIndentInc", nullptr,
          "rvActionFillColor", "rvActionParagraph"},
         true);
    fill(m_window.Toolbar(QStringLiteral("tb_Insert")),
         {"rvActionInsertPicture", "rvActionInsertSymbol", "rvActionInsertHLine", "rvActionInsertPageBreak",
          "rvActionInsertHyperlink"},
         true);

    if (QMenu* edit = m_window.MainMenu(QStringLiteral("mm_Edit"))) {
        QAction* first = edit->actions().value(0);
        const QList<QAction*> top = {A("rvActionUndo"), A("rvActionRedo"), nullptr, A("rvActionCut"),
                                     A("rvActionCopy"), A("rvActionPaste"), A("rvActionPasteAsText"),
                                     A("rvActionPasteSpecial"), A("rvActionSelectAll"), nullptr,
                                     A("rvActionFind"), A("rvActionFindNext"), A("rvActionReplace"), nullptr};
        for (QAction* a : top) {
            if (a)
                edit->insertAction(first, a);
            else
                edit->insertSeparator(first);
        }
    }
    if (QMenu* format = m_window.MainMenu(QStringLiteral("mm_Format"))) {
        format->addSeparator();
        format->addAction(A("rvActionFont"));
        QMenu* style = format->addMenu(QStringLiteral("Font St&yle"));
        style->setObjectName(QStringLiteral("mi_FontStyle"));
        fill(style, {"rvActionBold", "rvActionItalic", "rvActionUnderline", "rvActionStrikeOut", nullptr,
                     "rvActionFontGrow", "rvActionFontShrink", nullptr, "rvActionCharCase"},
             false);
        fill(format, {"rvActionColor", "rvActionBackColor", nullptr, "rvActionParagraph", "rvActionParaBorder",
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
    if (QMenu* insert = m_window.MainMenu(QStringLiteral("mm_Insert")))
        fill(insert, {"rvActionInsertPicture", "rvActionInsertSymbol", "rvActionInsertHLine",
                      "rvActionInsertPageBreak", "rvActionInsertHyperlink"},
             true);
}

void EditorCommands::UpdateEnabled()
{
    const bool shown = m_pane.CurrentCard() != nullptr;
    const bool edit = writable();
    const bool sel = m_pane.Editor()->textCursor().hasSelection();
    static const char* const readers[] = {"rvActionSelectAll", "rvActionFind", "rvActionFindNext"};
    for (const char* n : readers) action(QString::fromLatin1(n))->setEnabled(shown);
    action(QStringLiteral("rvActionCopy"))->setEnabled(shown && sel);
    action(QStringLiteral("rvActionCut"))->setEnabled(edit && sel);
    action(QStringLiteral("rvActionUndo"))->setEnabled(edit && doc().textDocument()->isUndoAvailable());
    action(QStringLiteral("rvActionRedo"))->setEnabled(edit && doc().textDocument()->isRedoAvailable());
    static const char* const writers[] = {
        "rvActionPaste", "rvActionPasteAsText", "rvActionPasteSpecial", "rvActionReplace", "rvActionCharCase",
        "rvActionBold", "rvActionItalic", "rvActionUnderline", "rvActionStrikeOut", "rvActionFont",
        "rvActionColor", "rvActionBackColor", "rvActionFillColor", "rvActionFontGrow", "rvActionFontShrink",
        "rvActionAlignLeft", "rvActionAlignCenter", "rvActionAlignRight", "rvActionJustify",
        "rvActionLineSpacing100", "rvActionLineSpacing150", "rvActionLineSpacing200", "rvActionBullets",
        "rvActionNumbering", "rvActionIndentInc", "rvActionIndentDec", "rvActionParagraph", "rvActionParaBorder",
        "rvActionInsertPageBreak", "rvActionInsertPicture", "rvActionInsertSymbol", "rvActionInsertHLine",
        "rvActionInsertHyperlink"};
    for (const char* n : writers) action(QString::fromLatin1(n))->setEnabled(edit);
    m_font->setEnabled(edit);
    m_size->setEnabled(edit);
}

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
    const int listNo = bf.hasProperty(RichProp::ListStyleNo) ? bf.intProperty(RichProp::ListStyleNo) : -1;
    const bool bullet = listNo >= 0 && listNo < sheet.listStyles.size() && !sheet.listStyles[listNo].levels.isEmpty() &&
                        sheet.listStyles[listNo].levels[0].type == ListType::Bullet;
    action(QStringLiteral("rvActionBullets"))->setChecked(listNo >= 0 && bullet);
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
    std::map<int, int> mapped;
    const auto target = [&](int from) {
        auto it = mapped.find(from);
        if (it != mapped.end()) return it->second;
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
    QList<Run> runs;
    QTextDocument* td = d.textDocument();
    for (QTextBlock b = td->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int s = std::max(from, fr.position()), e = std::min(to, fr.position() + fr.length());
            if (s < e) runs.append({s, e, target(d.styleNoOf(fr.charFormat()))});
        }
    QTextCursor edit(td);
    edit.beginEditBlock();
    for (const Run& r : runs) d.applyTextStyle(r.no, r.s, r.e);
    edit.endEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
    UpdateToolbars();
}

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
    ChangeParaStyle([percent](ParaStyle& p) {
        p.lineSpacingType = LineSpacingType::Percent;
        p.lineSpacing = percent;
    });
}

void EditorCommands::Indent(double points)
{
    ChangeParaStyle([points](ParaStyle& p) { p.leftIndent = std::max(0.0, p.leftIndent + points); });
}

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

void EditorCommands::ChangeCase()
{
    if (!writable()) return;
    CardEditor* ed = m_pane.Editor();
    QTextCursor c = ed->textCursor();
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    if (!c.hasSelection()) return;
    const QString text = c.selectedText();
    // lower -> UPPER -> Title -> lower
    enum { Upper, Title, Lower } next;
    if (text == text.toLower())
        next = Upper;
    else if (text == text.toUpper())
        next = Title;
    else
        next = Lower;
    QString out = next == Upper ? text.toUpper() : text.toLower();
    if (next == Title) {
        bool start = true;
        for (QChar& ch : out) {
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
            if (s >= e || fr.charFormat().isImageFormat()) continue;
            QTextCursor r(td);
            r.setPosition(s);
            r.setPosition(e, QTextCursor::KeepAnchor);
            const QString piece = out.mid(s - from, e - s);
            if (r.selectedText() != piece) r.insertText(piece, fr.charFormat());
        }
    edit.endEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    ed->setTextCursor(c);
}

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

void EditorCommands::InsertHyperlink(const QString& text, const QString& target)
{
    if (!writable() || target.isEmpty()) return;
    RichDocument& d = doc();
    CardEditor* ed = m_pane.Editor();
    QTextCursor c = ed->textCursor();
    StyleSheet& sheet = d.styleSheet();
    const int plain = d.styleNoOf(c.charFormat());
    TextStyle link = sheet.textStyles.value(plain);
    link.jump = true;
    link.underline = true;
    link.color = QColor(0, 0, 255);
    const int no = sheet.findOrAddTextStyle(link);
    QTextCharFormat f = d.charFormatFor(no);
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
    m_pane.Editor()->textCursor().insertText(symbol);
}

bool EditorCommands::InsertPictureFile(const QString& fileName)
{
    if (!writable()) return false;
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) return false;
    PictureData p;
    p.data = in.readAll();
    p.format = detectPictureFormat(p.data);
    if (p.format.isEmpty()) return false;
    doc().cursor() = m_pane.Editor()->textCursor();
    doc().insertPicture(p);
    m_pane.Editor()->setTextCursor(doc().cursor());
    return true;
}

void EditorCommands::PasteAsText()
{
    if (!writable()) return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    if (m_pane.Editor()->rescanWanted) m_pane.Editor()->rescanWanted();
    // Typed-in text: the caret's style, paragraphs at line ends.
    doc().cursor() = m_pane.Editor()->textCursor();
    doc().insertText(text);
    m_pane.Editor()->setTextCursor(doc().cursor());
}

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
        if (!b.blockFormat().hasProperty(RichProp::ParaStyleNo))
            paras.append({b.position(), sheet.findOrAddParaStyle(StyleFromFormat(sheet.paraStyles.value(0), b.blockFormat()))});
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            const int s = std::max(from, fr.position()), e = std::min(to, fr.position() + fr.length());
            if (s >= e || f.hasProperty(RichProp::TextStyleNo)) continue;
            TextStyle ts = StyleFromFormat(sheet.textStyles.value(0), f);
            runs.append({s, e, sheet.findOrAddTextStyle(ts), f.isAnchor() ? f.anchorHref() : QString()});
        }
    }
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
    const QString text = m_pane.Editor()->textCursor().hasSelection() ? m_pane.Editor()->textCursor().selectedText() : m_search;
    const std::optional<FindValues> f = dialogs().find({text, m_replacement, m_matchCase, m_wholeWords}, false);
    if (!f) return;
    m_matchCase = f->matchCase;
    m_wholeWords = f->wholeWords;
    m_search = f->text;
    FindNext();
}

bool EditorCommands::FindNext()
{
    if (!m_pane.CurrentCard()) return false;
    if (m_search.isEmpty()) {
        FindInCard();
        return m_pane.Editor()->textCursor().hasSelection();
    }
    RichDocument& d = doc();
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
    c.setPosition(r.end, QTextCursor::KeepAnchor);
    m_pane.Editor()->setTextCursor(c);
    return true;
}

void EditorCommands::ReplaceInCard()
{
    if (!writable()) return;
    const QString text = m_pane.Editor()->textCursor().hasSelection() ? m_pane.Editor()->textCursor().selectedText() : m_search;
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
    edit.beginEditBlock();
    int from = 0;
    for (;;) {
        const SearchResult r = d.find(m_search, from, o);
        if (!r.found) break;
        QTextCursor c(d.textDocument());
        c.setPosition(r.start);
        c.setPosition(r.end, QTextCursor::KeepAnchor);
        // The replacement takes the format of the first replaced character.
        QTextCursor first(d.textDocument());
        first.setPosition(r.start + 1);
        c.insertText(m_replacement, first.charFormat());
        from = r.start + int(m_replacement.size());
    }
    edit.endEditBlock();
}

void EditorCommands::EditorKey(QKeyEvent* e)
{
    const QKeySequence seq(e->keyCombination());
    if (seq == QKeySequence(QStringLiteral("Ctrl+A")))
        action(QStringLiteral("rvActionSelectAll"))->trigger();
    else if (seq == QKeySequence(QStringLiteral("F3")))
        action(QStringLiteral("rvActionFindNext"))->trigger();
}

}  // namespace qdx
