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

private:
    bool m_available = true;
};
