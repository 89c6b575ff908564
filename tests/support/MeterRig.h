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
