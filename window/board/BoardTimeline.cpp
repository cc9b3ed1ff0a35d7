#include "board/BoardTimeline.h"

#include "debugger/board_trace.h"

#include <QPainter>
#include <QLine>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>

namespace orvale {

namespace {
constexpr int kLabelWidth = 56;
constexpr int kRowHeight = 28;
constexpr int kDacHeight = 80;
constexpr int kMargin = 6;
constexpr int kAxisHeight = 18;

QString time_text(std::int64_t us) {
    if (us == 0) return QStringLiteral("0");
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
    resize(520, kMargin * 2 + 4 * kRowHeight + kDacHeight + kAxisHeight + 8);
    setMinimumSize(240, height());
    // Live: a few frames a second is enough to watch lamps blink.
    repaint_timer_->setInterval(100);
    connect(repaint_timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void BoardTimeline::setMarker(std::int64_t time_us) {
    if (marker_ == time_us) return;
    marker_ = time_us;
    update();
}

void BoardTimeline::showEvent(QShowEvent* event) {
    repaint_timer_->start();
    QWidget::showEvent(event);
}

void BoardTimeline::hideEvent(QHideEvent* event) {
    repaint_timer_->stop();
    QWidget::hideEvent(event);
}

void BoardTimeline::paintEvent(QPaintEvent*) {
    // The chart spans the record from its oldest point to now.
    const std::int64_t origin = trace_.start().time_us;
    std::int64_t end = trace_.last_time();
    if (const std::int64_t now = now_ ? now_() : -1; now > end) end = now;
    end = std::max<std::int64_t>(end, origin + 1000); // at least 1 ms across

    // The label column holds the signals' names and the DAC's scale, so
    // that no trace is drawn over them: as wide as the widest DAC value.
    const int left =
        std::max(kLabelWidth, fontMetrics().horizontalAdvance(QStringLiteral("-32768")) + 8);
    const int right = std::max(left + 1, width() - kMargin);
    const int columns = right - left + 1;
    const double scale = double(right - left) / double(end - origin);
    auto column_of = [&](std::int64_t t) {
        return std::clamp(static_cast<int>(double(t - origin) * scale), 0, columns - 1);
    };

    // A record of millions of changes has far fewer pixel columns: each
    // column keeps the lowest and highest value each signal took in it and
    // the value it ended with, read from the trace without copying it.
    struct Column {
        bool changed = false;
        std::int16_t low = 0, high = 0, last = 0;
    };
    std::vector<Column> cells(static_cast<std::size_t>(columns) * (BoardTrace::DAC_SIGNAL + 1));
    auto cell = [&](int signal, int column) -> Column& {
        return cells[static_cast<std::size_t>(signal) * columns + column];
    };
    int dac_min = std::numeric_limits<int>::max(), dac_max = std::numeric_limits<int>::min();
    const BoardTrace::Values first = trace_.visit(origin, end, [&](const BoardEvent& e) {
        Column& c = cell(e.signal, column_of(e.time_us));
        if (!c.changed) {
            c.changed = true;
            c.low = c.high = e.value;
        }
        c.low = std::min(c.low, e.value);
        c.high = std::max(c.high, e.value);
        c.last = e.value;
        if (e.signal == BoardTrace::DAC_SIGNAL) {
            dac_min = std::min<int>(dac_min, e.value);
            dac_max = std::max<int>(dac_max, e.value);
        }
    });
    // The DAC's scale: the values it took in sight, its first one included.
    const int dac0 = first[BoardTrace::DAC_SIGNAL];
    dac_min = std::min(dac_min, dac0);
    dac_max = std::max(dac_max, dac0);
    if (dac_min == dac_max) ++dac_max;

    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Each signal as steps: the value holds until its next change.
    for (int signal = 0; signal <= BoardTrace::DAC_SIGNAL; ++signal) {
        const bool dac = signal == BoardTrace::DAC_SIGNAL;
        const int top = kMargin + signal * kRowHeight;
        const int bottom = dac ? top + kDacHeight - 4 : top + kRowHeight - 8;
        auto y_of = [&](int value) {
            if (!dac) return value ? top + 4 : bottom;
            return bottom - static_cast<int>((value - dac_min) * double(bottom - top - 4) /
                                             double(dac_max - dac_min));
        };
        p.setPen(QColor(70, 70, 70));
        p.drawLine(left, bottom, right, bottom);
        p.setPen(Qt::white);
        p.drawText(QRect(0, top, left - 4, bottom - top + 1), Qt::AlignRight | Qt::AlignVCenter,
                   dac ? QStringLiteral("DAC") : QStringLiteral("lamp %1").arg(signal + 1));
        // Separate lines, not one path: a path that goes up and down in
        // every column costs the stroker far more than a frame allows.
        QList<QLine> lines;
        int value = first[signal];
        int from_x = left;
        for (int x = 0; x < columns; ++x) {
            const Column& c = cell(signal, x);
            if (!c.changed) continue;
            const int at = left + x;
            if (at > from_x) lines.append(QLine(from_x, y_of(value), at, y_of(value)));
            lines.append(QLine(at, y_of(std::min<int>(value, c.low)), at,
                               y_of(std::max<int>(value, c.high))));
            value = c.last;
            from_x = at;
        }
        lines.append(QLine(from_x, y_of(value), right, y_of(value)));
        p.setPen(QPen(dac ? QColor(255, 80, 80) : QColor(0, 255, 0), 2));
        p.drawLines(lines);
        if (dac) {
            // The scale's ends beside the chart, level with its top and bottom.
            const int line = fontMetrics().height();
            p.setPen(QColor(180, 180, 180));
            p.drawText(QRect(0, top, left - 4, line), Qt::AlignRight | Qt::AlignTop,
                       QString::number(dac_max));
            p.drawText(QRect(0, bottom - line + 1, left - 4, line),
                       Qt::AlignRight | Qt::AlignBottom, QString::number(dac_min));
        }
    }
    if (marker_ >= origin && marker_ <= end) {
        // The moment the other views show, when it lies in the past.
        const int x = left + column_of(marker_);
        p.setPen(QPen(QColor(255, 220, 0), 1, Qt::DashLine));
        p.drawLine(x, kMargin, x, kMargin + 4 * kRowHeight + kDacHeight - 4);
    }
    const int axis = kMargin + 4 * kRowHeight + kDacHeight;
    p.setPen(QColor(180, 180, 180));
    p.drawText(left, axis, 100, kAxisHeight, Qt::AlignLeft | Qt::AlignVCenter, time_text(origin));
    p.drawText(right - 100, axis, 100, kAxisHeight, Qt::AlignRight | Qt::AlignVCenter,
               time_text(end));
}

} // namespace orvale
