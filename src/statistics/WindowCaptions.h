#pragma once

#include "platform/Bilingual.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <span>

class QObject;
class QWidget;

// A caption in both languages: the widget of that object name below a
// window (the window itself for an empty name), or a text the window uses
// elsewhere.
struct WindowCaption
{
    const char *name;
    Bilingual text;
};

// The statistics windows keep their texts in tables of such captions and
// write them all at once when the language changes.
namespace WindowCaptions {

// The text of the row of that name in one language; empty when the table
// has no such row.
QString text(std::span<const WindowCaption> table, const char *name, bool russian);

// Writes every row in one language: the window's title, and on each widget
// of the row's name what its kind shows as a caption (a label's or a
// button's text, a group box's title, a field's or a box's placeholder).
// `other` is handed each widget of another kind with its text; a row that
// names no widget is left for the window to read with text().
void show(QWidget *window, std::span<const WindowCaption> table, bool russian,
          const std::function<void(QObject *, const QString &)> &other = {});

// The dates and the month names of a language, whatever the system's locale;
// amounts keep the user's own separators (QLocale()).
QLocale locale(bool russian);

} // namespace WindowCaptions
