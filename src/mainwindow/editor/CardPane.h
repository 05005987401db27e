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

class EditorCommands;
class FileWorkflow;
class LinkLabel;
class TCard;
class Tf_Main;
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

    // Keys the pane handles before the editor sees them; true when consumed.
    std::function<bool(QKeyEvent*)> keyHook;
    std::function<void()> rescanWanted;
    // After a paste: the range the pasted content took.
    std::function<void(int, int)> pasted;
    std::function<void(const QString&)> linkClicked;
    // Ctrl+A and F3 belong to the editor while it has the focus.
    std::function<void(QKeyEvent*)> editorKey;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
    BackgroundPlacement m_placement = BackgroundPlacement::None;
};

class CardPane : public QObject {
    Q_OBJECT
public:
    CardPane(Tf_Main& window, tCardFile& file, tOptions& options, QWidget* parent);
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

    // What other areas of the window supply; unset ones fall back to the current card alone.
    struct Hooks {
        std::function<int()> SelectedCount;
        std::function<bool()> IsGroupSelected;
        std::function<bool()> LVUpdating;
        std::function<void()> UpdateHistory;
        std::function<void()> SetNavigationActions;
        std::function<void()> CheckGroupActions;
        std::function<void()> ClearFilter;
        std::function<void()> ScanURL;
        std::function<void(const QString&)> AddNewCard;
        std::function<void(const QString&)> OpenLink;
        // Applies the remembered background to every selected card (several selected).
        std::function<void()> BackgroundToSelection;
    } hooks;

Q_SIGNALS:
    void cardShown(qdx::TCard* card);

private:
    void RvMoveTo(QTextCursor::MoveOperation where, bool inBuffer);
    void RVChange();
    bool EditorKey(QKeyEvent* e);
    void PlaceholderClicked();
    void AfterFileLoaded();
    void ShowPlaceholder();
    QAction* A(const char* name) const;

    Tf_Main& m_window;
    tCardFile& m_file;
    tOptions& m_options;
    RichDocument m_doc;
    RichDocument m_buffer;
    RichDocument m_headerDoc;
    QTextEdit* m_header = nullptr;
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
