#pragma once

// Print preview and print of the joined cards (never of the editor itself), the print
// buttons' submenus that choose the card set and List Only, and page setup with the stored
// margins.

#include <QObject>
#include <QPageLayout>

class QAction;
class QMenu;
class QWidget;

namespace qdx {

class CardListArea;
class CardPane;
class OpenCardFile;
class WindowDialogs;
class tOptions;

class PrintArea : public QObject {
    Q_OBJECT
public:
    PrintArea(QWidget& window, WindowDialogs& dialogs, OpenCardFile& open, tOptions& options, CardListArea& list,
              CardPane& pane);

    void ToPrintPreview();
    void ToPrint();
    void PageSetup();
    // Shows the stored card-set choice and List Only state in both submenus.
    void ApplySettings();

    QMenu* PreviewMenu() const { return m_previewMenu; }
    QMenu* PrintMenu() const { return m_printMenu; }

private:
    void Run(bool preview);
    QMenu* MakeMenu(const char* prefix, bool preview);
    void SubmenuChosen(int choice, bool listOnly, bool preview);
    QPageLayout Layout() const;
    void StoreLayout(const QPageLayout& layout);

    QWidget& m_window;
    WindowDialogs& m_dialogs;
    OpenCardFile& m_open;
    tOptions& m_options;
    CardListArea& m_list;
    CardPane& m_pane;
    QMenu* m_previewMenu = nullptr;
    QMenu* m_printMenu = nullptr;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
};

}  // namespace qdx
