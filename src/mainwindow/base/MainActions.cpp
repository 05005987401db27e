/*
 * Keeps the tables of command names, captions and keys, and turns the main table into QActions on
 * a window. CreateMainActions first puts an ActionIndex among the window's children and then
 * enters each new action there by name. Action, FindAction and RegisterAction all go through that
 * index, so CreateMainActions has to run before them. The index belongs to its window, so two
 * windows can each have commands of the same names. The view switches are only listed here; their
 * actions join the index through RegisterAction.
 */
#include "mainwindow/base/MainActions.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QWidget>

#include <vector>

namespace qdx {

namespace {

// Joins three parts in list order: a fixed block, the twenty bookmark commands and the remaining
// block. The specs hold bare pointers, which stay valid because they point to string literals.
std::vector<MainActionSpec> BuildTable()
{
    // A row that leaves out the last field is not checkable. An "&" in a caption marks the letter
    // used with Alt in menus. The names are looked up exactly as spelled here, including upper and
    // lower case, as in "ac_SortbyTitle" beside "ac_SortByCreated".
    std::vector<MainActionSpec> t = {
        {"ac_File_New", "&New", "Ctrl+N"},
        {"ac_File_Open", "&Open", "Ctrl+O"},
        {"ac_File_Save", "&Save", "Ctrl+S"},
        {"ac_File_SaveAs", "Save &As...", "F12"},
        {"ac_File_Protect", "Pro&tect...", nullptr},
        {"ac_File_Properties", "Properties", nullptr},
        {"ac_File_Synchronize", "S&ynchronize...", nullptr},
        {"ac_Tools_ConvertToUnicode", "Convert to Unicode", nullptr},
        {"ac_MRU_Open", "Open file", nullptr},
        {"ac_MRU_Delete", "Delete link", nullptr},
        {"ac_File_Import", "&Import...", nullptr},
        {"ac_File_ImportNotes", "Import from Note Pro&grams...", nullptr},
        {"ac_File_Export", "&Export...", nullptr},
        {"ac_File_ImportFolder", "Import Fo&lder...", nullptr},
        {"ac_File_ExportFolder", "Export to Markdown Fol&der...", nullptr},
        {"ac_File_PrintPreview", "&Print Preview...", "Ctrl+F2"},
        {"ac_File_Print", "P&rint...", "Ctrl+P"},
        {"ac_File_Lock", "&Read-only mode", "F11", true},
        {"ac_File_Exit", "E&xit", "Ctrl+Q"},
        {"ac_ClearFilter", "Clear Filter", nullptr},
        {"ac_FocusFilter", "Focus Filter", "F4"},
        {"ac_FocusList", "Focus List", "F8"},
        {"ac_SortbyTitle", "Title", nullptr, true},
        {"ac_SortByCreated", "Created", nullptr, true},
        {"ac_SortByModified", "Modified", nullptr, true},
        {"ac_SortByIcons", "Icon", nullptr, true},
        {"ac_SortAscending", "Ascending", nullptr, true},
        {"ac_SortDescending", "Descending", nullptr, true},
        {"ac_Card_SelectAll", "Select All", "Ctrl+A"},
        {"ac_Groups_New", "New Group", "Ctrl+Alt+N"},
        {"ac_Groups_Delete", "Delete Current group", nullptr},
        {"ac_Groups_Rename", "Current group properties...", nullptr},
        {"ac_Groups_ShowNewTab", "Show \"new...\" tab", nullptr, true},
        {"ac_Groups_ShowUngroupedTab", "Show \"ungrouped\" tab", nullptr, true},
        {"ac_Groups_GoToAll", "All Cards", "Ctrl+Alt+A"},
        {"ac_Groups_Sort", "Sort Groups", nullptr},
        {"ac_Card_RemoveFromGroup", "Remove from Group", nullptr},
        {"ac_FormatBackground", "&Background...", nullptr},
        {"ac_Edit_InsertDateTime", "Insert &Date and Time", nullptr},
        {"ac_Card_New", "New Card...", "Ins"},
        {"ac_Card_NewFromTemplate", "New from &Template...", nullptr},
        {"ac_Card_History", "Card &History...", nullptr},
        {"ac_File_History", "File Histor&y...", nullptr},
        {"ac_Card_Rename", "Rename Card...", "F2"},
        {"ac_Card_RenameBatch", "Batch_Rename", nullptr},
        {"ac_Card_Delete", "Delete Cards", nullptr},
        {"ac_Card_Duplicate", "Duplicate ...", "F9"},
        {"ac_Card_Cut", "Cut Cards", nullptr},
        {"ac_Card_Copy", "Copy Cards", nullptr},
        {"ac_Card_Paste", "Paste Cards", nullptr},
        {"ac_Card_Properties", "Card Properties ...", "Ctrl+F12"},
        {"ac_Card_Icon", "Set Card Icon", nullptr},
        {"ac_Card_LinksHere", "Cards That Link Here", nullptr},
        {"ac_Card_RemoveIcon", "Remove Icon", nullptr},
        {"ac_Card_ShowIcons", "Show Icons", nullptr, true},
        {"ac_CardIcons_Apply", "Apply", nullptr},
        {"ac_CardIcons_SetDefault", "Set Default", nullptr},
        {"ac_Navigation_First", "First", nullptr},
        {"ac_Navigation_Previous", "Previous", nullptr},
        {"ac_Navigation_Next", "Next", nullptr},
        {"ac_Navigation_Last", "Last", nullptr},
    };
    // Bookmarks 1 to 9, then 0, as the keyboard row runs.
    static const char* const kSet[] = {
        "ac_Bookmarks_Set_1", "ac_Bookmarks_Set_2", "ac_Bookmarks_Set_3", "ac_Bookmarks_Set_4", "ac_Bookmarks_Set_5",
        "ac_Bookmarks_Set_6", "ac_Bookmarks_Set_7", "ac_Bookmarks_Set_8", "ac_Bookmarks_Set_9", "ac_Bookmarks_Set_0"};
    // The arrays are matched by position, so each must keep the order of kSet and have ten
    // entries: index 0 belongs to bookmark 1 and index 9 to bookmark 0.
    static const char* const kSetCaption[] = {
        "Set Bookmark &1", "Set Bookmark &2", "Set Bookmark &3", "Set Bookmark &4", "Set Bookmark &5",
        "Set Bookmark &6", "Set Bookmark &7", "Set Bookmark &8", "Set Bookmark &9", "Set Bookmark &0"};
    static const char* const kSetKey[] = {"Shift+Alt+1", "Shift+Alt+2", "Shift+Alt+3", "Shift+Alt+4", "Shift+Alt+5",
                                          "Shift+Alt+6", "Shift+Alt+7", "Shift+Alt+8", "Shift+Alt+9", "Shift+Alt+0"};
    static const char* const kGo[] = {"ac_Bookmarks_GoTo_1", "ac_Bookmarks_GoTo_2", "ac_Bookmarks_GoTo_3",
                                      "ac_Bookmarks_GoTo_4", "ac_Bookmarks_GoTo_5", "ac_Bookmarks_GoTo_6",
                                      "ac_Bookmarks_GoTo_7", "ac_Bookmarks_GoTo_8", "ac_Bookmarks_GoTo_9",
                                      "ac_Bookmarks_GoTo_0"};
    static const char* const kGoCaption[] = {
        "Go To Bookmark &1", "Go To Bookmark &2", "Go To Bookmark &3", "Go To Bookmark &4", "Go To Bookmark &5",
        "Go To Bookmark &6", "Go To Bookmark &7", "Go To Bookmark &8", "Go To Bookmark &9", "Go To Bookmark &0"};
    static const char* const kGoKey[] = {"Ctrl+Shift+1", "Ctrl+Shift+2", "Ctrl+Shift+3", "Ctrl+Shift+4",
                                         "Ctrl+Shift+5", "Ctrl+Shift+6", "Ctrl+Shift+7", "Ctrl+Shift+8",
                                         "Ctrl+Shift+9", "Ctrl+Shift+0"};
    // All ten Set commands come before the ten Go To commands, so the table keeps them as two
    // blocks. These rows leave Checkable at false.
    for (int i = 0; i < 10; ++i) t.push_back({kSet[i], kSetCaption[i], kSetKey[i]});
    for (int i = 0; i < 10; ++i) t.push_back({kGo[i], kGoCaption[i], kGoKey[i]});

    // A separate list, because the bookmark rows made by the loops have to land between the first
    // block and this one.
    const std::vector<MainActionSpec> rest = {
        {"ac_Bookmark_Back", "Go Back", "Ctrl+Shift+A"},
        {"ac_Edit_Find", "&Find...", "Ctrl+F"},
        {"ac_Edit_FindNext", "Find &Next", "F3"},
        {"ac_Edit_Replace", "Replace", "Ctrl+H"},
        {"ac_edit_AdvancedSearch", "Advanced Search", "Ctrl+Shift+F"},
        {"ac_Format_Styles", "&Styles", nullptr},
        {"ac_Format_Default", "&Default  Formatting", nullptr},
        {"ac_FormatPainter", "Format Painter", nullptr, true},
        {"ac_CurrStyleToHeader", "Apply style to Header", nullptr},
        {"ac_Styles_Apply", "Apply", nullptr},
        {"ac_Styles_Add", "Add", nullptr},
        {"ac_Styles_Delete", "Delete", nullptr},
        {"ac_Styles_Change", "Update Style to Match Selection", nullptr},
        {"ac_Styles_SetAsDefault", "Set as Default Style", nullptr},
        {"ac_Styles_ClearFormatting", "Clear Formatting", nullptr},
        {"ac_Styles_Load", "Load", nullptr},
        {"ac_Styles_Save", "Save", nullptr},
        {"ac_Styles_Help", "Help", nullptr},
        {"ac_Styles_ApplyOptions", "Apply Options", nullptr},
        {"ac_Styles_RestoreDefault", "Restore Default styles", nullptr},
        {"ac_Styles_Default_ApplyToNew", "Apply to new cards", nullptr},
        {"ac_Styles_Default_ApplyToAll", "Apply to all cards", nullptr},
        {"ac_Styles_Default_ApplyAdvanced", "Advanced Apply", nullptr},
        {"ac_Edit_ScanURL", "Scan &URL", "Ctrl+Alt+U"},
        {"ac_Dial", "&Dial...", "F5"},
        {"ac_Dial_SetPhoneNr", "&Set phone number", nullptr},
        {"ac_Dial_ResetPhoneNr", "&Reset phone number", nullptr},
        {"ac_Tools_Spelling", "&Spelling...", "F7"},
        {"ac_Tools_AddDictionary", "Add Dictionary", nullptr},
        {"ac_Edit_InsertObject", "&Object...", nullptr},
        {"ac_Options", "&Options ...", nullptr},
        {"ac_CustomizeToolbars", "Customize Toolbars ...", nullptr},
        {"ac_CustomizeHeader", "Customize Header ...", nullptr},
        {"ac_CustomizeList", "Customize List ...", nullptr},
        {"ac_CustomizeFilter", "Customize Filter ...", nullptr},
        {"ac_CustomizeGroups", "Customize Groups ...", nullptr},
        {"ac_CustomizeCards", "Customize Cards ...", nullptr},
        {"ac_LockToolbars", "Lock Toolbars", nullptr, true},
        {"ac_Tools_StayOnTop", "Stay On Top", nullptr, true},
        {"ac_Tools_Flash", "&Flash drive", nullptr},
        {"ac_Help_Contents", "Contents", "F1"},
        {"ac_Help_OpenSampleFile", "Open Sample File", nullptr},
        {"ac_Help_HomePage", "Quiddex &Home Page", nullptr},
        {"ac_Help_CheckVersion", "Check for Updates...", nullptr},
        {"ac_Help_About", "&About Quiddex", nullptr},
    };
    // Copying is cheap, since a spec is three pointers and a flag.
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

}  // namespace

// The table is built on the first call and never changed afterwards, so the returned span and the
// pointers in it stay valid until the program ends.
std::span<const MainActionSpec> MainActionSpecs()
{
    static const std::vector<MainActionSpec> table = BuildTable();
    return table;
}

// These rows are not in MainActionSpecs, so CreateMainActions does not make them. Until something
// registers an action of that name, Action and FindAction do not find it.
std::span<const MainActionSpec> ViewToggleSpecs()
{
    static const MainActionSpec toggles[] = {
        {"ac_View_TaskPanel", "Task Panel", "Ctrl+F1", true}, {"ac_View_Groups", "Groups", nullptr, true},
        {"ac_View_Header", "Header", nullptr, true},          {"ac_View_Ruler", "Ruler", nullptr, true},
        {"ac_View_StatusBar", "Status Bar", nullptr, true},
    };
    return toggles;
}

namespace {

// The window's commands by name. Command states are refreshed on every selection change, and a
// lookup must not walk the window's hundreds of children each time.
class ActionIndex : public QObject {
public:
    using QObject::QObject;
    // Keyed by objectName. The pointers are plain and not owned, so an action must stay alive for
    // as long as its name may be looked up.
    QHash<QString, QAction*> byName;

    // Returns the first index among the direct children, or nullptr for a window without one. The
    // class has no Q_OBJECT macro, so the search needs dynamic_cast; qobject_cast would not accept
    // it.
    static ActionIndex* of(const QWidget* window)
    {
        // Made right after the window itself, so it is among its first children.
        for (QObject* child : window->children())
            if (auto* index = dynamic_cast<ActionIndex*>(child)) return index;
        return nullptr;
    }
};

}  // namespace

// Meant to run once per window, and early. A second call would add actions with the same keys,
// which makes the shortcuts ambiguous, and a second index that the lookup never reaches because it
// stops at the first.
void CreateMainActions(QWidget* window)
{
    // Made before the actions so that it stands ahead of them among the children. If it came last,
    // each lookup would have to pass the whole command list first.
    auto* index = new ActionIndex(window);
    for (const MainActionSpec& s : MainActionSpecs()) {
        auto* a = new QAction(QString::fromUtf8(s.Caption), window);
        a->setObjectName(QString::fromLatin1(s.Name));
        // A null key means no shortcut, and it must not reach fromLatin1 and QKeySequence as if it
        // were a text.
        if (s.Key) a->setShortcut(QKeySequence(QString::fromLatin1(s.Key)));
        a->setCheckable(s.Checkable);
        // A disabled action also ignores its shortcut, so the key of a command that no area has
        // taken up does nothing.
        a->setEnabled(false);
        // Keys work even for commands that no menu or toolbar shows.
        window->addAction(a);
        // Inserting needs the objectName set above. A name that occurs twice in the tables would
        // leave only the later action reachable.
        index->byName.insert(a->objectName(), a);
    }
}

// An unknown name and a window without an index give the same answer, nullptr: QHash::value
// returns a null pointer for a key it does not hold.
QAction* FindAction(const QWidget* window, const QString& name)
{
    const ActionIndex* index = ActionIndex::of(window);
    return index ? index->byName.value(name) : nullptr;
}

QAction* FindAction(const QWidget* window, const char* name) { return FindAction(window, QString::fromLatin1(name)); }

// For callers that use the result without a test. The assertion names the missing command, which a
// crash on the null pointer would not.
QAction* Action(const QWidget* window, const QString& name)
{
    QAction* a = FindAction(window, name);
    // Q_ASSERT_X is compiled out of release builds, where an unknown name comes back as nullptr.
    Q_ASSERT_X(a, "Action", qPrintable(QStringLiteral("unknown command %1").arg(name)));
    return a;
}

QAction* Action(const QWidget* window, const char* name) { return Action(window, QString::fromLatin1(name)); }

// The action must already have its objectName, as that is the key. Registering a name again
// replaces the earlier entry, and on a window without an index the call does nothing. Only the
// lookup changes: the action is neither given a parent nor added to the window, so its maker sees
// to both.
void RegisterAction(QWidget* window, QAction* action)
{
    if (ActionIndex* index = ActionIndex::of(window)) index->byName.insert(action->objectName(), action);
}

}  // namespace qdx
