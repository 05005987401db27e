#include "dialing/ModemDialer.h"
#include "dialing/ModemPort.h"
#include "support/FakeModem.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qdx {
namespace {

using test::FakeModem;

// Timeouts are short enough for a silent modem to be given up well inside the 10 s the tests wait,
// since one unanswered dial costs 1.5 s here.
ModemDialer::Settings FastSettings(int attempts)
{
    ModemDialer::Settings s;
    s.maxAttempts = attempts;
    s.commandTimeoutMs = 1500;
    s.dialTimeoutMs = 1500;
    s.retryPauseMs = 20;
    s.hangUpTimeoutMs = 1500;
    return s;
}

// ASSERT macros cannot be used in a function that returns a value, so a port that fails to open is
// recorded with EXPECT and reported as null. Callers must check the pointer before using it. The
// dialer takes over ownership of the port.
std::unique_ptr<ModemDialer> DialerOn(const FakeModem& modem, ModemDialer::Settings settings)
{
    QString error;
    std::unique_ptr<QSerialPort> port = OpenModemPort(modem.slavePath(), &error);
    EXPECT_TRUE(port) << error.toStdString();
    if (!port) return nullptr;
    return std::make_unique<ModemDialer>(std::move(port), std::move(settings));
}

// Answers the dial command from a list, one answer per attempt; `others` to everything else.
FakeModem::Script DialAnswers(QList<QByteArray> answers, QByteArray others = "OK")
{
    return [answers, others, i = 0](const QByteArray& cmd) mutable -> QByteArray {
        if (!cmd.startsWith("ATDT")) return others;
        return i < answers.size() ? answers[i++] : QByteArray();
    };
}

TEST(ModemDialer, RunsTheConversationToItsEnd)
{
    struct Case {
        const char* name;
        QList<QByteArray> dialAnswers;  // "" is silence
        int attempts;
        bool echo;
        ModemDialer::Outcome outcome;
        int dialsSent;
        bool hungUp;  // ATH was sent
        QByteArray initAnswer = "OK";
    };
    using O = ModemDialer::Outcome;
    const Case cases[] = {
        {"busy line given up", {"BUSY", "BUSY"}, 2, false, O::Busy, 2, true},
        {"no carrier given up", {"NO CARRIER"}, 1, false, O::NoCarrier, 1, true},
        {"no dial tone is not retried", {"NO DIALTONE"}, 3, false, O::NoDialtone, 1, true},
        {"refused dial command", {"ERROR"}, 3, true, O::Error, 1, true},
        {"silent modem while dialing", {""}, 3, false, O::Timeout, 1, true},
        {"numeric answers", {"7", "3", "7"}, 3, false, O::Busy, 3, true},
        {"refused init command", {"BUSY"}, 1, false, O::Error, 0, false, "ERROR"},
    };
    for (const Case& c : cases) {
        FakeModem modem(DialAnswers(c.dialAnswers, c.initAnswer), c.echo);
        auto dialer = DialerOn(modem, FastSettings(c.attempts));
        ASSERT_TRUE(dialer) << c.name;
        QSignalSpy done(dialer.get(), &ModemDialer::finished);
        QSignalSpy connected(dialer.get(), &ModemDialer::connected);
        dialer->dial(QStringLiteral("5550199"));
        ASSERT_TRUE(done.wait(10000)) << c.name;
        EXPECT_EQ(dialer->outcome(), c.outcome) << c.name;
        EXPECT_EQ(connected.count(), 0) << c.name;
        QTest::qWait(20);
        EXPECT_EQ(modem.commands().count("ATDT5550199;"), c.dialsSent) << c.name;
        EXPECT_EQ(modem.commands().contains("ATH"), c.hungUp) << c.name;
        EXPECT_FALSE(ModemDialer::OutcomeText(c.outcome).isEmpty()) << c.name;
    }
}

TEST(ModemDialer, ConnectsAfterRetriesAndHangsUpWhenAsked)
{
    FakeModem modem(DialAnswers({"BUSY", "NO ANSWER", "OK"}), /*echo=*/true);
    auto dialer = DialerOn(modem, FastSettings(3));
    ASSERT_TRUE(dialer);
    QSignalSpy connected(dialer.get(), &ModemDialer::connected);
    QSignalSpy answers(dialer.get(), &ModemDialer::modemAnswer);
    QSignalSpy done(dialer.get(), &ModemDialer::finished);
    dialer->dial(QStringLiteral("918003569377"));
    ASSERT_TRUE(connected.wait(10000));
    // Attempts count from 1: BUSY, NO ANSWER and then OK make this the third.
    EXPECT_EQ(dialer->attempt(), 3);
    EXPECT_EQ(done.count(), 0);  // the line stays open until the user hangs up
    dialer->hangUp();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(dialer->outcome(), ModemDialer::Outcome::HungUp);
    // The two setup commands are sent once, not before each retry, and no ATH goes out between
    // attempts.
    EXPECT_EQ(modem.commands(), (QList<QByteArray>{"ATZ", "ATE0V1", "ATDT918003569377;", "ATDT918003569377;",
                                                   "ATDT918003569377;", "ATH"}));
    // The echoed commands are not passed on as answers; the modem's own lines are.
    QStringList shown;
    for (const QList<QVariant>& a : answers) shown << a.at(0).toString();
    // Six answers for six commands: two from setup, three from dialing and one for ATH.
    EXPECT_EQ(shown, (QStringList{"OK", "OK", "BUSY", "NO ANSWER", "OK", "OK"}));
}

TEST(ModemDialer, CancelsAtEveryStep)
{
    struct Case {
        const char* name;
        FakeModem::Script script;
        bool waitForConnect;
        bool hangUpSent;
    };
    // ATH is expected only when a dial command is unanswered or the call is connected. During
    // setup, or in the pause after BUSY, there is no call to end.
    const Case cases[] = {
        {"while initializing", [](const QByteArray&) { return QByteArray(); }, false, false},
        {"while dialing", DialAnswers({""}), false, true},
        {"while waiting to retry",
         [](const QByteArray& cmd) -> QByteArray { return cmd.startsWith("ATDT") ? "BUSY" : "OK"; }, false, false},
        {"after connecting", DialAnswers({"OK"}), true, true},
    };
    for (const Case& c : cases) {
        FakeModem modem(c.script);
        ModemDialer::Settings settings = FastSettings(3);
        // These times far exceed the 150 ms wait below, so the dialer is still inside the wanted
        // step when it is cancelled.
        settings.retryPauseMs = 10000;
        settings.dialTimeoutMs = 10000;
        settings.commandTimeoutMs = 10000;
        auto dialer = DialerOn(modem, settings);
        ASSERT_TRUE(dialer) << c.name;
        QSignalSpy done(dialer.get(), &ModemDialer::finished);
        QSignalSpy connected(dialer.get(), &ModemDialer::connected);
        QSignalSpy status(dialer.get(), &ModemDialer::status);
        dialer->dial(QStringLiteral("5550199"));
        if (c.waitForConnect) ASSERT_TRUE(connected.wait(10000)) << c.name;
        else QTest::qWait(150);
        // finished may already be emitted inside this call, and wait() sees only later signals,
        // hence the count is checked first.
        dialer->cancel();
        // Cancelling never waits longer than the hang-up's own timeout.
        ASSERT_TRUE(done.count() == 1 || done.wait(5000)) << c.name;
        EXPECT_EQ(dialer->outcome(), ModemDialer::Outcome::Cancelled) << c.name;
        EXPECT_EQ(dialer->state(), ModemDialer::State::Closed) << c.name;
        QTest::qWait(20);
        EXPECT_EQ(modem.commands().contains("ATH"), c.hangUpSent) << c.name;
        EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("Dialing was cancelled.")) << c.name;
    }
}

TEST(ModemPort, NamesThePortAndTheReasonWhenItCannotBeOpened)
{
    QString error;
    EXPECT_EQ(OpenModemPort(QStringLiteral("/dev/qdx-no-such-modem"), &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Cannot open the modem port \"/dev/qdx-no-such-modem\": there is no such port."));

    // A port already held by a call (or another program) is busy.
    FakeModem modem([](const QByteArray&) { return QByteArray("OK"); });
    auto first = OpenModemPort(modem.slavePath(), &error);
    ASSERT_TRUE(first);
    // Cleared so that the text checked below can come only from the second attempt to open the
    // port.
    error.clear();
    EXPECT_EQ(OpenModemPort(modem.slavePath(), &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open the modem port \"%1\": ").arg(modem.slavePath())))
        << error.toStdString();
}

}  // namespace
}  // namespace qdx
