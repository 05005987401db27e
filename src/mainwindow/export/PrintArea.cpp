/*
 * Prints or previews a chosen set of cards by joining them into the card pane's buffer document
 * and handing that to the print dialog. The card set and the List Only flag live in the options,
 * and the Print and Print Preview submenus are two views of them, brought into line after each
 * choice. Choosing an entry in either submenu stores it and runs the command at once. Margins are
 * kept in the options too, while the page orientation is held by this object.
 */
#include "mainwindow/export/PrintArea.h"

#include "exchange/Export.h"
#include "exchange/JoinCards.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/export/ExportArea.h"
#include "mainwindow/widgets/WaitCursor.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace qdx {

PrintArea::PrintArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, tOptions& options, CardListArea& list,
                     CardPane& pane)
    : QObject(&window), m_window(window), m_dialogs(dialogs), m_open(open), m_options(options), m_list(list),
      m_pane(pane)
{
    setObjectName(QStringLiteral("PrintArea"));
    QAction* preview = Action(&m_window, QStringLiteral("ac_File_PrintPreview"));
    QAction* print = Action(&m_window, QStringLiteral("ac_File_Print"));
    preview->setStatusTip(QStringLiteral("Print Preview"));
    print->setStatusTip(QStringLiteral("Print"));
    m_previewMenu = MakeMenu("mi_PP_", true);
    m_printMenu = MakeMenu("mi_print_", false);
    preview->setMenu(m_previewMenu);
    print->setMenu(m_printMenu);
    // Only toolbars that already hold the action are reached: widgetForAction gives null for the
    // others, and a bar filled later would keep the default popup mode. The bars must therefore be
    // filled before this object is made.
    for (QAction* a : {preview, print}) {
        a->setEnabled(true);
        // On a toolbar the button runs the command and its arrow opens the submenu.
        for (QToolBar* bar : m_window.findChildren<QToolBar*>())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    connect(preview, &QAction::triggered, this, &PrintArea::ToPrintPreview);
    connect(print, &QAction::triggered, this, &PrintArea::ToPrint);

    // One action shared by both menus, so it is registered and connected once.
    auto* setup = new QAction(QStringLiteral("Pa&ge Setup..."), &m_window);
    setup->setObjectName(QStringLiteral("rvActionPageSetup"));
    RegisterAction(&m_window, setup);
    connect(setup, &QAction::triggered, this, &PrintArea::PageSetup);
    for (QMenu* m : {m_previewMenu, m_printMenu}) {
        m->addSeparator();
        m->addAction(setup);
    }
    // Last, because it looks up the entries of both menus, which have to exist by then.
    ApplySettings();
}

// The prefix keeps the object names of the two menus apart and is also how entries are found
// again. The menu "mi_PP_Menu" loses its last four letters to give "mi_PP_", and its flag is then
// "mi_PP_ListOnly". Renaming the "Menu" suffix to another length breaks these lookups.
QMenu* PrintArea::MakeMenu(const char* prefix, bool preview)
{
    auto* menu = new QMenu(&m_window);
    menu->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Menu"));
    auto* group = new QActionGroup(menu);
    static const char* const names[] = {"AllCards", "AllGroup", "FilteredCards", "SelectedCards", "SelectedText"};
    const QStringList captions = CardSetChoiceNames();
    // The position i is at once the caption, the object name and the stored card set number. The
    // names array must have an entry for each caption and keep the same order.
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = menu->addAction(captions[i]);
        a->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(names[i]));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i, preview] {
            // Looked up at the click and not captured: the List Only entry is created further
            // down, after these connections are made.
            QMenu* own = preview ? m_previewMenu : m_printMenu;
            const QAction* listOnly =
                own->findChild<QAction*>(own->objectName().chopped(4) + QStringLiteral("ListOnly"));
            SubmenuChosen(i, listOnly && listOnly->isChecked(), preview);
        });
    }
    menu->addSeparator();
    QAction* listOnly = menu->addAction(QStringLiteral("List Only"));
    listOnly->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("ListOnly"));
    listOnly->setCheckable(true);
    // The -1 means that the card set stays as it is. Toggling List Only prints or previews
    // straight away, just like choosing a set.
    connect(listOnly, &QAction::triggered, this, [this, preview](bool on) { SubmenuChosen(-1, on, preview); });
    return menu;
}

// Makes the checks in both menus match the options. It can be called from a handler without
// starting another run, because setChecked emits toggled, while the commands are connected to
// triggered.
void PrintArea::ApplySettings()
{
    static const char* const names[] = {"AllCards", "AllGroup", "FilteredCards", "SelectedCards", "SelectedText"};
    for (QMenu* m : {m_previewMenu, m_printMenu}) {
        const QString prefix = m->objectName().chopped(4);
        for (int i = 0; i < 5; ++i) {
            QAction* a = m->findChild<QAction*>(prefix + QString::fromLatin1(names[i]));
            if (!a) continue;
            // Out-of-range stored values check none.
            if (i == m_options.cb_PrintCards__ItemIndex) a->setChecked(true);
            else if (a->isChecked()) {
                // An exclusive group refuses to uncheck its checked action, so the rule is relaxed
                // for this one call. For a stored value of 7 no entry matches, and the old check
                // is removed here with nothing taking its place.
                a->actionGroup()->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
                a->setChecked(false);
                a->actionGroup()->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            }
        }
        if (QAction* l = m->findChild<QAction*>(prefix + QStringLiteral("ListOnly")))
            l->setChecked(m_options.chb_PrintListOnly__Checked);
    }
}

// The options are written first, since both ApplySettings() and Run() read the choice from there.
// This also carries a choice made in one submenu over to the other.
void PrintArea::SubmenuChosen(int choice, bool listOnly, bool preview)
{
    if (choice >= 0) m_options.cb_PrintCards__ItemIndex = choice;
    m_options.chb_PrintListOnly__Checked = listOnly;
    ApplySettings();
    Run(preview);
}

void PrintArea::ToPrintPreview() { Run(true); }
void PrintArea::ToPrint() { Run(false); }

QPageLayout PrintArea::Layout() const
{
    return PageLayoutFor(m_options.RVPrint__LeftMarginMM, m_options.RVPrint__TopMarginMM,
                         m_options.RVPrint__RightMarginMM, m_options.RVPrint__BottomMarginMM,
                         m_orientation == QPageLayout::Landscape);
}

// Margins are rounded to whole millimetres, so 12.7 is stored as 13 and Layout() gives 13 from
// then on. The orientation goes into a member, not into the options.
void PrintArea::StoreLayout(const QPageLayout& layout)
{
    const QMarginsF mm = layout.margins(QPageLayout::Millimeter);
    m_options.RVPrint__LeftMarginMM = qRound(mm.left());
    m_options.RVPrint__TopMarginMM = qRound(mm.top());
    m_options.RVPrint__RightMarginMM = qRound(mm.right());
    m_options.RVPrint__BottomMarginMM = qRound(mm.bottom());
    m_orientation = layout.orientation();
}

// Both commands end here. The buffer belongs to the pane and is also the one handed to export
// jobs, so its content is good for this run only.
void PrintArea::Run(bool preview)
{
    const int choice = m_options.cb_PrintCards__ItemIndex;
    const bool listOnly = m_options.chb_PrintListOnly__Checked;
    RichDocument& buffer = m_pane.Buffer();
    {
        const WaitCursor wait;
        // Must precede the collecting of cards, so that any change it makes to the current card is
        // in the printout.
        m_pane.UpdateCurrentCard();
        const QList<TCard*> cards = CreateCardsFromJoinType(choice, CurrentCardSetContext(m_open, m_list, m_pane));
        const StyleSheet base = m_pane.Document().styleSheet();
        // One edit block: outside one, every paragraph joined lays out the document up to it to
        // place the cursor, which for tens of thousands of cards takes minutes.
        QTextCursor group(buffer.textDocument());
        group.beginEditBlock();
        // Page breaks apply to full cards only; a list is printed without them even when the
        // option is on.
        JoinCards(buffer, cards, listOnly, m_options.chb_PageBreaks__checked && !listOnly,
                  {&base, &m_options.HeaderSheet});
        // Has to follow JoinCards: the copy clears the buffer first, so the selection replaces
        // whatever the join put there.
        if (choice == SelectedText) CopyRVselectionToBuffer(m_pane, buffer);
        // Closes the group before the document is handed on, so that its layout is up to date for
        // the printer or preview. The wait cursor goes at the end of this block, before the dialog
        // opens.
        group.endEditBlock();
    }
    QPageLayout layout = Layout();
    m_dialogs.printDocument(buffer.textDocument(), layout, preview);
    // Stores the layout back after the dialog, so margins or an orientation changed in it apply to
    // the next run as well.
    StoreLayout(layout);
}

void PrintArea::PageSetup()
{
    // A cancelled dialog gives no layout, and the stored margins and orientation stay as they
    // were.
    if (const auto layout = m_dialogs.pageSetup(Layout())) StoreLayout(*layout);
}

}  // namespace qdx
