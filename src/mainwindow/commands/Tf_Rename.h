#pragma once

// The "Rename Cards" dialog of the batch rename. It only collects the options; the titles
// are made by BatchRenameTitles.

#include "mainwindow/commands/BatchRename.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qdx {

class Tf_Rename : public QDialog {
    Q_OBJECT
public:
    explicit Tf_Rename(QWidget* parent = nullptr);
    BatchRenameOptions options() const;

private:
    void updateNumbering();

    QLineEdit* e_What;
    QLineEdit* e_With;
    QCheckBox* chb_matchCase;
    QLineEdit* e_Before;
    QLineEdit* e_After;
    QCheckBox* chb_numbers;
    QSpinBox* se_digits;
    QSpinBox* se_start;
    QComboBox* cb_position;
    QLabel* lbl_digits;
    QLabel* lbl_start;
    QLabel* lbl_position;
};

}  // namespace qdx
