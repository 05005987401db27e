#pragma once

// The Options dialog in the window: ShowOptions and the commands that open it, what the dialog
// changes at once (toolbars, the header look, the list position), applying and saving on OK,
// and the settings file buttons (save to, load from, restore the installed defaults).

#include "mainwindow/options/Tf_Options.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace qdx {

class CardPane;
class StylesArea;
class OpenCardFile;
class TasksPanel;
class Tf_Main;
class WindowDialogs;
class tLocations;
class tOptions;

// Language names of the spelling dictionaries found in the given folders (*.dic files, each
// name once, in folder order and then by name).
QStringList AvailableDictionaries(const QStringList& folders);
// The folders the program takes dictionaries from: the system's Hunspell folder and ours.
QStringList DictionaryFolders(const tLocations& locations);

class OptionsArea : public QObject {
    Q_OBJECT
public:
    OptionsArea(Tf_Main& window, WindowDialogs& dialogs, OpenCardFile& open, CardPane& pane, StylesArea& styles,
                TasksPanel& tasks, tOptions& options);

    // Runs the dialog, on the given page when one is given.
    void ShowOptions(std::optional<Tf_Options::Page> page = std::nullopt);
    void ShowViewOptions(Tf_Options::ViewTopic topic);

    Tf_Options& Dialog() const { return *m_dialog; }

    // Runs the dialog modally; true on OK. Tests drive the controls here instead.
    std::function<bool(Tf_Options&)> runDialog;
    // Where dictionaries are looked for.
    QStringList dictionaryFolders;

    void SaveSettingsToFile();
    void LoadSettingsFromFile();
    void RestoreDefaults();
    void RestoreListPosition();

Q_SIGNALS:
    // OK was pressed: the settings are applied and saved.
    void applied();
    void helpTopicRequested(const QString& topic);
    void officeDictionaryRequested();

private:
    // After a whole settings file was read into the record.
    void SettingsRead();
    void FillDictionaries(const QStringList& active);

    Tf_Main& m_window;
    OpenCardFile& m_open;
    CardPane& m_pane;
    StylesArea& m_styles;
    TasksPanel& m_tasks;
    tOptions& m_options;
    Tf_Options* m_dialog;
};

}  // namespace qdx
