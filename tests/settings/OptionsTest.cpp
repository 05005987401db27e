/*
 * Checks how a tOptions record is loaded from and saved to an INI file: initial values, round
 * trips, fallbacks, and how a save merges with what the file already holds. The fixture supplies a
 * private folder tree through loc; a typical test writes an INI file there, builds a tOptions from
 * loc, calls ReadFromINI or SaveToINI, and then looks at the fields or reloads the file with
 * IniFile. Without a path argument both calls use the record's sIniFile. Plain fields are covered
 * through the tOptions::Keys() table, which ChangeEveryKey fills and ExpectSameKeyedFields
 * compares. Sheets, ignore sets, recent files, toolbar buttons and dictionaries lie outside that
 * table and are checked separately.
 */
#include "settings/OptionsCompare.h"
#include "settings/tOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

// Creates missing parent folders and replaces old content. Without text mode the bytes go out
// unchanged, so the \r\n endings and byte order marks in the tests reach the disk exactly as
// written.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file gives the same empty result as an empty one, so callers first assert that the
// save worked.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program installed in a private folder tree, so nothing touches the real settings.
class OptionsTest : public ::testing::Test {
protected:
    // Only the program folder is made here. The config, data and document folders stay absent, so
    // a test can tell whether a call created them. A failed assertion in SetUp makes the framework
    // skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        loc.ProgramFolder = m_dir.filePath("prog") + '/';
        loc.AppDataFolder = m_dir.filePath("config");
        loc.DataHomeFolder = m_dir.filePath("data");
        loc.CommonAppDataFolder = m_dir.filePath("common");
        loc.DocumentsFolder = m_dir.filePath("docs");
        QDir().mkpath(loc.ProgramFolder);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Spelled out by hand instead of asking tLocations, so a changed location there makes these
    // tests fail. It holds for a program that is not portable.
    QString settingsFile() const { return loc.AppDataFolder + "/Quiddex/Quiddex Settings.ini"; }
    QString dictionaries() const { return loc.DataHomeFolder + "/Quiddex/dictionaries"; }

    // Tests that need another setup, such as portable mode, change this before they build a
    // tOptions from it.
    tLocations loc;

private:
    // Its destructor deletes the whole tree, so no test sees files left by another.
    QTemporaryDir m_dir;
};

// Gives every keyed field a value unlike its initial one, different per row.
void ChangeEveryKey(tOptions& o)
{
    // Counts rows from 1 and feeds the numeric and text values, so two mixed-up rows show as a
    // mismatch. In row 3 an int becomes 1003, a colour 0x00102033 and a string starts with "value
    // 3". Bools are merely flipped, so a second call on the same record would restore them.
    int i = 0;
    for (const tOptionKey& k : tOptions::Keys()) {
        ++i;
        // The visitor receives each member pointer with its real type, and if constexpr drops the
        // branches that would not compile for it. The last branch takes fonts, so a new field type
        // needs a branch of its own.
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                // The string value holds an umlaut, an equals sign and a euro sign, to catch
                // splitting at the wrong "=" and an encoding limited to Latin-1. The font charset,
                // 2 + i % 250, stays between 2 and 251 and so fits in a byte.
                if constexpr (std::is_same_v<M, int tOptions::*>)
                    o.*member = k.Type == tOptionType::Colour ? 0x00102030 + i : 1000 + i;
                else if constexpr (std::is_same_v<M, bool tOptions::*>) o.*member = !(o.*member);
                else if constexpr (std::is_same_v<M, QString tOptions::*>)
                    o.*member = QStringLiteral("value %1 \u00e4=\u20ac").arg(i);
                else
                    o.*member = tFont{QStringLiteral("Face %1").arg(i), 2 + i % 250, 0x0000FF + i, 30 + i,
                                      tFont::fsItalic | tFont::fsStrikeOut};
            },
            k.Field);
    }
}

void ExpectSameKeyedFields(const tOptions& a, const tOptions& b)
{
    // The helper uses EXPECT checks, so one run reports every differing key and not just the
    // first.
    for (const tOptionKey& k : tOptions::Keys()) test::ExpectSameField(k, a, b);
}

}  // namespace

TEST_F(OptionsTest, FirstStartUsesTheInitialValuesAndTheFirstSaveCreatesTheFile)
{
    tOptions o(loc);
    EXPECT_EQ(o.sIniFile, settingsFile());
    // A file that does not exist counts as a successful read that leaves the initial values; a
    // path that exists but cannot be opened returns false, as a later test shows.
    EXPECT_TRUE(o.ReadFromINI(false));
    EXPECT_FALSE(QFile::exists(settingsFile()));  // reading creates nothing

    EXPECT_EQ(o.cb_SortCards__ItemIndex, 0);
    EXPECT_EQ(o.cb_SortOrder__ItemIndex, 0);
    EXPECT_FALSE(o.chb_AutoSave__checked);
    EXPECT_EQ(o.e_Autosave__value, 10);
    EXPECT_TRUE(o.chb_Backup__checked);
    EXPECT_EQ(o.e_MRU__value, 5);
    EXPECT_EQ(o.cb_PrintCards__ItemIndex, 3);
    EXPECT_EQ(o.RVPrint__TopMarginMM, 20);
    EXPECT_EQ(o.RVPrint__BottomMarginMM, 20);
    EXPECT_EQ(o.RVPrint__LeftMarginMM, 20);
    EXPECT_EQ(o.RVPrint__RightMarginMM, 20);
    EXPECT_EQ(o.cb_DTformat__text, "Long Date");
    EXPECT_EQ(o.e_Modem__Text, "Default");
    EXPECT_EQ(o.Modem__MaxAttempts, 3);
    EXPECT_EQ(o.e_Autodial_Min__Value, 6);
    EXPECT_EQ(o.DefaultCardIcon, -1);
    EXPECT_EQ(o.RulerUnits, 1);
    EXPECT_EQ(o.cb_CardBackground__Selected, clNone);
    // This is 0xFF000018 taken as a signed 32-bit number, the same value that another test
    // compares with clInfoBk.
    EXPECT_EQ(o.LV__Color, -16777192);
    EXPECT_EQ(o.e_Filter__Color, 128);
    EXPECT_EQ(o.e_Filter__Font.Color, clYellow);
    EXPECT_EQ(o.e_Filter__Font.Style, tFont::fsBold);
    EXPECT_EQ(o.e_Filter__Font.Size, 8);
    EXPECT_EQ(o.ListSize_H, 120);
    EXPECT_EQ(o.ListSize_W, 180);
    EXPECT_EQ(o.ListSizeWBuf(), 180);
    EXPECT_TRUE(o.RunOnce_AppendOldCustomDictionary);
    EXPECT_TRUE(o.chb_DialLetters__checked);
    EXPECT_EQ(o.e_DefaultLocation__Text, loc.DocumentsFolder + "/Quiddex Files");
    EXPECT_EQ(o.RecentFiles.maxEntries(), tRecentFiles::InitialMaxEntries);
    EXPECT_TRUE(o.HeaderSheet == StyleSheet::builtinDefault());
    EXPECT_TRUE(o.TemplateSheet == StyleSheet::builtinDefault());
    EXPECT_TRUE(o.TextIgnoreSet.contains("Charset"));
    EXPECT_FALSE(o.TextIgnoreSet.contains("FontName"));
    EXPECT_TRUE(o.ParaIgnoreSet.contains("Tabs"));
    EXPECT_FALSE(o.ParaIgnoreSet.contains("Alignment"));

    ASSERT_TRUE(o.SaveToINI());
    EXPECT_TRUE(QFile::exists(settingsFile()));
}

TEST_F(OptionsTest, EveryKeyOfEverySectionRoundTrips)
{
    QDir().mkpath(dictionaries());
    // A dictionary becomes active on reading only if its .dic file exists, so these come before
    // the read. en_US is present but not in the saved list, so its absence afterwards shows that
    // the list came from the INI file.
    for (const char* dic : {"de_DE.dic", "en_US.dic", "fr_FR.dic"}) WriteFile(dictionaries() + '/' + dic, "1\nx\n");

    tOptions saved(loc);
    ChangeEveryKey(saved);
    saved.e_DefaultLocation__Text = path("cards");  // must name an existing folder
    // ChangeEveryKey put a made-up text in this field; unless it names a real folder, reading
    // would replace it with the default and break the comparison.
    QDir().mkpath(saved.e_DefaultLocation__Text);
    saved.HeaderSheet = StyleSheet::factoryHeader();
    saved.TemplateSheet = StyleSheet::factoryTemplates();
    saved.TemplateSheet.textStyles[1].name = QStringLiteral("\u00dcberschrift = 1");
    saved.TemplateSheet.listStyles.append(ListStyle{QStringLiteral("Bullets"), true, {ListLevel{}}});
    saved.TextIgnoreSet = {"FontName", "RTFCode"};
    saved.ParaIgnoreSet = {"Alignment"};
    // Each add goes on top, so adding three, two, one gives the order one, two, three that is
    // expected after reading.
    for (const char* f : {"/c/three.qdx", "/b/two.qdx", "/a/one.qdx"}) saved.RecentFiles.add(f);
    saved.ToolbarButtons = {{"tb_Standard", {{"tb_Open", false}, {"tb_Save", true}}}};
    saved.Dictionaries = {"de_DE", "fr_FR"};
    ASSERT_TRUE(saved.SaveToINI(path("all.ini")));

    tOptions read(loc);
    // Both buttons start with the opposite of their saved visibility, so the checks can only pass
    // if the values came from the file.
    read.ToolbarButtons = {{"tb_Standard", {{"tb_Open", true}, {"tb_Save", false}}}};
    ASSERT_TRUE(read.ReadFromINI(false, path("all.ini")));
    ExpectSameKeyedFields(saved, read);
    EXPECT_EQ(read.ListSizeWBuf(), saved.ListSize_W);
    EXPECT_TRUE(read.HeaderSheet == saved.HeaderSheet);
    EXPECT_TRUE(read.TemplateSheet == saved.TemplateSheet);
    EXPECT_EQ(read.TemplateSheet.textStyles[1].name, QStringLiteral("\u00dcberschrift = 1"));
    EXPECT_EQ(read.TextIgnoreSet, saved.TextIgnoreSet);
    EXPECT_EQ(read.ParaIgnoreSet, saved.ParaIgnoreSet);
    EXPECT_EQ(read.RecentFiles.files(), QStringList({"/a/one.qdx", "/b/two.qdx", "/c/three.qdx"}));
    EXPECT_FALSE(read.ToolbarButtons[0].Buttons[0].Visible);
    EXPECT_TRUE(read.ToolbarButtons[0].Buttons[1].Visible);
    EXPECT_EQ(read.Dictionaries, QStringList({"de_DE", "fr_FR"}));

    // Saving what was read gives the same file.
    ASSERT_TRUE(read.SaveToINI(path("again.ini")));
    // Comparing bytes also catches changes in key order, number format or encoding that the field
    // comparisons cannot see.
    EXPECT_EQ(ReadAll(path("again.ini")), ReadAll(path("all.ini")));
}

TEST_F(OptionsTest, ReadsTheKeysThatAreSpelledUnlikeTheirFields)
{
    // The file's key names differ from the members they fill: e_AutoSave__value sets
    // e_Autosave__value, and chb_Backup_checked, with a single underscore, sets
    // chb_Backup__checked. "Correcting" a key name would make existing settings files lose that
    // value. FontStyle=5 stands for the bold and underline bits together.
    WriteFile(path("keys.ini"),
              "[Window]\r\nrv_Header__Visible=0\r\n"
              "[General]\r\ne_AutoSave__value=25\r\nchb_Backup_checked=0\r\n"
              "chb_LastUsedTaskPanel_checked=1\r\n"
              "[List]\r\nColor=$00FF00\r\nFontName=Courier\r\nFontCharSet=204\r\nFontColor=255\r\n"
              "FontSize=11\r\nFontStyle=5\r\n"
              "[Groups]\r\nts_Groups__Visible=0\r\ngb_StartGroup_ItemIndex=2\r\nFontName=Serif\r\n"
              "[Filter]\r\nColor=0xFF000018\r\nFontSize=14\r\n"
              "[Dial]\r\ne_AutodialPrefix__Text=+49\r\n"
              "[DontShowAgain]\r\nFile_Lock=1\r\n");
    tOptions o(loc);
    // Copied before the read, because the [Filter] and [Groups] sections give just some of the
    // font keys and the rest must equal these starting values.
    const tFont filterBefore = o.e_Filter__Font;
    const tFont groupsBefore = o.ts_Groups__Font;
    ASSERT_TRUE(o.ReadFromINI(false, path("keys.ini")));
    EXPECT_FALSE(o.RV_Header__Visible);
    EXPECT_EQ(o.e_Autosave__value, 25);
    EXPECT_FALSE(o.chb_Backup__checked);
    EXPECT_TRUE(o.chb_LastUsedTaskPanel__checked);
    EXPECT_EQ(o.LV__Color, 0x00FF00);
    EXPECT_TRUE(o.LV__Font == (tFont{"Courier", 204, 255, 11, tFont::fsBold | tFont::fsUnderline}));
    EXPECT_FALSE(o.pn_Groups__Visible);
    EXPECT_EQ(o.d_gb_StartGroup_ItemIndex, 2);
    EXPECT_EQ(o.e_Filter__Color, clInfoBk);
    EXPECT_EQ(o.e_Autodial_Prefix__Text, "+49");
    EXPECT_TRUE(o.DontShowAgain_Lock);

    // A missing font key leaves that attribute as it was.
    tFont filter = filterBefore;
    filter.Size = 14;
    EXPECT_TRUE(o.e_Filter__Font == filter);
    tFont groups = groupsBefore;
    groups.Name = "Serif";
    EXPECT_TRUE(o.ts_Groups__Font == groups);
}

TEST_F(OptionsTest, MissingKeysAndBadNumbersKeepTheCurrentValues)
{
    QDir().mkpath(dictionaries());
    WriteFile(dictionaries() + "/en_US.dic", "1\nx\n");
    // Three ways for a number to be unusable: a word, an empty value and a hex prefix without
    // digits. Each must leave the field as it was instead of turning it into 0. f_Main__Left=33 is
    // valid but is skipped because this read is for the dialog.
    WriteFile(path("window.ini"),
              "[Window]\r\nf_Main__Left=33\r\n"
              "[General]\r\ne_MRU__value=lots\r\nRulerUnits=\r\n"
              "[Print]\r\ncb_PrintCards__ItemIndex=0x\r\n");

    tOptions before(loc);
    ChangeEveryKey(before);
    before.HeaderSheet = StyleSheet::factoryHeader();
    before.TemplateSheet = StyleSheet::factoryTemplates();
    before.TextIgnoreSet = {"FontName"};
    before.ParaIgnoreSet.clear();
    before.Dictionaries = {"en_US"};

    tOptions o = before;
    ASSERT_TRUE(o.ReadFromINI(true, path("window.ini")));

    // The sort key, the sort order and the default task panel fall back to 0.
    EXPECT_EQ(o.cb_SortCards__ItemIndex, 0);
    EXPECT_EQ(o.cb_SortOrder__ItemIndex, 0);
    EXPECT_EQ(o.d_cb_Tasks_ItemIndex, 0);
    // The fields that are meant to change are put back after their own checks, so that one
    // comparison can cover all the remaining keys.
    o.cb_SortCards__ItemIndex = before.cb_SortCards__ItemIndex;
    o.cb_SortOrder__ItemIndex = before.cb_SortOrder__ItemIndex;
    o.d_cb_Tasks_ItemIndex = before.d_cb_Tasks_ItemIndex;
    // The stored default folder does not exist, so it becomes the default card-file folder.
    EXPECT_EQ(o.e_DefaultLocation__Text, loc.DocumentsFolder + "/Quiddex Files");
    o.e_DefaultLocation__Text = before.e_DefaultLocation__Text;
    // Everything else keeps its value (DlgOnly: the window position is not read either).
    ExpectSameKeyedFields(before, o);

    // Sheets, ignore sets and dictionaries are whole-file things: what the file lacks is gone.
    EXPECT_TRUE(o.HeaderSheet == StyleSheet::builtinDefault());
    EXPECT_TRUE(o.TemplateSheet == StyleSheet::builtinDefault());
    // A freshly built record supplies the expected initial set, so this test need not repeat its
    // contents.
    EXPECT_EQ(o.TextIgnoreSet, tOptions(loc).TextIgnoreSet);
    EXPECT_EQ(o.ParaIgnoreSet, tOptions(loc).ParaIgnoreSet);
    // en_US.dic does exist on disk, so the list is empty because the file has no [Dictionaries]
    // section.
    EXPECT_TRUE(o.Dictionaries.isEmpty());
}

TEST_F(OptionsTest, HexadecimalValuesAreRead)
{
    WriteFile(path("hex.ini"),
              "[General]\r\ncb_CardBackground__Selected=$FF000018\r\n"
              "DefaultCardIcon=0x0A\r\nchb_OpenLast__checked=$1\r\n"
              "[Window]\r\nf_Main__Width=0X400\r\n");
    tOptions o(loc);
    ASSERT_TRUE(o.ReadFromINI(false, path("hex.ini")));
    // $FF000018 is 4278190104, which is above the largest int. Its bits are kept, giving
    // 4278190104 - 4294967296 = -16777192, so system colours survive.
    EXPECT_EQ(o.cb_CardBackground__Selected, -16777192);
    EXPECT_EQ(o.DefaultCardIcon, 10);
    EXPECT_TRUE(o.chb_OpenLast__checked);
    // Either case of the prefix is accepted: 0X400 is 4 * 256 = 1024.
    EXPECT_EQ(o.f_Main__Width, 1024);
}

TEST_F(OptionsTest, LoadingForTheDialogLeavesWindowAndRecentFilesAlone)
{
    // chb_stayOnTop__checked shares the [Window] section with the position and size keys, so the
    // dialog read has to skip single keys and not the whole section.
    WriteFile(path("s.ini"),
              "[Window]\r\nf_Main__Left=1\r\nf_Main__Top=2\r\nf_Main__Left_2=3\r\n"
              "f_Main__Top_2=4\r\nf_Main__Width=5\r\nf_Main__Height=6\r\n"
              "f_Main__WindowState=2\r\nListSize_H=7\r\nListSize_W=8\r\n"
              "chb_stayOnTop__checked=1\r\n"
              "[MRU]\r\n1=/x/new.qdx\r\n");
    tOptions o(loc);
    o.RecentFiles.add("/x/old.qdx");
    const tOptions before = o;
    ASSERT_TRUE(o.ReadFromINI(true, path("s.ini")));
    EXPECT_TRUE(o.chb_stayOnTop__checked);
    for (const tOptionKey& k : tOptions::Keys()) {
        if (!(k.Flags & tOptionKey::Geometry)) continue;
        // std::get throws if the row holds another type, so a key flagged Geometry has to be an
        // int field.
        EXPECT_EQ(o.*std::get<int tOptions::*>(k.Field), before.*std::get<int tOptions::*>(k.Field)) << k.Key;
    }
    // The buffered list width stays at its initial 180 here, and the full read below sets it to 8
    // together with ListSize_W.
    EXPECT_EQ(o.ListSizeWBuf(), 180);
    EXPECT_EQ(o.RecentFiles.files(), QStringList({"/x/old.qdx"}));

    ASSERT_TRUE(o.ReadFromINI(false, path("s.ini")));
    EXPECT_EQ(o.f_Main__Left_2, 3);
    EXPECT_EQ(o.f_Main__WindowState, 2);
    EXPECT_EQ(o.ListSize_W, 8);
    EXPECT_EQ(o.ListSizeWBuf(), 8);
    // A full read replaces the recent files instead of merging them, so old.qdx is gone.
    EXPECT_EQ(o.RecentFiles.files(), QStringList({"/x/new.qdx"}));
}

TEST_F(OptionsTest, DefaultLocationMustBeAnExistingFolder)
{
    const QString existing = path("my cards");
    QDir().mkpath(existing);
    struct Case {
        QString stored;
        QString expected;
    };
    const QString fallback = loc.DocumentsFolder + "/Quiddex Files";
    const Case cases[] = {
        {existing, existing},
        {path("gone"), fallback},
        {"", fallback},
        {path("all.ini"), fallback},  // a file, not a folder
    };
    // Has to exist before the loop, or the last case would test a missing path instead of a file
    // where a folder is wanted.
    WriteFile(path("all.ini"), "");
    for (const Case& c : cases) {
        WriteFile(path("loc.ini"), "[General]\r\ne_DefaultLocation__Text=" + c.stored.toUtf8() + "\r\n");
        // A new record for each case, so a folder accepted in one round cannot carry over into the
        // next.
        tOptions o(loc);
        ASSERT_TRUE(o.ReadFromINI(false, path("loc.ini")));
        EXPECT_EQ(o.e_DefaultLocation__Text, c.expected) << c.stored.toStdString();
    }
}

TEST_F(OptionsTest, SavingKeepsWhatTheProgramDoesNotWrite)
{
    // Seeds a byte order mark, a comment, an unknown key and a foreign section, all of which must
    // survive a save. In these literals a \x escape swallows any hex digits that follow it, so the
    // next character must not be one.
    WriteFile(settingsFile(),
              "\xEF\xBB\xBF; kept\r\n[Window]\r\nMyOwnKey=abc\r\nf_Main__Left=5\r\n"
              "[tb_Standard]\r\nLayoutBlob=0011\r\n"
              "[Somebody Else]\r\nx=\xE2\x82\xAC\r\n"
              "[Dictionaries]\r\nold_DICT=1\r\n");
    tOptions o(loc);
    ASSERT_TRUE(o.ReadFromINI(false));
    o.f_Main__Left = 77;
    o.Dictionaries = {"en_US"};
    ASSERT_TRUE(o.SaveToINI());

    IniFile ini;
    ASSERT_TRUE(ini.load(settingsFile()));
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Utf8);
    // Looks at the raw bytes because IniFile would hide the mark and the line endings.
    // f_Main__Left changes from 5 to 77 in its old place, after the unknown key.
    EXPECT_TRUE(
        ReadAll(settingsFile()).startsWith("\xEF\xBB\xBF; kept\r\n[Window]\r\nMyOwnKey=abc\r\nf_Main__Left=77\r\n"));
    EXPECT_EQ(ini.readString("tb_Standard", "LayoutBlob", "?"), "0011");
    EXPECT_EQ(ini.readString("Somebody Else", "x", "?"), QStringLiteral("\u20ac"));
    // The dictionaries section is rewritten from the active list.
    EXPECT_EQ(ini.readSection("Dictionaries"), IniPairs({{"en_US", "1"}}));
    // Sections follow in the order the settings are written.
    const QStringList sections = ini.sections();
    const QStringList ours = {"Window",
                              "General",
                              "List",
                              "Groups",
                              "Filter",
                              "Print",
                              "Dial",
                              "Protection",
                              "Advanced",
                              "DontShowAgain",
                              "RunOnce",
                              "Proofing",
                              "SameTextProperties",
                              "SameParaProperties"};
    // Sections not in the list, such as the toolbar and foreign ones, are filtered out, so this
    // checks the relative order alone.
    QStringList seen;
    for (const QString& s : sections)
        if (ours.contains(s)) seen << s;
    EXPECT_EQ(seen, ours);
}

TEST_F(OptionsTest, RecentFilesBeyondTheMaximumStayInTheFile)
{
    QByteArray mru = "[MRU]\r\n";
    for (int n = 1; n <= 10; ++n) mru += QByteArray::number(n) + "=/cards/f" + QByteArray::number(n) + ".qdx\r\n";
    WriteFile(settingsFile(), mru);

    tOptions o(loc);
    ASSERT_TRUE(o.ReadFromINI(false));
    // All ten are loaded although the initial maximum setting is 5; the list is cut when
    // setMaxEntries is called, not by reading.
    ASSERT_EQ(o.RecentFiles.count(), 10);
    EXPECT_EQ(o.RecentFiles.at(0), "/cards/f1.qdx");
    o.e_MRU__value = 5;
    // Leaves f1 to f5. Adding new.qdx then pushes out f5, so the save writes new and f1 to f4 to
    // keys 1 to 5 and does not touch keys 6 to 10. That is why f5 is the one entry missing from
    // the file.
    o.RecentFiles.setMaxEntries(o.e_MRU__value);  // what applying the settings does
    o.RecentFiles.add("/cards/new.qdx");
    ASSERT_TRUE(o.SaveToINI());

    IniFile ini;
    ASSERT_TRUE(ini.load(settingsFile()));
    EXPECT_EQ(ini.readSection("MRU"), IniPairs({{"1", "/cards/new.qdx"},
                                                {"2", "/cards/f1.qdx"},
                                                {"3", "/cards/f2.qdx"},
                                                {"4", "/cards/f3.qdx"},
                                                {"5", "/cards/f4.qdx"},
                                                {"6", "/cards/f6.qdx"},
                                                {"7", "/cards/f7.qdx"},
                                                {"8", "/cards/f8.qdx"},
                                                {"9", "/cards/f9.qdx"},
                                                {"10", "/cards/f10.qdx"}}));

    // At the next start all ten are read, and applying the maximum keeps the five newest.
    tOptions next(loc);
    ASSERT_TRUE(next.ReadFromINI(false));
    next.RecentFiles.setMaxEntries(next.e_MRU__value);
    EXPECT_EQ(next.RecentFiles.files(),
              QStringList({"/cards/new.qdx", "/cards/f1.qdx", "/cards/f2.qdx", "/cards/f3.qdx", "/cards/f4.qdx"}));

    // Fewer entries than the maximum: the keys above the list are deleted.
    next.RecentFiles.clear();
    next.RecentFiles.add("/only.qdx");
    ASSERT_TRUE(next.SaveToINI());
    ASSERT_TRUE(ini.load(settingsFile()));
    // Keys 2 to 5 are within the maximum but have no entry any more, so they go; 6 to 10 lie
    // beyond it and stay.
    EXPECT_EQ(ini.keys("MRU"), QStringList({"1", "6", "7", "8", "9", "10"}));
}

TEST(RecentFiles, EqualEntryMovesToTopAndTheMaximumCuts)
{
    tRecentFiles r;
    r.setMaxEntries(3);
    // After /a, /b, /c the list is c, b, a. The second /b moves up to give b, c, a, and /d then
    // pushes out /a, leaving d, b, c.
    for (const char* f : {"/a", "/b", "/c", "/b", "/d"}) r.add(f);
    EXPECT_EQ(r.files(), QStringList({"/d", "/b", "/c"}));
    r.add("/B");  // paths differ by case on this platform
    EXPECT_EQ(r.files(), QStringList({"/B", "/d", "/b"}));
    // A negative maximum is treated as 0, which empties the list.
    r.setMaxEntries(-4);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.maxEntries(), 0);
}

TEST_F(OptionsTest, OnlyDictionariesPresentAndSwitchedOnBecomeActive)
{
    QDir().mkpath(dictionaries());
    for (const char* dic : {"en_US.dic", "de_DE.dic", "nl_NL.dic", "en_US.aff"})
        WriteFile(dictionaries() + '/' + dic, "");
    // EN_us matches en_US.dic despite its case and takes the spelling of the file name. The others
    // drop out: de_DE is switched off, fr_FR has no .dic file, and "yes" does not count as on. The
    // .dic files are empty, so their content plays no part.
    WriteFile(path("d.ini"), "[Dictionaries]\r\nEN_us=1\r\nde_DE=0\r\nfr_FR=1\r\nnl_NL=yes\r\n");
    tOptions o(loc);
    ASSERT_TRUE(o.ReadFromINI(false, path("d.ini")));
    EXPECT_EQ(o.Dictionaries, QStringList({"en_US"}));
}

TEST_F(OptionsTest, ToolbarButtonsKeepTheirVisibilityWhenTheFileIsSilent)
{
    // The section name differs in case from the record's TB_Paragraph and must still be found.
    // tb_Italic is not mentioned, so it keeps its false.
    WriteFile(path("t.ini"), "[TB_PARAGRAPH]\r\ntb_Bold=0\r\n");
    tOptions o(loc);
    o.ToolbarButtons = {{"TB_Paragraph", {{"tb_Bold", true}, {"tb_Italic", false}}},
                        {"tb_Dial", {{"tb_DialNow", true}}}};
    bool layoutRead = false;
    // The callback gets the loaded INI file, so toolbar layout can be read in the same pass as the
    // settings.
    o.ReadToolbarLayout = [&](const IniFile& ini) { layoutRead = ini.sectionExists("tb_paragraph"); };
    ASSERT_TRUE(o.ReadFromINI(false, path("t.ini")));
    EXPECT_FALSE(o.ToolbarButtons[0].Buttons[0].Visible);
    EXPECT_FALSE(o.ToolbarButtons[0].Buttons[1].Visible);
    EXPECT_TRUE(o.ToolbarButtons[1].Buttons[0].Visible);
    EXPECT_TRUE(layoutRead);

    o.SaveToolbarLayout = [](IniFile& ini) { ini.writeString("tb_Dial", "State", "AAAA"); };
    ASSERT_TRUE(o.SaveToINI(path("t.ini")));
    IniFile ini;
    ASSERT_TRUE(ini.load(path("t.ini")));
    // State comes after tb_DialNow, so the save callback adds to the section once the visibility
    // is written, and neither wipes out the other.
    EXPECT_EQ(ini.readSection("tb_Dial"), IniPairs({{"tb_DialNow", "1"}, {"State", "AAAA"}}));
    EXPECT_EQ(ini.readSection("TB_Paragraph"), IniPairs({{"tb_Bold", "0"}, {"tb_Italic", "0"}}));
}

TEST_F(OptionsTest, StartMinimizedIsReadAlone)
{
    WriteFile(settingsFile(), "[Window]\r\nchb_StartMinimized__checked=1\r\nchb_stayOnTop__checked=1\r\n");
    tOptions o(loc);
    EXPECT_TRUE(o.ReadStartMinimizedFromINI());
    EXPECT_TRUE(o.chb_StartMinimized__checked);
    // The file switches this on as well, but a read of the single start key must not touch other
    // fields.
    EXPECT_FALSE(o.chb_stayOnTop__checked);
    // Missing: the current value stands.
    WriteFile(path("empty.ini"), "[Window]\r\n");
    // The true comes from the earlier read, since this file lacks the key.
    EXPECT_TRUE(o.ReadStartMinimizedFromINI(path("empty.ini")));
}

TEST_F(OptionsTest, AFileThatCannotBeReadChangesNothing)
{
    // A folder with the file's name cannot be opened as a file whatever rights the user has, which
    // makes the failure dependable.
    QDir().mkpath(path("a folder.ini"));
    tOptions o(loc);
    ChangeEveryKey(o);
    const tOptions before = o;
    EXPECT_FALSE(o.ReadFromINI(false, path("a folder.ini")));
    EXPECT_FALSE(o.LastError().isEmpty());
    // Even the fields that fall back to 0 when their key is absent keep their values, so a failed
    // read stops before any fallback is applied.
    ExpectSameKeyedFields(before, o);
    EXPECT_FALSE(o.SaveToINI(path("a folder.ini")));
    // The failed save must not have replaced the folder with a file.
    EXPECT_TRUE(QFileInfo(path("a folder.ini")).isDir());
    // No file name at all: nothing to read.
    o.sIniFile.clear();
    EXPECT_FALSE(o.ReadFromINI(false));
}

TEST_F(OptionsTest, PortableProgramKeepsEverythingBesideItself)
{
    // Set before building the record, because the constructor already derives sIniFile and the
    // default card folder from it.
    loc.Portable = true;
    tOptions o(loc);
    EXPECT_EQ(o.sIniFile, loc.ProgramFolder + "Quiddex Settings.ini");
    EXPECT_EQ(o.e_DefaultLocation__Text, loc.ProgramFolder);
    o.chb_OpenLast__checked = true;
    ASSERT_TRUE(o.SaveToINI());
    EXPECT_TRUE(QFile::exists(loc.ProgramFolder + "Quiddex Settings.ini"));
    EXPECT_FALSE(QFile::exists(settingsFile()));

    tOptions next(loc);
    ASSERT_TRUE(next.ReadFromINI(false));
    EXPECT_TRUE(next.chb_OpenLast__checked);
    EXPECT_EQ(next.e_DefaultLocation__Text, loc.ProgramFolder);
    // The test never makes this folder itself, so loading or saving the options creates it beside
    // the program.
    EXPECT_TRUE(QFileInfo(loc.ProgramFolder + "dictionaries").isDir());
}
