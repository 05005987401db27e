/*
 * Offers the cards of one group, named in the settings, as templates for new cards. The list is
 * read afresh from the open file each time the menu opens or the command runs, so no card list is
 * kept between uses. Both routes end in NewFromTemplate, which asks for a title and hands
 * CardCommands a function that builds the card.
 */
#include "mainwindow/templates/TemplatesArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "exchange/CardTemplates.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/commands/CardCommands.h"
#include "mainwindow/files/OpenCardFile.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace qdx {

TemplatesArea::TemplatesArea(QWidget& window, WindowRegions& regions, OpenCardFile& open, tOptions& options,
                             CardCommands& commands)
    : QObject(&window), m_window(window), m_open(open), m_options(options), m_commands(commands),
      m_menu(new QMenu(&window))
{
    m_menu->setObjectName(QStringLiteral("mi_Templates"));
    connect(m_menu, &QMenu::aboutToShow, this, &TemplatesArea::FillMenu);
    QAction* command = Action(&window, QStringLiteral("ac_Card_NewFromTemplate"));
    connect(command, &QAction::triggered, this, &TemplatesArea::NewFromTemplateCommand);
    // New Card's own enabling (a locked card, read-only mode) goes for templates too.
    QAction* newCard = Action(&window, QStringLiteral("ac_Card_New"));
    // The connection below reports only later changes, so the present state is copied once first.
    command->setEnabled(newCard->isEnabled());
    connect(newCard, &QAction::enabledChanged, command, &QAction::setEnabled);
    // The templates drop down from the New Card button's arrow; the button itself stays New Card.
    if (QToolBar* bar = regions.Toolbar(QStringLiteral("tb_Edit")))
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(newCard))) {
            button->setMenu(m_menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
}

void TemplatesArea::FillMenu()
{
    // Clearing also deletes the entries made last time, and their connections go with them.
    m_menu->clear();
    const QList<TCard*> templates = TemplateCards(m_open.File(), m_options.TemplatesGroup);
    if (templates.isEmpty()) {
        QAction* none =
            m_menu->addAction(QStringLiteral("(no cards in the group \"%1\")").arg(m_options.TemplatesGroup));
        none->setEnabled(false);
        return;
    }
    int n = 0;
    for (TCard* tpl : templates) {
        QAction* a = m_menu->addAction(tpl->Title());
        // Names count from 0 in list order: the first template is mi_Template_0.
        a->setObjectName(QStringLiteral("mi_Template_%1").arg(n++));
        const QString uid = tpl->UID();
        // By UID: the menu may outlive the card it was filled with.
        connect(a, &QAction::triggered, this, [this, uid] {
            if (TCard* card = m_open.File().Cards().GetCardbyUID(uid)) NewFromTemplate(card);
        });
    }
}

void TemplatesArea::NewFromTemplateCommand()
{
    const QList<TCard*> templates = TemplateCards(m_open.File(), m_options.TemplatesGroup);
    if (templates.isEmpty()) {
        prompt().message(MessageKind::Info,
                         QStringLiteral("There are no template cards. Cards in the group \"%1\" are the templates "
                                        "new cards can be made from.")
                             .arg(m_options.TemplatesGroup),
                         Button::Ok, Button::Ok);
        return;
    }
    if (templates.size() == 1) {
        NewFromTemplate(templates.first());
        return;
    }
    // popup() emits aboutToShow, which runs FillMenu, so the menu needs no filling here. It
    // returns at once; the user's choice arrives later through the entry's triggered signal.
    m_menu->popup(QCursor::pos());
}

bool TemplatesArea::NewFromTemplate(TCard* tpl)
{
    if (!tpl) return false;
    // The fields are needed before the title is known, because the suggested title is itself
    // filled in from them. fields.title is set only once the user has answered.
    TemplateFields fields = MakeTemplateFields(QDateTime::currentDateTime(), m_options.cb_DTformat__text,
                                               m_options.TemplateTimeMask, QString());
    const std::optional<QString> title =
        prompt().inputText(QStringLiteral("New Card from Template"), QStringLiteral("Enter card title"),
                           FillTemplateFields(tpl->Title(), fields));
    // Cancelling gives no value, and a title of nothing but blanks counts as cancelling too. Any
    // other title is kept as typed, outer blanks included.
    if (!title || title->trimmed().isEmpty()) return false;
    fields.title = *title;
    const QString uid = tpl->UID();
    const tCardGroup* templatesGroup = m_open.File().Groups().FindGroup(m_options.TemplatesGroup);
    m_commands.InsertCard(
        [&](tCardFile& file) -> TCard* {
            // The template is looked up again by UID in the file handed in, so the function does
            // not lean on the tpl pointer. If the card is gone, the function yields nullptr.
            const TCard* source = file.Cards().GetCardbyUID(uid);
            return source ? NewCardFromTemplate(file, *source, fields) : nullptr;
        },
        templatesGroup);
    return true;
}

}  // namespace qdx
