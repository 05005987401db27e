// Dialing and spelling in the window: the dial box, a call through a modem played by a
// pseudo-terminal, the system dialer, live checking, the context menu and the spelling dialog.

#include "core/CardModel.h"
#include "dialing/ModemDialer.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/dial/CallProgress.h"
#include "mainwindow/dial/DialArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/links/LinksArea.h"
#include "mainwindow/options/OptionsArea.h"
#include "mainwindow/options/Tf_Options.h"
#include "mainwindow/spelling/SpellDialog.h"
#include "mainwindow/spelling/SpellHighlighter.h"
#include "mainwindow/spelling/SpellingArea.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "richtext/RichDocument.h"
#include "spelling/SpellChecker.h"
#include "support/FakeModem.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>

namespace qdx::test {
namespace {

// Drives the window from outside: a test writes a small card file, opens it, fires actions or
// keys, and compares boxes, prompts and stored cards. The base fixture supplies the card helpers,
// and the derived one adds a settings file that turns live spelling on. Calls and background
// checking advance in the event loop, so tests wait for a state before they look at its results.
// Options are plain fields, set before the step that reads them.
class DialSpellTest : public GuiTest {
protected:
    // Cards "Title|body paragraph|..." with an optional stored number after "#".
    QString writeCards(const QStringList& lines)
    {
        // "Stored#0171 2345678|Call 030-445566" becomes a card titled Stored with the number 0171
        // 2345678 and one paragraph. The bar and the first # are separators, so neither a
        // paragraph nor a title can contain them.
        tCardFile f;
        for (const QString& line : lines) {
            QStringList parts = line.split(u'|');
            QString title = parts.takeFirst();
            TCard* c = f.Cards().AddNewCard(title.section(u'#', 0, 0));
            if (title.contains(u'#')) c->setPhoneNr(title.section(u'#', 1));
            RichDocument d;
            d.setStyleSheet(StyleSheet::cardDefault());
            d.clear();
            for (const QString& p : parts) d.appendParagraph(p, 0, 0);
            d.saveToCard(c->XMLtag());
        }
        return writeFile(f, QStringLiteral("cards.qdx"));
    }
    CardPane& pane() { return window->Card(); }
    DialArea& dial() { return window->Dialing(); }
    // Looks in the file the window has open, not in the one writeCards built, so it is of use
    // after openWindowOn.
    TCard* card(const QString& title) { return file->Cards().GetCardbyTitle(title); }
    void show(const QString& title) { pane().ShowCard(card(title)); }
    QAction* action(const char* name) { return Action(window.get(), QString::fromLatin1(name)); }
};

TEST_F(DialSpellTest, DialBoxProposesTheCardsNumber)
{
    openWindowOn(writeCards({"John 612-34567|no number", "Body|----------|Call 030-445566 today or 555-0199",
                             "Stored#0171 2345678|Call 030-445566", "Nothing|just words"}));
    // Both options have to be in place before show(), which works out the proposal for the card.
    options->chb_DetectPhNrFromTitle__checked = true;
    options->e_Autodial_Min__Value = 6;
    struct Case {
        const char* title;
        QString proposed;
    };
    // The cases fix the order of precedence: a stored number wins over one in the text (Stored),
    // and of two numbers in the text the first is taken (Body).
    const Case cases[] = {
        {"John 612-34567", "612-34567"}, {"Body", "030-445566"}, {"Stored", "0171 2345678"}, {"Nothing", ""}};
    for (const Case& c : cases) {
        show(c.title);
        EXPECT_EQ(dial().DialBox()->text(), c.proposed) << c.title;
        EXPECT_EQ(action("ac_Dial")->isEnabled(), !c.proposed.isEmpty()) << c.title;
        EXPECT_TRUE(action("ac_Dial_SetPhoneNr")->isEnabled()) << c.title;
    }

    // Typing in the box or selecting a number in the card offers it for dialing.
    QTest::keyClicks(dial().DialBox(), "5");
    // The loop ended on the card Nothing, whose box is empty. A single typed digit is enough here:
    // the minimum of 6 set above does not hold back what the user types.
    EXPECT_TRUE(action("ac_Dial")->isEnabled());
    QTest::keyClick(dial().DialBox(), Qt::Key_Backspace);
    EXPECT_FALSE(action("ac_Dial")->isEnabled());
    show("Body");
    // find() returns a cursor that has the match selected, so setting it on the editor is the same
    // as the user selecting the number.
    pane().Editor()->setTextCursor(pane().Editor()->document()->find(QStringLiteral("555-0199")));
    EXPECT_EQ(dial().DialBox()->text(), QStringLiteral("555-0199"));
    EXPECT_TRUE(action("ac_Dial")->isEnabled());
    // A word without digits is no number (the spelling check selects words too).
    pane().Editor()->setTextCursor(pane().Editor()->document()->find(QStringLiteral("today")));
    // The box keeps the number selected before instead of being emptied or filled with the word.
    EXPECT_EQ(dial().DialBox()->text(), QStringLiteral("555-0199"));

    // The number typed becomes the card's own; Reset brings detection back.
    dial().UpdateDialText(QStringLiteral("555-0199"));
    // Cleared first, so that the flag checked below can come from storing the number alone.
    window->Files().SetModified(false);
    trigger("ac_Dial_SetPhoneNr");
    EXPECT_EQ(card("Body")->PhoneNr(), QStringLiteral("555-0199"));
    EXPECT_TRUE(window->Open().Modified());
    // Going to another card and back refills the box from the card. Without this the text put
    // there by UpdateDialText would satisfy the check.
    show("Nothing");
    show("Body");
    EXPECT_EQ(dial().DialBox()->text(), QStringLiteral("555-0199"));
    // With the stored number gone, the proposal falls back to the first number in the text, not to
    // the one just removed.
    trigger("ac_Dial_ResetPhoneNr");
    EXPECT_TRUE(card("Body")->PhoneNr().isEmpty());
    EXPECT_EQ(dial().DialBox()->text(), QStringLiteral("030-445566"));

    // With no card there is nothing to store a number in, so even the action that was enabled for
    // each card above goes off.
    pane().ShowCard(nullptr);
    EXPECT_FALSE(action("ac_Dial_SetPhoneNr")->isEnabled());
    EXPECT_FALSE(action("ac_Dial")->isEnabled());
}

TEST_F(DialSpellTest, TheDialButtonStaysWhereItIsWhateverTheNumber)
{
    openWindowOn(writeCards({"Short#12", "Long#+49 (0)30 1234 5678 9012 3456"}));
    window->show();
    QToolBar* bar = window->Toolbar(QStringLiteral("tb_Dial"));
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(action("ac_Dial"));
    ASSERT_NE(button, nullptr);
    // Short is visited twice, to show that the button also stays put when the box shrinks again.
    QList<int> widths, places;
    for (const char* title : {"Short", "Long", "Short"}) {
        show(QString::fromLatin1(title));
        // Gives the event loop time to carry out the layout the new number asked for; read at
        // once, the geometry could still be that of the previous card.
        QTest::qWait(20);
        widths << dial().DialBox()->width();
        // Mapped to the window, because a position inside the toolbar would miss a move of the
        // toolbar itself.
        places << button->mapTo(window.get(), QPoint(0, 0)).x();
    }
    // The box follows its number (at least 64, at most 140 pixels) ...
    EXPECT_LT(widths[0], widths[1]);
    // The short box is the narrower one, so the lower limit is checked on it and the upper limit
    // on the long one.
    EXPECT_GE(widths[0], 64);
    EXPECT_LE(widths[1], 140);
    // ... while what comes after it keeps its place.
    EXPECT_EQ(places[0], places[1]);
    EXPECT_EQ(places[1], places[2]);
}

TEST_F(DialSpellTest, ModemCallEndToEndAndTheQuestionAfterIt)
{
    // Answers OK to whatever is sent, so the call gets through its setup commands and the dialing.
    FakeModem modem([](const QByteArray&) { return QByteArray("OK"); });
    openWindowOn(writeCards({"Flowers|order here"}));
    options->e_Modem__Text = modem.slavePath();
    options->e_DialPrefix__text = QStringLiteral("9");
    options->chb_DialLetters__checked = true;
    options->chb_AltDial__checked = false;
    show("Flowers");
    QTest::keyClicks(dial().DialBox(), "1-800-FLOWERS");
    trigger("ac_Dial");

    ASSERT_NE(dial().Progress(), nullptr);
    EXPECT_EQ(dial().Progress()->windowTitle(), QStringLiteral("Call Progress"));
    EXPECT_FALSE(dial().Progress()->isModal());  // the window stays usable during the call
    // The modem's answers arrive through the event loop. The button becoming enabled tells that
    // dialing has gone through and the commands can be compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dial().Progress()->HangUpButton()->isEnabled(); }, 5000));
    // The prefix 9 comes first, then 1800 without its hyphens, then FLOWERS by the letters on the
    // telephone keys: F3 L5 O6 W9 E3 R7 S7. The closing semicolon makes a modem return to command
    // mode after dialing, so that it can still take the hang-up command.
    EXPECT_TRUE(modem.commands().contains("ATDT918003569377;"));

    // Queued before the click, since the question comes up while the call is being ended and needs
    // its answer waiting.
    prompt.answers.push_back(Button::Yes);
    dial().Progress()->HangUpButton()->click();
    // The dialer disappearing marks the end of the call; only then is the last command sure to be
    // the hang-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dial().Dialer() == nullptr; }, 5000));
    EXPECT_EQ(modem.commands().last(), QByteArray("ATH"));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Set 1-800-FLOWERS as default phone number for card Flowers?"));
    // The number is stored as typed, with letters and hyphens and without the dialing prefix.
    EXPECT_EQ(card("Flowers")->PhoneNr(), QStringLiteral("1-800-FLOWERS"));
    // The progress window goes separately from the dialer, so it gets a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dial().Progress() == nullptr; }, 2000));
}

TEST_F(DialSpellTest, FailedCallsSayWhyAndAskNothing)
{
    openWindowOn(writeCards({"Anna|call 030-445566"}));
    show("Anna");

    // A port that cannot be opened fails inside the action itself: the message is there at once,
    // without a wait, and no progress window is left.
    options->e_Modem__Text = QStringLiteral("/dev/qdx-no-modem");
    trigger("ac_Dial");
    EXPECT_EQ(shownTexts().last(),
              QStringLiteral("Cannot open the modem port \"/dev/qdx-no-modem\": there is no such port."));
    EXPECT_EQ(dial().Progress(), nullptr);

    // BUSY answers the dialing command alone. The other commands still get OK, so the call reaches
    // the point of dialing and fails there.
    FakeModem busy([](const QByteArray& cmd) -> QByteArray { return cmd.startsWith("ATDT") ? "BUSY" : "OK"; });
    options->e_Modem__Text = busy.slavePath();
    // One attempt, so that the busy line ends the call instead of leading to another try.
    options->Modem__MaxAttempts = 1;
    // The missing port has already left a message, so the later check compares counts rather than
    // expecting an empty list.
    const size_t before = prompt.messages.size();
    trigger("ac_Dial");
    ASSERT_NE(dial().Progress(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dial().Dialer() == nullptr; }, 5000));
    // The progress window stays with the reason; no question about the number.
    ASSERT_NE(dial().Progress(), nullptr);
    EXPECT_EQ(dial().Progress()->Status()->text(), QStringLiteral("The line is busy."));
    EXPECT_EQ(prompt.messages.size(), before);
    dial().Progress()->CancelButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dial().Progress() == nullptr; }, 2000));
}

TEST_F(DialSpellTest, SystemDialerGetsATelUrlOrTheUserHearsWhyNot)
{
    openWindowOn(writeCards({"Anna|call 030-445566"}));
    show("Anna");
    options->chb_AltDial__checked = true;
    options->e_DialPrefix__text = QStringLiteral("0,");
    QStringList opened;
    bool handler = true;
    // Both hooks are replaced, so the test decides whether a handler exists and no program is
    // started. They hold references to local variables and must not be called once the test has
    // ended.
    dial().hasTelHandler = [&handler] { return handler; };
    dial().openTelUrl = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    trigger("ac_Dial");
    // A dial: link dials the same way.
    window->Links().RVJump(QStringLiteral("dial:+49 30 1234"));
    // The prefix is put before the number on both ways in. Spaces are percent-encoded for the URL,
    // while the comma and the plus sign stay as they are.
    EXPECT_EQ(opened, (QStringList{"tel:0,030-445566", "tel:0,+49%2030%201234"}));

    // The hook reads this variable by reference, so the next dialing finds no handler. The list
    // staying at two entries shows that no URL was opened.
    handler = false;
    trigger("ac_Dial");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(shownTexts().last().startsWith(
        QStringLiteral("No program on this computer dials telephone numbers (tel: links), so 0,030-445566 was not")));
}

class LiveSpellTest : public DialSpellTest {
protected:
    // Prepares the settings that a window opened later will read, so it has to be finished before
    // openWindowOn. The tests rely on an en_US dictionary in the system folder named here.
    void SetUp() override
    {
        // The base goes first because it sets up the locations and options that are changed below.
        DialSpellTest::SetUp();
        loc.SystemDictionaryFolders = {QStringLiteral("/usr/share/hunspell")};
        // Built again after the folder change, so that the options start from the new locations.
        options = std::make_unique<tOptions>(loc);
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Turns live checking on and makes en_US active. The file is closed when f goes out of
        // scope at the end of this function, so its content is on disk before a window opens.
        f.write("[Proofing]\r\nchb_LiveSpellChecking__checked=1\r\n[Dictionaries]\r\nen_US=1\r\n");
    }
    SpellHighlighter* highlighter() { return window->Spelling().Highlighter(); }
    // The words underlined in a paragraph of the editor.
    QStringList marked(const QTextBlock& b)
    {
        // The marks are extra formats of the block's layout, not character formats of the
        // document, so looking through the text fragments would not find them. Their start and
        // length count from the beginning of the block, which is why they can be applied to
        // b.text() directly.
        QStringList out;
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                out << b.text().mid(r.start, r.length);
        return out;
    }
    QStringList markedAll()
    {
        QStringList out;
        // Goes through the blocks in document order, so callers can compare against a list in
        // reading order.
        for (QTextBlock b = pane().Editor()->document()->begin(); b.isValid(); b = b.next()) out += marked(b);
        return out;
    }
    QPoint pointOf(const QString& word)
    {
        // Takes the first occurrence of the word and steps one character into it. At the very
        // start the point would lie on the border with the character before, and the menu might
        // not find the word.
        const QTextCursor c = pane().Editor()->document()->find(word);
        QTextCursor mid(c);
        mid.setPosition(c.selectionStart() + 1);
        return pane().Editor()->cursorRect(mid).center();
    }
    // Leaves out separators, so that last() on the result is the last entry with a text.
    QStringList texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
};

TEST_F(LiveSpellTest, UnderlinesMisspelledWordsButNotAddressesOrNumbers)
{
    openWindowOn(
        writeCards({"Words|This sentense has a mispelled word.|See www.exampel.com, bob@exampel.com, "
                    "R2D2 and 3rd, l'été don't"}));
    show("Words");
    ASSERT_NE(highlighter(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlighter()->IsDone(); }, 5000));
    // The addresses, R2D2 and 3rd are passed over, don't is correct, and l'été is taken as one
    // word with its apostrophe and accents.
    EXPECT_EQ(markedAll(), (QStringList{"sentense", "mispelled", "l'été"}));

    // Typing a misspelled word underlines it at once.
    QTextCursor end(pane().Editor()->document());
    // The cursor goes to the end and the typed text starts with a space, so recieve stands as a
    // word of its own instead of growing onto don't. No wait follows: the mark has to be there
    // when the keys have been handled.
    end.movePosition(QTextCursor::End);
    pane().Editor()->setTextCursor(end);
    QTest::keyClicks(pane().Editor(), " recieve");
    EXPECT_TRUE(marked(pane().Editor()->document()->lastBlock()).contains(QStringLiteral("recieve")));

    // Switched off, the marks go.
    options->chb_LiveSpellChecking__checked = false;
    // Changing the option field alone does nothing to the marks; this call applies it.
    window->Spelling().StartLiveSpelling();
    EXPECT_TRUE(markedAll().isEmpty());
}

TEST_F(LiveSpellTest, ContextMenuOffersSuggestionsAndAddToDictionary)
{
    openWindowOn(writeCards({"Words|This sentense has a mispelled word"}));
    show("Words");
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlighter()->IsDone(); }, 5000));

    // A correct word gets no spelling entries.
    std::unique_ptr<QMenu> plain(pane().Editor()->makeContextMenu(pointOf(QStringLiteral("word"))));
    EXPECT_FALSE(texts(plain.get()).contains(QStringLiteral("Add to Dictionary")));

    // Asking for the menu over a misspelled word also selects that word in the editor, and the
    // chosen suggestion then replaces it. The caller owns the menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(pane().Editor()->makeContextMenu(pointOf(QStringLiteral("sentense"))));
    const QStringList entries = texts(menu.get());
    ASSERT_TRUE(entries.contains(QStringLiteral("sentence")));
    EXPECT_EQ(entries.last(), QStringLiteral("Add to Dictionary"));
    EXPECT_EQ(pane().Editor()->textCursor().selectedText(), QStringLiteral("sentense"));
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("sentence")) a->trigger();
    EXPECT_EQ(pane().Editor()->document()->firstBlock().text(), QStringLiteral("This sentence has a mispelled word"));

    std::unique_ptr<QMenu> add(pane().Editor()->makeContextMenu(pointOf(QStringLiteral("mispelled"))));
    for (QAction* a : add->actions())
        if (a->text() == QLatin1String("Add to Dictionary")) a->trigger();
    // Adding the word makes earlier marks out of date, so the test waits until checking is done
    // before it looks for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlighter()->IsDone(); }, 5000));
    EXPECT_TRUE(markedAll().isEmpty());
    EXPECT_EQ(window->Spelling().Checker().customWords(), QStringList{"mispelled"});
    // The file holds UTF-16 with the low byte first and no byte-order mark: 9 letters, a carriage
    // return and a line feed make 11 units, or 22 bytes. The length is given because the text
    // would otherwise end at the first zero byte.
    EXPECT_EQ(ReadBytes(options->GetDictionariesFolder(false) + QStringLiteral("/Custom Dictionary.txt")),
              QByteArray("m\0i\0s\0p\0e\0l\0l\0e\0d\0\r\0\n\0", 22));

    // A word without suggestions says so.
    QTextCursor end(pane().Editor()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" qzxqzxqzv"));
    std::unique_ptr<QMenu> none(pane().Editor()->makeContextMenu(pointOf(QStringLiteral("qzxqzxqzv"))));
    EXPECT_TRUE(texts(none.get()).contains(QStringLiteral("(No Spelling Suggestions)")));
}

TEST_F(LiveSpellTest, TheOfficeLinkOfTheOptionsMergesOfficesCustomDictionary)
{
    openWindowOn(writeCards({"Words|plain words"}));
    auto* link = window->OptionsDialog().Dialog().findChild<LinkLabel*>(QStringLiteral("lbl_OfficeDictionary"));
    ASSERT_NE(link, nullptr);
    // Built from the fixture's application data folder, the place where the link is expected to
    // look. The file does not exist yet, so the first click takes the not-found path.
    const QString office = loc.AppDataFolder + QStringLiteral("/Microsoft/UProof/CUSTOM.DIC");

    Q_EMIT link->clicked();
    EXPECT_EQ(shownTexts(), QStringList{"Microsoft Office Custom Dictionary file not found"});
    EXPECT_TRUE(window->Spelling().Checker().customWords().isEmpty());

    // Office writes UTF-16 with a byte-order mark, one word a line.
    prompt.messages.clear();
    // The message list is compared as a whole, so it was emptied to leave just the message of the
    // second click.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(office).path()));
    QFile f(office);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xFF\xFE", 2) + QByteArray("Q\0u\0i\0d\0d\0e\0x\0\r\0\n\0z\0y\0z\0z\0y\0v\0a\0\r\0\n\0", 34));
    // Closed before the click, so that the buffered bytes are on disk when the file is read.
    f.close();
    Q_EMIT link->clicked();
    EXPECT_EQ(shownTexts(), QStringList{"Microsoft Office Custom Dictionary added"});
    EXPECT_EQ(window->Spelling().Checker().customWords(), (QStringList{"Quiddex", "zyzzyva"}));
    const QByteArray saved =
        ReadBytes(options->GetDictionariesFolder(false) + QStringLiteral("/Custom Dictionary.txt"));
    // The seven letters of zyzzyva as 14 bytes of UTF-16, looked for anywhere in the saved file.
    // On failure the content is shown in hex because of its zero bytes.
    EXPECT_TRUE(saved.contains(QByteArray("z\0y\0z\0z\0y\0v\0a\0", 14))) << saved.toHex().toStdString();
}

TEST_F(LiveSpellTest, SpellingDialogWalksTheCard)
{
    openWindowOn(writeCards({"Words|Teh sentense and teh end, qzxqzxqzv"}));
    show("Words");
    window->Files().SetModified(false);
    trigger("ac_Tools_Spelling");
    // The action returns with the dialog open and the first misspelled word already found, so the
    // test can work through it step by step.
    SpellDialog* dlg = window->Spelling().Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Spelling"));
    EXPECT_EQ(dlg->NotInDictionary()->text(), QStringLiteral("Teh"));
    EXPECT_EQ(pane().Editor()->textCursor().selectedText(), QStringLiteral("Teh"));
    dlg->ChangeTo()->setText(QStringLiteral("The"));
    dlg->Button(QStringLiteral("b_Change"))->click();
    // Change replaces the one occurrence and moves on to the next word. The lower-case teh further
    // on is a separate finding and comes up in its turn.
    EXPECT_EQ(dlg->NotInDictionary()->text(), QStringLiteral("sentense"));
    ASSERT_GT(dlg->Suggestions()->count(), 0);
    // The first suggestion is filled in beforehand, so pressing Change without typing accepts it.
    EXPECT_EQ(dlg->ChangeTo()->text(), dlg->Suggestions()->item(0)->text());
    dlg->Button(QStringLiteral("b_Change"))->click();  // the first suggestion
    EXPECT_EQ(dlg->NotInDictionary()->text(), QStringLiteral("teh"));
    dlg->ChangeTo()->setText(QStringLiteral("the"));
    dlg->Button(QStringLiteral("b_ChangeAll"))->click();
    EXPECT_EQ(dlg->NotInDictionary()->text(), QStringLiteral("qzxqzxqzv"));
    // This was the last finding, so ignoring it finishes the check. The dialog goes away through
    // the event loop, hence the wait.
    dlg->Button(QStringLiteral("b_IgnoreAll"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Spelling().Dialog() == nullptr; }, 2000));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("The spelling check is complete."));
    EXPECT_EQ(pane().Editor()->toPlainText(), QStringLiteral("The sentence and the end, qzxqzxqzv"));
    // Ignore All leaves the text alone; it is the checker that accepts the word from then on.
    EXPECT_TRUE(window->Spelling().Checker().isCorrect(QStringLiteral("qzxqzxqzv")));
    pane().UpdateCurrentCard();
    EXPECT_TRUE(window->Open().Modified());
}

TEST_F(LiveSpellTest, AddDictionaryCopiesBothFilesIntoTheDictionariesFolder)
{
    openWindowOn(writeCards({"Words|text"}));
    const QString from = path(QStringLiteral("download"));
    QDir().mkpath(from);
    // One dictionary with both files and one without its .aff; zz_ZZ is never created. Each file
    // contains its own name, so a mixed-up copy would show.
    for (const char* name : {"xx_XX.dic", "xx_XX.aff", "yy_YY.dic"}) {
        QFile f(from + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    int changed = 0;
    QObject::connect(&window->Spelling(), &SpellingArea::dictionariesChanged, [&changed] { ++changed; });
    const QString folder = options->GetDictionariesFolder(false);

    // The file to be chosen is queued before the action, which takes it as the user's answer.
    prompt.openFiles.push_back({from + QStringLiteral("/xx_XX.dic"), 0});
    trigger("ac_Tools_AddDictionary");
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("/xx_XX.dic")), QByteArray("xx_XX.dic"));
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("/xx_XX.aff")), QByteArray("xx_XX.aff"));
    // Not active until chosen in the options.
    EXPECT_FALSE(window->Spelling().Checker().activeLanguages().contains(QStringLiteral("xx_XX")));
    // The new dictionary is on offer at once, but copying it does not switch it on.
    EXPECT_TRUE(window->Spelling().Checker().availableLanguages().contains(QStringLiteral("xx_XX")));

    // A missing .aff is no reason to stop; a missing .dic is.
    prompt.openFiles.push_back({from + QStringLiteral("/yy_YY.dic"), 0});
    trigger("ac_Tools_AddDictionary");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/yy_YY.dic")));
    prompt.openFiles.push_back({from + QStringLiteral("/zz_ZZ.dic"), 0});
    trigger("ac_Tools_AddDictionary");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/zz_ZZ.dic")));
    // One signal each for xx_XX and yy_YY; the failed zz_ZZ sends none.
    EXPECT_EQ(changed, 2);
}

// Letters only: words touching digits are not checked.
QString Word(int n)
{
    QString w;
    // Writes n in base 26 with the lowest digit first: 0 gives qza, 26 gives qzab and 27 gives
    // qzbb. The do loop makes sure that 0 still yields a letter. Different numbers from 0 upward
    // give different words.
    do {
        w += QChar(u'a' + n % 26);
        n /= 26;
    } while (n > 0);
    return QStringLiteral("qz") + w;
}

TEST_F(LiveSpellTest, LongCardIsCheckedInSlicesWhileTypingStaysLive)
{
    QStringList paragraphs;
    for (int p = 0; p < 2500; ++p) {
        QStringList words;
        // The numbers run from 0 to 2499 * 20 + 19 = 49,999 without a repeat, so no word of the
        // card has been seen before.
        for (int i = 0; i < 20; ++i) words << Word(p * 20 + i);
        paragraphs << words.join(u' ');
    }
    openWindowOn(writeCards({QStringLiteral("Long|") + paragraphs.join(u'|')}));
    show("Long");
    // Showing the card did not wait for 50,000 words to be checked...
    ASSERT_FALSE(highlighter()->IsDone());
    QTextDocument* doc = pane().Editor()->document();
    // The last paragraph is the natural place to look, since a check that works from the top
    // reaches it last.
    EXPECT_TRUE(marked(doc->lastBlock()).isEmpty());
    // ...and a word typed meanwhile is checked at once.
    QTextCursor start(doc);
    // A new cursor stands at the start of the document. The space typed after recieve keeps it
    // apart from the first word of the card.
    pane().Editor()->setTextCursor(start);
    QTest::keyClicks(pane().Editor(), "recieve ");
    EXPECT_TRUE(marked(doc->firstBlock()).contains(QStringLiteral("recieve")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlighter()->IsDone(); }, 60000));
    // All twenty words of the last paragraph are marked, so typing in the middle of the check did
    // not make it stop short.
    EXPECT_EQ(marked(doc->lastBlock()).size(), 20);
}

}  // namespace
}  // namespace qdx::test
