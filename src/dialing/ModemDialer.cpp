/*
 * Runs one voice call over an open modem port as a state machine driven by the event loop. After
 * dial(), either a line from the port (readAnswers(), then answer()) or the one shared timer
 * (timedOut()) picks the next step by m_state. Sending a command restarts that timer. Once the
 * line may be in use, a call normally ends through startHangUp(), which stores the outcome and
 * waits for the modem; close() then shuts the port and emits finished().
 */
#include "dialing/ModemDialer.h"

namespace qdx {

namespace {

// Result codes of the modem, verbose and numeric (for a modem still in V0 mode).
enum class Code { None, Ok, Connect, Busy, NoAnswer, NoCarrier, NoDialtone, Error };

// CONNECT is matched by its start because modems add a speed, as in "CONNECT 9600". A digit must
// be the whole line, so "10" gives None.
Code ResultCode(const QString& line)
{
    const QString l = line.trimmed().toUpper();
    if (l == u"OK" || l == u"0") return Code::Ok;
    if (l.startsWith(u"CONNECT") || l == u"1") return Code::Connect;
    if (l == u"BUSY" || l == u"7") return Code::Busy;
    if (l == u"NO ANSWER" || l == u"8") return Code::NoAnswer;
    if (l == u"NO CARRIER" || l == u"3") return Code::NoCarrier;
    if (l == u"NO DIALTONE" || l == u"NO DIAL TONE" || l == u"6") return Code::NoDialtone;
    if (l == u"ERROR" || l == u"4") return Code::Error;
    return Code::None;
}

}  // namespace

ModemDialer::ModemDialer(std::unique_ptr<QIODevice> port, Settings settings, QObject* parent)
    : QObject(parent), m_port(std::move(port)), m_settings(std::move(settings))
{
    m_settings.maxAttempts = qMax(1, m_settings.maxAttempts);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ModemDialer::timedOut);
    connect(m_port.get(), &QIODevice::readyRead, this, &ModemDialer::readAnswers);
    // Catches a port that closes under a running call. The state changes before finished() goes
    // out, so a slot already sees Closed.
    connect(m_port.get(), &QIODevice::aboutToClose, this, [this] {
        if (m_state != State::Closed && m_state != State::Idle && m_state != State::HangingUp) {
            m_state = State::Closed;
            m_timer.stop();
            m_outcome = Outcome::PortLost;
            Q_EMIT finished(m_outcome);
        }
    });
}

ModemDialer::~ModemDialer()
{
    // Skipped after close(), which has shut the port. Otherwise the signals are cut first, so that
    // closing the port cannot emit finished() from an object being destroyed, and the short wait
    // lets ATH leave.
    if (m_port && m_port->isOpen()) {
        // Never leave the line off hook.
        m_port->disconnect(this);
        m_port->write("ATH\r");
        m_port->waitForBytesWritten(200);
        m_port->close();
    }
}

QString ModemDialer::OutcomeText(Outcome o)
{
    switch (o) {
    case Outcome::Busy: return QStringLiteral("The line is busy.");
    case Outcome::NoAnswer: return QStringLiteral("Nobody answered.");
    case Outcome::NoCarrier: return QStringLiteral("The call did not get through (no carrier).");
    case Outcome::NoDialtone: return QStringLiteral("There is no dial tone: is the modem connected to the line?");
    case Outcome::Error: return QStringLiteral("The modem refused the command.");
    case Outcome::Timeout: return QStringLiteral("The modem did not answer.");
    case Outcome::Cancelled: return QStringLiteral("Dialing was cancelled.");
    case Outcome::PortLost: return QStringLiteral("The connection to the modem was lost.");
    case Outcome::None:
    case Outcome::HungUp: break;
    }
    return QString();
}

void ModemDialer::dial(const QString& digits)
{
    // Nothing sets the state back to Idle, so one object serves one call.
    if (m_state != State::Idle) return;
    m_digits = digits;
    m_attempt = 0;
    m_initIndex = 0;
    m_state = State::Initializing;
    Q_EMIT status(QStringLiteral("Initializing the modem..."));
    sendNextInit();
}

void ModemDialer::send(const QString& command, int timeoutMs)
{
    // Drops the rest of the previous answer, so that it is not taken as the answer to this
    // command. Called from within readAnswers(), this also ends its loop.
    m_buffer.clear();
    m_port->write(command.toLatin1() + '\r');
    m_timer.start(timeoutMs);
}

void ModemDialer::sendNextInit()
{
    // Each OK leads back here, so the commands go out one at a time: by default ATZ, OK, ATE0V1,
    // OK, then the dial. An empty list dials at once.
    if (m_initIndex < m_settings.init.size()) {
        send(m_settings.init.at(m_initIndex++), m_settings.commandTimeoutMs);
        return;
    }
    sendDial();
}

void ModemDialer::sendDial()
{
    ++m_attempt;
    m_state = State::Dialing;
    Q_EMIT status(m_settings.maxAttempts > 1 ? QStringLiteral("Dialing %1 (attempt %2 of %3)...")
                                                   .arg(m_digits)
                                                   .arg(m_attempt)
                                                   .arg(m_settings.maxAttempts)
                                             : QStringLiteral("Dialing %1...").arg(m_digits));
    // The semicolon keeps the modem in command mode after dialing: a voice call.
    send(QStringLiteral("ATDT") + m_digits + u';', m_settings.dialTimeoutMs);
}

void ModemDialer::readAnswers()
{
    m_buffer += m_port->readAll();
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r'), nl = m_buffer.indexOf('\n');
        // Cuts at whichever of CR and LF comes first: "\r\nOK\r\n" gives two empty lines, then OK.
        // With neither present, the partial line stays buffered for the next readyRead.
        const qsizetype cut = cr < 0 ? nl : (nl < 0 ? cr : qMin(cr, nl));
        if (cut < 0) break;
        const QString line = QString::fromLatin1(m_buffer.left(cut)).trimmed();
        m_buffer.remove(0, cut + 1);
        // The modem may echo our command before it answers.
        if (line.isEmpty() || line.startsWith(QLatin1String("AT"), Qt::CaseInsensitive)) continue;
        Q_EMIT modemAnswer(line);
        answer(line);
        if (m_state == State::Closed) return;
    }
}

void ModemDialer::answer(const QString& line)
{
    const Code code = ResultCode(line);
    if (code == Code::None) return;  // an informational line
    switch (m_state) {
    case State::Initializing:
        m_timer.stop();
        if (code == Code::Ok) sendNextInit();
        else close(Outcome::Error);
        return;
    case State::Dialing:
        m_timer.stop();
        switch (code) {
        // With the semicolon in the dial command the modem reports OK once the digits are out, so
        // OK means dialed, not answered.
        case Code::Ok:
        case Code::Connect:
            m_state = State::Connected;
            Q_EMIT status(QStringLiteral("Pick up the handset, then click Hang up."));
            Q_EMIT connected();
            return;
        case Code::Busy: failAttempt(Outcome::Busy); return;
        case Code::NoAnswer: failAttempt(Outcome::NoAnswer); return;
        case Code::NoCarrier: failAttempt(Outcome::NoCarrier); return;
        case Code::NoDialtone: startHangUp(Outcome::NoDialtone); return;
        default: startHangUp(Outcome::Error); return;
        }
    case State::HangingUp: close(m_outcome); return;
    // Result codes are ignored while waiting or connected, so a late one does not stop the retry
    // timer.
    default: return;
    }
}

void ModemDialer::failAttempt(Outcome o)
{
    // With maxAttempts 3, failed attempts 1 and 2 lead to a pause and a redial; the third hangs
    // up.
    if (m_attempt >= m_settings.maxAttempts) {
        startHangUp(o);
        return;
    }
    m_state = State::WaitingToRetry;
    Q_EMIT status(OutcomeText(o) +
                  QStringLiteral(" Dialing again in %1 seconds...").arg(m_settings.retryPauseMs / 1000));
    m_timer.start(m_settings.retryPauseMs);
}

void ModemDialer::timedOut()
{
    switch (m_state) {
    case State::WaitingToRetry: sendDial(); return;
    case State::Initializing: close(Outcome::Timeout); return;
    case State::Dialing: startHangUp(Outcome::Timeout); return;
    case State::HangingUp: close(m_outcome); return;
    default: return;
    }
}

void ModemDialer::hangUp()
{
    if (m_state == State::Connected) startHangUp(Outcome::HungUp);
}

void ModemDialer::cancel()
{
    switch (m_state) {
    case State::Idle:
    case State::Closed: return;
    case State::HangingUp: close(m_outcome); return;  // a second cancel does not wait
    // No call is up in these states, so the port closes without an ATH.
    case State::Initializing:
    case State::WaitingToRetry: close(Outcome::Cancelled); return;
    case State::Dialing:
    case State::Connected: startHangUp(Outcome::Cancelled); return;
    }
}

void ModemDialer::startHangUp(Outcome o)
{
    m_outcome = o;
    m_state = State::HangingUp;
    Q_EMIT status(QStringLiteral("Hanging up..."));
    // A character sent while the modem dials stops the dial; ATH then puts it on hook.
    m_buffer.clear();
    m_port->write("\rATH\r");
    m_timer.start(m_settings.hangUpTimeoutMs);
}

void ModemDialer::close(Outcome o)
{
    m_timer.stop();
    m_outcome = o;
    m_state = State::Closed;
    // Cut off before closing, so that no signal of the port re-enters the dialer; finished() comes
    // last, when the port is already shut.
    m_port->disconnect(this);
    m_port->close();
    if (const QString t = OutcomeText(o); !t.isEmpty()) Q_EMIT status(t);
    Q_EMIT finished(o);
}

}  // namespace qdx
