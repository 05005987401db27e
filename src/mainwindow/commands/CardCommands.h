#pragma once

// The card commands of the main window: new card, delete, cut and copy through the clipboard
// transfer file, duplicate, rename (one card or a batch), card icons and their picker page,
// card properties and the read-only mode, and restoring a marked selection after a rebuild.
// The list is reached through CardListArea, the editor through CardPane.

#include "mainwindow/commands/BatchRename.h"
#include "mainwindow/commands/Tdlg_Card_Properties.h"
#include "mainwindow/commands/Tf_Duplicate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QDockWidget;
class QListWidget;
class QWidget;

namespace qdx {

class BacklinksArea;
class CardListArea;
class CardPane;
class OpenCardFile;
class WindowDialogs;
class TCard;
class TasksPanel;
class tCardFile;
class tCardGroup;
class tOptions;

class CardCommands : public QObject {
    Q_OBJECT
public:
    static inline const QString IconPageCaption = QStringLiteral("Card Icon");

    // Commands are looked up on window by name; the icon picker becomes a page of tasks, and
    // clipboardFile is where cut and copied cards go for every running copy.
    CardCommands(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, tOptions& options, CardListArea& list,
                 CardPane& pane, TasksPanel& tasks, QDockWidget* taskPanel, const QString& clipboardFile);
    ~CardCommands() override;
    // Deleting and renaming a card that others link to say so first.
    void AskAboutLinksWith(BacklinksArea& links) { m_links = &links; }

    // ---- operations other areas call
    // A new card titled aTitle (also in the current group), selected and shown with an empty
    // body in the default styles.
    void AddNewCard(const QString& aTitle);
    // The same for a card that make adds to the file (from a template, from a kept version);
    // it joins the current group unless that is notInto.
    void InsertCard(const std::function<TCard*(tCardFile&)>& make, const tCardGroup* notInto = nullptr);
    // Frees every card of the file and shows none.
    void DeleteAllCards();
    // anIconId on the selected cards (-1: no icon).
    void SetIcon(int anIconId);
    // Copies the selected cards into the clipboard file; false (after a message) on failure.
    bool ListToClipboard();
    QString GetClipboardFileName() const;

    // ---- commands
    void NewCard();
    void DeleteCards();
    void CutCards();
    void DuplicateCards();
    void RenameCard();
    void RenameBatch();
    void ShowIconPage();
    void ApplyIcon();
    void SetDefaultIcon();
    void CardProperties();
    void ReadOnlyModeChanged(bool on);

    QListWidget* IconPicker() const { return m_picker; }

    static QString LockWarningText();

private:
    QWidget* BuildIconPage();
    void SelectIconEntry(const TCard* card);
    void FollowListColour();
    tCardGroup* CurrentGroup() const;
    std::vector<TCard*> SelectedCards() const;
    void WriteEmptyBody(TCard* card) const;
    void FocusEditor();

    QWidget& m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    tCardFile& m_file;
    tOptions& m_options;
    CardListArea& m_list;
    CardPane& m_pane;
    TasksPanel& m_tasks;
    QDockWidget* m_taskPanel;
    QString m_clipboardFile;
    QListWidget* m_picker = nullptr;
    BacklinksArea* m_links = nullptr;
};

}  // namespace qdx
