/*
 * Checks how text is cut into words and what is then done with the wrong ones. SpellWords yields
 * spans of a string, MisspelledWords applies them with a checker to one text block, and
 * SpellCheckRun walks a whole document, stopping at one word at a time for a decision. The
 * fixture's dictionary holds just a few words, so the tests decide exactly which words count as
 * wrong.
 */
#include "richtext/RichDocument.h"
#include "spelling/SpellChecker.h"
#include "spelling/SpellText.h"
#include "support/SpellFixture.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qdx {
namespace {

// Turns the spans back into text, so a wrong start or length shows up as a wrong word.
QStringList Words(const QString& text)
{
    QStringList out;
    for (const SpellWord& w : SpellWords(text)) out << text.mid(w.start, w.length);
    return out;
}

TEST(SpellWords, ChecksWordsWholeAndLeavesAddressesAndNumbersOut)
{
    struct Case {
        QString text;
        QStringList words;
    };
    // Text is dropped by the whole token: "R2D2" and "abc_def" give nothing, not even their
    // letters, and "card:Shoping" goes although its second half is a misspelling. A hyphen merely
    // separates, so "x-ray" gives two words.
    const Case cases[] = {
        {"Hello, world!", {"Hello", "world"}},
        {"don't l’été café naïve", {"don't", "l’été", "café", "naïve"}},
        {QStringLiteral("cafe\u0301 ok"), {QStringLiteral("cafe\u0301"), "ok"}},  // a combining accent
        {"'quoted' rock'n'roll", {"quoted", "rock'n'roll"}},
        // an apostrophe joins only when a letter follows it
        {"James'. l'2 o''k", {"James", "l", "o", "k"}},
        {"see www.exampel.com/pagge and http://wrng.org/x?q=teh now", {"see", "and", "now"}},
        {"mail bob@exampel.com or bob@ too", {"mail", "or", "too"}},
        {"R2D2 2nd 100 3.14 abc_def x-ray", {"x", "ray"}},
        {"dial:555-0199 card:Shoping ok", {"ok"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text.toStdString();
}

class SpellTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::WriteDictionary(m_dir.path(), QStringLiteral("tiny"),
                              {"hello", "Hello", "world", "again", "see", "and", "the", "end"});
        checker.setFolders({m_dir.path()});
        checker.setCustomDictionaryFile(m_dir.filePath(QStringLiteral("Custom Dictionary.txt")));
        checker.AddDictionary(QStringLiteral("tiny"));
    }
    QTemporaryDir m_dir;
    SpellChecker checker;
};

TEST_F(SpellTextTest, LinkTextIsNotChecked)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("see teh "));
    QTextCharFormat link;
    link.setProperty(RichProp::Tag, QStringLiteral("card:teh"));
    c.insertText(QStringLiteral("teh"), link);
    // The explicit empty format ends the link; without it the cursor would go on inserting with
    // the link's property.
    c.insertText(QStringLiteral(" end"), QTextCharFormat());
    const QList<SpellWord> wrong = MisspelledWords(doc.begin(), checker);
    ASSERT_EQ(wrong.size(), 1);
    // "see " is 4 characters, so the first "teh" starts at 4 with length 3; the linked one at 8 is
    // missing from the list.
    EXPECT_EQ(wrong.first(), (SpellWord{4, 3}));
}

TEST_F(SpellTextTest, DialogWalkIgnoresAddsAndChanges)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Helo wrld, helo agian\nsee http://wrld.org and wrld, agian, Quiddex, the end"));
    SpellCheckRun run(doc, checker);

    ASSERT_TRUE(run.next());
    EXPECT_EQ(run.word(), QStringLiteral("Helo"));
    EXPECT_TRUE(run.suggestions().contains(QStringLiteral("Hello")));
    // Replaces this occurrence only. The lower-case "helo" later on is a different word and is
    // still shown.
    run.change(QStringLiteral("Hello"));

    ASSERT_TRUE(run.next());
    EXPECT_EQ(run.word(), QStringLiteral("wrld"));
    run.changeAll(QStringLiteral("world"));  // the later "wrld" follows; the address does not

    ASSERT_TRUE(run.next());
    EXPECT_EQ(run.word(), QStringLiteral("helo"));
    run.ignore();

    ASSERT_TRUE(run.next());
    EXPECT_EQ(run.word(), QStringLiteral("agian"));
    run.ignoreAll();  // the second "agian" is not shown again

    ASSERT_TRUE(run.next());
    EXPECT_EQ(run.word(), QStringLiteral("Quiddex"));
    run.add();
    // The remaining words are in the dictionary, so the walk ends in the second paragraph.
    EXPECT_FALSE(run.next());

    EXPECT_EQ(doc.toPlainText(),
              QStringLiteral("Hello world, helo agian\nsee http://wrld.org and world, agian, Quiddex, the end"));
    // One for "Helo" and two for "wrld", as changeAll counts each replacement.
    EXPECT_EQ(run.changes(), 3);
    // The ignored word is kept in the checker, not in the run, so it also passes outside the walk.
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("agian")));
    // Adding wrote the file without a separate save. The length is given because the literal
    // contains zero bytes: 9 units, 18 bytes.
    EXPECT_EQ(test::ReadAll(checker.customDictionaryFile()), QByteArray("Q\0u\0i\0d\0d\0e\0x\0\r\0\n\0", 18));
}

}  // namespace
}  // namespace qdx
