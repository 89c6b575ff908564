// What counts as the paid link and what Disconnect ends, by table: Link,
// Metered and Connection against the network manager's activated connections.
#include "meter/CountedLinks.h"

#include <QtTest>

namespace {

using Active = NetworkLinks::Active;

// A modem, a phone over Bluetooth, the home Wi-Fi and Ethernet, a hotel
// Wi-Fi the user marked metered, and a VPN over it.
const QList<Active> kActivated{
    {QStringLiteral("Mobile"), QStringLiteral("11111111-aaaa"), QStringLiteral("gsm"),
     QStringLiteral("wwan0"), true, QStringLiteral("/ac/1")},
    {QStringLiteral("Phone"), QStringLiteral("22222222-bbbb"), QStringLiteral("bluetooth"),
     QStringLiteral("bnep0"), true, QStringLiteral("/ac/2")},
    {QStringLiteral("Home"), QStringLiteral("33333333-cccc"), QStringLiteral("802-11-wireless"),
     QStringLiteral("wlan0"), false, QStringLiteral("/ac/3")},
    {QStringLiteral("Wired"), QStringLiteral("44444444-dddd"), QStringLiteral("802-3-ethernet"),
     QStringLiteral("eth0"), false, QStringLiteral("/ac/4")},
    {QStringLiteral("Hotel"), QStringLiteral("55555555-eeee"), QStringLiteral("802-11-wireless"),
     QStringLiteral("wlan1"), true, QStringLiteral("/ac/5")},
    {QStringLiteral("Office VPN"), QStringLiteral("66666666-ffff"), QStringLiteral("vpn"),
     QStringLiteral("tun0"), false, QStringLiteral("/ac/6")},
};

// Reduces activated connections to their second field, in list order, so whole lists can be
// compared as strings.
QStringList ids(const QList<Active> &connections)
{
    QStringList out;
    for (const Active &c : connections)
        out << c.id;
    return out;
}

// Builds settings holding only the three keys the tests vary.
StoredSettings chosen(const QString &link, bool metered, const QStringList &connections)
{
    StoredSettings s;
    s.link = link;
    s.metered = metered;
    s.connections = connections;
    return s;
}

} // namespace

// Checks the static helpers of CountedLinks against the fixed kActivated list and small profile
// lists.
class TestCountedLinks : public QObject
{
    Q_OBJECT

private slots:
    void countedAndEnded_data();
    void countedAndEnded();
    void managedInterfaces();
    void choices_data();
    void choices();
    void typeNames_data();
    void typeNames();
};

// Each row gives the settings together with the expected anyDefaultRoute, the ids counted and the
// ids toHangUp, all in kActivated order.
void TestCountedLinks::countedAndEnded_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("metered");
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<bool>("anyRoute");
    QTest::addColumn<QStringList>("counted");
    QTest::addColumn<QStringList>("ended");

    const QStringList none;
    // With nothing chosen, every route counts and the counted list is empty. The hang-up list
    // holds gsm, bluetooth and the metered Hotel, but not Home, Wired or the VPN.
    QTest::newRow("nothing chosen: the dial-up kinds and the metered, never home")
        << QString() << false << none << true << none
        << QStringList{"Mobile", "Phone", "Hotel"};
    // Mobile, Phone and Hotel are exactly the three entries in kActivated whose flag is true.
    QTest::newRow("metered") << QString() << true << none << false
                             << QStringList{"Mobile", "Phone", "Hotel"}
                             << QStringList{"Mobile", "Phone", "Hotel"};
    // "11111111-AAAA" matches the UUID "11111111-aaaa" regardless of case. The results follow
    // kActivated order, Mobile first, not the order in the settings.
    QTest::newRow("by name and by UUID, in any case")
        << QString() << false << QStringList{"Hotel", "11111111-AAAA"} << false
        << QStringList{"Mobile", "Hotel"} << QStringList{"Mobile", "Hotel"};
    // Lower-case "hotel" does not match the name "Hotel", so name matching is case-sensitive,
    // while UUID matching is not.
    QTest::newRow("a name is not a UUID's case") << QString() << false << QStringList{"hotel"}
                                                 << false << none << none;
    // An eth0 link counts nothing here, but Disconnect still ends Wired, the profile on eth0.
    QTest::newRow("the interface of a free network: that one only")
        << QStringLiteral("eth0") << false << none << false << none << QStringList{"Wired"};
    // No activated connection holds ppp0, so both lists are empty.
    QTest::newRow("an interface no manager holds") << QStringLiteral("ppp0") << false << none
                                                   << false << none << none;
    // With a link and connections both set, only Phone is counted, but the hang-up list also takes
    // Office VPN through its interface, tun0.
    QTest::newRow("several keys: any of them")
        << QStringLiteral("tun0") << false << QStringList{"Phone"} << false
        << QStringList{"Phone"} << QStringList{"Phone", "Office VPN"};
}

void TestCountedLinks::countedAndEnded()
{
    QFETCH(QString, link);
    QFETCH(bool, metered);
    QFETCH(QStringList, connections);
    QFETCH(bool, anyRoute);
    QFETCH(QStringList, counted);
    QFETCH(QStringList, ended);

    const StoredSettings s = chosen(link, metered, connections);
    QCOMPARE(CountedLinks::anyDefaultRoute(s), anyRoute);
    QCOMPARE(ids(CountedLinks::counted(s, kActivated)), counted);
    QCOMPARE(ids(CountedLinks::toHangUp(s, kActivated)), ended);
}

// Expects each interface of kActivated, in the same order.
void TestCountedLinks::managedInterfaces()
{
    QCOMPARE(CountedLinks::managedInterfaces(kActivated),
             (QStringList{"wwan0", "bnep0", "wlan0", "eth0", "wlan1", "tun0"}));
}

// current is the index of the entry that matches the settings. 0 is any route, 1 is metered, 2 to
// 5 are the four profiles, and 6 and 7 are eth0 and wwan0. Only a combination no single entry can
// hold adds a ninth entry.
void TestCountedLinks::choices_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("metered");
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("last"); // the last entry's text

    const QStringList none;
    QTest::newRow("nothing chosen") << QString() << false << none << 0 << "Interface wwan0";
    QTest::newRow("metered") << QString() << true << none << 1 << "Interface wwan0";
    QTest::newRow("a profile by its name") << QString() << false << QStringList{"Mobile"} << 2
                                           << "Interface wwan0";
    QTest::newRow("the same profile by its UUID") << QString() << false
                                                  << QStringList{"11111111-AAAA"} << 2
                                                  << "Interface wwan0";
    QTest::newRow("an interface") << QStringLiteral("wwan0") << false << none << 7
                                  << "Interface wwan0";
    // Both link and metered are set, which no single entry holds, so current points to the extra
    // last entry at index 8.
    QTest::newRow("keys set by hand together") << QStringLiteral("eth0") << true << none << 8
                                               << "As set in kalvine.ini";
}

// What the user chooses from, and which entry shows what the settings hold.
// A name the file could not keep as it is, or one two profiles share, is
// stored by its UUID.
void TestCountedLinks::choices()
{
    QFETCH(QString, link);
    QFETCH(bool, metered);
    QFETCH(QStringList, connections);
    QFETCH(int, current);
    QFETCH(QString, last);

    // "Hotel, 2nd floor" contains a comma, and two profiles share the name "Home". These are the
    // cases checked below for storage by UUID.
    const QList<NetworkLinks::Profile> profiles{
        {QStringLiteral("Mobile"), QStringLiteral("11111111-aaaa"), QStringLiteral("gsm")},
        {QStringLiteral("Hotel, 2nd floor"), QStringLiteral("22222222-bbbb"),
         QStringLiteral("802-11-wireless")},
        {QStringLiteral("Home"), QStringLiteral("33333333-cccc"), QStringLiteral("802-3-ethernet")},
        {QStringLiteral("Home"), QStringLiteral("44444444-dddd"), QStringLiteral("802-11-wireless")},
    };
    const CountedLinks::Choices c = CountedLinks::choices(
        profiles, {QStringLiteral("eth0"), QStringLiteral("wwan0")},
        chosen(link, metered, connections), false);

    QStringList texts;
    for (const CountedLinks::Choice &choice : c.list)
        texts << choice.text;
    QCOMPARE(texts.mid(0, 8), (QStringList{"Any connection with a default route",
                                           "Metered connections", "Mobile (mobile broadband)",
                                           "Hotel, 2nd floor (Wi-Fi)", "Home (Ethernet)",
                                           "Home (Wi-Fi)", "Interface eth0", "Interface wwan0"}));
    QCOMPARE(texts.last(), last);
    QCOMPARE(c.current, current);
    // Entry 3 is the comma name and entry 4 is the first "Home". Both carry their UUID.
    QCOMPARE(c.list.at(3).connections, QStringList{"22222222-bbbb"});
    QCOMPARE(c.list.at(4).connections, QStringList{"33333333-cccc"});
    // The entry at current gives back the settings unchanged, including the UUID typed as
    // "11111111-AAAA".
    const CountedLinks::Choice &shown = c.list.at(c.current);
    QCOMPARE(shown.link, link);
    QCOMPARE(shown.metered, metered);
    QCOMPARE(shown.connections, connections);
}

void TestCountedLinks::typeNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    // Each row lists the kind's text for the Russian flag and for the English flag.
    QTest::newRow("modem") << "gsm" << "мобильный интернет" << "mobile broadband";
    QTest::newRow("Wi-Fi") << "802-11-wireless" << "Wi-Fi" << "Wi-Fi";
    QTest::newRow("unknown kinds keep their type") << "infiniband" << "infiniband" << "infiniband";
}

void TestCountedLinks::typeNames()
{
    QFETCH(QString, type);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    // A true second argument selects the Russian text.
    QCOMPARE(CountedLinks::typeName(type, true), russian);
    QCOMPARE(CountedLinks::typeName(type, false), english);
}

QTEST_APPLESS_MAIN(TestCountedLinks)
#include "TestCountedLinks.moc"
