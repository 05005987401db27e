#include "mainwindow/portable/Tf_flash.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "mainwindow/base/HelpTopic.h"

namespace qdx {

namespace {

const QString kWait = QStringLiteral("Wait...");
const QString kFinished = QStringLiteral("File transfer finished.\r\nYou can run Quiddex from your portable device.");

// A label shows "\r\n" as one line break.
QString ForLabel(const QString& text)
{
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QLabel* Heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    label->setFont(f);
    return label;
}

}  // namespace

QString Tf_flash::PageDescription(int page)
{
    // The finish page has no text of its own and falls to the default: it shows the waiting words
    // until Copy puts the closing words in their place.
    switch (page) {
    case pg_start:
        return QStringLiteral(
            "Using this Wizard you can place Quiddex application and data on your USB flash drive, "
            "iPod, or a portable hard drive and use it on any computer, without leaving any personal "
            "information behind.");
    case pg_USBfolder:
        return QStringLiteral(
            "Select USB flash drive (Removable Disk) and/or folder where Quiddex application and "
            "data should be located.");
    case pg_CompFolder: return QStringLiteral("Select Quiddex Data files (.qdx) folder in your computer.");
    case pg_Synch:
        return QStringLiteral("Check files which should be copied to USB flash drive or restored to Computer");
    default: return kWait;
    }
}

Tf_flash::Tf_flash(FlashSetup setup, QWidget* parent) : QDialog(parent), m_setup(std::move(setup))
{
    SetHelpTopic(this, "portable_drive");
    setObjectName(QStringLiteral("Tf_flash"));
    setWindowTitle(QStringLiteral("Copy to USB Flash Drive"));

    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(m_setup.treeRoot);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("lbl_Description"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFixedWidth(170);
    m_description->setMargin(8);
    m_description->setAutoFillBackground(true);
    m_description->setBackgroundRole(QPalette::Base);

    // The pages have no tabs: only the buttons move between them.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(MakeStartPage());
    m_pages->addWidget(MakeFolderPage(QStringLiteral("pg_USBfolder"), QStringLiteral("USB flash drive"), m_usbTree,
                                      m_usbFolder, m_usbFiles));
    m_pages->addWidget(MakeFolderPage(QStringLiteral("pg_CompFolder"), QStringLiteral("Computer"), m_compTree,
                                      m_compFolder, m_compFiles));
    m_pages->addWidget(MakeSynchPage());
    m_pages->addWidget(MakeFinishPage());
    m_usbFolder->setObjectName(QStringLiteral("e_USBfolder"));
    m_compFolder->setObjectName(QStringLiteral("e_CompFolder"));

    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("b_Back"));
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("b_Next"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("b_Cancel"));
    connect(m_back, &QPushButton::clicked, this, &Tf_flash::Back);
    connect(m_next, &QPushButton::clicked, this, &Tf_flash::Next);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancel);
    auto* body = new QHBoxLayout;
    body->addWidget(m_description);
    body->addWidget(m_pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(760, 520);

    // The computer tree starts at the saved card-file folder, or the default one.
    const QString start = QFileInfo(m_setup.defaultLocation).isDir() && !m_setup.defaultLocation.isEmpty()
                              ? m_setup.defaultLocation
                              : m_setup.defaultCardFolder;
    m_compFolder->setText(QDir::cleanPath(start));
    ShowPage(pg_start);
}

QWidget* Tf_flash::MakeStartPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pg_start"));
    auto* layout = new QVBoxLayout(page);
    for (const QString& line :
         {QStringLiteral("Plug-in the USB flash drive."), QStringLiteral("Wait until it is ready for use."),
          QStringLiteral("Click \"Next\" buttton.")}) {
        auto* label = new QLabel(line, page);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * 1.3);
        label->setFont(f);
        layout->addWidget(label);
    }
    layout->addStretch();
    auto* note = new QLabel(QStringLiteral("The drive receives this program as it is installed here. A computer you "
                                           "plug the drive into needs the same runtime libraries installed: Qt 6, "
                                           "libzip, pugixml and Hunspell."),
                            page);
    note->setObjectName(QStringLiteral("lbl_Runtime"));
    note->setWordWrap(true);
    layout->addWidget(note);
    return page;
}

// Builds either folder page. The tree, edit and files parameters are references to the members of
// the page in question, so the caller's pointers are set as the widgets are created.
QWidget* Tf_flash::MakeFolderPage(const QString& name, const QString& heading, QTreeView*& tree, QLineEdit*& edit,
                                  QTreeWidget*& files)
{
    auto* page = new QWidget(this);
    page->setObjectName(name);
    tree = new QTreeView(page);
    tree->setModel(m_folders);
    tree->setRootIndex(m_folders->index(m_setup.treeRoot));
    // Column 0, the name, stays; size, type and date are hidden because the tree serves only to
    // pick a folder.
    for (int c = 1; c < m_folders->columnCount(); ++c) tree->hideColumn(c);
    tree->setHeaderHidden(true);
    edit = new QLineEdit(page);
    files = new QTreeWidget(page);
    files->setRootIsDecorated(false);
    files->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    files->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    // The lambdas below outlive this call, so they capture plain copies of the pointers.
    QTreeView* t = tree;
    QLineEdit* e = edit;
    QTreeWidget* f = files;
    // The edit box follows the tree; what is typed into it is what the copy uses.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, e](const QModelIndex& index) {
        if (index.isValid()) e->setText(QDir::toNativeSeparators(m_folders->filePath(index)));
    });
    // Text set by the tree, by the drive list or by typing all comes through here. When the tree
    // was the source, FollowEdit finds its current folder already right and only lists the files
    // again, so the two do not chase each other.
    connect(edit, &QLineEdit::textChanged, this, [this, t, e, f] { FollowEdit(t, e, f); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(heading, page));
    // Only the drive page gets the list of removable drives; the page is told apart by its object
    // name, so that name must match the one the constructor passes.
    if (name == QLatin1String("pg_USBfolder")) {
        m_drives = new QListWidget(page);
        m_drives->setObjectName(QStringLiteral("lb_Drives"));
        m_drives->setMaximumHeight(72);
        connect(m_drives, &QListWidget::currentRowChanged, this, [this](int row) {
            // The row is -1 when nothing is current, as after the list is cleared, and must not be
            // used as an index.
            if (row >= 0 && row < m_driveList.size()) m_usbFolder->setText(m_driveList[row].root);
        });
        layout->addWidget(new QLabel(QStringLiteral("Removable drives:"), page));
        layout->addWidget(m_drives);
    }
    auto* split = new QSplitter(page);
    split->addWidget(tree);
    split->addWidget(files);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    layout->addWidget(edit);
    return page;
}

QWidget* Tf_flash::MakeSynchPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pg_Synch"));
    m_synch = new QTreeWidget(page);
    m_synch->setObjectName(QStringLiteral("lv_Synch"));
    m_synch->setRootIsDecorated(false);
    m_synch->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Computer"), QStringLiteral("To"), QStringLiteral("USB drive")});
    m_synch->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Rows of the tree and entries of m_rows stand in the same order, so the item's position finds
    // its entry. Sorting the tree would break this. Changes made by FillSynchList are passed over
    // through m_filling.
    connect(m_synch, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const int row = m_synch->indexOfTopLevelItem(item);
        if (!m_filling && row >= 0 && row < m_rows.size()) m_rows[row].Checked = item->checkState(0) == Qt::Checked;
    });

    m_action = new QComboBox(page);
    m_action->setObjectName(QStringLiteral("cb_Synch_Action"));
    // The position of an entry is cast to SynchAction elsewhere, so the order of these texts must
    // stay that of the enum.
    m_action->addItems({QStringLiteral("Synchronize"), QStringLiteral("Copy to USB flash drive"),
                        QStringLiteral("Restore to Computer")});
    m_olderOnly = new QCheckBox(QStringLiteral("Update older files only"), page);
    m_olderOnly->setObjectName(QStringLiteral("chb_synch_MR"));
    m_updateIni = new QCheckBox(QStringLiteral("Update settings"), page);
    m_updateIni->setObjectName(QStringLiteral("chb_UpdateINI"));
    m_autorun = new QCheckBox(QStringLiteral("Create AUTORUN.INF file"), page);
    m_autorun->setObjectName(QStringLiteral("chb_CreateAutorun"));
    m_updateDict = new QCheckBox(QStringLiteral("Update dictionaries"), page);
    m_updateDict->setObjectName(QStringLiteral("chb_UpdateDict"));
    connect(m_action, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Disabling the box leaves its tick alone, so the choice comes back when another action is
        // picked; Copy therefore asks for both ticked and enabled.
        m_updateIni->setEnabled(index != int(SynchAction::RestoreToComputer));
        EvaluateRows();
    });
    for (QCheckBox* box : {m_olderOnly, m_updateIni, m_autorun, m_updateDict})
        connect(box, &QCheckBox::clicked, this, &Tf_flash::EvaluateRows);

    auto* options = new QGridLayout;
    options->addWidget(m_action, 0, 0);
    options->addWidget(m_olderOnly, 1, 0);
    options->addWidget(m_updateIni, 0, 1);
    options->addWidget(m_autorun, 1, 1);
    options->addWidget(m_updateDict, 2, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_synch, 1);
    layout->addLayout(options);
    return page;
}

QWidget* Tf_flash::MakeFinishPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pg_finish"));
    m_console = new QPlainTextEdit(page);
    m_console->setObjectName(QStringLiteral("mm_Console"));
    m_console->setReadOnly(true);
    m_console->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_console);
    return page;
}

int Tf_flash::currentPage() const { return m_pages->currentIndex(); }

QString Tf_flash::Description() const { return m_description->text(); }

void Tf_flash::ShowPage(int page)
{
    // The stack is switched first because UpdateButtons reads the current page from it.
    m_pages->setCurrentIndex(page);
    UpdateButtons();
    m_description->setText(ForLabel(PageDescription(page)));
}

void Tf_flash::UpdateButtons()
{
    const int page = currentPage();
    const bool last = page == pg_finish;
    m_back->setEnabled(page != pg_start);
    m_next->setText(last ? QStringLiteral("Finish") : QStringLiteral("Next"));
    m_cancel->setEnabled(!last);
}

// Moves one page on and then does that page's work; on the finish page it closes the dialog as
// accepted. Entering the finish page starts the copying at once. Back does no such work, but
// coming forward to the file list again rebuilds it from the folders, and ticks set by hand before
// are lost.
void Tf_flash::Next()
{
    if (currentPage() == pg_finish) {
        accept();
        return;
    }
    ShowPage(currentPage() + 1);
    switch (currentPage()) {
    case pg_USBfolder: SelectRemovableDrive(); break;
    // Called directly because the text may not have changed since the page was last seen, and then
    // no signal would refresh the file list.
    case pg_CompFolder: FollowEdit(m_compTree, m_compFolder, m_compFiles); break;
    case pg_Synch: BuildSynchList(); break;
    case pg_finish: Copy(); break;
    default: break;
    }
}

void Tf_flash::Back()
{
    if (currentPage() > pg_start) ShowPage(currentPage() - 1);
}

// Brings the tree and the file list in line with the edit box. A path the model doesn't know
// leaves the tree where it is, while the file list is still filled from what ListCardFiles gives
// for that path.
void Tf_flash::FollowEdit(QTreeView* tree, QLineEdit* edit, QTreeWidget* files)
{
    const QString folder = QDir::fromNativeSeparators(edit->text());
    const QModelIndex index = m_folders->index(folder);
    if (index.isValid() && tree->currentIndex() != index) {
        // Without the blocker the tree would write its own form of the path back into the box
        // while the user types: "/tmp/" would become "/tmp" and lose the slash just entered.
        const QSignalBlocker quiet(tree->selectionModel());
        tree->setCurrentIndex(index);
        tree->scrollTo(index);
    }
    files->clear();
    for (const CardFileEntry& f : ListCardFiles(folder)) {
        const QFileInfo fi(QDir(folder).filePath(f.name));
        auto* item = new QTreeWidgetItem(files, {f.name, QLocale().formattedDataSize(fi.size()), f.modified});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void Tf_flash::SelectRemovableDrive()
{
    // The drive finder is optional; without one the list is empty and the user picks the folder by
    // tree or edit box.
    m_driveList = m_setup.drives ? m_setup.drives() : QList<RemovableDrive>();
    // Clearing and filling would otherwise report row changes and overwrite the drive folder along
    // the way; the folder is set once, by hand, below.
    const QSignalBlocker quiet(m_drives);
    m_drives->clear();
    for (const RemovableDrive& d : m_driveList) m_drives->addItem(d.displayText());
    // The last drive found is the one most likely just plugged in; without one the folder
    // stays as it was.
    if (!m_driveList.isEmpty()) {
        // With three drives found this selects row 2.
        m_drives->setCurrentRow(int(m_driveList.size()) - 1);
        m_usbFolder->setText(m_driveList.last().root);
    }
    // Setting the same text again sends no signal, so the files are listed here in any case, also
    // when no drive was found.
    FollowEdit(m_usbTree, m_usbFolder, m_usbFiles);
}

void Tf_flash::BuildSynchList()
{
    const QList<CardFileEntry> computer = ListCardFiles(QDir::fromNativeSeparators(m_compFolder->text()));
    const QList<CardFileEntry> drive = ListCardFiles(QDir::fromNativeSeparators(m_usbFolder->text()));
    // The qdx:: prefix is needed: inside the class the plain name means this method, which takes
    // no arguments. The new rows replace the old ones, and both folders are read afresh at this
    // point.
    m_rows = qdx::BuildSynchList(computer, drive, SynchAction(m_action->currentIndex()), m_olderOnly->isChecked());
    FillSynchList();
}

void Tf_flash::EvaluateRows()
{
    // Works on the rows already gathered, without listing the folders again; files added meanwhile
    // appear only when the page is entered anew.
    qdx::EvaluateRows(m_rows, SynchAction(m_action->currentIndex()), m_olderOnly->isChecked());
    FillSynchList();
}

void Tf_flash::FillSynchList()
{
    // Setting flags, ticks and alignment sends itemChanged too. Without this mark the handler
    // would take half-built items for the user's choice and write their state into m_rows while
    // the loop is reading it.
    m_filling = true;
    m_synch->clear();
    for (const tSynchRow& r : m_rows) {
        auto* item = new QTreeWidgetItem(m_synch, {r.File, r.Computer, r.To, r.Drive});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    m_filling = false;
}

void Tf_flash::Copy()
{
    // Whatever happens while copying, the window comes back usable with the closing words.
    struct Restore {
        Tf_flash* w;
        ~Restore()
        {
            // Override cursors are stacked, so this takes away exactly the one set just before the
            // guard was created. Running in the destructor, it covers the early return and an
            // exception as well as the normal end.
            QApplication::restoreOverrideCursor();
            w->m_next->setEnabled(true);
            w->m_back->setEnabled(true);
            w->m_description->setText(ForLabel(kFinished));
        }
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Restore restore{this};
    m_description->setText(kWait);
    m_console->clear();
    // The copy lets events through while it runs, so Next and Back are switched off to keep the
    // page from changing under it. Cancel is already off on this page.
    m_next->setEnabled(false);
    m_back->setEnabled(false);

    FlashCopyRequest r;
    r.computerFolder = QDir::cleanPath(QDir::fromNativeSeparators(m_compFolder->text()));
    r.driveFolder = QDir::cleanPath(QDir::fromNativeSeparators(m_usbFolder->text()));
    r.action = SynchAction(m_action->currentIndex());
    // These rows carry the ticks the user set by hand, not only those the evaluation gave.
    r.rows = m_rows;
    r.updateSettings = m_updateIni->isChecked() && m_updateIni->isEnabled();
    r.createAutorun = m_autorun->isChecked();
    r.updateDictionaries = m_updateDict->isChecked();
    r.programItems = m_setup.programItems;
    r.programFileName = m_setup.programFileName;
    r.iconFileName = m_setup.iconFileName;
    r.settingsFile = m_setup.settingsFile;
    r.dictionariesFolder = m_setup.dictionariesFolder;

    FlashCopier copier(m_setup.env);
    // Set before Run so that no line of the log is missed. The copying runs in this thread, so the
    // window is painted only when events are processed here; user input stays queued until later.
    copier.onLine = [this](const QString& line) {
        m_console->appendPlainText(line);
        // Let the log be drawn while the copying goes on; the buttons are off meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // An empty box stays empty after cleaning, and "./" becomes ".". Both are turned away before
    // the copier starts, since they would otherwise mean the program's current folder instead of a
    // drive.
    if (r.driveFolder.isEmpty() || r.driveFolder == QLatin1String(".")) {
        m_console->appendPlainText(QStringLiteral("No USB flash drive folder was chosen."));
        return;
    }
    copier.Run(r);
}

}  // namespace qdx
