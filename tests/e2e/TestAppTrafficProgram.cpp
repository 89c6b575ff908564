// The real meter books what each program moved on its link: the real
// kalvine-traffic counts on a bus of the test's own, two programs in two
// application scopes send known bytes over a counted veth link, and when the
// link goes down the history holds both, with the connection's data money
// shared between them. The statistics window's Applications page lists them
// while the connection is counted and once it is booked, as its own export
// of the rows shown says.
#include "../support/BusMonitor.h"
#include "../support/FakeClock.h"
#include "../support/NetNamespace.h"
#include "../support/RealProgram.h"
#include "../support/ScopeSenders.h"
#include "../support/SystemLikeBus.h"
#include "../support/TestCgroups.h"
#include "../support/TestFiles.h"
#include "../support/TrafficServiceProcess.h"
#include "history/History.h"
#include "platform/AppTrafficWire.h"
#include "TrafficProxy.h"
#include "settings/AppDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QString kLink = QStringLiteral("kalva0");
const QString kPeer = QStringLiteral("kalva1");
const QString kNear = QStringLiteral("198.51.100.17");
const QString kFar = QStringLiteral("198.51.100.18");

// English; time costs nothing, a megabyte 100,00, so that all of the row's
// money is data money and the programs' shares are thousands of kopecks.
// The statistics window opens on its Applications page.
const QByteArray kSettings = "[ostatok]\r\nOstR=500\r\nOstK=00\r\n\r\n"
                             "[other]\r\nKor=0\r\nLanguage=0\r\nLink=kalva0\r\n\r\n"
                             "[tarif]\r\n00:00 - 24:00   000,00=1\r\n\r\n"
                             "[mobile]\r\nPerMB=100,00\r\n\r\n"
                             "[statistics]\r\nPage=PageApplications\r\n";

struct Sender
{
    const char *scope; // below the test's slice
    const char *appId; // as the meter names the scope's application
    const char *program;
    quint64 count;
    quint64 size;
};

const Sender kSenders[] = {
    {"user-0.slice/app-kaltest.Alpha-11.scope", "kaltest.Alpha", "kalalpha", 300, 1000},
    {"user-0.slice/app-gnome-kaltest.Beta-12.scope", "kaltest.Beta", "kalbeta", 200, 1200},
};

// What the first program sends before the meter starts: the service counts
// it, the connection must not.
constexpr quint64 kEarlyCount = 100;
constexpr quint64 kEarlySize = 1000;

// The programs' rows of the newest connection once it has ended, read as
// another reader of the file would while the meter writes it.
QList<AppUsageRecord> endedConnectionsApps(const QString &path)
{
    QList<AppUsageRecord> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("watch"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=100"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "SELECT a.app_id, a.program, a.received, a.sent, a.money FROM app_usage AS a"
                " JOIN connections AS c ON c.id = a.connection"
                " WHERE c.id = (SELECT max(id) FROM connections) AND c.ended_by <> ''"));
            while (query.next()) {
                AppUsageRecord row;
                row.appId = query.value(0).toString();
                row.program = query.value(1).toString();
                row.received = query.value(2).toLongLong();
                row.sent = query.value(3).toLongLong();
                row.money = query.value(4).toLongLong();
                rows.append(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("watch"));
    return rows;
}

bool holdsEveryApp(const QList<AppUsageRecord> &rows)
{
    for (const Sender &s : kSenders) {
        const bool found = std::any_of(rows.cbegin(), rows.cend(), [&s](const AppUsageRecord &row) {
            return row.appId == QLatin1String(s.appId) && row.program == QLatin1String(s.program);
        });
        if (!found)
            return false;
    }
    return true;
}

QString describe(const QList<AppUsageRecord> &rows)
{
    QStringList lines;
    for (const AppUsageRecord &r : rows)
        lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(r.appId, r.program)
                         .arg(r.received)
                         .arg(r.sent)
                         .arg(r.money));
    return lines.join(u'\n');
}

// The rows of the page's export: application id, name, program, received,
// sent, money in roubles with two decimals. None of the test's names holds a
// comma or a quote.
QList<AppUsageRecord> csvRows(const QByteArray &csv)
{
    QList<AppUsageRecord> rows;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].trimmed().split(',');
        if (cells.size() != 6)
            continue;
        AppUsageRecord row;
        row.appId = QString::fromUtf8(cells[0]);
        row.displayName = QString::fromUtf8(cells[1]);
        row.program = QString::fromUtf8(cells[2]);
        row.received = cells[3].toLongLong();
        row.sent = cells[4].toLongLong();
        row.money = qRound64(cells[5].toDouble() * 100);
        rows.append(row);
    }
    return rows;
}

const AppUsageRecord *rowOf(const QList<AppUsageRecord> &rows, const Sender &sender)
{
    for (const AppUsageRecord &row : rows) {
        if (row.appId == QLatin1String(sender.appId) && row.program == QLatin1String(sender.program))
            return &row;
    }
    return nullptr;
}

} // namespace

class TestAppTrafficProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void programsOfTheConnectionAreBookedAndListed();
    void aRestartedServiceLosesOnlyWhatMovedWhileAway();

private:
    // The service's counts for the link, asked by the test itself.
    QDBusMessage askService() const;
    // The unique name of the counting service now running.
    QString serviceOwner() const;
    // Starts the meter in the test's folder, with its history of the
    // connections before.
    void startMeter();
    // Waits until the service has answered the meter: its zero is then
    // taken, and what is sent from now on is the connection's.
    void waitForTheMetersZero();
    // Waits until the meter, asking every second for the shown page, was
    // answered for an ask after the `asked`th one to the service.
    void waitForAnAnswerAfter(int asked);
    // SIGTERM, as the session ends it; the meter then leaves by itself.
    void stopTheMeter();
    // Opens the running meter's statistics window, on its Applications
    // page, as a user would from a terminal.
    void openThePage();
    // Exports the rows the Applications page shows through its own button
    // and the save dialog, into the file `name` of the test's folder, and
    // reads them back; the window's picture beside it in the build folder
    // is for a person to see.
    void exportThePage(const QString &name, QList<AppUsageRecord> &rows);

    TestCgroups m_cgroups;
    QStringList m_scopes;
    std::unique_ptr<BusMonitor> m_monitor;
    std::unique_ptr<SystemLikeBus> m_bus;
    std::unique_ptr<NetNamespace> m_here;
    std::unique_ptr<NetNamespace> m_far;
    std::unique_ptr<TrafficServiceProcess> m_service;
    QProcess m_receiver;
    QTemporaryDir m_dir;
    QProcess m_meter;
    QProcess m_keeper;
    qulonglong m_window = 0; // the statistics window
    int m_answersBefore = 0; // the service's answers before the meter started
};

void TestAppTrafficProgram::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root: loading eBPF programs, making cgroups and network namespaces (CI runs "
              "the root tests as root)");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: the test command runs these under Xvfb");
    if (!QFile::exists(TrafficServiceProcess::program()))
        QSKIP("kalvine-traffic was not built");
    if (!m_cgroups.isValid())
        QSKIP("no cgroup v2 hierarchy is mounted: the counting service cannot count by program");
    for (const char *tool : {"xdotool", "python3", "busctl", "nsenter"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing").arg(QLatin1String(tool))));
    }
    QVERIFY2(!NetNamespace::ipCommand().isEmpty(), "ip is missing (Debian package iproute2)");
    QVERIFY(m_dir.isValid());
    QVERIFY(keepDisplay(m_keeper));

    m_monitor = std::make_unique<BusMonitor>();
    m_bus = std::make_unique<SystemLikeBus>(
        QStringList{QStringLiteral(KALVINE_SOURCE_DIR "/src/traffic/io.github.kalvine.Traffic.conf"),
                    m_monitor->policy()});
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->problem()));
    m_here = std::make_unique<NetNamespace>(QStringLiteral("kalapps"));
    m_far = std::make_unique<NetNamespace>(QStringLiteral("kalappsfar"));
    QVERIFY2(m_here->isValid() && m_far->isValid(), qPrintable(m_here->error() + m_far->error()));
    QVERIFY(m_here->linkTo(*m_far, kLink, kPeer, kNear, kFar));
    CHECKED(ScopeSenders::startReceiver(m_receiver, *m_far, kFar));
    for (const Sender &sender : kSenders) {
        const QString path = m_cgroups.make(QLatin1String(sender.scope));
        QVERIFY2(!path.isEmpty(), sender.scope);
        m_scopes.append(path);
    }

    m_service = std::make_unique<TrafficServiceProcess>(m_bus->address());
    QVERIFY2(m_service->start(m_here->networkOnlyPrefix()), qPrintable(m_service->said()));
    const QDBusMessage answer = askService();
    if (answer.errorName() == AppTrafficWire::kErrorNoBpf)
        QSKIP(qPrintable(QStringLiteral("the kernel cannot count by program: %1")
                             .arg(answer.errorMessage())));
    QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(answer.errorMessage()));
    // After the test's own ask: the answers it counts are the meter's.
    QVERIFY(m_monitor->start(m_bus->address()));
}

void TestAppTrafficProgram::cleanup()
{
    if (m_meter.state() != QProcess::NotRunning) {
        m_meter.kill();
        m_meter.waitForFinished(10000);
    }
}

void TestAppTrafficProgram::cleanupTestCase()
{
    m_service.reset();
    m_receiver.kill();
    m_receiver.waitForFinished(5000);
    m_keeper.kill();
    m_keeper.waitForFinished(5000);
    QDBusConnection::disconnectFromBus(QStringLiteral("apps-test"));
}

QDBusMessage TestAppTrafficProgram::askService() const
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("apps-test"));
    QDBusMessage message =
        QDBusMessage::createMethodCall(AppTrafficWire::kService, AppTrafficWire::kPath,
                                       QString::fromLatin1(TrafficProxy::staticInterfaceName()), QStringLiteral("Counts"));
    message << QStringList{kLink};
    return bus.call(message, QDBus::Block, 10000);
}

QString TestAppTrafficProgram::serviceOwner() const
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("apps-test"));
    return bus.interface()->serviceOwner(AppTrafficWire::kService).value();
}

void TestAppTrafficProgram::startMeter()
{
    const QString copy = m_dir.filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::exists(copy) || QFile::copy(QStringLiteral(KALVINE_BUILD_DIR "/kalvine"), copy));
    QVERIFY(writeBytes(Settings::settingsPath(m_dir.path()), kSettings));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus->address());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    m_meter.setProcessEnvironment(environment);
    m_meter.setWorkingDirectory(m_dir.path());
    m_meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_meter);
    // In the link's namespace, with its /sys: the meter reads the link's
    // counters there.
    QStringList command = m_here->execCommand({copy});
    m_answersBefore = m_monitor->repliesFrom(serviceOwner());
    m_meter.start(command.takeFirst(), command);
    QVERIFY(m_meter.waitForStarted());
}

void TestAppTrafficProgram::waitForTheMetersZero()
{
    const QString service = serviceOwner();
    QVERIFY(!service.isEmpty());
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_dir.path(), "Connection"),
                              "no Connection line in kalvine.log", 20000);
    // The meter asks at the first tick on line, and nobody else asks now.
    QTRY_VERIFY2_WITH_TIMEOUT(m_monitor->repliesFrom(service) > m_answersBefore,
                              "the meter did not ask the counting service", 20000);
}

void TestAppTrafficProgram::waitForAnAnswerAfter(int asked)
{
    // The meter asks no more while an ask goes on: the first of two asks
    // was answered before the second.
    QTRY_VERIFY2_WITH_TIMEOUT(m_monitor->callsTo(AppTrafficWire::kService) >= asked + 2,
                              "the shown page does not ask the counting service", 20000);
}

void TestAppTrafficProgram::stopTheMeter()
{
    QVERIFY(::kill(pid_t(m_meter.processId()), SIGTERM) == 0);
    QVERIFY(m_meter.waitForFinished(20000));
    QCOMPARE(m_meter.exitCode(), 0);
}

void TestAppTrafficProgram::openThePage()
{
    const Run again = run(NetNamespace::ipCommand(),
                          m_here->execCommand({m_dir.filePath(QStringLiteral("kalvine")),
                                               QStringLiteral("--statistics")})
                              .mid(1));
    QCOMPARE(again.rc, 0);
    QList<qulonglong> found;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(found = titled(m_meter.processId(), QStringLiteral("Statistics"))).isEmpty(), 20000);
    m_window = found.constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(geometry(m_window).width() > 0, 10000);
}

void TestAppTrafficProgram::exportThePage(const QString &name, QList<AppUsageRecord> &rows)
{
    const QRect place = geometry(m_window);
    const QString shot = QStringLiteral(KALVINE_BUILD_DIR "/TestAppTrafficProgram-%1.png")
                             .arg(QFileInfo(name).completeBaseName());
    QVERIFY2(QGuiApplication::primaryScreen()
                 ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                 .save(shot, "PNG"),
             qPrintable(shot));

    const qint64 pid = m_meter.processId();
    const QList<qulonglong> before = windowsOf(pid);
    const QString id = QString::number(m_window);
    // A click into the list gives it the focus; the page's export button
    // comes next. The pointer then leaves the list, so that no row's tool
    // tip comes up as another window.
    QCOMPARE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}).rc, 0);
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                      QString::number(place.width() / 2), QString::number(place.height() / 2),
                      QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                      QStringLiteral("--window"), id, QStringLiteral("2"), QStringLiteral("2")})
                 .rc,
             0);
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")}).rc, 0);

    // The save dialog, a window of the meter's own.
    QList<qulonglong> dialogs;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            dialogs = windowsOf(pid);
            for (qulonglong known : before)
                dialogs.removeAll(known);
            return !dialogs.isEmpty();
        }(),
        20000);
    const QString dialog = QString::number(dialogs.constFirst());
    const QString path = m_dir.filePath(name);
    QCOMPARE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}).rc, 0);
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}).rc, 0);
    QCOMPARE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), path})
                 .rc,
             0);
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).rc, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(path), "the page's export wrote nothing", 20000);
    rows = csvRows(readBytes(path));
}

void TestAppTrafficProgram::programsOfTheConnectionAreBookedAndListed()
{
    // Counted by the service before the connection: not the connection's.
    CHECKED(ScopeSenders::send(*m_here, m_cgroups, m_scopes[0], QLatin1String(kSenders[0].program),
                               kEarlyCount, kEarlySize, kFar));

    CHECKED(startMeter());
    CHECKED(waitForTheMetersZero());
    for (qsizetype i = 0; i < m_scopes.size(); ++i) {
        const Sender &s = kSenders[i];
        CHECKED(ScopeSenders::send(*m_here, m_cgroups, m_scopes[i], QLatin1String(s.program),
                                   s.count, s.size, kFar));
    }

    // The page while the connection is counted: the meter asks every
    // second while it is shown, and a tick shows the answer to the ask
    // before it. Once two asks came after the programs sent, the page shows
    // all they sent.
    const int asked = m_monitor->callsTo(AppTrafficWire::kService);
    CHECKED(openThePage());
    CHECKED(waitForAnAnswerAfter(asked));
    QList<AppUsageRecord> live;
    CHECKED(exportThePage(QStringLiteral("live.csv"), live));

    // The end of the connection: the meter asks once more and books the
    // programs with the row, which the page then shows.
    QVERIFY(m_here->setLink(kLink, "down"));
    const QString historyPath = Settings::historyPath(m_dir.path());
    QList<AppUsageRecord> stored;
    QTRY_VERIFY2_WITH_TIMEOUT(holdsEveryApp(stored = endedConnectionsApps(historyPath)),
                              qPrintable(describe(stored)), 20000);
    QList<AppUsageRecord> listed;
    CHECKED(exportThePage(QStringLiteral("stored.csv"), listed));
    for (const Sender &s : kSenders) {
        const AppUsageRecord *counted = rowOf(live, s);
        const AppUsageRecord *shown = rowOf(listed, s);
        const AppUsageRecord *booked = rowOf(stored, s);
        QVERIFY2(counted, qPrintable(describe(live)));
        QVERIFY2(shown, qPrintable(describe(listed)));
        QCOMPARE(shown->received, booked->received);
        QCOMPARE(shown->sent, booked->sent);
        QCOMPARE(shown->money, booked->money);
        // Nothing moved after the programs sent: the end adds no byte of
        // theirs to what the page showed live.
        QCOMPARE(counted->received, booked->received);
        QCOMPARE(counted->sent, booked->sent);
    }

    CHECKED(stopTheMeter());

    const FakeClock clock;
    History history(historyPath, clock);
    QVERIFY(history.open());
    const QList<ConnectionRecord> connections = history.connections();
    QCOMPARE(connections.size(), 1);
    const ConnectionRecord &row = connections.first();
    QCOMPARE(row.endedBy, QStringLiteral("disconnect"));
    const QList<AppUsageRecord> apps = history.appUsage(row.id);
    qint64 money = 0;
    qint64 bytes = 0;
    for (const AppUsageRecord &app : apps) {
        money += app.money;
        bytes += app.total();
    }
    // Time is free: the row's money is all data money, and the programs
    // share all of it.
    QVERIFY(row.money > 0);
    QCOMPARE(money, row.money);
    for (const Sender &s : kSenders) {
        const AppUsageRecord *app = rowOf(apps, s);
        QVERIFY2(app, qPrintable(describe(apps)));
        // What it sent in the connection, with no more than the headers on
        // top: the early datagrams are not the connection's.
        QVERIFY2(app->sent >= qint64(s.count * s.size)
                     && app->sent <= qint64(s.count * (s.size + ScopeSenders::kHeaders)),
                 qPrintable(QStringLiteral("%1 sent %2 of %3 x %4")
                                .arg(QLatin1String(s.program))
                                .arg(app->sent)
                                .arg(s.count)
                                .arg(s.size)));
        QCOMPARE(app->received, qint64(0));
        // Its share of the money by its bytes, to the kopeck left over.
        const qint64 share = row.money * app->total() / bytes;
        QVERIFY2(app->money >= share && app->money <= share + qint64(apps.size()),
                 qPrintable(QStringLiteral("%1: %2 of %3")
                                .arg(QLatin1String(s.program))
                                .arg(app->money)
                                .arg(row.money)));
    }
}

void TestAppTrafficProgram::aRestartedServiceLosesOnlyWhatMovedWhileAway()
{
    // Datagrams of the first program before the service stops, while it is
    // away and after it is back: each count apart from the others by far
    // more than the headers of all.
    const Sender &a = kSenders[0];
    constexpr quint64 kBefore = 150;
    constexpr quint64 kAway = 120;
    constexpr quint64 kAfter = 80;

    // A test before may have ended the connection.
    QVERIFY(m_here->setLink(kLink, "up"));
    CHECKED(startMeter());
    CHECKED(waitForTheMetersZero());
    CHECKED(openThePage());
    CHECKED(ScopeSenders::send(*m_here, m_cgroups, m_scopes[0], QLatin1String(a.program), kBefore,
                               a.size, kFar));
    CHECKED(waitForAnAnswerAfter(m_monitor->callsTo(AppTrafficWire::kService)));

    const QString before = serviceOwner();
    QVERIFY2(m_service->stop(), qPrintable(m_service->said()));
    CHECKED(ScopeSenders::send(*m_here, m_cgroups, m_scopes[0], QLatin1String(a.program), kAway,
                               a.size, kFar));
    QVERIFY2(m_service->start(m_here->networkOnlyPrefix()), qPrintable(m_service->said()));
    const QString after = serviceOwner();
    QVERIFY(!after.isEmpty() && after != before);
    // Nobody but the meter asks the service now.
    QTRY_VERIFY2_WITH_TIMEOUT(m_monitor->repliesFrom(after) > 0,
                              "the meter did not ask the started service", 20000);
    CHECKED(ScopeSenders::send(*m_here, m_cgroups, m_scopes[0], QLatin1String(a.program), kAfter,
                               a.size, kFar));
    // The row is booked at the end with the programs as last answered,
    // then brought up to date by the answer to the last ask, which the meter
    // leaving at once would miss: all is answered before the end.
    CHECKED(waitForAnAnswerAfter(m_monitor->callsTo(AppTrafficWire::kService)));

    QVERIFY(m_here->setLink(kLink, "down"));
    const QString historyPath = Settings::historyPath(m_dir.path());
    QList<AppUsageRecord> stored;
    QTRY_VERIFY2_WITH_TIMEOUT(rowOf(stored = endedConnectionsApps(historyPath), a),
                              qPrintable(describe(stored)), 20000);
    CHECKED(stopTheMeter());

    const FakeClock clock;
    History history(historyPath, clock);
    QVERIFY(history.open());
    const QList<ConnectionRecord> connections = history.connections();
    QVERIFY(!connections.isEmpty());
    // Newest first: this test's connection.
    const ConnectionRecord &row = connections.first();
    QCOMPARE(row.endedBy, QStringLiteral("disconnect"));
    const QList<AppUsageRecord> apps = history.appUsage(row.id);
    qint64 money = 0;
    for (const AppUsageRecord &app : apps) {
        QVERIFY2(app.received >= 0 && app.sent >= 0 && app.money >= 0, qPrintable(describe(apps)));
        money += app.money;
    }
    QVERIFY(row.money > 0);
    QCOMPARE(money, row.money);
    // What was sent while the service was away is lost; what it counted
    // before stays, once, beside what it counted since it is back.
    const AppUsageRecord *app = rowOf(apps, a);
    QVERIFY2(app, qPrintable(describe(apps)));
    const quint64 counted = kBefore + kAfter;
    QVERIFY2(app->sent >= qint64(counted * a.size)
                 && app->sent <= qint64(counted * (a.size + ScopeSenders::kHeaders)),
             qPrintable(QStringLiteral("sent %1 of %2 x %3 counted and %4 x %3 away")
                            .arg(app->sent)
                            .arg(counted)
                            .arg(a.size)
                            .arg(kAway)));
    QCOMPARE(app->received, qint64(0));
}

QTEST_MAIN(TestAppTrafficProgram)
#include "TestAppTrafficProgram.moc"
