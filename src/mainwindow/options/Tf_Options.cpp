/*
 * Builds the options dialog in code and moves values between its controls and the settings record.
 * The two are joined by object names: each settings key names a control, SetToDialog fills the
 * controls by walking the keys, and GetFromDialog walks them again to read the controls back.
 * Fonts and colours without a control of their own wait in maps until then. The header look and
 * the toolbars are different, as changes to them act at once and do not wait for OK. Toggles feed
 * a few update methods that enable controls and redraw samples, and larger tasks leave the dialog
 * as signals.
 */
#include "mainwindow/options/Tf_Options.h"

#include "core/DateTimeMask.h"
#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/cardlist/CardListView.h"
#include "mainwindow/dialogs/WindowDialogs.h"
#include "mainwindow/options/ColorChoice.h"
#include "mainwindow/widgets/DialogButtons.h"
#include "mainwindow/widgets/LinkLabel.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"
#include "settings/Translations.h"
#include "settings/tOptions.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qdx {

namespace {

// Builders that name each control and tie a label's mnemonic to its control.
QCheckBox* Check(const char* name, const QString& caption, QWidget* parent)
{
    // The name is the link to the settings: Control finds a key's widget by it, and UpdateEnabling
    // and the sample methods look controls up by the same strings. Renaming a control therefore
    // means changing those places as well.
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// When a plain combo box belongs to an int setting, the position of the entry is the value stored,
// so its items must keep their order and new ones belong at the end. When it belongs to a string
// setting, the text itself is stored.
QComboBox* Combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QSpinBox* Spin(const char* name, int min, int max, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The spin box clamps what it is given. With a range of 0 to 32, a stored 50 is shown as 32
    // and is read back as 32 on OK.
    s->setRange(min, max);
    return s;
}

QLineEdit* Edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* Label(const char* name, const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Captions and notes that belong to no control pass null and get no buddy.
    if (buddy) l->setBuddy(buddy);
    return l;
}

QGroupBox* Group(const char* name, const QString& caption, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QWidget* NewPage(const char* name, QWidget* parent = nullptr)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

QString L1(const char* s) { return QString::fromLatin1(s); }

}  // namespace

// These are suggestions only: the combo box that shows them is editable, so a stored mask outside
// this list is still shown and kept. The backslashes belong to the C++ literals; the masks
// themselves contain plain quotes.
QStringList Tf_Options::OfferedMasks()
{
    return {QStringLiteral("Long Date"),
            QStringLiteral("Short Date"),
            QStringLiteral("dddd, mmmm d, yyyy, hh:mm"),
            QStringLiteral("dddd, mmmm d, yyyy"),
            QStringLiteral("mmm dd, yyyy"),
            QStringLiteral("dddd, mmmm d, yyyy \"at\" hh:mm AM/PM"),
            QStringLiteral("yy-mm-dd"),
            QStringLiteral("yy-mmm-dd"),
            QStringLiteral("yyyy-mmm-dd"),
            QStringLiteral("mmm-yy-dd"),
            QStringLiteral("yy.mm.dd hh:mm\"> \"")};
}

Tf_Options::Tf_Options(WindowDialogs& dialogs, StyleSheet& header, QWidget* parent)
    : QDialog(parent, DialogFlags()), m_dialogs(dialogs), m_header(header)
{
    SetHelpTopic(this, "options");
    setObjectName(QStringLiteral("Tf_Options"));
    setWindowTitle(QStringLiteral("Quiddex Options"));
    setModal(true);

    m_notebook = new QTabWidget(this);
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    // The tabs must be added in the order of the Page enumerators, because SelectPage uses the
    // enumerator as the tab index and CurrentPage casts the index back.
    m_notebook->addTab(BuildGeneral(), QStringLiteral("General"));
    m_notebook->addTab(BuildOpenSave(), QStringLiteral("Open and Save"));
    m_notebook->addTab(BuildView(), QStringLiteral("View"));
    m_notebook->addTab(BuildToolbars(), QStringLiteral("Toolbars"));
    m_notebook->addTab(BuildDial(), QStringLiteral("Dial"));
    m_notebook->addTab(BuildPrint(), QStringLiteral("Print"));
    m_notebook->addTab(BuildAdvanced(), QStringLiteral("Advanced"));
    // Turning to the toolbars page selects its first row, provided the list has been filled. In
    // ShowOptions the page is selected before SetToolbars runs, so there the row SetToolbars picks
    // is the one that remains.
    connect(m_notebook, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == ts_Toolbars && m_lbToolbars->count() > 0) m_lbToolbars->setCurrentRow(0);
    });

    // The bottom row.
    auto* save = NamedButton("b_SaveToFile", QStringLiteral("Save settings to File"), this);
    auto* load = NamedButton("b_LoadFromFile", QStringLiteral("Load settings from File"), this);
    auto* restore = new LinkLabel(QStringLiteral("Restore Defaults"), this);
    restore->setObjectName(QStringLiteral("lbl_RestoreDefaults"));
    restore->setToolTip(QStringLiteral("Change all settings to Default"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("b_OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("b_Cancel"));
    // Makes Enter answer with OK while no other button has the focus.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // These buttons only emit signals. The dialog knows nothing of settings files; whoever handles
    // the signal changes the record and then fills the dialog again while it is still open.
    connect(save, &QPushButton::clicked, this, &Tf_Options::saveToFileRequested);
    connect(load, &QPushButton::clicked, this, &Tf_Options::loadFromFileRequested);
    connect(restore, &LinkLabel::clicked, this, &Tf_Options::restoreDefaultsRequested);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(save);
    bottom->addWidget(load);
    bottom->addSpacing(8);
    bottom->addWidget(restore);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_notebook, 1);
    layout->addLayout(bottom);

    // Hints are switched by "Show Hints" at once, for this dialog's own controls.
    qApp->installEventFilter(this);
    // Comes last because the row change runs the handler from BuildView, which turns the stacked
    // pages and so needs them to exist.
    SelectViewTopic(ts_List);
}

// ------------------------------------------------------------------ pages

QWidget* Tf_Options::BuildGeneral()
{
    QWidget* page = NewPage("ts_General");
    auto* sort = Combo(
        "cb_SortCards",
        {QStringLiteral("Title"), QStringLiteral("Created"), QStringLiteral("Modified"), QStringLiteral("Icon")}, page);
    auto* order = Combo("cb_SortOrder", {QStringLiteral("Ascending"), QStringLiteral("Descending")}, page);
    auto* form = new QFormLayout;
    form->addRow(Label("lbl_SortCards", QStringLiteral("&Sort Cards by:"), sort, page), sort);
    form->addRow(Label("lbl_SortOrder", QStringLiteral("Sort &order:"), order, page), order);

    QGroupBox* filter = Group("gb_Filter", QStringLiteral("&Filter"), page);
    auto* fl = new QVBoxLayout(filter);
    fl->addWidget(Check("chb_FilterWholeWords", QStringLiteral("Match &whole words"), filter));
    fl->addWidget(Check("chb_FilterFromStart", QStringLiteral("Match start of &Title"), filter));

    QGroupBox* minimize = Group("gb_Minimize", QStringLiteral("&Minimize"), page);
    auto* ml = new QVBoxLayout(minimize);
    ml->addWidget(Check("chb_SystemTray", QStringLiteral("Minimize to system tra&y"), minimize));
    ml->addWidget(Check("chb_MinimizeOnClosing", QStringLiteral("Minimize on &closing"), minimize));
    ml->addWidget(Check("chb_StartMinimized", QStringLiteral("Sta&rt minimized"), minimize));

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(filter);
    layout->addWidget(minimize);
    // "&Title" above already answers Alt+T.
    layout->addWidget(Check("chb_stayOnTop", QStringLiteral("Stay on to&p"), page));
    layout->addWidget(Check("chb_ShowHints", QStringLiteral("Show &Hints"), page));
    layout->addStretch(1);
    return page;
}

QWidget* Tf_Options::BuildOpenSave()
{
    QWidget* page = NewPage("ts_OpenSave");
    auto* location = Edit("e_DefaultLocation", page);
    auto* browse = NamedButton("b_DefaultLocation", QStringLiteral("..."), page);
    browse->setToolTip(QStringLiteral("Select default location of Cardfiles"));
    auto* locRow = new QHBoxLayout;
    locRow->addWidget(location, 1);
    locRow->addWidget(browse);

    auto* openLast = Check("chb_OpenLast", QStringLiteral("&Open last used file at startup"), page);
    auto* goToLast = Check("chb_GoToLastSavedCard", QStringLiteral("&Go to last saved card after opening"), page);
    // Zero is a valid entry here and stands for a list without entries.
    auto* mru = Spin("e_MRU", 0, 32, page);
    auto* autosave = Check("chb_AutoSave", QStringLiteral("&Autosave every:"), page);
    // The smallest interval is one minute; switching autosave off is the business of the check
    // box, not of a zero here.
    auto* minutes = Spin("e_Autosave", 1, 120, page);
    auto* autoRow = new QHBoxLayout;
    autoRow->addWidget(autosave);
    autoRow->addWidget(minutes);
    autoRow->addWidget(Label("lbl_Autosave", QStringLiteral("m&inutes"), minutes, page));
    autoRow->addStretch(1);
    auto* mruRow = new QHBoxLayout;
    mruRow->addWidget(Label("lbl_MRU", QStringLiteral("&Recently used file list entries:"), mru, page));
    mruRow->addWidget(mru);
    mruRow->addStretch(1);

    // "Create &backup copies" below already answers Alt+B.
    QGroupBox* backup = Group("gb_Backup", QStringLiteral("Bac&kup Copies"), page);
    auto* bl = new QVBoxLayout(backup);
    auto* makeBackups = Check("chb_backup", QStringLiteral("Create &backup copies"), backup);
    bl->addWidget(makeBackups);
    auto* backupLocation = Edit("e_BackupLocation", backup);
    auto* backupBrowse = NamedButton("b_BackupLocation", QStringLiteral("..."), backup);
    backupBrowse->setToolTip(QStringLiteral("Select location of backup files"));
    bl->addWidget(Label("lbl_BackupLocation", QStringLiteral("&Location of backup copies:"), backupLocation, backup));
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(backupLocation, 1);
    backupRow->addWidget(backupBrowse);
    bl->addLayout(backupRow);
    auto* hint = Label("lbl_BackupHint", QStringLiteral("(Leave empty for the same location as original file)"),
                       nullptr, backup);
    // Uses the palette's placeholder colour instead of a fixed one, so the hint follows light and
    // dark colour schemes.
    hint->setForegroundRole(QPalette::PlaceholderText);
    bl->addWidget(hint);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Label("lbl_DefaultLocation", QStringLiteral("&Default location of Cardfiles:"), location, page));
    layout->addLayout(locRow);
    layout->addWidget(openLast);
    layout->addWidget(goToLast);
    layout->addLayout(mruRow);
    layout->addLayout(autoRow);
    layout->addWidget(backup);
    layout->addStretch(1);

    // Shared by both browse buttons. Without a chooseFolder function the click does nothing, and
    // an empty answer, which means cancelled, leaves the path in the box untouched.
    const auto browseInto = [this](QLineEdit* box, const QString& caption) {
        if (!chooseFolder) return;
        const QString folder = chooseFolder(caption, box->text());
        if (!folder.isEmpty()) box->setText(folder);
    };
    // The slot captures by value, because browseInto and the widget pointers are locals that are
    // gone by the time the button is clicked.
    connect(browse, &QPushButton::clicked, this,
            [=] { browseInto(location, QStringLiteral("Select default location of Cardfiles")); });
    connect(backupBrowse, &QPushButton::clicked, this,
            [=] { browseInto(backupLocation, QStringLiteral("Select location of backup files")); });
    // toggled, unlike clicked, also fires when SetToDialog changes the box, so the dependent
    // fields follow loaded settings as well as user clicks.
    connect(autosave, &QCheckBox::toggled, this, &Tf_Options::UpdateEnabling);
    connect(makeBackups, &QCheckBox::toggled, this, &Tf_Options::UpdateEnabling);
    return page;
}

// Adds a page to the stack and, unless its tag hides it, a row to the topic list. A page hidden by
// its tag still takes up an index in the stack, so rows and stack indexes need not agree.
void Tf_Options::AddViewTopic(QWidget* page, const QString& caption, int tag)
{
    page->setProperty("tag", tag);
    page->setWindowTitle(caption);
    m_pcView->addWidget(page);
    if (tag != HiddenTopicTag) {
        auto* item = new QListWidgetItem(caption, m_lbView);
        // The row remembers the index of the page just added, which is the count less one: the
        // third topic, Header, gets 2. Selection goes through this number and not through the row.
        item->setData(Qt::UserRole, m_pcView->count() - 1);
    }
}

QWidget* Tf_Options::BuildView()
{
    QWidget* page = NewPage("ts_View");
    // The list and the stack must both exist before the first AddViewTopic call, which adds to
    // each of them.
    m_lbView = new QListWidget(page);
    m_lbView->setObjectName(QStringLiteral("lb_View"));
    m_lbView->setFixedWidth(110);
    m_pcView = new QStackedWidget(page);
    m_pcView->setObjectName(QStringLiteral("pc_View"));
    // The order must match the ViewTopic enumerators, since SelectViewTopic compares them with the
    // stack index kept in each row. List is 0 and Task Panel is 6; the hidden Group Header comes
    // last, at 7, and so shifts none of them.
    AddViewTopic(BuildListTopic(), QStringLiteral("List"));
    AddViewTopic(BuildFilterTopic(), QStringLiteral("Filter"));
    AddViewTopic(BuildHeaderTopic(), QStringLiteral("Header"));
    AddViewTopic(BuildGroupsTopic(), QStringLiteral("Groups"));
    AddViewTopic(BuildCardTopic(), QStringLiteral("Card"));
    AddViewTopic(BuildStatusBarTopic(), QStringLiteral("Status Bar"));
    AddViewTopic(BuildTaskPanelTopic(), QStringLiteral("Task Panel"));
    // Kept for older layouts; never offered.
    AddViewTopic(NewPage("ts_GroupHeader"), QStringLiteral("Group Header"), HiddenTopicTag);
    // Row -1, sent when nothing is current, has no item and leaves the shown page alone. Arriving
    // at the Header page reads the look again, because the header style can change outside this
    // dialog.
    connect(m_lbView, &QListWidget::currentRowChanged, this, [this](int row) {
        if (QListWidgetItem* item = m_lbView->item(row)) m_pcView->setCurrentIndex(item->data(Qt::UserRole).toInt());
        if (m_pcView->currentWidget()->objectName() == QLatin1String("ts_Header")) ShowHeaderLook();
    });
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_lbView);
    layout->addWidget(m_pcView, 1);
    return page;
}

QWidget* Tf_Options::BuildListTopic()
{
    QWidget* page = NewPage("ts_List");
    auto* caption = Check("d_pn_List__ShowCaption", QStringLiteral("Show List &Header"), page);
    auto* font = NamedButton("b_ListFont", QStringLiteral("&Font ..."), page);
    auto* color = NamedButton("b_ListColor", QStringLiteral("Co&lor ..."), page);
    auto* icons = Check("chb_LV_Icons", QStringLiteral("&Icons"), page);
    auto* columns = Check("chb_LV_Columns", QStringLiteral("&Columns"), page);
    auto* grid = Check("chb_LV_Gridlines", QStringLiteral("&GridLines"), page);
    auto* restore = NamedButton("b_RestoreListPosition", QStringLiteral("Restore default list position"), page);

    m_sampleList = new CardListView(page);
    m_sampleList->setObjectName(QStringLiteral("d_LV"));
    // The model is a child of the sample list and is deleted with it; the items belong to the
    // model.
    m_sampleModel = new QStandardItemModel(m_sampleList);
    for (int i = 1; i <= 12; ++i) m_sampleModel->appendRow(new QStandardItem(QStringLiteral("Card %1").arg(i)));
    m_sampleList->setModel(m_sampleModel);
    // The list is there to be looked at: it can neither be edited nor take the keyboard focus, so
    // Tab passes over it.
    m_sampleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sampleList->setFixedHeight(130);
    m_sampleList->setFocusPolicy(Qt::NoFocus);

    auto* left = new QVBoxLayout;
    left->addWidget(caption);
    left->addWidget(font);
    left->addWidget(color);
    left->addWidget(icons);
    left->addWidget(columns);
    left->addWidget(grid);
    left->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addWidget(m_sampleList, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(restore, 0, Qt::AlignLeft);
    layout->addStretch(1);

    // The name serves two purposes: it finds the sample widget to repaint and it is the key under
    // which the chosen font or colour is held. It must therefore equal the control name in the
    // settings key.
    connect(font, &QPushButton::clicked, this, [this] { ChooseSampleFont(QStringLiteral("d_LV")); });
    connect(color, &QPushButton::clicked, this, [this] { ChooseSampleColor(QStringLiteral("d_LV")); });
    // One handler redraws the sample from the state of all three boxes, so the order in which they
    // change does not matter.
    for (QCheckBox* c : {icons, columns, grid}) connect(c, &QCheckBox::toggled, this, &Tf_Options::UpdateListSample);
    // A second connection for the same box, because column view also decides whether grid lines
    // can be chosen.
    connect(columns, &QCheckBox::toggled, this, &Tf_Options::UpdateEnabling);
    connect(restore, &QPushButton::clicked, this, &Tf_Options::restoreListPositionRequested);
    return page;
}

QWidget* Tf_Options::BuildFilterTopic()
{
    QWidget* page = NewPage("ts_Filter");
    auto* clear = Check("d_b_Filter__Visible", QStringLiteral("Show &Clear Filter button"), page);
    auto* font = NamedButton("b_FilterFont", QStringLiteral("&Font ..."), page);
    auto* color = NamedButton("b_FilterColor", QStringLiteral("Co&lor ..."), page);
    m_sampleFilter = new QLineEdit(QStringLiteral("filter"), page);
    m_sampleFilter->setObjectName(QStringLiteral("d_e_Filter"));
    // Read-only but not disabled, so the sample shows its text in the normal colours the user is
    // choosing.
    m_sampleFilter->setReadOnly(true);
    m_sampleFilterButton = new QToolButton(page);
    m_sampleFilterButton->setObjectName(QStringLiteral("d_b_Filter"));
    m_sampleFilterButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_sampleFilterButton->setFocusPolicy(Qt::NoFocus);
    auto* sample = new QHBoxLayout;
    sample->setSpacing(2);
    sample->addWidget(m_sampleFilter, 1);
    sample->addWidget(m_sampleFilterButton);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(clear);
    layout->addWidget(font, 0, Qt::AlignLeft);
    layout->addWidget(color, 0, Qt::AlignLeft);
    layout->addLayout(sample);
    layout->addStretch(1);

    // The stored value is that of the check box; the button beside the sample merely shows its
    // effect.
    connect(clear, &QCheckBox::toggled, this, &Tf_Options::UpdateFilterSample);
    connect(font, &QPushButton::clicked, this, [this] { ChooseSampleFont(QStringLiteral("d_e_Filter")); });
    connect(color, &QPushButton::clicked, this, [this] { ChooseSampleColor(QStringLiteral("d_e_Filter")); });
    return page;
}

QWidget* Tf_Options::BuildHeaderTopic()
{
    // Font, colour and alignment on this page are written straight into the shared header style
    // and announced with headerChanged. They have no pending state, so Cancel does not undo them.
    // Only the visibility box goes through the settings keys.
    QWidget* page = NewPage("ts_Header");
    auto* show = Check("d_rv_Header__Visible", QStringLiteral("Show &Header"), page);
    auto* font = NamedButton("b_HeaderFont", QStringLiteral("&Font ..."), page);
    m_headerColor = new ColorChoice(m_dialogs, QStringLiteral("Default"), page);
    m_headerColor->setObjectName(QStringLiteral("cb_HeaderColor"));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(Label("lbl_HeaderColor", QStringLiteral("Co&lor:"), m_headerColor, page));
    colorRow->addWidget(m_headerColor);
    colorRow->addStretch(1);

    auto* alignRow = new QHBoxLayout;
    auto* alignGroup = new QButtonGroup(page);
    // The position in this table becomes the button id, and SetHeaderAlignment uses that id as an
    // index into its own table. Both must run left, center, right.
    const std::pair<const char*, QString> aligns[] = {{"b_HeaderLeft", QStringLiteral("format-justify-left")},
                                                      {"b_HeaderCenter", QStringLiteral("format-justify-center")},
                                                      {"b_HeaderRight", QStringLiteral("format-justify-right")}};
    const QString tips[] = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(page);
        b->setObjectName(L1(aligns[i].first));
        // Icon themes differ between desktops. If the theme lacks the icon, the button shows its
        // word instead of staying blank.
        b->setIcon(QIcon::fromTheme(aligns[i].second));
        if (b->icon().isNull()) b->setText(tips[i]);
        b->setToolTip(tips[i]);
        b->setCheckable(true);
        b->setAutoRaise(true);
        // A button group is exclusive by default, so checking one alignment releases the other
        // two.
        alignGroup->addButton(b, i);
        m_alignButtons << b;
    }
    // The label is made after the loop because its mnemonic needs an existing button to go to.
    alignRow->addWidget(Label("lbl_HeaderAlignment", QStringLiteral("&Alignment:"), m_alignButtons[0], page));
    for (QToolButton* b : m_alignButtons) alignRow->addWidget(b);
    alignRow->addStretch(1);

    m_headerSample = new QTextEdit(page);
    m_headerSample->setObjectName(QStringLiteral("d_RV_Header"));
    m_headerSample->setReadOnly(true);
    m_headerSample->setFocusPolicy(Qt::NoFocus);
    m_headerSample->setFixedHeight(48);
    m_headerSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* hint = Label("lbl_HeaderHint",
                       QStringLiteral("Hint: Set Header style from the Card:  make desirable text formatting and apply "
                                      "it by selecting \"Apply style to Header\" in Format menu."),
                       nullptr, page);
    hint->setWordWrap(true);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(show);
    layout->addWidget(font, 0, Qt::AlignLeft);
    layout->addLayout(colorRow);
    layout->addLayout(alignRow);
    layout->addWidget(m_headerSample);
    layout->addWidget(hint);
    layout->addStretch(1);

    connect(font, &QPushButton::clicked, this, &Tf_Options::ChooseHeaderFont);
    // The colour goes into the style at once. setColor does not emit this signal, so
    // ShowHeaderLook can set the box without writing back or announcing a change.
    connect(m_headerColor, &ColorChoice::colorChosen, this, [this](TColor c) {
        m_header.color = ColorToQColor(c);
        UpdateHeaderSample();
        Q_EMIT headerChanged();
    });
    // idClicked reports user clicks only. Checking a button from ShowHeaderLook therefore does not
    // end up in SetHeaderAlignment.
    connect(alignGroup, &QButtonGroup::idClicked, this, &Tf_Options::SetHeaderAlignment);
    return page;
}

QWidget* Tf_Options::BuildGroupsTopic()
{
    QWidget* page = NewPage("ts_Groups");
    auto* show = Check("d_pn_Groups__Visible", QStringLiteral("Show &Groups"), page);
    auto* newTab = Check("d_Groups_ShowNewTab", QStringLiteral("Show \"&new...\" tab"), page);
    auto* ungrouped = Check("d_Groups_ShowUngroupedTab", QStringLiteral("Show \"&ungrouped\" tab"), page);
    auto* position =
        Combo("d_cb_Groups_Position",
              {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Right")}, page);
    auto* posRow = new QHBoxLayout;
    // "S&pecific" below keeps Alt+P.
    posRow->addWidget(Label("lbl_GroupsPosition", QStringLiteral("P&osition"), position, page));
    posRow->addWidget(position);
    posRow->addStretch(1);

    QGroupBox* start = Group("gb_StartGroup", QStringLiteral("&Startup Group"), page);
    auto* sl = new QGridLayout(start);
    m_startGroup = new QButtonGroup(start);
    // "&ungrouped" above keeps Alt+U.
    const std::pair<const char*, QString> radios[] = {{"rb_StartupGroup_0", QStringLiteral("&All Cards")},
                                                      {"rb_StartupGroup_1", QStringLiteral("Last Use&d")},
                                                      {"rb_StartupGroup_2", QStringLiteral("S&pecific")}};
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(radios[i].second, start);
        rb->setObjectName(L1(radios[i].first));
        // The ids 0 to 2 are the values stored for the startup group setting: 0 for all cards, 1
        // for last used and 2 for a specific group. UpdateEnabling relies on the 2.
        m_startGroup->addButton(rb, i);
        sl->addWidget(rb, i, 0);
    }
    // Starts empty; SetGroups fills it with the groups of the open file before each run.
    m_startupGroup = Combo("cb_StartupGroup", {}, start);
    m_startupGroup->setMinimumWidth(160);
    // Row 2 puts the box beside the third radio button, the one choice it belongs to.
    sl->addWidget(m_startupGroup, 2, 1);
    sl->setColumnStretch(2, 1);

    auto* font = NamedButton("b_GroupsFont", QStringLiteral("Font ..."), page);
    m_sampleGroups = new QTabBar(page);
    m_sampleGroups->setObjectName(QStringLiteral("d_ts_Groups"));
    static_cast<QTabBar*>(m_sampleGroups)->addTab(QStringLiteral("all"));
    // The tab bar is never shown here but has to exist: a font is only loaded and read back for a
    // key whose control can be found, and this widget supplies the name.
    m_sampleGroups->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(show);
    layout->addWidget(newTab);
    layout->addWidget(ungrouped);
    layout->addLayout(posRow);
    layout->addWidget(start);
    layout->addWidget(font, 0, Qt::AlignLeft);
    layout->addWidget(m_sampleGroups);
    layout->addStretch(1);

    // Fires for clicks only, so SetToDialog has to call UpdateEnabling itself after it has set the
    // radio buttons.
    connect(m_startGroup, &QButtonGroup::idClicked, this, &Tf_Options::UpdateEnabling);
    connect(font, &QPushButton::clicked, this, [this] { ChooseSampleFont(QStringLiteral("d_ts_Groups")); });
    return page;
}

QWidget* Tf_Options::BuildCardTopic()
{
    QWidget* page = NewPage("ts_Card");
    auto* ruler = Check("d_RVRuler__Visible", QStringLiteral("Show &Ruler"), page);
    auto* units = Combo("cb_RulerUnits",
                        {QStringLiteral("Inches"), QStringLiteral("Centimeters"), QStringLiteral("Millimeters"),
                         QStringLiteral("Picas"), QStringLiteral("Pixels"), QStringLiteral("Points")},
                        page);
    // No signal is connected, unlike the header colour: this choice stays in the box until
    // GetFromDialog reads it on OK.
    auto* background = new ColorChoice(m_dialogs, QStringLiteral("none"), page);
    background->setObjectName(QStringLiteral("cb_CardBackground"));
    auto* form = new QFormLayout;
    form->addRow(Label("lbl_RulerUnits", QStringLiteral("Ruler &Units:"), units, page), units);
    form->addRow(Label("lbl_CardBackground", QStringLiteral("Default &Background:"), background, page), background);
    auto* note = Label("lbl_CardNote",
                       QStringLiteral("Change default card font, paragraph and other styles using \"Styles\" task "
                                      "panel (Format | Styles)."),
                       nullptr, page);
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ruler);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

QWidget* Tf_Options::BuildStatusBarTopic()
{
    QWidget* page = NewPage("ts_StatusBar");
    auto* show = Check("d_StatusBar__Visible", QStringLiteral("Show &Status Bar"), page);
    QGroupBox* panels = Group("gb_StatusPanels", QStringLiteral("Show &Panels"), page);
    auto* pl = new QVBoxLayout(panels);
    pl->addWidget(Check("d_StatusBar_Created__Visible", QStringLiteral("&Created"), panels));
    pl->addWidget(Check("d_StatusBar_Modified__Visible", QStringLiteral("&Modified"), panels));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(show);
    layout->addWidget(panels);
    layout->addStretch(1);
    return page;
}

QWidget* Tf_Options::BuildTaskPanelTopic()
{
    QWidget* page = NewPage("ts_TaskPanel");
    // Starts empty; SetTaskPanels copies in the captions the window's own chooser offers, in the
    // same order.
    m_tasks = Combo("d_cb_Tasks", {}, page);
    auto* form = new QFormLayout;
    form->addRow(Label("lbl_Tasks", QStringLiteral("Default Task Panel:"), m_tasks, page), m_tasks);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(Check("chb_LastUsedTaskPanel", QStringLiteral("Start with last used Task Panel"), page));
    layout->addStretch(1);
    return page;
}

QWidget* Tf_Options::BuildToolbars()
{
    QWidget* page = NewPage("ts_Toolbars");
    m_lbToolbars = new QListWidget(page);
    m_lbToolbars->setObjectName(QStringLiteral("lb_Toolbars"));
    m_lbButtons = new QListWidget(page);
    m_lbButtons->setObjectName(QStringLiteral("lb_ToolbarButtons"));
    m_lbButtons->setIconSize(QSize(20, 20));
    auto* grid = new QGridLayout;
    grid->addWidget(Label("lbl_Toolbars", QStringLiteral("&Toolbars:"), m_lbToolbars, page), 0, 0);
    grid->addWidget(Label("lbl_ToolbarButtons", QStringLiteral("Toolbar &buttons:"), m_lbButtons, page), 0, 1);
    grid->addWidget(m_lbToolbars, 1, 0);
    grid->addWidget(m_lbButtons, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid, 1);
    layout->addWidget(Check("d_chb_LockToolbars", QStringLiteral("&Lock toolbars"), page));
    layout->addWidget(Check("chb_AutoShowTablesToolbar", QStringLiteral("&Auto-show Tables toolbar"), page));

    // The signal also passes the previous item, which is not needed; the lambda takes just the new
    // one.
    connect(m_lbToolbars, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { ToolbarChosen(item); });
    // A tick can be changed on a row that is not selected. That row is made current first, because
    // ButtonToggled later finds the toolbar by the current row. The direct call is needed when the
    // row was current already, as no selection signal comes then.
    connect(m_lbToolbars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling) return;
        m_lbToolbars->setCurrentItem(item);
        ToolbarChosen(item);
    });
    // Direct connection without a guard; ButtonToggled itself ignores the changes made while the
    // list is being filled.
    connect(m_lbButtons, &QListWidget::itemChanged, this, &Tf_Options::ButtonToggled);
    return page;
}

QWidget* Tf_Options::BuildDial()
{
    QWidget* page = NewPage("ts_Dial");
    auto* prefix = Edit("e_DialPrefix", page);
    auto* altDial = Check("chb_AltDial", QStringLiteral("Use &Microsoft phone dialer"), page);
    auto* letters = Check("chb_DialLetters", QStringLiteral("Dial Letters as &Numbers"), page);
    auto* modem = Edit("e_Modem", page);
    // Typing is not possible here; the text changes through SelectModem or when settings are
    // loaded.
    modem->setReadOnly(true);
    auto* select = NamedButton("b_SelectModem", QStringLiteral("S&elect Modem ..."), page);
    auto* configure = NamedButton("b_ConfigureModem", QStringLiteral("&Configure Modem ..."), page);
    // Modem settings other than the port are the port's own; nothing to configure here yet.
    configure->setEnabled(false);
    // At least one attempt is required, so a stored zero would appear as 1.
    auto* attempts = Spin("d_Modem__MaxAttempts", 1, 1000, page);

    auto* grid = new QGridLayout;
    grid->addWidget(Label("lbl_DialPrefix", QStringLiteral("Use dialing &prefix:"), prefix, page), 0, 0);
    grid->addWidget(prefix, 0, 1, 1, 2);
    grid->addWidget(altDial, 1, 0, 1, 3);
    grid->addWidget(letters, 2, 0, 1, 3);
    grid->addWidget(Label("lbl_Modem", QStringLiteral("M&odem"), modem, page), 3, 0);
    grid->addWidget(modem, 3, 1);
    auto* modemButtons = new QHBoxLayout;
    modemButtons->addWidget(select);
    modemButtons->addWidget(configure);
    grid->addLayout(modemButtons, 3, 2);
    grid->addWidget(Label("lbl_MaxAttempts", QStringLiteral("Max. Attempts"), attempts, page), 4, 0);
    grid->addWidget(attempts, 4, 1, Qt::AlignLeft);

    QGroupBox* speed = Group("gb_SpeedDial", QStringLiteral("Speed &Dial"), page);
    auto* sl = new QGridLayout(speed);
    auto* minLength = Spin("e_Autodial_min", 2, 16, speed);
    auto* autoPrefix = Edit("e_AutodialPrefix", speed);
    sl->addWidget(Label("lbl_Autodial_min", QStringLiteral("Shortest &length of phone number:"), minLength, speed), 0,
                  0);
    sl->addWidget(minLength, 0, 1, Qt::AlignLeft);
    sl->addWidget(
        Label("lbl_AutodialPrefix", QStringLiteral("&Autodetect phone number with prefix:"), autoPrefix, speed), 1, 0);
    sl->addWidget(autoPrefix, 1, 1);
    // "S&elect Modem ..." above keeps Alt+E.
    sl->addWidget(Check("chb_DetectPhNrFromTitle", QStringLiteral("Detect phone number from card &title"), speed), 2, 0,
                  1, 2);
    sl->addWidget(Check("chb_savephonenr", QStringLiteral("&Suggest to save default phone number"), speed), 3, 0, 1, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(speed);
    layout->addStretch(1);

    // The dialer choice switches the modem controls on and off.
    for (QCheckBox* c : {altDial, letters}) connect(c, &QCheckBox::toggled, this, &Tf_Options::UpdateEnabling);
    connect(select, &QPushButton::clicked, this, &Tf_Options::SelectModem);
    return page;
}

QWidget* Tf_Options::BuildPrint()
{
    QWidget* page = NewPage("ts_Print");
    QGroupBox* object = Group("gb_PrintObject", QStringLiteral("&Default Print Object"), page);
    auto* ol = new QVBoxLayout(object);
    ol->addWidget(Combo("cb_PrintCards",
                        {QStringLiteral("All Cards"), QStringLiteral("All Group"), QStringLiteral("Filtered Cards"),
                         QStringLiteral("Selected Cards"), QStringLiteral("Selected Text")},
                        object));
    ol->addWidget(Check("chb_PrintListOnly", QStringLiteral("&List Only"), object));
    // The group's mnemonic moves the focus to its first control, the scope.
    object->setFocusProxy(object->findChild<QComboBox*>(QStringLiteral("cb_PrintCards")));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(object);
    layout->addWidget(Check("chb_PageBreaks", QStringLiteral("Page &break after each card"), page));
    layout->addStretch(1);
    return page;
}

QWidget* Tf_Options::BuildAdvanced()
{
    QWidget* page = NewPage("ts_Advanced");
    QGroupBox* dt = Group("gb_DateTime", QStringLiteral("Date&Time Format"), page);
    // The combo box is editable, so the mask is taken from its text and not from the position of
    // an entry.
    m_dtFormat = Combo("cb_DTformat", OfferedMasks(), dt);
    m_dtFormat->setEditable(true);
    // Without this, pressing Enter after typing a mask would add it to the offered list.
    m_dtFormat->setInsertPolicy(QComboBox::NoInsert);
    // Empty for now; UpdateDateSample supplies the text.
    m_dtSample = Label("lbl_DTSample", QString(), nullptr, dt);
    m_dtSample->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* dl = new QFormLayout(dt);
    dl->addRow(Label("lbl_DTformat", QStringLiteral("&DateTime Mask:"), m_dtFormat, dt), m_dtFormat);
    dl->addRow(Label("lbl_DTSampleCaption", QStringLiteral("Sample:"), nullptr, dt), m_dtSample);
    dt->setFocusProxy(m_dtFormat);

    QGroupBox* proofing = Group("gb_Proofing", QStringLiteral("Proofing"), page);
    m_lvDictionaries = new QListWidget(proofing);
    m_lvDictionaries->setObjectName(QStringLiteral("lv_Dictionaries"));
    m_lvDictionaries->setMinimumHeight(90);
    auto* live = Check("chb_LiveSpellChecking", QStringLiteral("Live Spell Checking"), proofing);
    live->setToolTip(QStringLiteral("errors underlined during editing"));
    auto* add = NamedButton("b_AddDictionary", QStringLiteral("Add Dictionary"), proofing);
    auto* more = new LinkLabel(QStringLiteral("Where get more dictionaries..."), proofing);
    more->setObjectName(QStringLiteral("lbl_MoreDictionaries"));
    auto* office = new LinkLabel(QStringLiteral("from MS Office..."), proofing);
    office->setObjectName(QStringLiteral("lbl_OfficeDictionary"));
    office->setToolTip(QStringLiteral("Update Custom Dictionary from MS Office"));
    auto* pl = new QGridLayout(proofing);
    // "&DateTime Mask:" above keeps Alt+D.
    pl->addWidget(Label("lbl_Dictionaries", QStringLiteral("D&ictionaries:"), m_lvDictionaries, proofing), 0, 0);
    // The list spans rows 1 to 5 while the controls on the right fill rows 1 to 4. Row 5 takes the
    // spare height, which keeps those controls together at the top.
    pl->addWidget(m_lvDictionaries, 1, 0, 5, 1);
    pl->setRowStretch(5, 1);
    pl->addWidget(live, 1, 1);
    pl->addWidget(add, 2, 1, Qt::AlignLeft);
    pl->addWidget(more, 3, 1);
    pl->addWidget(office, 4, 1);
    pl->setColumnStretch(0, 1);

    // The entries carry the language codes the setting stores; empty is the desktop's.
    QGroupBox* language = Group("gb_Language", QStringLiteral("Language"), page);
    // Made without the Combo helper, because these entries need a stored value beside their text.
    auto* languages = new QComboBox(language);
    languages->setObjectName(QStringLiteral("cb_Language"));
    // A null QString still makes a valid QVariant. SetToDialog and GetFromDialog recognise this
    // kind of combo box by valid data in its first entry, so the argument must not be dropped.
    languages->addItem(QStringLiteral("As the desktop"), QString());
    for (const OfferedLanguage& l : kOfferedLanguages)
        languages->addItem(QString::fromUtf8(l.name), QString::fromLatin1(l.code));
    auto* ll = new QFormLayout(language);
    ll->addRow(Label("lbl_Language", QStringLiteral("La&nguage:"), languages, language), languages);
    ll->addRow(Label("lbl_LanguageNote", QStringLiteral("Takes effect at the next start."), nullptr, language));
    language->setFocusProxy(languages);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(dt);
    layout->addWidget(proofing);
    layout->addWidget(language);
    layout->addStretch(1);

    // Covers both typing and picking from the list, so the sample follows each keystroke.
    connect(m_dtFormat, &QComboBox::currentTextChanged, this, &Tf_Options::UpdateDateSample);
    connect(add, &QPushButton::clicked, this, &Tf_Options::addDictionaryRequested);
    connect(more, &LinkLabel::clicked, this, &Tf_Options::moreDictionariesRequested);
    connect(office, &LinkLabel::clicked, this, &Tf_Options::officeDictionaryRequested);
    return page;
}

// ------------------------------------------------------------------ record <-> dialog

QWidget* Tf_Options::Control(const tOptionKey& key) const
{
    // Null means the key has no control, or names one that is not in this dialog. Both callers
    // skip such keys, which leaves their values in the record as they are.
    return key.Control ? findChild<QWidget*>(L1(key.Control)) : nullptr;
}

void Tf_Options::SetToDialog(const tOptions& o)
{
    // Only the toolbar handlers look at this flag. The other toggles still run their update
    // methods during the loop, when some controls hold old values, which is why everything is
    // updated once more at the end.
    m_filling = true;
    for (const tOptionKey& k : tOptions::Keys()) {
        QWidget* w = Control(k);
        if (!w) continue;
        const QString name = w->objectName();
        // Field holds a pointer to a member of the record. The lambda is compiled once for each
        // member type, and the type picks the branch: bool, int, QString, and fonts in the last
        // one.
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, bool tOptions::*>) {
                    // A bool key must name a check box, since the result of the cast is used
                    // directly.
                    qobject_cast<QCheckBox*>(w)->setChecked(o.*member);
                } else if constexpr (std::is_same_v<M, int tOptions::*>) {
                    const int v = o.*member;
                    // Colours are stored as int too, so they must be sorted out before the other
                    // int controls. A ColorChoice keeps the value itself; for other widgets, such
                    // as the sample list, it waits in m_colors under the control's name.
                    if (k.Type == tOptionType::Colour) {
                        if (auto* choice = qobject_cast<ColorChoice*>(w)) choice->setColor(v);
                        else m_colors.insert(name, v);
                    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                        // A number without an entry shows no choice: with four entries, a stored 9
                        // gives -1. GetFromDialog then leaves the 9 in the record.
                        combo->setCurrentIndex(v >= 0 && v < combo->count() ? v : -1);
                    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                        spin->setValue(v);
                    } else if (qobject_cast<QRadioButton*>(w)) {
                        // None of the three for a value the dialog does not know.
                        m_startGroup->setExclusive(false);
                        // An exclusive group does not let its checked button be unchecked, so
                        // exclusivity is off during this loop. A stored 1 checks the second
                        // button, while a stored 5 clears all three.
                        for (QAbstractButton* b : m_startGroup->buttons()) b->setChecked(m_startGroup->id(b) == v);
                        m_startGroup->setExclusive(true);
                    }
                } else if constexpr (std::is_same_v<M, QString tOptions::*>) {
                    // Three kinds of control hold text: a line edit, a combo box whose entries
                    // carry data, and a plain combo box. In the second kind a value that is not
                    // offered falls back to the first entry.
                    const QString& v = o.*member;
                    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                        edit->setText(v);
                    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->itemData(0).isValid()) {
                        // Entries that carry their stored value (the language): shown by it.
                        combo->setCurrentIndex(std::max(0, combo->findData(v)));
                    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                        // A choice the list does not offer (a group of another file) is kept.
                        if (!combo->isEditable() && !v.isEmpty() && combo->findText(v) < 0) combo->addItem(v);
                        // setCurrentText on a combo box that is not editable ignores text it
                        // cannot find, so an empty value would leave the previous choice standing.
                        // It is cleared by index instead.
                        if (!combo->isEditable() && v.isEmpty()) combo->setCurrentIndex(-1);
                        else combo->setCurrentText(v);
                    }
                } else {
                    // The font is only held here, under the control's name; ShowSampleFont applies
                    // it to the sample after the loop.
                    m_fonts.insert(name, o.*member);
                }
            },
            k.Field);
    }
    m_filling = false;
    // Each sample takes its font and its colour from the maps just filled. A name missing from one
    // of the maps is passed over inside these methods.
    for (const QString& sample :
         {QStringLiteral("d_LV"), QStringLiteral("d_e_Filter"), QStringLiteral("d_ts_Groups")}) {
        ShowSampleFont(sample);
        ShowSampleColor(sample);
    }
    // Called directly because toggled is not emitted for a box that already had the loaded state,
    // and because a handler that ran during the loop may have read controls not yet filled.
    UpdateListSample();
    UpdateFilterSample();
    UpdateEnabling();
    UpdateDateSample();
}

// The counterpart of SetToDialog, with the same order of tests so that each control is read the
// way it was filled. What the dialog cannot show stays as it was in the record.
void Tf_Options::GetFromDialog(tOptions& o) const
{
    for (const tOptionKey& k : tOptions::Keys()) {
        QWidget* w = Control(k);
        if (!w) continue;
        const QString name = w->objectName();
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, bool tOptions::*>) {
                    o.*member = qobject_cast<QCheckBox*>(w)->isChecked();
                } else if constexpr (std::is_same_v<M, int tOptions::*>) {
                    // A colour without a box of its own comes from m_colors; if nothing was stored
                    // there, the record's value is written back unchanged.
                    if (k.Type == tOptionType::Colour) {
                        if (auto* choice = qobject_cast<ColorChoice*>(w)) o.*member = choice->color();
                        else o.*member = m_colors.value(name, o.*member);
                    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                        // No choice shown: the stored value stays.
                        if (combo->currentIndex() >= 0) o.*member = combo->currentIndex();
                    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                        // This is the value after clamping to the range of the spin box, which can
                        // differ from the one loaded.
                        o.*member = spin->value();
                    } else if (qobject_cast<QRadioButton*>(w)) {
                        // checkedId is -1 when no radio button is checked, and the stored value
                        // then stays.
                        if (m_startGroup->checkedId() >= 0) o.*member = m_startGroup->checkedId();
                    }
                } else if constexpr (std::is_same_v<M, QString tOptions::*>) {
                    if (auto* edit = qobject_cast<QLineEdit*>(w)) o.*member = edit->text();
                    else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->itemData(0).isValid())
                        o.*member = combo->currentData().toString();
                    else if (auto* combo = qobject_cast<QComboBox*>(w)) o.*member = combo->currentText();
                } else {
                    // Falls back to the record's own font if the map holds none for this control.
                    o.*member = m_fonts.value(name, o.*member);
                }
            },
            k.Field);
    }
}

// ------------------------------------------------------------------ filling

void Tf_Options::SetGroups(const QStringList& titles)
{
    // Replacing the entries would lose the selection, so it is restored by title. If the title is
    // gone, the box stays on its first entry until SetToDialog puts in the stored one, adding it
    // if needed.
    const QString current = m_startupGroup->currentText();
    m_startupGroup->clear();
    m_startupGroup->addItems(titles);
    m_startupGroup->setCurrentText(current);
}

void Tf_Options::SetTaskPanels(const QStringList& captions)
{
    const int current = m_tasks->currentIndex();
    m_tasks->clear();
    m_tasks->addItems(captions);
    // Adding entries to an empty box selects the first, so the old index is always set again. If
    // it was 5 and only three captions remain, nothing is selected; -1 passes the test and stays
    // -1.
    m_tasks->setCurrentIndex(current < m_tasks->count() ? current : -1);
}

void Tf_Options::SetDictionaries(const QStringList& available, const QStringList& active)
{
    m_lvDictionaries->clear();
    // Only dictionaries that were found get a row. An active name without a file has none and so
    // is absent from CheckedDictionaries.
    for (const QString& language : available) {
        auto* item = new QListWidgetItem(language, m_lvDictionaries);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(active.contains(language) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList Tf_Options::CheckedDictionaries() const
{
    // The result follows the order of the list, not the order in which the boxes were ticked.
    QStringList out;
    for (int i = 0; i < m_lvDictionaries->count(); ++i)
        if (m_lvDictionaries->item(i)->checkState() == Qt::Checked) out << m_lvDictionaries->item(i)->text();
    return out;
}

// Lists the given toolbars and selects the standard one. The dialog owns neither the toolbars nor
// the button record: both are kept as pointers and must stay alive while the dialog can use them.
// The record may be null, and then visibility changes are not written down.
void Tf_Options::SetToolbars(const QList<QToolBar*>& toolbars, QList<tToolbarButtons>* buttons)
{
    m_toolbars.clear();
    m_buttons = buttons;
    // Setting a check state emits itemChanged. Without the flag, its handler would show or hide
    // toolbars while the list is only half built.
    m_filling = true;
    m_lbToolbars->clear();
    int standard = -1;
    for (QToolBar* tb : toolbars) {
        // The menu bar is skipped before either list grows, so row n of the widget and entry n of
        // m_toolbars remain the same toolbar.
        if (tb->objectName() == QLatin1String("tb_Menu")) continue;
        m_toolbars << tb;
        auto* item = new QListWidgetItem(tb->windowTitle(), m_lbToolbars);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // isHidden tells whether the toolbar itself was hidden. isVisible would also be false when
        // merely the window around it is not on screen.
        item->setCheckState(tb->isHidden() ? Qt::Unchecked : Qt::Checked);
        // The toolbar has just been appended, so its index is the size less one. With the menu,
        // Standard and Format passed in, Standard gets 0. Only the first match counts.
        if (standard < 0 && tb->windowTitle().toLower() == QLatin1String("standard")) standard = m_toolbars.size() - 1;
    }
    m_filling = false;
    m_lbToolbars->setCurrentRow(standard >= 0 ? standard : 0);
    // Called directly because setCurrentRow sends no signal for a row that is current already.
    // With an empty list the item is null and nothing happens.
    ToolbarChosen(m_lbToolbars->currentItem());
}

// Shows or hides the toolbar according to its tick and lists its buttons. It is called for
// selection as well as for ticking; on plain selection the tick matches the toolbar's state, so
// its visibility does not change.
void Tf_Options::ToolbarChosen(QListWidgetItem* item)
{
    if (m_filling || !item) return;
    // value() gives null for a row outside the list instead of failing.
    QToolBar* tb = m_toolbars.value(m_lbToolbars->row(item));
    if (!tb) return;
    tb->setVisible(item->checkState() == Qt::Checked);

    // Clearing and ticking the button rows must not reach ButtonToggled, which would write the
    // half-filled state to the record.
    m_filling = true;
    m_lbButtons->clear();
    for (QAction* a : tb->actions()) {
        // The object name identifies a button in the record, so an action without one could not be
        // remembered and is not offered.
        if (a->isSeparator() || a->objectName().isEmpty()) continue;
        QWidget* w = tb->widgetForAction(a);
        QString hint = a->toolTip();
        // The caption is the first text found, in this order: the tip of the widget, the tip of
        // the action, the text of a button, the placeholder of an edit box and finally the object
        // name, so that no row is blank.
        if (w && !w->toolTip().isEmpty()) hint = w->toolTip();
        // A box or button placed on the toolbar says what it is by its text.
        if (auto* button = qobject_cast<QToolButton*>(w); hint.isEmpty() && button) hint = button->text();
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit && w) edit = w->findChild<QLineEdit*>();  // a box in a slot of its own
        if (hint.isEmpty() && edit) hint = edit->placeholderText();
        if (hint.isEmpty()) hint = a->objectName();
        auto* b = new QListWidgetItem(a->icon(), hint, m_lbButtons);
        // Captions need not be unique, so the row carries the action's name for ButtonToggled to
        // search by.
        b->setData(Qt::UserRole, a->objectName());
        b->setFlags(b->flags() | Qt::ItemIsUserCheckable);
        // An action without a widget on this toolbar counts as shown.
        b->setCheckState(w && w->isHidden() ? Qt::Unchecked : Qt::Checked);
    }
    m_filling = false;
}

// Applies a button's tick to the live toolbar and to the record. The toolbar is that of the
// current row, so the button list has to belong to the selected toolbar, which ToolbarChosen sees
// to.
void Tf_Options::ButtonToggled(QListWidgetItem* item)
{
    if (m_filling) return;
    QToolBar* tb = m_toolbars.value(m_lbToolbars->currentRow());
    if (!tb) return;
    const QString name = item->data(Qt::UserRole).toString();
    const bool visible = item->checkState() == Qt::Checked;
    // The widget is hidden, not the action. Hiding the action would also remove it from the menus
    // and other toolbars that use it.
    for (QAction* a : tb->actions())
        if (a->objectName() == name)
            if (QWidget* w = tb->widgetForAction(a)) w->setVisible(visible);
    // The record keeps it for the next save, whatever the dialog's answer.
    if (m_buttons)
        for (tToolbarButtons& bar : *m_buttons)
            if (bar.Toolbar == tb->objectName())
                for (tToolbarButton& b : bar.Buttons)
                    if (b.Name == name) b.Visible = visible;
}

void Tf_Options::SelectPage(Page p) { m_notebook->setCurrentIndex(p); }

void Tf_Options::SelectViewTopic(ViewTopic t)
{
    // The stack index in the row is compared with the enumerator. A topic without a row, such as
    // the hidden one, matches nothing and leaves the selection as it is.
    for (int row = 0; row < m_lbView->count(); ++row)
        if (m_lbView->item(row)->data(Qt::UserRole).toInt() == t) m_lbView->setCurrentRow(row);
}

Tf_Options::Page Tf_Options::CurrentPage() const { return Page(m_notebook->currentIndex()); }

// The index in the stack is the enumerator, which is why the pages must be added in that order.
Tf_Options::ViewTopic Tf_Options::CurrentViewTopic() const { return ViewTopic(m_pcView->currentIndex()); }

// ------------------------------------------------------------------ rules and samples

void Tf_Options::UpdateEnabling()
{
    // Both helpers use the widget they find without testing it, so each name below must match a
    // control built in this dialog.
    const auto on = [this](const char* name) { return findChild<QCheckBox*>(L1(name))->isChecked(); };
    const auto enable = [this](std::initializer_list<const char*> names, bool e) {
        for (const char* n : names) findChild<QWidget*>(L1(n))->setEnabled(e);
    };
    enable({"e_Autosave", "lbl_Autosave"}, on("chb_AutoSave"));
    enable({"e_BackupLocation", "b_BackupLocation", "lbl_BackupLocation"}, on("chb_backup"));
    // The modem controls are only of use when the other dialer is off. The configure button is
    // left out on purpose of this rule, as BuildDial keeps it disabled.
    enable({"e_Modem", "d_Modem__MaxAttempts", "lbl_MaxAttempts", "lbl_Modem", "b_SelectModem"}, !on("chb_AltDial"));
    // Grid lines can be chosen only while the columns box is unticked; the tick itself is not
    // changed, so it is still stored.
    enable({"chb_LV_Gridlines"}, !on("chb_LV_Columns"));
    // Id 2 is the "Specific" radio button. With no button checked the id is -1 and the box is
    // disabled.
    m_startupGroup->setEnabled(m_startGroup->checkedId() == 2);
}

void Tf_Options::UpdateListSample()
{
    const bool columns = findChild<QCheckBox*>(QStringLiteral("chb_LV_Columns"))->isChecked();
    const bool icons = findChild<QCheckBox*>(QStringLiteral("chb_LV_Icons"))->isChecked();
    m_sampleList->setFlow(QListView::TopToBottom);
    // Items run downwards. With wrapping on, they continue in a further column when the height is
    // used up, which gives the column view.
    m_sampleList->setWrapping(columns);
    // Adjust lays the items out again when the list changes size, which the wrapped view needs; a
    // single column can do without.
    m_sampleList->setResizeMode(columns ? QListView::Adjust : QListView::Fixed);
    m_sampleList->setGridLines(findChild<QCheckBox*>(QStringLiteral("chb_LV_Gridlines"))->isChecked());
    // The icons are repeated over the cards: with five icons, the sixth card (i = 5) gets the
    // first one again. If icons are switched off or none were supplied, an empty icon clears the
    // earlier one.
    for (int i = 0; i < m_sampleModel->rowCount(); ++i)
        m_sampleModel->item(i)->setIcon(icons && !m_cardIcons.isEmpty() ? m_cardIcons.value(i % m_cardIcons.size())
                                                                        : QIcon());
    m_sampleList->viewport()->update();
}

void Tf_Options::UpdateFilterSample()
{
    m_sampleFilterButton->setVisible(findChild<QCheckBox*>(QStringLiteral("d_b_Filter__Visible"))->isChecked());
}

void Tf_Options::ShowSampleFont(const QString& control)
{
    QWidget* w = findChild<QWidget*>(control);
    // Until a font has been loaded or chosen for this sample, it keeps the font it has.
    if (!w || !m_fonts.contains(control)) return;
    const tFont f = m_fonts.value(control);
    w->setFont(f.toQFont());
    QPalette p = w->palette();
    const QColor c = ColorToQColor(f.Color, p);
    // A font colour that yields no valid colour leaves the sample's text colour unchanged.
    if (c.isValid()) p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

void Tf_Options::ShowSampleColor(const QString& control)
{
    QWidget* w = findChild<QWidget*>(control);
    if (!w || !m_colors.contains(control)) return;
    QPalette p = w->palette();
    const QColor c = ColorToQColor(m_colors.value(control), p);
    // Without a valid colour the background returns to the application's own, so that a colour
    // shown earlier does not linger.
    p.setColor(QPalette::Base, c.isValid() ? c : QApplication::palette().color(QPalette::Base));
    w->setPalette(p);
}

void Tf_Options::ChooseSampleFont(const QString& control)
{
    // Starts from the font held for this control, or from the default if none was loaded.
    tFont f = m_fonts.value(control, tFont::Default());
    const std::optional<QFont> chosen = m_dialogs.font(f.toQFont());
    if (!chosen) return;
    f.setFromQFont(*chosen);
    // The choice is only noted here. It reaches the record when GetFromDialog runs after OK, and
    // is dropped on Cancel.
    m_fonts.insert(control, f);
    ShowSampleFont(control);
}

void Tf_Options::ChooseSampleColor(const QString& control)
{
    const std::optional<QColor> chosen = m_dialogs.color(ColorToQColor(m_colors.value(control, clNone), palette()));
    // A cancelled dialog and an invalid colour are treated alike: the colour held so far stays.
    if (!chosen || !chosen->isValid()) return;
    m_colors.insert(control, QColorToColor(*chosen));
    ShowSampleColor(control);
}

void Tf_Options::ChooseHeaderFont()
{
    // The first text style is accessed by index below, so the sheet must have one.
    m_header.ensureNotEmpty();
    TextStyle& t = m_header.textStyles[0];
    const std::optional<QFont> chosen = m_dialogs.font(t.toFont());
    if (!chosen) return;
    // This changes the shared header style itself, hence the signal at the end, which lets the
    // window redraw its header while the dialog is still open.
    t.takeFont(*chosen);
    UpdateHeaderSample();
    Q_EMIT headerChanged();
}

void Tf_Options::SetHeaderAlignment(int index)
{
    // Indexed by the button ids 0 to 2 given in BuildHeaderTopic, so the order here must be the
    // same.
    static const ParaAlignment aligns[] = {ParaAlignment::Left, ParaAlignment::Center, ParaAlignment::Right};
    m_header.ensureNotEmpty();
    m_header.paraStyles[0].alignment = aligns[index];
    UpdateHeaderSample();
    Q_EMIT headerChanged();
}

void Tf_Options::ShowHeaderLook()
{
    // The controls are set from the style in one direction only: neither setColor nor setChecked
    // leads back to the handlers that change the style.
    m_header.ensureNotEmpty();
    m_headerColor->setColor(m_header.color.isValid() ? QColorToColor(m_header.color) : clNone);
    const ParaAlignment a = m_header.paraStyles[0].alignment;
    // An alignment that is neither center nor right is shown as left, the button with index 0.
    const int index = a == ParaAlignment::Center ? 1 : a == ParaAlignment::Right ? 2 : 0;
    m_alignButtons[index]->setChecked(true);
    UpdateHeaderSample();
}

void Tf_Options::UpdateHeaderSample()
{
    m_header.ensureNotEmpty();
    // The sample is laid out in a temporary document that uses the header's own styles, so it is
    // formatted by the same classes as real text.
    RichDocument doc;
    doc.setStyleSheet(m_header);
    doc.appendParagraph(QStringLiteral("Header Sample"), 0, 0);
    // The temporary document is destroyed at the end of this method, so the box gets a copy. Being
    // a child of the box, that copy is deleted when the next sample replaces it.
    m_headerSample->setDocument(doc.textDocument()->clone(m_headerSample));
    QPalette p = m_headerSample->palette();
    // A header without a colour of its own is shown on the tooltip background; the "Default" entry
    // of the colour box stands for this.
    p.setColor(QPalette::Base,
               m_header.color.isValid() ? m_header.color : QApplication::palette().color(QPalette::ToolTipBase));
    m_headerSample->setPalette(p);
}

void Tf_Options::UpdateDateSample()
{
    // The time is that of the last change to the mask or the last load; the sample does not tick
    // on.
    m_dtSample->setText(DateTimeMask().format(QDateTime::currentDateTime(), m_dtFormat->currentText()));
}

void Tf_Options::SelectModem()
{
    // Without a choosePort function the button does nothing. An empty answer, from cancelling or
    // from finding no port, keeps the port already shown.
    if (!choosePort) return;
    auto* modem = findChild<QLineEdit*>(QStringLiteral("e_Modem"));
    const QString port = choosePort(modem->text());
    if (!port.isEmpty()) modem->setText(port);
}

// ------------------------------------------------------------------ hints

bool Tf_Options::event(QEvent* e)
{
    // The header style can change while the dialog is closed, so the sample is made anew each time
    // the dialog is shown.
    if (e->type() == QEvent::Show) UpdateHeaderSample();
    return QDialog::event(e);
}

bool Tf_Options::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // The filter also receives events of objects that are not widgets; for those the cast
        // gives null and the event passes on.
        auto* w = qobject_cast<QWidget*>(watched);
        // "Show Hints" takes effect in this dialog at once.
        const bool hints = findChild<QCheckBox*>(QStringLiteral("chb_ShowHints"))->isChecked();
        // Returning true swallows the event, so no tip appears. The window test limits this to
        // controls inside this dialog, and the state comes from the box itself, before OK has
        // stored it.
        if (w && w->window() == this && !hints) return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace qdx
