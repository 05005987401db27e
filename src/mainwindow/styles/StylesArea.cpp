/*
 * Manages a sheet of named style templates and applies their formatting to the selection, to
 * chosen cards or to the whole file. The sheet keeps text and paragraph styles in two parallel
 * lists, so one index names a pair, and the row in the list widget is that same index. Actions
 * wired in the constructor either edit the sheet and refresh the preview, or format cards through
 * ApplyToSelection, RewriteCards or the loop in ClearFormatting. Pair 0 is the default formatting,
 * which the sample page replaces. The format painter works beside this with its own copied pair.
 */
#include "mainwindow/styles/StylesArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/editor/EditorCommands.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/styles/Tf_StylesOptions.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "richtext/StyleEngine.h"
#include "richtext/StyleProperties.h"
#include "settings/IniFile.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qdx {

namespace {

// Restores the cursor on every way out.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so every set needs its own restore. Tying the two to
    // one object's lifetime keeps them paired, also when guards are nested.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QToolButton* CommandButton(QAction* a, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is named after its action with the three characters "ac_" cut off:
    // "ac_Styles_Apply" gives "b_Styles_Apply". An action name needs a prefix of that length for
    // this to work.
    b->setObjectName(QStringLiteral("b_") + a->objectName().mid(3));
    return b;
}

const QString kSettingFilter = QStringLiteral("setting files (*.ini)");

// The format painter's cursor: a brush over the text cursor.
QCursor PainterCursor()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 215, 0));
    p.drawRect(8, 1, 14, 6);
    p.drawLine(14, 7, 14, 11);
    p.drawLine(4, 4, 4, 22);
    p.drawLine(1, 4, 7, 4);
    p.drawLine(1, 22, 7, 22);
    // Painting has to end before the pixmap is used for the cursor.
    p.end();
    // The hot spot is on the stem of the text cursor, drawn at x 4 from y 4 to 22, and at its
    // middle: (4 + 22) / 2 = 13.
    return QCursor(pm, 4, 13);
}

}  // namespace

// The other areas are held by reference and have to outlive this object. The pages are built
// before the signals are connected, because the slots read their widgets, and the list is filled
// last.
StylesArea::StylesArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list, CardPane& pane,
                       tOptions& options, TasksPanel& tasks)
    : QObject(&window), m_window(&window), m_dialogs(dialogs), m_open(open), m_cards(list), m_pane(pane),
      m_options(options)
{
    // Edits both ignore sets in place and returns whether the dialog was accepted.
    // EditApplyOptions() goes through this member, so assigning another function replaces the
    // dialog.
    editApplyOptions = [this](QSet<QString>& text, QSet<QString>& para) {
        tf_StylesOptions dlg(text, para, m_window);
        const bool ok = dlg.exec() == QDialog::Accepted;
        // There are three outcomes for each set: accepted takes the dialog's set, cancelled after
        // a restore still stores the defaults, and a plain cancel leaves the set as it was. The
        // caller sees false in both cancelled cases.
        if (ok || dlg.TextRestored()) text = ok ? dlg.TextIgnoreSet() : defaultTextIgnoreSet();
        if (ok || dlg.ParaRestored()) para = ok ? dlg.ParaIgnoreSet() : defaultParaIgnoreSet();
        return ok;
    };
    BuildStylesPage();
    BuildDefaultPage();
    tasks.addPage(m_stylesPage, QStringLiteral("Styles and Formatting"));
    tasks.addPage(m_defaultPage, QStringLiteral("Default Formatting"));
    // The second string of each pair has to match the caption given to addPage above, since
    // ShowPage is asked for the page by that caption.
    for (const auto& [name, page] : {std::pair{"ac_Format_Styles", "Styles and Formatting"},
                                     std::pair{"ac_Format_Default", "Default Formatting"}}) {
        QAction* a = Action(m_window, name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, &tasks,
                [&tasks, caption = QString::fromLatin1(page)] { tasks.ShowPage(caption); });
    }

    // Ties an action, found by name, to a slot with this object as context, so the connection ends
    // when this object does.
    const auto on = [this](const char* name, auto&& slot) {
        QAction* a = Action(m_window, name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The combo box indexes are passed on as they are, so the order of the items in
    // BuildStylesPage() is part of what ApplyStyle() expects.
    on("ac_Styles_Apply", [this] {
        ApplyStyle(m_applyObject->currentIndex(), m_applyCards->currentIndex(), m_text->isChecked(),
                   m_para->isChecked());
    });
    on("ac_Styles_Add", [this] { AddStyle(); });
    on("ac_Styles_Delete", [this] { DeleteStyle(); });
    on("ac_Styles_Change", [this] { ChangeStyle(); });
    on("ac_Styles_Load", [this] {
        FileRequest r;
        r.filters = kSettingFilter;
        if (const auto chosen = prompt().chooseOpenFile(r)) LoadCustomStyles(chosen->path);
    });
    on("ac_Styles_Save", [this] {
        FileRequest r;
        r.filters = kSettingFilter;
        r.defaultSuffix = QStringLiteral("ini");
        const auto chosen = prompt().chooseSaveFile(r);
        if (!chosen) return;
        IniFile ini;
        // An existing file is loaded first so that its other sections are carried over when the
        // styles section is written.
        if (QFileInfo::exists(chosen->path)) ini.load(chosen->path);
        ini.writeSection(tOptions::CustomStylesSection, m_options.TemplateSheet.toIni());
        if (!ini.save(chosen->path)) ShowError(QStringLiteral("Cannot write \"%1\".").arg(chosen->path));
    });
    on("ac_Styles_RestoreDefault", [this] {
        const QString path = m_options.GetDefaultSettingsFilePath();  // reports a missing file
        if (!path.isEmpty()) LoadCustomStyles(path);
    });
    on("ac_Styles_Help", [this] { Q_EMIT helpTopicRequested(QStringLiteral("Editing_Styles")); });
    on("ac_Styles_ApplyOptions", [this] { EditApplyOptions(); });
    on("ac_Styles_ClearFormatting", [this] { ClearFormatting(); });
    on("ac_Styles_Default_ApplyToNew", [this] { ApplyDefaultToNew(true); });
    on("ac_Styles_Default_ApplyToAll", [this] { ApplyDefaultToAll(false); });
    // The advanced form asks for the ignore sets first, and a cancelled dialog leaves the cards
    // and the default style unchanged.
    on("ac_Styles_Default_ApplyAdvanced", [this] {
        if (EditApplyOptions()) ApplyDefaultToAll(true);
    });
    on("ac_CurrStyleToHeader", [this] { CurrStyleToHeader(); });
    // toggled also fires when code changes the check state, which is why SetFormatPainter() blocks
    // signals while it sets the state itself.
    QAction* painter = Action(m_window, "ac_FormatPainter");
    // A click paints once; a double-click on the page's button keeps it on.
    connect(painter, &QAction::toggled, this, [this](bool v) { SetFormatPainter(v, false); });
    // These actions work without a selection or a writable card. Apply, Change and Delete are left
    // out because UpdateCustomStyleActions() decides on them each time the selection, the template
    // or the card changes.
    for (const char* n : {"ac_Styles_Add", "ac_Styles_Load", "ac_Styles_Save", "ac_Styles_RestoreDefault",
                          "ac_Styles_Help", "ac_Styles_ClearFormatting", "ac_Styles_Default_ApplyToNew",
                          "ac_Styles_Default_ApplyToAll", "ac_Styles_Default_ApplyAdvanced"})
        Action(m_window, n)->setEnabled(true);

    CardEditor* ed = m_pane.Editor();
    connect(ed, &QTextEdit::selectionChanged, this, &StylesArea::UpdateCustomStyleActions);
    connect(ed, &QTextEdit::selectionChanged, this, &StylesArea::ApplyFormatPainter);
    connect(ed, &QTextEdit::cursorPositionChanged, this, &StylesArea::UpdateTablesToolbar);
    // Moving to a read-only card, or to no card, also switches a running painter off. Unchecking
    // the action does it through the toggled signal, so the pointer shape is reset as well.
    connect(&m_pane, &CardPane::cardShown, this, [this] {
        const bool writable = m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly();
        Action(m_window, "ac_CurrStyleToHeader")->setEnabled(m_pane.CurrentCard());
        Action(m_window, "ac_FormatPainter")->setEnabled(writable);
        if (!writable && m_painterOn) Action(m_window, "ac_FormatPainter")->setChecked(false);
        UpdateCustomStyleActions();
    });
    // A lock can change while the same card stays on show, so the painter's action is updated here
    // too.
    connect(&m_pane, &CardPane::lockApplied, this, [this] {
        Action(m_window, "ac_FormatPainter")->setEnabled(m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly());
    });
    // Fills the list and, through SelectTemplate(), sets the first state of the preview and the
    // actions.
    SetCustomStyles();
}

StylesArea::~StylesArea() = default;

// ---------------------------------------------------------------- pages

void StylesArea::BuildStylesPage()
{
    // Built without a parent; the constructor hands the page to the tasks panel.
    m_stylesPage = new QWidget;
    m_stylesPage->setObjectName(QStringLiteral("ts_Styles"));
    auto* layout = new QVBoxLayout(m_stylesPage);

    auto* templates = new QGroupBox(QStringLiteral("Styles"), m_stylesPage);
    auto* tl = new QVBoxLayout(templates);
    m_list = new QListWidget(templates);
    m_list->setObjectName(QStringLiteral("lb_CustomStyles"));
    m_list->setMinimumHeight(90);
    tl->addWidget(m_list);
    m_preview = new QTextEdit(templates);
    m_preview->setObjectName(QStringLiteral("RV_CustomStyle"));
    // The view shows the document owned by m_previewDoc, so SelectTemplate() changes the preview
    // by rewriting that document and needn't touch the widget.
    m_preview->setDocument(m_previewDoc.textDocument());
    m_preview->setReadOnly(true);
    m_preview->setFixedHeight(48);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tl->addWidget(m_preview);
    // Two by two, so a narrow panel still shows every caption.
    auto* grid = new QGridLayout;
    int at = 0;
    for (const char* n : {"ac_Styles_Add", "ac_Styles_Delete", "ac_Styles_Load", "ac_Styles_Save"}) {
        // Counts row by row over two columns: the third button has at = 2 and lands in row 1,
        // column 0.
        grid->addWidget(CommandButton(Action(m_window, n), templates), at / 2, at % 2);
        ++at;
    }
    // The empty third column takes the spare width, which keeps the buttons together on the left.
    grid->setColumnStretch(2, 1);
    tl->addLayout(grid);
    tl->addWidget(CommandButton(Action(m_window, "ac_Styles_Change"), templates));
    tl->addWidget(CommandButton(Action(m_window, "ac_Styles_RestoreDefault"), templates));
    layout->addWidget(templates);

    auto* apply = new QGroupBox(QStringLiteral("Apply"), m_stylesPage);
    auto* al = new QVBoxLayout(apply);
    auto* checks = new QHBoxLayout;
    m_text = new QCheckBox(QStringLiteral("Text"), apply);
    m_text->setObjectName(QStringLiteral("chb_CustStyle_text"));
    m_text->setChecked(true);
    m_para = new QCheckBox(QStringLiteral("Paragraph"), apply);
    m_para->setObjectName(QStringLiteral("chb_CustStyle_para"));
    m_para->setChecked(true);
    checks->addWidget(m_text);
    checks->addWidget(m_para);
    checks->addStretch();
    al->addLayout(checks);
    m_applyObject = new QComboBox(apply);
    m_applyObject->setObjectName(QStringLiteral("cb_StyleApplyObject"));
    // ApplyStyle() and UpdateCustomStyleActions() go by these positions: 0 is the selection, 1
    // what looks like it, 2 the styles named in the caption. Reordering the items means changing
    // both methods.
    m_applyObject->addItems({QStringLiteral("to selected text"), QStringLiteral("to all like selected"),
                             QStringLiteral("to all \"Default\"")});
    al->addWidget(m_applyObject);
    m_applyCards = new QComboBox(apply);
    m_applyCards->setObjectName(QStringLiteral("cb_StyleApplyCards"));
    m_applyCards->addItems({QStringLiteral("in selected card(s)"), QStringLiteral("in all cards")});
    al->addWidget(m_applyCards);
    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(CommandButton(Action(m_window, "ac_Styles_Apply"), apply));
    applyRow->addWidget(CommandButton(Action(m_window, "ac_Styles_ApplyOptions"), apply));
    applyRow->addStretch();
    al->addLayout(applyRow);
    layout->addWidget(apply);

    auto* clear = new QGroupBox(QStringLiteral("Formatting"), m_stylesPage);
    auto* cl = new QVBoxLayout(clear);
    m_clearScope = new QComboBox(clear);
    m_clearScope->setObjectName(QStringLiteral("cb_ClearFormatingObject"));
    m_clearScope->addItems({QStringLiteral("to selected cards"), QStringLiteral("to all cards")});
    cl->addWidget(m_clearScope);
    cl->addWidget(CommandButton(Action(m_window, "ac_Styles_ClearFormatting"), clear));
    cl->addWidget(CommandButton(Action(m_window, "ac_CurrStyleToHeader"), clear));
    auto* painter = CommandButton(Action(m_window, "ac_FormatPainter"), clear);
    // A double-click has no signal on a tool button, so eventFilter() watches for it.
    painter->installEventFilter(this);
    cl->addWidget(painter);
    cl->addWidget(CommandButton(Action(m_window, "ac_Styles_Help"), clear));
    layout->addWidget(clear);
    layout->addStretch();

    // Connected after all the widgets exist, since SelectTemplate() goes on to read the apply
    // boxes and the preview.
    connect(m_list, &QListWidget::currentRowChanged, this, &StylesArea::SelectTemplate);
    connect(m_applyObject, &QComboBox::currentIndexChanged, this, [this] {
        // Available whenever the card-scope choice is, which is always.
        Action(m_window, "ac_Styles_ApplyOptions")->setEnabled(m_applyCards->isEnabled());
        UpdateCustomStyleActions();
    });
}

void StylesArea::BuildDefaultPage()
{
    m_defaultPage = new QWidget;
    m_defaultPage->setObjectName(QStringLiteral("ts_DefaultFormatting"));
    auto* layout = new QVBoxLayout(m_defaultPage);
    m_sample = new QTextEdit(m_defaultPage);
    m_sample->setObjectName(QStringLiteral("RV_Default"));
    // As with the preview, the widget shows a document owned elsewhere: PrepareRV_Default() fills
    // it and EditSample() reformats it.
    m_sample->setDocument(m_sampleDoc.textDocument());
    m_sample->setReadOnly(true);
    m_sample->setMinimumHeight(160);
    layout->addWidget(m_sample, 1);
    auto* row = new QHBoxLayout;
    auto* font = new QPushButton(QStringLiteral("&Font..."), m_defaultPage);
    font->setObjectName(QStringLiteral("b_DefaultFont"));
    auto* para = new QPushButton(QStringLiteral("&Paragraph..."), m_defaultPage);
    para->setObjectName(QStringLiteral("b_DefaultParagraph"));
    connect(font, &QPushButton::clicked, this, [this] { EditSample(true); });
    connect(para, &QPushButton::clicked, this, [this] { EditSample(false); });
    row->addWidget(font);
    row->addWidget(para);
    row->addStretch();
    layout->addLayout(row);
    for (const char* n :
         {"ac_Styles_Default_ApplyToNew", "ac_Styles_Default_ApplyToAll", "ac_Styles_Default_ApplyAdvanced"})
        layout->addWidget(CommandButton(Action(m_window, n), m_defaultPage));
}

// ---------------------------------------------------------------- templates

void StylesArea::SetCustomStyles()
{
    // Clearing and refilling would call SelectTemplate() for passing rows. With signals blocked it
    // runs once, by hand, when the list is complete.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const TextStyle& s : m_options.TemplateSheet.textStyles) m_list->addItem(s.name);
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    // For an empty sheet the row is -1, which SelectTemplate() accepts: it leaves the preview
    // blank and the template actions off.
    SelectTemplate(m_list->currentRow());
}

void StylesArea::SelectTemplate(int index)
{
    m_previewDoc.setStyleSheet(m_options.TemplateSheet);
    m_previewDoc.clear();
    // A sheet may have fewer paragraph styles than text styles. With five text and three paragraph
    // styles, template 4 is previewed with paragraph style 0.
    const int paraNo = index < m_options.TemplateSheet.paraStyles.size() ? index : 0;
    if (index >= 0) m_previewDoc.appendParagraph(QStringLiteral("Sample text"), index, paraNo);
    UpdateCustomStyleActions();
}

void StylesArea::UpdateCustomStyleActions()
{
    const int i = m_list->currentRow();
    const bool card = m_pane.CurrentCard() && !m_pane.Editor()->isReadOnly();
    // Applying to the default style (item 2) needs no selection, as it doesn't depend on what is
    // selected; the other two choices do.
    const bool target = m_pane.Editor()->textCursor().hasSelection() || m_applyObject->currentIndex() == 2;
    Action(m_window, "ac_Styles_Apply")->setEnabled(i >= 0 && target && card);
    Action(m_window, "ac_Styles_Change")->setEnabled(i >= 0 && target && m_pane.CurrentCard());
    // Row 0 is the default style, which DeleteStyle() refuses to remove too.
    Action(m_window, "ac_Styles_Delete")->setEnabled(i > 0);
}

TextStyle StylesArea::GetCurrentTextStyle() const
{
    const RichDocument& d = m_pane.Document();
    // For a selection this is the format at the cursor's moving end, so a selection with mixed
    // styles yields one of them.
    const QTextCursor c = m_pane.Editor()->textCursor();
    const int no = c.charFormat().intProperty(RichProp::TextStyleNo);
    // The number is an index into the card's own sheet, not into the templates. One that doesn't
    // fit the sheet gives the default template style instead of reading past the list.
    if (no < 0 || no >= d.styleSheet().textStyles.size()) return GetDefaultTextStyle();
    return d.styleSheet().textStyles[no];
}

ParaStyle StylesArea::GetCurrentParaStyle() const
{
    const RichDocument& d = m_pane.Document();
    // Works like the text style above, with the style number taken from the caret's paragraph.
    const int no = m_pane.Editor()->textCursor().blockFormat().intProperty(RichProp::ParaStyleNo);
    if (no < 0 || no >= d.styleSheet().paraStyles.size()) return GetDefaultParaStyle();
    return d.styleSheet().paraStyles[no];
}

TextStyle StylesArea::GetDefaultTextStyle() const { return DefaultTextStyle(m_options.TemplateSheet); }
ParaStyle StylesArea::GetDefaultParaStyle() const { return DefaultParaStyle(m_options.TemplateSheet); }

void StylesArea::AddStyle()
{
    const std::optional<QString> name =
        prompt().inputText(QStringLiteral("Create New Style"), QStringLiteral("Enter new Style name"), QString());
    // Cancelling gives no value and leaves the sheet alone.
    if (!name) return;
    // Both styles are copies of what is at the caret, so later edits to the card don't reach the
    // template.
    TextStyle t = GetCurrentTextStyle();
    ParaStyle p = GetCurrentParaStyle();
    t.name = *name;
    p.name = *name;
    StyleSheet& sheet = m_options.TemplateSheet;
    // A sheet with fewer paragraph styles keeps the pairs lined up.
    while (sheet.paraStyles.size() < sheet.textStyles.size()) sheet.paraStyles.append(DefaultParaStyle(sheet));
    // Both halves get the same index. With three text styles and one paragraph style, two defaults
    // are added above and the new pair becomes number 3 in both lists.
    sheet.textStyles.append(t);
    sheet.paraStyles.append(p);
    SetCustomStyles();
}

void StylesArea::ChangeStyle()
{
    const int i = m_list->currentRow();
    StyleSheet& sheet = m_options.TemplateSheet;
    if (i < 0 || i >= sheet.textStyles.size()) return;
    // The name is kept aside because the assignment below overwrites the whole style, including
    // its name. The paragraph style's name is saved in the same way, as the two may differ.
    const QString name = sheet.textStyles[i].name;
    if (!AskWarning(QStringLiteral("Format of selected text in the Card will be applied to style \"%1\"").arg(name)))
        return;
    sheet.textStyles[i] = GetCurrentTextStyle();
    sheet.textStyles[i].name = name;
    while (sheet.paraStyles.size() <= i) sheet.paraStyles.append(DefaultParaStyle(sheet));
    const QString paraName = sheet.paraStyles[i].name;
    sheet.paraStyles[i] = GetCurrentParaStyle();
    sheet.paraStyles[i].name = paraName;
    // The list needs no refill because the names haven't changed; just the preview is drawn again.
    SelectTemplate(i);
}

void StylesArea::DeleteStyle()
{
    const int i = m_list->currentRow();
    StyleSheet& sheet = m_options.TemplateSheet;
    if (i < 0 || i >= sheet.textStyles.size()) return;
    const QString name = sheet.textStyles[i].name;
    if (i == 0) {
        ShowInfo(QStringLiteral("You can't delete ") + name + QStringLiteral(" style"));
        return;
    }
    if (!AskWarning(QStringLiteral("Style \"%1\" will be deleted").arg(name))) return;
    sheet.textStyles.removeAt(i);
    // The paragraph list may be shorter, so its half of the pair is removed if it exists. Removing
    // both keeps later pairs on a common index.
    if (i < sheet.paraStyles.size()) sheet.paraStyles.removeAt(i);
    {
        const QSignalBlocker block(m_list);
        // takeItem() hands the item over to the caller, so it has to be deleted here. Signals are
        // blocked because the row changes twice in this block.
        delete m_list->takeItem(i);
        // The selection stays at the same row, or moves up when the last one went: deleting row 3
        // of four leaves three items, and min(3, 2) selects row 2.
        m_list->setCurrentRow(std::min(i, m_list->count() - 1));
    }
    SelectTemplate(m_list->currentRow());
}

void StylesArea::LoadCustomStyles(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) return;
    if (!AskWarning(QStringLiteral("All styles will be replaced"))) return;
    IniFile ini;
    // The file is read into a local object first, so a failed read leaves the current templates in
    // place.
    if (!ini.load(fileName)) {
        ShowError(QStringLiteral("Cannot read \"%1\".").arg(fileName));
        return;
    }
    m_options.TemplateSheet.fromIni(ini.readSection(tOptions::CustomStylesSection));
    SetCustomStyles();
}

// Edits the sets in the options directly, so the choice holds for later applications as well.
bool StylesArea::EditApplyOptions() { return editApplyOptions(m_options.TextIgnoreSet, m_options.ParaIgnoreSet); }

// ---------------------------------------------------------------- applying

QList<TCard*> StylesArea::CardsFor(bool all) const
{
    // The order is that of the file for all cards and that of the selected rows otherwise. Rows
    // without a card are skipped, so the result can be shorter than the selection, or empty.
    QList<TCard*> cards;
    if (all) {
        const TCards& list = m_open.File().Cards();
        for (int i = 0; i < list.CardsCount(); ++i) cards << list.GetCard(i);
    } else {
        for (int row : m_cards.SelectedRows())
            if (TCard* c = m_cards.GetCardFromList(row)) cards << c;
    }
    return cards;
}

void StylesArea::ReloadCurrentCard()
{
    TCard* card = m_pane.CurrentCard();
    if (!card) return;
    CardEditor* ed = m_pane.Editor();
    // Showing the card again replaces what the editor holds, so the caret and the scroll position
    // are saved first.
    const int caret = ed->textCursor().position();
    const int scroll = ed->verticalScrollBar()->value();
    m_pane.ShowCard(card);
    QTextCursor c = ed->textCursor();
    // The new text may be shorter. characterCount() includes the final paragraph mark, so the last
    // valid position is one less: a count of 11 allows positions 0 to 10.
    c.setPosition(std::min(caret, m_pane.Document().textDocument()->characterCount() - 1));
    ed->setTextCursor(c);
    // Comes after the caret is set, because setting it can scroll the view.
    ed->verticalScrollBar()->setValue(scroll);
}

// The common path for changing the style sheets of many cards: update the current card from the
// pane, run the callback over the sheets, then show the card again. Returns the number of cards
// changed, and the file is marked modified if there are any.
int StylesArea::RewriteCards(const QList<TCard*>& cards, const QString& caption,
                             const std::function<bool(StyleSheet&)>& rewrite)
{
    WaitCursor wait;
    // Has to come before the rewrite, which works on the cards and not on the editor.
    m_pane.UpdateCurrentCard();
    int changed = 0;
    {
        // The range ends at the last index, so 250 cards run from 0 to 249. The inner block ends
        // the progress display before the card is shown again.
        ProgressGuard progress(caption, int(cards.size()) - 1);
        // One step of the progress window per hundredth keeps it cheap on large files.
        const int step = std::max<int>(1, int(cards.size()) / 100);
        // With 250 cards the step is 250 / 100 = 2, so every second index is reported. With 40
        // cards the division gives 0, and the lower limit of 1 keeps the remainder below from
        // dividing by zero.
        changed = RewriteCardSheets(cards, rewrite, [step](int i) {
            if (i % step == 0) SetProgress(i);
        });
    }
    if (changed > 0) {
        ReloadCurrentCard();
        m_open.SetModified(true);
    }
    // The rewrite bypasses the editor's undo, so earlier steps would no longer fit the text and
    // are dropped, even when nothing changed.
    m_pane.Document().textDocument()->clearUndoRedoStacks();
    return changed;
}

void StylesArea::ApplyStyle(int idObject, int idCards, bool bText, bool bPara)
{
    const int i = m_list->currentRow();
    const StyleSheet& templates = m_options.TemplateSheet;
    if (i < 0 || i >= templates.textStyles.size() || !m_pane.CurrentCard()) return;
    // Copies of the pair are used from here on. A template without a paragraph half gives an empty
    // optional, and the paragraph formatting is then left alone.
    const TextStyle tmplText = templates.textStyles[i];
    const std::optional<ParaStyle> tmplPara =
        i < templates.paraStyles.size() ? std::optional<ParaStyle>(templates.paraStyles[i]) : std::nullopt;
    // The warning is for changes to all cards, which can't be undone. Index 0, selected text,
    // ignores the card choice and so needs no question.
    if (idObject != 0 && idCards == 1 &&
        !AskWarning(QStringLiteral("Selected style will be applied to all cards.\r\nYou can't undo this action.")))
        return;

    if (idObject == 0) {
        if (m_pane.Editor()->isReadOnly()) return;
        RichDocument& doc = m_pane.Document();
        // ApplyToSelection() works on the document's own cursor, so the editor's selection is
        // copied there first.
        doc.cursor() = m_pane.Editor()->textCursor();
        // A null pointer stands for a part that isn't to be applied, either because its box is off
        // or because the template has no paragraph half.
        const ParaStyle* para = bPara && tmplPara ? &*tmplPara : nullptr;
        if (ApplyToSelection(doc, bText ? &tmplText : nullptr, para)) m_open.SetModified(true);
        return;
    }
    StyleRewrite r;
    r.object = idObject == 1 ? ApplyObject::LikeSelected : ApplyObject::ToAllNamed;
    r.text = bText;
    r.para = bPara;
    r.templateText = tmplText;
    r.templatePara = tmplPara;
    // Taken now, before RewriteCards() shows the card again and moves the caret. They describe
    // what "like selected" is compared with.
    r.caretText = GetCurrentTextStyle();
    r.caretPara = GetCurrentParaStyle();
    r.textIgnore = m_options.TextIgnoreSet;
    r.paraIgnore = m_options.ParaIgnoreSet;
    // Capturing the settings by reference is fine because RewriteCards() finishes with the
    // callback before it returns.
    RewriteCards(CardsFor(idCards == 1), QStringLiteral("Applying Styles"),
                 [&r](StyleSheet& s) { return RewriteSheet(s, r); });
}

// Has a loop of its own instead of RewriteCards(), since each card's body is loaded, cleared and
// saved, not just its style sheet.
void StylesArea::ClearFormatting()
{
    const bool all = m_clearScope->currentIndex() == 1;
    if (all && !AskWarning(QStringLiteral("Formatting will be removed from all cards.\r\nYou can't undo this action.")))
        return;
    const QList<TCard*> cards = CardsFor(all);
    WaitCursor wait;
    m_pane.UpdateCurrentCard();
    // Read once before the loop, so all the cards get the same defaults.
    const TextStyle defText = GetDefaultTextStyle();
    const ParaStyle defPara = GetDefaultParaStyle();
    int changed = 0;
    {
        ProgressGuard progress(QStringLiteral("Removing Formatting"), int(cards.size()) - 1);
        RichDocument body;
        for (int i = 0; i < cards.size(); ++i) {
            SetProgress(i);
            TCard* card = cards[i];
            // Locked cards and cards without XML are left as they are and don't count as changed.
            if (!card->XMLtag() || card->Locked()) continue;
            body.loadFromCard(card->XMLtag());
            // The qdx:: prefix picks the free function; the member of the same name would hide it.
            qdx::ClearFormatting(body, defText, defPara);
            body.saveToCard(card->XMLtag());
            card->CleanUp();
            // Counts the cards processed, whether or not there was formatting to remove, so one
            // unlocked card is enough to mark the file modified.
            ++changed;
        }
    }
    if (changed > 0) {
        ReloadCurrentCard();
        m_open.SetModified(true);
    }
    m_pane.Document().textDocument()->clearUndoRedoStacks();
}

// ---------------------------------------------------------------- default formatting

void StylesArea::PrepareRV_Default()
{
    // Starts from the standard card sheet so that index 0 exists in both lists, then puts the
    // default templates there.
    StyleSheet sheet = StyleSheet::cardDefault();
    sheet.textStyles[0] = GetDefaultTextStyle();
    sheet.paraStyles[0] = GetDefaultParaStyle();
    m_sampleDoc.setStyleSheet(sheet);
    m_sampleDoc.clear();
    for (const char* text :
         {"Sample text.", "New cards will be formatted like this.",
          "A long paragraphs: Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor "
          "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud. ",
          "Exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in "
          "reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat "
          "cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum."})
        m_sampleDoc.appendParagraph(QString::fromLatin1(text), 0, 0);
    // Puts the cursor at the start of the new text. ApplyDefaultToNew() reads the styles under
    // this cursor, so its place matters even though the sample is read-only.
    m_sample->setTextCursor(QTextCursor(m_sampleDoc.textDocument()));
}

void StylesArea::EditSample(bool font)
{
    // A reference to the sample's own sheet: edits land in the sample and don't reach the
    // templates until ApplyDefaultToNew() copies them.
    StyleSheet& sheet = m_sampleDoc.styleSheet();
    if (font) {
        const TextStyle cur = sheet.textStyles.value(0);
        const std::optional<QFont> r = m_dialogs.font(cur.toFont());
        if (!r) return;
        // Takes the chosen font into the existing style instead of replacing the style.
        sheet.textStyles[0].takeFont(*r);
    } else {
        const std::optional<ParaStyle> r = m_dialogs.paragraph(sheet.paraStyles.value(0), 0);
        if (!r) return;
        // The dialog returns a whole style, which would replace the name too, so the name is put
        // back.
        const QString name = sheet.paraStyles[0].name;
        sheet.paraStyles[0] = *r;
        sheet.paraStyles[0].name = name;
    }
    // The whole sample is in style 0, so changing style 0 is changing all of it.
    m_sampleDoc.refreshFormats();
    m_sample->setTextCursor(QTextCursor(m_sampleDoc.textDocument()));
}

void StylesArea::ApplyDefaultToNew(bool ask)
{
    if (ask && !AskConfirm(QStringLiteral("Change default style for new cards?"))) return;
    StyleSheet& templates = m_options.TemplateSheet;
    const QTextCursor c = m_sample->textCursor();
    // Turns the sample's formats back into style numbers. value() gives a default-made style when
    // a number is out of range, where an index would be an error.
    TextStyle t = m_sampleDoc.styleSheet().textStyles.value(m_sampleDoc.styleNoOf(c.charFormat()));
    ParaStyle p = m_sampleDoc.styleSheet().paraStyles.value(m_sampleDoc.paraNoOf(c.blockFormat()));
    t.name = QStringLiteral("Default");
    p.name = QStringLiteral("Default");
    // The default takes slot 0: it is added to an empty list and overwrites the first style
    // otherwise, so the other templates keep their indexes.
    if (templates.textStyles.isEmpty()) templates.textStyles.append(t);
    else templates.textStyles[0] = t;
    if (templates.paraStyles.isEmpty()) templates.paraStyles.append(p);
    else templates.paraStyles[0] = p;
    // Done after the styles are copied out, since removing styles can shift the numbers used
    // above.
    m_sampleDoc.deleteUnusedStyles();
    const int row = m_list->currentRow();
    if (m_list->count() > 0) m_list->item(0)->setText(t.name);
    // The preview shows the selected template, so it needs redrawing just when that is the
    // default.
    if (row == 0) SelectTemplate(0);
}

void StylesArea::ApplyDefaultToAll(bool advanced)
{
    DefaultRewrite r;
    // The old default has to be read before ApplyDefaultToNew() overwrites it in the templates.
    // The rewrite gets both versions, the old one and the new one.
    r.oldText = GetDefaultTextStyle();
    r.oldPara = GetDefaultParaStyle();
    // Called without the question, so new cards take the new default along with the existing ones.
    ApplyDefaultToNew(false);
    r.text = GetDefaultTextStyle();
    r.para = GetDefaultParaStyle();
    r.advanced = advanced;
    r.textIgnore = m_options.TextIgnoreSet;
    r.paraIgnore = m_options.ParaIgnoreSet;
    RewriteCards(CardsFor(true), QStringLiteral("Applying Styles"),
                 [&r](StyleSheet& s) { return RewriteSheetToDefault(s, r); });
}

// ---------------------------------------------------------------- header, painter, tables

void StylesArea::CurrStyleToHeader()
{
    if (!m_pane.CurrentCard()) return;
    StyleSheet& header = m_options.HeaderSheet;
    // Makes sure that index 0 exists before it is assigned.
    header.ensureNotEmpty();
    header.textStyles[0] = GetCurrentTextStyle();
    header.paraStyles[0] = GetCurrentParaStyle();
    m_pane.UpdateHeader(m_pane.CurrentCard());
    m_pane.HeaderDocument().deleteUnusedStyles();
}

// Switches the painter and keeps the action, the flags and the pointer shape in step. A sticky
// painter stays on after use; otherwise ApplyFormatPainter() switches it off after one selection.
void StylesArea::SetFormatPainter(bool on, bool sticky)
{
    QAction* a = Action(m_window, "ac_FormatPainter");
    if (a->isChecked() != on) {
        // Without the block, setChecked() would come back here through toggled with sticky set to
        // false and undo a double-click's choice.
        const QSignalBlocker block(a);
        a->setChecked(on);
    }
    m_painterOn = on;
    m_painterSticky = sticky;
    QWidget* viewport = m_pane.Editor()->viewport();
    if (!on) {
        viewport->setCursor(Qt::IBeamCursor);
        return;
    }
    // The pair is copied at the moment the painter is switched on, so moving the caret to the
    // target doesn't change what is painted.
    m_painterSheet = StyleSheet();
    m_painterSheet.textStyles = {GetCurrentTextStyle()};
    m_painterSheet.paraStyles = {GetCurrentParaStyle()};
    viewport->setCursor(PainterCursor());
}

bool StylesArea::eventFilter(QObject* watched, QEvent* e)
{
    // The first click of a double-click has already toggled the action, on or off. Setting the
    // state outright to on and sticky gives the same result either way.
    if (e->type() == QEvent::MouseButtonDblClick && qobject_cast<QToolButton*>(watched)) {
        if (Action(m_window, "ac_FormatPainter")->isEnabled()) SetFormatPainter(true, true);
        // The event is consumed so that the button doesn't take the second press as another click
        // and toggle the painter again.
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void StylesArea::ApplyFormatPainter()
{
    // Applying formats can itself signal a selection change, and m_painting stops that from
    // starting a second pass inside the first.
    if (!m_painterOn || m_painting || m_pane.Editor()->isReadOnly()) return;
    const QTextCursor c = m_pane.Editor()->textCursor();
    if (!c.hasSelection()) return;
    m_painting = true;
    RichDocument& doc = m_pane.Document();
    doc.cursor() = c;
    // Both pointers refer to the single pair stored when the painter was switched on, so
    // m_painterOn has to be true by this point.
    if (ApplyToSelection(doc, &m_painterSheet.textStyles[0], &m_painterSheet.paraStyles[0])) m_open.SetModified(true);
    m_painting = false;
    if (!m_painterSticky) SetFormatPainter(false);
}

void StylesArea::UpdateTablesToolbar()
{
    auto* main = qobject_cast<QMainWindow*>(m_window);
    QToolBar* tables = main ? main->findChild<QToolBar*>(QStringLiteral("tb_Tables")) : nullptr;
    // Without the toolbar, the option or a writable card, the toolbar's visibility is left as it
    // is, not switched off.
    if (!tables || !m_options.chb_AutoShowTablesToolbar__checked || m_pane.Editor()->isReadOnly() ||
        !m_pane.CurrentCard())
        return;
    // currentTable() is null outside a table, so the toolbar follows the caret in and out.
    tables->setVisible(m_pane.Editor()->textCursor().currentTable() != nullptr);
}

}  // namespace qdx
