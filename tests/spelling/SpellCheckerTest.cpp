/*
 * Checks a SpellChecker against small Hunspell dictionaries written into a temporary folder, with
 * the system's folder searched after it. The tests follow a word through the active dictionaries,
 * the custom words and the ignored words, then follow the custom list out to its file and back in.
 * Merging foreign word lists comes next, and the last test runs InitRVSpell on a tOptions to cover
 * the start-up path. Each test gets its own folder and checker, so files and lists do not carry
 * over.
 */
#include "settings/tOptions.h"
#include "spelling/SpellChecker.h"
#include "support/SpellFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qdx {
namespace {

using test::WriteBytes;
using test::WriteDictionary;

class SpellCheckerTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests may rely on the folder
    // existing.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        WriteDictionary(folder(), QStringLiteral("tiny"), {"hello", "world", "café", "don't", "Quiddex"});
        // Stored in ISO8859-1 rather than UTF-8, so looking up "müde" passes only if the word is
        // converted to that dictionary's own encoding.
        WriteDictionary(folder(), QStringLiteral("de_latin1"), {"müde", "Straße"}, "ISO8859-1");
        checker.setFolders({folder(), QStringLiteral("/usr/share/hunspell")});
        checker.setCustomDictionaryFile(custom());
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("dictionaries")); }
    // SetUp only names this path; the file appears when a test saves the list or writes the bytes
    // itself.
    QString custom() const { return folder() + QStringLiteral("/Custom Dictionary.txt"); }
    // The raw code units in the machine's byte order, without a byte order mark. Two bytes per
    // unit: "word\r\n" gives 12.
    static QByteArray Utf16(const QString& s)
    {
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    }

    // Declared before the checker, so it is destroyed after it and the files outlast their user.
    QTemporaryDir m_dir;
    SpellChecker checker;
};

TEST_F(SpellCheckerTest, AcceptsWhatAnyActiveDictionaryAccepts)
{
    // An exact comparison: the test folder's names come first, then the system folder's, so the
    // machine has to offer en_US there and no further language.
    EXPECT_EQ(checker.availableLanguages(), (QStringList{"de_latin1", "tiny", "en_US"}));
    checker.AddDictionary(QStringLiteral("tiny"));
    checker.AddDictionary(QStringLiteral("de_latin1"));
    checker.AddDictionary(QStringLiteral("en_US"));
    checker.AddDictionary(QStringLiteral("xx_XX"));  // no such files: listed, accepts nothing
    // Active languages keep the order in which they were added, unlike the available ones above.
    EXPECT_EQ(checker.activeLanguages(), (QStringList{"tiny", "de_latin1", "en_US", "xx_XX"}));
    EXPECT_TRUE(checker.isLoaded(QStringLiteral("de_latin1")));
    EXPECT_FALSE(checker.isLoaded(QStringLiteral("xx_XX")));

    struct Case {
        QString word;
        bool correct;
    };
    const Case cases[] = {
        {"Quiddex", true},      // only the tiny dictionary has it
        {"café", true},         // accented, UTF-8 dictionary
        {"don't", true},        // apostrophe inside
        {"Straße", true},       // a Latin-1 dictionary gets Latin-1
        {"müde", true},         //
        {"mude", false},        //
        {"definitely", true},   // the system's en_US
        {"definately", false},  //
        {"Привет", false},      // no dictionary's encoding holds it
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(checker.isCorrect(c.word), c.correct) << c.word.toStdString();

    // Suggestions come back in the caller's encoding, from every dictionary.
    EXPECT_TRUE(checker.suggest(QStringLiteral("mude")).contains(QStringLiteral("müde")));
    EXPECT_TRUE(checker.suggest(QStringLiteral("definately")).contains(QStringLiteral("definitely")));
    EXPECT_TRUE(checker.suggest(QStringLiteral("Привет")).isEmpty());
}

TEST_F(SpellCheckerTest, WithoutDictionariesOnlyCustomAndIgnoredWordsPass)
{
    checker.addCustomWord(QStringLiteral("Zürich"));
    checker.ignoreAll(QStringLiteral("teh"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("Zürich")));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("teh")));
    // Asked before the dictionary is added on purpose: a remembered "wrong" for this word would
    // make the same question fail below.
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("hello")));
    // An answer given before a change is not kept after it.
    checker.AddDictionary(QStringLiteral("tiny"));
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("hello")));
    checker.clearIgnored();
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("teh")));
}

TEST_F(SpellCheckerTest, CustomDictionaryFileIsUtf16WithCrLfAndGoesWhenEmpty)
{
    checker.addCustomWord(QStringLiteral("naïve"));
    checker.addCustomWord(QStringLiteral("Zürich"));
    checker.addCustomWord(QStringLiteral("naïve"));  // once only
    ASSERT_TRUE(checker.saveCustomDictionary().ok());
    // No byte order mark, and a line end after the last word too: 7 + 8 code units, 30 bytes.
    EXPECT_EQ(test::ReadAll(custom()), Utf16(QStringLiteral("naïve\r\nZürich\r\n")));

    // A second checker shares nothing with the first but the file, so its words can only have come
    // from there.
    SpellChecker again;
    again.setCustomDictionaryFile(custom());
    again.loadCustomDictionary();
    EXPECT_EQ(again.customWords(), (QStringList{"naïve", "Zürich"}));

    again.removeCustomWord(QStringLiteral("naïve"));
    again.removeCustomWord(QStringLiteral("Zürich"));
    ASSERT_TRUE(again.saveCustomDictionary().ok());
    // Saving an empty list reports success and removes the file instead of leaving one of zero
    // length.
    EXPECT_FALSE(QFileInfo::exists(custom()));
}

TEST_F(SpellCheckerTest, UnreadableCustomDictionaries)
{
    checker.addCustomWord(QStringLiteral("kept"));
    checker.loadCustomDictionary();  // no file: the list stays
    EXPECT_EQ(checker.customWords(), QStringList{"kept"});

    // 12 bytes and one more make 13, which cannot be whole UTF-16 units. Unlike a missing file,
    // this one empties the list.
    WriteBytes(custom(), Utf16(QStringLiteral("word\r\n")) + 'x');  // odd length
    checker.loadCustomDictionary();
    EXPECT_TRUE(checker.customWords().isEmpty());
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("kept")));
}

TEST_F(SpellCheckerTest, MergesWordListsInTheEncodingTheyAreIn)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The last two cases carry no mark: the byte E9 before a line end is not valid UTF-8, while
    // the final list is. Some lists also end without a line break, and their last word must still
    // arrive.
    const Case cases[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + QStringLiteral("café\r\nZürich\n").toUtf8()},
        {"UTF-16LE", QByteArray("\xFF\xFE") + Utf16(QStringLiteral("café\r\nZürich"))},
        {"ANSI", QByteArray("caf\xE9\r\nZ\xFCrich\r\n")},
        {"UTF-8 without a mark", QStringLiteral("café\nZürich\n").toUtf8()},
    };
    for (const Case& c : cases) {
        SpellChecker fresh;
        fresh.setCustomDictionaryFile(custom());
        // The cases share one custom file; left over from the case before, it would satisfy the
        // existence check below whatever this merge did.
        QFile::remove(custom());
        const QString list = m_dir.filePath(QStringLiteral("list.txt"));
        WriteBytes(list, c.bytes);
        EXPECT_TRUE(fresh.MergeCustomDictionaries(list)) << c.name;
        EXPECT_EQ(fresh.customWords(), (QStringList{"café", "Zürich"})) << c.name;
        EXPECT_TRUE(QFileInfo::exists(custom())) << c.name;  // saved at once
    }
    SpellChecker fresh;
    EXPECT_FALSE(fresh.MergeCustomDictionaries(m_dir.filePath(QStringLiteral("missing.txt"))));
}

TEST_F(SpellCheckerTest, PreparingMergesTheOldWordListOnceAndKeepsTheCurrentOne)
{
    tLocations loc;
    loc.AppDataFolder = m_dir.filePath(QStringLiteral("config"));
    loc.DataHomeFolder = m_dir.filePath(QStringLiteral("data"));
    loc.CommonAppDataFolder = m_dir.filePath(QStringLiteral("common"));
    // The fixture's folder stands in for the system's, which is how "tiny" is found without being
    // in the user's folder.
    loc.SystemDictionaryFolders = {folder()};
    tOptions options(loc);
    const QString userFolder = options.GetDictionariesFolder(true);
    // The current list is UTF-16 and the old one below plain bytes, so the two files need
    // different reading.
    WriteBytes(userFolder + QStringLiteral("/Custom Dictionary.txt"), Utf16(QStringLiteral("mine\r\n")));
    WriteBytes(userFolder + QStringLiteral("/customdic.txt"), "older\r\n");
    options.RunOnce_AppendOldCustomDictionary = true;
    options.Dictionaries = {QStringLiteral("tiny")};  // found in the system folder

    SpellChecker c;
    InitRVSpell(c, options);
    // The current words come first and the merged ones follow.
    EXPECT_EQ(c.customWords(), (QStringList{"mine", "older"}));
    EXPECT_FALSE(options.RunOnce_AppendOldCustomDictionary);
    EXPECT_EQ(c.activeLanguages(), QStringList{"tiny"});
    EXPECT_TRUE(c.isCorrect(QStringLiteral("hello")));

    // Later starts leave the old list alone, also when the user dropped one of its words.
    c.removeCustomWord(QStringLiteral("older"));
    ASSERT_TRUE(c.saveCustomDictionary().ok());
    SpellChecker later;
    // The same options are passed again, now with the flag cleared; a second merge would bring
    // "older" back.
    InitRVSpell(later, options);
    EXPECT_EQ(later.customWords(), QStringList{"mine"});
}

}  // namespace
}  // namespace qdx
