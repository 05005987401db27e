#pragma once

// The Styles and Formatting and Default Formatting task pages: the template list and its
// commands, applying templates to the selection or to many cards, clearing formats, the
// default formatting of new cards, the header style, the format painter and the automatic
// tables toolbar. What happens to card sheets is in richtext/StyleEngine; this area asks,
// shows progress and keeps the editor in step.

#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QTextEdit;
class QWidget;

namespace qdx {

class CardListArea;
class CardPane;
class OpenCardFile;
class TCard;
class TasksPanel;
class WindowDialogs;
class tOptions;

class StylesArea : public QObject {
    Q_OBJECT
public:
    StylesArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, CardListArea& list, CardPane& pane,
               tOptions& options, TasksPanel& tasks);
    ~StylesArea() override;

    QWidget* StylesPage() const { return m_stylesPage; }
    QWidget* DefaultPage() const { return m_defaultPage; }
    QListWidget* TemplateList() const { return m_list; }
    QComboBox* ApplyObjectBox() const { return m_applyObject; }
    QComboBox* ApplyCardsBox() const { return m_applyCards; }
    QComboBox* ClearScopeBox() const { return m_clearScope; }
    QCheckBox* TextBox() const { return m_text; }
    QCheckBox* ParaBox() const { return m_para; }
    QTextEdit* Preview() const { return m_preview; }
    QTextEdit* DefaultSample() const { return m_sample; }
    RichDocument& SampleDocument() { return m_sampleDoc; }

    void SetCustomStyles();
    void SelectTemplate(int index);
    void UpdateCustomStyleActions();

    // idObject: 0 the selected text, 1 all like selected, 2 all named like the template;
    // idCards: 0 the selected cards, 1 all cards.
    void ApplyStyle(int idObject, int idCards, bool bText, bool bPara);
    void AddStyle();
    void ChangeStyle();
    void DeleteStyle();
    void LoadCustomStyles(const QString& fileName);
    void ClearFormatting();
    void PrepareRV_Default();
    void ApplyDefaultToNew(bool ask = true);
    void ApplyDefaultToAll(bool advanced);
    void CurrStyleToHeader();
    // sticky: stays on until switched off; otherwise it paints once.
    void SetFormatPainter(bool on, bool sticky = true);
    bool FormatPainterOn() const { return m_painterOn; }
    void ApplyFormatPainter();
    void UpdateTablesToolbar();

    TextStyle GetCurrentTextStyle() const;
    ParaStyle GetCurrentParaStyle() const;
    TextStyle GetDefaultTextStyle() const;
    ParaStyle GetDefaultParaStyle() const;

    // Edits the comparison ignore sets; true when they were accepted. Tests put their own here.
    std::function<bool(QSet<QString>& text, QSet<QString>& para)> editApplyOptions;

Q_SIGNALS:
    void helpTopicRequested(const QString& topic);

protected:
    // A double-click on the painter's button keeps it on.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildStylesPage();
    void BuildDefaultPage();
    void EditSample(bool font);
    bool EditApplyOptions();
    // The cards a walk visits: every card of the file, or the selected ones.
    QList<TCard*> CardsFor(bool all) const;
    // Rewrites the sheets of the cards and shows the current card again.
    int RewriteCards(const QList<TCard*>& cards, const QString& caption,
                     const std::function<bool(StyleSheet&)>& rewrite);
    void ReloadCurrentCard();

    QWidget* m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    CardListArea& m_cards;
    CardPane& m_pane;
    tOptions& m_options;
    QWidget* m_stylesPage = nullptr;
    QWidget* m_defaultPage = nullptr;
    QListWidget* m_list = nullptr;
    QTextEdit* m_preview = nullptr;
    QCheckBox* m_text = nullptr;
    QCheckBox* m_para = nullptr;
    QComboBox* m_applyObject = nullptr;
    QComboBox* m_applyCards = nullptr;
    QComboBox* m_clearScope = nullptr;
    QTextEdit* m_sample = nullptr;
    RichDocument m_previewDoc;
    RichDocument m_sampleDoc;
    StyleSheet m_painterSheet;
    bool m_painterOn = false;
    bool m_painterSticky = false;
    bool m_painting = false;
};

}  // namespace qdx
