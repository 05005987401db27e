#pragma once

// The program's settings record and its settings file.
//
// Every setting that has a key is listed once, in Keys(): section, key, type, field, initial
// value and the Options dialog's control. Reading and writing walk that table in order, so
// the file lists sections and keys in table order. A key that is missing, or an integer that
// does not parse, leaves the field as it is, except the few marked ZeroWhenMissing.

#include "settings/Colors.h"
#include "settings/IniFile.h"
#include "settings/tFont.h"
#include "settings/tLocations.h"
#include "settings/tRecentFiles.h"

#include "richtext/StyleSheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <variant>

namespace qdx {

class tOptions;

enum class tOptionType { Integer, Boolean, Colour, String, Font };

struct tOptionKey {
    enum Flag : unsigned {
        Geometry = 1,         // window position and list size: not read when DlgOnly
        ZeroWhenMissing = 2,  // 0 at every reading when missing or unreadable
        CardFolder = 4,       // must name an existing folder, else the default card-file folder
    };
    using Member = std::variant<int tOptions::*, bool tOptions::*, QString tOptions::*, tFont tOptions::*>;

    const char* Section;
    const char* Key;  // for a font the five keys FontName ... FontStyle
    tOptionType Type;
    Member Field;
    int Default;              // Integer, Boolean and Colour
    const char* DefaultText;  // String; CardFolder computes its own
    unsigned Flags;
    const char* Control;  // the Options dialog's control, nullptr when none
};

// One item of a toolbar that the user may hide; the window lists its items (with their
// current visibility) before the settings are read and applies them afterwards.
struct tToolbarButton {
    QString Name;
    bool Visible = true;
};
struct tToolbarButtons {
    QString Toolbar;  // also the section name
    QList<tToolbarButton> Buttons;
};

class tOptions {
public:
    static inline const QString FontName = QStringLiteral("FontName");
    static inline const QString FontCharSet = QStringLiteral("FontCharSet");
    static inline const QString FontColor = QStringLiteral("FontColor");
    static inline const QString FontSize = QStringLiteral("FontSize");
    static inline const QString FontStyle = QStringLiteral("FontStyle");

    static inline const QString HeaderStyleSection = QStringLiteral("Header_Style");
    static inline const QString CustomStylesSection = QStringLiteral("Custom_Styles");
    static inline const QString SameTextSection = QStringLiteral("SameTextProperties");
    static inline const QString SameParaSection = QStringLiteral("SameParaProperties");
    static inline const QString DictionariesSection = QStringLiteral("Dictionaries");

    // The record with its initial values; sIniFile is set, nothing is created on disk.
    explicit tOptions(tLocations locations = tLocations::System());

    static std::span<const tOptionKey> Keys();
    // The table row of a section and key (compared ignoring case), or nullptr.
    static const tOptionKey* FindKey(const QString& section, const QString& key);
    // The table row of a field, or nullptr for a field without a key.
    static const tOptionKey* KeyOf(tOptionKey::Member field);

    // Reads fName, or sIniFile when fName is empty (nothing when both are). With DlgOnly the
    // window geometry and the recently-used list stay as they are. A file that does not
    // exist reads as empty; one that cannot be read changes nothing and gives false.
    bool ReadFromINI(bool DlgOnly, const QString& fName = QString());
    // The same from a copy already in memory.
    void ReadFromINI(bool DlgOnly, const IniFile& ini);
    // Writes everything to fName, or to the settings file (created if missing). Sections and
    // keys of the file that the record does not write stay. False when the file could not
    // be read or written (LastError() says why); the file is then unchanged.
    bool SaveToINI(const QString& fName = QString());
    // Writes everything into a copy in memory.
    void SaveToINI(IniFile& ini) const;
    // Reads only whether to start minimised (fName empty: sIniFile).
    bool ReadStartMinimizedFromINI(const QString& fName = QString());
    QString LastError() const { return m_lastError; }

    const tLocations& Locations() const { return m_locations; }
    QString GetSettingsFilePath(bool createIfMissing) const { return m_locations.GetSettingsFilePath(createIfMissing); }
    QString GetDefaultSettingsFilePath() const { return m_locations.GetDefaultSettingsFilePath(); }
    QString GetDefaultCardFolder() const { return m_locations.GetDefaultCardFolder(); }
    QString GetDictionariesFolder(bool createIfMissing) const
    {
        return m_locations.GetDictionariesFolder(createIfMissing);
    }

    // The list width as last read; the window applies it after everything else.
    int ListSizeWBuf() const { return ListSize_W_buf; }

    QString sIniFile;

    int f_Main__Left = 0;
    int f_Main__Top = 0;
    int f_Main__Left_2 = 0;
    int f_Main__Top_2 = 0;
    int f_Main__Width = 0;
    int f_Main__Height = 0;
    int f_Main__WindowState = 0;  // 0 normal, 1 minimised, 2 maximised

    bool RV_Header__Visible = false;
    bool RVRuler__Visible = false;
    bool StatusBar__Visible = false;
    bool StatusBar_Created__Visible = false;
    bool StatusBar_Modified__Visible = false;
    bool pn_Groups__Visible = false;
    bool ac_Groups_ShowNewTab__checked = false;
    bool ac_Groups_ShowUngroupedTab__checked = false;
    bool ac_LockToolbars__checked = false;
    bool ac_File_Lock__checked = false;
    bool pn_List__ShowCaption = false;

    int Modem__MaxAttempts = 0;
    int cb_SortCards__ItemIndex = 0;
    int cb_SortOrder__ItemIndex = 0;
    QString e_Modem__Text;

    // The export commands' scope and List Only choice, kept for the run only.
    int cb_ExportCards__ItemIndex = 0;
    bool chb_ExportListOnly__Checked = false;

    int cb_PrintCards__ItemIndex = 0;
    bool chb_PrintListOnly__Checked = false;

    tFont e_Filter__Font;
    tFont LV__Font;
    tFont ts_Groups__Font;
    TColor LV__Color = 0;
    TColor e_Filter__Color = 0;

    bool b_Filter__Visible = false;
    bool chb_LV_Gridlines__checked = false;
    bool chb_LV_Columns__checked = false;
    bool chb_OpenLast__checked = false;
    bool chb_GoToLastSavedCard_Checked = false;
    int e_MRU__value = 0;
    bool chb_AutoSave__checked = false;
    int e_Autosave__value = 0;  // minutes
    bool chb_Backup__checked = false;
    QString e_DefaultLocation__Text;
    QString e_BackupLocation__Text;

    bool chb_DetectPhNrFromTitle__checked = false;
    int e_Autodial_Min__Value = 0;
    QString e_Autodial_Prefix__Text;
    bool chb_savephonenr__checked = false;
    QString cb_DTformat__text;
    QString cb_Language__text;
    bool chb_AltDial__checked = false;
    bool chb_DialLetters__checked = false;
    QString e_DialPrefix__text;

    bool chb_PageBreaks__checked = false;
    bool chb_export_PageBreaks__checked = false;
    bool chb_SystemTray__checked = false;
    bool chb_FilterWholeWords__checked = false;
    bool chb_FilterFromStart__checked = false;
    bool chb_AutoShowTablesToolbar__checked = false;

    int d_gb_StartGroup_ItemIndex = 0;  // 0 all cards, 1 last used, 2 specific
    QString cb_StartupGroup__text;
    QString LastUsedGroup;

    bool chb_MinimizeOnClosing__checked = false;
    bool chb_StartMinimized__checked = false;
    bool chb_stayOnTop__checked = false;
    bool chb_LiveSpellChecking__checked = false;
    bool ac_Card_ShowIcons__checked = false;

    int DefaultCardIcon = 0;
    int RulerUnits = 0;
    TColor cb_CardBackground__Selected = 0;
    int d_cb_Groups_Position__ItemIndex = 0;
    bool chb_ShowHints__checked = false;

    int RVPrint__BottomMarginMM = 0;
    int RVPrint__LeftMarginMM = 0;
    int RVPrint__RightMarginMM = 0;
    int RVPrint__TopMarginMM = 0;

    bool DontShowAgain_Lock = false;
    int ListSize_H = 0;
    int ListSize_W = 0;

    int d_cb_Tasks_ItemIndex = 0;
    bool chb_LastUsedTaskPanel__checked = false;
    bool RunOnce_AppendOldCustomDictionary = false;

    // Template cards: the group that holds them, and the mask of {time} ({date} takes
    // cb_DTformat__text).
    QString TemplatesGroup;
    QString TemplateTimeMask;
    // The dated versions kept of each card file: at most this many megabytes (0: none kept).
    int HistoryLimitMB = 0;

    // What else the settings file carries for other parts of the program.

    // The card header uses text style 0 and paragraph style 0 of HeaderSheet; TemplateSheet
    // holds the templates of the Styles panel. A missing section reads as the built-in
    // default sheet.
    StyleSheet HeaderSheet;
    StyleSheet TemplateSheet;

    // Style properties left out when styles are compared.
    QSet<QString> TextIgnoreSet;
    QSet<QString> ParaIgnoreSet;

    tRecentFiles RecentFiles;
    QList<tToolbarButtons> ToolbarButtons;
    // Language names of the active spelling dictionaries, in the dictionaries folder's order.
    QStringList Dictionaries;

    // The window's toolbar layout, kept in the toolbar sections beside the button keys
    // (a layout writer must not erase those sections). Called last when reading and before
    // the file is written when saving.
    std::function<void(const IniFile&)> ReadToolbarLayout;
    std::function<void(IniFile&)> SaveToolbarLayout;

private:
    void ReadKey(const IniFile& ini, const tOptionKey& k);
    void WriteKey(IniFile& ini, const tOptionKey& k) const;
    void ReadFont(const IniFile& ini, const QString& section, tFont& font) const;
    static void WriteFont(IniFile& ini, const QString& section, const tFont& font);

    int ListSize_W_buf = 0;
    tLocations m_locations;
    QString m_lastError;
};

}  // namespace qdx
