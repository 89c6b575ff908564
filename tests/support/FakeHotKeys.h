#pragma once

#include "platform/HotKeys.h"

#include <QStringList>

// Hot keys the test presses by hand; available() says what the test sets.
class FakeHotKeys final : public HotKeys
{
public:
    using HotKeys::HotKeys;

    bool available() const override { return m_available; }
    void setAvailable(bool available) { m_available = available; }

    void press(Combination combination) { emit pressed(combination); }
    void start(int language) override { calls.append(QStringLiteral("start %1").arg(language)); }
    void stop() override { calls.append(QStringLiteral("stop")); }

    // "start <language>" and "stop", in the order they were called.
    QStringList calls;

private:
    bool m_available = true;
};
