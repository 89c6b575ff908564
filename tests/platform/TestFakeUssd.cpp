// The fake that the windows' tests answer USSD with keeps the real one's
// promise: one request at a time, one answer for each, none unasked.
#include "../support/FakeUssd.h"

#include <QSignalSpy>
#include <QtTest>

using Outcome = UssdAnswer::Outcome;

class TestFakeUssd : public QObject
{
    Q_OBJECT

private slots:
    void oneRequestAtATime();
};

void TestFakeUssd::oneRequestAtATime()
{
    FakeUssd ussd;
    QSignalSpy answered(&ussd, &Ussd::answered);
    const QString modem = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");

    // An answer given while nothing is asked is dropped, with no answered signal.
    ussd.answer(Outcome::Replied, QStringLiteral("unasked"));
    QCOMPARE(answered.size(), 0);

    ussd.setTimeout(5000);
    // The timeout set before a request is stored with it, as the third field of the recorded
    // request.
    QVERIFY(ussd.request(modem, QStringLiteral("*100#")));
    QVERIFY(ussd.busy());
    // While busy, a second request is refused and not recorded, so requests keeps only the first.
    QVERIFY(!ussd.request(modem, QStringLiteral("*102#")));
    QCOMPARE(ussd.requests, (QList<FakeUssd::Request>{{modem, QStringLiteral("*100#"), 5000}}));
    QCOMPARE(answered.size(), 0);

    // Answering ends the request and emits one UssdAnswer that carries the pending request's code.
    ussd.answer(Outcome::Replied, QStringLiteral("Balance 5 r."));
    QVERIFY(!ussd.busy());
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first().first().value<UssdAnswer>(),
             (UssdAnswer{QStringLiteral("*100#"), Outcome::Replied, QStringLiteral("Balance 5 r."),
                         QString()}));
    // A second answer to a request already answered emits nothing.
    ussd.answer(Outcome::TimedOut);
    QCOMPARE(answered.size(), 1);

    QVERIFY(ussd.request(modem, QStringLiteral("*102#")));
    const UssdAnswer menu{QStringLiteral("*102#"), Outcome::Menu, QStringLiteral("1 Tarif"),
                          QString()};
    // A whole UssdAnswer can be given, and it comes out unchanged.
    ussd.answer(menu);
    QCOMPARE(answered.size(), 2);
    QCOMPARE(answered.last().first().value<UssdAnswer>(), menu);
    QCOMPARE(ussd.requests.size(), 2);
}

QTEST_GUILESS_MAIN(TestFakeUssd)
#include "TestFakeUssd.moc"
