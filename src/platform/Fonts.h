#pragma once

#include <QFont>

// The windows are laid out for "MS Sans Serif" and "Times New Roman", which a
// Linux desktop rarely has. These give the nearest fonts of about the same
// width the system offers, so the widgets' sizes still hold the texts.
namespace Fonts {

QFont sans(double pointSize, bool bold = false);
QFont serif(double pointSize, bool bold = false, bool italic = false);

} // namespace Fonts
