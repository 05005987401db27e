// The settings record and the main window: what the window takes from the record at start and
// after the Options dialog, and what it gives back when it closes.

#include "mainwindow/base/MainActions.h"
#include "mainwindow/cardlist/CardListArea.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/export/PrintArea.h"
#include "mainwindow/groups/GroupTabArea.h"
#include "mainwindow/styles/StylesArea.h"
#include "mainwindow/window/Tf_Main.h"
#include "mainwindow/window/TrayArea.h"
#include "settings/Colors.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace qdx {

namespace {

// Decides which of two saved positions is used, so that a place on a second screen is kept apart
// from the one for a single screen. The window's size and state are shared by both.
bool SingleMonitor() { return QGuiApplication::screens().size() <= 1; }

// The saved frame kept on the screen it mostly stands on (the primary one when it stands on
// none), no larger than that screen and no smaller than the window can be. The settings file
// is the user's to edit, so any numbers may come; the sums are done in 64 bits.
QRect WithinScreens(qint64 x, qint64 y, qint64 w, qint64 h, QSize minimum)
{
    // The primary screen stands unless some screen overlaps the frame; on equal overlap the first
    // screen found is kept.
    const QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect a = s->availableGeometry();
        // The overlap is the smaller right edge less the larger left edge. A frame at x = 1800,
        // 400 wide, on a screen from 0 with width 1920 gives 1920 - 1800 = 120. Apart, the result
        // is zero or negative, and both sides are tested because two negatives would multiply to a
        // positive area.
        const qint64 iw = std::min<qint64>(x + w, qint64(a.x()) + a.width()) - std::max<qint64>(x, a.x());
        const qint64 ih = std::min<qint64>(y + h, qint64(a.y()) + a.height()) - std::max<qint64>(y, a.y());
        if (iw > 0 && ih > 0 && iw * ih > bestArea) {
            bestArea = iw * ih;
            best = s;
        }
    }
    if (!best) return QRect(QPoint(), minimum);
    const QRect a = best->availableGeometry();
    // The minimum is applied last, so it wins where the screen is smaller than the window can be.
    const int width = int(std::max<qint64>(std::min<qint64>(w, a.width()), minimum.width()));
    const int height = int(std::max<qint64>(std::min<qint64>(h, a.height()), minimum.height()));
    // Moves the frame just far enough to fit: x = 1800 with width 400 on a 1920 wide screen at 0
    // becomes 1520. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow; a window wider than the screen thus starts at the screen's left
    // edge.
    const int left = int(std::clamp<qint64>(x, a.x(), std::max<qint64>(a.x(), qint64(a.x()) + a.width() - width)));
    const int top = int(std::clamp<qint64>(y, a.y(), std::max<qint64>(a.y(), qint64(a.y()) + a.height() - height)));
    return QRect(left, top, width, height);
}

// The position in these lists is the number stored in the settings, so reordering them would
// change what saved settings mean.
const char* const kSortKeys[] = {"ac_SortbyTitle", "ac_SortByCreated", "ac_SortByModified", "ac_SortByIcons"};
const char* const kSortOrders[] = {"ac_SortAscending", "ac_SortDescending"};

// Text on a chosen background (or in a chosen colour) stays readable in any colour scheme:
// the text falls back to black or white where the two would not read.
void KeepTextReadable(QWidget* w)
{
    QPalette p = w->palette();
    const QColor ink = ReadableInk(p.color(QPalette::Base), p.color(QPalette::Text));
    if (ink == p.color(QPalette::Text)) return;
    p.setColor(QPalette::Text, ink);
    w->setPalette(p);
}

void SetBackground(QWidget* w, TColor c, QPalette::ColorRole role = QPalette::Base)
{
    const QColor colour = ColorToQColor(c, w->palette());
    QPalette p = w->palette();
    // An invalid colour falls back to the application's palette, not the widget's, which may still
    // hold a colour set by an earlier call.
    p.setColor(role, colour.isValid() ? colour : QApplication::palette().color(role));
    w->setPalette(p);
    KeepTextReadable(w);
}

void ApplyFont(QWidget* w, const tFont& f)
{
    w->setFont(f.toQFont());
    QPalette p = w->palette();
    const QColor c = ColorToQColor(f.Color, p);
    p.setColor(QPalette::Text, c.isValid() ? c : QApplication::palette().color(QPalette::Text));
    w->setPalette(p);
    KeepTextReadable(w);
}

}  // namespace

// Takes four fifths of the free screen area, centred: 1920 by 1040 gives 1536 by 832. The screen's
// bound is applied after the window's minimum, so on a very small screen the screen wins.
QRect Tf_Main::FirstStartGeometry() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect avail = s->availableGeometry();
    const QSize size = (QSizeF(avail.size()) * 0.8).toSize().expandedTo(minimumSize()).boundedTo(avail.size());
    QRect r(QPoint(), size);
    r.moveCenter(avail.center());
    return r;
}

// Copies the live state of widgets and actions into the settings record, the reverse of SetToForm.
// With DlgOnly the window's position, size and state are left as recorded.
void Tf_Main::GetFromForm(bool DlgOnly)
{
    tOptions& o = m_options;
    if (!DlgOnly) {
        // A maximised window leaves the recorded position and size untouched, so they still
        // describe the window before it was maximised.
        if (!isMaximized()) {
            // Position of the frame, size of the window's inside, as move() and resize() take them.
            const QRect g = isMinimized() || isHidden() ? normalGeometry() : QRect(pos(), size());
            (SingleMonitor() ? o.f_Main__Left : o.f_Main__Left_2) = g.x();
            (SingleMonitor() ? o.f_Main__Top : o.f_Main__Top_2) = g.y();
            o.f_Main__Width = g.width();
            o.f_Main__Height = g.height();
        }
        // 0 is normal, 1 minimised and 2 maximised; SetToForm reads the same numbers.
        o.f_Main__WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    }
    const auto A = [this](const char* n) { return Action(this, QString::fromLatin1(n)); };
    // isHidden() tells whether the part itself was hidden. isVisible() would also be false for a
    // shown part while the window is hidden, and would record it as switched off.
    o.RV_Header__Visible = !findChild<QTextEdit*>(QStringLiteral("RV_header"))->isHidden();
    o.RVRuler__Visible = !findChild<QWidget*>(QStringLiteral("RVRuler"))->isHidden();
    o.StatusBar__Visible = !statusBar()->isHidden();
    o.pn_Groups__Visible = !m_pnGroups->isHidden();
    o.ac_LockToolbars__checked = A("ac_LockToolbars")->isChecked();
    o.ac_Groups_ShowNewTab__checked = A("ac_Groups_ShowNewTab")->isChecked();
    o.ac_Groups_ShowUngroupedTab__checked = A("ac_Groups_ShowUngroupedTab")->isChecked();
    o.chb_stayOnTop__checked = A("ac_Tools_StayOnTop")->isChecked();
    o.ac_Card_ShowIcons__checked = A("ac_Card_ShowIcons")->isChecked();

    // If none of the four actions is checked, the recorded sort key stays as it was.
    for (int i = 0; i < 4; ++i)
        if (A(kSortKeys[i])->isChecked()) o.cb_SortCards__ItemIndex = i;
    o.cb_SortOrder__ItemIndex = A("ac_SortDescending")->isChecked() ? 1 : 0;

    o.e_Filter__Font.setFromQFont(m_filter->font());
    o.LV__Font.setFromQFont(m_list->font());
    o.ts_Groups__Font.setFromQFont(m_groups->font());

    o.b_Filter__Visible = !m_filterButton->isHidden();
    // The interval is in milliseconds and the record in whole minutes: 300000 gives 5, and a
    // remainder is dropped.
    o.e_Autosave__value = m_files->AutoSaveTimer()->interval() / 60000;
    o.chb_SystemTray__checked = m_tray->minimizeToTray();
    // With no current tab the name recorded earlier is kept.
    if (m_groups->currentIndex() >= 0) o.LastUsedGroup = m_groups->tabText(m_groups->currentIndex());
    // No title bar widget means the dock draws its own caption; SetToForm hides the caption by
    // setting a blank widget.
    o.pn_List__ShowCaption = m_pnList->titleBarWidget() == nullptr;
}

// Brings the window into line with the settings record. With DlgOnly the window's geometry and the
// card list's size are left alone. It can run repeatedly, so each step has to work on a window
// that is already set up.
void Tf_Main::SetToForm(bool DlgOnly)
{
    tOptions& o = m_options;
    const auto A = [this](const char* n) { return Action(this, QString::fromLatin1(n)); };
    if (!DlgOnly) {
        const bool single = SingleMonitor();
        // A recorded size of zero or less counts as none, and the present size is used.
        const int w = o.f_Main__Width > 0 ? o.f_Main__Width : width();
        const int h = o.f_Main__Height > 0 ? o.f_Main__Height : height();
        const QRect g = WithinScreens(single ? o.f_Main__Left : o.f_Main__Left_2,
                                      single ? o.f_Main__Top : o.f_Main__Top_2, w, h, minimumSize());
        // Position and size are set before the state below, so that a maximised window has a
        // normal geometry to return to.
        move(g.topLeft());
        resize(g.size());
        if (o.f_Main__WindowState == 2) setWindowState(windowState() | Qt::WindowMaximized);
        else if (o.f_Main__WindowState == 1) setWindowState(windowState() | Qt::WindowMinimized);
    }

    findChild<QWidget*>(QStringLiteral("RVRuler"))->setVisible(o.RVRuler__Visible);
    findChild<QWidget*>(QStringLiteral("RV_header"))->setVisible(o.RV_Header__Visible);
    statusBar()->setVisible(o.StatusBar__Visible);
    m_pnGroups->setVisible(o.pn_Groups__Visible);
    if (!o.pn_Groups__Visible) m_groupTabs->GoToAllGroups();  // no tab to see: every card is listed

    A("ac_LockToolbars")->setChecked(o.ac_LockToolbars__checked);
    // setChecked() never emits triggered(), and emits toggled() only on a change, so the lock is
    // applied directly too. The same goes for staying on top further down.
    LockToolbars(o.ac_LockToolbars__checked);
    A("ac_Groups_ShowNewTab")->setChecked(o.ac_Groups_ShowNewTab__checked);
    A("ac_Groups_ShowUngroupedTab")->setChecked(o.ac_Groups_ShowUngroupedTab__checked);

    // An index outside the list, such as -1, is skipped and the action checked now stays checked.
    // The sort key below is treated alike.
    if (o.cb_SortOrder__ItemIndex >= 0 && o.cb_SortOrder__ItemIndex < 2)
        A(kSortOrders[o.cb_SortOrder__ItemIndex])->setChecked(true);
    if (o.cb_SortCards__ItemIndex >= 0 && o.cb_SortCards__ItemIndex < 4)
        A(kSortKeys[o.cb_SortCards__ItemIndex])->setChecked(true);

    ApplyFont(m_filter, o.e_Filter__Font);
    ApplyFont(m_list, o.LV__Font);
    m_groups->setFont(o.ts_Groups__Font.toQFont());
    // Comes after the fonts because SetBackground checks the text colour ApplyFont has set against
    // the final background.
    SetBackground(m_list, o.LV__Color);
    SetBackground(m_filter, o.e_Filter__Color);

    m_filterButton->setVisible(o.b_Filter__Visible);
    A("ac_File_Lock")->setChecked(o.ac_File_Lock__checked);

    o.RecentFiles.setMaxEntries(o.e_MRU__value);
    // The labels are filled after the limit is set, so they show the list as the limit leaves it.
    PrepareMRUlabels();
    m_files->SetAutoSave(o.chb_AutoSave__checked, o.e_Autosave__value);
    m_tray->setMinimizeToTray(o.chb_SystemTray__checked);
    m_files->setDialogFolder(o.e_DefaultLocation__Text);

    A("ac_Tools_StayOnTop")->setChecked(o.chb_stayOnTop__checked);
    m_tray->setStayOnTop(o.chb_stayOnTop__checked);
    A("ac_Card_ShowIcons")->setChecked(o.ac_Card_ShowIcons__checked);
    if (m_cardPane) m_cardPane->ApplyBackgroundToView();

    // The tabs stand on the chosen side of the list.
    static const QTabBar::Shape shapes[] = {QTabBar::RoundedWest, QTabBar::RoundedNorth, QTabBar::RoundedSouth,
                                            QTabBar::RoundedEast};
    // Read with the same index as the shapes, so the two tables must stay in step: 2 pairs
    // RoundedSouth with BottomToTop, which puts the layout's first item at the bottom.
    static const QBoxLayout::Direction directions[] = {QBoxLayout::LeftToRight, QBoxLayout::TopToBottom,
                                                       QBoxLayout::BottomToTop, QBoxLayout::RightToLeft};
    const int side = o.d_cb_Groups_Position__ItemIndex;
    if (side >= 0 && side < 4) {
        m_groups->setShape(shapes[side]);
        if (auto* box = qobject_cast<QBoxLayout*>(m_pnList->widget()->layout())) box->setDirection(directions[side]);
    }

    m_hintsShown = o.chb_ShowHints__checked;
    // The window filters the whole application's events only while hints are off. Qt does not call
    // a filter twice when the same object is installed again, so repeated runs do no harm.
    if (m_hintsShown) qApp->removeEventFilter(this);
    else qApp->installEventFilter(this);

    // After the Options dialog the list keeps the size the user gave it since the file was read.
    if (!DlgOnly) {
        // A list docked at the top spans the window's width, so its height is what gets restored;
        // elsewhere it is the width.
        if (dockWidgetArea(m_pnList) == Qt::TopDockWidgetArea) resizeDocks({m_pnList}, {o.ListSize_H}, Qt::Vertical);
        else resizeDocks({m_pnList}, {o.ListSizeWBuf()}, Qt::Horizontal);
    }
    if (o.pn_List__ShowCaption) {
        // Setting another title bar does not delete the old one, so the blank widget is deleted
        // here or hidden ones would pile up. Deleting a null pointer does nothing.
        delete m_pnList->titleBarWidget();
        m_pnList->setTitleBarWidget(nullptr);
    } else if (!m_pnList->titleBarWidget()) {
        // An empty widget takes the caption's place. One already there is kept, so later runs do
        // not add more.
        m_pnList->setTitleBarWidget(new QWidget(m_pnList));
    }
    m_cardList->ApplySettings();
    if (m_print) m_print->ApplySettings();
    // The templates may have come from the settings just read.
    if (m_styles) m_styles->SetCustomStyles();
}

}  // namespace qdx
