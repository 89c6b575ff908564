#pragma once

#include <QString>
#include <QStringList>

// Starts other programs for the user: the program slots of the options
// dialog and their start with Kalvine.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;

    // Starts program with arguments as they are, without a shell, and does
    // not wait for it. On failure returns false and, when errorText is given,
    // puts the system's description of the error there ("No such file or
    // directory", "Permission denied").
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               QString *errorText) = 0;
};
