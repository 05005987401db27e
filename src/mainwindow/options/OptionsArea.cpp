/*
 * Connects the options dialog to the main window. The constructor gives the dialog its folder and
 * port choosers, links its requests to slots here and enables the commands that open it.
 * ShowOptions fills the dialog from the settings record, runs it and, on OK, reads it back,
 * applies it to the window and saves it. Reading a settings file or the defaults replaces the
 * record first, and SettingsRead then brings the window and the open dialog into line. One dialog
 * object serves all runs, so it is refilled before each of them.
 */
#include "mainwindow/options/OptionsArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/commands/CardIcons.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "mainwindow/styles/StylesArea.h"
#include "mainwindow/widgets/TasksPanel.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/tLocations.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QInputDialog>
#include <QSerialPortInfo>
#include <QSet>

namespace qdx {

QStringList AvailableDictionaries(const QStringList& folders)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& folder : folders)
        for (const QString& dic : QDir(folder).entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name)) {
            // The name filter ensures a four-character suffix, so cutting it leaves the bare
            // language: "en_US.dic" becomes "en_US".
            const QString language = dic.chopped(4);
            // A dictionary present in two folders keeps the place of its first find; the set only
            // answers the membership question, the list holds the order.
            if (!seen.contains(language)) {
                seen.insert(language);
                out << language;
            }
        }
    return out;
}

QStringList DictionaryFolders(const tLocations& locations)
{
    return {QStringLiteral("/usr/share/hunspell"), locations.GetDictionariesFolder(false)};
}

OptionsArea::OptionsArea(Tf_Main& window, WindowDialogs& dialogs, OpenCardFile& open, CardPane& pane,
                         StylesArea& styles, TasksPanel& tasks, tOptions& options)
    : QObject(&window), m_window(window), m_open(open), m_pane(pane), m_styles(styles), m_tasks(tasks),
      m_options(options), m_dialog(new Tf_Options(dialogs, options.HeaderSheet, &window))
{
    // A plain public member, so it can be replaced after construction; FillDictionaries reads it
    // again on every call.
    dictionaryFolders = DictionaryFolders(options.Locations());
    runDialog = [](Tf_Options& d) { return d.exec() == QDialog::Accepted; };
    m_dialog->chooseFolder = [this](const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(m_dialog, caption, start, QFileDialog::ShowDirsOnly);
    };
    m_dialog->choosePort = [this](const QString& current) {
        QStringList ports;
        for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) ports << p.portName();
        if (ports.isEmpty()) {
            // An empty string means no choice to the dialog, which then leaves its port field as
            // it was.
            ShowInfo(QStringLiteral("No modem port was found."));
            return QString();
        }
        bool ok = false;
        // A current port that is not plugged in gives indexOf -1, which max turns into 0, so the
        // first port is preselected.
        const QString port = QInputDialog::getItem(m_dialog, QStringLiteral("Select Modem"), QStringLiteral("&Port:"),
                                                   ports, std::max(0, int(ports.indexOf(current))), false, &ok);
        return ok ? port : QString();
    };
    QList<QIcon> icons;
    for (int i = 0; i < 12 && i < CardIcons::count(); ++i) icons << CardIcons::icon(i);
    m_dialog->SetCardIcons(icons);

    connect(m_dialog, &Tf_Options::saveToFileRequested, this, &OptionsArea::SaveSettingsToFile);
    connect(m_dialog, &Tf_Options::loadFromFileRequested, this, &OptionsArea::LoadSettingsFromFile);
    connect(m_dialog, &Tf_Options::restoreDefaultsRequested, this, &OptionsArea::RestoreDefaults);
    connect(m_dialog, &Tf_Options::restoreListPositionRequested, this, &OptionsArea::RestoreListPosition);
    connect(m_dialog, &Tf_Options::headerChanged, this, [this] { m_pane.UpdateHeader(m_pane.CurrentCard()); });
    connect(m_dialog, &Tf_Options::addDictionaryRequested, this, [this] {
        QAction* add = Action(&m_window, "ac_Tools_AddDictionary");
        if (add && add->isEnabled()) add->trigger();
        // trigger() returns after directly connected slots have run, so a file they added is found
        // here. Passing the present ticks keeps choices not yet confirmed with OK.
        FillDictionaries(m_dialog->CheckedDictionaries());
    });
    connect(m_dialog, &Tf_Options::moreDictionariesRequested, this,
            [this] { Q_EMIT helpTopicRequested(QStringLiteral("howto_SpellCheck")); });
    connect(m_dialog, &Tf_Options::officeDictionaryRequested, this, &OptionsArea::officeDictionaryRequested);

    // Each name must belong to an existing action, because the pointer is used untested.
    const auto on = [this](const char* name, auto slot) {
        QAction* a = Action(&m_window, name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, slot);
    };
    on("ac_Options", [this] { ShowOptions(); });
    on("ac_CustomizeToolbars", [this] { ShowOptions(Tf_Options::ts_Toolbars); });
    on("ac_CustomizeHeader", [this] { ShowViewOptions(Tf_Options::ts_Header); });
    on("ac_CustomizeList", [this] { ShowViewOptions(Tf_Options::ts_List); });
    on("ac_CustomizeFilter", [this] { ShowViewOptions(Tf_Options::ts_Filter); });
    on("ac_CustomizeGroups", [this] { ShowViewOptions(Tf_Options::ts_Groups); });
    on("ac_CustomizeCards", [this] { ShowViewOptions(Tf_Options::ts_Card); });
}

void OptionsArea::FillDictionaries(const QStringList& active)
{
    m_dialog->SetDictionaries(AvailableDictionaries(dictionaryFolders), active);
}

void OptionsArea::ShowViewOptions(Tf_Options::ViewTopic topic)
{
    // The topic list is not rebuilt by ShowOptions, so a topic selected beforehand is still
    // selected when the View page comes up.
    m_dialog->SelectViewTopic(topic);
    ShowOptions(Tf_Options::ts_View);
}

void OptionsArea::ShowOptions(std::optional<Tf_Options::Page> page)
{
    // Groups and task panels go in before SetToDialog, which selects the stored choice among the
    // entries it finds there.
    QStringList groups;
    const tCardGroups& all = m_open.File().Groups();
    for (int i = 0; i < all.Count(); ++i) groups << all.GetGroup(i)->Title();
    m_dialog->SetGroups(groups);
    QStringList tasks;
    for (int i = 0; i < m_tasks.chooser()->count(); ++i) tasks << m_tasks.chooser()->itemText(i);
    m_dialog->SetTaskPanels(tasks);

    // Whatever the window writes into the record has to be there before SetToDialog copies the
    // record into the controls.
    m_window.GetFromForm(false);
    m_dialog->SetToDialog(m_options);
    if (page) m_dialog->SelectPage(*page);
    FillDictionaries(m_options.Dictionaries);
    // The dialog keeps this pointer and changes button visibility through it while it runs, so
    // those changes stay in the record after Cancel too.
    m_dialog->SetToolbars(m_window.Toolbars(), &m_options.ToolbarButtons);
    m_dialog->ShowHeaderLook();

    if (runDialog(*m_dialog)) {
        // The record must be complete before SetToForm applies it to the window.
        m_dialog->GetFromDialog(m_options);
        m_window.SetToForm(true);
        // The ticked dictionaries live in a list outside the key table, so they are copied
        // separately, before the save that has to include them.
        m_options.Dictionaries = m_dialog->CheckedDictionaries();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool saved = m_options.SaveToINI();
        QApplication::restoreOverrideCursor();
        if (!saved) ShowError(QStringLiteral("The settings could not be saved: ") + m_options.LastError());
        // Sent even if saving failed, since the settings are in force for this session by then.
        Q_EMIT applied();
    }
    // The user may have turned to another page. Going back to the requested one makes it the
    // starting page of a later run that names none.
    if (page) m_dialog->SelectPage(*page);
}

void OptionsArea::SaveSettingsToFile()
{
    FileRequest r;
    r.caption = QStringLiteral("Save settings to File");
    r.folder = m_options.e_DefaultLocation__Text;
    r.filters = QStringLiteral("ini file (*.ini)");
    r.defaultSuffix = QStringLiteral("ini");
    const std::optional<FileChoice> chosen = prompt().chooseSaveFile(r);
    if (!chosen) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This writes the record, not the controls, so edits still waiting for OK are not part of the
    // file.
    const bool saved = m_options.SaveToINI(chosen->path);
    QApplication::restoreOverrideCursor();
    if (!saved) ShowError(QStringLiteral("The settings could not be saved: ") + m_options.LastError());
}

void OptionsArea::LoadSettingsFromFile()
{
    FileRequest r;
    r.caption = QStringLiteral("Load settings from File");
    r.folder = m_options.e_DefaultLocation__Text;
    r.filters = QStringLiteral("ini file (*.ini)");
    r.defaultSuffix = QStringLiteral("ini");
    const std::optional<FileChoice> chosen = prompt().chooseOpenFile(r);
    if (!chosen) return;
    // On failure the function leaves before SettingsRead, so neither window nor dialog is
    // refreshed.
    if (!m_options.ReadFromINI(true, chosen->path)) {
        ShowError(QStringLiteral("The settings could not be read: ") + m_options.LastError());
        return;
    }
    SettingsRead();
}

void OptionsArea::RestoreDefaults()
{
    if (!AskWarning(QStringLiteral("All Settings settings will be changed to Default"))) return;
    const QString defaults = m_options.GetDefaultSettingsFilePath();
    if (defaults.isEmpty()) return;  // the error box has named the missing file
    if (!m_options.ReadFromINI(true, defaults)) {
        ShowError(QStringLiteral("The settings could not be read: ") + m_options.LastError());
        return;
    }
    SettingsRead();
}

void OptionsArea::SettingsRead()
{
    // What the file holds beside the dialog's keys takes effect now.
    m_window.ApplyToolbarButtons();
    // UpdateHeader gets the current card again so that the pane redraws it with the header style
    // just read.
    m_pane.UpdateHeader(m_pane.CurrentCard());
    m_styles.SetCustomStyles();
    m_dialog->SetToDialog(m_options);
    FillDictionaries(m_options.Dictionaries);
    // The ticks are taken from the toolbars themselves, so this has to follow ApplyToolbarButtons.
    m_dialog->SetToolbars(m_window.Toolbars(), &m_options.ToolbarButtons);
    m_dialog->ShowHeaderLook();
}

void OptionsArea::RestoreListPosition()
{
    QDockWidget* list = m_window.ListPanel();
    // A floating list is docked first; the width can only be set once it sits in the left area and
    // is shown.
    list->setFloating(false);
    m_window.addDockWidget(Qt::LeftDockWidgetArea, list);
    list->show();
    m_window.resizeDocks({list}, {200}, Qt::Horizontal);
    // Keeps the record equal to the new width, so that a save does not store the old one.
    m_options.ListSize_W = 200;
}

}  // namespace qdx
