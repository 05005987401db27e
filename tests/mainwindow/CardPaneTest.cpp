// The card pane: showing cards, writing edits back with a new stamp, locked cards, the card
// command captions, the placeholder, editor keys and link hints, and formatting made with the
// toolbars surviving a save and a reopening.

#include "core/Container.h"
#include "core/FileAccess.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/editor/EditorCommands.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "richtext/BodyText.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>

namespace qdx::test {
namespace {

// A stamp far in the past, so any write-back shows as a change. Its yyyy.MM.dd head is the part
// that the stamp test compares with today's date.
const QString kOldStamp = QStringLiteral("2001.02.03 04:05:06:007");

// Fixture for the pane tests. The helpers go through window and file at each call instead of
// keeping pointers, so they still work after a test resets the window or opens another file.
class CardPaneTest : public GuiTest {
protected:
    // A card file whose cards hold the given paragraphs; every card carries an old stamp.
    QString writeBodies(const QString& name, const QList<QPair<QString, QStringList>>& cards)
    {
        tCardFile f;
        for (const auto& [title, paragraphs] : cards) {
            TCard* c = f.Cards().AddNewCard(title);
            // A fresh document for each card, otherwise the paragraphs of one card would run on
            // into the next.
            RichDocument d;
            for (const QString& p : paragraphs) d.appendParagraph(p, 0, 0);
            d.saveToCard(c->XMLtag());
            // Set after the body is saved, so the file holds the old stamp whatever saving the
            // body does to it.
            c->setModifiedAt(kOldStamp);
        }
        return writeFile(f, name);
    }

    CardPane& pane() { return window->Card(); }
    CardEditor* rv() { return pane().Editor(); }
    // Finds the card by title in the file that is open now. Keep titles unique within a test, and
    // don't hold the pointer across opening another file.
    TCard* card(const QString& title) { return file->Cards().GetCardbyTitle(title); }
    // Reads the text from the card's stored XML, not from the editor. Edits still pending in the
    // editor don't show here, which is how the tests tell typed text from written text. The title
    // must exist, since the result of the lookup is used unchecked.
    QString bodyOf(const QString& title) { return cardPlainText(card(title)->XMLtag()); }

    // Makes the window active and gives the editor the keyboard focus, which key shortcuts depend
    // on. Focus can arrive through the event loop, hence the wait of up to two seconds. A failed
    // ASSERT here returns from this helper only; the calling test goes on.
    void focusEditor()
    {
        QApplication::setActiveWindow(window.get());
        rv()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return rv()->hasFocus(); }, 2000));
    }
    // Selects the text of paragraph n, counted from 0, without its paragraph break. The anchor is
    // at the paragraph's start and the caret at its end, so a format command that follows touches
    // this paragraph alone.
    void selectParagraph(int n)
    {
        const QTextBlock b = rv()->document()->findBlockByNumber(n);
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        rv()->setTextCursor(c);
    }
};

// Alpha is edited and Beta is the control. Typed text must stay in the editor until another card
// is shown or the file is saved, and only then reach the XML, together with a new stamp.
TEST_F(CardPaneTest, EditingThenLeavingWritesTheBodyBackWithANewStamp)
{
    openWindowOn(writeBodies("a.qdx", {{"Alpha", {"first body"}}, {"Beta", {"second body"}}}));
    window->Card().ShowCard(card("Alpha"));
    ASSERT_EQ(window->Card().CurrentCard(), card("Alpha"));
    EXPECT_FALSE(window->Files().Modified());
    focusEditor();
    // The caret stands at the start of a card just shown, so the keys land in front: "New " +
    // "first body".
    QTest::keyClicks(rv(), "New ");
    EXPECT_TRUE(window->Files().Modified());
    // Nothing reaches the card while the user types.
    EXPECT_EQ(bodyOf("Alpha"), "first body");

    // Only the day is compared, as the exact time of the write can't be known here.
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd"));
    window->Card().ShowCard(card("Beta"));
    EXPECT_EQ(bodyOf("Alpha"), "New first body");
    EXPECT_TRUE(card("Alpha")->ModifiedAt().startsWith(before)) << card("Alpha")->ModifiedAt().toStdString();
    EXPECT_EQ(card("Beta")->ModifiedAt(), kOldStamp);
    EXPECT_EQ(rv()->toPlainText(), "second body");
    // Loading a card must not count as an edit, or merely looking at Beta would rewrite it and
    // renew its stamp.
    EXPECT_FALSE(rv()->document()->isModified());

    // Leaving an unedited card touches neither its body nor its stamp.
    window->Card().ShowCard(card("Alpha"));
    EXPECT_EQ(card("Beta")->ModifiedAt(), kOldStamp);
    EXPECT_EQ(bodyOf("Beta"), "second body");

    // Saving writes back pending edits too.
    QTest::keyClicks(rv(), "X");
    // Alpha is still on show with the X pending, so SaveFile itself has to fetch the text from the
    // editor.
    const QString out = path("saved.qdx");
    ASSERT_TRUE(window->Files().SaveFile(out));
    // Read back into a separate container, so the check sees what is on disk and not the cards in
    // memory.
    tCardFile reread;
    ASSERT_TRUE(OpenInto(reread, out));
    EXPECT_EQ(cardPlainText(reread.Cards().GetCardbyTitle("Alpha")->XMLtag()), "XNew first body");
}

TEST_F(CardPaneTest, LockedCardIsReadOnlyAndTheNextCardFollowsTheSetting)
{
    // Built by hand because one card must be locked and both must be without a body; the last
    // checks rely on that empty body and on untouched stamps.
    tCardFile f;
    f.Cards().AddNewCard("Free");
    f.Cards().AddNewCard("Locked")->setLocked(true);
    const QString name = path("l.qdx");
    ASSERT_TRUE(WriteContainer(f, name));
    QAction* lock = nullptr;
    // The lock setting, and whether the unlocked card must then be read-only. With the setting
    // off, Free is editable; with it on, Free is read-only like Locked.
    struct Case {
        bool setting;
        bool freeReadOnly;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.setting);
        options->ac_File_Lock__checked = c.setting;
        // The window goes first and the held file is released next, so that the same file can be
        // opened again for the second case.
        window.reset();
        ReleaseHeldFile();
        openWindowOn(name);
        // Set again after opening, so the cards below are shown under the value of this case even
        // if opening the file changed it.
        options->ac_File_Lock__checked = c.setting;
        lock = Action(window.get(), "ac_File_Lock");
        window->Card().ShowCard(card("Locked"));
        // The locked card gives the same result in both cases: read-only editor, lock action
        // checked, and both New Card and Bold disabled, whatever the setting says.
        EXPECT_TRUE(rv()->isReadOnly());
        EXPECT_TRUE(lock->isChecked());
        EXPECT_FALSE(Action(window.get(), "ac_Card_New")->isEnabled());
        EXPECT_FALSE(pane().Commands().action("rvActionBold")->isEnabled());
        // Coming from the locked card, Free must take its state from the setting and not inherit
        // the lock of the card before it.
        window->Card().ShowCard(card("Free"));
        EXPECT_EQ(rv()->isReadOnly(), c.freeReadOnly);
        EXPECT_EQ(Action(window.get(), "ac_Card_New")->isEnabled(), !c.freeReadOnly);
        EXPECT_EQ(pane().Commands().action("rvActionBold")->isEnabled(), !c.freeReadOnly);
    }
    // Typing into a locked card changes nothing.
    window->Card().ShowCard(card("Locked"));
    // The window of the second case is still open here.
    focusEditor();
    QTest::keyClicks(rv(), "abc");
    window->Card().ShowCard(card("Free"));
    EXPECT_EQ(bodyOf("Locked"), "");
    // A card that was not written back since it was made still has equal stamps, so this shows
    // that leaving the locked card wrote nothing.
    EXPECT_EQ(card("Locked")->ModifiedAt(), card("Locked")->CreatedAt());
}

TEST_F(CardPaneTest, CardCommandCaptionsFollowTheSelectionAndReadOnlyMode)
{
    openWindowOn(writeBodies("c.qdx", {{"One", {"1"}}, {"Two", {"2"}}}));
    CardListArea& list = window->CardList();
    // Both helpers look the action up by name at each call, so they report its state after the
    // latest change of selection or mode.
    const auto text = [this](const char* n) { return Action(window.get(), n)->text().toStdString(); };
    const auto enabled = [this](const char* n) { return Action(window.get(), n)->isEnabled(); };

    // Going to a card selects it alone, which gives the singular captions.
    list.GotoCardInd(0);
    ASSERT_EQ(list.SelectedCount(), 1);
    EXPECT_EQ(text("ac_Card_Copy"), "Copy Card");
    EXPECT_EQ(text("ac_Card_Delete"), "Delete Card");
    EXPECT_EQ(text("ac_Card_Icon"), "Set Card Icon");
    EXPECT_TRUE(enabled("ac_FormatBackground"));

    list.SelectAll();
    ASSERT_EQ(list.SelectedCount(), 2);
    // With two cards selected the captions turn plural. Rename, Duplicate and Cut are checked in
    // this form only.
    const std::pair<const char*, const char*> plural[] = {
        {"ac_Card_Copy", "Copy Cards"},     {"ac_Card_Delete", "Delete Cards"},
        {"ac_Card_Rename", "Rename Cards"}, {"ac_Card_Duplicate", "Duplicate Cards"},
        {"ac_Card_Cut", "Cut Cards"},       {"ac_Card_Icon", "Set Cards Icons"},
    };
    for (const auto& [name, caption] : plural) EXPECT_EQ(text(name), caption) << name;

    // Read-only: copying stays, changing commands go.
    Action(window.get(), "ac_File_Lock")->setChecked(true);
    EXPECT_TRUE(enabled("ac_Card_Copy"));
    EXPECT_TRUE(enabled("ac_Card_Properties"));
    // Both cards are still selected, so it is read-only mode and not the selection that disables
    // these.
    for (const char* n : {"ac_Card_Delete", "ac_Card_Rename", "ac_Card_Cut", "ac_FormatBackground"})
        EXPECT_FALSE(enabled(n)) << n;
    EXPECT_FALSE(enabled("ac_Card_RemoveIcon"));

    // Back to editable first, so that the disabled commands below can come only from the empty
    // selection.
    Action(window.get(), "ac_File_Lock")->setChecked(false);
    list.ClearFilter();
    window->FilterBox()->setText(QStringLiteral("nothing matches"));
    // The filter may take effect after the text is set, so the event loop runs until no card is
    // left selected, for two seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.SelectedCount() == 0; }, 2000));
    // Copy and Properties, which stay enabled in read-only mode, must go too once there is no card
    // to act on.
    for (const char* n : {"ac_Card_Copy", "ac_Card_Delete", "ac_Card_Properties", "ac_FormatBackground"})
        EXPECT_FALSE(enabled(n)) << n;
}

TEST_F(CardPaneTest, PlaceholderWithoutACardAndItsClick)
{
    makeWindow();
    showAndStart();
    LinkLabel* label = pane().Placeholder();
    // A null card is a valid argument: it hides the editor and puts the placeholder in its place.
    window->Card().ShowCard(nullptr);
    EXPECT_TRUE(rv()->isHidden());
    EXPECT_EQ(pane().Header()->toPlainText(), "no card selected");
    // The label's wording depends on whether the header is on show. A visible header already says
    // that no card is selected, so the label only invites to add one; with the header hidden the
    // label has to say both. ShowCard(nullptr) follows each change so that the text is made anew.
    window->Card().Header()->show();
    window->Card().ShowCard(nullptr);
    EXPECT_EQ(label->text(), "Click here to add a new card ...");
    window->Card().Header()->hide();
    window->Card().ShowCard(nullptr);
    EXPECT_EQ(label->text(), "No cards selected.\nClick here to add a new card ...");

    // An empty answer is a cancelled title prompt: the click must then add no card.
    prompt.texts.push_back(std::nullopt);
    Q_EMIT label->clicked();
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    // With a title given, the click adds the card and shows it at once, so the editor and the
    // header are back without another call.
    prompt.texts.push_back(QStringLiteral("Shopping"));
    Q_EMIT label->clicked();
    ASSERT_EQ(file->Cards().CardsCount(), 1);
    EXPECT_EQ(window->Card().CurrentCard(), card("Shopping"));
    EXPECT_FALSE(rv()->isHidden());
    EXPECT_EQ(pane().Header()->toPlainText(), "Shopping");
}

TEST_F(CardPaneTest, EditorKeys)
{
    // No ShowCard call here: opening the window on the file already shows its only card.
    openWindowOn(writeBodies("k.qdx", {{"Keys", {"one two", "three"}}}));
    focusEditor();
    RichDocument& d = pane().Document();
    // Paragraph style of a block: the block format gives a style number, which is then looked up
    // in the style sheet. Both steps run at each call, because a format command can give the block
    // another number.
    const auto paraAt = [&](int block) {
        return d.styleSheet().paraStyles.value(d.paraNoOf(rv()->document()->findBlockByNumber(block).blockFormat()));
    };
    // Text style of the first character of a block. charFormat() describes the character before
    // the cursor, so the cursor steps over one character first.
    const auto textAt = [&](int block) {
        QTextCursor c(rv()->document()->findBlockByNumber(block));
        c.movePosition(QTextCursor::NextCharacter);
        return d.styleSheet().textStyles.value(d.styleNoOf(c.charFormat()));
    };

    struct SpacingKey {
        Qt::Key key;
        int percent;
    };
    // The last key, Ctrl+1, brings paragraph 0 back to 100 percent. Paragraph 1 is checked after
    // each key to show that only the selected paragraph changes.
    for (const SpacingKey k : {SpacingKey{Qt::Key_2, 200}, SpacingKey{Qt::Key_5, 150}, SpacingKey{Qt::Key_1, 100}}) {
        selectParagraph(0);
        QTest::keyClick(rv(), k.key, Qt::ControlModifier);
        EXPECT_EQ(paraAt(0).lineSpacing, k.percent);
        EXPECT_EQ(paraAt(1).lineSpacing, 100);
    }

    selectParagraph(1);
    // Sizes are checked relative to the start, as the default size isn't fixed here. From 10,
    // Ctrl+. and Ctrl+[ together give 12, and Ctrl+, then takes it to 11.
    const double size = textAt(1).size;
    QTest::keyClick(rv(), Qt::Key_Period, Qt::ControlModifier);
    QTest::keyClick(rv(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(textAt(1).size, size + 2);
    QTest::keyClick(rv(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(textAt(1).size, size + 1);
    EXPECT_EQ(textAt(0).size, size);

    // Paragraph 1 is still selected after the size keys, so Bold applies to it and must leave
    // paragraph 0 alone.
    QTest::keyClick(rv(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(textAt(1).bold);
    EXPECT_FALSE(textAt(0).bold);

    // Ctrl+A selects the card's text even though the list has a command on the same key.
    QTest::keyClick(rv(), Qt::Key_A, Qt::ControlModifier);
    // QTextCursor returns the break between paragraphs as U+2029 and not as a newline, so the
    // expected text is joined with that character.
    EXPECT_EQ(rv()->textCursor().selectedText(), QStringLiteral("one two") + QChar::ParagraphSeparator + "three");

    // The option writes the month as "mm", which Qt would read as minutes. The result must still
    // equal Qt's "yyyy-MM-dd", so the pattern can't be handed to Qt as it stands.
    options->cb_DTformat__text = QStringLiteral("yyyy-mm-dd");
    // Ctrl+A left everything selected; without moving the caret to the end, the inserted date
    // would replace the whole text.
    QTextCursor end = rv()->textCursor();
    end.movePosition(QTextCursor::End);
    rv()->setTextCursor(end);
    QTest::keyClick(rv(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(rv()->toPlainText().endsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
        << rv()->toPlainText().toStdString();

    // The line takes a block of its own, so the block count grows; the item list then confirms
    // that what came in is a real line item and not typed text.
    const int blocks = rv()->document()->blockCount();
    QTest::keyClick(rv(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_GT(rv()->document()->blockCount(), blocks);
    bool hasLine = false;
    for (const RichItem& i : d.items()) hasLine |= i.kind == ItemKind::HorizontalLine;
    EXPECT_TRUE(hasLine);

    // Ctrl+D in the filter box puts the date there, which filters the list by it.
    window->FilterBox()->setFocus();
    // Emptied before the key, so that the box holds the date and nothing else.
    window->FilterBox()->clear();
    QTest::keyClick(window->FilterBox(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(window->FilterBox()->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    window->FilterBox()->clear();
    focusEditor();

    // A word separator asks for an address rescan that keeps the caret where it was.
    int scans = 0;
    QObject::connect(&pane(), &CardPane::scanURLWanted, [&] { ++scans; });
    // A letter doesn't end a word, so it must not ask for a scan.
    QTest::keyClicks(rv(), "x");
    EXPECT_EQ(scans, 0);
    const int caret = rv()->textCursor().position();
    QTest::keyClick(rv(), Qt::Key_Space);
    EXPECT_EQ(scans, 1);
    // The request has been dealt with by the time the key returns, so no flag may be left that
    // would start a second scan.
    EXPECT_FALSE(pane().NeedRescanURL());
    // The space itself moves the caret by one; the scan must add nothing to that.
    EXPECT_EQ(rv()->textCursor().position(), caret + 1);
}

TEST_F(CardPaneTest, PastedFormattingIsKeptAndAsksForARescan)
{
    openWindowOn(writeBodies("p.qdx", {{"Alpha", {"start"}}, {"Beta", {"b"}}}));
    window->Card().ShowCard(card("Alpha"));
    focusEditor();
    int scans = 0;
    QObject::connect(&pane(), &CardPane::scanURLWanted, [&] { ++scans; });
    // The caret goes to the end so that the paste follows "start" and leaves that text as it was.
    QTextCursor end = rv()->textCursor();
    end.movePosition(QTextCursor::End);
    rv()->setTextCursor(end);
    // The clipboard takes ownership of this object, so it isn't deleted here.
    auto* md = new QMimeData;
    md->setHtml(QStringLiteral("<b>strong</b><i>slanted</i> <a href=\"https://example.org\">site</a>"));
    // Both forms are offered, as most programs do. The checks on bold, italic and the link can
    // pass only if the HTML is the one used.
    md->setText(QStringLiteral("strongslanted site"));
    QApplication::clipboard()->setMimeData(md);
    pane().Commands().action(QStringLiteral("rvActionPaste"))->trigger();
    EXPECT_EQ(scans, 1);
    // Leaving Alpha writes the paste to its XML; everything below is read from there, so it covers
    // storing the formatting as well as inserting it.
    window->Card().ShowCard(card("Beta"));

    RichDocument d;
    d.loadFromCard(card("Alpha")->XMLtag());
    // Items are keyed by their text, which works because each piece of the paste has different
    // words; equal texts would overwrite one another.
    QMap<QString, RichItem> byText;
    for (const RichItem& i : d.items()) byText[i.text] = i;
    ASSERT_TRUE(byText.contains("strong")) << PlainTextWriter(d).toString().toStdString();
    ASSERT_TRUE(byText.contains("slanted"));
    EXPECT_TRUE(d.styleSheet().textStyles.value(byText["strong"].styleNo).bold);
    EXPECT_FALSE(d.styleSheet().textStyles.value(byText["strong"].styleNo).italic);
    EXPECT_TRUE(d.styleSheet().textStyles.value(byText["slanted"].styleNo).italic);
    EXPECT_FALSE(d.styleSheet().textStyles.value(byText["start"].styleNo).bold);
    ASSERT_TRUE(byText.contains("site"));
    // The address of a link is kept in the item's tag, apart from its visible text.
    EXPECT_EQ(byText["site"].tag, "https://example.org");
}

TEST_F(CardPaneTest, PastedHtmlBeyondBoundsComesInAsTextWithAWarning)
{
    openWindowOn(writeBodies("p.qdx", {{"Alpha", {"start"}}}));
    window->Card().ShowCard(card("Alpha"));
    focusEditor();
    auto* md = new QMimeData;
    // 200 cells of 65535 columns each ask for 13,107,000 columns, far beyond the 64 that the
    // warning names. The import has to refuse this before building a table.
    md->setHtml(QStringLiteral("<table><tr>") + QStringLiteral("<td colspan=65535>x</td>").repeated(200) +
                QStringLiteral("</tr></table>"));
    md->setText(QStringLiteral("cells"));
    QApplication::clipboard()->setMimeData(md);
    pane().Commands().action(QStringLiteral("rvActionPaste"))->trigger();
    // Exactly one message, however many cells break the limit.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, MessageKind::Warning);
    EXPECT_TRUE(prompt.messages[0].text.contains("more than 64 columns")) << prompt.messages[0].text.toStdString();
    EXPECT_TRUE(rv()->toPlainText().contains("cells"));
    EXPECT_TRUE(rv()->document()->rootFrame()->childFrames().isEmpty());  // no table came in
}

TEST_F(CardPaneTest, FindAndReplaceInTheCard)
{
    openWindowOn(writeBodies("r.qdx", {{"Alpha", {"one two", "Two three two"}}, {"Beta", {"b"}}}));
    window->Card().ShowCard(card("Alpha"));
    focusEditor();
    EditorCommands& cmd = pane().Commands();
    // The same answer to the Find and then the Replace dialog.
    const FindValues answer{QStringLiteral("two"), QStringLiteral("2"), true, true};
    dialogs.finds.answer(answer);
    dialogs.finds.answer(answer);
    cmd.action(QStringLiteral("rvActionFind"))->trigger();
    // "two" starts at position 4 in "one two".
    EXPECT_EQ(rv()->textCursor().selectionStart(), 4);
    QTest::keyClick(rv(), Qt::Key_F3);  // the editor's Find Next, not the list's
    // The first paragraph takes 8 positions, 7 characters and its break, and the last "two" starts
    // at 10 in "Two three two", which makes 18. The "Two" at position 8 is passed over, so case
    // counts.
    EXPECT_EQ(rv()->textCursor().selectionStart(), 8 + 10);
    // That was the last match: the search reports failure and doesn't start again from the top.
    EXPECT_FALSE(cmd.FindNext());

    // Paragraph 1 is made bold so that the replaced word has formatting to lose.
    selectParagraph(1);
    cmd.action(QStringLiteral("rvActionBold"))->trigger();
    cmd.action(QStringLiteral("rvActionReplace"))->trigger();
    // One request from Find and one from Replace. F3 and FindNext reuse the last search and open
    // no dialog.
    ASSERT_EQ(dialogs.finds.requests.size(), 2u);
    EXPECT_TRUE(dialogs.finds.requests[1].replace);
    window->Card().ShowCard(card("Beta"));
    // Paragraphs are joined with CR LF in the plain text. The match in paragraph 0 is replaced
    // too, although only paragraph 1 was selected.
    EXPECT_EQ(bodyOf("Alpha"), "one 2\r\nTwo three 2");
    RichDocument d;
    d.loadFromCard(card("Alpha")->XMLtag());
    // Every piece of paragraph 1 must be bold, including the new "2", whether it is stored as an
    // item of its own or merged with its neighbours.
    for (const RichItem& i : d.items()) {
        if (i.paragraph == 1) {
            EXPECT_TRUE(d.styleSheet().textStyles.value(i.styleNo).bold) << i.text.toStdString();
        }
    }
}

TEST_F(CardPaneTest, LinkHintsNameTheKindOfTarget)
{
    // A hint is the gesture, the action for the kind of target, a carriage return and the whole
    // target. Editable text needs Ctrl+click, read-only text a plain click. A target without a
    // known scheme, such as "something", falls back to "go to".
    const struct {
        const char* target;
        bool readOnly;
        const char* hint;
    } cases[] = {
        {"https://example.org", false, "Ctrl+click to go to:\rhttps://example.org"},
        {"mailto:ann@example.org", false, "Ctrl+click to send e-mail to:\rmailto:ann@example.org"},
        {"mailto:ann@example.org", true, "Click to send e-mail to:\rmailto:ann@example.org"},
        {"file:///home/ann/a.txt", true, "Click to open file:\rfile:///home/ann/a.txt"},
        {"dial:555-1234", false, "Ctrl+click to dial:\rdial:555-1234"},
        {"phone:555", false, "Ctrl+click to dial:\rphone:555"},
        {"card:Recipes", false, "Ctrl+click to go to card:\rcard:Recipes"},
        {"ftp://files.example.org", true, "Click to go to:\rftp://files.example.org"},
        {"something", false, "Ctrl+click to go to:\rsomething"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardEditor::LinkHint(QString::fromLatin1(c.target), c.readOnly).toStdString(), c.hint);
}

TEST_F(CardPaneTest, TextTypedAfterALinkIsPlain)
{
    openWindowOn(writeBodies("l.qdx", {{"Alpha", {"see "}}}));
    window->Card().ShowCard(card("Alpha"));
    focusEditor();
    // Style of the character before pos, since charFormat() looks backwards: styleAt(2) is the
    // first "e" of "see ".
    const auto styleAt = [this](int pos) {
        QTextCursor c(rv()->document());
        c.setPosition(pos);
        return pane().Document().styleSheet().textStyles.value(pane().Document().styleNoOf(c.charFormat()));
    };
    const TextStyle plain = styleAt(2);
    // The last caret position. characterCount() also counts the final paragraph break, so "see "
    // has 5 characters and ends at 4.
    const auto end = [this] { return rv()->document()->characterCount() - 1; };
    // Keys typed at the end of the text right after the link is inserted, and what they give.
    const struct {
        const char* what;
        // Left and Right bring the caret back to the link's end, where the format of the character
        // before it is the link's own. Taking the typing style from there would extend the link.
        QList<int> keys;
        const char* text;
    } cases[] = {
        {"on the same line", {}, "abc"},
        {"after Return", {Qt::Key_Return}, "abc"},
        {"after Space", {Qt::Key_Space}, "abc"},
        {"after going back to the link's end", {Qt::Key_Left, Qt::Key_Right}, "abc"},
    };
    // All cases share one document; each starts where the one before ended, on the new line made
    // by the Return at the foot of the loop.
    for (const auto& c : cases) {
        QTextCursor at(rv()->document());
        at.setPosition(end());
        rv()->setTextCursor(at);
        // The answer is queued first, because the action asks the dialog for it as soon as it is
        // triggered.
        dialogs.hyperlinks.answer(HyperlinkValues{QStringLiteral("site"), QStringLiteral("https://example.org")});
        pane().Commands().action(QStringLiteral("rvActionInsertHyperlink"))->trigger();
        // Position just after the link, so styleAt(linkEnd) looks at the link's last character.
        const int linkEnd = end();
        ASSERT_TRUE(styleAt(linkEnd).jump) << c.what;
        for (int key : c.keys) QTest::keyClick(rv(), Qt::Key(key));
        const int from = end();
        QTest::keyClicks(rv(), QString::fromLatin1(c.text));
        ASSERT_EQ(end(), from + 3) << c.what;
        // from + 2 is the position after "b", so this looks at the middle one of the three typed
        // letters.
        const TextStyle typed = styleAt(from + 2);
        EXPECT_FALSE(typed.jump) << c.what;
        EXPECT_FALSE(typed.underline) << c.what;
        EXPECT_EQ(typed.color, plain.color) << c.what;
        EXPECT_TRUE(styleAt(linkEnd).jump) << c.what;  // the link stays one
        QTest::keyClick(rv(), Qt::Key_Return);
    }
}

TEST_F(CardPaneTest, ToolbarFormattingSurvivesLeavingTheCardSavingAndReopening)
{
    QStringList paras;
    // Ten paragraphs, each but the first few checks' partners given its own format below, so a
    // format that spreads to a neighbour shows up.
    for (int i = 0; i < 10; ++i) paras << QStringLiteral("para %1").arg(i);
    openWindowOn(writeBodies("f.qdx", {{"Alpha", paras}, {"Beta", {"other"}}}));
    window->Card().ShowCard(card("Alpha"));
    focusEditor();
    EditorCommands& cmd = pane().Commands();
    const auto run = [&](const char* name) { cmd.action(QString::fromLatin1(name))->trigger(); };
    auto* fontBox = window->findChild<QFontComboBox*>(QStringLiteral("cb_Font"));
    auto* sizeBox = window->findChild<QComboBox*>(QStringLiteral("cb_FontSize"));
    ASSERT_TRUE(fontBox && sizeBox);

    selectParagraph(0);
    run("rvActionBold");
    selectParagraph(1);
    run("rvActionItalic");
    selectParagraph(2);
    QString family;
    // Takes the first installed family that isn't Arial; the test can't name one, as the fonts
    // differ between machines.
    for (const QString& f : QFontDatabase::families())
        if (f.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) != 0 && !f.isEmpty()) {
            family = f;
            break;
        }
    ASSERT_FALSE(family.isEmpty());
    // The name is read back from the box, so the comparison after reopening uses the spelling that
    // the box hands out.
    family = fontBox->itemText(fontBox->findText(QFont(family).family()));
    // Emitted directly, as if the user had picked the entry, without opening the list.
    Q_EMIT fontBox->textActivated(family);
    selectParagraph(3);
    Q_EMIT sizeBox->textActivated(QStringLiteral("18"));
    selectParagraph(4);
    dialogs.colors.answer(QColor(200, 0, 0));
    run("rvActionColor");
    selectParagraph(5);
    run("rvActionAlignCenter");
    selectParagraph(6);
    QTest::keyClick(rv(), Qt::Key_2, Qt::ControlModifier);
    selectParagraph(7);
    run("rvActionBullets");
    selectParagraph(8);
    run("rvActionIndentInc");
    selectParagraph(9);
    run("rvActionUnderline");
    run("rvActionStrikeOut");

    // Needed before the write: WriteContainer gets only the cards and knows nothing of the pane,
    // so edits still pending in the editor would be missing from the file.
    window->Card().ShowCard(card("Beta"));
    const QString out = path("formatted.qdx");
    ASSERT_TRUE(WriteContainer(*file, out));

    tCardFile reread;
    ASSERT_TRUE(OpenInto(reread, out));
    RichDocument d;
    d.loadFromCard(reread.Cards().GetCardbyTitle("Alpha")->XMLtag());
    // With one block for each paragraph, block numbers and the paragraph numbers of the items can
    // be used alike below.
    ASSERT_EQ(d.textDocument()->blockCount(), 10);
    // Style of the first text item in paragraph i. ASSERT can't be used in a function that returns
    // a value, so a missing item is reported with ADD_FAILURE and a default style is returned.
    const auto text = [&](int i) {
        for (const RichItem& it : d.items())
            if (it.paragraph == i && it.kind == ItemKind::Text) return d.styleSheet().textStyles.value(it.styleNo);
        ADD_FAILURE() << "no text in paragraph " << i;
        return TextStyle();
    };
    const auto para = [&](int i) {
        return d.styleSheet().paraStyles.value(d.paraNoOf(d.textDocument()->findBlockByNumber(i).blockFormat()));
    };
    EXPECT_TRUE(text(0).bold);
    EXPECT_FALSE(text(0).italic);
    EXPECT_TRUE(text(1).italic);
    EXPECT_FALSE(text(1).bold);
    EXPECT_EQ(text(2).fontName, family);
    EXPECT_EQ(text(3).size, 18);
    EXPECT_EQ(text(4).color, QColor(200, 0, 0));
    EXPECT_EQ(para(5).alignment, ParaAlignment::Center);
    EXPECT_EQ(para(6).lineSpacing, 200);
    EXPECT_EQ(para(6).lineSpacingType, LineSpacingType::Percent);
    const QTextBlockFormat listed = d.textDocument()->findBlockByNumber(7).blockFormat();
    // A block refers to its list by a number kept as a property. The property and its upper bound
    // are checked before the number is used as an index.
    ASSERT_TRUE(listed.hasProperty(RichProp::ListStyleNo));
    const int listNo = listed.intProperty(RichProp::ListStyleNo);
    ASSERT_LT(listNo, d.styleSheet().listStyles.size());
    EXPECT_EQ(d.styleSheet().listStyles[listNo].levels.value(0).type, ListType::Bullet);
    // The step of one indent isn't fixed here, so it is compared with an untouched paragraph.
    EXPECT_GT(para(8).leftIndent, para(0).leftIndent);
    EXPECT_TRUE(text(9).underline);
    EXPECT_TRUE(text(9).strikeout);
    // Untouched paragraphs keep the card's first styles.
    EXPECT_EQ(para(0).alignment, ParaAlignment::Left);
    EXPECT_FALSE(text(5).bold);
    EXPECT_EQ(text(5).size, text(0).size);
}

TEST_F(CardPaneTest, FontBoxesApplyOnlyAConfirmedFaceOrSize)
{
    openWindowOn(writeBodies("f.qdx", {{"Alpha", {"some text"}}}));
    window->Card().ShowCard(card("Alpha"));
    auto* fontBox = window->findChild<QFontComboBox*>(QStringLiteral("cb_Font"));
    auto* sizeBox = window->findChild<QComboBox*>(QStringLiteral("cb_FontSize"));
    ASSERT_TRUE(fontBox && sizeBox);
    // A reference and not a copy, so the sizes and styles read from it later include what has been
    // applied since.
    const StyleSheet& sheet = pane().Document().styleSheet();
    const auto style = [&] {
        QTextCursor c(rv()->document());
        c.setPosition(2);
        return sheet.textStyles.value(pane().Document().styleNoOf(c.charFormat()));
    };
    // A face other than the text's, with a prefix that is no face of its own.
    const QString before = style().fontName;
    QString family;
    // findText looks for a whole entry by default, so the last condition rules out a family whose
    // first two letters are themselves the name of a face.
    for (int i = 0; i < fontBox->count() && family.isEmpty(); ++i)
        if (fontBox->itemText(i).size() > 4 && fontBox->itemText(i) != fontBox->currentText() &&
            fontBox->findText(fontBox->itemText(i).left(2)) < 0)
            family = fontBox->itemText(i);
    ASSERT_FALSE(family.isEmpty());
    // Counts that must hold still: the style table as long as nothing is applied, and the two
    // lists whatever is typed.
    const qsizetype styles = sheet.textStyles.size();
    const int faces = fontBox->count(), sizes = sizeBox->count();
    // Types into a box as a user would. The text is selected first, as the confirmed value goes to
    // the selection, and the old entry is selected so that the keys replace it.
    const auto typeInto = [&](QComboBox* box, const QString& text) {
        selectParagraph(0);
        QApplication::setActiveWindow(window.get());
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    };

    typeInto(fontBox, family);
    EXPECT_EQ(sheet.textStyles.size(), styles);  // nothing applied while typing
    EXPECT_EQ(style().fontName, before);
    QTest::keyClick(fontBox->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(style().fontName, family);

    // The rows build on one another: "13" is applied, "big" and "0" are refused and leave 13, then
    // "20" is applied. Size 0 in a row means that the size from before it must stay.
    const struct {
        QComboBox* box;
        const char* typed;
        double size;  // the size the text has afterwards
    } cases[] = {
        {fontBox, "No Such Face At All", 0},  // refused: the face stays
        {sizeBox, "13", 13},                  // a size the list lacks
        {sizeBox, "big", 13},
        {sizeBox, "0", 13},
        {sizeBox, "20", 20},  // one from the list
    };
    for (const auto& c : cases) {
        const double oldSize = style().size;
        typeInto(c.box, QString::fromLatin1(c.typed));
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(style().fontName, family) << c.typed;
        EXPECT_EQ(style().size, c.size ? c.size : oldSize) << c.typed;
        // The boxes show the text's style again.
        EXPECT_EQ(fontBox->currentText(), family) << c.typed;
        EXPECT_EQ(sizeBox->currentText(), QString::number(style().size)) << c.typed;
    }
    // Nothing typed joins the lists.
    EXPECT_EQ(fontBox->count(), faces);
    EXPECT_EQ(sizeBox->count(), sizes);

    // Leaving a box half-typed applies nothing and puts the caret's style back.
    const qsizetype kept = sheet.textStyles.size();
    // "4" is a number the box could apply, so only the missing confirmation keeps it out.
    typeInto(sizeBox, QStringLiteral("4"));
    rv()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return rv()->hasFocus(); }, 2000));
    EXPECT_EQ(sheet.textStyles.size(), kept);
    EXPECT_EQ(sizeBox->currentText(), QStringLiteral("20"));
}

TEST_F(CardPaneTest, BackgroundIsStoredWithTheCard)
{
    openWindowOn(writeBodies("b.qdx", {{"Alpha", {"a"}}, {"Beta", {"b"}}}));
    window->Card().ShowCard(card("Alpha"));
    // No value means that the dialog was cancelled; the file must then stay unmodified.
    dialogs.backgrounds.answer(std::nullopt);
    trigger("ac_FormatBackground");
    EXPECT_FALSE(window->Files().Modified());

    // The callback receives a background and changes only colour and placement, so its other
    // fields pass through as they came.
    dialogs.backgrounds.answerWith([](Background bg) {
        bg.color = QColor(10, 20, 30);
        bg.placement = BackgroundPlacement::Color;
        return std::optional<Background>(bg);
    });
    trigger("ac_FormatBackground");
    EXPECT_TRUE(window->Files().Modified());
    EXPECT_EQ(rv()->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(pane().RememberedBackground().color, QColor(10, 20, 30));
    window->Card().ShowCard(card("Beta"));
    // Beta has no such background, so the colour must leave the editor together with Alpha.
    EXPECT_NE(rv()->palette().color(QPalette::Base), QColor(10, 20, 30));
    RichDocument d;
    d.loadFromCard(card("Alpha")->XMLtag());
    EXPECT_EQ(d.background().color, QColor(10, 20, 30));
    EXPECT_EQ(d.background().placement, BackgroundPlacement::Color);
}

TEST_F(CardPaneTest, BackgroundGoesToEverySelectedCard)
{
    openWindowOn(writeBodies("s.qdx", {{"A", {"a"}}, {"B", {"b"}}, {"C", {"c"}}, {"D", {"d"}}}));
    CardListArea& list = window->CardList();
    list.GotoCardInd(0);
    QItemSelectionModel* sel = list.View()->selectionModel();
    // The plain Select flag adds rows to the selection; clearing first would leave only the last
    // one.
    for (int row : {1, 2}) sel->select(list.View()->model()->index(row, 0), QItemSelectionModel::Select);
    ASSERT_EQ(list.SelectedRows(), (QList<int>{0, 1, 2}));
    TCard* shown = window->Card().CurrentCard();
    dialogs.backgrounds.answerWith([](Background bg) {
        bg.color = QColor(1, 2, 3);
        bg.placement = BackgroundPlacement::Color;
        return std::optional<Background>(bg);
    });
    trigger("ac_FormatBackground");
    // Writing to several cards must disturb neither the selection nor the card on show.
    EXPECT_EQ(list.SelectedRows(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(window->Card().CurrentCard(), shown);
    // Showing D leaves the card that was on show, so that its background is in the XML as well
    // when the loop reads it.
    window->Card().ShowCard(card("D"));
    for (const char* t : {"A", "B", "C", "D"}) {
        RichDocument d;
        d.loadFromCard(card(t)->XMLtag());
        // True is expected for A, B and C and false for D, which was not selected, so one
        // comparison covers both the cards that get the colour and the one that must not.
        EXPECT_EQ(d.background().color == QColor(1, 2, 3), t != QStringLiteral("D")) << t;
    }
}

TEST_F(CardPaneTest, OpeningAnotherFileOrANewOneDropsTheEditedCard)
{
    const QString b = writeBodies("b.qdx", {{"Gamma", {"third body"}}});
    openWindowOn(writeBodies("a.qdx", {{"Alpha", {"first body"}}}));
    window->Card().ShowCard(card("Alpha"));
    focusEditor();
    // Makes the file modified, so that opening another one has a question to ask.
    QTest::keyClicks(rv(), "Unsaved ");
    // The cards of a.qdx are freed by the next open: nothing may write into them afterwards.
    prompt.answers = {Button::No};
    ASSERT_TRUE(window->Files().OpenFile(b));
    EXPECT_EQ(file->Cards().CardsCount(), 1);
    // Refreshing the list after the switch would bring out any use of the old cards.
    window->CardList().UpdateList();
    EXPECT_EQ(bodyOf("Gamma"), "third body");
    window->Card().ShowCard(card("Gamma"));
    focusEditor();
    QTest::keyClicks(rv(), "Also unsaved ");
    // The same again with New, where no card takes the place of the dropped one.
    prompt.answers = {Button::No};
    Action(window.get(), QStringLiteral("ac_File_New"))->trigger();
    EXPECT_EQ(file->Cards().CardsCount(), 0);
    // The pane must let go of the freed card and not keep its pointer.
    EXPECT_EQ(window->Card().CurrentCard(), nullptr);
    window->CardList().UpdateList();
    // The discarded text belonged to the old file, so the new one starts unmodified.
    EXPECT_FALSE(window->Files().Modified());
}

}  // namespace
}  // namespace qdx::test
