#include "board/LampPictures.h"

#include <QPainter>

namespace orvale {

namespace {

QPixmap lamp_picture(QColor disc, QColor shadow) {
    const QColor silver(192, 192, 192);
    QPixmap picture(14, 14);
    picture.fill(silver);
    QPainter painter(&picture);
    // Hard edges, as in a sixteen-colour bitmap.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(0, 0, 14, 14);
    // The disc shifted up and right leaves the shadow as a crescent.
    painter.setBrush(disc);
    painter.drawEllipse(1, 0, 13, 13);
    painter.setBrush(Qt::white);
    painter.drawRect(9, 3, 2, 2);
    painter.drawRect(10, 2, 1, 1);
    painter.drawRect(11, 4, 1, 1);
    return picture;
}

} // namespace

QPixmap lamp_off_picture() {
    return lamp_picture(QColor(128, 128, 128), Qt::black);
}

QPixmap lamp_on_picture() {
    return lamp_picture(QColor(0, 255, 0), QColor(128, 128, 128));
}

} // namespace orvale
