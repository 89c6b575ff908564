/*
 * Finds and writes the statistics windows' bilingual captions by object name. text() scans a table
 * for one row, show() walks every row and writes each text on the window or on the child widget
 * carrying that name, and locale() gives a fixed locale for each language.
 */
#include "statistics/WindowCaptions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace WindowCaptions {

// A linear scan where the first row of a matching name wins; later rows of the same name are never
// read.
QString text(std::span<const WindowCaption> table, const char *name, bool russian)
{
    for (const WindowCaption &row : table) {
        if (qstrcmp(row.name, name) == 0)
            return row.text.text(russian);
    }
    return QString();
}

void show(QWidget *window, std::span<const WindowCaption> table, bool russian,
          const std::function<void(QObject *, const QString &)> &other)
{
    for (const WindowCaption &row : table) {
        const QString text = row.text.text(russian);
        // An empty name stands for the window itself; each such row sets the title again, so the
        // last one is what shows.
        if (!*row.name) {
            window->setWindowTitle(text);
            continue;
        }
        // findChild searches all descendants, not only direct children; a row whose name no widget
        // carries is skipped here.
        QObject *widget = window->findChild<QObject *>(QLatin1String(row.name));
        if (!widget)
            continue;
        // Check boxes and radio buttons fall into the button branch, since both are
        // QAbstractButtons.
        if (auto *l = qobject_cast<QLabel *>(widget))
            l->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text);
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            box->setTitle(text);
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            field->setPlaceholderText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setPlaceholderText(text);
        else if (other)
            other(widget, text);
    }
}

QLocale locale(bool russian)
{
    return russian ? QLocale(QLocale::Russian, QLocale::Russia)
                   : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace WindowCaptions
