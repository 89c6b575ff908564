#pragma once

#include "platform/Notifier.h"

// Sends the message to the desktop's notification service
// (org.freedesktop.Notifications) on the session bus, without waiting for an
// answer. Without a session bus, or with no service on it, nothing is shown.
class DesktopNotifier final : public Notifier
{
public:
    void notify(const QString &title, const QString &body) override;
};
