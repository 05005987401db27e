#pragma once

// The dialog of File > Import Folder and File > Export to Markdown Folder: the folder, and for an
// export which cards. F1 and Help open the help page on Markdown folders.

#include "mainwindow/dialogs/WindowDialogs.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qdx {

class Tf_MarkdownFolder : public QDialog {
    Q_OBJECT
public:
    explicit Tf_MarkdownFolder(const FolderDialogSetup& setup, QWidget* parent = nullptr);

    FolderDialogResult Result() const;

private:
    void browse();
    void updateOk();

    FolderDialogSetup m_setup;
    QLineEdit* m_folder;
    QComboBox* m_cards = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace qdx
