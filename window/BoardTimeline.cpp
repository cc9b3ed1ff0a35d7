/*
 * Draws a live step chart of the board trace, with one row for each lamp signal and a taller DAC
 * row, and time running left to right from zero to the latest event or the current time. A repaint
 * timer calls update every 100 ms, and it runs only while the window is shown. Each paint copies
 * the trace's events and redraws everything, so no drawing state is kept between frames. now_ may
 * be empty, in which case the span ends at the last event.
 */
#include "BoardTimeline.h"

#include "interpreter/board_trace.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace orvale {

namespace {
constexpr int kLabelWidth = 56;
constexpr int kRowHeight = 28;
constexpr int kDacHeight = 80;
constexpr int kMargin = 6;
constexpr int kAxisHeight = 18;

// Picks the unit by size: 2'500'000 gives "2.50 s", 1'500 gives "1.5 ms" and 999 gives "999 us".
QString time_text(std::int64_t us) {
    if (us >= 1'000'000) return QString::number(us / 1e6, 'f', 2) + QStringLiteral(" s");
    if (us >= 1'000) return QString::number(us / 1e3, 'f', 1) + QStringLiteral(" ms");
    return QString::number(us) + QStringLiteral(" us");
}
} // namespace

BoardTimeline::BoardTimeline(const BoardTrace& trace, std::function<std::int64_t()> now,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), trace_(trace), now_(std::move(now)),
      repaint_timer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Board timeline"));
    // The height fits four lamp rows, the DAC row, the axis and the margins: 6*2 + 4*28 + 80 + 18
    // + 8 = 230.
    resize(520, kMargin * 2 + 4 * kRowHeight + kDacHeight + kAxisHeight + 8);
    // The minimum height is the starting height, so shrinking the window can never squeeze the
    // fixed-height rows.
    setMinimumSize(240, height());
    // Live: a few frames a second is enough to watch lamps blink.
    repaint_timer_->setInterval(100);
    // qOverload selects the argument-free update() from QWidget's overloads.
    connect(repaint_timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void BoardTimeline::showEvent(QShowEvent* event) {
    repaint_timer_->start();
    QWidget::showEvent(event);
}

// Stopping the timer here means a hidden window costs no repaints.
void BoardTimeline::hideEvent(QHideEvent* event) {
    repaint_timer_->stop();
    QWidget::hideEvent(event);
}

void BoardTimeline::paintEvent(QPaintEvent*) {
    const std::vector<BoardEvent> events = trace_.events();
    const std::int16_t dac0 = trace_.initial_dac();
    std::int64_t end = events.empty() ? 0 : events.back().time_us;
    // With a last event at 400 us and a clock reading 2500 us, the span is 2500, so a running
    // program's signals stretch to the present.
    if (const std::int64_t now = now_ ? now_() : -1; now > end) end = now;
    // The floor keeps the span nonzero, so scale never divides by zero when there are no events
    // and no clock.
    end = std::max<std::int64_t>(end, 1000); // at least 1 ms across

    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int left = kLabelWidth, right = width() - kMargin;
    // Pixels per microsecond: at width 520, right is 514, so 458 pixels cover the span.
    const double scale = double(right - left) / double(end);
    auto x_of = [&](std::int64_t t) { return left + static_cast<int>(t * scale); };

    int dac_min = dac0, dac_max = dac0;
    for (const BoardEvent& e : events)
        if (e.signal == BoardTrace::DAC_SIGNAL) {
            dac_min = std::min<int>(dac_min, e.value);
            dac_max = std::max<int>(dac_max, e.value);
        }
    // A flat DAC still gets a nonzero range, so y_of never divides by zero.
    if (dac_min == dac_max) ++dac_max;

    // Each signal as steps: the value holds until its next change.
    for (int signal = 0; signal <= BoardTrace::DAC_SIGNAL; ++signal) {
        const bool dac = signal == BoardTrace::DAC_SIGNAL;
        const int top = kMargin + signal * kRowHeight;
        const int bottom = dac ? top + kDacHeight - 4 : top + kRowHeight - 8;
        auto y_of = [&](int value) {
            // Lamps are on or off: any nonzero value draws the high line.
            if (!dac) return value ? top + 4 : bottom;
            // Maps linearly so that dac_min lands on bottom and dac_max lands on top + 4.
            return bottom - static_cast<int>((value - dac_min) * double(bottom - top - 4) /
                                             double(dac_max - dac_min));
        };
        p.setPen(QColor(70, 70, 70));
        p.drawLine(left, bottom, right, bottom);
        p.setPen(Qt::white);
        p.drawText(QRect(0, top, left - 4, bottom - top + 1), Qt::AlignRight | Qt::AlignVCenter,
                   dac ? QStringLiteral("DAC") : QStringLiteral("lamp %1").arg(signal + 1));
        QPainterPath path;
        // Lamps start off, while the DAC starts at its recorded initial value.
        int value = dac ? dac0 : 0;
        path.moveTo(left, y_of(value));
        for (const BoardEvent& e : events) {
            if (e.signal != signal) continue;
            // Drawing the horizontal run at the old value before the vertical jump is what makes
            // the path a step.
            path.lineTo(x_of(e.time_us), y_of(value));
            value = e.value;
            path.lineTo(x_of(e.time_us), y_of(value));
        }
        // The last value holds to the right edge.
        path.lineTo(right, y_of(value));
        p.setPen(QPen(dac ? QColor(255, 80, 80) : QColor(0, 255, 0), 2));
        p.drawPath(path);
        if (dac) {
            p.setPen(QColor(180, 180, 180));
            p.drawText(left + 2, top + 10, QString::number(dac_max));
            p.drawText(left + 2, bottom - 2, QString::number(dac_min));
        }
    }
    const int axis = kMargin + 4 * kRowHeight + kDacHeight;
    p.setPen(QColor(180, 180, 180));
    p.drawText(left, axis, 80, kAxisHeight, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
    p.drawText(right - 100, axis, 100, kAxisHeight, Qt::AlignRight | Qt::AlignVCenter,
               time_text(end));
}

} // namespace orvale
