/*
 * Fills the settings record with its initial values and moves it to and from an INI file by
 * walking one table, OptionKeys, whose rows tie a section and key to a member pointer of tOptions.
 * ReadKey and WriteKey choose what to do from the type of that pointer, so a plain new setting
 * needs a field and a row but no code of its own. Style sheets, ignore sets, recent files, toolbar
 * buttons and dictionaries do not fit the table and are handled after it. The overloads taking a
 * file name load or save the file and leave the rest to those taking an IniFile. Toolbar buttons
 * must be listed before a read, because only listed ones are looked up.
 */
#include "settings/tOptions.h"

#include "richtext/StyleProperties.h"

#include <QDir>
#include <QFileInfo>

namespace qdx {

namespace {

using T = tOptionType;
using F = tOptionKey::Flag;

// These helpers build the table rows, so that a row cannot pair a type tag with a field of another
// type. An Integer row leaves DefaultText null, as its initial value travels in Default.
constexpr tOptionKey Int(const char* s, const char* k, int tOptions::*f, int def, const char* control = nullptr,
                         unsigned flags = 0)
{
    return {s, k, T::Integer, f, def, nullptr, flags, control};
}
// The initial value is stored as 1 or 0 in the integer Default, and the constructor turns it back
// with != 0. There is no flags parameter, so a Boolean row cannot be marked Geometry:
// StatusBar__Visible is in the Window section, yet it is read with DlgOnly too.
constexpr tOptionKey Bool(const char* s, const char* k, bool tOptions::*f, bool def, const char* control = nullptr)
{
    return {s, k, T::Boolean, f, def ? 1 : 0, nullptr, 0, control};
}
// The field goes into the int alternative of Member, so colours take the integer branch wherever
// the table is visited. Only the type tag tells them from plain numbers.
constexpr tOptionKey Colour(const char* s, const char* k, TColor tOptions::*f, TColor def,
                            const char* control = nullptr)
{
    return {s, k, T::Colour, f, def, nullptr, 0, control};
}
// The initial text goes into DefaultText and Default stays 0. For a row marked CardFolder the
// constructor ignores def and asks m_locations for the folder.
constexpr tOptionKey Str(const char* s, const char* k, QString tOptions::*f, const char* def,
                         const char* control = nullptr, unsigned flags = 0)
{
    return {s, k, T::String, f, 0, def, flags, control};
}
// One row stands for five keys, so Key is null and code that looks at Key must allow for that. The
// row carries no initial value either; the constructor sets the fonts by hand.
constexpr tOptionKey Font(const char* s, tFont tOptions::*f, const char* control)
{
    return {s, nullptr, T::Font, f, 0, nullptr, 0, control};
}

// Sections in the order they are read and written, keys in their order within a section.
// The initial value of a setting the window owns is the window's initial state; the window
// refreshes the record from itself before reading, so a missing key keeps what it shows.
const tOptionKey OptionKeys[] = {
    Int("Window", "f_Main__Left", &tOptions::f_Main__Left, 100, nullptr, F::Geometry),
    Int("Window", "f_Main__Top", &tOptions::f_Main__Top, 100, nullptr, F::Geometry),
    Int("Window", "f_Main__Left_2", &tOptions::f_Main__Left_2, 100, nullptr, F::Geometry),
    Int("Window", "f_Main__Top_2", &tOptions::f_Main__Top_2, 100, nullptr, F::Geometry),
    Int("Window", "f_Main__Width", &tOptions::f_Main__Width, 800, nullptr, F::Geometry),
    Int("Window", "f_Main__Height", &tOptions::f_Main__Height, 600, nullptr, F::Geometry),
    Int("Window", "f_Main__WindowState", &tOptions::f_Main__WindowState, 0, nullptr, F::Geometry),
    Int("Window", "ListSize_H", &tOptions::ListSize_H, 120, nullptr, F::Geometry),
    Int("Window", "ListSize_W", &tOptions::ListSize_W, 180, nullptr, F::Geometry),
    Bool("Window", "rv_Header__Visible", &tOptions::RV_Header__Visible, true, "d_rv_Header__Visible"),
    Bool("Window", "RVRuler__Visible", &tOptions::RVRuler__Visible, false, "d_RVRuler__Visible"),
    Bool("Window", "StatusBar__Visible", &tOptions::StatusBar__Visible, true, "d_StatusBar__Visible"),
    Bool("Window", "StatusBar_Created__Visible", &tOptions::StatusBar_Created__Visible, true,
         "d_StatusBar_Created__Visible"),
    Bool("Window", "StatusBar_Modified__Visible", &tOptions::StatusBar_Modified__Visible, true,
         "d_StatusBar_Modified__Visible"),
    Bool("Window", "ac_LockToolbars__checked", &tOptions::ac_LockToolbars__checked, false, "d_chb_LockToolbars"),
    Bool("Window", "chb_AutoShowTablesToolbar__checked", &tOptions::chb_AutoShowTablesToolbar__checked, true,
         "chb_AutoShowTablesToolbar"),
    Bool("Window", "chb_SystemTray__checked", &tOptions::chb_SystemTray__checked, false, "chb_SystemTray"),
    Bool("Window", "chb_MinimizeOnClosing__checked", &tOptions::chb_MinimizeOnClosing__checked, false,
         "chb_MinimizeOnClosing"),
    Bool("Window", "chb_StartMinimized__checked", &tOptions::chb_StartMinimized__checked, false, "chb_StartMinimized"),
    Bool("Window", "chb_stayOnTop__checked", &tOptions::chb_stayOnTop__checked, false, "chb_stayOnTop"),
    Bool("Window", "chb_ShowHints__checked", &tOptions::chb_ShowHints__checked, true, "chb_ShowHints"),

    Int("General", "cb_SortCards__ItemIndex", &tOptions::cb_SortCards__ItemIndex, 0, "cb_SortCards",
        F::ZeroWhenMissing),
    Int("General", "cb_SortOrder__ItemIndex", &tOptions::cb_SortOrder__ItemIndex, 0, "cb_SortOrder",
        F::ZeroWhenMissing),
    Bool("General", "chb_OpenLast__checked", &tOptions::chb_OpenLast__checked, false, "chb_OpenLast"),
    Bool("General", "chb_GoToLastSavedCard_Checked", &tOptions::chb_GoToLastSavedCard_Checked, false,
         "chb_GoToLastSavedCard"),
    Int("General", "e_MRU__value", &tOptions::e_MRU__value, 5, "e_MRU"),
    Bool("General", "chb_AutoSave__checked", &tOptions::chb_AutoSave__checked, false, "chb_AutoSave"),
    Int("General", "e_AutoSave__value", &tOptions::e_Autosave__value, 10, "e_Autosave"),
    Bool("General", "chb_Backup_checked", &tOptions::chb_Backup__checked, true, "chb_backup"),
    Str("General", "e_DefaultLocation__Text", &tOptions::e_DefaultLocation__Text, "", "e_DefaultLocation",
        F::CardFolder),
    Str("General", "e_BackupLocation__Text", &tOptions::e_BackupLocation__Text, "", "e_BackupLocation"),
    Int("General", "DefaultCardIcon", &tOptions::DefaultCardIcon, -1),
    Int("General", "RulerUnits", &tOptions::RulerUnits, 1, "cb_RulerUnits"),
    Colour("General", "cb_CardBackground__Selected", &tOptions::cb_CardBackground__Selected, clNone,
           "cb_CardBackground"),
    Bool("General", "chb_FilterWholeWords__checked", &tOptions::chb_FilterWholeWords__checked, false,
         "chb_FilterWholeWords"),
    Bool("General", "chb_FilterFromStart__checked", &tOptions::chb_FilterFromStart__checked, false,
         "chb_FilterFromStart"),
    Int("General", "d_cb_Tasks_ItemIndex", &tOptions::d_cb_Tasks_ItemIndex, 0, "d_cb_Tasks", F::ZeroWhenMissing),
    Bool("General", "chb_LastUsedTaskPanel_checked", &tOptions::chb_LastUsedTaskPanel__checked, false,
         "chb_LastUsedTaskPanel"),

    Bool("List", "chb_LV_Gridlines__checked", &tOptions::chb_LV_Gridlines__checked, false, "chb_LV_Gridlines"),
    Bool("List", "chb_LV_Columns__checked", &tOptions::chb_LV_Columns__checked, false, "chb_LV_Columns"),
    Bool("List", "ac_Card_ShowIcons__checked", &tOptions::ac_Card_ShowIcons__checked, false, "chb_LV_Icons"),
    Colour("List", "Color", &tOptions::LV__Color, clInfoBk, "d_LV"),
    Bool("List", "pn_List__ShowCaption", &tOptions::pn_List__ShowCaption, false, "d_pn_List__ShowCaption"),
    Font("List", &tOptions::LV__Font, "d_LV"),

    Bool("Groups", "ts_Groups__Visible", &tOptions::pn_Groups__Visible, true, "d_pn_Groups__Visible"),
    Bool("Groups", "ac_Groups_ShowNewTab__checked", &tOptions::ac_Groups_ShowNewTab__checked, true,
         "d_Groups_ShowNewTab"),
    Bool("Groups", "ac_Groups_ShowUngroupedTab__checked", &tOptions::ac_Groups_ShowUngroupedTab__checked, true,
         "d_Groups_ShowUngroupedTab"),
    Int("Groups", "gb_StartGroup_ItemIndex", &tOptions::d_gb_StartGroup_ItemIndex, 0, "rb_StartupGroup_0"),
    Str("Groups", "cb_StartupGroup__text", &tOptions::cb_StartupGroup__text, "", "cb_StartupGroup"),
    Str("Groups", "LastUsedGroup", &tOptions::LastUsedGroup, ""),
    Int("Groups", "d_cb_Groups_Position__ItemIndex", &tOptions::d_cb_Groups_Position__ItemIndex, 0,
        "d_cb_Groups_Position"),
    Font("Groups", &tOptions::ts_Groups__Font, "d_ts_Groups"),

    Font("Filter", &tOptions::e_Filter__Font, "d_e_Filter"),
    Colour("Filter", "Color", &tOptions::e_Filter__Color, clMaroon, "d_e_Filter"),
    Bool("Filter", "b_Filter__Visible", &tOptions::b_Filter__Visible, true, "d_b_Filter__Visible"),

    Int("Print", "cb_PrintCards__ItemIndex", &tOptions::cb_PrintCards__ItemIndex, 3, "cb_PrintCards"),
    Bool("Print", "chb_PrintListOnly__Checked", &tOptions::chb_PrintListOnly__Checked, false, "chb_PrintListOnly"),
    Bool("Print", "chb_PageBreaks__checked", &tOptions::chb_PageBreaks__checked, false, "chb_PageBreaks"),
    Bool("Print", "chb_export_PageBreaks__checked", &tOptions::chb_export_PageBreaks__checked, false),
    Int("Print", "RVPrint__BottomMarginMM", &tOptions::RVPrint__BottomMarginMM, 20),
    Int("Print", "RVPrint__LeftMarginMM", &tOptions::RVPrint__LeftMarginMM, 20),
    Int("Print", "RVPrint__RightMarginMM", &tOptions::RVPrint__RightMarginMM, 20),
    Int("Print", "RVPrint__TopMarginMM", &tOptions::RVPrint__TopMarginMM, 20),

    Str("Dial", "e_Modem__Text", &tOptions::e_Modem__Text, "Default", "e_Modem"),
    Int("Dial", "Modem__MaxAttempts", &tOptions::Modem__MaxAttempts, 3, "d_Modem__MaxAttempts"),
    Bool("Dial", "chb_DetectPhNrFromTitle__checked", &tOptions::chb_DetectPhNrFromTitle__checked, false,
         "chb_DetectPhNrFromTitle"),
    Int("Dial", "e_Autodial_Min__Value", &tOptions::e_Autodial_Min__Value, 6, "e_Autodial_min"),
    Str("Dial", "e_AutodialPrefix__Text", &tOptions::e_Autodial_Prefix__Text, "", "e_AutodialPrefix"),
    Bool("Dial", "chb_savephonenr__checked", &tOptions::chb_savephonenr__checked, true, "chb_savephonenr"),
    Bool("Dial", "chb_AltDial__checked", &tOptions::chb_AltDial__checked, false, "chb_AltDial"),
    Bool("Dial", "chb_DialLetters__checked", &tOptions::chb_DialLetters__checked, true, "chb_DialLetters"),
    Str("Dial", "e_DialPrefix__text", &tOptions::e_DialPrefix__text, "", "e_DialPrefix"),

    Bool("Protection", "ac_File_Lock__checked", &tOptions::ac_File_Lock__checked, false),
    Str("Advanced", "cb_DTformat__text", &tOptions::cb_DTformat__text, "Long Date", "cb_DTformat"),
    // Empty: the desktop's language.
    Str("Advanced", "cb_Language__text", &tOptions::cb_Language__text, "", "cb_Language"),
    Bool("DontShowAgain", "File_Lock", &tOptions::DontShowAgain_Lock, false),
    Bool("RunOnce", "RunOnce_AppendOldCustomDictionary", &tOptions::RunOnce_AppendOldCustomDictionary, true),
    Bool("Proofing", "chb_LiveSpellChecking__checked", &tOptions::chb_LiveSpellChecking__checked, false,
         "chb_LiveSpellChecking"),
    Str("Templates", "TemplatesGroup", &tOptions::TemplatesGroup, "Templates"),
    Str("Templates", "TimeMask", &tOptions::TemplateTimeMask, "hh:nn"),
    Int("History", "HistoryLimitMB", &tOptions::HistoryLimitMB, 100),
};

// A null pointer, as in the Key of a font row, gives a null QString.
QString L1(const char* s) { return QString::fromLatin1(s); }

// False for an empty path or one that names a file. A link to a folder counts as a folder, since
// isDir() follows links.
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

// The body may use m_locations at once, because the initialiser list has already moved the
// argument into it. From then on the parameter itself must not be used.
tOptions::tOptions(tLocations locations) : m_locations(std::move(locations))
{
    for (const tOptionKey& k : OptionKeys) {
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                // The branch is chosen at compile time for each alternative of Member, and colours
                // come through the int one. Font members match none of the branches and are left
                // for the assignments after the loop.
                if constexpr (std::is_same_v<M, int tOptions::*>) this->*member = k.Default;
                else if constexpr (std::is_same_v<M, bool tOptions::*>) this->*member = k.Default != 0;
                else if constexpr (std::is_same_v<M, QString tOptions::*>)
                    this->*member = k.Flags & F::CardFolder ? m_locations.GetDefaultCardFolder() : L1(k.DefaultText);
            },
            k.Field);
    }
    // A new Font row needs its own assignment here, as the table cannot supply one.
    LV__Font = tFont::Default();
    ts_Groups__Font = tFont::Default();
    e_Filter__Font = tFont::Default();
    // The filter font differs from the default in these three parts only; its name and character
    // set stay those of tFont::Default().
    e_Filter__Font.Color = clYellow;
    e_Filter__Font.Style = tFont::fsBold;
    e_Filter__Font.Size = 8;
    HeaderSheet = StyleSheet::builtinDefault();
    TemplateSheet = StyleSheet::builtinDefault();
    // These sets hold until the first reading, which empties them and goes by each property's
    // ignoredByDefault where the file has no key.
    TextIgnoreSet = defaultTextIgnoreSet();
    ParaIgnoreSet = defaultParaIgnoreSet();
    // Keeps ListSizeWBuf() useful before anything is read: it then gives the table's initial 180
    // and not 0.
    ListSize_W_buf = ListSize_W;
    sIniFile = m_locations.GetSettingsFilePath(false);
}

std::span<const tOptionKey> tOptions::Keys() { return OptionKeys; }

// Font rows are skipped by the test of k.Key, which has to come first. Asking for "List" and
// "FontName" therefore gives nullptr, although the file has such a key.
const tOptionKey* tOptions::FindKey(const QString& section, const QString& key)
{
    for (const tOptionKey& k : OptionKeys)
        if (k.Key && section.compare(L1(k.Section), Qt::CaseInsensitive) == 0 &&
            key.compare(L1(k.Key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// Variants are equal only when they hold the same alternative and the same member pointer, so
// fields of different types never match. Font rows can be found this way, unlike with FindKey.
const tOptionKey* tOptions::KeyOf(tOptionKey::Member field)
{
    for (const tOptionKey& k : OptionKeys)
        if (k.Field == field) return &k;
    return nullptr;
}

// Each part is read by itself, so a section with only FontSize changes the size and keeps the rest
// of the font.
void tOptions::ReadFont(const IniFile& ini, const QString& section, tFont& font) const
{
    if (const auto name = ini.value(section, FontName)) font.Name = *name;
    // A character set must fit 0 to 255: 300 in the file is passed over and the font keeps the one
    // it has.
    if (const auto v = ini.readIntegerOpt(section, FontCharSet); v && *v >= 0 && *v <= 255) font.CharSet = *v;
    if (const auto v = ini.readIntegerOpt(section, FontColor)) font.Color = *v;
    if (const auto v = ini.readIntegerOpt(section, FontSize)) font.Size = *v;
    // Bits other than the four known styles are masked off, so they neither reach the font nor get
    // written back at the next save.
    if (const auto v = ini.readIntegerOpt(section, FontStyle))
        font.Style = *v & (tFont::fsBold | tFont::fsItalic | tFont::fsUnderline | tFont::fsStrikeOut);
}

void tOptions::WriteFont(IniFile& ini, const QString& section, const tFont& font)
{
    ini.writeString(section, FontName, font.Name);
    ini.writeInteger(section, FontCharSet, font.CharSet);
    ini.writeInteger(section, FontColor, font.Color);
    ini.writeInteger(section, FontSize, font.Size);
    ini.writeInteger(section, FontStyle, font.Style);
}

// The field's present value serves as the fallback, not the row's Default. Reading a second file
// over the first therefore keeps what the first one set wherever the second has no key.
void tOptions::ReadKey(const IniFile& ini, const tOptionKey& k)
{
    const QString section = L1(k.Section);
    const QString key = L1(k.Key);
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, int tOptions::*>) {
                // With no usable key, e_MRU__value keeps its present value, say 5, while
                // cb_SortCards__ItemIndex drops to 0 even if it was 2 before, because its row has
                // ZeroWhenMissing.
                if (const auto v = ini.readIntegerOpt(section, key)) this->*member = *v;
                else if (k.Flags & F::ZeroWhenMissing) this->*member = 0;
            } else if constexpr (std::is_same_v<M, bool tOptions::*>) {
                this->*member = ini.readBool(section, key, this->*member);
            } else if constexpr (std::is_same_v<M, QString tOptions::*>) {
                QString& field = this->*member;
                field = ini.readString(section, key, field);
                // The check runs after the fallback, so it also catches a present value whose
                // folder has gone. The default then replaces the field itself, and the next save
                // writes that default to the file.
                if ((k.Flags & F::CardFolder) && !IsFolder(field)) field = m_locations.GetDefaultCardFolder();
            } else {
                ReadFont(ini, section, this->*member);
            }
        },
        k.Field);
}

// Flags play no part in writing: window geometry is written at every save, and a value equal to
// its initial one is written too.
void tOptions::WriteKey(IniFile& ini, const tOptionKey& k) const
{
    const QString section = L1(k.Section);
    const QString key = L1(k.Key);
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, int tOptions::*>) ini.writeInteger(section, key, this->*member);
            else if constexpr (std::is_same_v<M, bool tOptions::*>) ini.writeBool(section, key, this->*member);
            else if constexpr (std::is_same_v<M, QString tOptions::*>) ini.writeString(section, key, this->*member);
            else WriteFont(ini, section, this->*member);
        },
        k.Field);
}

// When both fName and sIniFile are empty the result is false with an empty LastError(), so an
// empty error text does not mean that something was read.
bool tOptions::ReadFromINI(bool DlgOnly, const QString& fName)
{
    m_lastError.clear();
    const QString file = fName.isEmpty() ? sIniFile : fName;
    if (file.isEmpty()) return false;
    IniFile ini;
    // Loading into a local copy first is what leaves the record untouched on failure: no field is
    // assigned until the whole file is in memory.
    if (!ini.load(file)) {
        m_lastError = ini.errorString();
        return false;
    }
    ReadFromINI(DlgOnly, ini);
    return true;
}

void tOptions::ReadFromINI(bool DlgOnly, const IniFile& ini)
{
    // DlgOnly skips just the Geometry rows here and the recent files below. Style sheets, ignore
    // sets, toolbar buttons and dictionaries are read in both cases.
    for (const tOptionKey& k : OptionKeys)
        if (!(DlgOnly && (k.Flags & F::Geometry))) ReadKey(ini, k);

    HeaderSheet.fromIni(ini.readSection(HeaderStyleSection));
    TemplateSheet.fromIni(ini.readSection(CustomStylesSection));

    // Both sets are rebuilt from nothing, with ignoredByDefault as the fallback. A missing key
    // thus returns a property to its default, unlike the table's keys, which keep the present
    // value.
    TextIgnoreSet.clear();
    for (const StylePropertyName& p : kSameTextProperties)
        if (ini.readBool(SameTextSection, L1(p.name), p.ignoredByDefault)) TextIgnoreSet.insert(L1(p.name));
    ParaIgnoreSet.clear();
    for (const StylePropertyName& p : kSameParaProperties)
        if (ini.readBool(SameParaSection, L1(p.name), p.ignoredByDefault)) ParaIgnoreSet.insert(L1(p.name));

    // The list's own maximum decides how many keys are read. The e_MRU__value read above is not
    // passed on here; that takes a call of setMaxEntries().
    if (!DlgOnly) RecentFiles.readFromIni(ini);

    // A button without a key keeps the visibility it was listed with, and an empty ToolbarButtons
    // reads nothing.
    for (tToolbarButtons& bar : ToolbarButtons)
        for (tToolbarButton& b : bar.Buttons) b.Visible = ini.readBool(bar.Toolbar, b.Name, b.Visible);

    // A language becomes active only if a .dic file for it exists and its key is true. The
    // dictionaries folder comes first, so its languages precede those found only in the system
    // folders.
    Dictionaries.clear();
    for (const QString& folder :
         QStringList{m_locations.GetDictionariesFolder(true)} + m_locations.SystemDictionaryFolders) {
        for (const QString& dic : QDir(folder).entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name)) {
            // Cuts off the extension: "en_US.dic" gives the language and key "en_US".
            const QString language = dic.chopped(4);
            // The same file name in two folders gives one entry. A dictionary that has no key
            // counts as switched off.
            if (!Dictionaries.contains(language) && ini.readBool(DictionariesSection, language, false))
                Dictionaries << language;
        }
    }

    // Taken after the table has been read. With DlgOnly the width was not read, so this copies the
    // present one.
    ListSize_W_buf = ListSize_W;
    // The callback is optional, and calling an empty std::function would throw, hence the test.
    if (ReadToolbarLayout) ReadToolbarLayout(ini);
}

// An empty fName asks m_locations for the path again and does not use sIniFile, so a caller that
// has changed sIniFile must pass it to save there.
bool tOptions::SaveToINI(const QString& fName)
{
    m_lastError.clear();
    const QString file = fName.isEmpty() ? m_locations.GetSettingsFilePath(true) : fName;
    IniFile ini;
    // The present file is loaded first so that keys unknown to the record survive the save. If
    // that fails the method must stop: saving the unloaded copy would lose those keys.
    if (!ini.load(file)) {
        m_lastError = ini.errorString();
        return false;
    }
    SaveToINI(ini);
    if (!ini.save(file)) {
        m_lastError = ini.errorString();
        return false;
    }
    return true;
}

// Works on what ini already holds. Table keys are overwritten one by one, while the style and
// dictionary sections are replaced whole.
void tOptions::SaveToINI(IniFile& ini) const
{
    for (const tOptionKey& k : OptionKeys) WriteKey(ini, k);

    // A sheet replaces its whole section.
    ini.writeSection(HeaderStyleSection, HeaderSheet.toIni());
    ini.writeSection(CustomStylesSection, TemplateSheet.toIni());

    // Every property is written, false as well as true. If only the members of the set were
    // written, a property with ignoredByDefault that had been taken out of the set would come back
    // at the next reading.
    for (const StylePropertyName& p : kSameTextProperties)
        ini.writeBool(SameTextSection, L1(p.name), TextIgnoreSet.contains(L1(p.name)));
    for (const StylePropertyName& p : kSameParaProperties)
        ini.writeBool(SameParaSection, L1(p.name), ParaIgnoreSet.contains(L1(p.name)));

    RecentFiles.saveToIni(ini);

    for (const tToolbarButtons& bar : ToolbarButtons)
        for (const tToolbarButton& b : bar.Buttons) ini.writeBool(bar.Toolbar, b.Name, b.Visible);

    // Only active languages are written, so the old section has to go first; otherwise a language
    // switched off since would still be true in the file. This also drops the key of a language
    // whose .dic file was not found at the last reading.
    ini.eraseSection(DictionariesSection);
    for (const QString& language : Dictionaries) ini.writeBool(DictionariesSection, language, true);

    if (SaveToolbarLayout) SaveToolbarLayout(ini);
}

// Changes this one field and leaves the others alone. When there is no file to read or it cannot
// be loaded, the result is the field's present value, initially false; LastError() is not updated.
bool tOptions::ReadStartMinimizedFromINI(const QString& fName)
{
    const QString file = fName.isEmpty() ? sIniFile : fName;
    IniFile ini;
    // KeyOf() is dereferenced without a test, which relies on the table having a row for this
    // field. If that row is ever removed, this call has to change with it.
    if (!file.isEmpty() && ini.load(file)) ReadKey(ini, *KeyOf(&tOptions::chb_StartMinimized__checked));
    return chb_StartMinimized__checked;
}

}  // namespace qdx
