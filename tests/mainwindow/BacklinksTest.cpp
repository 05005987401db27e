// The cards that link here in the window: the task page and its list, links typed in the editor,
// and what deleting and renaming a card that others link to say first.

#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/commands/BatchRename.h"
#include "mainwindow/commands/Tdlg_Card_Properties.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/links/BacklinksArea.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "richtext/BodyText.h"
#include "richtext/CardLinks.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "support/GuiFixture.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qdx::test {
namespace {

struct CardSpec {
    const char* title;
    const char* body;  // the children of the card's document element
    std::initializer_list<const char*> groups = {};
    bool locked = false;
};

class BacklinksTest : public GuiTest {
protected:
    void open(std::initializer_list<CardSpec> cards)
    {
        tCardFile f;
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            XmlDocument parsed;
            ASSERT_TRUE(
                parsed.loadFromBuffer(QByteArray("<?xml version=\"1.0\"?>\r\n<document>") + s.body + "</document>")
                    .ok());
            c->XMLtag()->appendChild("document")->copyContentFrom(*parsed.documentElement());
            c->setModifiedAt(QStringLiteral("2001.02.03 04:05:06:007"));
            c->setLocked(s.locked);
            for (const char* g : s.groups) {
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromUtf8(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromUtf8(g));
                group->AddCard(c);
            }
        }
        const QString name = writeFile(f, QStringLiteral("links%1.qdx").arg(++m_files));
        if (!window) {
            openWindowOn(name);
            return;
        }
        window->Files().SetModified(false);
        ASSERT_TRUE(window->Files().OpenFile(name));
    }
    BacklinksArea& area() const { return window->Backlinks(); }
    TCard* card(const char* title) const { return window->CardFile().Cards().GetCardbyTitle(QString::fromUtf8(title)); }
    void show(const char* title)
    {
        ASSERT_TRUE(window->CardList().GotoCard(card(title))) << title;
        settle();
    }
    // The page lists the cards in the events after a card is shown.
    static void settle() { QCoreApplication::processEvents(); }
    QString shown() const { return window->Card().CurrentCard() ? window->Card().CurrentCard()->Title() : QString(); }
    QStringList listedOnPage() const
    {
        QStringList out;
        for (int i = 0; i < area().List()->count(); ++i) out << area().List()->item(i)->text();
        return out;
    }
    QStringList linksOf(const char* title) const
    {
        RichDocument body;
        body.loadFromCard(card(title)->XMLtag());
        QStringList out;
        for (const BodyLink& l : LinksOf(body)) out << l.text + u'>' + l.target;
        return out;
    }
    QString label() const { return area().Page()->findChild<QLabel*>(QStringLiteral("lbl_LinksHere"))->text(); }

    ScriptedPrompt& ask = prompt;

private:
    int m_files = 0;
};

const char* const kHome = "<text>the place</text>";
const char* const kDiary = "<text>went </text><text br=\"0\" tag=\"card:Home\">card:Home</text>";
const char* const kNote = "<text tag=\"card:Home\">back home</text><text br=\"0\" tag=\"card:Diary\">diary</text>";
const char* const kLocked = "<text tag=\"card:Home\">locked link</text>";

TEST_F(BacklinksTest, ThePageListsTheCardsThatLinkToTheShownCardEachAClickAway)
{
    open({{"Home", kHome, {"Work"}}, {"Diary", kDiary}, {"Note", kNote}, {"Other", "<text>x</text>"}});
    trigger("ac_Card_LinksHere");
    EXPECT_EQ(window->Tasks().pages()->currentWidget(), area().Page());

    ASSERT_TRUE(window->Groups().GoToTab(QStringLiteral("Work")));
    show("Home");
    EXPECT_EQ(listedOnPage(), (QStringList{"Diary", "Note"}));
    EXPECT_EQ(label(), "2 cards link to this card.");
    // Diary is not in the group shown: the list goes to all cards to show it.
    QListWidget* list = area().List();
    const QRect row = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    settle();
    EXPECT_EQ(shown(), "Diary");
    EXPECT_EQ(listedOnPage(), QStringList{"Note"});
    EXPECT_EQ(label(), "1 card links to this card.");
    show("Other");
    EXPECT_EQ(listedOnPage(), QStringList{});
    EXPECT_EQ(label(), "No cards link to this card.");

    // F1 on the page shows its help topic.
    QTest::keyClick(area().List(), Qt::Key_F1);
    ASSERT_NE(window->Help().browser(), nullptr);
    EXPECT_EQ(window->Help().browser()->currentTopic(), "card_links");
}

TEST_F(BacklinksTest, LinksCountAsTheyAreTyped)
{
    open({{"Home", kHome}, {"Other", "<text>x</text>"}});
    trigger("ac_Card_LinksHere");
    show("Other");
    QApplication::setActiveWindow(window.get());
    window->Card().Editor()->setFocus();
    window->Card().Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->Card().Editor(), " see card:Home");
    trigger("ac_Edit_ScanURL");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return area().Index().linksToTitle(QStringLiteral("Home")) == std::vector<TCard*>{card("Other")}; },
        3000));
    // Not written back yet: the index has it from the editor.
    EXPECT_TRUE(linksOf("Other").isEmpty());
    show("Home");
    EXPECT_EQ(listedOnPage(), QStringList{"Other"});
}

TEST_F(BacklinksTest, DeletingACardOthersLinkToSaysHowManyFirst)
{
    const struct {
        const char* what;
        std::initializer_list<const char*> selected;
        const char* question;
    } cases[] = {
        {"linked from two", {"Home"}, "2 cards link to this card.\r\nDelete selected cards?"},
        {"linked from one", {"Diary"}, "1 card links to this card.\r\nDelete selected cards?"},
        {"linked from none", {"Note"}, "Delete selected cards?"},
        // Links among the cards going do not count.
        {"two going", {"Home", "Diary"}, "1 card links to these cards.\r\nDelete selected cards?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open({{"Home", kHome}, {"Diary", kDiary}, {"Note", kNote}});
        show(*c.selected.begin());
        auto* view = window->findChild<CardListView*>(QStringLiteral("LV"));
        const DisplayedList& rows = window->CardList().Displayed();
        for (const char* t : c.selected)
            for (int r = 0; r < rows.Count(); ++r)
                if (rows.Card(r) == card(t))
                    view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select);
        ASSERT_EQ(window->CardList().SelectedCount(), int(c.selected.size()));
        ask.messages.clear();
        ask.answers = {Button::No};
        trigger("ac_Card_Delete");
        ASSERT_EQ(ask.messages.size(), 1u);
        EXPECT_EQ(ask.messages[0].text, c.question);
        EXPECT_EQ(window->CardFile().Cards().CardsCount(), 3);
    }

    // Deleted, the card's links are gone from the list.
    open({{"Home", kHome}, {"Diary", kDiary}, {"Note", kNote}});
    trigger("ac_Card_LinksHere");
    show("Diary");
    ask.answers = {Button::Yes};
    trigger("ac_Card_Delete");
    show("Home");
    EXPECT_EQ(listedOnPage(), QStringList{"Note"});
}

TEST_F(BacklinksTest, RenamingOffersToTakeTheLinksAlong)
{
    const struct {
        const char* what;
        Button answer;
        const char* title;
        QStringList diary, note;
    } cases[] = {
        {"Yes: the links follow",
         Button::Yes,
         "House",
         {"card:House>card:House"},
         {"back home>card:House", "diary>card:Diary"}},
        {"No: renamed, links left",
         Button::No,
         "House",
         {"card:Home>card:Home"},
         {"back home>card:Home", "diary>card:Diary"}},
        {"Cancel: nothing changes",
         Button::Cancel,
         "Home",
         {"card:Home>card:Home"},
         {"back home>card:Home", "diary>card:Diary"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open({{"Home", kHome}, {"Diary", kDiary}, {"Note", kNote}, {"Locked", kLocked, {}, true}});
        show("Home");
        window->Files().SetModified(false);
        ask.messages.clear();
        ask.texts = {QStringLiteral("House")};
        ask.answers = {c.answer};
        trigger("ac_Card_Rename");
        ASSERT_EQ(ask.messages.size(), 1u);
        EXPECT_EQ(ask.messages[0].text, "3 cards link to this card.\r\nChange their links to \"House\"?");
        EXPECT_EQ(ask.messages[0].buttons, Button::Yes | Button::No | Button::Cancel);
        EXPECT_EQ(shown(), c.title);
        EXPECT_EQ(linksOf("Diary"), c.diary);
        EXPECT_EQ(linksOf("Note"), c.note);
        // A locked card keeps its links.
        EXPECT_EQ(linksOf("Locked"), QStringList{"locked link>card:Home"});
        EXPECT_EQ(card("Diary")->ModifiedAt() != "2001.02.03 04:05:06:007", c.answer == Button::Yes);
        EXPECT_EQ(window->Files().Modified(), c.answer != Button::Cancel);
    }
    // The list follows: after Yes, the cards link to the new title.
    open({{"Home", kHome}, {"Diary", kDiary}, {"Note", kNote}});
    trigger("ac_Card_LinksHere");
    show("Home");
    ask.texts = {QStringLiteral("House")};
    ask.answers = {Button::Yes};
    trigger("ac_Card_Rename");
    settle();
    EXPECT_EQ(listedOnPage(), (QStringList{"Diary", "Note"}));
    // A new title in the card's properties is a rename too.
    show("House");
    ask.messages.clear();
    CardPropertiesValues v{QStringLiteral("Hut"), card("House")->CreatedAt(), card("House")->ModifiedAt(), false};
    dialogs.properties.answer(v);
    ask.answers = {Button::Yes};
    trigger("ac_Card_Properties");
    ASSERT_EQ(ask.messages.size(), 1u);
    EXPECT_EQ(ask.messages[0].text, "2 cards link to this card.\r\nChange their links to \"Hut\"?");
    EXPECT_EQ(linksOf("Note"), (QStringList{"back home>card:Hut", "diary>card:Diary"}));
    // Batch Rename asks once for all of them; links between the cards renamed follow too.
    open({{"Home", kHome}, {"Diary", kDiary}, {"Note", kNote}});
    show("Home");
    auto* view = window->findChild<CardListView*>(QStringLiteral("LV"));
    view->selectAll();
    ASSERT_EQ(window->CardList().SelectedCount(), 3);
    BatchRenameOptions o;
    o.before = QStringLiteral("Old ");
    dialogs.batchRename.answer(o);
    ask.messages.clear();
    ask.answers = {Button::Yes};
    trigger("ac_Card_RenameBatch");
    ASSERT_EQ(ask.messages.size(), 1u);
    EXPECT_EQ(ask.messages[0].text, "2 cards link to these cards.\r\nChange their links to the new titles?");
    EXPECT_EQ(linksOf("Old Diary"), QStringList{"card:Old Home>card:Old Home"});
    EXPECT_EQ(linksOf("Old Note"), (QStringList{"back home>card:Old Home", "diary>card:Old Diary"}));

    // A card no other card links to is renamed without a question.
    open({{"Home", kHome}, {"Diary", kDiary}, {"Note", kNote}});
    show("Note");
    ask.messages.clear();
    ask.texts = {QStringLiteral("Notes")};
    trigger("ac_Card_Rename");
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_EQ(shown(), "Notes");
}

}  // namespace
}  // namespace qdx::test
