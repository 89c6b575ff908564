#pragma once

// Positions and sizes of the windows are given, and the strip's position
// stored, in twips: 1440 to the inch. These convert by the screen's logical
// DPI (96 dpi: 15 twips to a pixel).
namespace Twips {

int toPixels(int twips);
int fromPixels(int pixels);

} // namespace Twips
