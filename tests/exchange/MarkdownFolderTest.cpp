/*
 * Checks the exchange of cards with a folder of Markdown notes, from the small pieces up to the
 * full round trip. The first tests take front matter and file names alone, without touching the
 * disk. The fixture tests then build cards from HTML in file, write them to out() and compare the
 * notes as text, or read a folder into a card file and look at titles, links, groups and stamps.
 * The round trips do both, reading into a second card file and pairing the cards by UID, since
 * titles may repeat.
 */
#include "core/CardModel.h"
#include "core/Helpers.h"
#include "exchange/Export.h"
#include "exchange/MarkdownFolder.h"
#include "exchange/MarkdownNote.h"
#include "richtext/BodyText.h"
#include "richtext/Hyperlinks.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

const QString kVault = QStringLiteral(QDX_TEST_DATA_DIR "/exchange/markdown-vault");

// A file that cannot be opened gives an empty string, so a missing note shows up as a failed
// comparison with the expected text.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The assertion needs a function returning void, and on failure it leaves this helper only: the
// calling test records the failure and runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TCard* cardTitled(const tCardFile& file, const QString& title) { return file.Cards().GetCardbyTitle(title); }

QString textOf(const TCard* card) { return cardPlainText(card->XMLtag(), QStringLiteral("\n")); }

// Targets come in the order LinksOf gives them and repeats are kept, so two links to one card
// count as two entries.
QStringList linksOf(const TCard* card)
{
    RichDocument d;
    d.loadFromCard(card->XMLtag());
    QStringList out;
    for (const BodyLink& l : LinksOf(d)) out << l.target;
    return out;
}

QStringList groupsOf(const tCardFile& file, const TCard* card)
{
    QStringList out;
    for (int i = 0; i < file.Groups().Count(); ++i)
        if (file.Groups().GetGroup(i)->ContainsCard(card)) out << file.Groups().GetGroup(i)->Title();
    out.sort();  // the order of the file's groups is not the folder's
    return out;
}

// ---------------------------------------------------------------- front matter

TEST(FrontMatter, TakesTheCommonFormsAndPassesOverTheRest)
{
    const MarkdownNote n =
        SplitFrontMatter(QStringLiteral("---\n"
                                        "title: \"A \\\"quoted\\\" \\\\ title\\u00e9\"\n"
                                        "single: 'it''s'\n"
                                        "plain: some words # a comment\n"
                                        "url: https://example.org:8080/a\n"
                                        "flow: [a, \"b, c\", 'd']\n"
                                        "block:\n"
                                        "  - one\n"
                                        "  - \"two\"\n"
                                        "nested:\n"
                                        "  inner: x\n"
                                        "text: |\n"
                                        "  folded\n"
                                        "[not a key: x\n"
                                        "Empty:\n"
                                        "---\n"
                                        "body\n"));
    ASSERT_TRUE(n.front.present);
    EXPECT_EQ(n.front.value("title"), QStringLiteral("A \"quoted\" \\ title\u00e9"));
    EXPECT_EQ(n.front.value("single"), QStringLiteral("it's"));
    EXPECT_EQ(n.front.value("plain"), QStringLiteral("some words"));
    EXPECT_EQ(n.front.value("url"), QStringLiteral("https://example.org:8080/a"));
    // The comma inside the quotes belongs to the item: splitting at each comma would give four
    // items where three are expected.
    EXPECT_EQ(n.front.list("flow"), (QStringList{"a", "b, c", "d"}));
    EXPECT_TRUE(n.front.isList("flow"));
    EXPECT_EQ(n.front.list("block"), (QStringList{"one", "two"}));
    EXPECT_TRUE(n.front.isList("block"));
    // Keys below a nested one are not lifted to the top level, and a key with a block of text is
    // left out altogether. Neither may spoil the keys that follow or the end of the block.
    EXPECT_FALSE(n.front.values.contains("inner"));
    EXPECT_FALSE(n.front.values.contains("text"));
    // Written as Empty in the note but asked for in lower case. Qt treats a null and an empty
    // string as equal, so this does not tell the two apart.
    EXPECT_EQ(n.front.value("empty"), QString());
    EXPECT_EQ(n.text, QStringLiteral("body\n"));
}

TEST(FrontMatter, ABlockThatIsNotOneLeavesTheWholeText)
{
    // In turn: an opening rule without a closing one, a first line with more than the rule on it,
    // a block that starts after other text, and nothing at all. The text must come back whole,
    // dashes included.
    for (const QString& text :
         {QStringLiteral("---\ntitle: x\nnever closed\n"), QStringLiteral("--- not a rule\n---\n"),
          QStringLiteral("text\n---\ntitle: x\n---\n"), QString()}) {
        const MarkdownNote n = SplitFrontMatter(text);
        EXPECT_FALSE(n.front.present) << text.toStdString();
        EXPECT_EQ(n.text, text);
    }
}

TEST(FrontMatter, QuotedValuesComeBackAsWritten)
{
    // The values hold what would end or change a quoted value if written raw: quotes, backslashes,
    // line ends, the line separator U+2028 and control characters. A raw line end, for one, would
    // split the single k line in two.
    for (const QString& v : {QStringLiteral("plain"), QStringLiteral("a \"b\" \\ c: d # e"),
                             QStringLiteral("tab\tline\nend\u2028"), QStringLiteral("\x01\x7f"), QString()}) {
        const MarkdownNote n = SplitFrontMatter(QStringLiteral("---\nk: %1\n---\n").arg(YamlQuoted(v)));
        EXPECT_EQ(n.front.value("k"), v) << YamlQuoted(v).toStdString();
    }
}

// ---------------------------------------------------------------- file names

TEST(MarkdownFileName, SafeAndUniqueNames)
{
    // Each call adds the name it returns, so the order of the cases matters: the empty title takes
    // "Untitled.md", and "...", of which nothing is left once its dots are stripped, has to become
    // "Untitled 2.md".
    QSet<QString> taken;
    // The last two are device names on Windows, reserved there even with an extension: "con.md"
    // would still mean the device, hence the underscore before ".md".
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {"Shopping list", "Shopping list.md"},
        {"shopping LIST", "shopping LIST 2.md"},  // the same file where letter case does not count
        {"a/b\\c:d*e?f\"g<h>i|j#k^l[m]n", "a-b-c-d-e-f-g-h-i-j-k-l-m-n.md"},
        {"  spaced \t out  ", "spaced out.md"},
        {"..hidden.", "hidden.md"},
        {"", "Untitled.md"},
        {"...", "Untitled 2.md"},
        {"con", "con_.md"},
        {"LPT1.txt", "LPT1.txt_.md"},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkdownFileName(c.title, taken), c.name) << c.title.toStdString();

    // Long titles stop short of the file systems' 255 bytes, never inside a character.
    const QString name = MarkdownFileName(QString(300, QChar(0x65E5)), taken);
    // This character takes three bytes in UTF-8, so the title alone is 900 bytes. Beside the three
    // bytes of ".md" there is room for 252, that is 84 characters.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(".md"));
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    // Each emoji is two QChars and four bytes in UTF-8, so a cut counted in QChars could leave
    // half a pair. Whole ones fit 63 times into the 252 bytes before ".md".
    const QString emoji = MarkdownFileName(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100), taken);
    EXPECT_FALSE(emoji.contains(QChar::ReplacementCharacter));
    EXPECT_EQ((emoji.toUtf8().size() - 3) % 4, 0);  // whole four-byte characters before ".md"
}

// ---------------------------------------------------------------- writing

class MarkdownFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    tCardFile file;

    // The fixture only names this path and does not create it: the writer has to make the folder
    // itself, and one test puts a file there instead.
    QString out() const { return dir.filePath("out"); }

    // The HTML is parsed into a RichDocument and saved into the card's XML, the same node that
    // textOf and linksOf read. The card is returned so that a test can set further fields on it.
    TCard* addHtml(const QString& title, const QString& html)
    {
        TCard* c = file.Cards().AddNewCard(title);
        RichDocument d;
        d.setStyleSheet(StyleSheet::factoryTemplates());
        d.loadHtml(html);
        d.saveToCard(c->XMLtag());
        return c;
    }
    QList<TCard*> all() const
    {
        QList<TCard*> cards;
        for (int i = 0; i < file.Cards().CardsCount(); ++i) cards << file.Cards().GetCard(i);
        return cards;
    }
};

TEST_F(MarkdownFolderTest, WritesAFilePerCardWithItsFieldsAndBody)
{
    TCard* shop = addHtml("Shopping: week 1",
                          "<h1>Food</h1><p><b>bold</b>, <i>slanted</i>, <s>struck</s>, "
                          "<a href=\"card:Recipes &amp; more\">recipes</a>, <a href=\"card:Nowhere\">gone</a>, "
                          "<a href=\"https://example.org/\">web</a></p>"
                          "<ol><li>one</li><li>two</li></ol><p>1. not a list</p>"
                          "<table><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr></table>");
    // Card stamps carry no zone, but the note gives an offset: +02:00 for the July stamp and
    // +01:00 for the December one. The expected text therefore needs a time zone with these
    // offsets.
    shop->setCreatedAt("2024.07.01 09:08:07:006");
    shop->setModifiedAt("2024.12.24 18:00:00:000");
    shop->setPhoneNr("+49 30 1234");
    shop->setIconID(7);
    shop->setLocked(true);
    // This card comes after the one that links to it, so the writer must know the file names of
    // later cards before it writes an earlier body. "Nowhere" has no card, and its link stays a
    // card: link.
    addHtml("Recipes & more", "<p>soup</p>");
    file.Groups().AddNewGroup("Home")->AddCard(shop);
    file.Groups().AddNewGroup("Errands \"now\"")->AddCard(shop);

    const MdFolderResult r = WriteMarkdownFolder(all(), &file, out());
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(r.cards, 2);
    EXPECT_EQ(QDir(out()).entryList(QDir::Files, QDir::Name),
              (QStringList{"Recipes & more.md", "Shopping- week 1.md"}));
    const QString md = readText(QDir(out()).filePath("Shopping- week 1.md"));
    // QString::arg fills the lowest numbered marker, so %1 takes the UID while %20 and %26 in the
    // link stay as they are; a second arg() would overwrite %20. Comparing the whole note also
    // pins the order of the fields and the blank lines. The conversion to std::string lets a
    // failure print readable text.
    EXPECT_EQ(md.toStdString(), QStringLiteral("---\n"
                                               "uid: \"%1\"\n"
                                               "title: \"Shopping: week 1\"\n"
                                               "created: 2024-07-01T09:08:07.006+02:00\n"
                                               "modified: 2024-12-24T18:00:00.000+01:00\n"
                                               "phone: \"+49 30 1234\"\n"
                                               "icon: 7\n"
                                               "locked: true\n"
                                               "groups: [\"Home\", \"Errands \\\"now\\\"\"]\n"
                                               "---\n"
                                               "\n"
                                               "# Food\n"
                                               "\n"
                                               "**bold**, *slanted*, ~~struck~~, [recipes](<Recipes%20%26%20more.md>), "
                                               "[gone](<card:Nowhere>), [web](<https://example.org/>)\n"
                                               "\n"
                                               "1. one\n"
                                               "2. two\n"
                                               "\n"
                                               "1\\. not a list\n"
                                               "\n"
                                               "| a | b |\n| --- | --- |\n| 1 | 2 |\n")
                                    .arg(shop->UID())
                                    .toStdString());
}

TEST_F(MarkdownFolderTest, EmphasisNextToEmphasisOrPunctuationComesBackAsText)
{
    // Markdown decides by the neighbouring characters whether a star opens or closes emphasis. In
    // a**"quoted"**b the first pair stands between a letter and punctuation, so it cannot open and
    // would stay visible as stars. The other bodies put runs side by side, hold stars meant as
    // text, or do the same inside table cells.
    const char* bodies[] = {
        "<p>idea<i>slanted</i><b>bold</b>next</p>",
        "<p>garden<b>bold</b><b><i>and more</i></b>after</p>",
        "<p>a<b>\"quoted\"</b>b and <i>end.</i>next</p>",
        "<p>2*3 <b>*starred*</b> <s>gone</s><b>bold</b></p>",
        "<table><tr><td>x<b>in</b><i>cell</i>y</td><td><b>(b)</b></td></tr></table>",
    };
    // The first eight characters serve as the title, such as "<p>idea<", which is enough to tell
    // the five cards apart.
    for (const char* html : bodies) addHtml(QString::fromUtf8(html).left(8), QString::fromUtf8(html));
    ASSERT_TRUE(WriteMarkdownFolder(all(), &file, out()));
    tCardFile back;
    ASSERT_TRUE(ReadMarkdownFolder(back, out()));
    for (const TCard* c : all()) {
        const TCard* b = back.Cards().GetCardbyUID(c->UID());
        ASSERT_TRUE(b);
        // Only the text is compared, with white space evened out: a marker that was not understood
        // shows up as extra stars, but lost emphasis would pass.
        EXPECT_EQ(textOf(b).simplified().toStdString(), textOf(c).simplified().toStdString());
    }
}

TEST_F(MarkdownFolderTest, PicturesGoIntoAttachments)
{
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    TCard* c = file.Cards().AddNewCard("With picture");
    RichDocument d;
    d.setStyleSheet(StyleSheet::factoryTemplates());
    // The buffer writes straight into png, and the inner block closes it before the bytes are
    // used.
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        red.save(&b, "PNG");
    }
    d.insertPicture({png, "png", 0, 0});
    d.saveToCard(c->XMLtag());

    ASSERT_TRUE(WriteMarkdownFolder(all(), &file, out()));
    const QString md = readText(QDir(out()).filePath("With picture.md"));
    // The link is percent-encoded while the file on disk keeps its space, so the two names differ
    // on purpose.
    EXPECT_TRUE(md.contains("![](attachments/With%20picture-1.png)")) << md.toStdString();
    QFile pic(QDir(out()).filePath("attachments/With picture-1.png"));
    ASSERT_TRUE(pic.open(QIODevice::ReadOnly));
    // Equal bytes mean that the picture was copied into the folder and not encoded anew.
    EXPECT_EQ(pic.readAll(), png);
}

TEST_F(MarkdownFolderTest, AFileWhereTheFolderShouldBeIsRefused)
{
    addHtml("A", "<p>a</p>");
    writeFile(out(), "keep");
    const MdFolderResult r = WriteMarkdownFolder(all(), &file, out());
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(readText(out()), "keep");
}

TEST_F(MarkdownFolderTest, CancelKeepsTheFilesWrittenWhole)
{
    for (const char* t : {"one", "two", "three"}) addHtml(t, "<p>text</p>");
    // The callback lets the writing go on while done is below 2. At 2 it returns false, so "three"
    // is never written and the count stays at two.
    const MdFolderResult r = WriteMarkdownFolder(all(), &file, out(), false, [](int done, int) { return done < 2; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.cards, 2);
    // Hidden files are listed too, so that a leftover whose name starts with a dot would be
    // noticed.
    EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"one.md", "two.md"}));
    EXPECT_TRUE(readText(QDir(out()).filePath("two.md")).endsWith("\ntext\n"));
}

// ---------------------------------------------------------------- reading

TEST_F(MarkdownFolderTest, ReadsAFolderOfAnotherNoteProgram)
{
    const MdFolderResult r = ReadMarkdownFolder(file, kVault);
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(r.cards, 5);  // the hidden folder's note and the text file are not notes
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();

    const TCard* welcome = cardTitled(file, "Welcome");
    const TCard* second = cardTitled(file, "Second: the \"quoted\" one");
    const TCard* third = cardTitled(file, "Third");
    // The assertion has to stop the test here, because the pointers are dereferenced further down.
    ASSERT_TRUE(welcome && second && third);
    ASSERT_TRUE(cardTitled(file, QString::fromUtf8("Ünïcödé 日本")));
    EXPECT_TRUE(
        textOf(cardTitled(file, QString::fromUtf8("Ünïcödé 日本"))).contains(QString::fromUtf8("日本語のノート")));
    // A rule that never closes is text.
    ASSERT_TRUE(cardTitled(file, "Unclosed"));
    EXPECT_TRUE(textOf(cardTitled(file, "Unclosed")).contains("title: never closed"));

    // Wiki links by file name, relative links by path, a missing note still a card link.
    EXPECT_EQ(linksOf(welcome), (QStringList{"card:Second: the \"quoted\" one", "card:Second: the \"quoted\" one",
                                             "card:Third", "card:Missing note", "https://example.org/x.png"}));
    EXPECT_EQ(linksOf(second), (QStringList{"card:Welcome", "card:Welcome"}));
    EXPECT_EQ(linksOf(third), QStringList{"card:Welcome"});

    // Tags of either kind are groups; code, numbers and words ending in '#' are no tags.
    EXPECT_EQ(groupsOf(file, welcome), (QStringList{"inbox", "project/alpha"}));
    EXPECT_EQ(groupsOf(file, second), (QStringList{"alpha", "beta gamma"}));
    EXPECT_EQ(groupsOf(file, third), (QStringList{"delta", "epsilon"}));

    // Stamps in the forms note programs write, fields of ours where they are given.
    EXPECT_EQ(second->CreatedAt(), "2024.01.02 00:00:00:000");
    EXPECT_EQ(second->ModifiedAt(), "2024.02.03 04:05:06:000");
    EXPECT_EQ(third->CreatedAt(), "2024.03.04 10:20:00:000");
    EXPECT_EQ(third->PhoneNr(), "555 0100");
    EXPECT_TRUE(third->Locked());
    EXPECT_FALSE(welcome->Locked());
    EXPECT_TRUE(ParseStamp(welcome->ModifiedAt()).isValid());

    const QString text = textOf(welcome);
    for (const char* piece : {"Welcome", "the second one", "#notatag either", "\u2611 done", "\u2610 open", "far away"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
    // A picture by its path beside the note, one embedded by its name alone; none from the web.
    for (const TCard* c : {welcome, second}) {
        RichDocument body;
        body.loadFromCard(c->XMLtag());
        int pictures = 0;
        // The comparison adds 1 for a picture and 0 for any other item.
        for (const RichItem& item : body.items()) pictures += item.kind == ItemKind::Picture;
        EXPECT_EQ(pictures, 1) << c->Title().toStdString();
    }
}

TEST_F(MarkdownFolderTest, RefusedAndOddNotesAreNamedAndLoseNoText)
{
    QTemporaryDir vault;
    // One byte above the limit, so this is the smallest file that must be refused.
    writeFile(vault.filePath("big.md"), QByteArray(kMaxMarkdownFileBytes + 1, 'a'));
    QByteArray deep = QByteArray(">", 1).repeated(400) + " deep quote\n";
    writeFile(vault.filePath("deep.md"), deep);
    // The length is given because the first byte is zero, where a C string would end. The nine
    // bytes are the eight written out and the literal's own closing zero.
    writeFile(vault.filePath("binary.md"), QByteArray("\0\xff\xfe---\n\0", 9));
    writeFile(vault.filePath("ok.md"), "fine");

    const MdFolderResult r = ReadMarkdownFolder(file, vault.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r.total, 4);
    // Of the four notes big.md gives no card. deep.md gives both a card and a problem, since its
    // text is kept although the nesting is reported, and binary.md is taken without a problem.
    // That makes three cards and two problems, and the result as a whole still counts as a
    // success.
    EXPECT_EQ(r.cards, 3);
    ASSERT_EQ(r.problems.size(), 2) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems[0].startsWith("big.md: larger than 16 MB")) << r.problems[0].toStdString();
    EXPECT_TRUE(r.problems[1].startsWith("deep.md: ")) << r.problems[1].toStdString();
    EXPECT_TRUE(textOf(cardTitled(file, "deep")).contains("deep quote"));
    EXPECT_FALSE(cardTitled(file, "big"));
}

TEST_F(MarkdownFolderTest, NoFolderOrCancelledReadingAddsNothingToMerge)
{
    EXPECT_FALSE(ReadMarkdownFolder(file, dir.filePath("missing")));
    EXPECT_FALSE(IsMarkdownFolder(dir.filePath("missing")));
    // The directory exists but is still empty at this point: being a folder is not enough, it has
    // to hold notes.
    EXPECT_FALSE(IsMarkdownFolder(dir.path()));
    EXPECT_TRUE(IsMarkdownFolder(kVault));

    int calls = 0;
    // The first two calls return true and the third false, which stops the reading before the five
    // notes of the vault are through.
    const MdFolderResult r = ReadMarkdownFolder(file, kVault, [&](int, int) { return ++calls < 3; });
    EXPECT_TRUE(r.cancelled);
}

// ---------------------------------------------------------------- both ways

TEST_F(MarkdownFolderTest, RoundTripKeepsTitlesStampsGroupsLinksAndText)
{
    ASSERT_TRUE(file.LoadFromFile(QStringLiteral(QDX_SAMPLE)));
    ASSERT_GT(file.Cards().CardsCount(), 3);
    // What the sample lacks: links between cards, two cards of one title, fields of every kind.
    TCard* a = addHtml("Links / here", "<p>See <a href=\"card:Twin\">the twin</a> and <b>more</b>.</p>");
    TCard* twin1 = addHtml("Twin", "<p>first</p>");
    // The second card of this title gets a file name with a number, so its title can only come
    // back from the front matter, not from the name of the file.
    addHtml("Twin", "<p>second</p>");
    a->setPhoneNr("030 555");
    a->setIconID(2);
    twin1->setLocked(true);
    file.Groups().AddNewGroup("Linked")->AddCard(a);
    file.Groups().GetGroupbyTitle("Linked")->AddCard(twin1);

    ASSERT_TRUE(WriteMarkdownFolder(all(), &file, out()));
    tCardFile back;
    const MdFolderResult r = ReadMarkdownFolder(back, out());
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    ASSERT_EQ(back.Cards().CardsCount(), file.Cards().CardsCount());

    // Cards are paired by UID, as a search by title could not tell the twins apart.
    for (const TCard* c : all()) {
        const TCard* b = back.Cards().GetCardbyUID(c->UID());
        ASSERT_TRUE(b) << c->Title().toStdString();
        EXPECT_EQ(b->Title(), c->Title());
        EXPECT_EQ(b->CreatedAt(), c->CreatedAt()) << c->Title().toStdString();
        EXPECT_EQ(b->ModifiedAt(), c->ModifiedAt()) << c->Title().toStdString();
        EXPECT_EQ(b->PhoneNr(), c->PhoneNr());
        EXPECT_EQ(b->IconID(), c->IconID());
        EXPECT_EQ(b->Locked(), c->Locked());
        EXPECT_EQ(groupsOf(back, b), groupsOf(file, c)) << c->Title().toStdString();
        EXPECT_EQ(linksOf(b), linksOf(c)) << c->Title().toStdString();
        // Words as written; line breaks and list marks are the layout's.
        const auto words = [](const TCard* card) {
            return textOf(card).simplified().remove(QChar(0x2022)).simplified();
        };
        EXPECT_EQ(words(b).toStdString(), words(c).toStdString()) << c->Title().toStdString();
    }
}

}  // namespace
