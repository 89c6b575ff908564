#pragma once

#include <QString>
#include <QStringList>

class ProcessStarter;
class QWidget;

namespace Launcher {

// Cuts a command into words as a POSIX shell does before it looks at their
// meaning: blanks separate words; single quotes keep everything up to the
// next single quote; double quotes keep everything but a backslash before
// \ " $ or `; a backslash outside quotes keeps the next character. Nothing
// is expanded: $, *, ~, ; and | are ordinary characters. An unclosed quote
// runs to the end of the text.
QStringList shellWords(const QString &command);

} // namespace Launcher

// Starts the program of a slot, not waiting for it. When the whole command
// names an existing file (a path may hold blanks) that is the program, with
// no arguments; otherwise the first of its words is the program and the rest
// its arguments. When nothing starts, a warning box says why and shows the
// command: waited for when the user asked for the start (the options'
// button), opened without waiting when the meter starts the slots, which
// must not keep its first tick waiting.
enum class BoxWait { Wait, DoNotWait };
void RunProgram(const QString &command, ProcessStarter &starter, QWidget *parent,
                BoxWait wait = BoxWait::Wait);
