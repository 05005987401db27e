/*
 * Shows one card at a time in a rich-text editor with a one-line title header, and writes edits
 * back into the card's XML. ShowCard is the hub: it saves the card being left, loads the next into
 * the one shared document, applies lock and background, refreshes header and actions, and emits
 * cardShown. m_current names the card whose content the document holds. RVChange handles text
 * changes; it does nothing while m_rescanning is set, and asks for a link scan when
 * m_needRescanURL is set. CardEditor adds the mouse, key, paste and paint behaviour for links and
 * pictures and reports through signals.
 */
#include "mainwindow/editor/CardPane.h"

#include "core/CardModel.h"
#include "core/DateTimeMask.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/EditorCommands.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "richtext/HtmlLimits.h"
#include "richtext/Hyperlinks.h"
#include "richtext/ObjectPlaceholder.h"
#include "richtext/PictureSize.h"
#include "settings/Colors.h"
#include "settings/tOptions.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

namespace qdx {

// ---------------------------------------------------------------- the editor widget

CardEditor::CardEditor(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("RV"));
    setMouseTracking(true);
    // Without tracking on the viewport, move events come only while a button is held, and
    // mouseMoveEvent could not show a link hint on mere hovering.
    viewport()->setMouseTracking(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(true);
    // The frame of a selected picture reaches beyond what the selection repaints.
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        // The last state is remembered so that the frame is also wiped when the selection leaves
        // the picture: framed is false then, but the old handles, which reach 3 pixels outside the
        // picture, still need a repaint.
        const bool framed = PictureInSelection(textCursor()).has_value();
        if (framed || m_pictureFramed) viewport()->update();
        m_pictureFramed = framed;
    });
}

// Returns early only when there was no picture, there is none now and the placement is the same.
// Otherwise the picture is decoded again; bytes that do not decode leave m_picture null, and
// paintEvent then draws no background.
void CardEditor::setBackgroundPicture(const Background& bg)
{
    if (bg.picture.isEmpty() && m_picture.isNull() && bg.placement == m_placement) return;
    m_picture = QPixmap();
    m_placement = bg.placement;
    if (!bg.picture.isEmpty()) m_picture.loadFromData(bg.picture);
    viewport()->update();
}

// Returns the link target under a viewport point, or an empty string. The hit test wants document
// coordinates, so the scroll position is added: y 20 in a view scrolled by 300 is y 320 in the
// document.
QString CardEditor::linkAt(const QPoint& viewportPos) const
{
    const int pos = document()->documentLayout()->hitTest(
        viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (pos < 0) return {};
    QTextCursor c(document());
    c.setPosition(pos);
    // The format before the caret position is the character's own; step over it.
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat().property(RichProp::Tag).toString();
}

QString CardEditor::LinkHint(const QString& target, bool readOnly)
{
    return (readOnly ? QStringLiteral("Click to ") : QStringLiteral("Ctrl+click to ")) +
           LinkKindHint(ClassifyLink(target)) + QLatin1Char('\r') + target;
}

// Qt offers a key as ShortcutOverride before it looks for window shortcuts. Accepting Ctrl+A and
// F3 here makes them arrive as ordinary key presses, which keyPressEvent turns into editorKey;
// otherwise an action with the same shortcut would take them first.
bool CardEditor::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QKeySequence seq(k->keyCombination());
        if (seq == QKeySequence(QStringLiteral("Ctrl+A")) || seq == QKeySequence(QStringLiteral("F3"))) {
            e->accept();
            return true;
        }
    }
    return QTextEdit::event(e);
}

// Returns the text position of the picture under a viewport point, or -1. For a picture at
// position 7 a hit on its left half gives 7 and on its right half 8, so the position before is
// tried too. A fuzzy hit also answers for points beside the text, so the picture's rectangle has
// the last word.
int CardEditor::pictureAt(const QPoint& viewportPos) const
{
    const QPointF at = viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int pos = document()->documentLayout()->hitTest(at, Qt::FuzzyHit);
    if (pos < 0) return -1;
    // The hit is before or after the picture, by the half clicked.
    for (const int p : {pos, pos - 1})
        if (const auto r = PictureRect(document(), p); r && r->contains(at)) return p;
    return -1;
}

bool CardEditor::selectPictureAt(const QPoint& viewportPos)
{
    const int p = pictureAt(viewportPos);
    if (p < 0) return false;
    QTextCursor c(document());
    c.setPosition(p);
    // A picture takes one character, so selecting from p to p + 1 covers exactly the picture. The
    // frame in paintEvent relies on this selection.
    c.setPosition(p + 1, QTextCursor::KeepAnchor);
    setTextCursor(c);
    return true;
}

QMenu* CardEditor::makeContextMenu(const QPoint& viewportPos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("RV_contextMenu"));
    const auto add = [this, menu](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // A null name in the list stands for a separator.
            if (!n) {
                menu->addSeparator();
                continue;
            }
            // Commands of areas a test window leaves out are simply not offered.
            if (QAction* a = FindAction(window(), n)) menu->addAction(a);
        }
    };
    add({"rvActionUndo", "rvActionRedo", nullptr, "rvActionCut", "rvActionCopy", "rvActionPaste", nullptr,
         "rvActionFont", "rvActionParagraph", "rvActionBullets", "rvActionNumbering"});
    // This separator doubles as a marker. If no receiver of objectEntriesWanted adds an entry
    // during the emit, it is still the last action and is taken out again, so that two separators
    // do not meet.
    QAction* objects = menu->addSeparator();
    Q_EMIT objectEntriesWanted(menu);
    if (menu->actions().constLast() == objects) menu->removeAction(objects);
    add({nullptr, "rvActionInsertHyperlink", nullptr, "ac_CurrStyleToHeader", "rvActionSelectAll", nullptr,
         "rvActionPasteAsText", "rvActionPasteSpecial"});
    Q_EMIT contextMenuBuilt(menu, viewportPos);
    return menu;
}

void CardEditor::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint at = viewport()->mapFrom(this, e->pos());
    // A right click on a picture is about that picture.
    if (e->reason() == QContextMenuEvent::Mouse) selectPictureAt(at);
    QMenu* menu = makeContextMenu(at);
    // popup returns at once, so the menu cannot be deleted here; it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void CardEditor::mousePressEvent(QMouseEvent* e)
{
    // A click on a picture selects it, so that its size can be set.
    // A picture that is a link in a locked card is followed instead.
    const QPoint at = e->position().toPoint();
    // Presses with Shift or Ctrl go on to the text edit: Shift extends the selection, and a
    // Ctrl+click on a linked picture must not select it, because mouseReleaseEvent follows no link
    // while something is selected.
    if (e->button() == Qt::LeftButton && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
        !(isReadOnly() && !linkAt(at).isEmpty()) && selectPictureAt(at)) {
        e->accept();
        return;
    }
    QTextEdit::mousePressEvent(e);
}

void CardEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The picture is selected before the signal goes out, so a receiver finds it as the current
    // selection. A double click elsewhere keeps Qt's selection of a word.
    if (e->button() == Qt::LeftButton && selectPictureAt(e->position().toPoint())) {
        e->accept();
        Q_EMIT pictureActivated();
        return;
    }
    QTextEdit::mouseDoubleClickEvent(e);
}

void CardEditor::keyPressEvent(QKeyEvent* e)
{
    const QKeySequence seq(e->keyCombination());
    if (seq == QKeySequence(QStringLiteral("Ctrl+A")) || seq == QKeySequence(QStringLiteral("F3"))) {
        // These two keys stop here and do not reach QTextEdit; the receiver of editorKey decides
        // what they do.
        Q_EMIT editorKey(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // These keys end a word, so an address just typed is complete. The signal has to come
        // before the base class handles the key, because the text change happens inside that call
        // and RVChange looks at the flag then.
        if (!isReadOnly()) Q_EMIT rescanWanted();
        break;
    default: break;
    }
    QTextEdit::keyPressEvent(e);
}

void CardEditor::insertFromMimeData(const QMimeData* source)
{
    // HTML beyond bounds would hold the window for minutes in the toolkit's parser: its text
    // comes in alone, and the user hears why.
    if (source->hasHtml()) {
        if (const QString beyond = HtmlBeyondLimits(source->html()); !beyond.isEmpty()) {
            ShowWarning(QStringLiteral("The pasted text came in without its formatting: %1.").arg(beyond));
            // With no plain text beside the HTML nothing is left to insert, and the paste ends
            // with the warning.
            if (!source->hasText()) return;
            QMimeData plain;
            plain.setText(source->text());
            // The second call carries plain text only, so it skips the HTML check and takes the
            // normal path below, signals included.
            insertFromMimeData(&plain);
            return;
        }
    }
    Q_EMIT rescanWanted();
    // Taken before the insertion, which replaces any selection from this point on; afterwards the
    // caret stands behind the new text. Pasting "abc" at position 10 therefore reports the range
    // 10 to 13.
    const int from = textCursor().selectionStart();
    QTextEdit::insertFromMimeData(source);
    Q_EMIT pasted(from, textCursor().position());
}

void CardEditor::mouseMoveEvent(QMouseEvent* e)
{
    QTextEdit::mouseMoveEvent(e);
    const QString target = linkAt(e->position().toPoint());
    if (target.isEmpty()) {
        // The tooltip text also serves as the memory of the link last pointed at, so it must be
        // emptied when the mouse leaves the link, or the same hint would not be shown again on
        // return.
        if (!toolTip().isEmpty()) {
            setToolTip(QString());
            QToolTip::hideText();
        }
        viewport()->setCursor(Qt::IBeamCursor);
        return;
    }
    const QString hint = LinkHint(target, isReadOnly());
    // Only a changed hint is shown; otherwise each mouse move within one link would open the
    // tooltip anew.
    if (hint != toolTip()) {
        setToolTip(hint);
        QToolTip::showText(e->globalPosition().toPoint(), hint, this);
    }
    if (isReadOnly() || (e->modifiers() & Qt::ControlModifier)) viewport()->setCursor(Qt::PointingHandCursor);
}

void CardEditor::mouseReleaseEvent(QMouseEvent* e)
{
    QTextEdit::mouseReleaseEvent(e);
    // The base class has finished the selection by now, so a drag that selected text and ended on
    // a link does not open it.
    if (e->button() != Qt::LeftButton || textCursor().hasSelection()) return;
    // In a locked card a plain click follows the link; in an editable one it only places the
    // caret, and Ctrl is needed.
    const bool follow = isReadOnly() || (e->modifiers() & Qt::ControlModifier);
    if (!follow) return;
    const QString target = linkAt(e->position().toPoint());
    if (!target.isEmpty()) Q_EMIT linkClicked(target);
}

void CardEditor::paintEvent(QPaintEvent* e)
{
    if (!m_picture.isNull() && m_placement != BackgroundPlacement::None && m_placement != BackgroundPlacement::Color) {
        // The background goes below the text, so it is drawn before the base class paints. This
        // painter ends with the block, which matters because QTextEdit then opens its own on the
        // same viewport.
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        switch (m_placement) {
        case BackgroundPlacement::Stretch: p.drawPixmap(r, m_picture); break;
        case BackgroundPlacement::Center:
            p.drawPixmap(r.center() - QPoint(m_picture.width() / 2, m_picture.height() / 2), m_picture);
            break;
        case BackgroundPlacement::FixedTile: p.drawTiledPixmap(r, m_picture); break;
        // The offset wraps at the picture's height: a picture 100 pixels high in a view scrolled
        // by 250 starts at its row 50. The lower bound of 1 rules out a division by zero.
        default:
            // A tiled picture scrolls with the text.
            p.drawTiledPixmap(r, m_picture, QPoint(0, verticalScrollBar()->value() % std::max(1, m_picture.height())));
            break;
        }
    }
    QTextEdit::paintEvent(e);
    if (!PictureInSelection(textCursor())) return;
    const auto rect = PictureRect(document(), textCursor().selectionStart());
    if (!rect) return;
    // The selected picture shows a frame with handles, as in word processors.
    QPainter p(viewport());
    // PictureRect answers in document coordinates; taking off the scroll position gives the place
    // in the viewport.
    const QRectF r = rect->translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QColor ink = palette().color(QPalette::Highlight);
    p.setPen(QPen(ink, 1, Qt::DashLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal h = 6;
    // The three fractions in both directions give nine points. Leaving out the middle one makes
    // eight handles, each 6 pixels square and centred on a corner or the middle of an edge.
    for (const qreal fx : {0.0, 0.5, 1.0})
        for (const qreal fy : {0.0, 0.5, 1.0})
            if (fx != 0.5 || fy != 0.5)
                p.drawRect(QRectF(r.left() + fx * r.width() - h / 2, r.top() + fy * r.height() - h / 2, h, h));
}

// ---------------------------------------------------------------- the pane

CardPane::CardPane(QWidget& window, WindowRegions& regions, WindowDialogs& dialogs, OpenCardFile& open,
                   CardListArea& list, tOptions& options, QWidget* parent)
    : QObject(parent), m_window(window), m_dialogs(dialogs), m_open(open), m_file(open.File()), m_list(list),
      m_options(options)
{
    setObjectName(QStringLiteral("CardPane"));
    m_header = new QTextEdit(parent);
    m_header->setObjectName(QStringLiteral("RV_header"));
    m_header->setReadOnly(true);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setDocument(m_headerDoc.textDocument());
    m_header->setFocusPolicy(Qt::NoFocus);
    // The viewport: its new width is known when it gets the event, the frame's is not yet.
    m_header->viewport()->installEventFilter(this);
    m_headerViewport = m_header->viewport();
    // The header is exactly as tall as its one line and never scrolls.
    connect(m_headerDoc.textDocument()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, m_header,
            [this](const QSizeF& s) {
                m_header->setFixedHeight(int(std::ceil(s.height())) + 2 * m_header->frameWidth());
                m_header->verticalScrollBar()->setValue(0);
            });

    m_editor = new CardEditor(parent);
    m_editor->setDocument(m_doc.textDocument());
    m_bufferView = new QTextEdit(parent);
    m_bufferView->setObjectName(QStringLiteral("RV_buffer"));
    m_bufferView->setDocument(m_buffer.textDocument());
    ShowObjectPlaceholders(m_doc.textDocument());
    ShowObjectPlaceholders(m_buffer.textDocument());
    m_bufferView->hide();

    m_placeholder = new LinkLabel(QString(), parent);
    m_placeholder->setObjectName(QStringLiteral("lbl_pn_Card"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setCursor(Qt::PointingHandCursor);
    connect(m_placeholder, &LinkLabel::clicked, this, &CardPane::PlaceholderClicked);

    // Only a flag is set here; the scan waits for the textChanged that follows, when the new text
    // is in the document.
    connect(m_editor, &CardEditor::rescanWanted, this, [this] { m_needRescanURL = true; });
    connect(m_editor, &CardEditor::linkClicked, this, &CardPane::linkClicked);
    // The filter sees a key before CardEditor does, which lets EditorKey take Ctrl+D, Escape and
    // Ctrl+Tab away from the text.
    m_editor->installEventFilter(this);
    connect(m_editor, &QTextEdit::textChanged, this, &CardPane::RVChange);

    m_commands = new EditorCommands(window, regions, dialogs, *this);
    connect(m_editor, &CardEditor::editorKey, m_commands, &EditorCommands::EditorKey);
    connect(m_editor, &CardEditor::pasted, m_commands, &EditorCommands::AdoptFormats);

    connect(&list, &CardListArea::cardActionsChanged, this, &CardPane::UpdateCardActions);

    connect(Action(&m_window, "ac_FormatBackground"), &QAction::triggered, this, &CardPane::FormatBackground);
    connect(Action(&m_window, "ac_Edit_InsertDateTime"), &QAction::triggered, this, &CardPane::InsertDateTime);
    Action(&m_window, "ac_Edit_InsertDateTime")->setEnabled(true);
    connect(Action(&m_window, "ac_File_Lock"), &QAction::toggled, this, [this] {
        LockCards();
        UpdateCardActions();
    });
    connect(Action(&m_window, "ac_Card_ShowIcons"), &QAction::toggled, this, &CardPane::UpdateCardActions);

    // Has to come last, since ShowCard uses the views, the placeholder and m_commands created
    // above. It puts the pane into its state without a card.
    ShowCard(nullptr);
}

CardPane::~CardPane()
{
    // The views must not outlive the documents they show.
    for (QTextEdit* v : {m_header, static_cast<QTextEdit*>(m_editor), m_bufferView}) {
        // Keeps signals caused by the swap from reaching slots of a pane that is already being
        // destroyed.
        const QSignalBlocker b(v);
        v->setDocument(nullptr);
    }
}

void CardPane::ReleaseCard(bool keepEdits)
{
    // Saving needs m_current, and ShowCard(nullptr) does not save, so edits to be kept must be
    // written before the two lines below. With keepEdits false they are dropped.
    if (keepEdits) UpdateCurrentCard();
    // Nothing is written back into a card that is about to go.
    m_current = nullptr;
    ShowCard(nullptr);
}

// Empties the pane if the shown card is no longer in the file's list. Nothing is saved, as no card
// is left to take the edits.
void CardPane::ForgetMissingCard()
{
    if (m_current && m_file.Cards().GetCardIndex(m_current) < 0) {
        m_current = nullptr;
        ShowCard(nullptr);
    }
}

// Brings the card's XML up to date with the editor and records the card as the recent one, while
// the card stays on show.
void CardPane::WriteBack()
{
    UpdateCurrentCard();
    if (m_current) m_file.Cards().setRecentCard(m_current->UID());
}

// Visits the selected cards in the editor without touching the list, so the selection and the
// shown card stay as they were.
void CardPane::BackgroundToSelection()
{
    TCard* shown = m_current;
    m_list.LV_BeginUpdate();
    m_editor->setUpdatesEnabled(false);
    for (int row : m_list.SelectedRows()) {
        TCard* c = m_list.GetCardFromList(row);
        // The shown card already has the new background from FormatBackground.
        if (!c || c == shown) continue;
        // Each ShowCard first writes back the card before it, so a background set in one round is
        // saved by the next. The ShowCard after the loop saves the last one and brings back the
        // card shown at the start.
        ShowCard(c);
        SetBackgroundToCurrentCard();
    }
    ShowCard(shown);
    m_editor->setUpdatesEnabled(true);
    m_list.LV_EndUpdate();
}

// With a card it saves the former one and loads the new. With null it empties the document and
// shows the placeholder without saving, so a caller that wants the edits kept must call
// UpdateCurrentCard first.
void CardPane::ShowCard(TCard* aCard)
{
    const bool lvUpdating = m_list.LV_Updating();
    QTextDocument* td = m_doc.textDocument();
    m_rescanning = true;  // loading is no user edit
    if (aCard) {
        // Must run while m_current still names the former card and the document still holds its
        // text; after the load below, the edits would be gone.
        UpdateCurrentCard();
        Q_EMIT aboutToShowCard();
        // Switching undo off also clears the undo history, so that Undo cannot bring the former
        // card's text into this one.
        td->setUndoRedoEnabled(false);
        if (aCard->XMLtag()) {
            m_doc.loadFromCard(aCard->XMLtag());
        } else {
            // A card without an XML tag has nothing to load. Style sheet, text and background are
            // all reset, or the former card's would show through.
            m_doc.setStyleSheet(StyleSheet::cardDefault());
            m_doc.clear();
            m_doc.background() = Background();
        }
        td->setUndoRedoEnabled(true);
        // UpdateCurrentCard saves only a modified document; clearing the mark here means that
        // merely looking at a card does not change it.
        td->setModified(false);
        m_current = aCard;
        m_editor->show();
        m_placeholder->clear();
        m_placeholder->hide();
        QAction* lock = Action(&m_window, "ac_File_Lock");
        {
            // The toggled signal would run LockCards and UpdateCardActions in the middle of the
            // load; both are called directly further down.
            const QSignalBlocker b(lock);
            // A locked card forces the lock on. For any other card the stored option decides, so
            // moving on from a locked card does not leave its lock behind.
            lock->setChecked(aCard->Locked() ? true : m_options.ac_File_Lock__checked);
        }
        LockCards();
    } else {
        m_current = nullptr;
        td->setUndoRedoEnabled(false);
        m_doc.clear();
        m_doc.background() = Background();
        td->setUndoRedoEnabled(true);
        td->setModified(false);
        m_editor->hide();
        const QString add = QStringLiteral("Click here to add a new card ...");
        // A visible header already says that no card is selected; with the header hidden the
        // placeholder has to say it.
        m_placeholder->setText(m_header->isHidden() ? QStringLiteral("No cards selected.\n") + add : add);
        m_placeholder->show();
    }
    m_rescanning = false;
    m_needRescanURL = false;
    ApplyBackgroundToView();
    if (!lvUpdating) UpdateHeader(aCard);
    m_commands->UpdateToolbars();
    GoToCardTop();
    UpdateCardActions();
    Q_EMIT cardShown(aCard);
}

// Writes the editor's content into the current card and returns true only if it did. An unmodified
// document is left alone, so the card keeps its modification time.
bool CardPane::UpdateCurrentCard()
{
    if (!m_doc.textDocument()->isModified()) return false;
    // Renumbering styles rewrites formats; that is no edit of its own.
    m_rescanning = true;
    m_doc.deleteUnusedStyles();
    m_rescanning = false;
    if (!m_current) return false;
    m_current->SetModifiedNow();
    UpdateXML(m_current);
    return true;
}

void CardPane::UpdateXML(TCard* aCard)
{
    XmlElement* tag = aCard ? aCard->XMLtag() : nullptr;
    if (!tag) return;
    // The content is rebuilt from scratch; without the clearing, the saved paragraphs would be
    // added to the old ones.
    tag->clearChildren();
    m_doc.saveToCard(tag);
    aCard->CleanUp();
}

void CardPane::UpdateHeader(TCard* aCard)
{
    if (!(m_headerDoc.styleSheet() == m_options.HeaderSheet)) m_headerDoc.setStyleSheet(m_options.HeaderSheet);
    m_headerTitle = aCard ? ShownTitle(aCard->Title()) : QStringLiteral("no card selected");
    // Forgetting the shown text forces ElideHeader to build the line again even for an equal
    // title, since the style sheet may have changed.
    m_headerShown.clear();
    ElideHeader();
    // Without a card there is no title to change: the box takes the look of a read-only field.
    const QColor bg = !aCard                                  ? QApplication::palette().color(QPalette::Window)
                      : m_options.HeaderSheet.color.isValid() ? m_options.HeaderSheet.color
                                                              : QApplication::palette().color(QPalette::ToolTipBase);
    if (m_header->palette().color(QPalette::Base) != bg) {
        QPalette p = m_header->palette();
        p.setColor(QPalette::Base, bg);
        p.setColor(QPalette::Text, ReadableInk(bg, QApplication::palette().color(QPalette::Text)));
        m_header->setPalette(p);
    }
    m_header->verticalScrollBar()->setValue(0);
}

void CardPane::ElideHeader()
{
    // One line: a title wider than the header ends in an ellipsis. Measured on the title's
    // one-line form, which is short, before the document lays anything out; a few pixels are
    // left spare, as the layout may round otherwise than the metrics.
    QString text = m_headerTitle;
    // With a viewport 300 wide and a document margin of 4, the title gets 300 - 8 - 4 = 288
    // pixels.
    const qreal width = m_header->viewport()->width() - 2 * m_headerDoc.textDocument()->documentMargin() - 4;
    // A hidden header takes the full title unmeasured; its Show event brings it back here through
    // eventFilter.
    if (m_header->isVisible() && width > 0) {
        const QFontMetricsF metrics(m_headerDoc.charFormatFor(0).font(), m_header->viewport());
        text = metrics.elidedText(text, Qt::ElideRight, width);
    }
    // New text can change the header's height, and that resize leads back here through
    // eventFilter. Equal text ends the round.
    if (text == m_headerShown && !m_headerShown.isEmpty()) return;
    m_headerShown = text;
    m_headerDoc.clear();
    m_headerDoc.appendParagraph(text, 0, 0);
}

// Sets the card commands from two facts, the number of selected cards and the state of the lock
// action, which must therefore be up to date before the call.
void CardPane::UpdateCardActions()
{
    const int n = m_list.SelectedCount();
    const bool R = Action(&m_window, "ac_File_Lock")->isChecked();
    // One command: its action, its texts for one card and for several (null where the text never
    // changes), and whether the lock disables it.
    struct Row {
        const char* name;
        const char* one;
        const char* many;
        bool lockable;
    };
    static const Row rows[] = {
        {"ac_Card_Copy", "Copy Card", "Copy Cards", false},
        {"ac_Card_Delete", "Delete Card", "Delete Cards", true},
        {"ac_Card_Rename", "Rename Card", "Rename Cards", true},
        {"ac_Card_Duplicate", "Duplicate Card", "Duplicate Cards", true},
        {"ac_Card_Cut", "Cut Card", "Cut Cards", true},
        {"ac_Card_Icon", "Set Card Icon", "Set Cards Icons", true},
        {"ac_Card_RemoveIcon", "Remove Icon", "Remove Icons", true},
        {"ac_Card_SelectAll", nullptr, nullptr, false},
        {"ac_FormatBackground", nullptr, nullptr, true},
        {"ac_Card_Properties", nullptr, nullptr, false},
        {"ac_Card_RenameBatch", nullptr, nullptr, true},
        {"ac_CardIcons_Apply", nullptr, nullptr, true},
    };
    for (const Row& r : rows) {
        QAction* a = Action(&m_window, r.name);
        // With three cards selected and the lock on, ac_Card_Copy is enabled and reads "Copy
        // Cards", while ac_Card_Delete is disabled. A disabled command keeps its last text.
        const bool on = n > 0 && !(r.lockable && R);
        a->setEnabled(on);
        if (on && r.one) {
            a->setText(QString::fromLatin1(n < 2 ? r.one : r.many));
            a->setToolTip(a->text());
        }
    }
    for (const char* name : {"rvActionFillColor", "rvActionParaBorder"})
        if (QAction* a = FindAction(&m_window, name)) a->setEnabled(n > 0 && !R);
    Q_EMIT cardActionsUpdated(n, R);
    // Must follow the loop, which may have enabled the command: icons that are not shown cannot be
    // removed.
    if (!Action(&m_window, "ac_Card_ShowIcons")->isChecked())
        Action(&m_window, "ac_Card_RemoveIcon")->setEnabled(false);
    if (QAction* assign = FindAction(&m_window, "mi_Card_AssignToGroup"))
        assign->setEnabled(n >= 1 && m_file.Groups().Count() > 0 && !R);
}

// Carries the state of the lock action over to the editor, so the action has to be set before the
// call.
void CardPane::LockCards()
{
    const bool locked = Action(&m_window, "ac_File_Lock")->isChecked();
    m_editor->setReadOnly(locked);
    // Links stay clickable in a read-only card.
    m_editor->setTextInteractionFlags(locked ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                             : Qt::TextEditorInteraction);
    Action(&m_window, "ac_Card_New")->setEnabled(!locked);
    // Only the lock counts at this point. UpdateCardActions, which runs after LockCards both on a
    // toggle and in ShowCard, then also takes the selection into account.
    Action(&m_window, "ac_Card_Delete")->setEnabled(!locked);
    Q_EMIT lockApplied();
    m_commands->UpdateEnabled();
}

void CardPane::GoToCardTop() { RvToStart(false); }
void CardPane::GoToCardEnd() { RvToEnd(false); }

void CardPane::RvToStart(bool inBuffer) { RvMoveTo(QTextCursor::Start, inBuffer); }
void CardPane::RvToEnd(bool inBuffer) { RvMoveTo(QTextCursor::End, inBuffer); }

void CardPane::RvMoveTo(QTextCursor::MoveOperation where, bool inBuffer)
{
    if (inBuffer) {
        m_buffer.cursor().movePosition(where);
        return;
    }
    // textCursor returns a copy, so moving it has no effect until it is set back, which also
    // scrolls the view to the caret.
    QTextCursor c = m_editor->textCursor();
    c.movePosition(where);
    m_editor->setTextCursor(c);
}

// Keeps the background in m_rvBackground, from where SetBackgroundToCurrentCard gives it to the
// other selected cards.
void CardPane::GetBackgroundFromCurrentCard() { m_rvBackground = m_doc.background(); }

void CardPane::SetBackgroundToCurrentCard()
{
    m_doc.background() = m_rvBackground;
    ApplyBackgroundToView();
    // The background is not part of the text, so replacing it does not mark the document. Without
    // this mark UpdateCurrentCard would skip the card and the change would be lost.
    m_doc.textDocument()->setModified(true);
}

void CardPane::ApplyBackgroundToView()
{
    const Background& bg = m_doc.background();
    QColor colour = bg.color;
    if (!colour.isValid()) colour = ColorToQColor(m_options.cb_CardBackground__Selected, m_editor->palette());
    // A card is paper: white unless it or the settings say otherwise, also in a dark colour
    // scheme, where the cards' styles (black text by default) would not read on the dark base.
    if (!colour.isValid()) colour = Qt::white;
    const QColor ink = ReadableInk(colour, QApplication::palette().color(QPalette::Text));
    // A palette change repolishes the editor; most cards share the colour.
    if (m_editor->palette().color(QPalette::Base) != colour || m_editor->palette().color(QPalette::Text) != ink) {
        QPalette p = m_editor->palette();
        p.setColor(QPalette::Base, colour);
        p.setColor(QPalette::Text, ink);
        m_editor->setPalette(p);
    }
    // Called even when the colours match, because the picture or its placement may still differ.
    m_editor->setBackgroundPicture(bg);
}

void CardPane::RVChange()
{
    // Stops the handler from answering changes made by the link scan below or by the removal of
    // unused styles.
    if (m_rescanning) return;
    if (m_doc.textDocument()->isModified() && m_current) m_open.SetModified(true);
    if (!m_needRescanURL) return;
    m_rescanning = true;
    // The scan may move caret and scroll position, so both are noted first and put back
    // afterwards, with painting held off to avoid flicker. Receivers have to do their work during
    // the emit, since the flags are reset right after it.
    m_editor->setUpdatesEnabled(false);
    const int scroll = m_editor->verticalScrollBar()->value();
    const int caret = m_editor->textCursor().position();
    Q_EMIT scanURLWanted();
    QTextCursor c = m_editor->textCursor();
    // The scan can shorten the text, so the old caret may lie beyond its end. The count includes
    // the final paragraph mark: five letters count as 6, the last valid position is 5, and a caret
    // at 9 goes to 5.
    c.setPosition(std::min(caret, m_doc.textDocument()->characterCount() - 1));
    m_editor->setTextCursor(c);
    m_editor->verticalScrollBar()->setValue(scroll);
    m_needRescanURL = false;
    m_editor->setUpdatesEnabled(true);
    m_rescanning = false;
}

bool CardPane::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true ends the key here; otherwise it goes on to the editor.
    if (watched == m_editor && e->type() == QEvent::KeyPress && EditorKey(static_cast<QKeyEvent*>(e))) return true;
    if (watched == m_headerViewport && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) ElideHeader();
    return QObject::eventFilter(watched, e);
}

bool CardPane::EditorKey(QKeyEvent* e)
{
    const QKeySequence seq(e->keyCombination());
    if (e->key() == Qt::Key_F4 || e->key() == Qt::Key_F6) {
        m_list.FilterBox()->setFocus();
        return false;
    }
    if (seq == QKeySequence(QStringLiteral("Ctrl+D"))) {
        InsertDateTime();
        return true;
    }
    // Tab types a tab in the text, so the keyboard leaves the editor by these keys (Ctrl+Tab in
    // a table types the tab; the table takes that key first).
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        m_list.View()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier) {
        // The focus chain is a ring, so the walk ends when it returns to the editor. Widgets that
        // are hidden, disabled or not reachable by Tab are passed over; if none qualifies, the
        // focus stays, but the key is still used up.
        for (QWidget* next = m_editor->nextInFocusChain(); next && next != m_editor; next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        return true;
    }
    return false;
}

void CardPane::InsertDateTime()
{
    const QString text = DateTimeMask().format(QDateTime::currentDateTime(), m_options.cb_DTformat__text.isEmpty()
                                                                                 ? QStringLiteral("Long Date")
                                                                                 : m_options.cb_DTformat__text);
    QWidget* focus = QApplication::focusWidget();
    // The focus decides where the text goes: into the editor, into the filter box, or nowhere if
    // another widget has it.
    if (focus && (focus == m_editor || m_editor->isAncestorOf(focus))) {
        // Inserting through a cursor bypasses the editor's read-only state, so a locked card has
        // to be checked for here.
        if (!m_editor->isReadOnly()) m_editor->textCursor().insertText(text);
    } else if (focus && focus == m_list.FilterBox()) {
        m_list.FilterBox()->insert(text);
    }
}

void CardPane::FormatBackground()
{
    if (!m_current || Action(&m_window, "ac_File_Lock")->isChecked()) return;
    const std::optional<Background> bg = m_dialogs.background(m_doc.background());
    if (!bg) return;
    m_doc.background() = *bg;
    ApplyBackgroundToView();
    m_doc.textDocument()->setModified(true);
    // A new background does not emit textChanged, so RVChange does not run and the file has to be
    // marked as changed here.
    m_open.SetModified(true);
    // Must come before BackgroundToSelection, which hands out what m_rvBackground holds.
    GetBackgroundFromCurrentCard();
    if (m_list.SelectedCount() > 1) BackgroundToSelection();
}

void CardPane::PlaceholderClicked()
{
    m_list.ClearFilter();
    const std::optional<QString> title =
        prompt().inputText(QStringLiteral("New Card"), QStringLiteral("Enter card title"), QString());
    // Cancel requests no card, while an empty title confirmed with OK is still passed on. The
    // filter stays cleared either way.
    if (title) Q_EMIT newCardRequested(*title);
}

}  // namespace qdx
