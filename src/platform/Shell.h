#pragma once

#include <QString>

// Opens a file with the desktop's default action for it, as a file manager
// would on a double-click.
class Shell
{
public:
    virtual ~Shell() = default;

    // False when nothing could be asked to open it.
    virtual bool open(const QString &path) = 0;
};
