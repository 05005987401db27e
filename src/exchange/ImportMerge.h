#pragma once

// Merging the cards and groups of a scratch card file into the open one, under the duplicate
// policy the user picks in the Duplicated cards dialog. The dialog only asks; every decision
// is made here, so the whole merge runs (and is tested) without a window.

#include "exchange/DelimitedText.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace qdx {

class tCardFile;
class tCardGroup;
class TCard;

// The settings of the Duplicated cards dialog; one instance lasts for one import.
struct DuplicateChoice {
    enum Solution { KeepMostRecent = 0, Overwrite = 1, Skip = 2, AddAsNewCard = 3 };
    QString title;                                      // the clashing title (lbl_Title)
    bool rename = false;                                // chb_Rename
    QString renameTo;                                   // e_Rename
    Solution solution = KeepMostRecent;                 // rg
    bool addToGroup = false;                            // chb_AddToGroup
    QString groupTitle = QStringLiteral("Duplicated");  // e_AddToGroup
    bool doTheSame = false;                             // chb_DoTheSame
};

// Asks the user about one duplicate; edits choice in place (the dialog cannot cancel).
using DuplicateAsker = std::function<void(DuplicateChoice& choice)>;

// What happens to one scratch card that clashes with an open card.
struct DuplicateDecision {
    bool import = false;
    bool deleteExisting = false;
    bool rename = false;  // the card takes newTitle (which may be empty) before it is imported
    QString newTitle;
    bool joinGroup = false;  // the copy joins the "Add to Group" group
};
DuplicateDecision DecideDuplicate(const DuplicateChoice& choice, const QString& scratchModified,
                                  const QString& existingModified);

// The kinds of file an import reads. The numbers are the import dialog's filters counted from
// 1: the first filter (every importable file) leaves the kind to the extension.
enum class ImportType : int {
    None = 0,  // nothing the import reads
    ByExtension = 1,
    CardFile = 2,  // .qdx, .qdxx: any version
    CardXml = 3,   // a card file's .xml document
    Cardfile = 4,  // Microsoft Cardfile .crd
    DelimitedText = 5,
    XmlDatabase = 6,
    Evernote = 7,    // .enex
    VCard = 8,       // .vcf
    NoteFolder = 9,  // a folder of another note program's files (no dialog filter)
};
// The kind a file's extension names (a folder: NoteFolder); None when it names none.
ImportType ImportTypeOfExtension(const QString& path);
// The kind the import dialog's filter (counted from 0) chooses.
ImportType ImportTypeOfFilter(int filterIndex);
QString ImportDialogFilter();

// Reads a file of the program's own formats (any version) into the scratch file. Shows the
// warning boxes itself; false when it could not read the file. skipped: as LoadForImport.
bool LoadCardfile_QDX(tCardFile& scratch, const QString& path, int* skipped = nullptr);

// Runs the loader of the file type (1: by the extension) on the scratch file. Every file type
// gets its loader here. False when there is nothing to merge because the type has no loader
// (yet) or the loader failed before it read anything; the user has been told why then.
// txtWizard asks for the settings of a delimited-text file. skipped, when given, gets the
// number of damaged records the loader left out (and named in a warning).
bool LoadForImport(tCardFile& scratch, const QString& path, ImportType fileType, const TxtWizard& txtWizard = {},
                   int* skipped = nullptr);

// Makes a card's title one line of at most kMaxTitleLength characters. When text had to be
// cut off, the whole title goes first in the body (unless the body holds it already, as a
// delimited-text import that repeats the title field does), so none of it is lost. True when
// the title was cut.
bool FitTitleToRule(TCard& card);

// The group of the target that a merged group or the "Add to Group" title lands in: the one
// with exactly that title, else the one whose tab shows it (tabs ignore letter case), else
// none.
tCardGroup* FindMergeGroup(tCardFile& target, const QString& title);

class CardMerger {
public:
    // currentGroup: the group of the selected tab, or nullptr on the special tabs.
    // createGroup: makes a group with its tab and menu entry (the window's CreateNewGroup);
    // when empty the group is only added to the card file.
    CardMerger(tCardFile& target, DuplicateAsker asker, tCardGroup* currentGroup = nullptr,
               std::function<tCardGroup*(const QString&)> createGroup = {});

    // Merges every scratch card (progress "Processing Cards"), then the scratch groups. A
    // scratch card is a duplicate only of a card the target held before the merge: cards of
    // one source never replace or skip each other. Scratch titles are fitted to the title
    // rule first.
    void Merge(tCardFile& scratch);
    void MergeCards(tCardFile& scratch);
    void MergeGroups(tCardFile& scratch);

    bool TargetHadCards() const { return m_targetHadCards; }
    // Copies made: added ones (new titles, renamed and "Add as new card" duplicates) and
    // those that replaced a card of the target.
    int ImportedCount() const { return m_imported; }
    int AddedCount() const { return m_imported - m_replaced; }
    int ReplacedCount() const { return m_replaced; }
    // Duplicates left out, and duplicates that came in under a new title.
    int SkippedCount() const { return m_skipped; }
    int RenamedCount() const { return m_renamed; }
    // Scratch titles cut to the title rule's length.
    int TitlesCutCount() const { return m_titlesCut; }
    const DuplicateChoice& Choice() const { return m_choice; }

private:
    void mergeCard(TCard* c);
    TCard* importCard(TCard* c);
    tCardGroup* groupByTitle(const QString& title);
    TCard* firstWithTitle(const QString& title) const;
    void indexTargetTitles();

    tCardFile& m_target;
    DuplicateAsker m_asker;
    tCardGroup* m_currentGroup;
    std::function<tCardGroup*(const QString&)> m_createGroup;
    DuplicateChoice m_choice;
    bool m_targetHadCards = false;
    int m_imported = 0;
    int m_skipped = 0;
    int m_renamed = 0;
    int m_replaced = 0;
    int m_titlesCut = 0;
    // The cards the target held before the merge, by exact title, in file order: a lookup per
    // scratch card stays cheap for large files. Copies never join it; a card the merge
    // deletes leaves it.
    QHash<QString, std::vector<TCard*>> m_byTitle;
};

}  // namespace qdx
