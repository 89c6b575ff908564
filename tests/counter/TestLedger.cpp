// The ledger as an accountant keeps it, checked after every step of long
// random runs of what a user and the world do: the meter, the strip, the
// real options dialog and the statistics window's settings, on a fake clock,
// a fake line and fake byte counters, across exits, crashes and sleeps.
// After every step:
// - the balance in force = the starting balance + the user's own
//   corrections - the money of every connection as its history row states
//   it (the connection being counted: as the meter counts it now);
// - kalvine.ini holds the balance in force off line and after an exit, and
//   lags it on line by no more than one checkpoint's charge;
// - the log closes every connection but those still up at an exit or a
//   crash with totals equal to its history row, and has one "Connection" a
//   row;
// - each ended row holds the bytes the counters moved while it was counted;
// - the money of a connection never falls while it is counted, whatever
//   the mobile plan, the modem's roaming or the settings do meanwhile.
// A failure prints the shortest sequence of steps that shows it and the
// seed that replays it (RC_PARAMS="reproduce=...").
#include "../support/FakeClock.h"
#include "../support/FakeConnectionProbe.h"
#include "../support/FakeDialUp.h"
#include "../support/FakeHotKeys.h"
#include "../support/FakeInterfaceCounters.h"
#include "../support/FakeNetworkLinks.h"
#include "../support/FakeModems.h"
#include "../support/FakeNotifier.h"
#include "../support/FakeProcessStarter.h"
#include "../support/FakeShell.h"
#include "../support/FakeUssd.h"
#include "../support/TestFiles.h"
#include "counter/FrmKalvine.h"
#include "history/History.h"
#include "meter/MeterSession.h"
#include "meter/OperatorBalance.h"
#include "options/FrmOptions.h"
#include "platform/HotKeysWarning.h"
#include "platform/MessageBox.h"
#include "settings/AppDir.h"
#include "settings/StoredValues.h"
#include "statistics/FrmStatistics.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QListWidget>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>

namespace {

const QString kLink = QStringLiteral("ppp0");
constexpr qint64 kStartBalance = 10000;
// The dearest tariff of the file below, in kopecks an hour: ten kopecks a second.
constexpr qint64 kDearest = 36000;
// A tick moves the clock by at most this much.
constexpr int kLongestTick = 30;
// A tick moves at most this many bytes, and the mobile plans below charge
// at most this much a megabyte.
constexpr qint64 kMostBytesATick = 500000;
constexpr qint64 kDearestMB = 2000;

// A balance of 100,00, the correction at 5 seconds, and two tariffs: ten
// kopecks a second in force, and a cheaper one to switch to.
const QByteArray kFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                         "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                         "[other]\r\nKor=5\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\nAlt=1\r\n\r\n"
                         "[tarif]\r\n00:00 - 00:00   360,00=1\r\n08:00 - 20:00   020,03=0\r\n\r\n"
                         "[files]\r\n=0\r\n\r\n";

qint64 storedBalance(const QString &dir)
{
    const QString text = QString::fromUtf8(readBytes(Settings::settingsPath(dir)));
    static const QRegularExpression keys(QStringLiteral("OstR=(-?\\d+)\r\nOstK=(\\d\\d?)\r\n"));
    const QRegularExpressionMatch m = keys.match(text);
    if (!m.hasMatch())
        return std::numeric_limits<qint64>::min();
    return Settings::joinBalance(m.captured(1), m.captured(2));
}

// The totals of the log's disconnection entries, and how many connections it opened.
struct LogTotals
{
    int connections = 0;
    QList<QStringList> disconnections; // Time, Money, Account
};

LogTotals readLog(const QString &dir)
{
    const QStringList lines = QString::fromUtf8(readBytes(Settings::logPath(dir)))
                                  .split(QStringLiteral("\r\n"));
    LogTotals totals;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith(QLatin1String(" - Connection")))
            ++totals.connections;
        if (lines[i].endsWith(QLatin1String(" - Disconnection")) && i + 3 < lines.size())
            totals.disconnections.append({lines[i + 1], lines[i + 2], lines[i + 3]});
    }
    return totals;
}

// The machine and the world outside the program, which outlive any run of it.
struct World
{
    QTemporaryDir dir;
    FakeClock clock;
    FakeConnectionProbe probe;
    FakeNetworkLinks links;
    FakeInterfaceCounters counters;
    FakeDialUp dialUp;
    FakeNotifier notifier;
    FakeModems modems;
    FakeUssd ussd;
    FakeShell shell;
    FakeProcessStarter starter;
    FakeHotKeys hotKeys;
    HotKeysWarning hotKeysWarning;
};

// One run of the program: from start to exit or crash.
struct Run
{
    explicit Run(World &w)
        : history(Settings::historyPath(w.dir.path()), w.clock)
        , meter({w.clock, w.probe, w.links, w.counters, w.dialUp, w.notifier, history, w.modems},
                w.dir.path())
        , operatorBalance(meter, w.ussd)
        , strip(meter, {w.shell, w.starter, &w.hotKeys, &w.hotKeysWarning, &operatorBalance})
    {
        strip.Form_Load();
    }

    History history;
    MeterSession meter;
    OperatorBalance operatorBalance;
    FrmKalvine strip;
};

// The program on the world, and the accountant's books beside it.
struct Sut
{
    Sut()
    {
        world.probe.routes = {kLink};
        world.counters.bytes[kLink] = {};
        writeBytes(Settings::settingsPath(world.dir.path()), kFile);
        start();
    }

    void start() { run = std::make_unique<Run>(world); }

    // The user's corrections of the balance, summed.
    qint64 corrections = 0;
    // The balance the dialog showed when it opened, and one the user typed.
    qint64 shownBalance = 0;
    std::optional<qint64> typedBalance;
    // Bytes the counters moved while each row was counted.
    std::map<qint64, qint64> bytesMoved;
    qint64 countedRow = 0;
    // The money of the counted row as last seen.
    qint64 countedMoney = 0;

    World world;
    std::unique_ptr<Run> run;

    FrmOptions *options() const { return run->strip.Options; }
    bool optionsOpen() const { return options() && options()->isVisible(); }
    const QString dir() const { return world.dir.path(); }

    // The money of every ended row, and the balance the books say is in force.
    qint64 expectedBalance(const QList<ConnectionRecord> &rows) const
    {
        qint64 balance = kStartBalance + corrections;
        for (const ConnectionRecord &row : rows)
            balance -= row.endedBy.isEmpty() ? run->meter.reading().money : row.money;
        return balance;
    }

    // The row being counted: its bytes are tracked from now on.
    void followCountedRow(const QList<ConnectionRecord> &rows)
    {
        const qint64 before = countedRow;
        countedRow = 0;
        for (const ConnectionRecord &row : rows) {
            if (row.endedBy.isEmpty() && run->meter.onLine())
                countedRow = row.id;
        }
        const qint64 money = run->meter.reading().money;
        if (countedRow != 0 && countedRow == before)
            RC_ASSERT(money >= countedMoney);
        countedMoney = countedRow != 0 ? money : 0;
    }

    void checkLedger()
    {
        const QList<ConnectionRecord> rows = run->history.connections();
        const MeterSession &meter = run->meter;
        const qint64 balance = meter.runningBalance();
        RC_ASSERT(balance == expectedBalance(rows));

        const qint64 lag = storedBalance(dir()) - balance;
        if (meter.onLine()) {
            // A checkpoint's time at the dearest hour, and the bytes of every
            // tick since it at the dearest megabyte.
            const qint64 ticks = MeterSession::kCheckpointSeconds + 1;
            RC_ASSERT(lag >= 0);
            RC_ASSERT(lag <= (MeterSession::kCheckpointSeconds + kLongestTick) * kDearest / 3600 + 1
                                 + ticks * kMostBytesATick * kDearestMB / 1'000'000 + 1);
        } else {
            RC_ASSERT(lag == 0);
        }

        // The log's closing totals, in the order of the rows.
        const LogTotals log = readLog(dir());
        RC_ASSERT(log.connections == int(rows.size()));
        QList<QStringList> closed;
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            if (row->endedBy == QLatin1String("disconnect") || row->endedBy == QLatin1String("suspend"))
                closed.append({QLatin1String(" Time = ") + TimeText::timeText(row->seconds),
                               QLatin1String(" Money = ") + Money::moneyText(row->money),
                               QLatin1String(" Account = ") + Money::balanceText(row->balance)});
        }
        RC_ASSERT(log.disconnections == closed);

        for (const ConnectionRecord &row : rows) {
            if (row.endedBy.isEmpty() || row.endedBy == QLatin1String("crash"))
                continue;
            const auto moved = bytesMoved.find(row.id);
            const qint64 expected = moved == bytesMoved.end() ? 0 : moved->second;
            RC_ASSERT(row.received.value_or(-1) + row.sent.value_or(-1) == expected);
        }
    }

    void crash()
    {
        // No unload: the process is gone.
        run.reset();
        countedRow = 0;
        typedBalance.reset();
        start();
    }
};

// What the generator needs to know to offer steps that make sense.
struct Model
{
    bool online = false; // the line, as the world has it
};

using Step = rc::state::Command<Model, Sut>;

// A value in [low, high), or nothing, as a limit that is set or off.
std::optional<qint64> maybeIn(qint64 low, qint64 high)
{
    if (*rc::gen::arbitrary<bool>())
        return *rc::gen::inRange<qint64>(low, high);
    return std::nullopt;
}

// A tick of the strip's timer after `seconds`, with the line up or down;
// while up, the line then carries `received` and `sent` bytes.
struct Tick : Step
{
    bool online = *rc::gen::weightedElement<bool>({{3, true}, {1, false}});
    int seconds = *rc::gen::inRange(1, kLongestTick + 1);
    qint64 received = *rc::gen::inRange<qint64>(0, kMostBytesATick * 4 / 5);
    qint64 sent = *rc::gen::inRange<qint64>(0, kMostBytesATick / 5);

    void apply(Model &model) const override { model.online = online; }
    void run(const Model &, Sut &sut) const override
    {
        sut.world.clock.advance(seconds);
        sut.world.probe.onLine = online;
        // The timer fires only while it runs.
        if (sut.run->strip.Timer1->isActive())
            sut.run->strip.Timer1_Timer();
        // The line is watched whatever window is open.
        RC_ASSERT(sut.run->meter.onLine() == online);
        sut.followCountedRow(sut.run->history.connections());
        if (online && sut.countedRow != 0) {
            InterfaceCounters::Bytes &bytes = sut.world.counters.bytes[kLink];
            bytes.received += quint64(received);
            bytes.sent += quint64(sent);
            sut.bytesMoved[sut.countedRow] += received + sent;
        }
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "Tick(" << seconds << " s, " << (online ? "on line" : "off line") << ", "
           << received + sent << " bytes)";
    }
};

// The machine sleeps, with the line as it was.
struct Sleep : Step
{
    qint64 seconds = *rc::gen::inRange<qint64>(MeterSession::kSleepSeconds + 1, 7200);

    void run(const Model &, Sut &sut) const override
    {
        sut.world.clock.sleep(seconds);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "Sleep(" << seconds << " s)"; }
};

// Days pass with the line down: a new billing period may begin.
struct DaysPass : Step
{
    int days = *rc::gen::inRange(1, 40);

    void checkPreconditions(const Model &model) const override { RC_PRE(!model.online); }
    void run(const Model &, Sut &sut) const override
    {
        sut.world.clock.advance(qint64(days) * 86400);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "DaysPass(" << days << ")"; }
};

struct OpenOptions : Step
{
    void run(const Model &, Sut &sut) const override
    {
        FrmKalvine &strip = sut.run->strip;
        const bool wasOpen = sut.optionsOpen();
        strip.mnuOptions_Click();
        if (!wasOpen && sut.optionsOpen()) {
            sut.shownBalance =
                Settings::joinBalance(sut.options()->TxtOstR->text(), sut.options()->TxtOstK->text());
            sut.typedBalance.reset();
        }
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "OpenOptions"; }
};

// The user types a balance into the open dialog.
struct TypeBalance : Step
{
    int roubles = *rc::gen::inRange(0, 10000);
    int kopecks = *rc::gen::inRange(0, 100);

    void run(const Model &, Sut &sut) const override
    {
        if (!sut.optionsOpen())
            return;
        FrmOptions *o = sut.options();
        o->TxtOstR->setText(QString::number(roubles));
        o->TxtOstK->setText(QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0')));
        const qint64 typed = Settings::joinBalance(o->TxtOstR->text(), o->TxtOstK->text());
        if (typed != sut.shownBalance)
            sut.typedBalance = typed;
        else
            sut.typedBalance.reset();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "TypeBalance(" << roubles << "," << kopecks << ")";
    }
};

// The user ticks or deletes a tariff line of the open dialog; deleting the
// ticked one, or every one, makes the next OK refused.
struct EditTariffs : Step
{
    bool tick = *rc::gen::arbitrary<bool>();
    int line = *rc::gen::inRange(0, 2);

    void run(const Model &, Sut &sut) const override
    {
        if (!sut.optionsOpen())
            return;
        QListWidget *list = sut.options()->LstSpis;
        if (line >= list->count())
            return;
        if (tick) {
            list->item(line)->setCheckState(Qt::Checked);
        } else {
            list->setCurrentRow(line);
            list->item(line)->setSelected(true);
            sut.options()->CmdDel_Click();
        }
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << (tick ? "TickTariff(" : "DeleteTariff(") << line << ")";
    }
};

struct PressOk : Step
{
    void run(const Model &, Sut &sut) const override
    {
        if (!sut.optionsOpen())
            return;
        const QList<ConnectionRecord> rows = sut.run->history.connections();
        // A typed balance is the balance before the connection being counted.
        const qint64 before = sut.expectedBalance(rows)
                              + (sut.run->meter.onLine() ? sut.run->meter.reading().money : 0);
        sut.options()->CmdOK_Click();
        if (!sut.optionsOpen()) {
            if (sut.typedBalance)
                sut.corrections += *sut.typedBalance - before;
            sut.typedBalance.reset();
        }
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "PressOk"; }
};

struct PressCancel : Step
{
    void run(const Model &, Sut &sut) const override
    {
        if (!sut.optionsOpen())
            return;
        sut.options()->CmdCancel_Click();
        sut.typedBalance.reset();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "PressCancel"; }
};

// The statistics window's limits, as the user sets them there.
struct SetLimits : Step
{
    std::optional<qint64> warn = maybeIn(0, 12000);
    bool hangUp = *rc::gen::arbitrary<bool>();
    int periodDay = *rc::gen::inRange(1, 29);
    std::optional<qint64> dataWarnMB = maybeIn(1, 5);
    std::optional<qint64> dataLimitMB = maybeIn(1, 10);

    void run(const Model &, Sut &sut) const override
    {
        FrmKalvine &strip = sut.run->strip;
        strip.mnuStat_Click();
        emit strip.Statistics->limitsChanged(warn, hangUp);
        emit strip.Statistics->dataLimitsChanged(periodDay, dataWarnMB, dataLimitMB);
        strip.Statistics->hide();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "SetLimits(warn " << warn.value_or(-1) << ", hang up " << hangUp << ", day "
           << periodDay << ", data " << dataWarnMB.value_or(-1) << "/"
           << dataLimitMB.value_or(-1) << " MB)";
    }
};

// The user sets a mobile plan in the statistics window's settings: prices
// by the megabyte, a roaming tariff no dearer an hour than the dearest
// tariff, and an allowance, each set or not.
struct SetMobilePlan : Step
{
    MobilePlan plan{maybeIn(0, kDearestMB + 1), maybeIn(0, kDearest + 1),
                    maybeIn(0, kDearestMB + 1), maybeIn(0, 4), QString(),
                    *rc::gen::element(QString(), QStringLiteral("*100#")),
                    *rc::gen::arbitrary<bool>()};

    void run(const Model &, Sut &sut) const override
    {
        FrmKalvine &strip = sut.run->strip;
        strip.mnuStat_Click();
        emit strip.Statistics->mobilePlanChanged(plan);
        strip.Statistics->hide();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "SetMobilePlan(" << plan.homePerMB.value_or(-1) << "/MB, roaming "
           << plan.roamingPerHour.value_or(-1) << "/h " << plan.roamingPerMB.value_or(-1)
           << "/MB, allowance " << plan.allowanceMB.value_or(-1) << " MB, code "
           << plan.ussdCode.toStdString() << (plan.ussdAfterConnection ? " after each" : "")
           << ")";
    }
};

// The modem finds a home or a foreign network, searches, or goes with its
// service and comes back.
struct ModemChanges : Step
{
    Modems::Registration registration = *rc::gen::element(
        Modems::Registration::Home, Modems::Registration::Roaming,
        Modems::Registration::Searching, Modems::Registration::None);
    bool serviceThere = *rc::gen::weightedElement<bool>({{5, true}, {1, false}});

    void run(const Model &, Sut &sut) const override
    {
        Modems::Modem modem;
        modem.path = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
        modem.deviceIdentifier = QStringLiteral("a1b2c3");
        modem.operatorName = QStringLiteral("MTS");
        modem.registration = registration;
        sut.world.modems.all = {modem};
        sut.world.modems.setPresent(serviceThere);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "ModemChanges(" << int(registration) << (serviceThere ? "" : ", service gone")
           << ")";
    }
};

// The operator answers a balance request, asked from the menu or after a
// connection; the user takes the amount or closes the box.
struct OperatorAnswers : Step
{
    qint64 amount = *rc::gen::inRange<qint64>(-5000, 20000);
    bool take = *rc::gen::arbitrary<bool>();

    void run(const Model &, Sut &sut) const override
    {
        FrmKalvine &strip = sut.run->strip;
        if (!sut.world.ussd.busy() && strip.mnuUssd->isEnabled())
            strip.mnuUssd->trigger();
        if (!sut.world.ussd.busy()) {
            sut.checkLedger();
            return;
        }
        const qint64 before = sut.run->meter.runningBalance();
        MessageBox::setNextAnswer(take ? QMessageBox::Apply : QMessageBox::Close);
        sut.world.ussd.answer(UssdAnswer::Outcome::Replied,
                              QStringLiteral("Баланс ") + Money::moneyText(amount)
                                  + QStringLiteral(" р."));
        if (take) {
            // The operator's amount is the balance now.
            RC_ASSERT(sut.run->meter.runningBalance() == amount);
            sut.corrections += amount - before;
        }
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "OperatorAnswers(" << amount << (take ? ", taken" : ", not taken") << ")";
    }
};

struct Disconnect : Step
{
    void run(const Model &, Sut &sut) const override
    {
        sut.run->strip.mnuOtkl_Click();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "Disconnect"; }
};

// Esc, then the program started again on the same files.
struct ExitAndStart : Step
{
    void run(const Model &, Sut &sut) const override
    {
        sut.run->strip.close();
        const qint64 balance = sut.run->meter.runningBalance();
        RC_ASSERT(storedBalance(sut.dir()) == balance);
        sut.run.reset();
        sut.countedRow = 0;
        sut.typedBalance.reset();
        sut.start();
        RC_ASSERT(sut.run->meter.runningBalance() == balance);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "ExitAndStart"; }
};

// The process dies without unloading, then the program starts again.
struct CrashAndStart : Step
{
    void run(const Model &, Sut &sut) const override
    {
        sut.crash();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "CrashAndStart"; }
};

} // namespace

class TestLedger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPathKeepsTheBooks();
};

void TestLedger::initTestCase()
{
    // Thousands of windows shown offscreen: the platform's notes that it
    // cannot raise them would bury a failure's report.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            standard(type, context, text);
    });
    // No box waits for a user.
    MessageBox::setStandingAnswer(QMessageBox::Ok);
    // Enough runs to meet the rare paths, in well under a minute; a
    // reproduce= or a larger count can still be given from outside.
    if (!qEnvironmentVariableIsSet("RC_PARAMS"))
        qputenv("RC_PARAMS", "max_success=60 max_size=120 verbose_progress=0");
}

void TestLedger::everyPathKeepsTheBooks()
{
    const bool held = rc::check("the balance, the file, the log and the history agree", [] {
        Model model;
        Sut sut;
        rc::state::check(model, sut,
                         rc::state::gen::execOneOfWithArgs<Tick, Tick, Tick, Tick, Sleep, DaysPass,
                                                           OpenOptions, TypeBalance, EditTariffs,
                                                           PressOk, PressCancel, SetLimits,
                                                           SetMobilePlan, ModemChanges,
                                                           OperatorAnswers,
                                                           Disconnect, ExitAndStart,
                                                           CrashAndStart>());
    });
    QVERIFY(held);
}

QTEST_MAIN(TestLedger)
#include "TestLedger.moc"
