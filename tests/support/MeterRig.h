#pragma once

#include "history/History.h"
#include "meter/MeterSession.h"
#include "settings/AppDir.h"
#include "FakeAppTraffic.h"
#include "FakeClock.h"
#include "FakeConnectionProbe.h"
#include "FakeDialUp.h"
#include "FakeInterfaceCounters.h"
#include "FakeModems.h"
#include "FakeNetworkLinks.h"
#include "FakeNotifier.h"

// A meter over a folder with every system service a fake, for tests that
// drive it by hand: set the probe, move the clock, tick.
struct MeterRig
{
    explicit MeterRig(const QString &dir)
        : history(Settings::historyPath(dir), clock)
        , meter({clock, probe, links, counters, dialUp, notifier, history, modems, appTraffic}, dir)
    {
    }

    // Starts on the folder's files with `link` as the only route, its
    // counters at zero.
    void load(const QString &link)
    {
        probe.routes = {link};
        counters.bytes[link] = {0, 0};
        meter.load();
    }
    // A tick after `seconds`.
    const Reading &tick(int seconds = 1)
    {
        clock.advance(seconds);
        return meter.tick();
    }
    // On line on `link` for `seconds`, then `bytes` received in the last of them.
    void connectFor(const QString &link, int seconds, qint64 bytes = 0)
    {
        probe.onLine = true;
        tick();
        tick(seconds - 1);
        counters.bytes[link].received += quint64(bytes);
        tick();
    }

    FakeClock clock;
    FakeConnectionProbe probe;
    FakeNetworkLinks links;
    FakeInterfaceCounters counters;
    FakeDialUp dialUp;
    FakeNotifier notifier;
    FakeModems modems;
    FakeAppTraffic appTraffic;
    History history;
    MeterSession meter;
};
