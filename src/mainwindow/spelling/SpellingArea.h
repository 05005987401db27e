#pragma once

// Spelling in the window: the spell checker prepared from the settings, live checking of the
// card editor, the spelling command with its dialog, Add Dictionary, and the suggestions at
// the end of the editor's context menu.

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QPoint;

namespace qdx {

class CardPane;
class SpellChecker;
class SpellDialog;
class SpellHighlighter;
class tOptions;

class SpellingArea : public QObject {
    Q_OBJECT
public:
    SpellingArea(QWidget& window, CardPane& pane, tOptions& options);
    ~SpellingArea() override;

    // Prepared from the settings on first use.
    SpellChecker& Checker();
    SpellHighlighter* Highlighter() const { return m_highlighter; }
    SpellDialog* Dialog() const;

    // Prepares the checker from the settings again (after they were read or changed) and
    // starts or stops live checking as they say.
    void InitRVSpell();
    // Underlines misspelled words while live checking is on; clears the marks when off.
    void StartLiveSpelling();
    void RunSpelling();
    void AddDictionary();
    // Adds the words of Microsoft Office's custom dictionary in the user's application-data
    // folder to ours.
    void UpdateCustomDictionaryFromMSOffice();
    void MakeSuggestionsMenu(QMenu* menu, const QPoint& viewportPos);

Q_SIGNALS:
    // A dictionary was copied into the dictionaries folder.
    void dictionariesChanged();

private:
    QWidget& m_window;
    CardPane& m_pane;
    tOptions& m_options;
    std::unique_ptr<SpellChecker> m_checker;
    bool m_prepared = false;
    SpellHighlighter* m_highlighter = nullptr;
    QPointer<SpellDialog> m_dialog;
};

}  // namespace qdx
