// The programs' rows of the last month and of the last year, read from a
// history of one year and from one of ten with the same connections a day:
// the reads go through the index on the start and the key of the programs'
// rows, so the years behind should cost nothing. The sums of the same days
// beside them, for scale. Prints the median of many reads in milliseconds
// and the ratio of ten years to one.
//
//   reads [ROUNDS]
#include "history/History.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The time only names a file set aside, which a sound history never is.
class Now final : public Clock
{
public:
    QDateTime localNow() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicSeconds() const override { return 0; }
    qint64 awakeSeconds() const override { return 0; }
};

constexpr int kPerDay = 4;
const QDateTime kLast(QDate(2030, 12, 31), QTime(20, 0), QTimeZone(3 * 3600));

AppUsageRecord row(const char *appId, const char *name, const char *program, qint64 bytes)
{
    return {QString::fromLatin1(appId), QString::fromLatin1(name), QString::fromLatin1(program),
            bytes, bytes / 10, bytes / 100000};
}

// `years` of connections up to kLast, kPerDay a day, each with five programs.
bool fill(History &history, int years)
{
    const int days = years * 365;
    for (int day = days - 1; day >= 0; --day) {
        for (int i = 0; i < kPerDay; ++i) {
            ConnectionRecord r;
            r.started = kLast.addDays(-day).addSecs(-i * 3 * 3600);
            r.ended = r.started.addSecs(1800);
            r.seconds = 1800;
            r.received = 50'000'000;
            r.sent = 5'000'000;
            r.apps = {row("org.mozilla.firefox", "Firefox", "firefox", 30'000'000),
                      row("org.mozilla.firefox", "Firefox", "Socket Process", 5'000'000),
                      row("org.telegram.desktop", "Telegram", "Telegram", 10'000'000),
                      row("session-2.scope", "", "apt", 4'000'000),
                      row("other", "", "", 1'000'000)};
            if (history.begin(r) <= 0)
                return false;
        }
    }
    return true;
}

double medianMs(int rounds, const std::function<qsizetype()> &read)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (read() == 0)
            return -1;
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 51;
    const Now clock;
    const QDate last = kLast.date();
    struct Read
    {
        const char *label;
        std::function<qsizetype(const History &)> read;
    };
    const Read reads[] = {
        {"programs of the last month",
         [last](const History &h) { return h.appUsageBetween(last.addDays(-29), last).size(); }},
        {"programs of the last year",
         [last](const History &h) { return h.appUsageBetween(last.addDays(-364), last).size(); }},
        {"programs of the newest connection",
         [](const History &h) { return h.appUsage(h.page(nullptr, 1).value(0).id).size(); }},
        {"sums of the last month's days",
         [last](const History &h) { return h.daySums(last.addDays(-29), last).size(); }},
    };
    const int years[] = {1, 10};
    double ms[std::size(reads)][std::size(years)] = {};
    for (size_t y = 0; y < std::size(years); ++y) {
        QTemporaryDir dir;
        History history(dir.filePath(QStringLiteral("kalvine-history.sqlite")), clock);
        if (!history.open() || !fill(history, years[y])) {
            std::fprintf(stderr, "reads: cannot make a history of %d years\n", years[y]);
            return 1;
        }
        for (size_t r = 0; r < std::size(reads); ++r)
            ms[r][y] = medianMs(rounds, [&] { return reads[r].read(history); });
    }
    std::printf("== The programs' rows from years of history, %d connections a day, median of %d"
                " reads, ms\n",
                kPerDay, rounds);
    std::printf("%-36s %9s %9s %7s\n", "read", "1 year", "10 years", "ratio");
    for (size_t r = 0; r < std::size(reads); ++r)
        std::printf("%-36s %9.3f %9.3f %7.2f\n", reads[r].label, ms[r][0], ms[r][1],
                    ms[r][1] / ms[r][0]);
    return 0;
}
