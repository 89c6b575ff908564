#pragma once

#include "platform/Shell.h"

#include <QStringList>

// Opens nothing: remembers every path it was asked to open and answers what
// the test sets.
class FakeShell final : public Shell
{
public:
    bool open(const QString &path) override
    {
        opened.append(path);
        return answer;
    }

    bool answer = true;
    QStringList opened;
};
