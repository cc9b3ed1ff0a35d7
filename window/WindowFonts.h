#pragma once
// The fonts the forms ask for by name. None of the names exist on a Linux
// desktop, so each name carries fallbacks of similar width and kind that
// Debian installs; the pixel heights stay as asked, whatever the screen's dpi.
#include <QFont>

namespace orvale {

QFont sans_font(int pixel_height = 11); // "MS Sans Serif"
QFont fixedsys_font();                  // "Fixedsys", height 11
QFont courier_font(int pixel_height);   // "Courier New"
QFont comic_font(int pixel_height);     // "Comic Sans MS"

} // namespace orvale
