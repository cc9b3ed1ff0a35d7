#pragma once
// View > Board timeline: a strip chart of the board trace, drawn live while a
// run goes on. Four lamp rows (high when on) and the DAC as a line scaled to
// the values it took, from the trace's oldest kept point to now. Each repaint
// reads the trace in place, one pixel column at a time, so a record of
// millions of changes costs no copy. Window thread only.
#include <QWidget>

#include <cstdint>
#include <functional>

class QTimer;

namespace orvale {

class BoardTrace;

class BoardTimeline : public QWidget {
public:
    // `now` gives the time since the run began while it runs, or -1 when no
    // run is under way (the chart then ends at the last change).
    BoardTimeline(const BoardTrace& trace, std::function<std::int64_t()> now,
                  QWidget* parent = nullptr);

    // A moment of the run's history shown in the other views: a vertical
    // line at that time; -1 for none.
    void setMarker(std::int64_t time_us);
    std::int64_t marker() const { return marker_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const BoardTrace& trace_;
    std::function<std::int64_t()> now_;
    QTimer* repaint_timer_;
    std::int64_t marker_ = -1;
};

} // namespace orvale
