/*
 * Follows one modem call through the dialer's signals: status and modem answers go to the widgets,
 * a connection enables Hang up, and the end of the call either closes the window or turns Cancel
 * into Close. Cancelling only asks the dialer to stop; the window then waits for the finished
 * signal, which m_over records.
 */
#include "mainwindow/dial/CallProgress.h"

#include "dialing/ModemDialer.h"
#include "mainwindow/base/HelpTopic.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qdx {

CallProgress::CallProgress(ModemDialer& dialer, const QString& number, QWidget* parent)
    : QDialog(parent), m_dialer(dialer)
{
    SetHelpTopic(this, "dialing");
    setObjectName(QStringLiteral("TapiStatus"));
    setWindowTitle(QStringLiteral("Call Progress"));
    auto* layout = new QVBoxLayout(this);
    auto* dialing = new QLabel(QStringLiteral("Number: %1").arg(number), this);
    dialing->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(dialing);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lbl_Status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_answers = new QPlainTextEdit(this);
    m_answers->setObjectName(QStringLiteral("m_ModemAnswers"));
    m_answers->setReadOnly(true);
    // Beyond 200 lines the oldest are dropped, so a long call cannot grow the log without limit.
    m_answers->setMaximumBlockCount(200);
    m_answers->setMinimumSize(320, 100);
    layout->addWidget(m_answers);
    auto* buttons = new QDialogButtonBox(this);
    m_hangUp = buttons->addButton(QStringLiteral("&Hang up"), QDialogButtonBox::AcceptRole);
    m_hangUp->setObjectName(QStringLiteral("b_HangUp"));
    m_hangUp->setEnabled(false);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("b_Cancel"));
    layout->addWidget(buttons);

    connect(&dialer, &ModemDialer::status, m_status, &QLabel::setText);
    connect(&dialer, &ModemDialer::modemAnswer, m_answers, &QPlainTextEdit::appendPlainText);
    connect(&dialer, &ModemDialer::connected, this, [this] {
        m_hangUp->setEnabled(true);
        m_hangUp->setDefault(true);
    });
    connect(m_hangUp, &QPushButton::clicked, this, [this] {
        // Disabled at once, so a second click cannot ask for another hang-up while the call is
        // ending.
        m_hangUp->setEnabled(false);
        m_dialer.hangUp();
    });
    connect(m_cancel, &QPushButton::clicked, this, &CallProgress::reject);
    connect(&dialer, &ModemDialer::finished, this, [this](ModemDialer::Outcome o) {
        // From here on reject closes the window instead of cancelling the call.
        m_over = true;
        m_hangUp->setEnabled(false);
        // A call that ended as planned closes its window; a failure stays to be read.
        if (o == ModemDialer::Outcome::HungUp || o == ModemDialer::Outcome::Cancelled) accept();
        else m_cancel->setText(QStringLiteral("Close"));
    });
}

// Cancel, Esc and the window's close button all end up here, so none of them closes the window
// while the call is still running.
void CallProgress::reject()
{
    if (m_over) {
        QDialog::reject();
        return;
    }
    m_cancel->setEnabled(false);
    m_dialer.cancel();  // its finished() closes the window
}

}  // namespace qdx
