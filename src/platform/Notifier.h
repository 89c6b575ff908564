#pragma once

#include <QString>

// Shows the user a message outside the strip, as the desktop shows
// notifications. Fire and forget: it returns at once, tells nothing of whether
// the message was shown, and never blocks the caller.
class Notifier
{
public:
    virtual ~Notifier() = default;

    virtual void notify(const QString &title, const QString &body) = 0;
};
