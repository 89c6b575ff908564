// The router's client against a small gateway the test serves on loopback:
// each WAN's counters paired with its own connection, counts read to all 64
// bits, and every answer a hostile or broken router may give refused without
// a count and without holding the event loop.
#include "../support/FakeIgd.h"
#include "../support/RouterReading.h"
#include "platform/UpnpRouter.h"
#include "values/RouterCounterDelta.h"

#include <QSignalSpy>
#include <QtTest>

// Registering these types lets them serve as QTest data columns and be fetched with QFETCH in the
// rows below.
Q_DECLARE_METATYPE(Router::Problem)
Q_DECLARE_METATYPE(FakeIgd::Reply)
Q_DECLARE_METATYPE(RouterCounterDelta::Step)

namespace {

using Problem = Router::Problem;

// Each request here may wait at most a second, so the silent router's row ends within that second;
// every other limit keeps the defaults of UpnpRouter::Limits.
UpnpRouter::Limits quick()
{
    UpnpRouter::Limits limits;
    limits.requestMs = 1000;
    return limits;
}

} // namespace

// Each test builds its own FakeIgd on loopback and a fresh UpnpRouter, points the router at the
// fake's URL and UDN with use(), and takes readings through RouterReading::of. Its result carries
// the reading, the descriptions the router gave with it, and the longest pause of the event loop
// meanwhile. The fake's fields, replies and description can be changed before a reading or between
// two. Its requests list, keyed like "GET /rootDesc.xml" or "/ctl/CIF2#GetTotalBytesSent", shows
// what the router asked for.
class TestUpnpRouter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pairsEachWanWithItsOwnCounters_data();
    void pairsEachWanWithItsOwnCounters();
    void readsCountsToAll64Bits_data();
    void readsCountsToAll64Bits();
    void refusesHostileAnswers_data();
    void refusesHostileAnswers();
    void readsEveryWayHttpEndsAnAnswer_data();
    void readsEveryWayHttpEndsAnAnswer();
    void countsWithoutLinkPropertiesIfRefused();
    void tellsWrapsFromRestarts_data();
    void tellsWrapsFromRestarts();
    void startsOneReadingAtATime();
    void readsTheDescriptionAgainAfterAFailure();
    void onLan_data();
    void onLan();
};

// QSignalSpy can record only arguments whose types the meta-type system knows, and the router's
// signals carry these two.
void TestUpnpRouter::initTestCase()
{
    qRegisterMetaType<Router::Reading>();
    qRegisterMetaType<Router::Description>();
}

// Each WAN has counters of its own (2222/2221 against 1112/1111), so any mix of one WAN's counters
// with another's status fails a comparison. An empty choice leaves the pick to the router.
void TestUpnpRouter::pairsEachWanWithItsOwnCounters_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("wan");
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("sent");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<quint64>("downBitsPerSecond");

    // The default route's WAN is the second: a library that pairs by order
    // gives the last counters with the first connection's status.
    QTest::newRow("the default route's") << QString() << QString::fromLatin1(FakeIgd::kLteWan)
                                         << quint64(2222) << quint64(2221) << true << true
                                         << quint64(300'000'000);
    QTest::newRow("the one chosen") << QString::fromLatin1(FakeIgd::kDslWan)
                                    << QString::fromLatin1(FakeIgd::kDslWan) << quint64(1112)
                                    << quint64(1111) << false << false << quint64(16'000'000);
}

void TestUpnpRouter::pairsEachWanWithItsOwnCounters()
{
    QFETCH(QString, choice);
    QFETCH(QString, wan);
    QFETCH(quint64, received);
    QFETCH(quint64, sent);
    QFETCH(bool, connected);
    QFETCH(bool, linkUp);
    QFETCH(quint64, downBitsPerSecond);

    FakeIgd igd;
    UpnpRouter router(quick());
    // The second argument names the WAN to read; empty means the default route's.
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)}, choice);
    const RouterReading out = RouterReading::of(router);

    QCOMPARE(out.reading.problem, Problem::None);
    QCOMPARE(out.reading.wan, wan);
    QCOMPARE(out.reading.received, received);
    QCOMPARE(out.reading.sent, sent);
    QCOMPARE(out.reading.connected, connected);
    // linkUp is optional because a router may refuse the link properties; here both WANs answer,
    // so a value is expected.
    QCOMPARE(out.reading.linkUp, std::optional<bool>(linkUp));
    QCOMPARE(out.reading.downBitsPerSecond, downBitsPerSecond);

    // Each reading in these tests brings exactly one description. The list of WANs stays in the
    // description's order, whichever WAN was picked.
    QCOMPARE(out.described.size(), 1);
    const Router::Description &d = out.described.first();
    QCOMPARE(d.friendlyName, QStringLiteral("mock dual-WAN router"));
    QCOMPARE(d.modelName, QStringLiteral("mock"));
    QCOMPARE(d.udn, QString::fromLatin1(FakeIgd::kUdn));
    QCOMPARE(d.wan, wan);
    // The fourth member is true only for the LTE WAN, the one the first row shows to be the
    // default route's.
    const QList<Router::Wan> wans{
        {QString::fromLatin1(FakeIgd::kDslWan), QStringLiteral("WAN 1 (DSL)"),
         QStringLiteral("WANPPPConnection"), false},
        {QString::fromLatin1(FakeIgd::kLteWan), QStringLiteral("WAN 2 (LTE)"),
         QStringLiteral("WANIPConnection"), true}};
    QCOMPARE(d.wans, wans);
}

// The text goes verbatim into NewTotalBytesReceived. Only plain decimal digits are taken, with
// white space around them allowed, up to 2^64-1. A sign, a point, a hex prefix, an empty field or
// any value past 2^64-1 is refused.
void TestUpnpRouter::readsCountsToAll64Bits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<quint64>("received");

    QTest::newRow("past 32 bits") << "5016342040" << Problem::None << quint64(5'016'342'040);
    QTest::newRow("the top of 64 bits") << "18446744073709551615" << Problem::None << ~quint64(0);
    QTest::newRow("white space around") << "\n 42 \n" << Problem::None << quint64(42);
    QTest::newRow("one past 64 bits") << "18446744073709551616" << Problem::BadAnswer << quint64(0);
    QTest::newRow("25 digits") << "1234567890123456789012345" << Problem::BadAnswer << quint64(0);
    QTest::newRow("negative") << "-5" << Problem::BadAnswer << quint64(0);
    QTest::newRow("a plus sign") << "+5" << Problem::BadAnswer << quint64(0);
    QTest::newRow("a fraction") << "12.5" << Problem::BadAnswer << quint64(0);
    QTest::newRow("hexadecimal") << "0x10" << Problem::BadAnswer << quint64(0);
    QTest::newRow("empty") << "" << Problem::BadAnswer << quint64(0);
}

// Only the received count of the default WAN's service is spoiled. When the text is taken, its
// sent count keeps the fake's 2221.
void TestUpnpRouter::readsCountsToAll64Bits()
{
    QFETCH(QString, text);
    QFETCH(Problem, problem);
    QFETCH(quint64, received);

    FakeIgd igd;
    // fields maps "control path#action" to the name/value pairs the fake puts in that action's
    // answer.
    igd.fields[QStringLiteral("/ctl/CIF2#GetTotalBytesReceived")] = {{"NewTotalBytesReceived", text}};
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    const RouterReading out = RouterReading::of(router);

    QCOMPARE(out.reading.problem, problem);
    QCOMPARE(out.reading.received, received);
    // A refused reading brings no count at all, not even the good ones.
    QCOMPARE(out.reading.sent, problem == Problem::None ? quint64(2221) : quint64(0));
    // The detail must name the field that broke the reading.
    if (problem != Problem::None)
        QVERIFY2(out.reading.detail.contains(QLatin1String("NewTotalBytesReceived")),
                 qPrintable(out.reading.detail));
}

// key names the request whose reply is swapped: "GET path" for the description, "control
// path#action" for a SOAP call. An empty key swaps nothing, and only the description column
// changes. neverAsked, when set, is a request that must not show up in the fake's log, such as a
// redirect's target.
void TestUpnpRouter::refusesHostileAnswers_data()
{
    QTest::addColumn<QString>("key"); // the request whose reply the router spoils
    QTest::addColumn<FakeIgd::Reply>("reply");
    QTest::addColumn<QByteArray>("description"); // empty: the usual one
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("neverAsked");

    const QString desc = QStringLiteral("GET /rootDesc.xml");
    const QString sent = QStringLiteral("/ctl/CIF2#GetTotalBytesSent");
    const QByteArray none;
    // The last member of Reply set to true makes the fake stay silent. Rows with status 0 carry
    // the whole raw answer in the body, status line included.
    const auto reply = [](int status, const QByteArray &body, const QByteArray &headers = {}) {
        return FakeIgd::Reply{status, body, headers, false};
    };

    QTest::newRow("garbage description") << desc << reply(200, "<root><device><<<>>>&&&")
                                         << none << Problem::BadAnswer << "not XML" << QString();
    // 10 << 20 is 10,485,760 bytes of 'x' inside an XML comment after a valid description, so only
    // its size can refuse it.
    QTest::newRow("10 MB description")
        << desc
        << reply(200, FakeIgd::twoWanDescription() + "<!--" + QByteArray(10 << 20, 'x') + "-->")
        << none << Problem::BadAnswer << "more than" << QString();
    // Any DOCTYPE is refused, whatever its entities expand to.
    QTest::newRow("entities in a document type")
        << desc
        << reply(200, "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><root>&b;</root>")
        << none << Problem::BadAnswer << "document type" << QString();
    QTest::newRow("not a gateway")
        << desc
        << reply(200, FakeIgd::twoWanDescription().replace("InternetGatewayDevice", "MediaServer"))
        << none << Problem::BadAnswer << "not an Internet gateway" << QString();
    QTest::newRow("description moved by a redirect")
        << desc << reply(302, {}, "Location: /other.xml\r\n") << none << Problem::BadAnswer
        << "redirect" << QStringLiteral("GET /other.xml");
    // A different UDN at the same address gives NotThere, and no counter is asked for.
    QTest::newRow("another device at the address")
        << desc
        << reply(200, FakeIgd::twoWanDescription().replace(FakeIgd::kUdn, "uuid:another"))
        << none << Problem::NotThere << "another device" << sent;
    // The reply column goes unused here; the description alone is replaced. Its control URL points
    // at another loopback host, and in the next row at HTTPS.
    QTest::newRow("a control address on another host")
        << QString() << reply(200, {})
        << FakeIgd::twoWanDescription("http://127.0.0.2:1/ctl/L3F") << Problem::BadAnswer
        << "away from the router" << QStringLiteral("/ctl/L3F#GetDefaultConnectionService");
    QTest::newRow("a control address over HTTPS")
        << QString() << reply(200, {}) << FakeIgd::twoWanDescription("https://127.0.0.1:1/ctl/L3F")
        << Problem::BadAnswer << "away from the router" << sent;
    QTest::newRow("counter moved by a redirect")
        << sent << reply(307, {}, "Location: /ctl/CIF1\r\n") << none << Problem::BadAnswer
        << "redirect" << QStringLiteral("/ctl/CIF1#GetTotalBytesSent");
    QTest::newRow("SOAP fault") << sent << reply(500, FakeIgd::fault(401, "Invalid Action")) << none
                                << Problem::Fault << "UPnP error 401" << QString();
    // A fault with no error code is reported as UPnP error -1.
    QTest::newRow("a fault without its code")
        << sent << reply(500, "<Envelope><Body><Fault/></Body></Envelope>") << none
        << Problem::Fault << "UPnP error -1" << QString();
    QTest::newRow("garbage SOAP") << sent << reply(200, "\x01\x02 not xml") << none
                                  << Problem::BadAnswer << "GetTotalBytesSent" << QString();
    // A well-formed answer whose response element belongs to another action is still refused, and
    // the detail names the element that was expected.
    QTest::newRow("an answer to another action")
        << sent << reply(200, FakeIgd::answer(FakeIgd::kCif, "GetTotalBytesReceived",
                                              {{"NewTotalBytesReceived", "5"}}))
        << none << Problem::BadAnswer << "GetTotalBytesSentResponse" << QString();
    QTest::newRow("HTTP error") << sent << reply(404, {}) << none << Problem::BadAnswer << "HTTP 404"
                                << QString();
    // 100,000 bytes of body is over the limit on a SOAP answer.
    QTest::newRow("an answer too big")
        << sent << reply(200, QByteArray(100'000, ' ')) << none << Problem::BadAnswer << "more than"
        << QString();
    // 2,000 header lines of about a kilobyte each, roughly 2 MB of headers.
    QTest::newRow("endless headers")
        << sent << reply(200, {}, QByteArray("X-Pad: " + QByteArray(1000, 'p') + "\r\n").repeated(2000))
        << none << Problem::BadAnswer << "more than" << QString();
    QTest::newRow("not HTTP") << sent << reply(0, "SSH-2.0-OpenSSH\r\n\r\n") << none
                              << Problem::BadAnswer << "not an HTTP answer" << QString();
    // "zz" is not a hexadecimal chunk size.
    QTest::newRow("broken chunks")
        << sent << reply(0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n")
        << none << Problem::BadAnswer << "chunked" << QString();
    // Content-Length promises 500 bytes and far fewer arrive. This counts as Unreachable rather
    // than BadAnswer.
    QTest::newRow("cut short")
        << sent << reply(0, "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<s:Envelope>")
        << none << Problem::Unreachable << "cut short" << QString();
    // With quick()'s one-second limit, a router that never answers gives Unreachable.
    QTest::newRow("a silent router") << sent << FakeIgd::Reply{200, {}, {}, true} << none
                                     << Problem::Unreachable << "no answer within" << QString();
}

// Whatever the spoiled reply, a refused reading carries no counts and a false connected flag.
void TestUpnpRouter::refusesHostileAnswers()
{
    QFETCH(QString, key);
    QFETCH(FakeIgd::Reply, reply);
    QFETCH(QByteArray, description);
    QFETCH(Problem, problem);
    QFETCH(QString, detail);
    QFETCH(QString, neverAsked);

    FakeIgd igd;
    if (!key.isEmpty())
        igd.replies.insert(key, reply);
    if (!description.isEmpty())
        igd.description = description;
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    const RouterReading out = RouterReading::of(router);

    QCOMPARE(out.reading.problem, problem);
    QVERIFY2(out.reading.detail.contains(detail), qPrintable(out.reading.detail));
    QCOMPARE(out.reading.received, quint64(0));
    QCOMPARE(out.reading.sent, quint64(0));
    QCOMPARE(out.reading.connected, false);
    if (!neverAsked.isEmpty())
        QVERIFY2(!igd.requests.contains(neverAsked), qPrintable(igd.requests.join(u' ')));
    // Even the silent router never held the event loop for its second.
    QVERIFY2(out.longestPauseMs < 500, qPrintable(QString::number(out.longestPauseMs)));
}

// A %1 in the head is replaced by the body's length. The last row has no framing header, so the
// answer ends when the connection closes.
void TestUpnpRouter::readsEveryWayHttpEndsAnAnswer_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("chunked");

    QTest::newRow("a length") << QByteArray("Content-Length: %1\r\n") << false;
    QTest::newRow("chunks") << QByteArray("Transfer-Encoding: chunked\r\n") << true;
    QTest::newRow("the connection's end") << QByteArray() << false;
}

void TestUpnpRouter::readsEveryWayHttpEndsAnAnswer()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, chunked);

    const QByteArray body = FakeIgd::answer(FakeIgd::kCif, QStringLiteral("GetTotalBytesSent"),
                                            {{"NewTotalBytesSent", "5016342040"}});
    QByteArray payload = body;
    // The body is cut into two chunks with hexadecimal sizes, the first carrying a chunk extension
    // the reader must skip. For a 301-byte body, the chunks are 0x96 (150) and 0x97 (151) bytes,
    // followed by the zero-size chunk that ends the answer.
    if (chunked) {
        const qsizetype half = body.size() / 2;
        payload = QByteArray::number(half, 16) + ";ext=1\r\n" + body.left(half) + "\r\n"
                  + QByteArray::number(body.size() - half, 16) + "\r\n" + body.mid(half)
                  + "\r\n0\r\n\r\n";
    }
    FakeIgd igd;
    // Status 0 sends the bytes as they are, so the fake adds no headers of its own to the framing
    // under test.
    igd.replies.insert(QStringLiteral("/ctl/CIF2#GetTotalBytesSent"),
                       {0, "HTTP/1.1 200 OK\r\n" + QByteArray(head).replace("%1", QByteArray::number(body.size()))
                               + "\r\n" + payload, {}, false});
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    const RouterReading out = RouterReading::of(router);
    QCOMPARE(out.reading.problem, Problem::None);
    QCOMPARE(out.reading.sent, quint64(5'016'342'040));
}

// Without GetCommonLinkProperties the counts still arrive. linkUp stays empty and the speed reads
// zero.
void TestUpnpRouter::countsWithoutLinkPropertiesIfRefused()
{
    FakeIgd igd;
    igd.fields.remove(QStringLiteral("/ctl/CIF2#GetCommonLinkProperties"));
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    const RouterReading out = RouterReading::of(router);

    QCOMPARE(out.reading.problem, Problem::None);
    QCOMPARE(out.reading.received, quint64(2222));
    QCOMPARE(out.reading.linkUp, std::nullopt);
    QCOMPARE(out.reading.downBitsPerSecond, quint64(0));
}

// 2^32 is 4294967296. From 4294967000 to 1000 over a wrap is 296 + 1000 = 1296 bytes, a Wrap. From
// 4294967000 to 900,000,000, a wrap would mean about 900 MB in one second, far past 37.5 MB. So it
// is a Restart, and the step is the new count itself. 5016342040 is already past 32 bits, so a
// drop to 1000 can only be a Restart.
void TestUpnpRouter::tellsWrapsFromRestarts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<RouterCounterDelta::Step>("step");

    using RouterCounterDelta::Kind;
    // The fake's link goes 300 Mbit/s down: 37.5 MB a second.
    QTest::newRow("32-bit counter crosses 2^32") << "4294967000" << "1000" << qint64(1000)
                                                 << RouterCounterDelta::Step{1296, Kind::Wrap};
    QTest::newRow("reset near 2^32") << "4294967000" << "900000000" << qint64(1000)
                                     << RouterCounterDelta::Step{900'000'000, Kind::Restart};
    QTest::newRow("64-bit counter restarts") << "5016342040" << "1000" << qint64(1000)
                                             << RouterCounterDelta::Step{1000, Kind::Restart};
}

// The same router reads twice, with the received field changed between readings. The description
// is not read again while all goes well.
void TestUpnpRouter::tellsWrapsFromRestarts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(qint64, elapsedMs);
    QFETCH(RouterCounterDelta::Step, step);

    FakeIgd igd;
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    const QString key = QStringLiteral("/ctl/CIF2#GetTotalBytesReceived");
    igd.fields[key] = {{"NewTotalBytesReceived", first}};
    const Router::Reading before = RouterReading::of(router).reading;
    igd.fields[key] = {{"NewTotalBytesReceived", second}};
    const Router::Reading after = RouterReading::of(router).reading;
    QCOMPARE(before.problem, Problem::None);
    QCOMPARE(after.problem, Problem::None);

    // The counter is treated as 32-bit only when the first count is below
    // RouterCounterDelta::kTop32.
    const bool counter32 = before.received < RouterCounterDelta::kTop32;
    QCOMPARE(RouterCounterDelta::between(before.received, after.received, counter32, elapsedMs,
                                         after.downBitsPerSecond),
             step);
}

// read() returns true when it starts a reading and false while one is still running. The refused
// call must add no second readingReady, and the 50 ms wait gives a stray signal time to arrive.
void TestUpnpRouter::startsOneReadingAtATime()
{
    FakeIgd igd;
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    QSignalSpy ready(&router, &Router::readingReady);
    QVERIFY(router.read());
    QVERIFY(!router.read());
    QVERIFY(ready.wait());
    QTest::qWait(50);
    QCOMPARE(ready.size(), 1);
    // Two readings, one description: it is not fetched again while all goes well.
    QVERIFY(router.read());
    QVERIFY(ready.wait());
    QCOMPARE(igd.requests.count(QStringLiteral("GET /rootDesc.xml")), 1);
}

// After a Fault, the next reading fetches the description again: two GETs in all, and the good
// reading after the fault brings a description with it.
void TestUpnpRouter::readsTheDescriptionAgainAfterAFailure()
{
    FakeIgd igd;
    UpnpRouter router(quick());
    router.use({igd.url(), QString::fromLatin1(FakeIgd::kUdn)});
    QCOMPARE(RouterReading::of(router).reading.problem, Problem::None);
    const QString sent = QStringLiteral("/ctl/CIF2#GetTotalBytesSent");
    igd.replies.insert(sent, {500, FakeIgd::fault(501, "Action Failed"), {}, false});
    QCOMPARE(RouterReading::of(router).reading.problem, Problem::Fault);
    igd.replies.remove(sent);
    const RouterReading out = RouterReading::of(router);
    QCOMPARE(out.reading.problem, Problem::None);
    QCOMPARE(out.reading.sent, quint64(2221));
    QCOMPARE(out.described.size(), 1);
    QCOMPARE(igd.requests.count(QStringLiteral("GET /rootDesc.xml")), 2);
}

// Only literal addresses count. A host name, even localhost, and an empty string do not.
void TestUpnpRouter::onLan_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("lan");

    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("loopback, IPv6") << "::1" << true;
    QTest::newRow("a name") << "localhost" << false;
    QTest::newRow("empty") << "" << false;
    // A documentation address no interface of a test machine is on.
    QTest::newRow("far away") << "203.0.113.77" << false;
}

// onLan is static and needs no router or fake.
void TestUpnpRouter::onLan()
{
    QFETCH(QString, host);
    QFETCH(bool, lan);
    QCOMPARE(UpnpRouter::onLan(host), lan);
}

QTEST_GUILESS_MAIN(TestUpnpRouter)
#include "TestUpnpRouter.moc"
