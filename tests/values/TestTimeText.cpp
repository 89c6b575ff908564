/*
 * Checks two ways of writing time as text. timeText turns a signed count of seconds into unpadded
 * hours, minutes and seconds, with hours not wrapped at a day. clockText writes a QTime as
 * zero-padded "HH:mm:ss" under a fixed English locale.
 */
#include "values/TimeText.h"

#include <QtTest>

class TestTimeText : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void clockText_data();
    void clockText();
};

void TestTimeText::timeText_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");

    // Each number follows a blank, or a minus when it is negative, and the parts are joined by "
    // :", so 3723 seconds gives " 1 : 2 : 3".
    QTest::newRow("nothing") << qint64(0) << QStringLiteral(" 0 : 0 : 0");
    QTest::newRow("five seconds") << qint64(5) << QStringLiteral(" 0 : 0 : 5");
    QTest::newRow("a minute less a second") << qint64(59) << QStringLiteral(" 0 : 0 : 59");
    QTest::newRow("a minute") << qint64(60) << QStringLiteral(" 0 : 1 : 0");
    QTest::newRow("an hour less a second") << qint64(3599) << QStringLiteral(" 0 : 59 : 59");
    QTest::newRow("an hour") << qint64(3600) << QStringLiteral(" 1 : 0 : 0");
    QTest::newRow("1 h 2 min 3 s") << qint64(3723) << QStringLiteral(" 1 : 2 : 3");
    // Hours keep counting past a day: 86400 seconds gives 24 and 360000 gives 100.
    QTest::newRow("a day") << qint64(86400) << QStringLiteral(" 24 : 0 : 0");
    QTest::newRow("a hundred hours") << qint64(360000) << QStringLiteral(" 100 : 0 : 0");
    // Each part carries the sign on its own: -5 gives " 0 : 0 :-5" and -3661 gives "-1 :-1 :-1".
    QTest::newRow("minus five seconds") << qint64(-5) << QStringLiteral(" 0 : 0 :-5");
    QTest::newRow("minus 1 h 1 min 1 s") << qint64(-3661) << QStringLiteral("-1 :-1 :-1");
}

void TestTimeText::timeText()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QCOMPARE(TimeText::timeText(elapsed), text);
}

void TestTimeText::clockText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("00:00:00");
    QTest::newRow("morning") << QTime(9, 5, 3) << QStringLiteral("09:05:03");
    QTest::newRow("last second") << QTime(23, 59, 59) << QStringLiteral("23:59:59");
}

void TestTimeText::clockText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // Setting the default locale first keeps the expected text independent of the machine's
    // locale; the setting stays in force for the later rows.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(TimeText::clockText(time), text);
}

// Creates a QCoreApplication before the tests run, unlike the other value tests.
QTEST_GUILESS_MAIN(TestTimeText)
#include "TestTimeText.moc"
