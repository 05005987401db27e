/*
 * Exercises the INI reader and writer on bytes in memory and on real files. Text goes in through
 * loadFromBytes() or load(), is queried or changed by section and key, and comes out through
 * toBytes() or save(). Much of the checking compares exact bytes, because lines the program does
 * not know, their order and the encoding have to survive a rewrite. The last test feeds random
 * bytes and requires that a file once written is reproduced exactly when read and written again.
 */
#include "settings/IniFile.h"

#include "core/AnsiCodePage.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

IniFile FromText(const char* text)
{
    IniFile ini;
    // The QByteArray is made from a C string and ends at the first zero byte, so input with
    // embedded zeros has to go to loadFromBytes() directly.
    ini.loadFromBytes(QByteArray(text));
    return ini;
}

}  // namespace

TEST(IniInteger, ParsesDecimalHexAndRejectsTheRest)
{
    struct Case {
        const char* text;
        std::optional<qint32> expected;
    };
    // Decimal numbers must fit a signed 32-bit integer. Hexadecimal ones, after $ or 0x, may use
    // all 32 bits and wrap to negative: $FFFFFFFF is -1 and 0xFF000018 is -16777192, while the 33
    // bits of $100000000 are refused. Spaces around a number are ignored, but any other leftover
    // character rejects the whole text.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"  12 ", 12},
        {"2147483647", 2147483647},
        {"-2147483648", qint32(-2147483647 - 1)},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FF", 255},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"0xFF000018", -16777192},
        {"0x1FFFFFFF", 536870911},
        {"-$10", -16},
        {"$100000000", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"0x1G", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit is no digit here
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(IniFile, LooksUpSectionsAndKeysIgnoringCase)
{
    IniFile ini = FromText("[Window]\r\nf_Main__Left=12\r\n[general]\r\nName=x\r\n");
    EXPECT_EQ(ini.readInteger("WINDOW", "F_MAIN__LEFT", -1), 12);
    EXPECT_EQ(ini.readString("General", "name", "?"), "x");
    EXPECT_TRUE(ini.sectionExists("GENERAL"));

    // Writing under another spelling changes the existing entry in place.
    ini.writeInteger("window", "F_Main__LEFT", 30);
    // The entry keeps its place and its first spelling, and only the value changes. Writing also
    // puts a blank line between the two sections, which the input did not have.
    EXPECT_EQ(ini.toBytes(), QByteArray("[Window]\r\nf_Main__Left=30\r\n\r\n[general]\r\nName=x\r\n"));
}

TEST(IniFile, KeepsEverythingItDoesNotWrite)
{
    const QByteArray original =
        "; written by hand\r\n"
        "[Window]\r\n"
        "f_Main__Left=10\r\n"
        "SomethingElse=keep me\r\n"
        "; a comment inside\r\n"
        "not a key line\r\n"
        "\r\n"
        "[tb_Standard]\r\n"
        "Layout=0xABCDEF\r\n"
        "\r\n"
        "[Unknown]\r\n"
        "a=1\r\n";
    IniFile ini;
    ini.loadFromBytes(original);
    // One call for each case: an existing key, a new key in an existing section, and a new
    // section.
    ini.writeInteger("Window", "f_Main__Left", 11);
    ini.writeInteger("Window", "f_Main__Top", 12);
    ini.writeBool("New", "k", true);

    QByteArray expected = original;
    expected.replace("f_Main__Left=10\r\n", "f_Main__Left=11\r\n");
    // A new key goes after the last line with content, before the blank line that separates the
    // sections.
    expected.replace("not a key line\r\n", "not a key line\r\nf_Main__Top=12\r\n");
    expected.append("\r\n[New]\r\nk=1\r\n");
    EXPECT_EQ(ini.toBytes(), expected);
}

TEST(IniFile, ValueIsTheRestOfTheLineAfterTheFirstEquals)
{
    // Spaces around the key are dropped, but those in the value are kept: "  key  =a=b " gives the
    // key "key" and the value "a=b " with its trailing space. The last line has no line end and
    // must still be read.
    IniFile ini = FromText("[S]\n  key  =a=b \n empty=\nspaced= lead\n=novalue\n[ Spaced ]\nk=v");
    EXPECT_EQ(ini.readString("S", "key", "?"), "a=b ");
    // The default "?" tells an empty value from a missing one.
    EXPECT_EQ(ini.readString("S", "empty", "?"), "");
    EXPECT_EQ(ini.readString("S", "spaced", "?"), " lead");
    // A line that starts with the equals sign has no name and is not listed as a key.
    EXPECT_EQ(ini.keys("S"), QStringList({"key", "empty", "spaced"}));
    EXPECT_EQ(ini.readString("Spaced", "k", "?"), "v");
    EXPECT_TRUE(ini.valueExists("S", "empty"));
    EXPECT_FALSE(ini.valueExists("S", "missing"));
}

TEST(IniFile, ReadsAnyLineEnding)
{
    // Covers a lone line feed, a lone carriage return and the pair, both with and without an
    // ending after the last line.
    for (const char* text : {"[A]\nx=1\n[B]\ny=2", "[A]\rx=1\r[B]\ry=2\r", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"}) {
        IniFile ini = FromText(text);
        EXPECT_EQ(ini.readInteger("A", "x", 0), 1) << text;
        EXPECT_EQ(ini.readInteger("B", "y", 0), 2) << text;
    }
}

TEST(IniFile, RepeatedSectionsJoinAndTheFirstKeyWins)
{
    IniFile ini = FromText("[A]\nx=1\n[B]\nz=0\n[a]\nx=2\ny=3\n");
    // The joined section is listed once, under the spelling that came first.
    EXPECT_EQ(ini.sections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.readInteger("A", "x", 0), 1);
    EXPECT_EQ(ini.readInteger("A", "y", 0), 3);
    // If only x=1 were removed, the x=2 from the second [a] would become visible and the key would
    // still seem to exist.
    ini.deleteKey("A", "X");  // deletes every entry of that name
    EXPECT_FALSE(ini.valueExists("A", "x"));
}

TEST(IniFile, SectionNamesMatchAsLetterCaseComparesThem)
{
    const QString kelvin = QString(QChar(0x212A)) + "elvin";  // KELVIN SIGN folds to k
    // These letters lie above U+FFFF and take two UTF-16 units each, so folding one unit at a time
    // would not match them.
    const QString deseretUpper = QString::fromUcs4(U"\U00010400x");
    const QString deseretLower = QString::fromUcs4(U"\U00010428X");
    // Lone surrogates are not valid characters, but a name may contain them. Two different ones
    // must not be taken for the same section.
    const QString lone1 = QString(QChar(0xD800)) + "a";
    const QString lone2 = QString(QChar(0xD801)) + "a";
    const struct {
        QString written, asked;
    } cases[] = {
        {"Kelvin", kelvin},
        {QString::fromUtf8("\xCF\x83\xCE\xB1\xCF\x82"), QString::fromUtf8("\xCE\xA3\xCE\x91\xCE\xA3")},  // σας, ΣΑΣ
        {deseretUpper, deseretLower},
        {QString::fromUtf8("Stra\xC3\x9F"
                           "e"),
         "STRASSE"},
        {lone1, lone2},
        {lone1, lone1.toUpper()},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.writeString(c.written, "k", "v"));
        // Qt's own comparison decides what counts as equal, so section lookup must agree with it.
        // The final sigma matches the capital one, but ß does not match SS, because the comparison
        // does not expand one letter into two.
        const bool same = c.written.compare(c.asked, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(ini.sectionExists(c.asked), same) << c.asked.toStdString();
        // Writing under the other spelling goes to the same section exactly when it is one.
        ini.writeString(c.asked, "k", "w");
        EXPECT_EQ(ini.sections().size(), same ? 1 : 2) << c.asked.toStdString();
        // If both spellings mean one section, the second write replaced "v" with "w". Otherwise
        // the first section still holds "v".
        EXPECT_EQ(ini.readString(c.written, "k", "?"), same ? "w" : "v") << c.asked.toStdString();
    }
}

TEST(IniFile, ManySectionsReadFindAndEraseLikeAFew)
{
    // Each section is found without looking at the others: a file of 200,000 reads in one pass.
    constexpr int kSections = 200000;
    QByteArray text = "top=1\r\n";
    for (int i = 0; i < kSections; ++i)
        text += "[Section " + QByteArray::number(i) + "]\r\nKey=" + QByteArray::number(i) + "\r\n";
    // Differs from "Section 7" only in case and comes last, so it must join the earlier section
    // and leave the count at 200,000.
    text += "[SECTION 7]\r\nLater=yes\r\n";
    IniFile ini;
    ini.loadFromBytes(text);
    const QStringList sections = ini.sections();
    ASSERT_EQ(sections.size(), kSections);
    EXPECT_EQ(sections.first(), "Section 0");
    EXPECT_EQ(sections.last(), "Section 199999");
    EXPECT_EQ(ini.readInteger("section 123456", "key", -1), 123456);
    EXPECT_EQ(ini.readString("Section 7", "Later", "?"), "yes");  // a repeated name joins the first
    // The entry before the first header belongs to no section and stays at the top, with no blank
    // line added after it.
    EXPECT_TRUE(ini.toBytes().startsWith("top=1\r\n[Section 0]\r\nKey=0\r\n"));

    // Erasing moves the later sections up; every one is still found where it now is.
    ini.eraseSection("SECTION 10");
    EXPECT_FALSE(ini.sectionExists("Section 10"));
    EXPECT_EQ(ini.readInteger("Section 11", "Key", -1), 11);
    EXPECT_EQ(ini.readInteger("Section 199999", "Key", -1), 199999);
    // Writing to the erased name creates the section anew at the end, not in its old place. That
    // brings the count back to 200,000, and "New" below adds one.
    ini.writeInteger("Section 10", "Key", 10);
    EXPECT_EQ(ini.sections().last(), "Section 10");
    EXPECT_EQ(ini.readInteger("section 10", "key", -1), 10);
    ini.writeString("New", "a", "b");
    EXPECT_EQ(ini.readString("NEW", "A", "?"), "b");
    EXPECT_EQ(ini.sections().size(), kSections + 1);
}

TEST(IniFile, BooleanIsANonZeroInteger)
{
    // Values that are not integers, such as "yes" or nothing at all, give the default, so e is
    // read with both defaults to show that the result follows them. $0 is a valid zero and
    // overrides a default of true.
    IniFile ini = FromText("[S]\na=1\nb=0\nc=2\nd=-1\ne=yes\nf=\ng=$0\n");
    EXPECT_TRUE(ini.readBool("S", "a", false));
    EXPECT_FALSE(ini.readBool("S", "b", true));
    EXPECT_TRUE(ini.readBool("S", "c", false));
    EXPECT_TRUE(ini.readBool("S", "d", false));
    // Not a number: the default stands.
    EXPECT_TRUE(ini.readBool("S", "e", true));
    EXPECT_FALSE(ini.readBool("S", "e", false));
    EXPECT_TRUE(ini.readBool("S", "f", true));
    EXPECT_FALSE(ini.readBool("S", "g", true));
    EXPECT_TRUE(ini.readBool("S", "missing", true));
    EXPECT_EQ(ini.readInteger("S", "e", 77), 77);
}

TEST(IniFile, SectionsAreReplacedAsOrderedLists)
{
    IniFile ini = FromText("[First]\na=1\n[Styles]\nold=1\n; note\n[Last]\nz=9\n");
    const IniPairs pairs = {{"Count", "2"}, {"Name0", "Font Style"}, {"Name1", "x=y"}};
    // Replaces the whole content, so old=1 is gone, but the section keeps its position and its
    // original spelling "Styles".
    ini.writeSection("styles", pairs);
    EXPECT_EQ(ini.readSection("STYLES"), pairs);
    EXPECT_EQ(ini.sections(), QStringList({"First", "Styles", "Last"}));
    ini.eraseSection("Styles");
    EXPECT_FALSE(ini.sectionExists("Styles"));
    EXPECT_TRUE(ini.readSection("Styles").isEmpty());
    // After an erase there is no position left to reuse, so the section is added at the end.
    ini.writeSection("Styles", pairs);
    EXPECT_EQ(ini.sections(), QStringList({"First", "Last", "Styles"}));
}

TEST(IniFile, WhatCannotBeReadBackIsNotWritten)
{
    IniFile ini;
    // Each line break in a value becomes one space, with \r\n counting as one break. Left as they
    // are, the breaks would turn the rest of the value into a [Window] section when read back.
    EXPECT_TRUE(ini.writeString("S", "path", "line1\nline2\r\n[Window]\r\nf_Main__Left=1"));
    // Each of these would come back as something else: surrounding spaces are trimmed, "a=b" would
    // split at the equals sign, "[x]" would be a header and ";c" a comment. Unlike values, keys
    // are refused and not altered.
    for (const char* key : {"", " lead", "trail ", "a=b", "[x]", ";c", "two\nlines"})
        EXPECT_FALSE(ini.writeString("S", QString::fromUtf8(key), "1")) << key;
    EXPECT_FALSE(ini.writeString("Bad]", "k", "1"));
    EXPECT_FALSE(ini.writeString("", "k", "1"));

    IniFile back;
    back.loadFromBytes(ini.toBytes());
    // The refused writes must not leave an empty section or a partial line behind.
    EXPECT_EQ(back.sections(), QStringList({"S"}));
    EXPECT_EQ(back.keys("S"), QStringList({"path"}));
    EXPECT_EQ(back.readString("S", "path", "?"), "line1 line2 [Window] f_Main__Left=1");
}

TEST(IniFile, ByteOrderMarkChoosesTheEncodingAndIsKept)
{
    const QString text = QStringLiteral("[S]\r\nk=\u00e9\u20ac\u4e2d\r\n");  // é € 中
    struct Case {
        const char* name;
        QByteArray bytes;
        IniFile::Encoding encoding;
    };
    // The bytes are put together by hand, low byte first for one and high byte first for the
    // other, so the expected data does not depend on a Qt encoder. Each character of the text fits
    // one UTF-16 unit.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const Case cases[] = {
        {"utf-8", "\xEF\xBB\xBF" + text.toUtf8(), IniFile::Encoding::Utf8},
        {"utf-16le", le, IniFile::Encoding::Utf16LE},
        {"utf-16be", be, IniFile::Encoding::Utf16BE},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.loadFromBytes(c.bytes);
        EXPECT_EQ(ini.encoding(), c.encoding) << c.name;
        EXPECT_EQ(ini.readString("s", "K", "?"), QStringLiteral("\u00e9\u20ac\u4e2d")) << c.name;
        // The output must be identical to the input, including the mark.
        EXPECT_EQ(ini.toBytes(), c.bytes) << c.name;
    }
}

TEST(IniFile, WithoutAMarkTheAnsiCodePageIsUsed)
{
    // The bytes below mean é, € and ü only in this code page, so there is no point in going on
    // under another.
    ASSERT_EQ(ansiCodePage(), "CP1252");
    IniFile ini;
    ini.loadFromBytes("[S]\r\nk=caf\xE9 \x80\r\n");  // "café €" in CP1252
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Ansi);
    EXPECT_EQ(ini.readString("S", "k", "?"), QStringLiteral("caf\u00e9 \u20ac"));
    ini.writeString("S", "n", QStringLiteral("\u00fc"));
    // The new letter fits the code page as the byte FC, so the file stays without a mark.
    EXPECT_EQ(ini.toBytes(), QByteArray("[S]\r\nk=caf\xE9 \x80\r\nn=\xFC\r\n"));

    // Text the code page cannot hold goes out as UTF-8 with a mark instead of being lost.
    const QString cyrillic = QStringLiteral("/home/\u0438\u0432\u0430\u043d/cards.qdx");
    ini.writeString("MRU", "1", cyrillic);
    IniFile back;
    back.loadFromBytes(ini.toBytes());
    EXPECT_EQ(back.encoding(), IniFile::Encoding::Utf8);
    EXPECT_EQ(back.readString("MRU", "1", "?"), cyrillic);
    // The switch applies to the whole file, so text read earlier as CP1252 must be converted too.
    EXPECT_EQ(back.readString("S", "k", "?"), QStringLiteral("caf\u00e9 \u20ac"));

    // Text that would start like a byte-order mark once the blank line is gone.
    IniFile marked;
    // In CP1252 the bytes FF FE are the letters ÿþ. The leading blank line is dropped on writing,
    // which would put them at the start, where they would be read as a UTF-16 mark. The output
    // therefore changes to UTF-8 with its own mark.
    marked.loadFromBytes("\r\n\xFF\xFEkey=1\r\n");
    IniFile again;
    again.loadFromBytes(marked.toBytes());
    EXPECT_EQ(again.toBytes(), marked.toBytes());
    EXPECT_EQ(again.encoding(), IniFile::Encoding::Utf8);
}

TEST(IniFile, LoadsAndSavesFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("s.ini");

    IniFile missing;
    EXPECT_TRUE(missing.load(path));  // a file that does not exist reads as empty
    EXPECT_TRUE(missing.sections().isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[A]\nx=1\n");
    f.close();

    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    ini.writeInteger("A", "y", 2);
    // Without an argument, save() writes to the path given to load(). The line feeds come out as
    // \r\n, and the UTF-8 mark stays.
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\ny=2\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"s.ini"}));  // no leftovers

    IniFile folder;
    // Only a missing file counts as empty. A path that exists but cannot be read as a file is an
    // error with a message.
    EXPECT_FALSE(folder.load(dir.path()));
    EXPECT_FALSE(folder.errorString().isEmpty());

    // A failed save leaves the previous file as it was.
    const QByteArray before = ReadAll(path);
    // The target folder does not exist, so nothing can be created there, and the file loaded
    // earlier must not be touched.
    EXPECT_FALSE(ini.save(dir.filePath("no/such/folder/s.ini")));
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_EQ(ReadAll(path), before);
}

TEST(IniFile, AnyBytesParseAndRewriteStably)
{
    // Whatever the input, writing what was read and reading it again gives the same file.
    const auto rewritesStably = [](const QByteArray& data) {
        IniFile first;
        first.loadFromBytes(data);
        // The first write may differ from the input, for example in line ends and blank lines.
        // From then on the bytes and the list of sections must no longer change.
        const QByteArray written = first.toBytes();
        IniFile second;
        second.loadFromBytes(written);
        EXPECT_EQ(second.toBytes(), written) << data.toHex().constData();
        EXPECT_EQ(second.sections(), first.sections()) << data.toHex().constData();
        // The expectations above print the offending bytes in hexadecimal. The result is returned
        // as well so that the random loop can stop at the first failure.
        return second.toBytes() == written && second.sections() == first.sections();
    };

    // A UTF-8 mark is read once: a second one is text, first on its line once written.
    const QByteArray marks[] = {
        "\xEF\xBB\xBF\n\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBFk=1\r\n",
        "\xEF\xBB\xBF[S]\r\n\xEF\xBB\xBF=x\r\n",
    };
    for (const QByteArray& data : marks) rewritesStably(data);
    IniFile doubled;
    doubled.loadFromBytes("\xEF\xBB\xBF\xEF\xBB\xBFk=1\r\n");
    // The first mark gives the encoding, and the second is the character U+FEFF at the start of
    // the key. Both must be written, or the key would lose a character on the next read.
    EXPECT_EQ(doubled.toBytes(), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFk=1\r\n"));

    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    static const char chars[] = "[]=;\r\n \tabcKEY$0x19\xEF\xBB\xBF\xFF\xFE\x00\x80";
    // The size is passed because the list contains a zero byte, and one is subtracted to leave out
    // the terminating zero.
    const QByteArray alphabet(chars, sizeof chars - 1);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data;
        // bounded() excludes its limit, so lengths run from 0 to 199 and empty input can occur.
        // About one byte in four is fully random and the others come from the alphabet, which
        // makes headers, entries and marks far more frequent than pure noise would.
        const int n = int(rng.bounded(200));
        for (int i = 0; i < n; ++i)
            data.append(rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(alphabet.size()))]);
        ASSERT_TRUE(rewritesStably(data));
    }
}
