/*
 * Builds QFonts from ordered family lists, so the font matcher takes the first installed family at
 * the given point size, weight and slant.
 */
#include "platform/Fonts.h"

#include <QStringList>

namespace Fonts {

QFont sans(double pointSize, bool bold)
{
    QFont font;
    // Arial-metric fonts first; DejaVu Sans Condensed is about as wide.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
    // The style hint gives the matcher a generic sans-serif to fall back on when none of the
    // listed families is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont serif(double pointSize, bool bold, bool italic)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                      QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif Condensed")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace Fonts
