#pragma once

#include "platform/ProcessStarter.h"

// Starts the program through QProcess, which executes it directly: no shell
// ever sees the program's name or its arguments. A program named without a
// slash is looked for in PATH.
class SystemProcessStarter final : public ProcessStarter
{
public:
    // The one the program uses wherever nothing else is given.
    static SystemProcessStarter &instance();

    bool startDetached(const QString &program, const QStringList &arguments,
                       QString *errorText) override;
};
