/*
 * Checks the small text, time and file helpers and the code page conversion, mostly with tables of
 * input and expected output that one loop walks; the text streamed into an expectation tells which
 * row failed. The string helpers are called with plain values. The file access tests create real
 * files in temporary folders and depend on their order, because the held file is state that lasts
 * from one call to the next. The charset test joins two steps: a font charset is turned into a
 * code page name, which then goes to the same converter the other tests use.
 */
#include "core/AnsiCodePage.h"
#include "core/FileAccess.h"
#include "core/Helpers.h"
#include "core/XmlTree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>

using namespace qdx;

TEST(Helpers, NewUIDHasTheRegistryForm)
{
    static const QRegularExpression form(
        QStringLiteral("^c[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString a = NewUID(QStringLiteral("c"));
    const QString b = NewUID(QStringLiteral("c"));
    EXPECT_EQ(a.size(), 37);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(NewUID(QStringLiteral("g")).startsWith(QLatin1Char('g')));
}

TEST(Helpers, TimeStamps)
{
    const QDateTime dt(QDate(2025, 3, 5), QTime(9, 7, 3, 45));
    EXPECT_EQ(FormatStamp(dt), "2025.03.05 09:07:03:045");
    // The milliseconds are written but not read back: 45 ms goes out as :045 and ParseStamp
    // returns the time without it.
    EXPECT_EQ(ParseStamp(QStringLiteral("2025.03.05 09:07:03:045")), QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3)));
    // The short form cuts and does not round, so 09:07:59:999 stays at 09:07.
    EXPECT_EQ(FormatStampShort(QStringLiteral("2025.03.05 09:07:59:999")), "2025.03.05 09:07");

    struct Case {
        const char* in;
        QDateTime expected;
    };
    // Missing time parts count as zero and digits need no leading zero. Empty text, other text and
    // month 13 give an invalid QDateTime, not an error.
    const Case cases[] = {
        {"2025.03.05", QDateTime(QDate(2025, 3, 5), QTime(0, 0))},
        {"2025.03.05 23:59", QDateTime(QDate(2025, 3, 5), QTime(23, 59))},
        {"2025.3.5 1:2:3", QDateTime(QDate(2025, 3, 5), QTime(1, 2, 3))},
        {"", QDateTime()},
        {"not a stamp", QDateTime()},
        {"2025.13.05 10:00", QDateTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseStamp(QString::fromUtf8(c.in)), c.expected) << c.in;
    // Stamps order by time when compared as text.
    EXPECT_LT(FormatStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 0))),
              FormatStamp(QDateTime(QDate(2025, 1, 1), QTime(0, 0))));
}

TEST(Helpers, TagAttributesEncodeGreaterThanAndOmitDefaults)
{
    XmlDocument doc;
    XmlElement* e = doc.root()->appendChild("card");
    SetTagAttr(e, "iconID", QStringLiteral("-1"), QStringLiteral("-1"));
    EXPECT_FALSE(e->hasAttribute("iconID"));
    // The sign > is stored as {[gt]} and turned back on reading. GetTagAttr also finds the name
    // whatever its case.
    SetTagAttr(e, "title", QStringLiteral("a>b"));
    EXPECT_EQ(e->attribute("title"), "a{[gt]}b");
    EXPECT_EQ(GetTagAttr(e, "TITLE"), "a>b");
    SetTagAttr(e, "iconID", QStringLiteral("3"), QStringLiteral("-1"));
    // The title was set before iconID and stays at index 0 when overwritten. Text that already
    // holds {[gt]} reads back as >.
    SetTagAttr(e, "title", QStringLiteral("x{[gt]}"));  // keeps its place
    EXPECT_EQ(e->attributeAt(0)->name(), "title");
    EXPECT_EQ(GetTagAttr(e, "title"), "x>");
    // Going back to the default removes an attribute that was there; it does not merely skip the
    // write.
    SetTagAttr(e, "iconID", QStringLiteral("-1"), QStringLiteral("-1"));
    EXPECT_FALSE(e->hasAttribute("iconID"));
    EXPECT_EQ(GetTagAttr(e, "missing"), "");
}

TEST(Helpers, Dialing)
{
    // Letters map to the phone keypad, F to 3, L to 5, O to 6. Other characters pass through,
    // among them letters outside ASCII such as ä.
    EXPECT_EQ(LettersToDigits(QStringLiteral("1-800-FLOWERS")), "1-800-3569377");
    EXPECT_EQ(LettersToDigits(QStringLiteral("call me")), "2255 63");
    EXPECT_EQ(LettersToDigits(QStringLiteral("äöü+49")), "äöü+49");

    struct Tok {
        const char* text;
        int min;
        bool expected;
    };
    // The minimum lets 555 through at 3 and stops 55. Blanks and dialing punctuation are accepted,
    // but a letter, a tab or a superscript two (bytes C2 B2) makes the whole token fail.
    const Tok toks[] = {
        {"(0)30 123", 5, true},
        {"0301a", 5, false},
        {"  555  ", 3, true},
        {"55", 3, false},
        {"+1 [555] {0100}*#,./", 5, true},
        {"555\t0100", 3, false},
        {"555\xC2\xB2", 3, false},
    };
    for (const auto& t : toks) EXPECT_EQ(IsPhoneNumberToken(QString::fromUtf8(t.text), t.min), t.expected) << t.text;

    struct Find {
        const char* text;
        const char* expected;
    };
    // Tab, line break and semicolon separate pieces here. Groups with blanks between them are not
    // joined: +1, 555 and 0100 are each too short for a minimum of 5, so the result is empty.
    const Find finds[] = {
        {"Tel: 555-0100; fax", "555-0100"},
        {"John 12", ""},
        {"--- 555-0100", ""},
        {"+1 555 0100", ""},
        {"a\t12345\nb", "12345"},
        {"x;(030)1234;y", "(030)1234"},
    };
    for (const auto& f : finds)
        EXPECT_EQ(FindPhoneNumber(QString::fromUtf8(f.text), 5), QString::fromUtf8(f.expected)) << f.text;
}

TEST(Helpers, SearchWords)
{
    EXPECT_EQ(SplitSearchWords(QStringLiteral("a  \"b c\"d e")), QStringList({"a", "b c", "b cd", "e"}));
    EXPECT_EQ(SplitSearchWords(QStringLiteral("\"big cat\" dog")), QStringList({"big cat", "dog"}));
    // Words that differ only in case count once, in the first spelling.
    EXPECT_EQ(SplitSearchWords(QStringLiteral("Dog dog DOG")), QStringList({"Dog"}));
    EXPECT_EQ(SplitSearchWords(QStringLiteral("\"open phrase")), QStringList({"open phrase"}));
    EXPECT_TRUE(SplitSearchWords(QStringLiteral("   ")).isEmpty());

    // Positions are counted from 1, and 0 means not found. In xabxab the matches are at 2 and 5,
    // so a search from 3 skips the first. The comparison minds case.
    EXPECT_EQ(PosFrom(QStringLiteral("ab"), QStringLiteral("xabxab"), 0), 2);
    EXPECT_EQ(PosFrom(QStringLiteral("ab"), QStringLiteral("xabxab"), 3), 5);
    EXPECT_EQ(PosFrom(QStringLiteral("AB"), QStringLiteral("xabxab"), 0), 0);
    EXPECT_EQ(PosWholeWord(QStringLiteral("cat"), QStringLiteral("concat cat")), 8);
    EXPECT_EQ(PosWholeWord(QStringLiteral("cat"), QStringLiteral("cat, dog")), 0);  // only blanks separate
    EXPECT_EQ(PosWholeWord(QStringLiteral("cat"), QStringLiteral("cat")), 1);
}

TEST(Helpers, TitlesAreOneLineOfBoundedLength)
{
    const qsizetype max = kMaxTitleLength;
    const QString full(max, u'x');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    struct Case {
        const char* name;
        QString text, title;
        bool cut;
    };
    // The limit counts UTF-16 units. After max - 1 letters an emoji would end at max + 1, so the
    // whole pair goes and the title stays one unit short. Breaks at the end are not counted as
    // lost text, hence a full title followed by a break is not cut.
    const Case cases[] = {
        {"plain", "Meeting", "Meeting", false},
        {"each run of breaks is one space", "a\r\nb\n\n\rc\u2028d", "a b c d", false},
        {"breaks at either end go", "\r\nMeeting\n", "Meeting", false},
        {"only breaks", "\n\r\n", "", false},
        {"exactly at the limit", full, full, false},
        {"breaks after a full title lose nothing", full + "\r\n", full, false},
        {"one character over", full + "y", full, true},
        {"a space would go over", full + "\ny", full, true},
        {"a pair is never split", QString(max - 1, u'x') + emoji, QString(max - 1, u'x'), true},
        {"a pair that fits stays", QString(max - 2, u'x') + emoji, QString(max - 2, u'x') + emoji, false},
        {"megabytes", QString(2'000'000, u'z'), QString(max, u'z'), true},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value proves that OneLineTitle sets the flag in both
        // outcomes.
        bool cut = !c.cut;
        EXPECT_EQ(OneLineTitle(c.text, &cut), c.title) << c.name;
        EXPECT_EQ(cut, c.cut) << c.name;
        // The ellipsis is added only to a cut title and comes on top of the limit, so a shown
        // title can be one unit longer than kMaxTitleLength.
        EXPECT_EQ(ShownTitle(c.text), c.cut ? c.title + QChar(0x2026) : c.title) << c.name;
    }
}

TEST(Helpers, TextLinesEndAtAnyLineEnd)
{
    // A line end closes a line and does not open another: the fourth row gives three lines, not
    // four, and empty text gives none. CR LF together counts as one end.
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n\r", {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextLines(QString::fromLatin1(c.text)), c.lines) << c.text;
        QList<QByteArray> bytes;
        for (const QString& l : c.lines) bytes << l.toLatin1();
        EXPECT_EQ(SplitTextLines(QByteArray(c.text)), bytes) << c.text;
    }
}

TEST(FileAccess, AccessCodesAndTheHeldFile)
{
    QTemporaryDir dir;
    const QString rw = dir.filePath(QStringLiteral("rw.qdx"));
    const QString ro = dir.filePath(QStringLiteral("ro.qdx"));
    for (const QString& p : {rw, ro}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    ::chmod(QFile::encodeName(ro).constData(), 0444);

    EXPECT_EQ(TestFileAccess(rw), FileAccessResult::Ok);
    EXPECT_EQ(GetFileSizeOf(rw), 4);
    EXPECT_EQ(TestFileAccess(ro), FileAccessResult::ReadOnly);  // also after another file was looked at
    EXPECT_EQ(GetFileSizeOf(dir.filePath(QStringLiteral("none"))), -1);
    EXPECT_EQ(TestFileAccess(dir.filePath(QStringLiteral("none"))), FileAccessResult::Missing);
    // Any other failure keeps its own errno, never mistaken for one of the kinds above.
    const FileAccessResult folder = TestFileAccess(dir.path());
    // Opening a folder for writing fails with EISDIR, which has no kind of its own, so the kind is
    // Failed and errorNumber tells the cause.
    EXPECT_EQ(folder, FileAccessResult::Failed);
    EXPECT_EQ(folder.errorNumber, EISDIR);

    HoldFileOpen(rw);
    EXPECT_EQ(HeldFileName(), rw);
    EXPECT_EQ(TestFileAccess(rw), FileAccessResult::InUse);  // held: a writer is refused
    HoldFileOpen(dir.filePath(QStringLiteral("none")));      // a failed hold holds nothing
    EXPECT_EQ(HeldFileName(), "");
    // Asking for a new hold gives up the earlier one even when the new file cannot be opened, so
    // rw can be written again.
    EXPECT_EQ(TestFileAccess(rw), FileAccessResult::Ok);
    HoldFileOpen(rw);
    ReleaseHeldFile();
    EXPECT_EQ(TestFileAccess(rw), FileAccessResult::Ok);
}

TEST(FileAccess, TempFolderIsPrivateAndCopiesWork)
{
    const QString tmp = GetTempFolder();
    ASSERT_TRUE(tmp.endsWith(QLatin1Char('/')));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tmp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QTemporaryDir src, dst;
    for (const char* n : {"a.ini", "b.ini", "c.txt"}) {
        QFile f(src.filePath(QString::fromUtf8(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(n);
    }
    // A wildcard source goes into a folder, while a single file can also be given a new name. A
    // pattern that matches nothing counts as failure.
    EXPECT_TRUE(ShellCopyFiles(src.filePath(QStringLiteral("*.ini")), dst.path()));
    EXPECT_TRUE(QFile::exists(dst.filePath(QStringLiteral("a.ini"))));
    EXPECT_TRUE(QFile::exists(dst.filePath(QStringLiteral("b.ini"))));
    EXPECT_FALSE(QFile::exists(dst.filePath(QStringLiteral("c.txt"))));
    EXPECT_TRUE(ShellCopyFiles(src.filePath(QStringLiteral("c.txt")), dst.filePath(QStringLiteral("d.txt"))));
    EXPECT_FALSE(ShellCopyFiles(src.filePath(QStringLiteral("*.none")), dst.path()));
    EXPECT_FALSE(IsOnRemovableDrive(dst.path()));
}

TEST(AnsiCodePage, UndeclaredTextIsReadByItsMarkThenAsUtf8ThenAsAnsi)
{
    const QString text = QStringLiteral("Zürich €");
    QByteArray utf16le("\xFF\xFE");
    // Low byte first, to fit the FF FE mark: the euro sign U+20AC is appended as AC 20.
    for (QChar c : text) utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 mark", utf16le},
        {"UTF-8", text.toUtf8()},
        {"ANSI", QByteArray("Z\xFCrich \x80")},
    };
    // The ANSI row is not valid UTF-8, since FC cannot start a character there, and so it falls
    // through to the last step.
    for (const auto& c : cases) EXPECT_EQ(DecodeText(c.bytes), text) << c.what;
}

TEST(AnsiCodePage, AsciiTextReadsAsTheConverterReadsIt)
{
    // Every ASCII byte, NUL included; a byte above 0x7F makes the same text go through iconv.
    QByteArray ascii;
    for (int c = 0; c < 0x80; ++c) ascii += char(c);
    for (const char* cp :
         {"CP1250", "CP1251", "CP1252", "1253", "CP1254", "CP1255", "CP1256", "CP1257", "CP1258", "CP874"}) {
        const QString name = QLatin1String(cp);
        // The added C0 is the 129th byte; left(0x80) takes the 128 ASCII characters before it for
        // comparison with the pure ASCII result.
        const QString converted = fromAnsi(ascii + "\xC0", name);
        EXPECT_EQ(fromAnsi(ascii, name), converted.left(0x80)) << cp;
    }
    EXPECT_EQ(fromAnsi("caf\xE9 \x80", QStringLiteral("CP1252")), QStringLiteral("caf\u00E9 \u20AC"));
    EXPECT_EQ(fromAnsi("\xE0\xE1", QStringLiteral("CP1251")), QStringLiteral("\u0430\u0431"));
    // Converters are kept between calls: one cut in the middle of a character leaves nothing
    // behind for the next text.
    EXPECT_EQ(fromAnsi("a\x82", QStringLiteral("CP932")), QStringLiteral("a\uFFFD"));
    // If the lone lead byte 82 of the call before were still pending, it would pair with this 82
    // and the letter would be lost.
    EXPECT_EQ(fromAnsi("\x82\xA0", QStringLiteral("CP932")), QStringLiteral("\u3042"));
}

TEST(AnsiCodePage, FontCharsetsNameTheirCodePages)
{
    // One letter of each: a wrong code page reads another.
    const struct {
        int charset;
        const char* bytes;
        QString text;
    } cases[] = {
        {0, "\x93\xA9", QStringLiteral("\u201C\u00A9")}, {77, "\x80", QStringLiteral("\u00C4")},
        {78, "\x82\xA0", QStringLiteral("\u3042")},      {128, "\x82\xA0", QStringLiteral("\u3042")},
        {129, "\xB0\xA1", QStringLiteral("\uAC00")},     {134, "\xC4\xE3", QStringLiteral("\u4F60")},
        {136, "\xA7\x41", QStringLiteral("\u4F60")},     {161, "\xE1", QStringLiteral("\u03B1")},
        {162, "\xFD", QStringLiteral("\u0131")},         {163, "\xF5", QStringLiteral("\u01A1")},
        {177, "\xE0", QStringLiteral("\u05D0")},         {178, "\xC7", QStringLiteral("\u0627")},
        {186, "\xE0", QStringLiteral("\u0105")},         {204, "\xC0", QStringLiteral("\u0410")},
        {222, "\xA1", QStringLiteral("\u0E01")},         {238, "\xB9", QStringLiteral("\u0105")},
    };
    // Byte E0 shows why the mapping matters: under charset 177 it reads as U+05D0, under 186 as
    // U+0105.
    for (const auto& c : cases) EXPECT_EQ(fromAnsi(c.bytes, codePageOfCharset(c.charset)), c.text) << c.charset;
    // Default, symbol, OEM and unknown charsets leave it to the document.
    for (int charset : {1, 2, 255, 999}) EXPECT_TRUE(codePageOfCharset(charset).isEmpty()) << charset;
    EXPECT_EQ(fromAnsi("\x80", QStringLiteral("10000")), QStringLiteral("\u00C4"));
}
