// Keyboard maps written as tables: the places of a few keys, with what the US,
// Russian and US Dvorak layouts put on them, and the X key codes of the evdev
// keymap that Xorg, Xwayland and Xvfb use. A map with several layouts has one
// group a layout, in the order the row names them.
#include "platform/KeyboardMap.h"

#include <QtTest>

#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace {

struct Place
{
    const char *name;
    quint32 keycode;
    quint32 us;
    quint32 ru;
    quint32 dvorak;
};

// Modifiers are defined once, for the first group, as XKB maps give them.
constexpr std::array kPlaces{
    Place{"LCTL", 37, XK_Control_L, 0, 0},
    Place{"LFSH", 50, XK_Shift_L, 0, 0},
    Place{"AD04", 27, XK_r, XK_Cyrillic_ka, XK_p},
    Place{"AD09", 32, XK_o, XK_Cyrillic_shcha, XK_r},
    Place{"AC02", 39, XK_s, XK_Cyrillic_yeru, XK_o},
    Place{"AC03", 40, XK_d, XK_Cyrillic_ve, XK_e},
    Place{"AC06", 43, XK_h, XK_Cyrillic_er, XK_d},
    Place{"AC07", 44, XK_j, XK_Cyrillic_o, XK_h},
    Place{"AB05", 56, XK_b, XK_Cyrillic_i, XK_x},
};

quint32 symbolOf(const Place &place, const QString &layout)
{
    if (layout == u"ru")
        return place.ru;
    if (layout == u"dvorak")
        return place.dvorak;
    return place.us;
}

KeyboardMap mapOf(const QStringList &layouts)
{
    KeyboardMap map;
    for (const Place &place : kPlaces) {
        KeyboardMap::Key key{place.keycode, place.name, {}};
        for (const QString &layout : layouts) {
            if (symbolOf(place, layout) == 0)
                break;
            key.groups << symbolOf(place, layout);
        }
        if (key.groups.isEmpty())
            key.groups << place.us;
        map.keys << key;
    }
    return map;
}

struct Named
{
    const char *name;
    quint32 keysym;
};

constexpr std::array kNames{
    Named{"o", XK_o},           Named{"d", XK_d},
    Named{"h", XK_h},           Named{"r", XK_r},
    Named{"e", XK_e},           Named{"Control_L", XK_Control_L},
    Named{"Shift_L", XK_Shift_L}, Named{"Cyrillic_o", XK_Cyrillic_o},
};

QString nameOf(quint32 keysym)
{
    const auto it = std::find_if(kNames.begin(), kNames.end(),
                                 [keysym](const Named &n) { return n.keysym == keysym; });
    return it == kNames.end() ? QString::number(keysym, 16) : QLatin1String(it->name);
}

} // namespace

class TestKeyboardMap : public QObject
{
    Q_OBJECT

private slots:
    void lettersFollowTheLayout_data();
    void lettersFollowTheLayout();
    void otherKeys_data();
    void otherKeys();
};

// Which places give O, D and H: every key of the map is pressed, so a row
// fails as well when a second key gives a letter.
void TestKeyboardMap::lettersFollowTheLayout_data()
{
    QTest::addColumn<QStringList>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("places");

    const QString usPlaces = QStringLiteral("o:AD09 d:AC03 h:AC06");
    const QString dvorakPlaces = QStringLiteral("o:AC02 d:AC06 h:AC07");
    QTest::newRow("us") << QStringList{"us"} << 0 << usPlaces;
    QTest::newRow("ru alone: the US places") << QStringList{"ru"} << 0 << usPlaces;
    QTest::newRow("us,ru with us active") << QStringList{"us", "ru"} << 0 << usPlaces;
    QTest::newRow("us,ru with ru active") << QStringList{"us", "ru"} << 1 << usPlaces;
    QTest::newRow("ru,us with ru active") << QStringList{"ru", "us"} << 0 << usPlaces;
    QTest::newRow("ru,us with us active") << QStringList{"ru", "us"} << 1 << usPlaces;
    QTest::newRow("dvorak") << QStringList{"dvorak"} << 0 << dvorakPlaces;
    QTest::newRow("us,dvorak with dvorak active") << QStringList{"us", "dvorak"} << 1
                                                   << dvorakPlaces;
    QTest::newRow("dvorak,ru with ru active") << QStringList{"dvorak", "ru"} << 1 << usPlaces;
    // A group number beyond the map's groups wraps round as X wraps it.
    QTest::newRow("ru,us with group 3") << QStringList{"ru", "us"} << 3 << usPlaces;
}

void TestKeyboardMap::lettersFollowTheLayout()
{
    QFETCH(QStringList, layouts);
    QFETCH(int, group);
    QFETCH(QString, places);

    const KeyboardMap map = mapOf(layouts);
    QStringList found;
    for (const quint32 letter : {XK_o, XK_d, XK_h}) {
        for (const Place &place : kPlaces) {
            if (hotKeySymbol(map, place.keycode, group) == letter)
                found << nameOf(letter) + u':' + QLatin1String(place.name);
        }
    }
    QCOMPARE(found.join(u' '), places);
}

void TestKeyboardMap::otherKeys_data()
{
    QTest::addColumn<QStringList>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<quint32>("keycode");
    QTest::addColumn<QString>("symbol");

    QTest::newRow("ctrl in the group it is defined in") << QStringList{"ru", "us"} << 0 << 37u
                                                         << "Control_L";
    QTest::newRow("ctrl in a later group") << QStringList{"ru", "us"} << 1 << 37u << "Control_L";
    QTest::newRow("shift in a later group") << QStringList{"us", "ru"} << 1 << 50u << "Shift_L";
    QTest::newRow("the Russian O is not the letter O") << QStringList{"ru"} << 0 << 44u
                                                        << "Cyrillic_o";
    QTest::newRow("dvorak R on the US place of O") << QStringList{"dvorak"} << 0 << 32u << "r";
    QTest::newRow("dvorak E on the US place of D") << QStringList{"us", "dvorak"} << 1 << 40u
                                                    << "e";
    QTest::newRow("a key the map does not know") << QStringList{"us"} << 0 << 200u << "0";
}

void TestKeyboardMap::otherKeys()
{
    QFETCH(QStringList, layouts);
    QFETCH(int, group);
    QFETCH(quint32, keycode);
    QFETCH(QString, symbol);

    QCOMPARE(nameOf(hotKeySymbol(mapOf(layouts), keycode, group)), symbol);
}

QTEST_GUILESS_MAIN(TestKeyboardMap)
#include "TestKeyboardMap.moc"
