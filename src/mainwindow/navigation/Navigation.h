#pragma once

// Moving between the cards of the list: first, previous, next and last card, going to a card
// by title, the two-slot history behind Go Back, the ten numbered bookmarks (kept in the card
// file by card UID) and the selection-preserving snapshots that commands visiting many cards
// take before they start and return to afterwards.

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class QAction;
class QMenu;
class QTabBar;

namespace qdx {

class CardListArea;
class CardPane;
class GroupTabArea;
class OpenCardFile;
class TCard;
class tCardFile;

// A saved view of the main window.
struct tBookmark {
    QString sUID;        // card at the first selected position, or empty
    int iListInd = -1;   // focused list position; -1: read from the file, only sUID holds
    int iListTop = -1;   // first visible row, -1 for an empty list
    int iGroup = 0;      // selected group tab
    int iCurItemNo = 0;  // editor item that held the caret
    QString sFilter;     // filter box text
};

class Navigation : public QObject {
    Q_OBJECT
public:
    static constexpr int kBookmarkCount = 10;

    // Connects the navigation and bookmark commands of the window (looked up by name) and adds
    // the bookmark menus to the list's context menu.
    Navigation(QWidget& window, OpenCardFile& open, CardListArea& list, CardPane& pane, GroupTabArea& groups,
               QTabBar* tabs);
    ~Navigation() override;

    // ---- going to cards (the list does the selecting)
    bool GotoCardInd(int Ind);
    bool GotoCard(const TCard* aCard);
    bool GoToFirstCard();
    bool GoToPreviousCard();
    bool GoToNextCard();
    bool GoToLastCard();
    // The first listed card whose title is exactly aTitle (letter case counts).
    bool GoToCardByTitle(const QString& aTitle);

    void SetNavigationActions();

    // ---- history
    void UpdateHistory();
    void GoBack();
    const std::optional<tBookmark>& HistorySlot(int i) const { return m_history[size_t(i)]; }
    int HistoryIndex() const { return m_idHistory; }

    // ---- bookmarks and snapshots
    tBookmark SetBookmark();
    void GoToBookmark(const tBookmark& b);
    tBookmark SetBookmark_sel();
    void GoToBookmark_sel(const tBookmark& b);
    // Bookmark N (0 to 9) as the keyboard digit names it.
    const std::optional<tBookmark>& Bookmark(int n) const { return m_bookmarks[size_t(n)]; }
    void SetNumberedBookmark(int n);
    void GoToNumberedBookmark(int n);
    void ClearBookmarks();
    void BookmarksToXML();
    void BookmarksFromXML();

private:
    QAction* goToAction(int n) const;
    int firstSelected() const;
    int topRow() const;
    void scrollToRow(int row);

    QWidget* m_window;
    OpenCardFile& m_open;
    tCardFile& m_file;
    CardListArea& m_list;
    CardPane& m_pane;
    GroupTabArea& m_groups;
    QTabBar* m_tabs;
    std::array<std::optional<tBookmark>, kBookmarkCount> m_bookmarks;
    std::array<std::optional<tBookmark>, 2> m_history;
    int m_idHistory = 0;
};

}  // namespace qdx
