/*
 * Keeps the number box in step with the shown card and the editor's selection, and dials what it
 * holds. Each card shown fills the box with a detected number, which a short selection with a
 * digit in it replaces. Dial prepares the string and hands it either to the desktop as a tel: link
 * or to DialWithModem, which opens the port, starts the dialer and shows the progress window. When
 * the dialer has finished, CallEnded frees it and may offer to store the number in the card that
 * was current when the call began.
 */
#include "mainwindow/dial/DialArea.h"

#include "core/CardModel.h"
#include "core/UserPrompt.h"
#include "dialing/ModemDialer.h"
#include "dialing/ModemPort.h"
#include "dialing/PhoneNumber.h"
#include "mainwindow/base/MainActions.h"
#include "mainwindow/base/WindowRegions.h"
#include "mainwindow/dial/CallProgress.h"
#include "mainwindow/editor/CardPane.h"
#include "mainwindow/files/OpenCardFile.h"
#include "settings/tOptions.h"

#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace qdx {

namespace {

// Asks the desktop's MIME database; a desktop without xdg-utils is taken at its word later.
bool DesktopHasTelHandler()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) return true;
    QProcess p;
    p.start(QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tel")});
    // Blocks the caller for up to three seconds. Without an answer in that time the result is
    // true; only a finished query with empty output counts as "no handler".
    if (!p.waitForFinished(3000)) return true;
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

// Counted after trimming: a selection of 40 characters is still considered, one of 41 is not.
constexpr int kLongestSelection = 40;

}  // namespace

DialArea::DialArea(QWidget& window, WindowRegions& regions, OpenCardFile& open, CardPane& pane, tOptions& options)
    : QObject(&window), m_window(window), m_open(open), m_pane(pane), m_options(options)
{
    // Dial and DialWithModem reach the system through these function members, not directly.
    openPort = [](const QString& port, QString* error) -> std::unique_ptr<QIODevice> {
        return OpenModemPort(port, error);
    };
    openTelUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    hasTelHandler = DesktopHasTelHandler;

    m_box = window.findChild<QLineEdit*>(QStringLiteral("e_Dial"));
    QAction* dial = Action(&window, "ac_Dial");
    QAction* set = Action(&window, "ac_Dial_SetPhoneNr");
    QAction* reset = Action(&window, "ac_Dial_ResetPhoneNr");
    dial->setToolTip(QStringLiteral("Dial phone number"));
    dial->setStatusTip(QStringLiteral("Dial phone number"));

    m_menu = new QMenu(&window);
    m_menu->setObjectName(QStringLiteral("pm_Dial"));
    m_menu->addAction(dial);
    m_menu->addAction(set);
    m_menu->addAction(reset);
    if (QToolBar* bar = regions.Toolbar(QStringLiteral("tb_Dial")))
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(dial))) {
            button->setMenu(m_menu);
            // In this mode the button itself dials and only its arrow opens the menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }

    connect(dial, &QAction::triggered, this, [this] { Dial(m_box->text()); });
    connect(set, &QAction::triggered, this, &DialArea::SetPhoneNr);
    connect(reset, &QAction::triggered, this, &DialArea::ResetPhoneNr);
    // textEdited comes from the user's typing, not from setText, so code that fills the box has to
    // set the action's state itself.
    connect(m_box, &QLineEdit::textEdited, this,
            [this](const QString& text) { Action(&m_window, "ac_Dial")->setEnabled(!text.isEmpty()); });
    connect(m_box, &QLineEdit::returnPressed, this, [this] {
        // Return follows the action's state, so an empty box dials nothing.
        if (Action(&m_window, "ac_Dial")->isEnabled()) Dial(m_box->text());
    });
    connect(&pane, &CardPane::cardShown, this, &DialArea::UpdateDial);
    connect(pane.Editor(), &QTextEdit::selectionChanged, this, &DialArea::SelectionChanged);
    // No card signal has arrived yet, so the first state is set by hand.
    UpdateDial();
}

DialArea::~DialArea()
{
    // The window goes first: the call ends without asking anything.
    if (m_dialer) m_dialer->disconnect(this);
}

CallProgress* DialArea::Progress() const { return m_progress; }

void DialArea::UpdateDial()
{
    const bool card = m_pane.CurrentCard() != nullptr;
    for (const char* name : {"ac_Dial", "ac_Dial_SetPhoneNr", "ac_Dial_ResetPhoneNr"})
        Action(&m_window, name)->setEnabled(card);
    m_box->setEnabled(card);
    if (!card) {
        m_box->clear();
        return;
    }
    const QString n = DetectPhoneNr();
    // Narrows what the loop set: with a card but no number found, dialing is off while the set and
    // reset actions stay on.
    Action(&m_window, "ac_Dial")->setEnabled(!n.isEmpty());
    UpdateDialText(n);
}

QString DialArea::DetectPhoneNr() const
{
    const TCard* card = m_pane.CurrentCard();
    if (!card) return QString();
    PhoneSources s;
    s.stored = card->PhoneNr();
    s.title = card->Title();
    s.detectFromTitle = m_options.chb_DetectPhNrFromTitle__checked;
    s.minLength = m_options.e_Autodial_Min__Value;
    s.prefix = m_options.e_Autodial_Prefix__Text;
    const QTextDocument* doc = m_pane.Document().textDocument();
    if (!s.prefix.isEmpty()) {
        // textCursor returns a copy, so extending it to the end of the text moves neither the
        // visible caret nor the selection. This text is gathered only when a prefix is set.
        QTextCursor from = m_pane.Editor()->textCursor();
        from.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        s.textFromCaret = from.selectedText();
    }
    s.items = ItemTexts(*doc);
    // The qualifier picks the free function; the bare name would find this member.
    return qdx::DetectPhoneNr(s);
}

void DialArea::UpdateDialText(const QString& AText)
{
    m_box->setText(AText);
    if (AText.isEmpty()) return;
    const int w = m_box->fontMetrics().horizontalAdvance(AText) + 20;
    // Text width plus 20 pixels, held between 64 and 140: a text of 50 gives 70, one of 30 gives
    // 64 and one of 130 gives 140. An empty text keeps the last width.
    m_box->setFixedWidth(qBound(64, w, 140));
}

void DialArea::SelectionChanged()
{
    if (!m_pane.CurrentCard()) return;
    const QString sel = m_pane.Editor()->textCursor().selectedText().trimmed();
    // A paragraph, or a word without a digit (one selected by the spelling check), is no
    // telephone number.
    if (sel.isEmpty() || sel.size() > kLongestSelection || sel.contains(QChar::ParagraphSeparator) ||
        sel.contains(QChar::LineSeparator) || std::none_of(sel.begin(), sel.end(), [](QChar c) { return c.isDigit(); }))
        return;
    // Only the box changes; the card's stored number stays until SetPhoneNr is run.
    UpdateDialText(sel);
    Action(&m_window, "ac_Dial")->setEnabled(true);
}

void DialArea::SetPhoneNr()
{
    TCard* card = m_pane.CurrentCard();
    if (!card) return;
    // A blank box stores an empty number, the same value ResetPhoneNr writes.
    card->setPhoneNr(m_box->text().trimmed());
    m_open.SetModified(true);
}

void DialArea::ResetPhoneNr()
{
    TCard* card = m_pane.CurrentCard();
    if (!card || card->PhoneNr().isEmpty()) return;
    card->setPhoneNr(QString());
    // With the stored number gone, detection runs again and the box may show one found elsewhere
    // in the card.
    UpdateDial();
    m_open.SetModified(true);
}

void DialArea::Dial(const QString& PhoneNr)
{
    const QString d =
        PrepareDialString(PhoneNr.trimmed(), m_options.e_DialPrefix__text, m_options.chb_DialLetters__checked);
    if (m_options.chb_AltDial__checked) {
        // The listed signs stay as they are and a space is encoded: "+1 23" becomes "tel:+1%2023".
        const QString url = QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(d, "+,;*#"));
        if (!hasTelHandler() || !openTelUrl(url))
            ShowError(QStringLiteral("No program on this computer dials telephone numbers (tel: links), so %1 "
                                     "was not dialed. Install a phone or softphone program, or dial through a "
                                     "modem (Options, page Dial).")
                          .arg(d));
        return;
    }
    DialWithModem(d);
}

void DialArea::DialWithModem(const QString& dialString)
{
    if (m_progress) {  // one call at a time
        m_progress->raise();
        m_progress->activateWindow();
        return;
    }
    const QString digits = ModemDialDigits(dialString);
    // Tested before the port is opened, so a string without digits never touches the modem.
    if (digits.isEmpty()) {
        ShowError(QStringLiteral("\"%1\" holds no digits to dial.").arg(dialString));
        return;
    }
    QString error;
    std::unique_ptr<QIODevice> port = openPort(m_options.e_Modem__Text, &error);
    if (!port) {
        ShowError(error);
        return;
    }
    ModemDialer::Settings settings;
    settings.maxAttempts = m_options.Modem__MaxAttempts;
    m_dialer = std::make_unique<ModemDialer>(std::move(port), settings);
    // Number and card are noted now, because the box and the shown card can change during the
    // call. The UID is kept instead of a pointer, as the card may be deleted meanwhile.
    m_callNumber = m_box->text();
    m_callCard = m_pane.CurrentCard() ? m_pane.CurrentCard()->UID() : QString();
    m_progress = new CallProgress(*m_dialer, digits, &m_window);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialer.get(), &ModemDialer::finished, this, [this](ModemDialer::Outcome o) {
        // Let the dialer finish its own signal before it goes.
        QMetaObject::invokeMethod(
            this, [this, o] { CallEnded(o == ModemDialer::Outcome::HungUp); }, Qt::QueuedConnection);
    });
    m_progress->show();
    // Dialing starts last, with the signals connected and the window shown, so even an immediate
    // failure is reported.
    m_dialer->dial(digits);
}

void DialArea::CallEnded(bool placed)
{
    // The dialer goes first, whatever the outcome, so it is not held while the question below
    // waits for an answer.
    m_dialer.reset();
    if (!placed || !m_options.chb_savephonenr__checked) return;
    TCard* card = m_open.File().Cards().GetCardbyUID(m_callCard);
    if (!card || m_callNumber.isEmpty() || card->PhoneNr() == m_callNumber) return;
    if (prompt().message(MessageKind::Confirm,
                         QStringLiteral("Set ") + m_callNumber + QStringLiteral(" as default phone number for card ") +
                             card->Title() + QStringLiteral("?"),
                         Button::Yes | Button::No, Button::Yes) != Button::Yes)
        return;
    card->setPhoneNr(m_callNumber);
    m_open.SetModified(true);
    // The card that was called need not be the one shown now; the box is refreshed only if it is.
    if (card == m_pane.CurrentCard()) UpdateDial();
}

}  // namespace qdx
