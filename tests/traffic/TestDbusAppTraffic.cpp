// The meter's side of the counting service: DbusAppTraffic against the real
// kalvine-traffic on a bus of the test's own, with the service's policy.
#include "platform/AppTrafficWire.h"
#include "platform/DbusAppTraffic.h"
#include "../support/SystemLikeBus.h"
#include "../support/TrafficServiceProcess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// The service's own policy file from the source tree, which SystemLikeBus includes in the bus
// configuration.
const QString kPolicy = QStringLiteral(KALVINE_SOURCE_DIR "/src/traffic/io.github.kalvine.Traffic.conf");

// A bus with these policies, the meter's client on it, and the service,
// not started yet.
struct Rig
{
    // Members are built in declaration order, so the bus exists before the client and the service
    // are given its address.
    explicit Rig(const QStringList &policies)
        : bus(policies)
        , traffic(QDBusConnection::connectToBus(bus.address(), QStringLiteral("meter")))
        , service(bus.address())
    {
    }
    // Qt hands back an existing connection of the same name, so dropping "meter" here lets the
    // next Rig connect to its own bus.
    ~Rig() { QDBusConnection::disconnectFromBus(QStringLiteral("meter")); }

    SystemLikeBus bus;
    DbusAppTraffic traffic;
    TrafficServiceProcess service;
};

} // namespace

class TestDbusAppTraffic : public QObject
{
    Q_OBJECT

private slots:
    // The error names a call can end with, and the status each maps to: every way the service can
    // be missing gives NotInstalled. A refusal by the bus policy or by the service gives
    // NotAllowed. A missing eBPF gives NoBpf, and anything else gives Failed.
    void statusOfError_data()
    {
        using Status = AppTrafficReply::Status;
        QTest::addColumn<QString>("error");
        QTest::addColumn<Status>("status");
        QTest::newRow("no service") << QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") << Status::NotInstalled;
        QTest::newRow("name without owner") << QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")
                                            << Status::NotInstalled;
        QTest::newRow("activation found no program") << QStringLiteral("org.freedesktop.DBus.Error.Spawn.ExecFailed")
                                                     << Status::NotInstalled;
        QTest::newRow("systemd knows no unit") << QStringLiteral("org.freedesktop.systemd1.NoSuchUnit")
                                               << Status::NotInstalled;
        QTest::newRow("no bus") << QStringLiteral("org.freedesktop.DBus.Error.Disconnected") << Status::NotInstalled;
        QTest::newRow("policy") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") << Status::NotAllowed;
        QTest::newRow("the service refuses") << AppTrafficWire::kErrorNotAllowed << Status::NotAllowed;
        QTest::newRow("no eBPF") << AppTrafficWire::kErrorNoBpf << Status::NoBpf;
        QTest::newRow("a bad name") << AppTrafficWire::kErrorInvalidInterface << Status::Failed;
        QTest::newRow("no reply") << QStringLiteral("org.freedesktop.DBus.Error.NoReply") << Status::Failed;
    }

    void statusOfError()
    {
        QFETCH(QString, error);
        QFETCH(AppTrafficReply::Status, status);
        // statusOf is static, so the mapping is checked without any bus.
        QCOMPARE(DbusAppTraffic::statusOf(error), status);
    }

    // Without a bus the answer still comes later, never from request().
    void noBusIsNotInstalled()
    {
        DbusAppTraffic traffic(QDBusConnection(QStringLiteral("never-connected")));
        QSignalSpy answered(&traffic, &AppTraffic::answered);
        QVERIFY(traffic.request({QStringLiteral("lo")}));
        // No answer yet shows the signal was not emitted inside request(); wait() then lets the
        // later answer arrive.
        QCOMPARE(answered.count(), 0);
        QVERIFY(answered.wait(5000));
        QCOMPARE(answered.at(0).at(0).value<AppTrafficReply>().status, AppTrafficReply::Status::NotInstalled);
        // Once the answer is in, the client takes a new request.
        QVERIFY(!traffic.busy());
    }

    // The rows come later, one request at a time; a service that stops is
    // told as not there, and one that starts again as counting from a later
    // start.
    void rowsAsTheServiceComesAndGoes()
    {
        skipUnlessRoot();
        Rig rig({kPolicy});
        // An empty address means the bus never started; problem() gives the reason for the failure
        // message.
        QVERIFY2(!rig.bus.address().isEmpty(), qPrintable(rig.bus.problem()));
        DbusAppTraffic &traffic = rig.traffic;
        TrafficServiceProcess &service = rig.service;

        // The service's name has no owner yet, so the answer is NotInstalled, with a non-empty
        // error text.
        AppTrafficReply absent = ask(traffic);
        QCOMPARE(absent.status, AppTrafficReply::Status::NotInstalled);
        QVERIFY(!absent.error.isEmpty());

        QVERIFY2(service.start(), qPrintable(service.said()));
        QSignalSpy answered(&traffic, &AppTraffic::answered);
        QVERIFY(traffic.request({QStringLiteral("lo")}));
        // While the first request is out, busy() is true and a second request is refused rather
        // than queued.
        QVERIFY(traffic.busy());
        QVERIFY(!traffic.request({QStringLiteral("lo")}));
        QCOMPARE(answered.count(), 0);
        QVERIFY(answered.wait(10000));
        const AppTrafficReply first = answered.at(0).at(0).value<AppTrafficReply>();
        QCOMPARE(first.status, AppTrafficReply::Status::Counted);
        QVERIFY(!first.rows.isEmpty());
        QCOMPARE(first.rows.last().cgroup, AppTrafficWire::kOther);
        QCOMPARE(first.rows.last().interface, QStringLiteral("lo"));
        QVERIFY(first.countingSince > 0);

        // stop() is true only for an exit with status 0 after SIGTERM, so this also checks that
        // the service ends cleanly.
        QVERIFY(service.stop());
        QCOMPARE(ask(traffic).status, AppTrafficReply::Status::NotInstalled);
        QVERIFY2(service.start(), qPrintable(service.said()));
        const AppTrafficReply again = ask(traffic);
        QCOMPARE(again.status, AppTrafficReply::Status::Counted);
        QVERIFY(again.countingSince > first.countingSince);
    }

    // A service whose kernel will not load the program says why.
    void noBpfWhenTheKernelRefuses()
    {
        skipUnlessRoot();
        Rig rig({kPolicy});
        QVERIFY2(!rig.bus.address().isEmpty(), qPrintable(rig.bus.problem()));
        DbusAppTraffic &traffic = rig.traffic;
        TrafficServiceProcess &service = rig.service;
        // Root without a single capability, as in a container that grants none.
        QVERIFY2(service.start({QStringLiteral("setpriv"), QStringLiteral("--bounding-set=-all"),
                                QStringLiteral("--inh-caps=-all"), QStringLiteral("--")}),
                 qPrintable(service.said()));
        // The service still starts and owns its name; only the request fails.
        const AppTrafficReply reply = ask(traffic);
        QCOMPARE(reply.status, AppTrafficReply::Status::NoBpf);
        QVERIFY2(reply.error.contains(QLatin1String("not permitted")), qPrintable(reply.error));
    }

    // A bus whose policy lets the service run but not the meter call it.
    void notAllowedByThePolicy()
    {
        skipUnlessRoot();
        QTemporaryDir dir;
        const QString ownOnly = dir.filePath(QStringLiteral("own-only.conf"));
        QFile file(ownOnly);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The only policy included: root may own the service's name, so the service starts, while
        // the default policy still denies every method call, the meter's included.
        file.write("<busconfig><policy user=\"root\"><allow own=\"io.github.kalvine.Traffic\"/></policy></busconfig>\n");
        file.close();
        Rig rig({ownOnly});
        QVERIFY2(!rig.bus.address().isEmpty(), qPrintable(rig.bus.problem()));
        DbusAppTraffic &traffic = rig.traffic;
        TrafficServiceProcess &service = rig.service;
        QVERIFY2(service.start(), qPrintable(service.said()));
        // The bus itself refuses the call with AccessDenied, which statusOf maps to NotAllowed.
        QCOMPARE(ask(traffic).status, AppTrafficReply::Status::NotAllowed);
    }

private:
    static void skipUnlessRoot()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: the service loads eBPF programs");
    }

    // The spy is made before request(), so an answer is never missed. A refused request, or no
    // answer within 15 seconds, comes back as a Failed reply reading "no answer".
    static AppTrafficReply ask(DbusAppTraffic &traffic)
    {
        QSignalSpy answered(&traffic, &AppTraffic::answered);
        if (!traffic.request({QStringLiteral("lo")}) || !answered.wait(15000))
            return {AppTrafficReply::Status::Failed, {}, 0, QStringLiteral("no answer")};
        return answered.at(0).at(0).value<AppTrafficReply>();
    }
};

// Runs the tests under a QCoreApplication, which D-Bus and QProcess need, without a display.
QTEST_GUILESS_MAIN(TestDbusAppTraffic)
#include "TestDbusAppTraffic.moc"
