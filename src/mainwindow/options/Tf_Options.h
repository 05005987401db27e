#pragma once

// "Quiddex Options": every setting the user edits, on seven pages. The controls that edit a
// settings key are named after the key's control in tOptions::Keys(), and SetToDialog and
// GetFromDialog walk that table, so a key on a page is always a key of the file.
//
// The dialog only shows and collects values. The few controls that act on the window at once
// (toolbars, the header look, the list position) work on what they are given here and say so
// through signals; the options area wires them to the window.

#include "settings/Colors.h"
#include "settings/tFont.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace qdx {

class CardListView;
class ColorChoice;
class LinkLabel;
class StyleSheet;
class WindowDialogs;
class tOptions;
struct tOptionKey;
struct tToolbarButtons;

class Tf_Options : public QDialog {
    Q_OBJECT
public:
    enum Page { ts_General, ts_OpenSave, ts_View, ts_Toolbars, ts_Dial, ts_Print, ts_Advanced };
    enum ViewTopic { ts_List, ts_Filter, ts_Header, ts_Groups, ts_Card, ts_StatusBar, ts_TaskPanel };
    static constexpr int HiddenTopicTag = -99;

    // The masks cb_DTformat offers.
    static QStringList OfferedMasks();

    // Fonts and colours are chosen through dialogs; header: the card header's style sheet,
    // which the Header topic changes at once.
    Tf_Options(WindowDialogs& dialogs, StyleSheet& header, QWidget* parent = nullptr);

    void SetToDialog(const tOptions& o);
    void GetFromDialog(tOptions& o) const;
    // The control that edits a key, or nullptr for a key without one.
    QWidget* Control(const tOptionKey& key) const;

    // ---- what the dialog is filled with before it is shown
    void SetGroups(const QStringList& titles);
    void SetTaskPanels(const QStringList& captions);
    // Language names available, and those active.
    void SetDictionaries(const QStringList& available, const QStringList& active);
    QStringList CheckedDictionaries() const;
    // The window's toolbars (the menu bar's excluded) and the record of their buttons, which
    // the Toolbars page changes at once.
    void SetToolbars(const QList<QToolBar*>& toolbars, QList<tToolbarButtons>* buttons);
    // Icons for the sample list.
    void SetCardIcons(const QList<QIcon>& icons) { m_cardIcons = icons; }

    void SelectPage(Page p);
    void SelectViewTopic(ViewTopic t);
    Page CurrentPage() const;
    ViewTopic CurrentViewTopic() const;

    void UpdateDateSample();
    // The Header topic shows the header sheet as it is now.
    void ShowHeaderLook();

    // Widgets tests and the area drive.
    QTabWidget* Notebook() const { return m_notebook; }
    QListWidget* ViewTopics() const { return m_lbView; }
    QStackedWidget* ViewPages() const { return m_pcView; }
    QListWidget* ToolbarList() const { return m_lbToolbars; }
    QListWidget* ButtonList() const { return m_lbButtons; }
    QListWidget* DictionaryList() const { return m_lvDictionaries; }
    QLabel* DateSample() const { return m_dtSample; }
    QTextEdit* HeaderSample() const { return m_headerSample; }
    CardListView* ListSample() const { return m_sampleList; }
    QLineEdit* FilterSample() const { return m_sampleFilter; }
    QToolButton* FilterSampleButton() const { return m_sampleFilterButton; }
    QWidget* GroupsSample() const { return m_sampleGroups; }
    // The font and colour a sample shows (d_LV, d_e_Filter, d_ts_Groups).
    tFont SampleFont(const QString& control) const { return m_fonts.value(control); }
    TColor SampleColor(const QString& control) const { return m_colors.value(control, clNone); }

    // Asked for a folder by the browse buttons (caption, start folder); empty: cancelled.
    std::function<QString(const QString&, const QString&)> chooseFolder;
    // Asked for a port name by "Select Modem ..." (the current one); empty: cancelled.
    std::function<QString(const QString&)> choosePort;

Q_SIGNALS:
    void saveToFileRequested();
    void loadFromFileRequested();
    void restoreDefaultsRequested();
    void restoreListPositionRequested();
    // The header sheet changed: the window's header is laid out again.
    void headerChanged();
    void addDictionaryRequested();
    void moreDictionariesRequested();
    void officeDictionaryRequested();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* BuildGeneral();
    QWidget* BuildOpenSave();
    QWidget* BuildView();
    QWidget* BuildToolbars();
    QWidget* BuildDial();
    QWidget* BuildPrint();
    QWidget* BuildAdvanced();
    QWidget* BuildListTopic();
    QWidget* BuildFilterTopic();
    QWidget* BuildHeaderTopic();
    QWidget* BuildGroupsTopic();
    QWidget* BuildCardTopic();
    QWidget* BuildStatusBarTopic();
    QWidget* BuildTaskPanelTopic();
    void AddViewTopic(QWidget* page, const QString& caption, int tag = 0);

    void UpdateEnabling();
    void UpdateListSample();
    void UpdateFilterSample();
    void ShowSampleFont(const QString& control);
    void ShowSampleColor(const QString& control);
    void ChooseSampleFont(const QString& control);
    void ChooseSampleColor(const QString& control);
    void ChooseHeaderFont();
    void SetHeaderAlignment(int index);
    void UpdateHeaderSample();
    void ToolbarChosen(QListWidgetItem* item);
    void ButtonToggled(QListWidgetItem* item);
    void SelectModem();

    WindowDialogs& m_dialogs;
    StyleSheet& m_header;
    QTabWidget* m_notebook = nullptr;
    QListWidget* m_lbView = nullptr;
    QStackedWidget* m_pcView = nullptr;
    QListWidget* m_lbToolbars = nullptr;
    QListWidget* m_lbButtons = nullptr;
    QListWidget* m_lvDictionaries = nullptr;
    QComboBox* m_dtFormat = nullptr;
    QLabel* m_dtSample = nullptr;
    QTextEdit* m_headerSample = nullptr;
    ColorChoice* m_headerColor = nullptr;
    QList<QToolButton*> m_alignButtons;
    CardListView* m_sampleList = nullptr;
    QStandardItemModel* m_sampleModel = nullptr;
    QLineEdit* m_sampleFilter = nullptr;
    QToolButton* m_sampleFilterButton = nullptr;
    QWidget* m_sampleGroups = nullptr;
    QButtonGroup* m_startGroup = nullptr;
    QComboBox* m_startupGroup = nullptr;
    QComboBox* m_tasks = nullptr;
    QHash<QString, tFont> m_fonts;
    QHash<QString, TColor> m_colors;
    QList<QIcon> m_cardIcons;
    QList<QToolBar*> m_toolbars;
    QList<tToolbarButtons>* m_buttons = nullptr;
    bool m_filling = false;
};

}  // namespace qdx
