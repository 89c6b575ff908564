#pragma once

#include "platform/ConnectionProbe.h"

// Says what the test sets, and remembers what it was asked.
class FakeConnectionProbe final : public ConnectionProbe
{
public:
    bool isOnLine(const QString &link) override
    {
        ++calls;
        lastLink = link;
        return onLine;
    }

    bool onLine = false;
    int calls = 0;
    QString lastLink;
};
