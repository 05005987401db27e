// The style pages, the format painter and links in the window.

#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/links/LinksArea.h"
#include "mainwindow/styles/StylesArea.h"
#include "mainwindow/styles/Tf_StylesOptions.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "richtext/BodyText.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleProperties.h"
#include "settings/IniFile.h"
#include "support/GuiFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>

namespace qdx::test {
namespace {

// The written form of a card element.
std::string written(const XmlElement* e)
{
    // The element is copied below the root of a fresh document because toByteArray writes whole
    // documents. Two elements with equal content give equal strings, which lets the tests compare
    // cards byte for byte.
    XmlDocument doc;
    XmlElement* copy = doc.root()->appendChild(e->name());
    copy->copyContentFrom(*e);
    const QByteArray b = doc.toByteArray();
    return std::string(b.constData(), size_t(b.size()));
}

TextStyle textStyle(const char* name, const char* font, double size)
{
    TextStyle s;
    s.name = QString::fromLatin1(name);
    s.fontName = QString::fromLatin1(font);
    s.size = size;
    return s;
}

// Fixture for tests that need a window on a file of styled cards. open() has to come before the
// short accessors, since they go through the window, and card() through the loaded file. They look
// things up on each call and keep no state of their own.
class StylesLinksTest : public GuiTest {
protected:
    // Cards whose bodies are one paragraph each, in a sheet of "Default" (Verdana 10), "Body"
    // (Verdana 10 too) and "Big" (Verdana 14); the text is in the style named after the colon
    // of "Title:style". "Title:Solo" has a sheet of "Big" alone.
    QString writeStyled(const QString& name, const QStringList& cards)
    {
        tCardFile f;
        for (const QString& entry : cards) {
            // "One:Default" gives the title "One" and the style "Default". Without a colon the
            // style name is empty.
            const QString title = entry.section(u':', 0, 0);
            const QString styleName = entry.section(u':', 1);
            StyleSheet sheet = StyleSheet::cardDefault();
            // The tests rely on this order: 0 is "Default", 1 is "Body", 2 is "Big". The first two
            // differ in nothing but their name, which matters when styles are compared by their
            // properties.
            sheet.textStyles = {textStyle("Default", "Verdana", 10), textStyle("Body", "Verdana", 10),
                                textStyle("Big", "Verdana", 14)};
            if (styleName == QLatin1String("Solo")) sheet.textStyles = {textStyle("Big", "Verdana", 14)};
            RichDocument d;
            d.setStyleSheet(sheet);
            d.clear();
            // The number is an index into the sheet set above, so the sheet has to be in place
            // first. No style is called "Solo"; the negative result of that search is raised to 0,
            // which is "Big", the only style in that sheet.
            d.appendParagraph(title + QStringLiteral(" text"), std::max(0, sheet.textStyleByName(styleName)), 0);
            TCard* c = f.Cards().AddNewCard(title);
            d.saveToCard(c->XMLtag());
        }
        return writeFile(f, name);
    }

    // The templates are replaced after the window exists, so SetCustomStyles must run again to
    // refill the list. Tests then count on five rows: Heading is 1, Subheading 2, Keywords 3, and
    // Jump 4, after the default style in row 0.
    void open(const QString& fileName)
    {
        openWindowOn(fileName);
        options->TemplateSheet = StyleSheet::factoryTemplates();
        styles().SetCustomStyles();
    }

    StylesArea& styles() { return window->Styles(); }
    CardPane& pane() { return window->Card(); }
    QTextEdit* rv() { return pane().Editor(); }
    TCard* card(const QString& title) { return file->Cards().GetCardbyTitle(title); }
    QAction* action(const char* name) { return Action(window.get(), name); }
    // Reads the sheet stored in the card element, not the one in the editor, so edits not yet
    // written to the card do not show. The card must exist, as its pointer is used unchecked.
    StyleSheet sheetOf(const QString& title)
    {
        StyleSheet s;
        s.loadFromXml(card(title)->XMLtag()->findChild("style"));
        return s;
    }
    void selectAll()
    {
        // A new cursor starts at 0 without a selection; moving it with KeepAnchor selects from
        // there to the end.
        QTextCursor c(rv()->document());
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        rv()->setTextCursor(c);
    }
    // The cursor is new, so a selection the editor had is dropped along with the move.
    void caretAt(int pos)
    {
        QTextCursor c(rv()->document());
        c.setPosition(pos);
        rv()->setTextCursor(c);
    }
    // The text style of the editor's text at a position.
    TextStyle styleAt(int pos)
    {
        QTextCursor c(rv()->document());
        // QTextCursor::charFormat describes the character before the cursor, so the cursor goes
        // one past the one asked for. In "One text", styleAt(4) sets position 5 and reads the
        // first "t" of "text". A style number outside the sheet gives a default TextStyle.
        c.setPosition(pos + 1);
        return pane().Document().styleSheet().textStyles.value(pane().Document().styleNoOf(c.charFormat()));
    }
};

// Follows the enabled state of the commands as template row, object choice and selection change,
// then adds and deletes a template. Text and paragraph styles of a template share one index, so
// both lists must grow and shrink together.
TEST_F(StylesLinksTest, TemplateCommandsFollowTheSelectionAndTheChoice)
{
    open(writeStyled("a.qdx", {"One:Default"}));
    QListWidget* list = styles().TemplateList();
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Heading"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(action("ac_Styles_Delete")->isEnabled());
    EXPECT_EQ(styles().Preview()->toPlainText(), QStringLiteral("Sample text"));

    pane().ShowCard(card("One"));
    caretAt(0);
    // With the object box at 0, Apply needs a selection, and a bare caret is none. At index 2 it
    // is enabled without one.
    EXPECT_FALSE(action("ac_Styles_Apply")->isEnabled());
    EXPECT_FALSE(action("ac_Styles_Change")->isEnabled());
    styles().ApplyObjectBox()->setCurrentIndex(2);
    EXPECT_TRUE(action("ac_Styles_Apply")->isEnabled());
    EXPECT_TRUE(action("ac_Styles_ApplyOptions")->isEnabled());
    styles().ApplyObjectBox()->setCurrentIndex(0);
    selectAll();
    EXPECT_TRUE(action("ac_Styles_Apply")->isEnabled());
    list->setCurrentRow(1);
    EXPECT_TRUE(action("ac_Styles_Delete")->isEnabled());

    // Add takes the formatting at the caret under the name typed.
    prompt.texts.push_back(QStringLiteral("Mine"));
    trigger("ac_Styles_Add");
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(5)->text(), QStringLiteral("Mine"));
    EXPECT_EQ(options->TemplateSheet.paraStyles.size(), 6);
    EXPECT_EQ(options->TemplateSheet.textStyles[5].fontName, QStringLiteral("Verdana"));

    // The first template stays; another goes with its paragraph style after a yes.
    list->setCurrentRow(0);
    // Called directly because the action is disabled in row 0, and triggering a disabled QAction
    // does nothing.
    styles().DeleteStyle();
    EXPECT_EQ(shownTexts().last(), QStringLiteral("You can't delete Default text style"));
    // Row 2 is Subheading. Cancel leaves all six templates; Ok removes it from both lists, so
    // Keywords moves from index 3 to 2.
    list->setCurrentRow(2);
    prompt.answers.push_back(Button::Cancel);
    trigger("ac_Styles_Delete");
    EXPECT_EQ(list->count(), 6);
    prompt.answers.push_back(Button::Ok);
    trigger("ac_Styles_Delete");
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Style \"Subheading\" will be deleted"));
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(options->TemplateSheet.textStyles[2].name, QStringLiteral("Keywords"));
    EXPECT_EQ(options->TemplateSheet.paraStyles[2].name, QStringLiteral("Keywords"));
}

TEST_F(StylesLinksTest, ApplyingToTheSelectionIsOneUndoStep)
{
    open(writeStyled("a.qdx", {"One:Default"}));
    pane().ShowCard(card("One"));
    // Taken before the first change, as the form the card must return to after the undo steps.
    const std::string before = written(card("One")->XMLtag());
    styles().TemplateList()->setCurrentRow(1);  // Heading: Arial 14, bold, centred
    QTextCursor c(rv()->document());
    // Selects positions 0 to 2, the word "One". Position 4 lies outside and has to keep "Default".
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    rv()->setTextCursor(c);
    trigger("ac_Styles_Apply");
    EXPECT_EQ(styleAt(0).name, QStringLiteral("Heading"));
    EXPECT_TRUE(styleAt(0).bold);
    EXPECT_EQ(styleAt(4).name, QStringLiteral("Default"));
    // Alignment belongs to the paragraph, so it changes for the whole block although only one word
    // is selected. The mask removes the vertical alignment bits before the comparison.
    EXPECT_EQ(rv()->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(window->Files().Modified());
    // Twice: the style is there already.
    trigger("ac_Styles_Apply");
    // Three styles came with the card and the first Apply added Heading. The second finds it there
    // and must not add a fifth.
    EXPECT_EQ(pane().Document().styleSheet().textStyles.size(), 4);

    // Apply ran twice, so two undo steps must be enough. If a single Apply were split into several
    // steps, part of the formatting would remain after these.
    rv()->undo();
    rv()->undo();
    EXPECT_EQ(styleAt(0).name, QStringLiteral("Default"));
    // Writes the editor's content to the card first, so that the comparison covers what the undo
    // has left and not an earlier stored state.
    pane().UpdateCurrentCard();
    EXPECT_EQ(written(card("One")->XMLtag()), before);
}

// "Three" and "Locked" must stay as they are for different reasons: the first has only "Big",
// which does not match the caret's style, while the second has a matching style but is locked.
TEST_F(StylesLinksTest, ApplyingToAllCardsAsksAndLeavesOtherCardsByteForByte)
{
    open(writeStyled("a.qdx", {"One:Default", "Two:Body", "Three:Solo", "Locked:Body"}));
    card("Locked")->setLocked(true);
    const std::string three = written(card("Three")->XMLtag());
    const std::string locked = written(card("Locked")->XMLtag());
    pane().ShowCard(card("One"));
    selectAll();
    styles().TemplateList()->setCurrentRow(3);  // Keywords: Verdana italic maroon
    styles().ApplyObjectBox()->setCurrentIndex(1);
    styles().ApplyCardsBox()->setCurrentIndex(1);
    // With paragraphs left out, only text styles may change; the check of paraStyles[0] below
    // depends on this.
    styles().ParaBox()->setChecked(false);

    prompt.answers.push_back(Button::Cancel);
    trigger("ac_Styles_Apply");
    EXPECT_EQ(shownTexts().last(),
              QStringLiteral("Selected style will be applied to all cards.\r\nYou can't undo this action."));
    // Cancel has to leave both the file's modified flag and the other cards' sheets alone.
    EXPECT_FALSE(window->Files().Modified());
    EXPECT_EQ(sheetOf("Two").textStyles[1].name, QStringLiteral("Body"));

    prompt.answers.push_back(Button::Ok);
    trigger("ac_Styles_Apply");
    EXPECT_TRUE(window->Files().Modified());
    // Like the caret's style under the comparison sets: "Default" and "Body", not "Big".
    for (const char* t : {"One", "Two"}) {
        const StyleSheet s = sheetOf(QString::fromLatin1(t));
        // The matching style is replaced at its own index, so text that refers to style 0 or 1
        // needs no renumbering. "Body" matches as well, being Verdana 10 like "Default"; "Big"
        // differs in size and stays at index 2.
        EXPECT_EQ(s.textStyles[0].name, QStringLiteral("Keywords")) << t;
        EXPECT_TRUE(s.textStyles[1].italic) << t;
        EXPECT_EQ(s.textStyles[2].name, QStringLiteral("Big")) << t;
        EXPECT_FALSE(s.textStyles[2].italic) << t;
        EXPECT_EQ(s.paraStyles[0].name, QStringLiteral("Default")) << t;
    }
    EXPECT_EQ(written(card("Three")->XMLtag()), three);
    EXPECT_EQ(written(card("Locked")->XMLtag()), locked);
    // The editor shows what the card now holds.
    EXPECT_TRUE(styleAt(0).italic);
    // The warning said that this cannot be undone, so the editor must not offer an undo after
    // reloading the card.
    EXPECT_FALSE(rv()->document()->isUndoAvailable());
}

// Choosing a font changes the sample page only. The template takes it over when applying to new
// cards is confirmed, and existing cards take it when it is applied to all.
TEST_F(StylesLinksTest, DefaultFormattingForNewAndForAllCards)
{
    open(writeStyled("a.qdx", {"One:Default", "Two:Big"}));
    styles().PrepareRV_Default();
    EXPECT_TRUE(styles().DefaultSample()->toPlainText().startsWith(QStringLiteral("Sample text.\n")));
    EXPECT_TRUE(styles().DefaultSample()->isReadOnly());
    // The function receives the font the dialog opens with, which must be the current default, and
    // returns Georgia 12 as the user's choice.
    dialogs.fonts.answerWith([](const QFont& f) {
        EXPECT_EQ(f.family(), QStringLiteral("Verdana"));
        QFont g(QStringLiteral("Georgia"));
        g.setPointSizeF(12);
        return std::optional<QFont>(g);
    });
    styles().DefaultPage()->findChild<QAbstractButton*>(QStringLiteral("b_DefaultFont"))->click();

    prompt.answers.push_back(Button::Cancel);
    trigger("ac_Styles_Default_ApplyToNew");
    // Still Verdana: the font was chosen, but Cancel kept it out of the template.
    EXPECT_EQ(options->TemplateSheet.textStyles[0].fontName, QStringLiteral("Verdana"));
    prompt.answers.push_back(Button::Ok);
    trigger("ac_Styles_Default_ApplyToNew");
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Change default style for new cards?"));
    EXPECT_EQ(options->TemplateSheet.textStyles[0].fontName, QStringLiteral("Georgia"));
    EXPECT_EQ(styles().TemplateList()->item(0)->text(), QStringLiteral("Default"));
    // The templates belong to the options and not to the card file, so changing the default for
    // new cards does not make the file modified.
    EXPECT_FALSE(window->Files().Modified());

    // A new card starts with one text and one paragraph style, the default ones.
    prompt.texts.push_back(QStringLiteral("Fresh"));
    trigger("ac_Card_New");
    ASSERT_NE(card("Fresh"), nullptr);
    const StyleSheet fresh = sheetOf("Fresh");
    // The template sheet holds five styles, yet a new card gets just the default pair. Copying the
    // whole sheet would fail here.
    ASSERT_EQ(fresh.textStyles.size(), 1);
    EXPECT_EQ(fresh.textStyles[0].fontName, QStringLiteral("Georgia"));
    EXPECT_EQ(fresh.paraStyles.size(), 1);

    // Every card's style named "Default" takes the new default; "Big" stays.
    dialogs.fonts.answer(QFont(QStringLiteral("Courier New")));
    styles().DefaultPage()->findChild<QAbstractButton*>(QStringLiteral("b_DefaultFont"))->click();
    trigger("ac_Styles_Default_ApplyToAll");
    for (const char* t : {"One", "Two", "Fresh"})
        EXPECT_EQ(sheetOf(QString::fromLatin1(t)).textStyles[0].fontName, QStringLiteral("Courier New")) << t;
    // The text of "Two" uses "Big" at index 2. That style is kept since the change goes by the
    // name "Default", not by what the text uses.
    EXPECT_EQ(sheetOf("Two").textStyles[2].size, 14);
    EXPECT_TRUE(window->Files().Modified());
}

TEST_F(StylesLinksTest, ClearFormattingKeepsTextAndLinks)
{
    open(writeStyled("a.qdx", {"One:Big", "Two:Big"}));
    pane().ShowCard(card("One"));
    QTextCursor c(rv()->document());
    c.movePosition(QTextCursor::End);
    rv()->setTextCursor(c);
    // The address goes in as plain text; the scan command below is what turns it into a link.
    rv()->insertPlainText(QStringLiteral(" www.example.org"));
    trigger("ac_Edit_ScanURL");
    // This scope reaches beyond the card on show: "Two" is not open in the editor, and its styles
    // are checked below.
    styles().ClearScopeBox()->setCurrentIndex(1);
    prompt.answers.push_back(Button::Ok);
    trigger("ac_Styles_ClearFormatting");
    EXPECT_EQ(prompt.progressCaptions.last(), QStringLiteral("Removing Formatting"));
    EXPECT_EQ(cardPlainText(card("Two")->XMLtag()), QStringLiteral("Two text"));
    // The card started with three text styles; after clearing, one is left.
    EXPECT_EQ(sheetOf("Two").textStyles.size(), 1);
    // Loaded afresh from the stored element, so the checks cover what the card holds and not what
    // the editor shows.
    RichDocument one;
    one.loadFromCard(card("One")->XMLtag());
    ASSERT_EQ(LinksOf(one).size(), 1);
    EXPECT_EQ(LinksOf(one)[0].target, QStringLiteral("www.example.org"));
    // An item carries a tag exactly when its style is a jump style. A link left with a plain
    // style, or plain text left with a link style, breaks this rule.
    for (const RichItem& i : one.items())
        EXPECT_EQ(one.styleSheet().textStyles[i.styleNo].jump, !i.tag.isEmpty()) << i.text.toStdString();
}

// The painter takes the look at the caret and applies it when the next selection is set. In single
// mode it then switches itself off; in the lasting mode it stays on until the command is triggered
// again.
TEST_F(StylesLinksTest, FormatPainterPaintsOnceOrUntilSwitchedOff)
{
    open(writeStyled("a.qdx", {"One:Default"}));
    pane().ShowCard(card("One"));
    // Give "One" the Heading look, then carry it to the rest.
    styles().TemplateList()->setCurrentRow(1);
    QTextCursor c(rv()->document());
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    rv()->setTextCursor(c);
    trigger("ac_Styles_Apply");
    // Position 1 is inside "One", which now has the Heading style, so this is the look the painter
    // picks up.
    caretAt(1);
    ASSERT_TRUE(action("ac_FormatPainter")->isEnabled());
    trigger("ac_FormatPainter");
    EXPECT_TRUE(styles().FormatPainterOn());
    // The cursor here is a copy, so nothing is painted until setTextCursor hands it to the editor.
    // Positions 4 to 6 cover "te" of "text".
    c.setPosition(4);
    c.setPosition(6, QTextCursor::KeepAnchor);
    rv()->setTextCursor(c);
    EXPECT_EQ(styleAt(4).name, QStringLiteral("Heading"));
    EXPECT_FALSE(styles().FormatPainterOn());
    EXPECT_FALSE(action("ac_FormatPainter")->isChecked());

    // The second argument asks for the lasting mode. The next selection, the last "t" of "text" at
    // position 7, is painted and the painter is still on afterwards.
    styles().SetFormatPainter(true, true);
    c.setPosition(7);
    c.setPosition(8, QTextCursor::KeepAnchor);
    rv()->setTextCursor(c);
    EXPECT_EQ(styleAt(7).name, QStringLiteral("Heading"));
    EXPECT_TRUE(styles().FormatPainterOn());
    trigger("ac_FormatPainter");
    EXPECT_FALSE(styles().FormatPainterOn());
}

TEST_F(StylesLinksTest, HeaderTakesTheStyleAtTheCaret)
{
    open(writeStyled("a.qdx", {"One:Big"}));
    pane().ShowCard(card("One"));
    caretAt(1);
    trigger("ac_CurrStyleToHeader");
    // The whole style is taken over, name included, and the header document on show must follow
    // along with the options.
    EXPECT_EQ(options->HeaderSheet.textStyles[0].size, 14);
    EXPECT_EQ(options->HeaderSheet.textStyles[0].name, QStringLiteral("Big"));
    EXPECT_EQ(pane().HeaderDocument().styleSheet().textStyles[0].size, 14);
}

TEST_F(StylesLinksTest, TypingASpaceAfterAnAddressMakesALink)
{
    open(writeStyled("a.qdx", {"One:Default"}));
    pane().ShowCard(card("One"));
    // Keyboard focus takes effect only in the active window, so the window is activated before the
    // editor asks for focus.
    QApplication::setActiveWindow(window.get());
    rv()->setFocus();
    QTextCursor c(rv()->document());
    c.movePosition(QTextCursor::End);
    rv()->setTextCursor(c);
    QTest::keyClicks(rv(), " see www.example.org");
    // While the last word is still being typed its end is not known, so no link may exist yet. The
    // space that follows completes it.
    EXPECT_TRUE(LinksOf(pane().Document()).isEmpty());
    QTest::keyClick(rv(), Qt::Key_Space);
    const QList<BodyLink> links = LinksOf(pane().Document());
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].text, QStringLiteral("www.example.org"));
    // characterCount includes the closing paragraph separator, so the last caret position is one
    // less. Making the link must leave the caret there, or the next keys would land in the wrong
    // place.
    EXPECT_EQ(rv()->textCursor().position(), rv()->document()->characterCount() - 1);
    QTest::keyClicks(rv(), "more");
    EXPECT_EQ(rv()->toPlainText(), QStringLiteral("One text see www.example.org more"));
    EXPECT_EQ(LinksOf(pane().Document()).size(), 1);
}

TEST_F(StylesLinksTest, ClickingLinksOpensJumpsOrAsksFirst)
{
    open(writeStyled("a.qdx", {"One:Default", "Two:Default"}));
    pane().ShowCard(card("One"));
    QStringList opened;
    // Takes the place of the real opener and records each address, so no browser or program is
    // started. Returning true reports the address as opened.
    window->Links().openUrl = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    QStringList dialed;
    QObject::connect(&window->Links(), &LinksArea::dialRequested, [&dialed](const QString& n) { dialed << n; });

    window->Links().RVJump(QStringLiteral("card:Two"));
    EXPECT_EQ(pane().CurrentCard(), card("Two"));
    // An unknown title brings a message and leaves the current card where it was.
    window->Links().RVJump(QStringLiteral("card:Nobody"));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("card \"Nobody\" not found."));
    EXPECT_EQ(pane().CurrentCard(), card("Two"));
    // The prefix is cut off before the signal is sent: "dial:555 1234" arrives as "555 1234".
    window->Links().RVJump(QStringLiteral("dial:555 1234"));
    EXPECT_EQ(dialed, QStringList{"555 1234"});

    // A web address opens without a question.
    const size_t shown = prompt.messages.size();
    window->Links().RVJump(QStringLiteral("www.example.org"));
    EXPECT_EQ(opened, QStringList{"http://www.example.org"});
    EXPECT_EQ(prompt.messages.size(), shown);
    // A file or an unknown scheme is shown first; Cancel starts nothing.
    prompt.answers.push_back(Button::Cancel);
    window->Links().RVJump(QStringLiteral("file:///usr/bin/xterm"));
    EXPECT_TRUE(shownTexts().last().contains(QStringLiteral("file:///usr/bin/xterm")));
    prompt.answers.push_back(Button::Ok);
    window->Links().RVJump(QStringLiteral("file:///home/ann/a.txt"));
    window->Links().RVJump(QStringLiteral("javascript:alert(1)"));
    // Three risky targets were tried with two answers queued: Cancel for the first, Ok for the
    // second. The javascript one had no Ok, so the list holds just the web address and the
    // confirmed file.
    EXPECT_EQ(opened, (QStringList{"http://www.example.org", "file:///home/ann/a.txt"}));
}

}  // namespace
}  // namespace qdx::test

namespace qdx::test {
namespace {

TEST_F(StylesLinksTest, ApplyOptionsCheckWhatIsComparedAndRestoreDefaults)
{
    // The dialog is given the properties to ignore but shows those to compare, so a check mark
    // means the opposite of being in the set. Size, which is passed in, therefore starts
    // unchecked, and FontName starts checked.
    tf_StylesOptions dlg({QStringLiteral("Size"), QStringLiteral("Jump")}, defaultParaIgnoreSet());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Apply Styles Options"));
    auto* text = dlg.findChild<QListWidget*>(QStringLiteral("clb_Text"));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->count(), 24);
    EXPECT_EQ(text->item(0)->text(), QStringLiteral("FontName"));
    EXPECT_EQ(text->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(text->item(1)->checkState(), Qt::Unchecked);  // Size
    text->item(0)->setCheckState(Qt::Unchecked);
    // Clearing the mark of FontName adds it to the two names passed in. The paragraph set is
    // separate and must not move.
    EXPECT_EQ(dlg.TextIgnoreSet(), (QSet<QString>{"FontName", "Size", "Jump"}));
    EXPECT_EQ(dlg.ParaIgnoreSet(), defaultParaIgnoreSet());

    auto* restore = dlg.findChild<QLabel*>(QStringLiteral("lbl_RestoreText"));
    prompt.answers.push_back(Button::Cancel);
    // The signal is emitted by hand in place of a click on the link in the label.
    Q_EMIT restore->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("All Text style settings will be changed to Default"));
    EXPECT_FALSE(dlg.TextRestored());
    prompt.answers.push_back(Button::Ok);
    Q_EMIT restore->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(dlg.TextRestored());
    // After Ok the ignore set is the default one again, so the FontName mark cleared above is no
    // longer kept.
    EXPECT_EQ(dlg.TextIgnoreSet(), defaultTextIgnoreSet());
}

}  // namespace
}  // namespace qdx::test

namespace qdx::test {
namespace {

// A round trip: save the factory templates, cut the list down, load them back. Saving and loading
// both take their path from the queued file choices.
TEST_F(StylesLinksTest, TemplatesGoToAFileAndComeBack)
{
    open(writeStyled("a.qdx", {"One:Default"}));
    const QString saved = path(QStringLiteral("mine.ini"));
    prompt.saveFiles.push_back(FileChoice{saved, 0});
    trigger("ac_Styles_Save");
    ASSERT_EQ(prompt.saveRequests.size(), 1u);
    EXPECT_EQ(prompt.saveRequests[0].filters, QStringLiteral("setting files (*.ini)"));
    IniFile ini;
    ASSERT_TRUE(ini.load(saved));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("Custom_Styles")));

    // Cut to one template so that a successful load shows as a change from 1 to 5. Text and
    // paragraph lists are cut together because they are paired by index.
    options->TemplateSheet.textStyles.resize(1);
    options->TemplateSheet.paraStyles.resize(1);
    styles().SetCustomStyles();
    ASSERT_EQ(styles().TemplateList()->count(), 1);
    // A file that is not there asks nothing; Cancel keeps the templates.
    const size_t shown = prompt.messages.size();
    styles().LoadCustomStyles(path(QStringLiteral("missing.ini")));
    EXPECT_EQ(prompt.messages.size(), shown);
    prompt.openFiles.push_back(FileChoice{saved, 0});
    prompt.answers.push_back(Button::Cancel);
    trigger("ac_Styles_Load");
    EXPECT_EQ(shownTexts().last(), QStringLiteral("All styles will be replaced"));
    EXPECT_EQ(styles().TemplateList()->count(), 1);
    // The cancelled load used up its path and answer, so both are queued again.
    prompt.openFiles.push_back(FileChoice{saved, 0});
    prompt.answers.push_back(Button::Ok);
    trigger("ac_Styles_Load");
    EXPECT_EQ(styles().TemplateList()->count(), 5);
    // Compares the whole sheet, so a property lost on the way through the file fails even when
    // names and count are right.
    EXPECT_TRUE(options->TemplateSheet == StyleSheet::factoryTemplates());
}

TEST_F(StylesLinksTest, RestoreDefaultStylesNeedsTheDefaultSettingsFile)
{
    open(writeStyled("a.qdx", {"One:Default"}));
    options->TemplateSheet.textStyles.resize(2);
    options->TemplateSheet.paraStyles.resize(2);
    styles().SetCustomStyles();
    // No default settings file has been written yet, so the command must report that and keep the
    // two templates.
    trigger("ac_Styles_RestoreDefault");
    EXPECT_TRUE(shownTexts().last().endsWith(QStringLiteral("Quiddex Default Settings.ini\" not found")))
        << shownTexts().last().toStdString();
    EXPECT_EQ(styles().TemplateList()->count(), 2);

    IniFile defaults;
    defaults.writeSection(QStringLiteral("Custom_Styles"), StyleSheet::factoryTemplates().toIni());
    // The name is joined to the folder without a separator, so ProgramFolder has to end with one.
    ASSERT_TRUE(defaults.save(loc.ProgramFolder + QStringLiteral("Quiddex Default Settings.ini")));
    prompt.answers.push_back(Button::Ok);
    trigger("ac_Styles_RestoreDefault");
    EXPECT_EQ(styles().TemplateList()->count(), 5);
    EXPECT_EQ(styles().TemplateList()->item(4)->text(), QStringLiteral("Jump"));
}

}  // namespace
}  // namespace qdx::test

namespace qdx::test {
namespace {

TEST_F(StylesLinksTest, FormatMenuOpensTheStylePagesOfTheTaskPanel)
{
    open(writeStyled("menu.qdx", {"One:Body"}));
    const std::pair<const char*, const char*> commands[] = {{"ac_Format_Styles", "ts_Styles"},
                                                            {"ac_Format_Default", "ts_DefaultFormatting"}};
    for (const auto& [command, page] : commands) {
        SCOPED_TRACE(command);
        // Puts the panel on another page and hides it before each command, so every command has to
        // do both jobs itself: show the panel and switch the page. Otherwise the second could
        // profit from the first.
        window->Tasks().chooser()->setCurrentText(QStringLiteral("Getting Started"));
        window->TaskPanel()->hide();
        ASSERT_TRUE(action(command)->isEnabled());
        trigger(command);
        EXPECT_TRUE(window->TaskPanel()->isVisible());
        EXPECT_EQ(window->Tasks().pages()->currentWidget()->objectName(), page);
        // The chooser lists pages by window title, so it must agree with the page that is on top.
        EXPECT_EQ(window->Tasks().chooser()->currentText(), window->Tasks().pages()->currentWidget()->windowTitle());
    }
}

TEST_F(StylesLinksTest, TablesToolbarFollowsTheCaretWhenAsked)
{
    tCardFile f;
    TCard* c = f.Cards().AddNewCard(QStringLiteral("Grid"));
    RichDocument d;
    d.appendParagraph(QStringLiteral("above"), 0, 0);
    // Goes to the end first, so that the table follows "above" and does not split it.
    d.cursor().movePosition(QTextCursor::End);
    QTextTable* t = d.insertTable(1, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell"), d.charFormatFor(0));
    d.saveToCard(c->XMLtag());
    open(writeFile(f, QStringLiteral("t.qdx")));
    pane().ShowCard(card("Grid"));
    QToolBar* tables = window->Toolbar(QStringLiteral("tb_Tables"));
    ASSERT_NE(tables, nullptr);
    // Searched for, since the table adds positions of its own and a fixed number would depend on
    // its structure.
    const int inCell = rv()->document()->find(QStringLiteral("cell")).selectionStart();
    const struct {
        bool autoShow;
        int pos;
        bool visibleAfter;
    } steps[] = {
        {true, inCell, true},
        {true, 1, false},
        // Switched off: the toolbar stays as the user left it.
        {false, inCell, false},
    };
    // The steps build on each other. The second leaves the toolbar hidden, so the third, which
    // enters the table again with the option off, shows that the caret no longer brings it up.
    for (const auto& s : steps) {
        options->chb_AutoShowTablesToolbar__checked = s.autoShow;
        caretAt(s.pos);
        // isVisibleTo asks whether the toolbar would show if the window did, so the result does
        // not depend on the window itself being on screen.
        EXPECT_EQ(tables->isVisibleTo(window.get()), s.visibleAfter) << s.pos;
    }
}

}  // namespace
}  // namespace qdx::test
