/*
 * Collects each notify() title and body into `shown` in call order, so tests can compare them
 * against expected Message values with ==.
 */
#pragma once

#include "platform/Notifier.h"

#include <QList>

// Shows nothing: remembers every message, in order.
class FakeNotifier final : public Notifier
{
public:
    struct Message
    {
        QString title;
        QString body;

        bool operator==(const Message &) const = default;
    };

    void notify(const QString &title, const QString &body) override
    {
        shown.append({title, body});
    }

    QList<Message> shown;
};
