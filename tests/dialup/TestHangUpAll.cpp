/*
 * Checks HangUpAll against FakeDialUp. The first test varies the listed names, whether listing
 * succeeds, whether lines drop once hung up, and how many times HangUpAll is called. It then
 * compares the order of hang-ups and the count of listings. The second test gives a list of
 * interfaces to leave alone and a list the system refuses, and checks which connections are asked
 * to hang up and which names come back as still up.
 */
#include "dialup/HangUpAll.h"

#include "../support/FakeDialUp.h"

#include <QtTest>

class TestHangUpAll : public QObject
{
    Q_OBJECT

private slots:
    void hangsUpNamedConnections_data();
    void hangsUpNamedConnections();
    void leavesManagedLinksAndTellsRefusals_data();
    void leavesManagedLinksAndTellsRefusals();
};

void TestHangUpAll::hangsUpNamedConnections_data()
{
    // The fake lists one connection per name, with handles 101, 102, ... in
    // that order; "hungUp" holds "handle name" for each hang-up, in order.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("listable");
    // Passing 2 here makes HangUpAll run twice on the same fake.
    QTest::addColumn<int>("rounds"); // HangUpAll calls: 2 is the strip closing after Disconnect
    QTest::addColumn<bool>("dropOnHangUp");
    QTest::addColumn<QStringList>("hungUp");

    const QStringList none;
    QTest::newRow("no connection") << none << true << 1 << false << none;
    QTest::newRow("two named connections, in order")
        << QStringList{"ppp0", "ppp1"} << true << 1 << false
        << QStringList{"101 ppp0", "102 ppp1"};
    QTest::newRow("an empty name between them is left alone")
        << QStringList{"ppp0", "", "ppp1"} << true << 1 << false
        << QStringList{"101 ppp0", "103 ppp1"};
    // Empty names are skipped wherever they stand, so only handle 102 is hung up.
    QTest::newRow("empty names first and last")
        << QStringList{"", "Office", ""} << true << 1 << false << QStringList{"102 Office"};
    QTest::newRow("only an empty name") << QStringList{""} << true << 1 << false << none;
    // A single blank is not empty, so it is hung up, and the expected text shows the separator
    // space followed by the blank.
    QTest::newRow("a blank is a name") << QStringList{" "} << true << 1 << false
                                       << QStringList{"101  "};
    // When listing fails, nothing is hung up, even though the fake has connections.
    QTest::newRow("failing enumeration, even with a list filled in")
        << QStringList{"ppp0", "ppp1"} << false << 1 << false << none;
    // Without dropOnHangUp the lines stay listed, so the second call hangs up the same two
    // connections again.
    QTest::newRow("called again while the lines are still going")
        << QStringList{"ppp0", "", "ppp1"} << true << 2 << false
        << QStringList{"101 ppp0", "103 ppp1", "101 ppp0", "103 ppp1"};
    // With dropOnHangUp, the second call finds nothing left to hang up.
    QTest::newRow("called again once the lines are gone")
        << QStringList{"ppp0", "ppp1"} << true << 2 << true
        << QStringList{"101 ppp0", "102 ppp1"};
    QTest::newRow("called again after a failing enumeration")
        << QStringList{"ppp0"} << false << 2 << false << none;
}

void TestHangUpAll::hangsUpNamedConnections()
{
    QFETCH(QStringList, names);
    QFETCH(bool, listable);
    QFETCH(int, rounds);
    QFETCH(bool, dropOnHangUp);
    QFETCH(QStringList, hungUp);

    FakeDialUp dialUp;
    for (qsizetype i = 0; i < names.size(); ++i)
        dialUp.active.append(DialUp::Connection{101 + i, names.at(i)});
    dialUp.listable = listable;
    dialUp.dropOnHangUp = dropOnHangUp;

    for (int round = 0; round < rounds; ++round)
        HangUpAll(dialUp);

    QStringList seen;
    for (const DialUp::Connection &c : std::as_const(dialUp.hungUp))
        seen.append(QString::number(c.handle) + u' ' + c.name);
    QCOMPARE(seen, hungUp);
    QCOMPARE(dialUp.enumerations, rounds); // one listing per call, never a second look
}

void TestHangUpAll::leavesManagedLinksAndTellsRefusals_data()
{
    QTest::addColumn<QStringList>("leave");   // a network manager's interfaces
    QTest::addColumn<QStringList>("refused"); // the system refuses these
    QTest::addColumn<QStringList>("hungUp");  // asked, in order
    QTest::addColumn<QStringList>("told");    // returned as still up

    const QStringList none;
    // A name in the leave list is never asked to hang up, so ppp1 is skipped.
    QTest::newRow("the manager's pppd is left to it")
        << QStringList{"ppp1"} << none << QStringList{"ppp0", "ppp2"} << none;
    // A refused connection is still asked to hang up, and it then appears in the returned list.
    QTest::newRow("another user's pppd is told")
        << none << QStringList{"ppp2"} << QStringList{"ppp0", "ppp1", "ppp2"} << QStringList{"ppp2"};
    // ppp0 is both left alone and refused. It is not asked and not returned. ppp1 is refused but
    // was asked, so it is returned.
    QTest::newRow("left alone is never told")
        << QStringList{"ppp0"} << QStringList{"ppp0", "ppp1"} << QStringList{"ppp1", "ppp2"}
        << QStringList{"ppp1"};
}

void TestHangUpAll::leavesManagedLinksAndTellsRefusals()
{
    QFETCH(QStringList, leave);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, hungUp);
    QFETCH(QStringList, told);

    FakeDialUp dialUp;
    dialUp.active = {{1, QStringLiteral("ppp0")}, {2, QStringLiteral("ppp1")},
                     {3, QStringLiteral("ppp2")}};
    dialUp.refused = refused;

    // The return value lists the names that were asked to hang up but are still up.
    QCOMPARE(HangUpAll(dialUp, leave), told);
    QStringList asked;
    for (const DialUp::Connection &c : std::as_const(dialUp.hungUp))
        asked.append(c.name);
    QCOMPARE(asked, hungUp);
}

QTEST_GUILESS_MAIN(TestHangUpAll)
#include "TestHangUpAll.moc"
