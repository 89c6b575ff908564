// MmUssd against Debian's real ModemManager in its test mode, on a system bus
// of the test's own, with two simulated modems: one that talks IRA, whose
// USSD replies are plain text, and one that offers UCS2, which ModemManager
// picks, so replies travel as UCS-2 hex and may be Cyrillic. The network's
// answer each modem gives is the reference.
#include "../support/ModemManagerOnBus.h"
#include "../support/OptionalAmount.h"
#include "../support/SimulatedModem.h"
#include "platform/MmModems.h"
#include "platform/MmUssd.h"
#include "values/UssdAmount.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using Outcome = UssdAnswer::Outcome;

// Needed so that UssdStatus can be a column type in networkAnswers_data().
Q_DECLARE_METATYPE(SimulatedModem::UssdStatus)

namespace {

constexpr int kWait = ModemManagerOnBus::kWait;
// The polkit action behind USSD. The policy cases allow it alone, and they expect a refusal's
// error text to name it.
const QString kUssdAction = QStringLiteral("org.freedesktop.ModemManager1.USSD");
// Short enough to keep the test quick, long enough for a reply on a busy machine.
constexpr int kShortTimeout = 2000;

} // namespace

// One ModemManager, two enabled modems and one connection serve all cases; each case gets a fresh
// MmUssd and default modem answers from init(), and cleanup() restores a policy that allows
// everything.
class TestMmUssd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void networkAnswers_data();
    void networkAnswers();
    void silentNetworkTimesOut();
    void oneRequestAtATime();
    void policy_data();
    void policy();
    void noSuchModem_data();
    void noSuchModem();
    void withoutModemManager();

private:
    // The answer to one request, or nothing when request() refused it, when
    // the answer came before request() returned, or when none came at all.
    static std::optional<UssdAnswer> ask(Ussd &ussd, const QString &modemPath,
                                         const QString &code);
    // The ucs2 column selects which modem, and which path, a row uses.
    SimulatedModem &modem(bool ucs2) { return ucs2 ? *m_ucs2 : *m_ira; }
    QString path(bool ucs2) const { return ucs2 ? m_ucs2Path : m_iraPath; }

    std::unique_ptr<ModemManagerOnBus> m_mm;
    std::unique_ptr<SimulatedModem> m_ira;
    std::unique_ptr<SimulatedModem> m_ucs2;
    QString m_iraPath;
    QString m_ucs2Path;
    // Held by pointer so that cleanupTestCase() can destroy the connection object before
    // disconnecting its name.
    std::unique_ptr<QDBusConnection> m_bus;
    // Recreated in init(), so a timeout set by one case does not carry over to the next.
    std::unique_ptr<MmUssd> m_ussd;
};

void TestMmUssd::initTestCase()
{
    const QString missing = ModemManagerOnBus::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    // One ModemManager and its two modems for every case: probing and
    // enabling take seconds, a request a fraction of one.
    m_mm = std::make_unique<ModemManagerOnBus>();
    QVERIFY2(m_mm->isValid(), qPrintable(m_mm->error()));
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    m_ira = std::make_unique<SimulatedModem>(QStringLiteral("ira"));
    m_ucs2 = std::make_unique<SimulatedModem>(QStringLiteral("ucs2"));
    // Set before the modem is plugged in below, so it offers UCS2 when ModemManager probes it.
    m_ucs2->offerUcs2(true);
    QVERIFY2(m_ira->isListening(), qPrintable(m_ira->error()));
    QVERIFY2(m_ucs2->isListening(), qPrintable(m_ucs2->error()));
    m_bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_mm->busAddress(), QStringLiteral("ussd-client")));

    // One modem after the other, so each path is known to be whose.
    MmModems modems(*m_bus);
    // Plugs in one modem, waits until count modems are visible, then enables and returns the path
    // that is not the IRA one; it returns an empty path on any failure. On the first call
    // m_iraPath is still empty, so the single modem's path is taken; on the second call, with two
    // modems, the new one is picked.
    const auto bringUp = [&](SimulatedModem &simulated, const QString &profile, int count) {
        if (!m_mm->plugIn(profile, simulated)
            || !NetworkManagerInNamespace::waitFor(
                [&] { return modems.modems().size() == count; }, kWait))
            return QString();
        for (const Modems::Modem &m : modems.modems())
            if (m.path != m_iraPath)
                return m_mm->enable(m.path) ? m.path : QString();
        return QString();
    };
    m_iraPath = bringUp(*m_ira, QStringLiteral("kalvine-ira"), 1);
    QVERIFY2(!m_iraPath.isEmpty(), qPrintable(m_mm->log()));
    m_ucs2Path = bringUp(*m_ucs2, QStringLiteral("kalvine-ucs2"), 2);
    QVERIFY2(!m_ucs2Path.isEmpty(), qPrintable(m_mm->log()));
}

void TestMmUssd::cleanupTestCase()
{
    // MmUssd uses the connection, so it is destroyed first; the named connection is then dropped
    // before the bus and service go away.
    m_ussd.reset();
    m_bus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("ussd-client"));
    m_mm.reset();
    m_ira.reset();
    m_ucs2.reset();
}

void TestMmUssd::init()
{
    // Every case starts from a plain reply, so a Silent or Menu answer set by an earlier case does
    // not leak into the next.
    m_ira->setUssdAnswer(SimulatedModem::UssdDone, QStringLiteral("Balance 1,00"));
    m_ucs2->setUssdAnswer(SimulatedModem::UssdDone, QStringLiteral("Баланс 1,00"));
    m_ussd = std::make_unique<MmUssd>(*m_bus);
}

void TestMmUssd::cleanup()
{
    m_ussd.reset();
    if (QTest::currentTestFailed())
        qWarning("ModemManager's log:\n%s\nThe IRA modem's commands:\n%s\nThe UCS2 modem's:\n%s",
                 qPrintable(m_mm->log()), qPrintable(m_ira->commands().join(u'\n')),
                 qPrintable(m_ucs2->commands().join(u'\n')));
    // Undoes allowOnly() from the policy cases; otherwise later cases would be refused.
    QVERIFY2(m_mm->allowAll(), qPrintable(m_mm->error()));
}

std::optional<UssdAnswer> TestMmUssd::ask(Ussd &ussd, const QString &modemPath,
                                          const QString &code)
{
    // The spy exists before request(), so an answer emitted during the call itself is caught and
    // counted as a failure.
    QSignalSpy answered(&ussd, &Ussd::answered);
    // A request that is accepted but leaves the client idle gives nothing.
    if (!ussd.request(modemPath, code) || !answered.isEmpty() || !ussd.busy())
        return std::nullopt;
    // Exactly one answer must come, and the client must be idle afterwards.
    if (!answered.wait(kWait) || answered.size() != 1 || ussd.busy())
        return std::nullopt;
    // The first argument of the first emission, read as a UssdAnswer.
    return answered.first().first().value<UssdAnswer>();
}

void TestMmUssd::networkAnswers_data()
{
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("code");
    QTest::addColumn<SimulatedModem::UssdStatus>("status");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Outcome>("outcome");
    // An empty value means that no amount is expected in the text.
    QTest::addColumn<std::optional<qint64>>("kopecks");

    const auto done = SimulatedModem::UssdDone;
    // "123,45" is read as 12345 kopecks, and the point form in the next row gives the same value.
    QTest::newRow("comma") << false << "*100#" << done << "Balance 123,45 r." << Outcome::Replied
                           << some(12345);
    QTest::newRow("point") << false << "*102#" << done << "Your balance is 123.45 RUB"
                           << Outcome::Replied << some(12345);
    QTest::newRow("Cyrillic") << true << "*100#" << done
                              << QStringLiteral("Ваш баланс 123,45 р. Тариф «Всё»")
                              << Outcome::Replied << some(12345);
    QTest::newRow("negative") << true << "*100#" << done
                              << QStringLiteral("Баланс: -12,30 р. Пополните счёт")
                              << Outcome::Replied << some(-1230);
    // A Unicode minus sign counts as negative, so "−7,50" gives -750.
    QTest::newRow("negative with U+2212") << true << "*105*1#" << done
                                          << QStringLiteral("Долг −7,50 р.") << Outcome::Replied
                                          << some(-750);
    QTest::newRow("no number") << false << "*100#" << done << "Service is unavailable now"
                               << Outcome::Replied << kNone;
    // A menu reply is returned as text with the Menu outcome and no amount.
    QTest::newRow("menu") << true << "*111#" << SimulatedModem::UssdMenu
                          << QStringLiteral("1 Баланс\n2 Тариф") << Outcome::Menu
                          << kNone;
    // An empty reply: a network error carries no text, only an error message.
    QTest::newRow("code not supported") << false << "*999#" << SimulatedModem::UssdNotSupported
                                        << QString() << Outcome::NetworkError
                                        << kNone;
    QTest::newRow("ended by the network") << true << "*100#" << SimulatedModem::UssdTerminated
                                          << QString() << Outcome::NetworkError
                                          << kNone;
}

void TestMmUssd::networkAnswers()
{
    QFETCH(bool, ucs2);
    QFETCH(QString, code);
    QFETCH(SimulatedModem::UssdStatus, status);
    QFETCH(QString, reply);
    QFETCH(Outcome, outcome);
    QFETCH(std::optional<qint64>, kopecks);
    modem(ucs2).setUssdAnswer(status, reply);
    // Read before the request, so the difference below counts only this row's cancels.
    const int cancels = modem(ucs2).ussdCancels();

    const std::optional<UssdAnswer> answer = ask(*m_ussd, path(ucs2), code);
    QVERIFY(answer);
    QCOMPARE(answer->outcome, outcome);
    QCOMPARE(answer->code, code);
    // The modem really received the code that was sent.
    QCOMPARE(modem(ucs2).ussdRequests().constLast(), code);
    if (outcome == Outcome::NetworkError) {
        QVERIFY(answer->text.isEmpty());
        QVERIFY2(!answer->error.isEmpty(), "the service says what went wrong");
    } else {
        QCOMPARE(answer->text, reply);
        QCOMPARE(answer->error, QString());
    }
    if (outcome == Outcome::Replied)
        QCOMPARE(ussdAmount::kopecks(answer->text), kopecks);
    // A menu waits for a choice the program does not offer: the session is
    // closed rather than left open for the next request to find busy.
    QCOMPARE(modem(ucs2).ussdCancels() - cancels, outcome == Outcome::Menu ? 1 : 0);
    // Whatever the outcome, the modem's session is over: the same request
    // again meets the same answer, not a busy modem.
    const std::optional<UssdAnswer> again = ask(*m_ussd, path(ucs2), code);
    QVERIFY(again);
    QCOMPARE(again->outcome, outcome);
}

void TestMmUssd::silentNetworkTimesOut()
{
    // The modem never answers, so only the client's own timeout can end the request.
    m_ira->setUssdAnswer(SimulatedModem::UssdSilent);
    m_ussd->setTimeout(kShortTimeout);
    const int cancels = m_ira->ussdCancels();
    QElapsedTimer elapsed;
    elapsed.start();

    const std::optional<UssdAnswer> answer = ask(*m_ussd, m_iraPath, QStringLiteral("*100#"));
    QVERIFY(answer);
    QCOMPARE(answer->outcome, Outcome::TimedOut);
    QCOMPARE(answer->code, QStringLiteral("*100#"));
    QVERIFY(answer->text.isEmpty());
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(elapsed.elapsed() >= kShortTimeout * 95 / 100,
             qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY2(elapsed.elapsed() < kShortTimeout + 10000,
             qPrintable(QString::number(elapsed.elapsed())));
    // A timeout cancels the modem's session exactly once.
    QCOMPARE(m_ira->ussdCancels() - cancels, 1);

    // The session was closed: the modem takes the next request.
    m_ira->setUssdAnswer(SimulatedModem::UssdDone, QStringLiteral("Balance 5 r."));
    const std::optional<UssdAnswer> next = ask(*m_ussd, m_iraPath, QStringLiteral("*100#"));
    QVERIFY(next);
    QCOMPARE(next->outcome, Outcome::Replied);
    QCOMPARE(next->text, QStringLiteral("Balance 5 r."));
}

void TestMmUssd::oneRequestAtATime()
{
    m_ira->setUssdAnswer(SimulatedModem::UssdSilent);
    m_ussd->setTimeout(kShortTimeout);
    QSignalSpy answered(m_ussd.get(), &Ussd::answered);
    // Baseline count, so this case measures only its own requests.
    const qsizetype requests = m_ira->ussdRequests().size();

    QVERIFY(m_ussd->request(m_iraPath, QStringLiteral("*100#")));
    // Waits until the modem has the request, so its session is open before the other client asks.
    QTRY_COMPARE_WITH_TIMEOUT(m_ira->ussdRequests().size(), requests + 1, kWait);
    QVERIFY(m_ussd->busy());
    // The same client refuses a second request at once, for any modem.
    QVERIFY(!m_ussd->request(m_iraPath, QStringLiteral("*102#")));
    QVERIFY(!m_ussd->request(m_ucs2Path, QStringLiteral("*102#")));

    // Another program's request finds the modem's session going on.
    MmUssd other(*m_bus);
    // A second MmUssd on the same connection is turned away by the service, not by this client.
    const std::optional<UssdAnswer> refused = ask(other, m_iraPath, QStringLiteral("*102#"));
    QVERIFY(refused);
    QCOMPARE(refused->outcome, Outcome::Busy);
    QCOMPARE(refused->code, QStringLiteral("*102#"));
    // The refused request never reached the modem.
    QCOMPARE(m_ira->ussdRequests().size(), requests + 1);

    // The first one ends as it would have, and alone.
    QVERIFY(answered.wait(kWait));
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first().first().value<UssdAnswer>().outcome, Outcome::TimedOut);
    QCOMPARE(answered.first().first().value<UssdAnswer>().code, QStringLiteral("*100#"));
    QVERIFY(!m_ussd->busy());
    // No second answer follows within half a second.
    QVERIFY(!answered.wait(500));
}

void TestMmUssd::policy_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("nothing allowed") << QStringList() << Outcome::NotAuthorized;
    QTest::newRow("all but USSD")
        << QStringList{QStringLiteral("org.freedesktop.ModemManager1.Device.Control")}
        << Outcome::NotAuthorized;
    // Only the USSD action is needed for a reply.
    QTest::newRow("USSD alone") << QStringList{kUssdAction} << Outcome::Replied;
}

void TestMmUssd::policy()
{
    QFETCH(QStringList, allowed);
    QFETCH(Outcome, outcome);
    // Replaces the whole policy for this row; cleanup() restores it.
    QVERIFY2(m_mm->allowOnly(allowed), qPrintable(m_mm->error()));
    const qsizetype requests = m_ucs2->ussdRequests().size();

    const std::optional<UssdAnswer> answer = ask(*m_ussd, m_ucs2Path, QStringLiteral("*100#"));
    QVERIFY(answer);
    QCOMPARE(answer->outcome, outcome);
    // A refusal is ModemManager's before the modem is asked.
    QCOMPARE(m_ucs2->ussdRequests().size(), requests + (outcome == Outcome::Replied ? 1 : 0));
    if (outcome == Outcome::Replied)
        QCOMPARE(answer->text, QStringLiteral("Баланс 1,00"));
    else
        QVERIFY2(answer->error.contains(kUssdAction), qPrintable(answer->error));
}

void TestMmUssd::noSuchModem_data()
{
    QTest::addColumn<QString>("modemPath");
    // An empty string, a non-path, an absent modem and the service's root object, which has no
    // USSD, all map to NoModem.
    QTest::newRow("no path") << QString();
    QTest::newRow("not a path") << QStringLiteral("modem 0");
    QTest::newRow("a modem that is not there")
        << QStringLiteral("/org/freedesktop/ModemManager1/Modem/999");
    QTest::newRow("ModemManager's own object") << QStringLiteral("/org/freedesktop/ModemManager1");
}

void TestMmUssd::noSuchModem()
{
    QFETCH(QString, modemPath);
    const std::optional<UssdAnswer> answer = ask(*m_ussd, modemPath, QStringLiteral("*100#"));
    QVERIFY(answer);
    QCOMPARE(answer->outcome, Outcome::NoModem);
    QCOMPARE(answer->code, QStringLiteral("*100#"));
}

void TestMmUssd::withoutModemManager()
{
    QTemporaryDir folder;
    // A private bus in a temporary folder on which ModemManager never runs.
    PrivateSystemBus empty(folder.path());
    QVERIFY2(empty.isValid(), qPrintable(empty.error()));
    const QString name = QStringLiteral("ussd-empty-bus");
    {
        // The connection is named so it can be disconnected after the block, once noService is
        // destroyed.
        MmUssd noService(QDBusConnection::connectToBus(empty.address(), name));
        const std::optional<UssdAnswer> answer = ask(noService, m_iraPath, QStringLiteral("*100#"));
        QVERIFY(answer);
        QCOMPARE(answer->outcome, Outcome::NoModem);

        // A connection by a name that was never connected, so no bus is reachable.
        MmUssd noBus(QDBusConnection(QStringLiteral("kalvine-no-such-bus")));
        const std::optional<UssdAnswer> none = ask(noBus, m_iraPath, QStringLiteral("*100#"));
        QVERIFY(none);
        QCOMPARE(none->outcome, Outcome::NoModem);
    }
    QDBusConnection::disconnectFromBus(name);
}

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestMmUssd)
#include "TestMmUssd.moc"
