// Key sequences are written as they happen: "+Shift_L" goes down, "-Shift_L"
// comes up, and a key-down that completes combinations carries them after an
// equals sign: "+o=O", "+Shift_L=OD". The test feeds the keys and writes the
// same notation back from what the state answered.
#include "platform/HotKeyState.h"

#include <QtTest>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Pairs a key name as written in sequences with its X keysym.
struct NamedKey
{
    const char *name;
    quint32 keysym;
};

// These are the only names replay accepts; any other name makes it return "unknown:<name>", which
// never equals the row's sequence.
constexpr std::array kKeys{
    NamedKey{"Control_L", XK_Control_L},
    NamedKey{"Control_R", XK_Control_R},
    NamedKey{"Shift_L", XK_Shift_L},
    NamedKey{"Shift_R", XK_Shift_R},
    NamedKey{"Alt_L", XK_Alt_L},
    NamedKey{"Alt_R", XK_Alt_R},
    NamedKey{"ISO_Level3_Shift", XK_ISO_Level3_Shift},
    NamedKey{"Meta_L", XK_Meta_L},
    NamedKey{"Super_L", XK_Super_L},
    NamedKey{"Super_R", XK_Super_R},
    NamedKey{"Hyper_L", XK_Hyper_L},
    NamedKey{"Caps_Lock", XK_Caps_Lock},
    NamedKey{"o", XK_o},
    NamedKey{"d", XK_d},
    NamedKey{"h", XK_h},
    NamedKey{"O", XK_O},
    NamedKey{"D", XK_D},
    NamedKey{"H", XK_H},
    NamedKey{"a", XK_a},
    NamedKey{"p", XK_p},
    NamedKey{"x", XK_x},
    NamedKey{"1", XK_1},
    NamedKey{"space", XK_space},
    NamedKey{"Cyrillic_o", XK_Cyrillic_o},
};

quint32 keysymNamed(const QString &name)
{
    const auto it = std::find_if(kKeys.begin(), kKeys.end(), [&](const NamedKey &k) {
        return name == QLatin1String(k.name);
    });
    return it == kKeys.end() ? 0 : it->keysym;
}

// Turns a fired combination into the letter written after the equals sign; the trailing '?' is
// reached only by a value outside the three enumerators.
QChar letterOf(HotKeys::Combination combination)
{
    switch (combination) {
    case HotKeys::Combination::Options: return u'O';
    case HotKeys::Combination::Disconnect: return u'D';
    case HotKeys::Combination::Help: return u'H';
    }
    return u'?';
}

// Feeds the keys of an annotated sequence and writes it back annotated with
// what the state fired; an unknown key name comes back as "unknown:<name>".
QString replay(const QString &sequence)
{
    // A fresh state for each sequence, so no row inherits keys held down by another.
    HotKeyState state;
    QStringList written;
    for (const QString &token : sequence.split(u' ', Qt::SkipEmptyParts)) {
        // Drops the leading sign and any expected annotation: "+Shift_L=OD" gives "Shift_L".
        const QString name = token.mid(1).section(u'=', 0, 0);
        const quint32 keysym = keysymNamed(name);
        if (keysym == 0)
            return QStringLiteral("unknown:") + name;
        // The token is rebuilt from what the state answered, so the result equals the input only
        // when every key-down fired exactly the combinations written after it, in that order.
        QString out = token.left(1) + name;
        if (token.startsWith(u'+')) {
            const QList<HotKeys::Combination> fired = state.keyDown(keysym);
            // The equals sign appears only when something fired, so a silent key-down is written
            // back bare, as "+o".
            if (!fired.isEmpty())
                out += u'=';
            for (HotKeys::Combination c : fired)
                out += letterOf(c);
        } else {
            // Key-ups carry no annotation in the notation, so only their name is written back.
            state.keyUp(keysym);
        }
        written << out;
    }
    return written.join(u' ');
}

} // namespace

class TestHotKeyState : public QObject
{
    Q_OBJECT

private slots:
    void everyOrderFires_data();
    void everyOrderFires();
    void sequences_data();
    void sequences();
};

// Each letter with each pair of modifiers, its three keys going down in each
// of the six orders: the last key down completes the combination.
void TestHotKeyState::everyOrderFires_data()
{
    QTest::addColumn<QString>("sequence");
    const std::array<std::pair<QString, QString>, 3> letters{
        std::pair{QStringLiteral("o"), QStringLiteral("O")},
        std::pair{QStringLiteral("d"), QStringLiteral("D")},
        std::pair{QStringLiteral("h"), QStringLiteral("H")}};
    // Every left and right mix of one Control key and one Shift key.
    const std::array<std::pair<QString, QString>, 4> modifierPairs{
        std::pair{QStringLiteral("Control_L"), QStringLiteral("Shift_L")},
        std::pair{QStringLiteral("Control_R"), QStringLiteral("Shift_R")},
        std::pair{QStringLiteral("Control_L"), QStringLiteral("Shift_R")},
        std::pair{QStringLiteral("Control_R"), QStringLiteral("Shift_L")}};
    for (const auto &[key, fires] : letters) {
        for (const auto &[ctrl, shift] : modifierPairs) {
            std::array<QString, 3> order{ctrl, shift, key};
            // Sorted first because next_permutation stops at the last order in sorted sequence, so
            // any other start would skip orders; 3 letters times 4 pairs times 6 orders give 72
            // rows.
            std::sort(order.begin(), order.end());
            do {
                // For the order Shift_L, o, Control_L the row is "+Shift_L +o +Control_L=O
                // -Control_L -o -Shift_L": only the third key down fires, and the keys come up in
                // reverse.
                const QString sequence =
                    QStringLiteral("+%1 +%2 +%3=%4 -%3 -%2 -%1")
                        .arg(order[0], order[1], order[2], fires);
                QTest::newRow(qPrintable(order[0] + u' ' + order[1] + u' ' + order[2]))
                    << sequence;
            } while (std::next_permutation(order.begin(), order.end()));
        }
    }
}

void TestHotKeyState::everyOrderFires()
{
    QFETCH(QString, sequence);
    QCOMPARE(replay(sequence), sequence);
}

void TestHotKeyState::sequences_data()
{
    QTest::addColumn<QString>("sequence");

    // A held letter repeats as further key-downs; it fires once until released.
    QTest::newRow("held letter repeats")
        << "+Control_L +Shift_L +o=O +o +o +o -o";
    // The letter held before the modifiers fires nothing on its repeats; the combination fires on
    // the Shift_L key-down that completes it, and later repeats stay silent.
    QTest::newRow("letter repeating before the modifiers")
        << "+o +o +Control_L +o +Shift_L=O +o +o -o";
    QTest::newRow("released and pressed again")
        << "+Control_L +Shift_L +o=O -o +o=O -o +o=O";
    // Lifting and pressing a modifier again while the letter is held does not fire; releasing the
    // letter too, as in the next row, does.
    QTest::newRow("modifier up and down with the letter held")
        << "+Control_L +Shift_L +d=D -Shift_L +Shift_L +d -Control_L +Control_L";
    QTest::newRow("modifier up, letter up, both down again")
        << "+Control_L +Shift_L +d=D -Shift_L -d +Shift_L +d=D";
    QTest::newRow("modifier repeating with the letter held")
        << "+Control_L +o +Shift_L=O +Shift_L +Shift_L";
    QTest::newRow("three letters in a row")
        << "+Control_R +Shift_L +o=O -o +d=D -d +h=H -h";
    QTest::newRow("second letter while the first is held")
        << "+Control_L +Shift_L +o=O +h=H -o -h";
    // One key-down can complete two waiting combinations; here O comes back before H although h
    // went down first.
    QTest::newRow("two letters waiting for the last modifier")
        << "+Control_L +h +o +Shift_L=OH";
    QTest::newRow("capital letter symbols")
        << "+Control_L +Shift_L +O=O -O +D=D -D +H=H";

    // Both modifiers, and only those, must be down.
    QTest::newRow("letter alone") << "+o -o +d -d +h -h";
    QTest::newRow("ctrl only") << "+Control_L +o -o +Control_R +d";
    QTest::newRow("shift only") << "+Shift_L +Shift_R +h -h";
    QTest::newRow("modifiers released before the letter")
        << "+Control_L +Shift_L -Shift_L -Control_L +o";
    // Only o, d and h, in lower or upper case, belong to combinations; digits, space and letters
    // of another script fire nothing.
    QTest::newRow("other letters") << "+Control_L +Shift_L +x -x +a -a +p -p +1 +space";
    QTest::newRow("other script") << "+Control_L +Shift_L +Cyrillic_o";
    QTest::newRow("caps lock does not stand for shift") << "+Control_L +Caps_Lock +o";
    // A held key that is neither a modifier nor a combination letter does not block firing, while
    // any held Alt, AltGr, Meta, Super or Hyper in the rows below does.
    QTest::newRow("another key held does not stop it")
        << "+Control_L +Shift_L +x +o=O";
    QTest::newRow("left alt held") << "+Alt_L +Control_L +Shift_L +o";
    QTest::newRow("right alt held") << "+Control_L +Shift_L +Alt_R +d";
    QTest::newRow("altgr held") << "+ISO_Level3_Shift +Control_L +Shift_L +h";
    QTest::newRow("meta held") << "+Control_L +Meta_L +Shift_L +o";
    QTest::newRow("super held") << "+Super_L +o +Control_L +Shift_L";
    QTest::newRow("right super held") << "+Control_L +Shift_L +Super_R +d";
    QTest::newRow("hyper held") << "+Control_L +Shift_L +Hyper_L +d";
    // After an extra modifier is lifted, the held letter's repeats still fire nothing; a fresh
    // press of the letter or of a needed modifier is required.
    QTest::newRow("alt released while the letter is held")
        << "+Alt_L +Control_L +Shift_L +o -Alt_L +o +o";
    QTest::newRow("alt released, letter pressed afresh")
        << "+Alt_L +Control_L +Shift_L +o -Alt_L -o +o=O";
    QTest::newRow("alt released, modifier pressed afresh")
        << "+Alt_L +Control_L +Shift_L +o -Alt_L -Shift_L +Shift_L=O";

    // Left and right keys are followed apart.
    QTest::newRow("one of two shift keys released")
        << "+Shift_L +Shift_R +Control_L -Shift_L +o=O";
    QTest::newRow("both shift keys released")
        << "+Shift_L +Shift_R +Control_L -Shift_L -Shift_R +o";
    QTest::newRow("one of two ctrl keys released")
        << "+Control_L +Control_R +Shift_R -Control_R +h=H";
    QTest::newRow("both ctrl keys released")
        << "+Control_L +Control_R +Shift_R -Control_R -Control_L +h";
    // A repeated key-up of the same side does not count as the other side coming up.
    QTest::newRow("the same side released twice")
        << "+Shift_L +Shift_R +Control_L -Shift_L -Shift_L +o=O";
    QTest::newRow("second shift completes with the letter held")
        << "+Control_L +o +Shift_R=O -Shift_R +Shift_L";

    // Keys let go of before the state began watching are ignored.
    QTest::newRow("release without a press")
        << "-Shift_L -o -Control_R +Control_L +Shift_L +o=O";
}

void TestHotKeyState::sequences()
{
    QFETCH(QString, sequence);
    QCOMPARE(replay(sequence), sequence);
}

QTEST_GUILESS_MAIN(TestHotKeyState)
#include "TestHotKeyState.moc"
