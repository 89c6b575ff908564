#pragma once

#include "platform/ProcessStarter.h"

#include <QList>

#include <optional>

// Starts nothing: remembers each program and its arguments, and succeeds
// unless told to fail with an error text.
class FakeProcessStarter final : public ProcessStarter
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
    };

    bool startDetached(const QString &program, const QStringList &arguments,
                       QString *errorText) override
    {
        calls.append({program, arguments});
        if (!failure)
            return true;
        if (errorText)
            *errorText = *failure;
        return false;
    }

    // Every start asked for, in order.
    QList<Call> calls;
    // When set, every start fails with this text.
    std::optional<QString> failure;
};
