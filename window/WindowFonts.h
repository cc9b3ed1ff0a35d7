#pragma once
// The fonts the forms ask for by name. None of the names exist on a Linux
// desktop, so each name carries fallbacks of similar width and kind that
// Debian installs; the pixel heights stay as asked, whatever the screen's dpi.
#include <QFont>

class QWidget;

namespace orvale {

QFont sans_font(int pixel_height = 11); // "MS Sans Serif"
QFont fixedsys_font();                  // "Fixedsys", height 11
QFont courier_font(int pixel_height);   // "Courier New"
QFont comic_font(int pixel_height);     // "Comic Sans MS"

// Narrows the control's font just enough for `text` to fit `width` pixels:
// the layouts leave little room, and the stand-in faces run a little wider.
void fit_to_width(QWidget* control, const QString& text, int width);

} // namespace orvale
