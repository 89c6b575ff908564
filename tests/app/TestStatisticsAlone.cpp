// `kalvine --statistics` with no meter: the window alone holds the folder,
// writes what the user sets there through the settings' owner, tells a
// failed write, and gives way to a meter started meanwhile.
#include "../support/FakeClock.h"
#include "../support/FakeModems.h"
#include "../support/FileAccessGuard.h"
#include "../support/TestFiles.h"
#include "app/StatisticsAlone.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "settings/AppDir.h"
#include "statistics/FrmStatistics.h"
#include "statistics/MobilePage.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

FrmStatistics *openWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<FrmStatistics *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Runs `step` once the window is open, inside its event loop.
void whenOpen(std::function<void(FrmStatistics &)> step)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        if (FrmStatistics *window = openWindow()) {
            poll->stop();
            poll->deleteLater();
            step(*window);
        }
    });
    poll->start(10);
}

} // namespace

class TestStatisticsAlone : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void holdsTheFolderAndStoresTheLimits();
    void aMeterStartedMeanwhileTakesOver();
    void aFailedWriteIsTold();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeClock m_clock;
    FakeModems m_modems;
};

void TestStatisticsAlone::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()), kDefaultFile));
    MessageBox::clearShown();
    MessageBox::setStandingAnswer(QMessageBox::Ok);
}

// No meter can start beside the window; a limit set there is in the file
// when the window closes.
void TestStatisticsAlone::holdsTheFolderAndStoresTheLimits()
{
    InstanceLock lock;
    QVERIFY(lock.acquire(m_dir->path()));
    bool secondMeterRefused = false;
    Modems::Modem modem;
    modem.path = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
    modem.deviceIdentifier = QStringLiteral("a1b2c3");
    modem.operatorName = QStringLiteral("Beeline");
    modem.registration = Modems::Registration::Roaming;
    m_modems.set({modem});
    QString modemShown;
    whenOpen([&](FrmStatistics &window) {
        InstanceLock second;
        secondMeterRefused = !second.acquire(m_dir->path());
        modemShown = window.PageMobile->GrpModem->isVisibleTo(window.PageMobile) ? window.PageMobile->LblModem->text() : QString();
        emit window.limitsChanged(750, true);
        emit window.dataLimitsChanged(15, 900, std::nullopt);
        MobilePlan plan;
        plan.homePerMB = 150;
        emit window.mobilePlanChanged(plan);
        window.close();
    });
    QVERIFY(!showStatisticsAlone(m_dir->path(), m_clock, lock, m_modems));
    QVERIFY(secondMeterRefused);
    const QByteArray file = readBytes(Settings::settingsPath(m_dir->path()));
    QVERIFY2(file.contains("[limits]\r\nWarn=7,50\r\nHangUp=1\r\n"), file.constData());
    QVERIFY2(file.contains("PeriodDay=15\r\nDataWarn=900\r\n"), file.constData());
    QVERIFY2(file.contains("[mobile]\r\nPerMB=1,50\r\n"), file.constData());
    // The only modem is the one shown, though no connection is counted.
    QVERIFY2(modemShown.startsWith(QLatin1String("Beeline, ")), qPrintable(modemShown));
    QVERIFY(MessageBox::shown().isEmpty());
}

// A meter's start asks the holder to come to the front: the window closes
// and this process is told to run the meter, on the lock it holds.
void TestStatisticsAlone::aMeterStartedMeanwhileTakesOver()
{
    InstanceLock lock;
    QVERIFY(lock.acquire(m_dir->path()));
    bool asked = false;
    whenOpen([&](FrmStatistics &) {
        asked = InstanceLock::askRunning(m_dir->path(), InstanceLock::Request::Activate);
    });
    QVERIFY(showStatisticsAlone(m_dir->path(), m_clock, lock, m_modems));
    QVERIFY(asked);
    QVERIFY(lock.holds());
    QVERIFY(!openWindow());
}

void TestStatisticsAlone::aFailedWriteIsTold()
{
    InstanceLock lock;
    QVERIFY(lock.acquire(m_dir->path()));
    const QByteArray before = readBytes(Settings::settingsPath(m_dir->path()));
    whenOpen([&](FrmStatistics &window) {
        FileAccessGuard asUser;
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        emit window.limitsChanged(750, true);
        // Closed, it cannot write its place either: the same failure, told once.
        window.close();
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner));
    });
    QVERIFY(!showStatisticsAlone(m_dir->path(), m_clock, lock, m_modems));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QVERIFY2(MessageBox::shown().at(0).text.contains(Settings::settingsPath(m_dir->path())),
             qPrintable(MessageBox::shown().at(0).text));
    QCOMPARE(readBytes(Settings::settingsPath(m_dir->path())), before);
}

QTEST_MAIN(TestStatisticsAlone)
#include "TestStatisticsAlone.moc"
