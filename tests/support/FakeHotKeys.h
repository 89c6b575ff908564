#pragma once

#include "platform/HotKeys.h"

// Hot keys the test presses by hand; available() says what the test sets.
class FakeHotKeys final : public HotKeys
{
public:
    using HotKeys::HotKeys;

    bool available() const override { return m_available; }
    void setAvailable(bool available) { m_available = available; }

    void press(Combination combination) { emit pressed(combination); }
    void start(int language) override { started.append(language); }

    // The language of each start() call, in order.
    QList<int> started;

private:
    bool m_available = true;
};
