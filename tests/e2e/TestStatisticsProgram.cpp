// The statistics window of the real program on the virtual screen, as a user
// on a laptop meets it: opened from the strip's menu over a history of a few
// hundred connections while the loopback link is counted, it fits 1280x700,
// its list shows more than ten rows, the counted connection's row moves
// while the user looks, and Esc closes it and leaves the strip.
#include "../support/FakeClock.h"
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"
#include "history/History.h"
#include "platform/Twips.h"
#include "settings/AppDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// English, the loopback interface counted (always up), and the window's
// page last left on the connections.
const QByteArray kSettings = "[ostatok]\r\nOstR=500\r\nOstK=00\r\n\r\n"
                             "[other]\r\nKor=0\r\nLanguage=0\r\nLink=lo\r\n\r\n"
                             "[tarif]\r\n00:00 - 24:00   036,00=1\r\n\r\n"
                             "[statistics]\r\nPage=PageConnections\r\n\r\n";

constexpr int kConnections = 300;

// A connection a day for the last few hundred days, each a finished one.
bool writeHistory(const QString &path)
{
    const FakeClock clock;
    History history(path, clock);
    if (!history.open())
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = kConnections; i >= 1; --i) {
        ConnectionRecord r;
        r.id = kConnections - i + 1;
        r.started = now.addDays(-i).addSecs(-3600);
        r.seconds = 600 + i;
        r.ended = r.started.addSecs(r.seconds);
        r.money = r.seconds;
        r.balance = 50000 + i;
        r.tariff = QStringLiteral("00:00 - 24:00   036,00");
        r.link = QStringLiteral("lo");
        r.connection = QStringLiteral("lo");
        r.received = 1000 * i;
        r.sent = 100 * i;
        r.endedBy = QStringLiteral("disconnect");
        if (history.begin(r) != r.id)
            return false;
    }
    return true;
}

// The most rows of alternating colours any column of the picture crosses:
// the list's rows, whatever they hold, leave a margin of their own colour
// on their left.
int alternatingRows(const QImage &image)
{
    int most = 0;
    for (int x = 0; x < image.width() / 2; ++x) {
        QList<std::pair<QRgb, int>> runs; // a colour and how many pixels down
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (!runs.isEmpty() && runs.last().first == pixel)
                ++runs.last().second;
            else
                runs.append({pixel, 1});
        }
        // Runs of a row's height, each of the other colour than the one
        // before and of the colour of the one before that.
        int count = 0;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            if (runs[i].second < 12 || runs[i].second > 48) {
                count = 0;
                continue;
            }
            const bool continues = count > 0 && runs[i].first != runs[i - 1].first
                                   && qAbs(runs[i].second - runs[i - 1].second) <= 1
                                   && (count < 2 || runs[i].first == runs[i - 2].first);
            count = continues ? count + 1 : 1;
            most = std::max(most, count);
        }
    }
    return most;
}

} // namespace

class TestStatisticsProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void windowFromTheMenuOnALaptop();

private:
    QImage shot(const QRect &window) const;

    QTemporaryDir m_dir;
    QProcess m_meter;
    QProcess m_keeper;
};

void TestStatisticsProgram::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: the test command runs these under Xvfb");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(m_dir.isValid());
    QVERIFY(keepDisplay(m_keeper));
}

void TestStatisticsProgram::cleanup()
{
    if (m_meter.state() != QProcess::NotRunning) {
        m_meter.kill();
        m_meter.waitForFinished(10000);
    }
}

void TestStatisticsProgram::cleanupTestCase()
{
    m_keeper.kill();
    m_keeper.waitForFinished();
}

QImage TestStatisticsProgram::shot(const QRect &window) const
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void TestStatisticsProgram::windowFromTheMenuOnALaptop()
{
    const QString copy = m_dir.filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::copy(QStringLiteral(KALVINE_BUILD_DIR "/kalvine"), copy));
    QVERIFY(writeBytes(Settings::settingsPath(m_dir.path()), kSettings));
    QVERIFY(writeHistory(Settings::historyPath(m_dir.path())));
    m_meter.setWorkingDirectory(m_dir.path());
    m_meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_meter);
    m_meter.start(copy, {});
    QVERIFY(m_meter.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_dir.path(), "Connection"),
                              "no Connection line in kalvine.log", 20000);

    // The strip's menu by the right button, its Statistics entry by its key.
    QList<qulonglong> strip;
    QTRY_VERIFY_WITH_TIMEOUT(!(strip = windowsOf(m_meter.processId())).isEmpty(), 20000);
    const QString stripId = QString::number(strip.constFirst());
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), stripId,
                      QStringLiteral("20"), QStringLiteral("8"), QStringLiteral("click"),
                      QStringLiteral("3")})
                 .rc,
             0);
    QTest::qWait(500);
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("s")}).rc, 0);
    QList<qulonglong> found;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(found = titled(m_meter.processId(), QStringLiteral("Statistics"))).isEmpty(), 20000);
    const qulonglong window = found.constFirst();
    QTest::qWait(1000);
    const QRect place = geometry(window);
    QVERIFY2(place.width() <= 1280 && place.height() <= 700,
             qPrintable(QStringLiteral("%1x%2").arg(place.width()).arg(place.height())));
    QVERIFY(place.width() >= 640 && place.height() >= 480);

    // The counted connection's row, the newest, moves while the user looks,
    // between two of the history's checkpoints.
    const QImage first = shot(place);
    const int rows = alternatingRows(first);
    QVERIFY2(rows >= 10, qPrintable(QString::number(rows)));
    QTest::qWait(2500);
    const QImage later = shot(place);
    QVERIFY(later != first);

    QCOMPARE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                      QString::number(window), QStringLiteral("key"), QStringLiteral("Escape")})
                 .rc,
             0);
    QTRY_VERIFY_WITH_TIMEOUT(titled(m_meter.processId(), QStringLiteral("Statistics")).isEmpty(),
                             10000);
    // The strip stays, and the page the window was left on is kept.
    QVERIFY(!windowsOf(m_meter.processId()).isEmpty());
    QVERIFY(m_meter.state() == QProcess::Running);
    const QByteArray stored = readBytes(Settings::settingsPath(m_dir.path()));
    QVERIFY2(stored.contains(QStringLiteral("\r\nWidth=%1\r\n")
                                 .arg(Twips::fromPixels(place.width()))
                                 .toLatin1()),
             stored.constData());
    QVERIFY2(stored.contains("\r\nPage=PageConnections\r\n"), stored.constData());

    QVERIFY(::kill(pid_t(m_meter.processId()), SIGTERM) == 0);
    QVERIFY(m_meter.waitForFinished(20000));
    QCOMPARE(m_meter.exitCode(), 0);
}

QTEST_MAIN(TestStatisticsProgram)
#include "TestStatisticsProgram.moc"
