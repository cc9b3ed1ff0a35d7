#pragma once
// The pictures of the seven tool buttons, drawn at 16 x 16.
#include <QPixmap>

namespace orvale {

QPixmap open_picture();          // a yellow folder
QPixmap save_picture();          // a floppy disk
QPixmap run_picture();           // a green arrow to the right
QPixmap step_picture();          // a dotted green arrow to the right
QPixmap reset_picture();         // a green circular arrow
QPixmap stop_picture();          // a red no-entry sign
QPixmap clear_console_picture(); // a screen with an eraser

} // namespace orvale
