#pragma once

// New cards from template cards (exchange/CardTemplates): Card > New from Template and the
// drop-down arrow of the New Card button, whose menu lists the cards of the templates group.

#include <QObject>

class QMenu;
class QWidget;

namespace qdx {

class CardCommands;
class OpenCardFile;
class TCard;
class WindowRegions;
class tOptions;

class TemplatesArea : public QObject {
    Q_OBJECT
public:
    TemplatesArea(QWidget& window, WindowRegions& regions, OpenCardFile& open, tOptions& options,
                  CardCommands& commands);

    // Asks the new card's title (the template's own filled in to start with) and adds the
    // card; false when cancelled.
    bool NewFromTemplate(TCard* tpl);
    // The command: the only template straight away, else the list of templates to pick from.
    void NewFromTemplateCommand();
    QMenu* TemplatesMenu() const { return m_menu; }

private:
    void FillMenu();

    QWidget& m_window;
    OpenCardFile& m_open;
    tOptions& m_options;
    CardCommands& m_commands;
    QMenu* m_menu;
};

}  // namespace qdx
