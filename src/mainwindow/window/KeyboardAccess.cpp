#include "mainwindow/window/KeyboardAccess.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QTextEdit>
#include <QWidget>

namespace qdx {

namespace {

struct Named {
    const char* object;
    const char* name;
    const char* description;
};

// The screen reader's words for the parts the toolkit could only call "list" or "text".
constexpr Named kNamed[] = {
    {"e_Filter", "Filter",
     "Shows only the cards whose titles hold the text typed here. Escape clears it, Down goes to "
     "the card list, Enter adds a card of that title when none matches."},
    {"LV", "Cards",
     "The cards of the chosen group. Enter goes to the card's text, Delete deletes the card, Ctrl+Tab "
     "goes to the next group."},
    {"ts_Groups", "Groups", "The groups of the card file; the first tab shows every card."},
    {"RV_header", "Card title", "The title of the card shown."},
    {"RV", "Card text", "The text of the card shown. Escape goes back to the card list, Ctrl+Tab moves on."},
    {"e_Dial", "Phone number", "The number the Dial command (F5) dials."},
    {"lbl_pn_Card", "No card", "Shown when no card is chosen."},
};

}  // namespace

void PrepareKeyboardAccess(QWidget& window)
{
    for (const Named& n : kNamed) {
        auto* w = window.findChild<QWidget*>(QString::fromLatin1(n.object));
        if (!w) continue;
        w->setAccessibleName(QString::fromUtf8(n.name));
        w->setAccessibleDescription(QString::fromUtf8(n.description));
    }
    if (auto* header = window.findChild<QTextEdit*>(QStringLiteral("RV_header"))) {
        // Reached by Tab, never by a click that was meant for the text.
        header->setFocusPolicy(Qt::TabFocus);
        header->setTabChangesFocus(true);
        header->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    }
    // Filter, list, title, text: the order the eye reads them in (after the title box takes
    // the focus at all: the toolkit leaves widgets without focus out of any order set).
    QWidget* previous = nullptr;
    for (const char* name : {"e_Filter", "LV", "RV_header", "RV"}) {
        auto* w = window.findChild<QWidget*>(QString::fromLatin1(name));
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // F10 opens the menu bar, as desktops have it.
    if (auto* bar = window.findChild<QMenuBar*>(QStringLiteral("mm_Main"))) {
        auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
        f10->setObjectName(QStringLiteral("sc_MenuBar"));
        QObject::connect(f10, &QShortcut::activated, bar, [bar] {
            if (QAction* first = bar->actions().value(0)) {
                bar->setFocus(Qt::ShortcutFocusReason);
                bar->setActiveAction(first);
            }
        });
    }
}

}  // namespace qdx
