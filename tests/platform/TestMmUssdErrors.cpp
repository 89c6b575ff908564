// What ModemManager's and the bus's errors mean for a USSD request. The real
// service, in TestMmUssd, gives the common ones; these are the ones its
// simulated modem cannot bring about, read by the same rule.
#include "platform/MmUssd.h"

#include <QtTest>

using Outcome = UssdAnswer::Outcome;

// A table test for MmUssd::outcomeOf(), which turns a D-Bus error name and its message into an
// Outcome without any bus.
class TestMmUssdErrors : public QObject
{
    Q_OBJECT

private slots:
    void outcomeOf_data();
    void outcomeOf();
};

void TestMmUssdErrors::outcomeOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Outcome>("outcome");
    // Prefixes shared by the error names below.
    const QString core = QStringLiteral("org.freedesktop.ModemManager1.Error.Core.");
    const QString bus = QStringLiteral("org.freedesktop.DBus.Error.");

    QTest::newRow("polkit refuses")
        << core + "Unauthorized"
        << "PolicyKit authorization failed: not authorized for 'org.freedesktop.ModemManager1.USSD'"
        << Outcome::NotAuthorized;
    // The same Core.Failed name gives NotAuthorized here and NetworkError in the last row, so the
    // message decides between them.
    QTest::newRow("polkit not there")
        << core + "Failed"
        << "PolicyKit authorization failed: org.freedesktop.PolicyKit1 was not provided by any "
           ".service files (action org.freedesktop.ModemManager1.USSD)"
        << Outcome::NotAuthorized;
    // WrongState is Busy when the message speaks of an active session, but NetworkError when the
    // device is not enabled (two rows down).
    QTest::newRow("another session, seen by ModemManager")
        << core + "WrongState" << "Cannot initiate USSD: a session is already active"
        << Outcome::Busy;
    QTest::newRow("another operation of the modem")
        << core + "InProgress" << "there is already an ongoing USSD operation" << Outcome::Busy;
    QTest::newRow("modem switched off")
        << core + "WrongState" << "Cannot perform USSD action: device not enabled yet"
        << Outcome::NetworkError;
    // Every bus-level error below, from a missing service to a missing interface, means no usable
    // modem.
    QTest::newRow("no ModemManager") << bus + "ServiceUnknown"
                                     << "The name org.freedesktop.ModemManager1 was not provided"
                                     << Outcome::NoModem;
    QTest::newRow("ModemManager gone while asked")
        << bus + "NoReply" << "Message recipient disconnected from message bus without replying"
        << Outcome::NoModem;
    QTest::newRow("modem gone") << bus + "UnknownObject" << "Object does not exist at path"
                                << Outcome::NoModem;
    QTest::newRow("modem without USSD") << bus + "UnknownMethod" << "No such interface"
                                        << Outcome::NoModem;
    // An error from the mobile equipment itself counts as the network's answer.
    QTest::newRow("code unknown to the operator")
        << "org.freedesktop.ModemManager1.Error.MobileEquipment.NotSupported"
        << "Operation not supported" << Outcome::NetworkError;
    QTest::newRow("ended by the network") << core + "Failed" << "USSD terminated by network"
                                          << Outcome::NetworkError;
}

void TestMmUssdErrors::outcomeOf()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(Outcome, outcome);
    // A row fails if the name and message map to any outcome other than the one in the table.
    QCOMPARE(MmUssd::outcomeOf(name, message), outcome);
}

QTEST_GUILESS_MAIN(TestMmUssdErrors)
#include "TestMmUssdErrors.moc"
