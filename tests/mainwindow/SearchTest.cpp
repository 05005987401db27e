// Searching in the window: the Advanced Search page into its results group, highlighting in
// the cards shown from the results, and find and replace across the cards of the list.

#include "core/CardModel.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/help/HelpBrowser.h"
#include "mainwindow/search/FindReplace.h"
#include "mainwindow/search/SearchArea.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "richtext/CardSearch.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qdx::test {
namespace {

// Describes one card for open(). Fields with defaults can be left out, so most tests give just
// title and body. The texts and the group list are borrowed, not copied, so they must outlive the
// call to open().
struct CardSpec {
    const char* title;
    const char* body;
    // Fixed, so cards do not depend on the day the test runs. The parts go from year to
    // milliseconds, as the date test below relies on.
    const char* created = "2026.03.10 12:00:00:000";
    bool locked = false;
    std::initializer_list<const char*> groups = {};
};

// Tests call open() first, which writes a card file and starts the window on it; the other helpers
// reach through that window. Searches are typed into the search box, and results are read back
// from the displayed list, the groups and the editor, so the whole path from key press to display
// is covered.
class SearchTest : public GuiTest {
protected:
    // The file is built in memory, saved and then opened by the window, so the cards made here are
    // not the ones the window holds. Tests look theirs up by title afterwards.
    void open(std::initializer_list<CardSpec> cards)
    {
        tCardFile f;
        for (const CardSpec& s : cards) {
            TCard* c = f.Cards().AddNewCard(QString::fromUtf8(s.title));
            c->setCreatedAt(QString::fromLatin1(s.created));
            c->setLocked(s.locked);
            // Each part of the body becomes its own text element: "green|tea" gives two
            // paragraphs, and an empty body gives one empty paragraph.
            XmlElement* d = c->XMLtag()->appendChild("document");
            // Paragraphs separated by "|".
            for (const QByteArray& p : QByteArray(s.body).split('|')) d->appendChild("text")->setText(p.toStdString());
            // A group is created the first time a card names it and reused after that, so two
            // cards naming "Work" end up in one group.
            for (const char* g : s.groups) {
                tCardGroup* group = f.Groups().GetGroupbyTitle(QString::fromUtf8(g));
                if (!group) group = f.Groups().AddNewGroup(QString::fromUtf8(g));
                group->AddCard(c);
            }
        }
        openWindowOn(writeFile(f, QStringLiteral("search.qdx")));
    }
    SearchArea& search() const { return window->Search(); }
    // Finds a widget of the window by object name. A missing one is reported and null is returned,
    // as ASSERT cannot be used in a function that returns a value.
    template <typename T>
    T* child(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types the query and presses Return as a user would. An empty query still starts a search,
    // which then works with the other criteria on the page alone.
    void searchFor(const QString& query)
    {
        QLineEdit* box = search().SearchBox();
        box->clear();
        QTest::keyClicks(box, query);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Titles in the order the list displays them, so comparisons with it also check the order.
    QStringList listed() const
    {
        QStringList out;
        const DisplayedList& l = window->CardList().Displayed();
        for (int i = 0; i < l.Count(); ++i) out << l.Card(i)->Title();
        return out;
    }
    tCardGroup* group(const QString& title) const { return window->CardFile().Groups().GetGroupbyTitle(title); }
    TCard* card(const char* title) const { return window->CardFile().Cards().GetCardbyTitle(QString::fromUtf8(title)); }
    QString body(const char* title) const
    {
        // The editor may hold changes not yet written to the card, so they are stored before the
        // XML is read.
        window->Card().UpdateCurrentCard();
        // The paragraph separator U+2029 is turned back into the "|" that open() splits at, so
        // expected bodies read like the ones put in.
        return SearchableBodyText(card(title)->XMLtag()).replace(QChar(0x2029), QLatin1Char('|'));
    }
    QString selected() const { return window->Card().Editor()->textCursor().selectedText(); }
    // Empty when no card is shown, so a comparison fails instead of crashing.
    QString shown() const { return window->Card().CurrentCard() ? window->Card().CurrentCard()->Title() : QString(); }
};

TEST_F(SearchTest, PageCommandAndControls)
{
    open({{"a", "x"}});
    // Hidden first, so the command must bring the panel back and not just switch its page.
    window->TaskPanel()->hide();
    trigger("ac_edit_AdvancedSearch");
    EXPECT_FALSE(window->TaskPanel()->isHidden());
    EXPECT_EQ(window->Tasks().pages()->currentWidget(), search().Page());
    EXPECT_EQ(Action(window.get(), "ac_edit_AdvancedSearch")->shortcut(), QKeySequence("Ctrl+Shift+F"));
    EXPECT_EQ(search().SearchBox()->placeholderText(), "search");
    EXPECT_EQ(search().ResultsBox()->text(), "Search Results");

    // The date boxes start at today and follow their check boxes.
    auto* created = child<QCheckBox>("chb_AdvSearch_Created");
    auto* from = child<QDateEdit>("e_AdvSearch_CreatedFrom");
    EXPECT_EQ(from->date(), QDate::currentDate());
    EXPECT_EQ(child<QDateEdit>("e_AdvSearch_ModifiedTo")->date(), QDate::currentDate());
    EXPECT_FALSE(from->isEnabled());
    // Each check box governs its own pair of dates: Created enables both of its boxes and leaves
    // the Modified ones disabled.
    created->setChecked(true);
    EXPECT_TRUE(from->isEnabled());
    EXPECT_TRUE(child<QDateEdit>("e_AdvSearch_CreatedTo")->isEnabled());
    EXPECT_FALSE(child<QDateEdit>("e_AdvSearch_ModifiedFrom")->isEnabled());

    // F1 on the page shows its help topic.
    QTest::keyClick(created, Qt::Key_F1);
    ASSERT_NE(window->Help().browser(), nullptr);
    // The key went to a check box on the page, so the topic must be found from the page and not
    // only from the search box.
    EXPECT_EQ(window->Help().browser()->currentTopic(), "search");

    // Esc empties the box it is pressed in.
    for (QLineEdit* box : {search().SearchBox(), search().ResultsBox()}) {
        box->setText("something");
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(box->text().isEmpty());
    }
}

TEST_F(SearchTest, QueryCollectsTheResultsGroup)
{
    open({{"Apple pie", "green tea and apple"},
          {"Tea time", "green|tea with an apple"},
          {"Green tea", "nothing"},
          {"Just apple", "apple only"},
          {"Zoo", "zebra"}});
    // "Apple pie" falls to -pie. "Tea time" has green and tea in separate paragraphs, and "Just
    // apple" and "Zoo" lack the phrase. "Green tea" has it in its title and stays, although it
    // holds no apple: a plain word is not required once a + term is there.
    searchFor(R"(apple -pie +"green tea")");
    EXPECT_EQ(window->Groups().GetCurrentTab(), "Search Results");
    EXPECT_EQ(listed(), QStringList({"Green tea"}));
    ASSERT_NE(group("Search Results"), nullptr);
    // The description quotes the query as typed, inner quotation marks included.
    EXPECT_EQ(group("Search Results")->Description(), R"(for "apple -pie +"green tea"")");
    EXPECT_EQ(shown(), "Green tea");
    // The results are a real group of the card file, so a search changes the file.
    EXPECT_TRUE(window->Open().Modified());

    // Without titles the phrase must stand in the body, within one paragraph.
    child<QCheckBox>("chb_AdvSearch_IncludeTitles")->setChecked(false);
    searchFor(R"(+"green tea")");
    // "Green tea" drops out because its body is "nothing", and "Tea time" still has the paragraph
    // break inside the phrase.
    EXPECT_EQ(listed(), QStringList({"Apple pie"}));

    // Not cleared first, a second search adds to the results.
    child<QCheckBox>("chb_AdvSearch_ClearResults")->setChecked(false);
    searchFor("zebra");
    // "Apple pie" is left from the search before, "Zoo" is new.
    EXPECT_EQ(listed(), QStringList({"Apple pie", "Zoo"}));
    // ... and its exclusions prune what was there.
    searchFor("-zebra");
    // A query made only of exclusions matches each card without the word. The four others are
    // therefore listed, and "Zoo", a result until now, is taken out.
    EXPECT_EQ(listed(), QStringList({"Apple pie", "Green tea", "Just apple", "Tea time"}));

    // The delete button of the results box removes the group and its tab; the cards stay.
    child<QLineEdit>("e_AdvSearchResults")->findChild<QAction*>("b_AdvSearchDeleteResults")->trigger();
    EXPECT_EQ(group("Search Results"), nullptr);
    EXPECT_FALSE(window->Groups().TabExists("Search Results"));
    // The tab on display was the one removed, so the window has to move to another.
    EXPECT_EQ(window->Groups().GetCurrentTab(), "all");
    EXPECT_EQ(window->CardFile().Cards().CardsCount(), 5);
}

TEST_F(SearchTest, ResultsNamedAfterExistingTabs)
{
    open({{"One", "apple", "2026.03.10 12:00:00:000", false, {"Work"}}, {"Two", "pear", "2026.03.10 12:00:00:000"}});
    // A special tab holds no results: the search just selects it.
    search().ResultsBox()->setText("all");
    searchFor("pear");
    EXPECT_EQ(window->Groups().GetCurrentTab(), "all");
    // Only "Work" exists: no results group was created under the name of the special tab or under
    // the default name.
    EXPECT_EQ(window->CardFile().Groups().Count(), 1);
}

TEST_F(SearchTest, AGroupOfTheUsersIsNotClearedForResultsWithoutAsking)
{
    struct Case {
        Button answer;
        QStringList held;  // by the group afterwards
    };
    // "Work" holds "One" and the search finds "Two". Yes replaces the members, No adds to them and
    // Cancel leaves them as they were.
    const Case cases[] = {
        {Button::Yes, {"Two"}},
        {Button::No, {"One", "Two"}},
        {Button::Cancel, {"One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // A fresh file for each answer, so the members left by one pass do not reach the next.
        open({{"One", "apple", "2026.03.10 12:00:00:000", false, {"Work"}}, {"Two", "pear"}});
        // Typed in lower case while the group is "Work": names are matched without regard to case,
        // and no second group appears.
        search().ResultsBox()->setText("work");
        // The answer must be in place before the search, which asks its question while it runs.
        prompt.answers = {c.answer};
        searchFor("pear");
        EXPECT_EQ(shownTexts(), QStringList{"Group Work holds 1 card. Replace its cards with the results?"});
        QStringList held;
        // A group holds the UIDs of its cards, so they are turned into titles for comparing.
        for (const QString& uid : group("Work")->Members())
            held << window->CardFile().Cards().GetCardbyUID(uid)->Title();
        EXPECT_EQ(held, c.held);
        // After Cancel the group has not become a results group, so the check below would not
        // apply.
        if (c.answer == Button::Cancel) continue;
        EXPECT_EQ(window->Groups().GetCurrentTab(), "Work");
        // Now the results group of a search, it is replaced without a question.
        prompt.messages.clear();
        searchFor("apple");
        EXPECT_TRUE(shownTexts().isEmpty());
        // After No the group held both cards; that only "One" is left shows it was cleared and not
        // added to.
        EXPECT_EQ(listed(), QStringList({"One"}));
    }
}

TEST_F(SearchTest, DatesCountWholeDays)
{
    const QString today = QDate::currentDate().toString("yyyy.MM.dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy.MM.dd");
    // Kept in named variables because CardSpec only points at the characters. The three times are
    // the first and the last millisecond of today and the last one of yesterday.
    const QByteArray early = (today + " 00:00:00:000").toLatin1(), late = (today + " 23:59:59:999").toLatin1(),
                     before = (yesterday + " 23:59:59:999").toLatin1();
    open({{"early", "", early.constData()}, {"late", "", late.constData()}, {"before", "", before.constData()}});
    child<QCheckBox>("chb_AdvSearch_Created")->setChecked(true);
    // No words, so the date range alone selects. Both of its ends still have their starting value,
    // today.
    searchFor("");
    // Both ends of the day are included, and the card one millisecond before midnight is not.
    EXPECT_EQ(listed(), QStringList({"early", "late"}));
}

TEST_F(SearchTest, CancelAndErrorsLeaveTheResultsAlone)
{
    open({{"One", "apple"}, {"Two", "pear"}});
    searchFor("apple");
    ASSERT_EQ(listed(), QStringList({"One"}));

    int asked = 0;
    // Returning false cancels the search. The counter proves that the search did ask, so the
    // unchanged results come from the cancel.
    search().Progress = [&](int, int) {
        ++asked;
        return false;
    };
    // Finished, this search would put "Two" in the place of "One". Cancelled, it must not even
    // have cleared the group.
    searchFor("pear");
    EXPECT_GT(asked, 0);
    ASSERT_NE(group("Search Results"), nullptr);
    EXPECT_EQ(group("Search Results")->Members().size(), 1);
    EXPECT_TRUE(group("Search Results")->ContainsCard(card("One")));
    // Removed again, or the searches below would be cancelled as well.
    search().Progress = nullptr;

    // A pattern that does not compile is reported on the page.
    child<QCheckBox>("chb_AdvSearch_RegExp")->setChecked(true);
    searchFor("(pear");
    auto* error = child<QLabel>("lbl_AdvSearchError");
    EXPECT_FALSE(error->isHidden());
    // The pattern has an unclosed parenthesis; the message must quote it so the user sees which
    // one is meant.
    EXPECT_TRUE(error->text().contains("(pear"));
    EXPECT_TRUE(group("Search Results")->ContainsCard(card("One")));
    // The dot stands for any character, so this finds "pear" only if read as a regular expression.
    // A search that works also hides the old error.
    searchFor("p.ar");
    EXPECT_TRUE(error->isHidden());
    EXPECT_EQ(listed(), QStringList({"Two"}));
}

TEST_F(SearchTest, TermsAreHighlightedInTheResultsUntilAnEdit)
{
    open({{"One", "an apple and a pear|apple"}, {"Two", "nothing"}});
    searchFor("apple");
    QStringList marked;
    // The editor shows "One", the only result, with one match in each of its two paragraphs, hence
    // two selections.
    for (const QTextEdit::ExtraSelection& s : window->Card().Editor()->extraSelections())
        marked << s.cursor.selectedText();
    EXPECT_EQ(marked, QStringList({"apple", "apple"}));

    QTest::keyClicks(window->Card().Editor(), "x");
    // The highlight need not be gone right after the key press, so events are processed until it
    // is, for at most two seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->Card().Editor()->extraSelections().isEmpty(); }, 2000));

    searchFor("apple");
    EXPECT_TRUE(search().Highlighting());
    // Highlighting belongs to the results group: once another tab is shown, the same card appears
    // without marks.
    window->Groups().GoToAllGroups();
    window->CardList().GotoCard(card("One"));
    EXPECT_FALSE(search().Highlighting());
    EXPECT_TRUE(window->Card().Editor()->extraSelections().isEmpty());
}

TEST_F(SearchTest, FindWalksThroughTheCards)
{
    open({{"One", "a cat"}, {"Two", "no match"}, {"Three", "Cat|concat cat"}});
    // Starts away from the first card, so that opening the dialog visibly has to move.
    window->CardList().GotoCard(card("Two"));
    trigger("ac_Edit_Find");
    FindReplaceDialog* d = window->FindReplace().FindDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(shown(), "One");  // opening goes to the first card

    d->textBox()->setText("cat");
    // Without this the "cat" inside "concat" would be a match as well.
    child<QCheckBox>("chb_WholeWord")->setChecked(true);
    auto* next = d->findChild<QPushButton*>("b_FindNext");
    // One click per row. Case is ignored, so "Cat" in the first paragraph of "Three" matches, and
    // the last step passes over "concat" to reach the "cat" behind it. "Two" is never stopped at.
    struct Step {
        const char* card;
        const char* selected;
    } steps[] = {{"One", "cat"}, {"Three", "Cat"}, {"Three", "cat"}};
    for (const Step& s : steps) {
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(shown(), s.card);
        EXPECT_EQ(selected(), s.selected);
    }
    EXPECT_TRUE(shownTexts().isEmpty());
    // No match is left after the third, so this click ends the search with a message and goes back
    // to the first card.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(shownTexts(), QStringList({"Search complete"}));
    EXPECT_EQ(prompt.messages.back().caption, "Complete");
    EXPECT_EQ(shown(), "One");

    // F3 goes on with the same text.
    trigger("ac_Edit_FindNext");
    // The finished search starts over: the card shown is "One" and its match is selected again.
    EXPECT_EQ(selected(), "cat");
}

TEST_F(SearchTest, ReplaceAllChangesCardsAsOneStepUndoTakesBack)
{
    open({{"One", "a cat and a cat"},
          {"Two", "no match"},
          {"Shut", "the cat", "2026.03.10 12:00:00:000", true},
          {"Three", "Cat|cat"}});
    trigger("ac_Edit_Replace");
    FindReplaceDialog* d = window->FindReplace().ReplaceDialog();
    ASSERT_NE(d, nullptr);
    d->textBox()->setText("cat");
    child<QLineEdit>("e_ReplaceText")->setText("cats");
    // Remembered because Undo must restore the modification date too, not only the text.
    const QString modifiedBefore = card("One")->ModifiedAt();
    QTest::mouseClick(d->findChild<QPushButton*>("b_ReplaceAll"), Qt::LeftButton);

    // The replacement holds the text it replaces and still each match is replaced once.
    EXPECT_EQ(body("One"), "a cats and a cats");
    // "Cat" becomes "cats": the replacement goes in as typed and does not take over the capital
    // letter.
    EXPECT_EQ(body("Three"), "cats|cats");
    EXPECT_EQ(body("Shut"), "the cat");
    EXPECT_TRUE(window->FindReplace().SearchComplete());
    ASSERT_EQ(shownTexts().size(), 1);
    // Two matches in "One" and two in "Three" make 4 in 2 cards. "Shut" holds the text but is
    // locked, so it is counted apart.
    EXPECT_EQ(shownTexts()[0],
              "Search complete\n\n4 replacements in 2 cards:\nOne\nThree\n\n1 locked card was skipped.");
    EXPECT_EQ(shown(), "One");
    // The card on display was changed as well, so the editor must show the new text and not its
    // old copy.
    EXPECT_EQ(window->Card().Editor()->toPlainText(), "a cats and a cats");

    QAction* undo = Action(window.get(), "rvActionUndo");
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    // One trigger takes back both cards, although only "One" is in the editor.
    undo->trigger();
    EXPECT_EQ(body("One"), "a cat and a cat");
    EXPECT_EQ(body("Three"), "Cat|cat");
    EXPECT_EQ(card("One")->ModifiedAt(), modifiedBefore);
    EXPECT_EQ(window->Card().Editor()->toPlainText(), "a cat and a cat");

    // After an edit, Undo belongs to the editor again.
    QTest::mouseClick(d->findChild<QPushButton*>("b_ReplaceAll"), Qt::LeftButton);
    EXPECT_TRUE(window->FindReplace().CanUndoReplaceAll());
    // Typing ends the chance to undo the replacement as a whole.
    QTest::keyClicks(window->Card().Editor(), "x");
    EXPECT_FALSE(window->FindReplace().CanUndoReplaceAll());
    undo->trigger();
    // Undo now acts in the editor only, so the replacement in the other card stays.
    EXPECT_EQ(body("Three"), "cats|cats");
}

TEST_F(SearchTest, ReplaceOneAtATimeSkipsLockedCards)
{
    // The locked card comes first, so the search has to pass it to reach a match it may change.
    open({{"Locked", "cat", "2026.03.10 12:00:00:000", true}, {"Open", "Cat cat"}});
    trigger("ac_Edit_Replace");
    FindReplaceDialog* d = window->FindReplace().ReplaceDialog();
    d->textBox()->setText("cat");
    child<QLineEdit>("e_ReplaceText")->setText("dog");
    auto* replace = d->findChild<QPushButton*>("b_Replace");
    // A single click finds and replaces: the locked card is skipped, "Open" is shown and its first
    // match becomes "dog".
    QTest::mouseClick(replace, Qt::LeftButton);
    EXPECT_EQ(shown(), "Open");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Skipped 1 locked card that holds the text");
    EXPECT_EQ(window->Card().Editor()->toPlainText(), "dog cat");
    QTest::mouseClick(replace, Qt::LeftButton);
    EXPECT_EQ(window->Card().Editor()->toPlainText(), "dog dog");
    // Both matches are replaced, but the search counts as complete only when a further click finds
    // nothing more.
    EXPECT_FALSE(window->FindReplace().SearchComplete());
    QTest::mouseClick(replace, Qt::LeftButton);
    EXPECT_TRUE(window->FindReplace().SearchComplete());
    EXPECT_EQ(shownTexts(), QStringList({"Search complete"}));
    EXPECT_EQ(body("Open"), "dog dog");
    EXPECT_EQ(body("Locked"), "cat");

    // Read-only mode replaces nothing, one at a time or all at once.
    window->CardList().GotoCard(card("Open"));
    // Set before the command, because locking asks for confirmation while it runs.
    dialogs.lockWarnings.answer(true);
    trigger("ac_File_Lock");
    window->CardList().GotoCard(card("Locked"));
    d->textBox()->setText("dog");
    child<QLineEdit>("e_ReplaceText")->setText("cow");
    QTest::mouseClick(replace, Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton*>("b_ReplaceAll"), Qt::LeftButton);
    // "Open" holds "dog" twice, so both buttons had something to replace and still left it alone.
    EXPECT_EQ(body("Open"), "dog dog");
}

}  // namespace
}  // namespace qdx::test

namespace qdx::test {
namespace {

TEST_F(SearchTest, GroupCriteriaOnThePageJoinTheWords)
{
    open({{"Work tea", "tea", "2026.03.10 12:00:00:000", false, {"Work"}},
          {"Shared tea", "tea", "2026.03.10 12:00:00:000", false, {"Work", "Home"}},
          {"Home coffee", "coffee", "2026.03.10 12:00:00:000", false, {"Home"}},
          {"Loose tea", "tea"}});
    trigger("ac_edit_AdvancedSearch");
    QTableWidget* table = search().GroupTable();
    // Finds the row by the group title in column 0 and sets the combo box in column 1. An unknown
    // title is reported as a failure.
    const auto choose = [&](const QString& group, const char* choice) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == group) {
                auto* box = qobject_cast<QComboBox*>(table->cellWidget(r, 1));
                ASSERT_NE(box, nullptr);
                box->setCurrentText(QString::fromLatin1(choice));
                // setCurrentText() on a list that cannot be edited does nothing when no entry has
                // that text, so a wrong choice is caught here.
                ASSERT_EQ(box->currentText(), choice);
                return;
            }
        ADD_FAILURE() << "no row for " << group.toStdString();
    };
    // Sorted, so the checks below do not depend on the order of the list.
    const auto found = [&] {
        QStringList l = listed();
        l.sort();
        return l;
    };
    // One row for each group of the file, "Work" and "Home".
    ASSERT_EQ(table->rowCount(), 2);

    // Every card with tea lands in the results group first.
    searchFor(QStringLiteral("tea"));
    EXPECT_EQ(found(), (QStringList{"Loose tea", "Shared tea", "Work tea"}));
    // In no group: the results group of the search before does not count.
    child<QCheckBox>("chb_AdvSearch_NoGroup")->setChecked(true);
    // Asking for cards in no group rules out choices for single groups, so the table is switched
    // off.
    EXPECT_FALSE(table->isEnabled());
    searchFor(QStringLiteral("tea"));
    // "Loose tea" is in the results group from the search above and still counts as being in no
    // group. The other two tea cards are in "Work".
    EXPECT_EQ(found(), QStringList{"Loose tea"});
    child<QCheckBox>("chb_AdvSearch_NoGroup")->setChecked(false);

    choose(QStringLiteral("Work"), "in");
    searchFor(QStringLiteral("tea"));
    // Words and groups must both fit: "Loose tea" has the word but not the group.
    EXPECT_EQ(found(), (QStringList{"Shared tea", "Work tea"}));
    // The choices stay when the groups are listed again (the results group joined them).
    search().FillGroupTable();
    EXPECT_EQ(table->rowCount(), 3);
    choose(QStringLiteral("Home"), "not in");
    // Without words only the group choices count. "Work tea" and "Shared tea" are in "Work", and
    // "not in" for "Home" removes "Shared tea". The earlier choice for "Work" must have survived
    // the refill, or "Loose tea" would be found too.
    searchFor(QString());
    EXPECT_EQ(found(), QStringList{"Work tea"});
}

}  // namespace
}  // namespace qdx::test
