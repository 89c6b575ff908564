#pragma once

#include "counter/FrmKalvine.h"
#include "meter/OperatorBalance.h"
#include "platform/HotKeysWarning.h"
#include "MeterRig.h"
#include "FakeHotKeys.h"
#include "FakeProcessStarter.h"
#include "FakeShell.h"
#include "FakeUssd.h"

// The strip over a meter on fakes: what the tests of drawing and commands
// build, with every system service a fake the test can set and read.
struct StripRig : MeterRig
{
    explicit StripRig(const QString &dir)
        : MeterRig(dir)
        , operatorBalance(meter, ussd)
        , strip(meter, {shell, starter, &hotKeys, &hotKeysWarning, &operatorBalance})
    {
    }

    FakeShell shell;
    FakeProcessStarter starter;
    FakeHotKeys hotKeys;
    HotKeysWarning hotKeysWarning;
    FakeUssd ussd;
    OperatorBalance operatorBalance;
    FrmKalvine strip;
};
