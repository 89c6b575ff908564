/*
 * Turns a slot's command into a program and its arguments and starts it detached, showing a box
 * with the reason when nothing starts. shellWords only cuts text and reads no files; RunProgram
 * first tries the whole command as an existing path and falls back on the words.
 */
#include "options/RunProgram.h"

#include "platform/MessageBox.h"
#include "platform/Bilingual.h"
#include "platform/ProcessStarter.h"

#include <QFileInfo>

#include <cerrno>

QStringList Launcher::shellWords(const QString &command)
{
    QStringList words;
    QString word;
    // A word has begun even while empty: "" is an empty argument.
    bool inWord = false;
    const qsizetype size = command.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = command.at(i);
        // Blanks end a word only once one has begun, so a run of blanks gives no empty words.
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        // A backslash before a line end joins the lines.
        if (c == u'\\' && i + 1 < size && command.at(i + 1) == u'\n') {
            ++i;
            continue;
        }
        inWord = true;
        if (c == u'\\') {
            // One at the very end has nothing to keep and stays itself.
            word += i + 1 < size ? command.at(++i) : c;
        } else if (c == u'\'') {
            // The loop stops on the closing quote, which the outer ++i then steps over: 'a b'c
            // gives the one word "a bc".
            for (++i; i < size && command.at(i) != u'\''; ++i)
                word += command.at(i);
        } else if (c == u'"') {
            for (++i; i < size && command.at(i) != u'"'; ++i) {
                const QChar d = command.at(i);
                if (d == u'\\' && i + 1 < size && command.at(i + 1) == u'\n')
                    ++i;
                else if (d == u'\\' && i + 1 < size
                         && QStringView(u"\\\"$`").contains(command.at(i + 1)))
                    word += command.at(++i);
                else
                    word += d;
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

void RunProgram(const QString &command, ProcessStarter &starter, QWidget *parent, BoxWait wait)
{
    QString program;
    QStringList arguments;
    // An empty command skips the file check; its word list is empty too, so it ends with no
    // program and the ENOENT text.
    if (!command.isEmpty() && QFileInfo::exists(command)) {
        program = command;
    } else {
        arguments = Launcher::shellWords(command);
        if (!arguments.isEmpty())
            program = arguments.takeFirst();
    }

    QString error;
    if (program.isEmpty())
        error = qt_error_string(ENOENT); // an empty slot names no file
    else if (starter.startDetached(program, arguments, &error))
        return;
    // The box stays in Russian whatever the interface language.
    static constexpr Bilingual kTitle{"Автозапуск", "Автозапуск"};
    static constexpr Bilingual kNotAProgram{"Файл не найден или не является программным.",
                                            "Файл не найден или не является программным."};
    // The system's error text, the fixed sentence and the command, joined by carriage returns.
    const QString text = error + u'\r' + kNotAProgram.text(true) + u'\r' + command;
    if (wait == BoxWait::Wait)
        MessageBox::warning(parent, kTitle.text(true), text);
    else
        MessageBox::tell(parent, kTitle.text(true), text);
}
