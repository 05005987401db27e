#pragma once

// The card pane: the header line, the card editor `RV` over the current card's body, the hidden
// scratch document `RV_buffer` and the placeholder shown when no card is current. Shows a card,
// writes the editor's edits back into the card's element, follows the read-only state and
// keeps the card commands' states and captions.

#include "richtext/RichDocument.h"

#include <QObject>
#include <QTextEdit>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;

namespace qdx {

class CardListArea;
class EditorCommands;
class LinkLabel;
class OpenCardFile;
class TCard;
class WindowDialogs;
class WindowRegions;
class tCardFile;
class tOptions;

// The card editor widget: raises the rescan flag on word separators and pastes, shows link
// hints and paints the card's background picture.
class CardEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit CardEditor(QWidget* parent = nullptr);

    void setBackgroundPicture(const Background& bg);
    // The tag (link target) of the item under a viewport point, or empty.
    QString linkAt(const QPoint& viewportPos) const;
    // What the editor shows as its hint over a link.
    static QString LinkHint(const QString& target, bool readOnly);
    // The document position of the picture under a viewport point, or -1.
    int pictureAt(const QPoint& viewportPos) const;
    // The context menu at a viewport point; the caller owns it. Its entries are the window's
    // commands, so the menu shows the same keys and states as the menus.
    QMenu* makeContextMenu(const QPoint& viewportPos);

Q_SIGNALS:
    void rescanWanted();
    // After a paste: the range the pasted content took.
    void pasted(int from, int to);
    void linkClicked(const QString& target);
    // Ctrl+A and F3 belong to the editor while it has the focus.
    void editorKey(QKeyEvent* e);
    // The context menu is being built: the commands of the object at the caret (picture,
    // table) go in here.
    void objectEntriesWanted(QMenu* menu);
    // The context menu is built; listeners append their entries (spelling) to it.
    void contextMenuBuilt(QMenu* menu, const QPoint& viewportPos);
    // A picture was double-clicked (and is selected).
    void pictureActivated();

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool selectPictureAt(const QPoint& viewportPos);

    QPixmap m_picture;
    BackgroundPlacement m_placement = BackgroundPlacement::None;
    bool m_pictureFramed = false;
};

class CardPane : public QObject {
    Q_OBJECT
public:
    // window: the commands by name, the parent of dialogs and the toolbars of the editor
    // commands; list: the selection the card commands' states follow.
    CardPane(QWidget& window, WindowRegions& regions, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list,
             tOptions& options, QWidget* parent);
    ~CardPane() override;

    QTextEdit* Header() const { return m_header; }
    CardEditor* Editor() const { return m_editor; }
    QTextEdit* BufferView() const { return m_bufferView; }
    LinkLabel* Placeholder() const { return m_placeholder; }
    RichDocument& Document() { return m_doc; }
    RichDocument& Buffer() { return m_buffer; }
    RichDocument& HeaderDocument() { return m_headerDoc; }
    EditorCommands& Commands() const { return *m_commands; }

    TCard* CurrentCard() const { return m_current; }
    void ShowCard(TCard* aCard);
    // True when edits were written into the current card.
    bool UpdateCurrentCard();
    void UpdateXML(TCard* aCard);
    void UpdateHeader(TCard* aCard);
    void UpdateCardActions();
    void LockCards();
    void GoToCardTop();
    void GoToCardEnd();
    void RvToStart(bool inBuffer);
    void RvToEnd(bool inBuffer);
    void GetBackgroundFromCurrentCard();
    void SetBackgroundToCurrentCard();
    const Background& RememberedBackground() const { return m_rvBackground; }
    // Shows the document's background (colour and picture) in the editor.
    void ApplyBackgroundToView();

    void InsertDateTime();
    void FormatBackground();
    bool NeedRescanURL() const { return m_needRescanURL; }

    // The cards are about to be freed or replaced: edits go into the current card first when
    // kept, then the pane lets go of it.
    void ReleaseCard(bool keepEdits);
    // A failed open may still have emptied the file: the pane lets go of a card that is gone.
    void ForgetMissingCard();
    // The cards are being written to disk: edits go into the current card, which the file
    // remembers as its recent card.
    void WriteBack();
    // Applies the remembered background to every selected card.
    void BackgroundToSelection();

Q_SIGNALS:
    // Before another card is loaded (the card shown so far is still current).
    void aboutToShowCard();
    void cardShown(qdx::TCard* card);
    // The card commands' states were set for this many selected cards.
    void cardActionsUpdated(int selected, bool readOnly);
    // The read-only state of the cards was applied.
    void lockApplied();
    // A word was finished or text pasted: the links of the card want a rescan.
    void scanURLWanted();
    void linkClicked(const QString& target);
    // The placeholder asks for a new card with that title.
    void newCardRequested(const QString& title);

protected:
    // Keys the pane handles before the editor sees them.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void RvMoveTo(QTextCursor::MoveOperation where, bool inBuffer);
    void RVChange();
    bool EditorKey(QKeyEvent* e);
    void PlaceholderClicked();
    void ShowPlaceholder();
    void ElideHeader();

    QWidget& m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    tCardFile& m_file;
    CardListArea& m_list;
    tOptions& m_options;
    RichDocument m_doc;
    RichDocument m_buffer;
    RichDocument m_headerDoc;
    QTextEdit* m_header = nullptr;
    const QObject* m_headerViewport = nullptr;  // only compared with, never reached through
    QString m_headerTitle;                      // what the header shows before it is cut to its width
    QString m_headerShown;
    CardEditor* m_editor = nullptr;
    QTextEdit* m_bufferView = nullptr;
    LinkLabel* m_placeholder = nullptr;
    EditorCommands* m_commands = nullptr;
    TCard* m_current = nullptr;
    Background m_rvBackground;
    bool m_needRescanURL = false;
    bool m_rescanning = false;
};

}  // namespace qdx
