#pragma once

// Dials a number through a Hayes-compatible modem over an open port: the init commands, a
// voice dial ("ATDT...;", so the handset takes over the call), retries on a busy or silent
// line, and the hang-up. Every step waits without blocking: answers arrive through the
// port's readyRead and each step has its own timeout. The modem's answers are passed on as
// they come, for the user to see.

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace qdx {

class ModemDialer : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QStringList init{QStringLiteral("ATZ"), QStringLiteral("ATE0V1")};
        int maxAttempts = 3;
        int commandTimeoutMs = 5000;
        int dialTimeoutMs = 60000;
        int retryPauseMs = 3000;
        int hangUpTimeoutMs = 3000;
    };

    enum class State { Idle, Initializing, Dialing, WaitingToRetry, Connected, HangingUp, Closed };
    enum class Outcome { None, HungUp, Busy, NoAnswer, NoCarrier, NoDialtone, Error, Timeout, Cancelled, PortLost };

    // port: open for reading and writing; the dialer closes it when the call ends.
    ModemDialer(std::unique_ptr<QIODevice> port, Settings settings, QObject* parent = nullptr);
    ~ModemDialer() override;

    // digits: what follows ATDT (see ModemDialDigits).
    void dial(const QString& digits);
    // After connected(): releases the line (the handset keeps the call).
    void hangUp();
    // At any step: stops dialing, hangs up and closes the port.
    void cancel();

    State state() const { return m_state; }
    Outcome outcome() const { return m_outcome; }
    int attempt() const { return m_attempt; }

    // A message for people for every outcome but None and HungUp.
    static QString OutcomeText(Outcome o);

Q_SIGNALS:
    void status(const QString& text);
    // A line the modem sent, as it came.
    void modemAnswer(const QString& line);
    // The number is dialed: the user picks up the handset, then hangs up the modem.
    void connected();
    // The call is over and the port is closed.
    void finished(qdx::ModemDialer::Outcome outcome);

private:
    void send(const QString& command, int timeoutMs);
    void readAnswers();
    void answer(const QString& line);
    void timedOut();
    void sendNextInit();
    void sendDial();
    void failAttempt(Outcome o);
    void startHangUp(Outcome o);
    void close(Outcome o);

    std::unique_ptr<QIODevice> m_port;
    Settings m_settings;
    QTimer m_timer;
    QByteArray m_buffer;
    QString m_digits;
    State m_state = State::Idle;
    Outcome m_outcome = Outcome::None;
    int m_initIndex = 0;
    int m_attempt = 0;
};

}  // namespace qdx
