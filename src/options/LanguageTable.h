#pragma once

#include "platform/Bilingual.h"

#include <QString>

#include <array>

class QWidget;

// Every caption that changes with the interface language, in the order Ru and
// En write them: captions of the options dialog, its title and file filter,
// the strip's counter tool tips and its pop-up menu. The texts the widgets
// are created with come from here too, so each caption has one home.
namespace LanguageTable {

enum class Window { Options, Strip };
enum class Property { Caption, ToolTip, Filter };

struct Row
{
    const char *widget; // object name; empty for the window itself
    Window window;
    Property property;
    const char *created; // the text at creation; null when it is the Russian one
    Bilingual text;
};

extern const std::array<Row, 38> Rows;

// The minute labels beside the hour labels, which the language rows leave alone.
extern const std::array<Row, 2> MinuteLabels;

// The text a widget is created with; empty when the tables do not name it.
QString createdText(const char *widget, Property property = Property::Caption);

// The text of a widget's row in one language; empty when the tables do not
// name it.
QString text(const char *widget, bool russian, Property property = Property::Caption);

// Writes the rows of one window in one language onto the widgets of that
// name below `window`.
void apply(QWidget *window, Window which, bool russian);

} // namespace LanguageTable
