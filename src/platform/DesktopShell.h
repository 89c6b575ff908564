#pragma once

#include "platform/Shell.h"

// Opens files through the desktop's own file associations (xdg-open and the
// like, as Qt finds them).
class DesktopShell final : public Shell
{
public:
    bool open(const QString &path) override;
};
