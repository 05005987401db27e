#include "mainwindow/links/BacklinksArea.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "richtext/Hyperlinks.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qdx {

namespace {

// How long one slice of the build may keep the window from its events.
constexpr int kSliceMs = 8;
// Typed links reach the index once typing pauses.
constexpr int kTypingPauseMs = 300;

QString linkCount(qsizetype n, bool several)
{
    const QString whom = several ? QStringLiteral("these cards") : QStringLiteral("this card");
    return n == 1 ? QStringLiteral("1 card links to %1.").arg(whom)
                  : QStringLiteral("%1 cards link to %2.").arg(n).arg(whom);
}

}  // namespace

BacklinksArea::BacklinksArea(QWidget& window, OpenCardFile& open, CardPane& pane, CardListArea& list,
                             GroupTabArea& groups, TasksPanel& tasks)
    : QObject(&window), m_window(window), m_open(open), m_pane(pane), m_list(list), m_groups(groups), m_tasks(tasks),
      m_index(open.File())
{
    setObjectName(QStringLiteral("BacklinksArea"));
    m_page = BuildPage();
    m_tasks.addPage(m_page, PageCaption);

    m_building.setInterval(0);
    connect(&m_building, &QTimer::timeout, this, &BacklinksArea::BuildSlice);
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, &BacklinksArea::TakeEditorLinks);

    QAction* show = Action(&m_window, QStringLiteral("ac_Card_LinksHere"));
    show->setEnabled(true);
    connect(show, &QAction::triggered, this, &BacklinksArea::ShowPage);

    connect(&m_open, &OpenCardFile::aboutToChangeCards, this, [this] {
        m_changing = true;
        m_building.stop();
        m_typing.stop();
        m_refresh.stop();
        m_index.clear();
        m_shown.clear();
        m_listWidget->clear();
    });
    connect(&m_open, &OpenCardFile::cardsChanged, this, &BacklinksArea::StartBuilding);
    connect(&m_open, &OpenCardFile::fileReplaced, this, &BacklinksArea::StartBuilding);
    // The links typed so far belong to the card still shown.
    connect(&m_pane, &CardPane::aboutToShowCard, this, &BacklinksArea::TakeEditorLinks);
    // The list comes with the card: waiting for the window's paint first costs more than the
    // list itself.
    connect(&m_pane, &CardPane::cardShown, this, &BacklinksArea::Refresh);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &BacklinksArea::Refresh);
    connect(m_pane.Document().textDocument(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_changing) m_typing.start();
    });
    StartBuilding();
}

QWidget* BacklinksArea::BuildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_LinksHere"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    m_label = new QLabel(page);
    m_label->setObjectName(QStringLiteral("lbl_LinksHere"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    m_listWidget = new QListWidget(page);
    m_listWidget->setObjectName(QStringLiteral("lv_LinksHere"));
    connect(m_listWidget, &QListWidget::itemClicked, this, &BacklinksArea::GoToItem);
    connect(m_listWidget, &QListWidget::itemActivated, this, &BacklinksArea::GoToItem);
    layout->addWidget(m_listWidget, 1);
    page->installEventFilter(this);
    m_listWidget->installEventFilter(this);
    return page;
}

bool BacklinksArea::eventFilter(QObject* watched, QEvent* e)
{
    // The list is made when it is first seen: until then the build runs in its slices.
    if (watched == m_page && e->type() == QEvent::Show) Refresh();
    // F1 on the page opens its own help topic rather than the contents.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        if (e->type() == QEvent::KeyPress) Q_EMIT helpRequested(QStringLiteral("card_links"));
        e->accept();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void BacklinksArea::StartBuilding()
{
    m_changing = false;
    m_index.restart();
    m_building.start();
    // The card pane lets go of the cards of the file before right after this: the list is
    // made once it shows a card of this one.
    m_refresh.start();
}

void BacklinksArea::BuildSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_index.step(500))
        if (clock.elapsed() >= kSliceMs) return;
    m_building.stop();
}

void BacklinksArea::TakeEditorLinks()
{
    m_typing.stop();
    TCard* card = m_pane.CurrentCard();
    QTextDocument* text = m_pane.Document().textDocument();
    if (m_changing || !card || !text->isModified()) return;
    QStringList titles;
    for (const BodyLink& l : LinksOf(m_pane.Document()))
        if (const std::optional<QString> t = LinkedCardTitle(l.target)) titles << *t;
    m_index.setLinks(card, titles);
}

void BacklinksArea::Refresh()
{
    if (m_changing) return;
    // Asked only while the page is seen: the build finishes then, not before.
    if (!m_page->isVisible()) return;
    m_shown.clear();
    m_listWidget->clear();
    const TCard* card = m_pane.CurrentCard();
    if (!card) {
        m_label->setText(QStringLiteral("No card is shown."));
        return;
    }
    TakeEditorLinks();
    m_shown = m_index.linksTo(*card);
    m_label->setText(m_shown.empty() ? QStringLiteral("No cards link to this card.")
                                     : linkCount(qsizetype(m_shown.size()), false));
    for (const TCard* c : m_shown) m_listWidget->addItem(OneLineTitle(c->Title()));
}

void BacklinksArea::ShowPage() { m_tasks.ShowPage(PageCaption); }

void BacklinksArea::GoToItem(QListWidgetItem* item)
{
    const int row = m_listWidget->row(item);
    if (row < 0 || size_t(row) >= m_shown.size()) return;
    TCard* target = m_shown[size_t(row)];
    // The card may be outside the group shown, as a link click may.
    if (!m_list.GotoCard(target)) {
        m_groups.GoToAllGroups();
        m_list.GotoCard(target);
    }
}

QString BacklinksArea::DeleteNote(const std::vector<TCard*>& cards)
{
    if (m_changing || cards.empty()) return {};
    TakeEditorLinks();
    const QSet<const TCard*> going(cards.begin(), cards.end());
    QSet<const TCard*> from;
    for (const TCard* c : cards)
        for (const TCard* s : m_index.linksTo(*c))
            if (!going.contains(s)) from.insert(s);
    return from.isEmpty() ? QString() : linkCount(from.size(), cards.size() > 1);
}

bool BacklinksArea::RenameCard(TCard& card, const QString& title)
{
    return RenameCards({&card}, {title}, [&] { card.setTitle(title); });
}

bool BacklinksArea::RenameCards(const std::vector<TCard*>& cards, const QStringList& titles,
                                const std::function<void()>& rename)
{
    struct Renamed {
        TCard* card;
        QString from, to;
    };
    std::vector<Renamed> renamed;
    for (size_t i = 0; i < cards.size() && i < size_t(titles.size()); ++i)
        if (cards[i] && titles[qsizetype(i)] != cards[i]->Title())
            renamed.push_back({cards[i], cards[i]->Title(), titles[qsizetype(i)]});
    QSet<const TCard*> linking;
    if (!m_changing && !renamed.empty()) {
        TakeEditorLinks();
        for (const Renamed& r : renamed)
            for (const TCard* s : m_index.linksTo(*r.card)) linking.insert(s);
    }
    bool follow = false;
    if (!linking.isEmpty()) {
        const bool several = cards.size() > 1;
        const QString question = several ? QStringLiteral("\r\nChange their links to the new titles?")
                                         : QStringLiteral("\r\nChange their links to \"%1\"?").arg(titles.first());
        const Button b = prompt().message(MessageKind::Confirm, linkCount(linking.size(), several) + question,
                                          Button::Yes | Button::No | Button::Cancel, Button::Yes);
        if (b == Button::Cancel) return false;
        follow = b == Button::Yes;
    }
    rename();
    if (follow) {
        // The editor's edits go in first and are done with, so a card reloaded below is not
        // written over with the old links.
        if (m_pane.UpdateCurrentCard()) m_pane.Document().textDocument()->setModified(false);
        TCard* shown = m_pane.CurrentCard();
        bool reload = false;
        for (const Renamed& r : renamed)
            // The bodies still name the old title: the index finds them by it.
            for (TCard* c : m_index.linksToTitle(r.from)) {
                // A card's links to itself are its own; a locked card is read only.
                if (c == r.card || c->Locked() || RetargetCardLinks(c->XMLtag(), r.from, r.to) == 0) continue;
                c->SetModifiedNow();
                m_index.updateCard(c);
                reload = reload || c == shown;
            }
        if (reload) m_pane.ShowCard(shown);
        m_open.SetModified(true);
    }
    Refresh();
    return true;
}

}  // namespace qdx
