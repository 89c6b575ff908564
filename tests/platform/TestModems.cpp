// The plain rules over ModemManager's values: what its registration states
// mean for the user's money, a technology's short name, and which modem the
// counted link is.
#include "platform/Modems.h"

#include <QtTest>

using Registration = Modems::Registration;

namespace {

// Builds a modem as the lookup sees it: a ModemManager object path ending in the given number, and
// the identifier that the rows below use to find a modem again under a new path.
Modems::Modem modem(const QString &number, const QString &identifier)
{
    Modems::Modem m;
    m.path = QStringLiteral("/org/freedesktop/ModemManager1/Modem/") + number;
    m.deviceIdentifier = identifier;
    return m;
}

} // namespace

class TestModems : public QObject
{
    Q_OBJECT

private slots:
    void registration_data();
    void registration();
    void technologyName_data();
    void technologyName();
    void counted_data();
    void counted();
};

// Every raw state from 0 to 12 gets a row; only the home, roaming and searching families map to
// anything but None, and 12 stands for a value beyond the known ones, which must also fall to
// None.
void TestModems::registration_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<Registration>("expected");
    QTest::newRow("idle") << 0u << Registration::None;
    // The SMS-only and CSFB-not-preferred variants map to the plain states, so each of 1, 6 and 9
    // reads as Home and each of 5, 7 and 10 as Roaming.
    QTest::newRow("home") << 1u << Registration::Home;
    QTest::newRow("searching") << 2u << Registration::Searching;
    QTest::newRow("denied") << 3u << Registration::None;
    QTest::newRow("unknown") << 4u << Registration::None;
    QTest::newRow("roaming") << 5u << Registration::Roaming;
    QTest::newRow("home, SMS only") << 6u << Registration::Home;
    QTest::newRow("roaming, SMS only") << 7u << Registration::Roaming;
    QTest::newRow("emergency only") << 8u << Registration::None;
    QTest::newRow("home, CSFB not preferred") << 9u << Registration::Home;
    QTest::newRow("roaming, CSFB not preferred") << 10u << Registration::Roaming;
    QTest::newRow("attached for RLOS") << 11u << Registration::None;
    QTest::newRow("a state added later") << 12u << Registration::None;
}

// modems::registration is a free function of the raw value, so the table needs no modem and no
// bus.
void TestModems::registration()
{
    QFETCH(uint, state);
    QFETCH(Registration, expected);
    QCOMPARE(modems::registration(state), expected);
}

// The rows expect the highest known bit to name the technology when several are set: 0x2 | 0x8 is
// 0xA and gives GPRS, 0x4000 | 0x8000 gives 5G, while unknown bits are ignored, so 0x80000000 |
// 0x20 still gives UMTS and 0xFFFC0000 alone gives an empty string.
void TestModems::technologyName_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QString>("expected");
    // No bit set means no name: an empty string, not a placeholder.
    QTest::newRow("none") << 0u << QString();
    QTest::newRow("GSM") << 0x2u << QStringLiteral("GSM");
    QTest::newRow("GPRS over GSM") << (0x2u | 0x8u) << QStringLiteral("GPRS");
    QTest::newRow("EDGE") << 0x10u << QStringLiteral("EDGE");
    QTest::newRow("UMTS") << 0x20u << QStringLiteral("UMTS");
    QTest::newRow("HSPA+ over UMTS") << (0x20u | 0x200u) << QStringLiteral("HSPA+");
    QTest::newRow("HSDPA and HSUPA") << (0x40u | 0x80u) << QStringLiteral("HSUPA");
    QTest::newRow("LTE") << 0x4000u << QStringLiteral("LTE");
    QTest::newRow("LTE with UMTS") << (0x4000u | 0x20u) << QStringLiteral("LTE");
    QTest::newRow("5G beside LTE") << (0x4000u | 0x8000u) << QStringLiteral("5G");
    QTest::newRow("LTE-M") << 0x10000u << QStringLiteral("LTE-M");
    QTest::newRow("NB-IoT") << 0x20000u << QStringLiteral("NB-IoT");
    QTest::newRow("CDMA 1xRTT") << 0x400u << QStringLiteral("1xRTT");
    QTest::newRow("EV-DO rev. A") << 0x1000u << QStringLiteral("EV-DO");
    QTest::newRow("an unknown bit beside UMTS") << (0x80000000u | 0x20u) << QStringLiteral("UMTS");
    QTest::newRow("only unknown bits") << 0xFFFC0000u << QString();
}

void TestModems::technologyName()
{
    QFETCH(uint, mask);
    QFETCH(QString, expected);
    QCOMPARE(modems::technologyName(mask), expected);
}

// The rows fix the lookup order: a udi naming a present path wins; failing that, an identifier
// matching a present modem wins even under a new path; with nothing named a lone modem is taken
// and two are ambiguous; a name that matches nothing yields none.
void TestModems::counted_data()
{
    QTest::addColumn<QList<Modems::Modem>>("all");
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("expected"); // the path, empty for none

    const Modems::Modem a = modem(QStringLiteral("0"), QStringLiteral("aaaa"));
    const Modems::Modem b = modem(QStringLiteral("1"), QStringLiteral("bbbb"));
    const Modems::Modem bBack = modem(QStringLiteral("4"), QStringLiteral("bbbb"));
    // bBack shares b's identifier under path 4, standing for b come back under a new path.
    const QString path0 = a.path, path1 = b.path, path4 = bBack.path;

    QTest::newRow("no modem") << QList<Modems::Modem>{} << QString() << QString() << QString();
    QTest::newRow("the only modem, nothing named")
        << QList<Modems::Modem>{a} << QString() << QString() << path0;
    QTest::newRow("two modems, nothing named")
        << QList<Modems::Modem>{a, b} << QString() << QString() << QString();
    QTest::newRow("named by path") << QList<Modems::Modem>{a, b} << path1 << QString() << path1;
    QTest::newRow("path wins over another's identifier")
        << QList<Modems::Modem>{a, b} << path1 << QStringLiteral("aaaa") << path1;
    QTest::newRow("came back under a new path: by identifier")
        << QList<Modems::Modem>{a, bBack} << path1 << QStringLiteral("bbbb") << path4;
    QTest::newRow("only an identifier (the user's choice)")
        << QList<Modems::Modem>{a, b} << QString() << QStringLiteral("bbbb") << path1;
    // a alone is present and would be taken if nothing were named, yet naming a missing modem must
    // not fall back to it.
    QTest::newRow("named modem gone, another there")
        << QList<Modems::Modem>{a} << path1 << QStringLiteral("bbbb") << QString();
    QTest::newRow("named by a path alone that is not there")
        << QList<Modems::Modem>{a} << path1 << QString() << QString();
}

void TestModems::counted()
{
    QFETCH(QList<Modems::Modem>, all);
    QFETCH(QString, udi);
    QFETCH(QString, identifier);
    QFETCH(QString, expected);
    const std::optional<Modems::Modem> found = modems::counted(all, udi, identifier);
    // An empty optional compares as an empty path, the same encoding the expected column uses for
    // none.
    QCOMPARE(found ? found->path : QString(), expected);
}

// The functions under test need no event loop, so no application object is made.
QTEST_APPLESS_MAIN(TestModems)
#include "TestModems.moc"
