// The real meter asks the operator for the balance as a user does it: the
// strip's menu on the virtual screen, the entry, the box with the reply and
// Apply. The real ModemManager on a bus of the test's own carries the USSD
// request to a simulated modem that answers in Cyrillic; the balance counter
// and kalvine.ini then show the operator's amount.
#include "../support/ModemManagerOnBus.h"
#include "../support/RealProgram.h"
#include "../support/SimulatedModem.h"
#include "../support/StripRig.h"
#include "../support/TestFiles.h"
#include "history/History.h"
#include "platform/MmModems.h"
#include "settings/AppDir.h"
#include "values/Money.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kWait = ModemManagerOnBus::kWait;
// 96 dpi on the test command's Xvfb: 15 twips a pixel.
constexpr int kLeftTwips = 1500;
constexpr int kTopTwips = 1500;
constexpr int kCounterWidth = 83;
constexpr int kStripHeight = 17;

// English, off line (the link does not exist), a balance of 100,00 and the
// operator's balance code.
QByteArray settings(int topTwips, const QByteArray &ostR, const QByteArray &ostK)
{
    return "[ostatok]\r\nOstR=" + ostR + "\r\nOstK=" + ostK + "\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=0\r\nLeft=" + QByteArray::number(kLeftTwips)
           + "\r\nTop=" + QByteArray::number(topTwips)
           + "\r\nLanguage=0\r\nAlt=1\r\nLink=kalvine-none0\r\n\r\n"
             "[tarif]\r\n00:00 - 24:00   036,00=1\r\n\r\n[files]\r\n=0\r\n\r\n"
             "[mobile]\r\nUssd=*100#\r\n";
}

// The balance counter, the third of the strip's four, as the screen shows it.
QImage balanceCounter(QPoint stripTopLeft)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, stripTopLeft.x() + 2 * kCounterWidth, stripTopLeft.y(), kCounterWidth,
                     kStripHeight)
        .toImage();
}

} // namespace

class TestOperatorBalanceProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void operatorsAmountIsAppliedFromTheMenu();

private:
    std::unique_ptr<ModemManagerOnBus> m_mm;
    std::unique_ptr<SimulatedModem> m_modem;
    QTemporaryDir m_dir;
    QProcess m_keeper;
    QProcess m_meter;
};

void TestOperatorBalanceProgram::initTestCase()
{
    const QString missing = ModemManagerOnBus::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: the test command runs these under Xvfb");
    QVERIFY(m_dir.isValid());
    QVERIFY2(keepDisplay(m_keeper), "xdotool could not stay connected to the display");
}

void TestOperatorBalanceProgram::cleanup()
{
    if (m_meter.state() != QProcess::NotRunning) {
        m_meter.kill();
        m_meter.waitForFinished(10000);
    }
    if (m_mm && QTest::currentTestFailed())
        qWarning("ModemManager's log:\n%s", qPrintable(m_mm->log()));
    m_mm.reset();
    m_modem.reset();
    m_keeper.kill();
    m_keeper.waitForFinished();
    QDBusConnection::disconnectFromBus(QStringLiteral("operator-watch"));
}

void TestOperatorBalanceProgram::operatorsAmountIsAppliedFromTheMenu()
{
    m_mm = std::make_unique<ModemManagerOnBus>();
    QVERIFY2(m_mm->isValid(), qPrintable(m_mm->error()));
    m_modem = std::make_unique<SimulatedModem>(QStringLiteral("operator"));
    QVERIFY2(m_modem->isListening(), qPrintable(m_modem->error()));
    m_modem->setNetwork(SimulatedModem::Home, QStringLiteral("Kalvine Home"),
                        QStringLiteral("25001"));
    m_modem->offerUcs2(true);
    m_modem->setUssdAnswer(SimulatedModem::UssdDone, QStringLiteral("Ваш баланс 123,45 р."));
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    MmModems watch(
        QDBusConnection::connectToBus(m_mm->busAddress(), QStringLiteral("operator-watch")));
    QVERIFY(m_mm->plugIn(QStringLiteral("kalvine-operator"), *m_modem));
    QTRY_COMPARE_WITH_TIMEOUT(watch.modems().size(), 1, kWait);
    QVERIFY(m_mm->enable(watch.modems().value(0).path));
    QTRY_COMPARE_WITH_TIMEOUT(watch.modems().value(0).registration, Modems::Registration::Home,
                              kWait);

    const QString copy = m_dir.filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::copy(QStringLiteral(KALVINE_BUILD_DIR "/kalvine"), copy));
    QVERIFY(writeBytes(Settings::settingsPath(m_dir.path()), settings(kTopTwips, "100", "00")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_mm->busAddress());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    m_meter.setProgram(copy);
    m_meter.setWorkingDirectory(m_dir.path());
    m_meter.setProcessEnvironment(environment);
    m_meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_meter);
    m_meter.start();
    QVERIFY(m_meter.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(m_meter.processId()).size(), 1, 20000);
    const qulonglong strip = windowsOf(m_meter.processId()).constFirst();
    const QPoint stripAt = geometry(strip).topLeft();
    QCOMPARE(stripAt, QPoint(kLeftTwips / 15, kTopTwips / 15));
    const QImage before = balanceCounter(stripAt);

    // The menu under the pointer, and the entry by its key: an entry that is
    // still off (the meter has not yet heard of the modem) takes no key, and
    // the menu is closed and opened again.
    const QString title = QStringLiteral("Operator's balance");
    const QPoint counter = stripAt + QPoint(kCounterWidth / 2, kStripHeight / 2);
    QElapsedTimer watchBox;
    watchBox.start();
    while (titled(m_meter.processId(), title).isEmpty() && watchBox.elapsed() < kWait) {
        // The note of a request still going on may be up beside the strip.
        const qsizetype shown = windowsOf(m_meter.processId()).size();
        QCOMPARE(xdotool({QStringLiteral("mousemove"), QString::number(counter.x()),
                          QString::number(counter.y()), QStringLiteral("click"),
                          QStringLiteral("3")})
                     .rc,
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(windowsOf(m_meter.processId()).size(), shown + 1, 10000);
        QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("a")}).rc, 0);
        // The reply takes the modem a moment; the event loop answers its AT
        // commands meanwhile.
        if (!QTest::qWaitFor([&] { return !titled(m_meter.processId(), title).isEmpty(); },
                             5000))
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }
    QVERIFY2(!titled(m_meter.processId(), title).isEmpty(), "no box with the operator's answer");
    QCOMPARE(m_modem->ussdRequests(), QStringList{QStringLiteral("*100#")});
    // It opens beside the strip, not over it.
    const QRect box = geometry(titled(m_meter.processId(), title).constFirst());
    QVERIFY(!box.isEmpty());
    QVERIFY2(!box.intersects(geometry(strip)), "the answer's box covers the strip");

    // The default button is Close, so that Enter never replaces the
    // balance: Tab moves from it to Apply, and Space presses Apply.
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}).rc, 0);
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("space")}).rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(titled(m_meter.processId(), title).isEmpty(), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(readBytes(Settings::settingsPath(m_dir.path()))
                                  .contains("[ostatok]\r\nOstR=123\r\nOstK=45\r\n"),
                              readBytes(Settings::settingsPath(m_dir.path())).constData(), 10000);

    // The counter shows what a strip with that balance shows, pixel for pixel.
    QTemporaryDir referenceDir;
    QVERIFY(writeBytes(Settings::settingsPath(referenceDir.path()),
                       settings(kTopTwips + 60 * 15, "123", "45")));
    StripRig reference(referenceDir.path());
    reference.strip.Form_Load();
    reference.strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference.strip));
    const QPoint referenceAt = reference.strip.geometry().topLeft();
    QCOMPARE(reference.strip.LblOstat->text(), Money::balanceText(12345));
    QTRY_VERIFY_WITH_TIMEOUT(balanceCounter(stripAt) == balanceCounter(referenceAt), 10000);
    QVERIFY(balanceCounter(stripAt) != before);

    ::kill(pid_t(m_meter.processId()), SIGTERM);
    QVERIFY(m_meter.waitForFinished(20000));
    const FakeClock clock;
    History history(Settings::historyPath(m_dir.path()), clock);
    QVERIFY(history.open());
    const QList<UssdRecord> answers = history.ussdAnswers(10);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).reply, QStringLiteral("Ваш баланс 123,45 р."));
    QCOMPARE(answers.at(0).amount, std::optional<qint64>(12345));
    QCOMPARE(answers.at(0).estimate, 10000);
    QVERIFY(answers.at(0).applied);
}

QTEST_MAIN(TestOperatorBalanceProgram)
#include "TestOperatorBalanceProgram.moc"
