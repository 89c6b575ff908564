// The ledger as an accountant keeps it, checked after every step of long
// random runs of what a user and the world do: the meter, the strip, the
// real options dialog and the statistics window's settings, on a fake clock,
// a fake line and fake byte counters, across exits, crashes, sleeps and
// files that cannot be written for a while.
//
// The accountant prices every connection from the steps alone, with its own
// arithmetic: the seconds since the first tick with the correction at the
// tariff line ticked at that moment, and the bytes beyond the period's free
// megabytes at the home or roaming price, part by part, each part rounded
// once. After every step:
// - the connection being counted costs what the accountant says, and every
//   ended row holds the accountant's money, seconds and bytes;
// - the balance in force = the starting balance + the user's own
//   corrections - the accountant's money of every connection (a crashed
//   one: what its last checkpoint charged);
// - kalvine.ini lags the running balance on line by no more than the charge
//   since the last checkpoint whose write could work, and holds it off line
//   once no write is failing;
// - the log closes every connection but those still up at an exit or a
//   crash with the accountant's totals;
// - no box asked for during a tick waits for the user;
// - once no write has failed for a checkpoint and a tick, every ended row is
//   finished and nothing waits to be written;
// - the money of a connection never falls while it is counted.
// A crash stops the program at a point of a checkpoint (before
// it, between the history's write and the settings', or after both) with no
// destructor run; the program then starts again on what it left. An exit,
// or the display going away, may come while any file cannot be written; the
// next start, once the files can be written again, takes up what the exit
// could not write: the balance, the rows and the log's entries are whole.
// kalvine.ini may be taken away while the program runs: the next write
// puts every setting in force back.
// A failure prints the shortest sequence of steps that shows it and the
// seed that replays it (RC_PARAMS="reproduce=..."); shrinking stops after a
// few minutes, so the report comes before the test's watchdog.
#include "../support/FakeAppTraffic.h"
#include "../support/FakeClock.h"
#include "../support/FileAccessGuard.h"
#include "../support/HistoryLock.h"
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
#include "../support/StoredFiles.h"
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
#include "values/BillingPeriod.h"
#include "statistics/FrmStatistics.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

namespace {

const QString kLink = QStringLiteral("ppp0");
constexpr qint64 kStartBalance = 10000;
constexpr qint64 kCorrection = 5;
// A tick moves the clock by at most this much.
constexpr int kLongestTick = 30;
// A tick moves at most this many bytes.
constexpr qint64 kMostBytesATick = 500000;
constexpr qint64 kBytesPerMB = 1'000'000;

// The programs that move the line's bytes, as the counting service names
// them: an application's scope, a program in a session's shared scope, and
// the rest of the link's bytes.
struct Program
{
    const char *cgroup;
    const char *program;
    const char *appId;
};
constexpr Program kPrograms[] = {
    {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-41.scope",
     "firefox", "firefox"},
    {"/user.slice/user-1000.slice/session-2.scope", "apt", "session-2.scope"},
    {"other", "", "other"},
};
constexpr int kProgramCount = int(std::size(kPrograms));
using ProgramBytes = std::array<qint64, kProgramCount>;

// A balance of 100,00, the correction at 5 seconds, and two tariffs: ten
// kopecks a second in force, and a cheaper one to switch to whose price
// makes halves of a kopeck.
const QByteArray kFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                         "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                         "[other]\r\nKor=5\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\nAlt=1\r\n\r\n"
                         "[tarif]\r\n00:00 - 00:00   360,00=1\r\n08:00 - 20:00   020,03=0\r\n\r\n"
                         "[files]\r\n=0\r\n\r\n";
constexpr qint64 kFirstTariff = 36000;

// The log's disconnection entries, and how many connections it opened.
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

// The accountant's rounding: to the nearest kopeck, a half up.
qint64 rounded(__int128 numerator, qint64 denominator)
{
    return qint64((2 * numerator + denominator) / (2 * __int128(denominator)));
}

// The price of a tariff line as the user reads it: "HH:MM - HH:MM   RRR,KK".
qint64 linePrice(const QString &line)
{
    const QString figures = line.right(6);
    return figures.left(3).toLongLong() * 100 + figures.right(2).toLongLong();
}

// One connection as the accountant prices it, from what the test did.
struct Priced
{
    QDateTime started;
    qint64 startMonotonic = 0;
    qint64 perHour = 0;
    MobilePlan plan;
    qint64 homeUsedBefore = 0;

    struct Part
    {
        bool roaming = false;
        qint64 seconds = 0;
        qint64 bytes = 0;
    };
    QList<Part> closed;
    bool roaming = false;
    qint64 elapsed = 0;
    qint64 partStartSeconds = 0;
    qint64 partStartBytes = 0;
    // The bytes the line carried while it was counted, and those of them the
    // meter has read so far.
    qint64 moved = 0;
    // What each program moved of them.
    ProgramBytes programMoved{};
    qint64 read = 0;
    qint64 lastCheckpoint = 0;
    // Money at the last checkpoint whose history write, and whose settings
    // write, could work.
    qint64 moneyInHistory = 0;
    qint64 moneyInSettings = 0;
    // The home bytes the history's row held after that checkpoint: what a
    // crashed connection leaves to the period's free megabytes.
    qint64 homeInHistory = 0;

    // "" while counted, then how it ended; a crashed one is charged what its
    // last checkpoint left in the settings file.
    QString endedBy;
    qint64 crashCharge = 0;
    // The balance once it ended, as its log entry must say.
    qint64 balanceAfter = 0;

    bool pricedByData() const
    {
        return plan.homePerMB.value_or(0) != 0 || plan.roamingPerMB.value_or(0) != 0;
    }

    QList<Part> parts() const
    {
        QList<Part> all = closed;
        all.append({roaming, elapsed - partStartSeconds, read - partStartBytes});
        return all;
    }

    qint64 money() const
    {
        if (endedBy == QLatin1String("crash"))
            return crashCharge;
        return priced(true);
    }

    // Of the money, the data's alone (a crashed connection's as it ran).
    qint64 dataMoney() const { return priced(false); }

    qint64 priced(bool withTime) const
    {
        const bool roamingTariff = plan.roamingPerHour || plan.roamingPerMB;
        qint64 used = homeUsedBefore;
        qint64 total = 0;
        for (const Part &part : parts()) {
            qint64 perHourNow = perHour;
            qint64 perMB = plan.homePerMB.value_or(0);
            qint64 paid = part.bytes;
            if (part.roaming && roamingTariff) {
                perHourNow = plan.roamingPerHour.value_or(0);
                perMB = plan.roamingPerMB.value_or(0);
            }
            if (!part.roaming) {
                if (plan.allowanceMB) {
                    const qint64 left = std::max<qint64>(0, *plan.allowanceMB * kBytesPerMB - used);
                    paid = std::max<qint64>(0, part.bytes - left);
                }
                used += part.bytes;
            }
            total += (withTime ? rounded(__int128(part.seconds) * perHourNow, 3600) : 0)
                     + rounded(__int128(paid) * perMB, kBytesPerMB);
        }
        return total;
    }

    qint64 roamingBytes() const
    {
        qint64 bytes = 0;
        for (const Part &part : parts())
            bytes += part.roaming ? part.bytes : 0;
        return bytes;
    }

    // The roaming of this tick, decided before its money: a change closes
    // the part with the bytes read so far.
    void roam(bool now)
    {
        if (now == roaming)
            return;
        closed = parts();
        roaming = now;
        partStartSeconds = elapsed;
        partStartBytes = read;
    }
};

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
    // The counting service: each program's bytes since it started counting.
    FakeAppTraffic appTraffic;
    quint64 countingSince = quint64(clock.localNow().toMSecsSinceEpoch() - 1000) * 1000;
    ProgramBytes serviceCounts{};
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
        , meter({w.clock, w.probe, w.links, w.counters, w.dialUp, w.notifier, history, w.modems,
                 w.appTraffic},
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
        // The boxes of the runs before are not this run's.
        MessageBox::clearShown();
        world.probe.routes = {kLink};
        world.counters.bytes[kLink] = {};
        writeBytes(Settings::settingsPath(world.dir.path()), kFile);
        start();
    }

    ~Sut()
    {
        historyLock.reset();
        readOnly(false);
        logCannotBeWritten(false);
        // The dead programs' memory goes only now, when nothing is checked.
        dead.clear();
    }

    // A crash: the program stops where it is. No destructor runs and no
    // signal of the world reaches it again; its memory is kept until the end.
    void abandon()
    {
        QList<QObject *> objects{&run->meter, &run->operatorBalance, &run->strip};
        objects += run->strip.findChildren<QObject *>();
        objects += run->meter.findChildren<QObject *>();
        const QList<QObject *> world{&this->world.links, &this->world.modems, &this->world.ussd,
                                     &this->world.hotKeys};
        for (QObject *sender : world)
            for (QObject *receiver : objects)
                QObject::disconnect(sender, nullptr, receiver, nullptr);
        QObject::disconnect(&this->world.appTraffic, nullptr, nullptr, nullptr);
        for (QTimer *timer : run->strip.findChildren<QTimer *>())
            timer->stop();
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        dead.push_back(std::move(run));
    }

    void start()
    {
        // A request of the program before is never answered to this one.
        world.appTraffic.forget();
        run = std::make_unique<Run>(world);
        roaming = false;
    }

    // The user's corrections of the balance, summed.
    qint64 corrections = 0;
    // The balance the dialog showed when it opened, and one the user typed.
    qint64 shownBalance = 0;
    std::optional<qint64> typedBalance;

    // What is in force for the next connection, as the steps set it.
    qint64 tariff = kFirstTariff;
    MobilePlan plan;
    int periodDay = 1;
    bool dataLimits = false;
    // Whether the counted modem roams, as the meter of this run has seen it.
    bool roaming = false;

    // Every connection, in the order they began; the last may be counted.
    std::vector<Priced> books;
    Priced *counted() { return !books.empty() && books.back().endedBy.isEmpty() ? &books.back() : nullptr; }
    // The counted connection's money as last seen, and which one it was.
    qint64 lastMoney = 0;
    QDateTime lastMoneyOf;

    // The writes the world makes fail, and since when they work again.
    std::optional<FileAccessGuard> guard;
    bool folderReadOnly = false;
    bool logReadOnly = false;
    qint64 logTicked = kSettle + 1;
    // kalvine.ini taken away by another program and not written back yet.
    bool settingsRemoved = false;
    std::unique_ptr<HistoryLock> historyLock;
    // Seconds ticked since each kind of write works again.
    static constexpr qint64 kSettle = MeterSession::kCheckpointSeconds + kLongestTick + 1;
    qint64 settingsTicked = kSettle + 1;
    qint64 historyTicked = kSettle + 1;
    // The history stays locked for at most this many ticks.
    static constexpr int kLockTicks = 4;
    int historyLockTicks = 0;
    // Boxes asked for before the step that is running.
    qsizetype boxesSeen = 0;
    // The seconds the machine has slept, as of the last tick.
    qint64 sleptSoFar = 0;

    World world;
    std::unique_ptr<Run> run;
    std::vector<std::unique_ptr<Run>> dead;

    FrmOptions *options() const { return run->strip.Options; }
    bool optionsOpen() const { return options() && options()->isVisible(); }
    const QString dir() const { return world.dir.path(); }
    qint64 now() const { return world.clock.monotonicSeconds(); }
    bool settingsFail() const { return folderReadOnly; }
    bool logFails() const { return logReadOnly; }
    bool historyFails() const { return historyLock != nullptr; }

    // The test sees the files as their user does while any is read-only.
    void guardAccess()
    {
        if ((folderReadOnly || logReadOnly) && !guard)
            guard.emplace();
        else if (!folderReadOnly && !logReadOnly && guard)
            guard.reset();
    }

    // The settings folder made read-only, or writable again.
    void readOnly(bool on)
    {
        if (on && !folderReadOnly) {
            folderReadOnly = true;
            guardAccess();
            QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (!on && folderReadOnly) {
            QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
            folderReadOnly = false;
            guardAccess();
            settingsTicked = 0;
        }
    }

    // kalvine.log made read-only (immutable to a backup tool, say), or
    // writable again.
    void logCannotBeWritten(bool on)
    {
        if (on && !logReadOnly) {
            logReadOnly = true;
            guardAccess();
            QFile::setPermissions(Settings::logPath(dir()), QFileDevice::ReadOwner);
        } else if (!on && logReadOnly) {
            QFile::setPermissions(Settings::logPath(dir()),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            logReadOnly = false;
            guardAccess();
            logTicked = 0;
        }
    }

    // Every fault of the world's files lifted, as when the user frees them.
    void liftFaults()
    {
        readOnly(false);
        lockHistory(false);
        logCannotBeWritten(false);
    }

    void lockHistory(bool on)
    {
        if (on && !historyLock) {
            historyLockTicks = 0;
            historyLock = std::make_unique<HistoryLock>(Settings::historyPath(dir()));
        } else if (!on && historyLock) {
            historyLock.reset();
            historyTicked = 0;
        }
    }

    // The home bytes of the billing period before a connection that begins
    // today, as the rows and the books hold them.
    qint64 homeUsedInPeriod(const QDate &today) const
    {
        const QDate start = BillingPeriod::start(today, periodDay);
        const QDate next = BillingPeriod::next(start, periodDay);
        qint64 used = 0;
        for (const Priced &p : books) {
            const QDate day = p.started.date();
            if (day >= start && day < next)
                used += p.endedBy == QLatin1String("crash") ? p.homeInHistory
                                                             : p.read - p.roamingBytes();
        }
        return used;
    }

    // What a tick of the meter does, as the accountant sees it: the modem
    // seen, the bytes read, the money of this second.
    void accountTick(bool slept)
    {
        const bool online = world.probe.onLine;
        Priced *p = counted();
        if (p && slept)
            endCounted(QStringLiteral("suspend"));
        p = counted();
        if (!online) {
            if (p)
                endCounted(QStringLiteral("disconnect"));
            return;
        }
        const bool begins = p == nullptr;
        if (begins) {
            Priced fresh;
            fresh.started = world.clock.localNow();
            fresh.startMonotonic = now();
            fresh.perHour = tariff;
            fresh.plan = plan;
            fresh.homeUsedBefore = homeUsedInPeriod(fresh.started.date());
            fresh.lastCheckpoint = now() - MeterSession::kCheckpointSeconds;
            books.push_back(fresh);
            p = &books.back();
        }
        // The modem as the meter finds it: a searching or missing one keeps
        // the prices it had.
        const QList<Modems::Modem> modems = world.modems.modems();
        // A link without a modem begins at home.
        if (begins && modems.isEmpty())
            roaming = false;
        if (!modems.isEmpty()) {
            const Modems::Registration r = modems.first().registration;
            if (r == Modems::Registration::Home || r == Modems::Registration::Roaming)
                roaming = r == Modems::Registration::Roaming;
        }
        if (begins)
            p->roaming = roaming;
        if (p->pricedByData() || dataLimits)
            p->read = p->moved;
        p->elapsed = now() - p->startMonotonic + kCorrection;
        p->roam(roaming);
        if (now() - p->lastCheckpoint >= MeterSession::kCheckpointSeconds) {
            p->lastCheckpoint = now();
            p->read = p->moved;
            if (!historyFails()) {
                p->moneyInHistory = p->money();
                p->homeInHistory = p->read - p->roamingBytes();
            }
            if (!settingsFail())
                p->moneyInSettings = p->money();
        }
    }

    // The counting service answers the request going on: away, or with each
    // program's bytes since it started (again, from zero, when restarted).
    void answerService(bool away, bool restarted)
    {
        if (!world.appTraffic.busy())
            return;
        if (away) {
            world.appTraffic.answerUnavailable(AppTrafficReply::Status::NotInstalled);
            return;
        }
        if (restarted) {
            world.countingSince = quint64(world.clock.localNow().toMSecsSinceEpoch()) * 1000;
            world.serviceCounts = {};
        }
        QList<AppTrafficRow> rows;
        for (int i = 0; i < kProgramCount; ++i)
            rows.append({QLatin1String(kPrograms[i].cgroup), QLatin1String(kPrograms[i].program),
                         kLink, quint64(world.serviceCounts[i]), 0});
        world.appTraffic.answerRows(rows, world.countingSince);
    }

    // The end of the counted connection: the bytes read once more.
    void endCounted(const QString &how)
    {
        Priced &p = books.back();
        p.read = p.moved;
        p.endedBy = how;
        p.balanceAfter = expectedBalance();
    }

    qint64 charged() const
    {
        qint64 money = 0;
        for (const Priced &p : books)
            money += p.money();
        return money;
    }

    qint64 expectedBalance() const { return kStartBalance + corrections - charged(); }

    // The row of a connection, found by its first second.
    std::optional<ConnectionRecord> rowOf(const Priced &p, const QList<ConnectionRecord> &rows) const
    {
        for (const ConnectionRecord &row : rows)
            if (row.started == p.started)
                return row;
        return std::nullopt;
    }

    // A checkpoint and a tick have passed since every write works again.
    bool settingsSettled() const { return !settingsFail() && settingsTicked > kSettle; }
    bool settled() const
    {
        return settingsSettled() && !historyFails() && historyTicked > kSettle && !logFails()
               && logTicked > kSettle;
    }

    // dataMoney is what the shares must add up to, or -1 when only their
    // bounds are known (a row of a checkpoint before the last).
    static void checkPrograms(const QList<AppUsageRecord> &apps, const Priced &p,
                              qint64 dataMoney, qint64 rowMoney)
    {
        if (apps.isEmpty())
            return;
        qint64 shared = 0;
        for (const AppUsageRecord &app : apps) {
            RC_ASSERT(app.money >= 0 && app.money <= rowMoney);
            shared += app.money;
            int index = 0;
            while (index < kProgramCount
                   && (app.appId != QLatin1String(kPrograms[index].appId)
                       || app.program != QLatin1String(kPrograms[index].program)))
                ++index;
            RC_ASSERT(index < kProgramCount);
            RC_ASSERT(app.received + app.sent <= p.programMoved[index]);
        }
        if (dataMoney >= 0)
            RC_ASSERT(shared == dataMoney);
        RC_ASSERT(shared <= rowMoney);
    }

    void checkLedger()
    {
        const QList<ConnectionRecord> rows = run->history.connections();
        const MeterSession &meter = run->meter;
        const Priced *p = books.empty() || !books.back().endedBy.isEmpty() ? nullptr : &books.back();
        RC_ASSERT(meter.onLine() == (p != nullptr));

        // What the meter charges is what the accountant prices.
        if (p) {
            RC_ASSERT(meter.reading().money == p->money());
            RC_ASSERT(meter.reading().elapsed == p->elapsed);
            if (p->started == lastMoneyOf)
                RC_ASSERT(meter.reading().money >= lastMoney);
        }
        lastMoney = p ? p->money() : 0;
        lastMoneyOf = p ? p->started : QDateTime();
        const qint64 balance = meter.runningBalance();
        RC_ASSERT(balance == expectedBalance());

        for (const Priced &b : books) {
            const std::optional<ConnectionRecord> row = rowOf(b, rows);
            if (!b.endedBy.isEmpty() && b.endedBy != QLatin1String("crash")) {
                if (!row || row->endedBy.isEmpty()) {
                    // Not finished only while a write has failed lately.
                    RC_ASSERT(!settled());
                    continue;
                }
                RC_ASSERT(row->endedBy == b.endedBy);
                RC_ASSERT(row->money == b.money());
                RC_ASSERT(row->seconds == b.elapsed);
                RC_ASSERT(row->received.value_or(-1) + row->sent.value_or(-1) == b.moved);
                RC_ASSERT(row->roamingBytes == b.roamingBytes());
            } else if (b.endedBy.isEmpty()) {
                // The counted row lags by one checkpoint at most.
                RC_ASSERT(row.has_value() || !settled());
                if (row)
                    RC_ASSERT(row->money >= b.moneyInHistory && row->money <= b.money());
            }
        }
        if (settled())
            RC_ASSERT(!meter.writesBehind());

        // Each program's money is its share of the data money, no program
        // pays beyond its row, and none has more bytes than it moved.
        if (p)
            checkPrograms(meter.countedApps(), *p, p->dataMoney(), p->money());
        for (const Priced &b : books) {
            const std::optional<ConnectionRecord> row = rowOf(b, rows);
            if (!row)
                continue;
            const QList<AppUsageRecord> apps = run->history.appUsage(row->id);
            const bool finished = !b.endedBy.isEmpty() && b.endedBy != QLatin1String("crash")
                                  && row->endedBy == b.endedBy;
            checkPrograms(apps, b, finished ? b.dataMoney() : -1, row->money);
        }

        // kalvine.ini taken away comes back with every setting in force.
        if (settingsRemoved && QFile::exists(Settings::settingsPath(dir()))) {
            settingsRemoved = false;
            const QString file = QString::fromUtf8(readBytes(Settings::settingsPath(dir())));
            static const QRegularExpression tickedLine(
                QStringLiteral("\\r\\n(\\d\\d:\\d\\d - \\d\\d:\\d\\d   \\d{3},\\d\\d)=1\\r\\n"));
            const QRegularExpressionMatch ticked = tickedLine.match(file);
            RC_ASSERT(ticked.hasMatch());
            RC_ASSERT(linePrice(ticked.captured(1)) == tariff);
            if (plan.homePerMB)
                RC_ASSERT(file.contains(QStringLiteral("PerMB=") + Settings::limitText(plan.homePerMB)
                                        + QStringLiteral("\r\n")));
        }

        // While the settings cannot be written the file keeps what it had;
        // a checkpoint after they can, it follows again.
        // Nothing to compare while kalvine.ini is away, until the meter
        // writes it back.
        const qint64 lag = settingsRemoved ? 0 : storedBalance(dir()) - balance;
        if (settingsRemoved) {
        } else if (p && settingsSettled()) {
            RC_ASSERT(lag >= 0);
            RC_ASSERT(lag <= p->money() - p->moneyInSettings);
        } else if (!p && !settingsFail() && !meter.writesBehind()) {
            RC_ASSERT(lag == 0);
        }

        // The log's closing totals, in the order the connections ended, once
        // it can be written and a checkpoint has passed since.
        if (logFails() || logTicked <= kSettle)
            return checkBoxes();
        const LogTotals log = readLog(dir());
        RC_ASSERT(log.connections == int(books.size()));
        QList<QStringList> closed;
        for (const Priced &b : books) {
            if (b.endedBy == QLatin1String("disconnect") || b.endedBy == QLatin1String("suspend"))
                closed.append({QLatin1String(" Time = ") + TimeText::timeText(b.elapsed),
                               QLatin1String(" Money = ") + Money::moneyText(b.money()),
                               QLatin1String(" Account = ") + Money::balanceText(b.balanceAfter)});
        }
        RC_ASSERT(log.disconnections.size() == closed.size());
        for (qsizetype i = 0; i < closed.size(); ++i) {
            RC_ASSERT(log.disconnections[i][0] == closed[i][0]);
            RC_ASSERT(log.disconnections[i][1] == closed[i][1]);
            RC_ASSERT(log.disconnections[i][2] == closed[i][2]);
        }

        checkBoxes();
    }

    // No box asked for during the step waited for the user, unless the
    // user's own command asked for it (OK's refusal, the operator's reply).
    void checkBoxes()
    {
        const QList<MessageBox::Shown> &shown = MessageBox::shown();
        for (qsizetype i = boxesSeen; i < shown.size(); ++i) {
            if (shown[i].waited && !userAsked)
                RC_LOG() << "a box waited: " << shown[i].title.toStdString() << ": "
                         << shown[i].text.toStdString() << "\n";
            RC_ASSERT(!shown[i].waited || userAsked);
        }
        boxesSeen = shown.size();
        userAsked = false;
    }
    // The step running is a command of the user's, whose box may wait.
    bool userAsked = false;
};

// What the generator needs to know to offer steps that make sense.
struct Model
{
    bool online = false; // the line, as the world has it
    bool settingsFail = false;
    bool historyFails = false;
    // The machine slept since the last tick.
    bool slept = false;
    // The running program counts a connection.
    bool counting = false;
    // Seconds ticked since the settings, and the history, could be written again.
    qint64 settingsQuiet = 1'000'000;
    qint64 historyQuiet = 1'000'000;
    // Ticks the history has been locked: a backup lets it go after a few,
    // which keeps a run's waits for the lock short.
    int historyLockTicks = 0;
    bool logFails = false;
    // kalvine.ini was taken away and no exit has written it back since.
    bool settingsRemoved = false;
    // A setting other than the balance was changed while kalvine.ini could
    // not be written, and no checkpoint has written it since: an exit now
    // would lose it (what an exit keeps for the next start is the balance,
    // the rows and the log's lines).
    bool changedWhileUnwritable = false;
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
    // Now and then half a megabyte: half a kopeck at an odd price a megabyte.
    qint64 received = *rc::gen::weightedOneOf<qint64>(
        {{4, rc::gen::inRange<qint64>(0, kMostBytesATick * 4 / 5)},
         {1, rc::gen::just<qint64>(kBytesPerMB / 2)}});
    qint64 sent = *rc::gen::inRange<qint64>(0, kMostBytesATick / 5);
    // How the bytes are shared among the programs.
    std::array<int, kProgramCount> weights{*rc::gen::inRange(0, 4), *rc::gen::inRange(0, 4),
                                           *rc::gen::inRange(0, 2)};
    // The counting service's answer to the meter's request comes before it.
    bool answered = *rc::gen::arbitrary<bool>();
    // The user watches the programs' page, so the meter asks every tick.
    bool watching = *rc::gen::arbitrary<bool>();

    void apply(Model &model) const override
    {
        model.online = online;
        model.slept = false;
        model.counting = online;
        if (model.historyFails && ++model.historyLockTicks >= Sut::kLockTicks) {
            model.historyFails = false;
            model.historyQuiet = 0;
        }
        model.settingsQuiet += seconds;
        model.historyQuiet += seconds;
        if (!model.settingsFail && model.settingsQuiet > Sut::kSettle)
            model.changedWhileUnwritable = false;
    }
    void run(const Model &, Sut &sut) const override
    {
        const bool slept = sut.world.clock.monotonicSeconds() - sut.world.clock.awakeSeconds()
                           != sut.sleptSoFar;
        sut.sleptSoFar = sut.world.clock.monotonicSeconds() - sut.world.clock.awakeSeconds();
        if (sut.historyFails() && ++sut.historyLockTicks >= Sut::kLockTicks)
            sut.lockHistory(false);
        sut.world.clock.advance(seconds);
        sut.world.probe.onLine = online;
        sut.settingsTicked += seconds;
        sut.historyTicked += seconds;
        sut.logTicked += seconds;
        if (answered)
            sut.answerService(false, false);
        // The timer runs until the strip unloads, whatever window is open.
        RC_ASSERT(sut.run->strip.Timer1->isActive());
        sut.run->strip.Timer1_Timer();
        if (watching)
            sut.run->meter.askApps();
        sut.accountTick(slept);
        sut.checkLedger();
        if (Priced *p = sut.counted()) {
            InterfaceCounters::Bytes &bytes = sut.world.counters.bytes[kLink];
            bytes.received += quint64(received);
            bytes.sent += quint64(sent);
            p->moved += received + sent;
            int weight = 0;
            for (int w : weights)
                weight += w;
            qint64 left = received + sent;
            for (int i = 0; i < kProgramCount && weight > 0; ++i) {
                const qint64 share = i == kProgramCount - 1 ? left
                                                            : (received + sent) * weights[i] / weight;
                p->programMoved[i] += share;
                sut.world.serviceCounts[i] += share;
                left -= share;
            }
        }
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

    void apply(Model &model) const override { model.slept = true; }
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

// The user adds a tariff line of any price the dialog takes.
struct AddTariff : Step
{
    int roubles = *rc::gen::inRange(0, 1000);
    int kopecks = *rc::gen::inRange(0, 100);

    void run(const Model &, Sut &sut) const override
    {
        if (!sut.optionsOpen())
            return;
        FrmOptions *o = sut.options();
        o->TxtTarRub->setText(QString::number(roubles));
        o->TxtTarKop->setText(QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0')));
        o->CmdAdd_Click();
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "AddTariff(" << roubles << "," << kopecks << ")";
    }
};

// The user ticks or deletes a tariff line of the open dialog; deleting the
// ticked one, or every one, makes the next OK refused.
struct EditTariffs : Step
{
    bool tick = *rc::gen::arbitrary<bool>();
    int line = *rc::gen::inRange(0, 4);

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

// OK: the last ticked line is the next connection's tariff once the dialog
// closes.
// Marks a change of a setting made while kalvine.ini cannot take it.
void changedSettings(Model &model)
{
    if (model.settingsFail || model.settingsQuiet <= Sut::kSettle)
        model.changedWhileUnwritable = true;
}

struct PressOk : Step
{
    void apply(Model &model) const override { changedSettings(model); }
    void run(const Model &, Sut &sut) const override
    {
        if (!sut.optionsOpen())
            return;
        // A typed balance is the balance before the connection being counted.
        const qint64 before =
            sut.expectedBalance() + (sut.run->meter.onLine() ? sut.run->meter.reading().money : 0);
        std::optional<qint64> ticked;
        const QListWidget *list = sut.options()->LstSpis;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                ticked = linePrice(list->item(i)->text());
        sut.userAsked = true;
        sut.options()->CmdOK_Click();
        if (!sut.optionsOpen()) {
            RC_ASSERT(ticked.has_value());
            sut.tariff = *ticked;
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
    void apply(Model &model) const override { changedSettings(model); }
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
        sut.periodDay = periodDay;
        sut.dataLimits = dataWarnMB || dataLimitMB;
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << "SetLimits(warn " << warn.value_or(-1) << ", hang up " << hangUp << ", day "
           << periodDay << ", data " << dataWarnMB.value_or(-1) << "/"
           << dataLimitMB.value_or(-1) << " MB)";
    }
};

// A price or an amount of any size: most small, some up to `most`.
std::optional<qint64> maybeAnySize(qint64 most)
{
    if (!*rc::gen::arbitrary<bool>())
        return std::nullopt;
    const int digits = *rc::gen::inRange(1, int(std::log10(double(most))) + 2);
    qint64 top = 1;
    for (int i = 0; i < digits; ++i)
        top *= 10;
    return *rc::gen::inRange<qint64>(0, std::min(top, most + 1));
}

// The user sets a mobile plan in the statistics window's settings: prices
// by the megabyte and an hour roaming, and free megabytes, each set or not,
// of every size.
struct SetMobilePlan : Step
{
    void apply(Model &model) const override { changedSettings(model); }
    MobilePlan plan{maybeAnySize(100'000'00), maybeAnySize(100'000'00), maybeAnySize(100'000'00),
                    maybeAnySize(20), QString(),
                    *rc::gen::element(QString(), QStringLiteral("*100#")),
                    *rc::gen::arbitrary<bool>()};

    void run(const Model &, Sut &sut) const override
    {
        FrmKalvine &strip = sut.run->strip;
        strip.mnuStat_Click();
        emit strip.Statistics->mobilePlanChanged(plan);
        strip.Statistics->hide();
        sut.plan = plan;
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
struct OperatorReplies : Step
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
        sut.userAsked = true;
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

// The settings folder turns read-only (a full or read-only disk, a managed
// machine) or writable again.
struct SettingsFault : Step
{
    bool on = *rc::gen::arbitrary<bool>();

    void apply(Model &model) const override
    {
        if (model.settingsFail && !on)
            model.settingsQuiet = 0;
        model.settingsFail = on;
    }
    void run(const Model &, Sut &sut) const override
    {
        sut.readOnly(on);
        // The fault is really there: nothing new can be made in the folder.
        QFile probe(QDir(sut.dir()).filePath(QStringLiteral("probe")));
        const bool made = probe.open(QIODevice::WriteOnly);
        if (made)
            probe.remove();
        RC_ASSERT(made != on);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << (on ? "SettingsCannotBeWritten" : "SettingsWritableAgain");
    }
};

// kalvine.log cannot be written for a while, or can again.
struct LogFault : Step
{
    bool on = *rc::gen::arbitrary<bool>();

    void apply(Model &model) const override { model.logFails = on; }
    void run(const Model &, Sut &sut) const override
    {
        sut.logCannotBeWritten(on);
        QFile log(Settings::logPath(sut.dir()));
        RC_ASSERT(log.open(QIODevice::WriteOnly | QIODevice::Append) != on);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << (on ? "LogCannotBeWritten" : "LogWritableAgain");
    }
};

// Another program (a cleaner, a syncing tool) takes kalvine.ini away.
struct SettingsRemoved : Step
{
    void checkPreconditions(const Model &model) const override
    {
        RC_PRE(!model.settingsFail && !model.settingsRemoved);
    }
    void apply(Model &model) const override { model.settingsRemoved = true; }
    void run(const Model &, Sut &sut) const override
    {
        RC_ASSERT(QFile::remove(Settings::settingsPath(sut.dir())));
        sut.settingsRemoved = true;
        sut.checkLedger();
    }
    void show(std::ostream &os) const override { os << "SettingsRemoved"; }
};

// Another program locks the history, or lets it go.
struct HistoryFault : Step
{
    bool on = *rc::gen::arbitrary<bool>();

    void apply(Model &model) const override
    {
        if (model.historyFails && !on)
            model.historyQuiet = 0;
        if (!model.historyFails && on)
            model.historyLockTicks = 0;
        model.historyFails = on;
    }
    void run(const Model &, Sut &sut) const override
    {
        sut.lockHistory(on);
        RC_ASSERT(!on || (sut.historyLock && sut.historyLock->locked()));
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << (on ? "HistoryLocked" : "HistoryFreed");
    }
};

// The counting service answers the meter's request, is away, or has
// started counting again from zero.
struct ServiceAnswers : Step
{
    enum class How { Counts, Away, Restarted };
    How how = *rc::gen::weightedElement<How>({{1, How::Counts}, {1, How::Away}, {2, How::Restarted}});

    void run(const Model &, Sut &sut) const override
    {
        sut.answerService(how == How::Away, how == How::Restarted);
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        static const char *const names[] = {"counts", "away", "restarted"};
        os << "ServiceAnswers(" << names[int(how)] << ")";
    }
};

// The program ends, by Esc or with its display gone (Qt ends the process
// without the strip's shut-down; the meter's own runs at exit), whatever
// file cannot be written then. The user then frees the files and starts it
// again: the start takes up what the exit could not write.
struct ExitAndStart : Step
{
    bool displayLost = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});

    void checkPreconditions(const Model &model) const override
    {
        RC_PRE(!model.changedWhileUnwritable);
        // kalvine.ini away and its folder read-only: the exit can put back
        // only the balance, and the start makes the default file.
        RC_PRE(!(model.settingsRemoved && model.settingsFail));
    }
    void apply(Model &model) const override
    {
        model.counting = false;
        model.settingsFail = false;
        model.historyFails = false;
        model.logFails = false;
        model.settingsRemoved = false;
        model.settingsQuiet = model.historyQuiet = 1'000'000;
    }
    void run(const Model &, Sut &sut) const override
    {
        if (displayLost)
            sut.run->meter.unload(false);
        else
            sut.run->strip.close();
        if (sut.counted())
            sut.endCounted(QStringLiteral("exit"));
        const qint64 balance = sut.run->meter.runningBalance();
        RC_ASSERT(balance == sut.expectedBalance());
        const bool faults = sut.settingsFail() || sut.historyFails() || sut.logFails();
        if (!faults) {
            RC_ASSERT(storedBalance(sut.dir()) == balance);
            RC_ASSERT(!sut.run->meter.writesBehind());
        }
        if (displayLost)
            sut.abandon();
        else
            sut.run.reset();
        sut.liftFaults();
        sut.settingsRemoved = false;
        sut.settingsTicked = sut.historyTicked = sut.logTicked = Sut::kSettle + 1;
        sut.typedBalance.reset();
        sut.start();
        RC_ASSERT(sut.run->meter.runningBalance() == balance);
        RC_ASSERT(storedBalance(sut.dir()) == balance);
        RC_ASSERT(!sut.run->meter.writesBehind());
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        os << (displayLost ? "DisplayLostAndStart" : "ExitAndStart");
    }
};

// Where in a checkpoint the process dies.
enum class CrashPoint { BeforeTheTick, BetweenTheWrites, AfterASettingsWriteOnly, AfterBoth };

// The process dies on line at a point of its next checkpoint: the write
// after that point fails, the tick runs, and the program is dropped there
// with no destructor run and nothing of it heard again; the program then
// starts again on the files it left.
struct CrashAndStart : Step
{
    CrashPoint point = *rc::gen::element(CrashPoint::BeforeTheTick, CrashPoint::BetweenTheWrites,
                                         CrashPoint::AfterASettingsWriteOnly, CrashPoint::AfterBoth);

    void checkPreconditions(const Model &model) const override
    {
        RC_PRE(model.counting && !model.slept);
        // What was set, or ended, while a file could not be written reaches
        // it at the next checkpoint; a crash before it loses that, which no
        // books can hold against the meter. The crash's own point may fail
        // either write.
        RC_PRE(!model.settingsFail && model.settingsQuiet > Sut::kSettle);
        RC_PRE(!model.historyFails && model.historyQuiet > Sut::kSettle);
        // A start without kalvine.ini takes the defaults, as a first start.
        RC_PRE(!model.settingsRemoved);
        RC_PRE(!model.logFails);
    }
    void apply(Model &model) const override { model.counting = false; }
    void run(const Model &, Sut &sut) const override
    {
        Priced *p = sut.counted();
        RC_ASSERT(bool(p));
        const qint64 historyBefore = p->moneyInHistory;
        const qint64 settingsMark = p->moneyInSettings;
        if (point != CrashPoint::BeforeTheTick) {
            // The next tick is the checkpoint.
            sut.world.clock.advance(
                std::max<qint64>(1, MeterSession::kCheckpointSeconds - (sut.now() - p->lastCheckpoint)));
            const bool wasReadOnly = sut.settingsFail();
            const bool wasLocked = sut.historyFails();
            if (point == CrashPoint::BetweenTheWrites)
                sut.readOnly(true);
            if (point == CrashPoint::AfterASettingsWriteOnly)
                sut.lockHistory(true);
            sut.run->strip.Timer1_Timer();
            // The accountant follows that last tick with the faults of its moment.
            sut.accountTick(false);
            if (!wasReadOnly)
                sut.readOnly(false);
            if (!wasLocked)
                sut.lockHistory(false);
        }
        p = &sut.books.back();
        const qint64 moneyAtCrash = p->money();
        const QByteArray settingsLeft = readBytes(Settings::settingsPath(sut.dir()));
        const QByteArray logLeft = readBytes(Settings::logPath(sut.dir()));
        sut.abandon();
        {
            HistoryLock probe(Settings::historyPath(sut.dir()));
            RC_ASSERT(probe.locked());
        }
        RC_ASSERT(readBytes(Settings::settingsPath(sut.dir())) == settingsLeft);
        sut.typedBalance.reset();
        sut.start();
        RC_ASSERT(readBytes(Settings::logPath(sut.dir())).startsWith(logLeft));

        // What the next run charges for the dead connection is what its last
        // checkpoint wrote: no more than its money, and no less than the last
        // checkpoint's whose write could work.
        const qint64 without = kStartBalance + sut.corrections - (sut.charged() - p->money());
        p->endedBy = QStringLiteral("crash");
        p->crashCharge = without - sut.run->meter.runningBalance();
        RC_ASSERT(p->crashCharge <= moneyAtCrash);
        RC_ASSERT(p->crashCharge >= std::min(settingsMark, moneyAtCrash));
        const std::optional<ConnectionRecord> row = sut.rowOf(*p, sut.run->history.connections());
        if (row) {
            RC_ASSERT(row->endedBy == QLatin1String("crash"));
            RC_ASSERT(row->money <= moneyAtCrash && row->money >= historyBefore);
        } else {
            // A history that could not be written, or opened in a folder
            // that cannot be written, has no row of it yet.
            RC_ASSERT(sut.historyFails() || sut.settingsFail() || historyBefore == 0);
        }
        sut.checkLedger();
    }
    void show(std::ostream &os) const override
    {
        static const char *const names[] = {"before the tick", "between the writes",
                                            "after the settings' write alone", "after both writes"};
        os << "CrashAndStart(" << names[int(point)] << ")";
    }
};

// A property whose failing runs shrink for at most a few minutes: after that
// every smaller case passes at once, so RapidCheck reports the smallest
// failing sequence found so far, with its seed and its reproduce string,
// before the test's watchdog ends the run.
template<typename Property>
auto shrinkingBounded(Property property)
{
    return [property] {
        static QElapsedTimer sinceFailure;
        constexpr qint64 kShrinkingMs = 3 * 60 * 1000;
        if (sinceFailure.isValid() && sinceFailure.elapsed() > kShrinkingMs)
            return;
        try {
            property();
        } catch (...) {
            if (!sinceFailure.isValid())
                sinceFailure.start();
            throw;
        }
    };
}

} // namespace

class TestLedger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPathKeepsTheBooks();
    void everyProgramPaysItsShare();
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
        qputenv("RC_PARAMS", "max_success=60 max_size=60 verbose_progress=0");
}

void TestLedger::everyPathKeepsTheBooks()
{
    const bool held = rc::check("the balance, the file, the log and the history agree", shrinkingBounded([] {
        Model model;
        Sut sut;
        rc::state::check(model, sut,
                         rc::state::gen::execOneOfWithArgs<
                             Tick, Tick, Tick, Tick, Tick, Tick, Sleep, DaysPass, OpenOptions,
                             TypeBalance, AddTariff, EditTariffs, PressOk, PressCancel, SetLimits,
                             SetMobilePlan, ModemChanges, OperatorReplies, Disconnect, ServiceAnswers, ServiceAnswers,
                             SettingsFault, HistoryFault, LogFault, SettingsRemoved, ExitAndStart,
                             CrashAndStart>());
    }));
    QVERIFY(held);
}

// The same books over the steps that move data and change its prices, so
// that long connections with many answers of the counting service come up.
void TestLedger::everyProgramPaysItsShare()
{
    const bool held = rc::check("each program's money is its share of the data money", shrinkingBounded([] {
        Model model;
        Sut sut;
        // Data has a price from the start: a few kopecks to a few roubles a
        // megabyte, at home and sometimes roaming, often with free megabytes.
        SetMobilePlan priced;
        priced.plan.homePerMB = *rc::gen::inRange<qint64>(1, 100'00);
        if (*rc::gen::arbitrary<bool>())
            priced.plan.allowanceMB = *rc::gen::inRange<qint64>(0, 2);
        if (*rc::gen::arbitrary<bool>())
            priced.plan.roamingPerMB = *rc::gen::inRange<qint64>(1, 1000'00);
        priced.run(model, sut);
        rc::state::check(model, sut,
                         rc::state::gen::execOneOfWithArgs<
                             Tick, Tick, Tick, Tick, Tick, Tick, Tick, Tick, SetMobilePlan,
                             ModemChanges, ServiceAnswers, Disconnect, Sleep, DaysPass,
                             SettingsFault, HistoryFault, ExitAndStart, CrashAndStart>());
    }));
    QVERIFY(held);
}

QTEST_MAIN(TestLedger)
#include "TestLedger.moc"
