#pragma once

#include "platform/Modems.h"

// Modems the test sets by hand; every set() is one change, as one signal of
// the service is.
class FakeModems final : public Modems
{
public:
    using Modems::Modems;

    bool available() const override { return present; }
    QList<Modem> modems() const override { return present ? all : QList<Modem>(); }

    void set(const QList<Modem> &modems)
    {
        all = modems;
        emit changed();
    }

    // The service comes or goes; its modems go with it.
    void setPresent(bool yes)
    {
        present = yes;
        emit changed();
    }

    bool present = true;
    QList<Modem> all;
};
