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

    QStringList interfaces() override { return present; }
    QStringList defaultRouteInterfaces() const override { return routes; }

    bool onLine = false;
    QStringList present; // the interfaces there are
    QStringList routes;  // the interfaces default routes lead through
    int calls = 0;
    QString lastLink;
};
