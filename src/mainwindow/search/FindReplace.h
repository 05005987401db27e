#pragma once

// Find and replace across the cards of the list: the non-modal dialogs dlg_Find and
// dlg_Replace walk from the caret of the card shown to the cards after it, searching each card
// with the editor's own search. Replace All changes every card it reaches (locked cards are
// left alone) as one step that Undo takes back.

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qdx {

class CardListArea;
class CardPane;
class Navigation;
class OpenCardFile;
class TCard;
class tOptions;

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(bool replace, QWidget* parent);
    QString text() const;
    QString replacement() const;
    bool matchCase() const;
    bool wholeWords() const;
    QLineEdit* textBox() const { return m_what; }

Q_SIGNALS:
    void findNext();
    void replace();
    void replaceAll();
    void helpRequested();

private:
    QLineEdit* m_what;
    QLineEdit* m_with = nullptr;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
};

class FindReplaceArea : public QObject {
    Q_OBJECT
public:
    FindReplaceArea(QWidget& window, OpenCardFile& open, tOptions& options, CardListArea& list, CardPane& pane,
                    Navigation& nav);
    ~FindReplaceArea() override;

    // Open the dialog at the top of the first card.
    void OpenFind();
    void OpenReplace();
    FindReplaceDialog* FindDialog() const { return m_find; }
    FindReplaceDialog* ReplaceDialog() const { return m_replace; }

    // From the caret on through the following cards of the list; true when a match is selected.
    bool FindNext(const FindReplaceDialog& d, bool forReplace = false);
    bool Replace();
    void ReplaceAll();
    bool SearchComplete() const { return m_complete; }

    // Replace All can be taken back while no edit came after it.
    bool CanUndoReplaceAll() const { return m_undo != nullptr; }
    bool UndoReplaceAll();

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    struct Snapshot;
    FindReplaceDialog* Dialog(bool replace);
    void Open(bool replace);
    bool FindInShownCard(const FindReplaceDialog& d);
    void Complete(const QString& details = {});
    void DropUndo();
    bool ReadOnlyMode() const;

    QWidget& m_window;
    OpenCardFile& m_open;
    tOptions& m_options;
    CardListArea& m_list;
    CardPane& m_pane;
    Navigation& m_nav;
    FindReplaceDialog* m_find = nullptr;
    FindReplaceDialog* m_replace = nullptr;
    FindReplaceDialog* m_lastUsed = nullptr;
    bool m_complete = false;
    std::unique_ptr<Snapshot> m_undo;
};

}  // namespace qdx
