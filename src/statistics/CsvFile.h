#pragma once

#include "statistics/WindowCaptions.h"

#include <QString>

#include <array>
#include <functional>

class QIODevice;
class QWidget;

// An export of the statistics window: asks where to save, offering a name in
// the folder of the last export, and writes the CSV there whole or not at
// all, saying so in a box when it could not.
class CsvFile
{
public:
    static const std::array<WindowCaption, 2> Captions;

    explicit CsvFile(QString suggestedName);

    // False when the user cancelled or the file could not be written; the
    // box's title is the window's.
    bool save(QWidget *parent, bool russian, const std::function<bool(QIODevice &)> &write);

private:
    QString m_name;
    QString m_folder;
};
