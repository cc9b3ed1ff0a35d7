/*
 * Each picture is painted in 16 x 16 coordinates through draw(), which supplies a transparent,
 * antialiased pixmap sized for the application's pixel ratio. The run, step and reset pictures
 * share the two greens.
 */
#include "support/ToolButtonPictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace orvale {

namespace {

const QColor kGreen(0, 160, 0);
const QColor kDarkGreen(0, 96, 0);

QPixmap draw(const std::function<void(QPainter&)>& paint) {
    // Drawn for the screen's pixel density, so a scaled screen shows the
    // pictures sharp; the 16 x 16 drawing coordinates stay.
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    // At a ratio of 2 this is 32 x 32 device pixels; setDevicePixelRatio makes it report 16 x 16,
    // so the painter's coordinates stay the same.
    QPixmap picture(QSize(16, 16) * ratio);
    picture.setDevicePixelRatio(ratio);
    // Filled first so the corners outside each drawing stay see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter);
    return picture;
}

QPolygonF right_arrow() {
    // A shaft from x 2 to 8, 5 pixels high, then a head widening to the full height and pointing
    // to x 14.5.
    return QPolygonF({{2, 5.5}, {8, 5.5}, {8, 2}, {14.5, 8}, {8, 14}, {8, 10.5}, {2, 10.5}});
}

} // namespace

QPixmap open_picture() {
    return draw([](QPainter& p) {
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 210, 60));
        p.drawPolygon(QPolygonF({{1, 3}, {6, 3}, {7.5, 4.5}, {14, 4.5}, {14, 13.5}, {1, 13.5}}));
        p.setBrush(QColor(255, 236, 130));
        p.drawPolygon(QPolygonF({{1, 13.5}, {3.5, 7}, {15.5, 7}, {14, 13.5}}));
    });
}

QPixmap save_picture() {
    return draw([](QPainter& p) {
        p.setPen(QColor(0, 0, 64));
        p.setBrush(QColor(40, 60, 150));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5.5)); // label
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(4.5, 9.5, 7, 5)); // shutter
        p.fillRect(QRectF(9, 10.5, 1.5, 3), QColor(0, 0, 64));
    });
}

QPixmap run_picture() {
    return draw([](QPainter& p) {
        p.setPen(kDarkGreen);
        p.setBrush(kGreen);
        p.drawPolygon(right_arrow());
    });
}

QPixmap step_picture() {
    return draw([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        // Dashes at x 1, 4 and 7, each 2 wide with a 1-pixel gap, ending just before the head at x
        // 9.
        for (int x = 1; x <= 7; x += 3) p.drawRect(QRectF(x, 6.5, 2, 3)); // the dotted shaft
        p.setPen(kDarkGreen);
        p.drawPolygon(QPolygonF({{9, 2}, {15, 8}, {9, 14}}));
    });
}

QPixmap reset_picture() {
    return draw([](QPainter& p) {
        QPen pen(kGreen, 2.5);
        // Flat caps end the stroke exactly at its angles.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 100 degrees and runs 290 degrees
        // anticlockwise to 30, leaving a gap at the upper right; the head sits at the start near
        // the top.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 290 * 16);
        p.setPen(kDarkGreen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({{5, 0.5}, {10.5, 3}, {5.5, 6.5}}));
    });
}

QPixmap stop_picture() {
    return draw([](QPainter& p) {
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        // A white bar across the disk's middle.
        p.fillRect(QRectF(3.5, 6.5, 9, 3), Qt::white);
    });
}

QPixmap clear_console_picture() {
    return draw([](QPainter& p) {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(0.5, 1.5, 13, 10)); // the screen's case
        p.fillRect(QRectF(2, 3, 10, 7), Qt::black);
        p.fillRect(QRectF(5, 12, 4, 2), QColor(96, 96, 96)); // its foot
        // The eraser, tilted over the screen's corner.
        p.translate(11, 10);
        // The eraser is drawn about its own centre at (11, 10), turned 35 degrees anticlockwise on
        // screen; the second rectangle paints over the first one's left three pixels.
        p.rotate(-35);
        p.setPen(QColor(120, 40, 60));
        p.setBrush(QColor(240, 120, 150));
        p.drawRect(QRectF(-3, -2.5, 7, 5));
        p.setBrush(QColor(90, 120, 220));
        p.drawRect(QRectF(-3, -2.5, 3, 5));
    });
}

} // namespace orvale
