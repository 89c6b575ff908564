// What the user is told when the hot keys cannot be seen globally: one line
// on standard error a run, and one warning box a run when the hot keys are
// turned on while that holds, in the strip's language.
#include "platform/HotKeysWarning.h"

#include "platform/MessageBox.h"

#include <QtTest>

// Lets the Reason enum travel through QTest::addColumn and QFETCH as a row value.
Q_DECLARE_METATYPE(HotKeysWarning::Reason)

namespace {

// Used twice: as the English box text for NoGlobalShortcuts, and, after the "Kalvine: " prefix, as
// the line expected on standard error.
const QString kEnglishNone = QStringLiteral(
    "The keys Ctrl+Shift+O, Ctrl+Shift+D and Ctrl+Shift+H do not work while another program "
    "is active: the desktop offers no global shortcuts.");

} // namespace

class TestHotKeysWarning : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boxOnceWhenTurnedOn_data();
    void boxOnceWhenTurnedOn();
    void noBoxWhileTheKeysWork();
    void standardErrorOnce();
};

void TestHotKeysWarning::init()
{
    // Each test starts with the Ok standing answer and an empty record of shown boxes, so the
    // counts below see only that test's boxes.
    MessageBox::setStandingAnswer(QMessageBox::Ok);
    MessageBox::clearShown();
}

void TestHotKeysWarning::cleanup()
{
    MessageBox::setStandingAnswer(std::nullopt);
}

void TestHotKeysWarning::boxOnceWhenTurnedOn_data()
{
    QTest::addColumn<HotKeysWarning::Reason>("reason");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("none offered, English")
        << HotKeysWarning::Reason::NoGlobalShortcuts << 0 << kEnglishNone;
    QTest::newRow("none offered, Russian")
        << HotKeysWarning::Reason::NoGlobalShortcuts << 1
        << QStringLiteral("Клавиши Ctrl+Shift+O, Ctrl+Shift+D и Ctrl+Shift+H не действуют, пока "
                          "активна другая программа: рабочий стол не предоставляет глобальных "
                          "сочетаний клавиш.");
    // Language 2 is expected to give the English text, as 0 does; in these rows only 1 gives
    // Russian.
    QTest::newRow("refused, English")
        << HotKeysWarning::Reason::ShortcutsRefused << 2
        << QStringLiteral("The keys Ctrl+Shift+O, Ctrl+Shift+D and Ctrl+Shift+H do not work "
                          "while another program is active: the desktop refused the global "
                          "shortcuts.");
    QTest::newRow("refused, Russian")
        << HotKeysWarning::Reason::ShortcutsRefused << 1
        << QStringLiteral("Клавиши Ctrl+Shift+O, Ctrl+Shift+D и Ctrl+Shift+H не действуют, пока "
                          "активна другая программа: рабочий стол отказал в глобальных "
                          "сочетаниях клавиш.");
}

void TestHotKeysWarning::boxOnceWhenTurnedOn()
{
    QFETCH(HotKeysWarning::Reason, reason);
    QFETCH(int, language);
    QFETCH(QString, text);

    HotKeysWarning warning;
    // The standard error line is always text(reason, 0), whatever the box language, and it is
    // expected before lack() because lack() writes it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Kalvine: ") + HotKeysWarning::text(reason, 0)));
    warning.lack(reason);
    warning.hotKeysEnabled(nullptr, language);
    // Turning the keys on a second time while the lack still holds must not show a second box.
    warning.hotKeysEnabled(nullptr, language);

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Kalvine"));
    QCOMPARE(MessageBox::shown().at(0).text, text);
}

// The box waits for a lack that holds when the keys are turned on.
void TestHotKeysWarning::noBoxWhileTheKeysWork()
{
    HotKeysWarning warning;
    // Turning the keys on before any lack shows nothing, and the count below shows that lack()
    // alone shows no box either.
    warning.hotKeysEnabled(nullptr, 0);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Kalvine: ") + kEnglishNone));
    warning.lack(HotKeysWarning::Reason::NoGlobalShortcuts);
    warning.clear();
    // After clear() the lack no longer holds, so turning the keys on again shows nothing.
    warning.hotKeysEnabled(nullptr, 0);
    QCOMPARE(MessageBox::shown().size(), 0);

    // No box has been shown yet, so a lack that holds when the keys are turned on still gets one.
    warning.lack(HotKeysWarning::Reason::NoGlobalShortcuts);
    warning.hotKeysEnabled(nullptr, 0);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).text, kEnglishNone);
}

void TestHotKeysWarning::standardErrorOnce()
{
    HotKeysWarning warning;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Kalvine: ") + kEnglishNone));
    // From here on, any warning containing Kalvine other than the one expected line fails the
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Kalvine")));
    warning.lack(HotKeysWarning::Reason::NoGlobalShortcuts);
    // A second lack with another reason writes nothing more, and neither does a lack after
    // clear().
    warning.lack(HotKeysWarning::Reason::ShortcutsRefused);
    warning.clear();
    warning.lack(HotKeysWarning::Reason::NoGlobalShortcuts);
    // After clear() the newest lack sets the reason, not the refused one reported before it.
    QCOMPARE(warning.reason(), HotKeysWarning::Reason::NoGlobalShortcuts);
}

QTEST_MAIN(TestHotKeysWarning)
#include "TestHotKeysWarning.moc"
