#pragma once
// The two 14 x 14 pictures of an output lamp, drawn once: a disc with a
// white highlight near its upper right edge and a shadow crescent along its
// lower left, on silver.
#include <QPixmap>

namespace orvale {

QPixmap lamp_off_picture(); // grey disc, black shadow
QPixmap lamp_on_picture();  // green disc, grey shadow

} // namespace orvale
