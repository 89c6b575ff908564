#pragma once

#include <QString>

#include <array>

class FrmOptions;

// Every text that changes with the interface language, in the order Ru and En
// write them: captions of the options dialog, its title and file filter, the
// strip's counter tool tips and its pop-up menu.
namespace LanguageTable {

enum class Window { Options, Strip };
enum class Property { Caption, ToolTip, Filter };

struct Row
{
    const char *widget; // object name; empty for the options dialog itself
    Window window;
    Property property;
    void (*write)(FrmOptions &options, const QString &text);
    const char *ru; // UTF-8
    const char *en;
};

extern const std::array<Row, 35> Rows;

// The minute labels beside the hour labels, which the table leaves alone.
extern const std::array<Row, 2> MinuteLabels;

} // namespace LanguageTable
