#pragma once

// Merging the cards and groups of a scratch card file into the open one, under the duplicate
// policy the user picks in the Duplicated cards dialog. The dialog only asks; every decision
// is made here, so the whole merge runs (and is tested) without a window.

#include <QString>

#include <functional>

namespace qdx {

class tCardFile;
class tCardGroup;
class TCard;

// The settings of the Duplicated cards dialog; one instance lasts for one import.
struct DuplicateChoice {
    enum Solution { KeepMostRecent = 0, Overwrite = 1, Skip = 2, AddAsNewCard = 3 };
    QString title;                            // the clashing title (lbl_Title)
    bool rename = false;                      // chb_Rename
    QString renameTo;                         // e_Rename
    Solution solution = KeepMostRecent;       // rg
    bool addToGroup = false;                  // chb_AddToGroup
    QString groupTitle = QStringLiteral("Duplicated");  // e_AddToGroup
    bool doTheSame = false;                   // chb_DoTheSame
};

// Asks the user about one duplicate; edits choice in place (the dialog cannot cancel).
using DuplicateAsker = std::function<void(DuplicateChoice& choice)>;

// What happens to one scratch card that clashes with an open card.
struct DuplicateDecision {
    bool import = false;
    bool deleteExisting = false;
    QString newTitle;        // non-empty: the card is renamed before it is imported
    bool joinGroup = false;  // the copy joins the "Add to Group" group
};
DuplicateDecision DecideDuplicate(const DuplicateChoice& choice, const QString& scratchModified,
                                  const QString& existingModified);

// File types of the import dialog (its filter index); 0 loads nothing.
int ImportTypeOfExtension(const QString& path);
QString ImportDialogFilter();

// Reads a file of the program's own formats into the scratch file (versions 4 and 40; the
// older versions report that they cannot be read yet). Shows the warning boxes itself.
void LoadCardfile_QDX(tCardFile& scratch, const QString& path);

// Runs the loader of the file type on the scratch file. True when a loader exists for it.
bool LoadForImport(tCardFile& scratch, const QString& path, int fileType);

class CardMerger {
public:
    // currentGroup: the group of the selected tab, or nullptr on the special tabs.
    // createGroup: makes a group with its tab and menu entry (the window's CreateNewGroup);
    // when empty the group is only added to the card file.
    CardMerger(tCardFile& target, DuplicateAsker asker, tCardGroup* currentGroup = nullptr,
               std::function<tCardGroup*(const QString&)> createGroup = {});

    // Merges every scratch card (progress "Processing Cards"), then the scratch groups.
    void Merge(tCardFile& scratch);
    void MergeCards(tCardFile& scratch);
    void MergeGroups(tCardFile& scratch);

    bool TargetHadCards() const { return m_targetHadCards; }
    int ImportedCount() const { return m_imported; }
    const DuplicateChoice& Choice() const { return m_choice; }

private:
    void mergeCard(TCard* c);
    TCard* importCard(TCard* c);
    tCardGroup* groupByTitle(const QString& title);

    tCardFile& m_target;
    DuplicateAsker m_asker;
    tCardGroup* m_currentGroup;
    std::function<tCardGroup*(const QString&)> m_createGroup;
    DuplicateChoice m_choice;
    bool m_targetHadCards = false;
    int m_imported = 0;
};

}  // namespace qdx
