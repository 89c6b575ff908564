// The operator's word on the balance from the strip's menu: the entry is on
// only while a modem, ModemManager and a code are there and says why not
// otherwise; a reply with an amount is offered and, taken, put in force and
// saved; whatever the answer, nothing but a taken amount changes the
// balance; every reply is kept in the history and listed in the
// statistics window.
#include "../support/StripRig.h"
#include "../support/TestFiles.h"
#include "counter/FrmKalvine.h"
#include "platform/MessageBox.h"
#include "settings/AppDir.h"
#include "statistics/FrmStatistics.h"
#include "statistics/MobilePage.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The object path of the only modem the rig offers by default; takenAmountIsTheBalanceAndIsSaved
// checks that the request goes to this path.
const QString kModemPath = QStringLiteral("/org/freedesktop/ModemManager1/Modem/3");

// A balance of 100,00, a kopeck a second, Russian, and the balance code.
const QByteArray kFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\nLanguage=1\r\n"
                         "[tarif]\r\n00:00 - 24:00   036,00=1\r\n[mobile]\r\nUssd=*100#\r\n";

// The modem is registered at home and has an operator name, so the entry can be on; the name "MTS"
// comes back in the history record of a taken reply.
Modems::Modem modem()
{
    Modems::Modem m;
    m.path = kModemPath;
    m.deviceIdentifier = QStringLiteral("a1b2c3");
    m.operatorName = QStringLiteral("MTS");
    m.registration = Modems::Registration::Home;
    return m;
}

} // namespace

// QTest::addColumn and QFETCH need the type registered as a metatype before rows can carry an
// Outcome.
Q_DECLARE_METATYPE(UssdAnswer::Outcome)

class TestStripOperator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entrySaysWhyItIsOff_data();
    void entrySaysWhyItIsOff();
    void requestGoingOnShowsBesideTheStrip_data();
    void requestGoingOnShowsBesideTheStrip();
    void takenAmountIsTheBalanceAndIsSaved();
    void replyInAnotherMoneyIsNotOffered_data();
    void replyInAnotherMoneyIsNotOffered();
    void amountNotTakenChangesNothing_data();
    void amountNotTakenChangesNothing();
    void failuresAreToldAndChangeNothing_data();
    void failuresAreToldAndChangeNothing();
    void askedAfterEachConnectionWhenThePlanSaysSo();
    void amountTakenOnLineIsTheBalanceNow();

private:
    // The bytes are written before Form_Load, so the strip loads this file and not one left by an
    // earlier test. With no argument, kFile gives a balance of 10000 kopecks.
    void start(const QByteArray &file = kFile)
    {
        QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()), file));
        m_strip->Form_Load();
    }
    // The rig's clock moves first and the timer slot then runs by hand. The slot therefore sees
    // exactly `seconds` gone by, and no real timer is waited on.
    void tick(int seconds = 1)
    {
        m_rig->clock.advance(seconds);
        m_strip->Timer1_Timer();
    }
    // Reads the settings file back as raw bytes, so a test can compare the file byte for byte
    // before and after a reply.
    QByteArray file() const { return readBytes(Settings::settingsPath(m_dir->path())); }

    // Each test gets its own directory, and the rig is built on its path. m_strip points into the
    // rig and is valid only while m_rig lives.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    FrmKalvine *m_strip = nullptr;
};

void TestStripOperator::initTestCase()
{
    // Set once for the whole case: amounts print with a comma, so 12345 kopecks reads "123,45".
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestStripOperator::init()
{
    // A fresh directory and rig for every test, so settings, history and requests never carry over
    // from one test to the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<StripRig>(m_dir->path());
    m_strip = &m_rig->strip;
    // One modem by default; entrySaysWhyItIsOff empties the list for its "no modem" row.
    m_rig->modems.set({modem()});
    // The record of shown boxes is cleared, so MessageBox::shown() counts only this test's boxes.
    // Each box takes the answer set just before the reply.
    MessageBox::clearShown();
    MessageBox::setStandingAnswer(std::nullopt);
}

void TestStripOperator::cleanup()
{
    // The timer is stopped and the pointer dropped before the rig that owns the strip is
    // destroyed. The rig goes before the directory it was built on.
    m_strip->Timer1->stop();
    m_strip = nullptr;
    m_rig.reset();
    m_dir.reset();
    // Resets the next answer, so an answer one test set but never used cannot close a box in the
    // next test.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
}

void TestStripOperator::entrySaysWhyItIsOff_data()
{
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("aModem");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("asking");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    // The entry keeps this text in every row but the one with a request going on.
    const QString entry = QStringLiteral("&Запросить баланс у оператора");
    QTest::newRow("all there") << true << true << QByteArray("*100#") << false << QString()
                               << entry;
    QTest::newRow("no ModemManager") << false << true << QByteArray("*100#") << false
                                     << QStringLiteral("ModemManager не запущен") << entry;
    QTest::newRow("no modem") << true << false << QByteArray("*100#") << false
                              << QStringLiteral("Нет модема") << entry;
    // An empty code turns the settings line into a bare "Ussd=".
    QTest::newRow("no code") << true << true << QByteArray() << false
                             << QStringLiteral("Код запроса баланса не задан (Статистика, Мобильный "
                                                "тариф)")
                             << entry;
    // The only row where the entry's own text changes: while a request is going on, the entry
    // shows the waiting text.
    QTest::newRow("a request going on")
        << true << true << QByteArray("*100#") << true << QStringLiteral("Запрос уже идет")
        << QStringLiteral("Запрос баланса у оператора: ждем ответа…");
}

void TestStripOperator::entrySaysWhyItIsOff()
{
    QFETCH(bool, service);
    QFETCH(bool, aModem);
    QFETCH(QByteArray, code);
    QFETCH(bool, asking);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    QByteArray settings = kFile;
    // Only the code in a copy of kFile changes; every row keeps the same balance and language.
    settings.replace("Ussd=*100#", "Ussd=" + code);
    start(settings);
    // Modems and service presence change after Form_Load. The entry must follow the rig's state at
    // the time it is read, not at the time it was loaded.
    if (!aModem)
        m_rig->modems.set({});
    m_rig->modems.setPresent(service);
    // This request is never answered, so it is still going on when the entry is read.
    if (asking)
        m_strip->mnuUssd->trigger();

    QAction *entry = m_strip->mnuUssd;
    QCOMPARE(entry->text(), text);
    QCOMPARE(entry->isEnabled(), reason.isEmpty());
    // An entry that is on shows its own text as its tip.
    QCOMPARE(entry->toolTip(),
             reason.isEmpty() ? QStringLiteral("Запросить баланс у оператора") : reason);
    // Nothing is asked through an entry that is off.
    const qsizetype asked = m_rig->ussd.requests.size();
    // `asked` is counted after any request the row itself started. In the "a request going on"
    // row, ask() must therefore return false and add nothing to the count of 1.
    QCOMPARE(m_rig->operatorBalance.ask(), reason.isEmpty());
    QCOMPARE(m_rig->ussd.requests.size(), asked + (reason.isEmpty() ? 1 : 0));
}

// While the operator has not answered, the entry says so and a note waits
// beside the strip, below it or, near the bottom of the screen, above it;
// the answer's box then opens in the note's place, and the entry is itself
// again, in the interface's language.
void TestStripOperator::requestGoingOnShowsBesideTheStrip_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("nearTheBottom");
    QTest::addColumn<UssdAnswer::Outcome>("outcome");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("entry");
    const QString russianWaiting = QStringLiteral("Запрос баланса у оператора: ждем ответа…");
    const QString russianEntry = QStringLiteral("&Запросить баланс у оператора");
    // Language 1 is Russian in kFile and 0 is English, as the second row's texts show.
    QTest::newRow("at the top, a reply")
        << QByteArray("1") << false << UssdAnswer::Outcome::Replied << russianWaiting
        << russianEntry;
    QTest::newRow("near the bottom, in English, a reply")
        << QByteArray("0") << true << UssdAnswer::Outcome::Replied
        << QStringLiteral("Asking the operator for the balance: waiting for the answer…")
        << QStringLiteral("&Ask the operator for the balance");
    // A failure also closes the note, and its box opens in the note's place.
    QTest::newRow("near the bottom, a failure")
        << QByteArray("1") << true << UssdAnswer::Outcome::TimedOut << russianWaiting
        << russianEntry;
}

void TestStripOperator::requestGoingOnShowsBesideTheStrip()
{
    QFETCH(QByteArray, language);
    QFETCH(bool, nearTheBottom);
    QFETCH(UssdAnswer::Outcome, outcome);
    QFETCH(QString, waiting);
    QFETCH(QString, entry);
    QByteArray settings = kFile;
    settings.replace("Language=1", "Language=" + language);
    start(settings);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The strip goes 200 px in from the left edge, and either 10 px below the top or 20 px above
    // the bottom. Near the bottom there is no room under it, so note and box must go above.
    m_strip->move(screen.left() + 200,
                  nearTheBottom ? screen.bottom() - 20 : screen.top() + 10);
    const QRect strip = m_strip->frameGeometry();
    // Near the bottom, a box must end above the strip's top; otherwise it must start below the
    // strip's bottom.
    const auto onItsSide = [&](const QRect &box) {
        return nearTheBottom ? box.bottom() < strip.top() : box.top() > strip.bottom();
    };
    // The note is found by object name and stays hidden until a request starts.
    QLabel *note = m_strip->findChild<QLabel *>(QStringLiteral("LblAsking"));
    QVERIFY(note);
    QVERIFY(!note->isVisible());

    m_strip->mnuUssd->trigger();
    QCOMPARE(m_strip->mnuUssd->text(), waiting);
    QVERIFY(!m_strip->mnuUssd->isEnabled());
    QVERIFY(note->isVisible());
    QVERIFY(!note->text().isEmpty());
    const QRect noteAt = note->frameGeometry();
    QVERIFY2(!noteAt.intersects(strip), "the note covers the strip");
    QVERIFY(onItsSide(noteAt));
    QVERIFY(screen.contains(noteAt));

    // The button must belong to the box that opens: a reply offers Apply and Close, and a failure
    // offers Ok. Close leaves the balance as it was.
    MessageBox::setNextAnswer(outcome == UssdAnswer::Outcome::Replied ? QMessageBox::Close
                                                                      : QMessageBox::Ok);
    // Everything checked next already holds when answer() returns: the note is hidden, the entry
    // restored and one box recorded.
    m_rig->ussd.answer(outcome, QStringLiteral("Balance 50.00"));
    QVERIFY(!note->isVisible());
    QCOMPARE(m_strip->mnuUssd->text(), entry);
    QVERIFY(m_strip->mnuUssd->isEnabled());
    QCOMPARE(MessageBox::shown().size(), 1);
    // `place` maps a box size to its top-left point; it is empty when the box is left where Qt
    // puts it.
    const MessageBox::Place place = MessageBox::shown().at(0).place;
    QVERIFY2(place, "the box opens where Qt puts it: over the strip");
    // A sample size. The box placed with it must clear the strip, fit the screen and line up with
    // the note's left edge.
    const QSize size(420, 160);
    const QRect boxAt(place(size), size);
    QVERIFY2(!boxAt.intersects(strip), "the box covers the strip");
    QVERIFY(onItsSide(boxAt));
    QVERIFY(screen.contains(boxAt));
    QCOMPARE(boxAt.left(), noteAt.left());
}

// The reply and its amount beside the meter's balance; Apply puts the amount
// in force and in the file, and the history keeps the reply as applied.
void TestStripOperator::takenAmountIsTheBalanceAndIsSaved()
{
    start();
    // The statistics window is opened before the request; the end of the test reads its answers
    // list.
    m_strip->mnuStat_Click();
    m_strip->mnuUssd->trigger();
    // value(0) yields an empty request if none was made, so a missing request fails the compare
    // instead of reading past the list.
    QCOMPARE(m_rig->ussd.requests.value(0).modemPath, kModemPath);
    QCOMPARE(m_rig->ussd.requests.value(0).code, QStringLiteral("*100#"));
    QVERIFY(!m_strip->mnuUssd->isEnabled());

    // The answer must be set before ussd.answer, because the box opens inside that call.
    MessageBox::setNextAnswer(QMessageBox::Apply);
    m_rig->ussd.answer(UssdAnswer::Outcome::Replied, QStringLiteral("Ваш баланс 123.45 р."));
    QCOMPARE(MessageBox::shown().size(), 1);
    // "123.45" with a dot in the reply shows as 123,45 under the Russian locale, next to the
    // meter's 100,00 from kFile.
    QCOMPARE(MessageBox::shown().at(0).text,
             QStringLiteral("Ответ оператора на *100#:\n\nВаш баланс 123.45 р.\n\n"
                            "Сумма в ответе: 123,45. Остаток по счетчику: 100,00.\n"
                            "Установить остаток 123,45?"));
    // 123 roubles 45 kopecks is 12345 kopecks.
    QCOMPARE(m_rig->meter.runningBalance(), 12345);
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("123,45"));
    // The saved balance is split into roubles, OstR=123, and kopecks, OstK=45.
    QVERIFY2(file().contains("[ostatok]\r\nOstR=123\r\nOstK=45\r\n"), file().constData());
    QVERIFY(m_strip->mnuUssd->isEnabled());

    const QList<UssdRecord> kept = m_rig->history.ussdAnswers(10);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.at(0).amount, std::optional<qint64>(12345));
    // The estimate is the meter's balance when the reply came: 100,00, or 10000 kopecks.
    QCOMPARE(kept.at(0).estimate, 10000);
    QCOMPARE(kept.at(0).operatorName, QStringLiteral("MTS"));
    QVERIFY(kept.at(0).applied);
    // The statistics window lists it with the difference from the estimate.
    QVERIFY(m_strip->Statistics->PageMobile->GrpAnswers->isVisibleTo(m_strip->Statistics->PageMobile));
    // Column 4 holds the amount, column 6 the difference 12345 - 10000 = 2345, shown "23,45", and
    // column 7 whether it was applied.
    const QTreeWidgetItem *row = m_strip->Statistics->PageMobile->LstAnswers->topLevelItem(0);
    QVERIFY(row);
    QCOMPARE(row->text(4), QStringLiteral("123,45"));
    QCOMPARE(row->text(6), QStringLiteral("23,45"));
    QCOMPARE(row->text(7), QStringLiteral("да"));
}

void TestStripOperator::replyInAnotherMoneyIsNotOffered_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<qint64>("balance");
    // Even a roubles reply stays untaken when the box is closed: the balance remains 10000.
    QTest::newRow("roubles: Close is the default") << QStringLiteral("Ваш баланс 137,02 р.")
                                                   << QMessageBox::Close << qint64(10000);
    QTest::newRow("euros: closed") << QStringLiteral("Balance 12.34 EUR") << QMessageBox::Close
                                   << qint64(10000);
    // Apply on a euro reply takes the number as roubles: 12.34 becomes 1234 kopecks.
    QTest::newRow("euros: the user says they are roubles")
        << QStringLiteral("Balance 12.34 EUR") << QMessageBox::Apply << qint64(1234);
}

// The box never applies by Enter; an amount in another money is offered only
// by a button that says the user takes it for roubles.
void TestStripOperator::replyInAnotherMoneyIsNotOffered()
{
    QFETCH(QString, reply);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(qint64, balance);
    start();
    m_strip->mnuUssd->trigger();
    MessageBox::setNextAnswer(answer);
    m_rig->ussd.answer(UssdAnswer::Outcome::Replied, reply);
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown &box = MessageBox::shown().at(0);
    // Whatever the money, Close is the default button and Apply the first of exactly two.
    QCOMPARE(box.defaultButton, QMessageBox::Close);
    QCOMPARE(box.buttons.size(), 2);
    QCOMPARE(box.buttons.at(1).first, QMessageBox::Close);
    QCOMPARE(box.buttons.at(0).first, QMessageBox::Apply);
    // The test tells a foreign reply by "EUR" in its text; a foreign reply gets a warning icon and
    // a relabelled Apply.
    const bool foreign = reply.contains(QLatin1String("EUR"));
    QCOMPARE(box.icon, foreign ? QMessageBox::Warning : QMessageBox::Question);
    if (foreign) {
        QCOMPARE(box.buttons.at(0).second, QStringLiteral("Это рубли: установить"));
        QVERIFY2(box.text.endsWith(QStringLiteral(
                     "Сумма в ответе: 12,34 EUR — это не рубли. Остаток по счетчику: 100,00.\n"
                     "Остаток не изменен. Установить 12,34 руб. все равно можно, если сумма на "
                     "самом деле в рублях.")),
                 qPrintable(box.text));
    } else {
        QCOMPARE(box.buttons.at(0).second, QStringLiteral("Установить"));
    }
    QCOMPARE(m_rig->meter.runningBalance(), balance);
    // The history's applied flag follows the button, even for a euro amount.
    QCOMPARE(m_rig->history.ussdAnswers(10).value(0).applied, answer == QMessageBox::Apply);
}

void TestStripOperator::amountNotTakenChangesNothing_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<qint64>>("amount");
    // A comma and a minus are read as well: "-12,30" is kept as -1230 kopecks, although Close
    // leaves it unapplied.
    QTest::newRow("closed") << QStringLiteral("Balance -12,30 r.") << std::optional<qint64>(-1230);
    // No number gives an empty amount, and the box ends with the no-amount sentence.
    QTest::newRow("no number") << QStringLiteral("Сервис временно недоступен")
                               << std::optional<qint64>();
}

void TestStripOperator::amountNotTakenChangesNothing()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<qint64>, amount);
    start();
    // The bytes from before the request prove that a reply not taken writes nothing.
    const QByteArray before = file();
    m_strip->mnuUssd->trigger();
    MessageBox::setNextAnswer(QMessageBox::Close);
    m_rig->ussd.answer(UssdAnswer::Outcome::Replied, reply);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().at(0).text.contains(reply));
    QCOMPARE(MessageBox::shown().at(0).text.endsWith(
                 QStringLiteral("В ответе нет суммы; остаток не изменен.")),
             !amount);
    QCOMPARE(m_rig->meter.runningBalance(), 10000);
    QCOMPARE(file(), before);
    const QList<UssdRecord> kept = m_rig->history.ussdAnswers(10);
    QCOMPARE(kept.size(), 1);
    // The amount read from the reply is kept in the history even when it was not applied.
    QCOMPARE(kept.at(0).amount, amount);
    QVERIFY(!kept.at(0).applied);
}

void TestStripOperator::failuresAreToldAndChangeNothing_data()
{
    QTest::addColumn<UssdAnswer::Outcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("told");
    QTest::newRow("busy") << UssdAnswer::Outcome::Busy << QString() << QString()
                          << QStringLiteral("Модем занят другим запросом USSD. Попробуйте позже.");
    // The row's empty text and error show that the 30 s comes from the strip and not from the
    // answer.
    QTest::newRow("no answer in time")
        << UssdAnswer::Outcome::TimedOut << QString() << QString()
        << QStringLiteral("Оператор не ответил за 30 с.");
    QTest::newRow("polkit refused")
        << UssdAnswer::Outcome::NotAuthorized << QString() << QStringLiteral("not authorized")
        << QStringLiteral("Система не разрешила запрос USSD (polkit, "
                          "org.freedesktop.ModemManager1.USSD).");
    // The error string from the answer is appended to the message as it stands.
    QTest::newRow("network error")
        << UssdAnswer::Outcome::NetworkError << QString()
        << QStringLiteral("Operation not supported")
        << QStringLiteral("Сеть не выполнила запрос: Operation not supported");
    // The menu's own text follows the message after a blank line.
    QTest::newRow("a menu") << UssdAnswer::Outcome::Menu << QStringLiteral("1. Баланс 2. Тариф")
                            << QString()
                            << QStringLiteral("Оператор прислал меню, на которое Kalvine не "
                                              "отвечает; оно закрыто.\n\n1. Баланс 2. Тариф");
    QTest::newRow("the modem gone") << UssdAnswer::Outcome::NoModem << QString() << QString()
                                    << QStringLiteral("Модем не найден: ModemManager его не знает.");
}

void TestStripOperator::failuresAreToldAndChangeNothing()
{
    QFETCH(UssdAnswer::Outcome, outcome);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, told);
    start();
    const QByteArray before = file();
    m_strip->mnuUssd->trigger();
    // Every failure opens one warning box, answered here with Ok.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    m_rig->ussd.answer(outcome, text, error);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Баланс у оператора"));
    QCOMPARE(MessageBox::shown().at(0).text, told);
    QCOMPARE(m_rig->meter.runningBalance(), 10000);
    QCOMPARE(file(), before);
    // Unlike replies, failures leave nothing in the history.
    QVERIFY(m_rig->history.ussdAnswers(10).isEmpty());
    QVERIFY(m_strip->mnuUssd->isEnabled());
}

void TestStripOperator::askedAfterEachConnectionWhenThePlanSaysSo()
{
    // kFile ends inside [mobile], so the appended line belongs to that section.
    start(kFile + "UssdAfter=1\r\n");
    // While the line stays up, nothing is asked, not even after ten seconds.
    m_rig->probe.onLine = true;
    tick();
    tick(10);
    QVERIFY(m_rig->ussd.requests.isEmpty());
    // The tick that sees the line go down sends exactly one request.
    m_rig->probe.onLine = false;
    tick();
    QCOMPARE(m_rig->ussd.requests.size(), 1);
    // A second connection ending while the first answer is awaited asks
    // nothing more: one request at a time.
    m_rig->probe.onLine = true;
    tick();
    m_rig->probe.onLine = false;
    tick();
    QCOMPARE(m_rig->ussd.requests.size(), 1);

    // Without the plan's word, nothing is asked unbidden.
    MessageBox::setNextAnswer(QMessageBox::Close);
    // Answering the first request leaves nothing going on. Without that, the last check would pass
    // only because a request was still awaited.
    m_rig->ussd.answer(UssdAnswer::Outcome::Replied, QStringLiteral("Баланс 90,00"));
    // The plan in force is changed in memory only. The next connection's end must then ask
    // nothing.
    MobilePlan plan = m_rig->meter.settings().mobile;
    plan.ussdAfterConnection = false;
    m_rig->meter.settingsInForce().setMobile(plan);
    m_rig->probe.onLine = true;
    tick();
    m_rig->probe.onLine = false;
    tick();
    QCOMPARE(m_rig->ussd.requests.size(), 1);
}

// The operator tells the balance as it is now: on line the counter shows it
// at once, and the connection goes on costing from there.
void TestStripOperator::amountTakenOnLineIsTheBalanceNow()
{
    start();
    m_rig->probe.onLine = true;
    tick();
    tick(10);
    // The first tick only sees the line come up; the ten seconds after it cost ten kopecks, from
    // 10000 to 9990.
    QCOMPARE(m_rig->meter.runningBalance(), 9990);
    m_strip->mnuUssd->trigger();
    MessageBox::setNextAnswer(QMessageBox::Apply);
    m_rig->ussd.answer(UssdAnswer::Outcome::Replied, QStringLiteral("Баланс 50,00 р."));
    // The taken amount replaces the running balance at once, not the balance before the
    // connection: 5000, not 5000 less the 10 already spent.
    QCOMPARE(m_rig->meter.runningBalance(), 5000);
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("50,00"));
    tick(10);
    // Ten more seconds cost from the new amount: 5000 - 10 = 4990.
    QCOMPARE(m_rig->meter.runningBalance(), 4990);
    m_rig->probe.onLine = false;
    tick();
    // When the line goes down, 4990 kopecks is saved as OstR=49 and OstK=90.
    QVERIFY2(file().contains("[ostatok]\r\nOstR=49\r\nOstK=90\r\n"), file().constData());
}

// QTEST_MAIN builds the application and runs each private slot as a test. The .moc include follows
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestStripOperator)
#include "TestStripOperator.moc"
