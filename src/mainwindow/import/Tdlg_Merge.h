#pragma once

// The "Duplicated cards" dialog of an import: it shows the clashing title and lets the user
// pick what happens to it. It only asks; the merge decides (exchange/ImportMerge.h).

#include "exchange/ImportMerge.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qdx {

class Tdlg_Merge : public QDialog {
    Q_OBJECT
public:
    explicit Tdlg_Merge(QWidget* parent = nullptr);

    // Shows the settings of choice (the clashing title and the proposed new title included).
    void load(const DuplicateChoice& choice);
    // The settings as they stand. A disabled "Add to Group" counts as unchecked, so a box
    // left ticked under "Add as new card" does not follow the user to another choice.
    void store(DuplicateChoice& choice) const;

private:
    void updateStates();

    QLabel* lbl_Title;
    QCheckBox* chb_Rename;
    QLineEdit* e_Rename;
    QGroupBox* rg;
    QButtonGroup* m_solutions;
    QCheckBox* chb_AddToGroup;
    QLineEdit* e_AddToGroup;
    QCheckBox* chb_DoTheSame;
    QPushButton* b_Ok;
};

// An asker for the merge that shows one dialog over parent (created at the first duplicate
// and kept for the rest of the import, as long as the asker lives). An import cannot be
// cancelled from the dialog: however it is closed, its settings are taken.
DuplicateAsker MakeDuplicateAsker(QWidget* parent);

}  // namespace qdx
