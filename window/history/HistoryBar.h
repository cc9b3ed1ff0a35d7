#pragma once
// View > History: a bar under the window with a slider over the recorded
// run, from the oldest statement kept to the run's present (or its end). The
// slider stands where the pause is; dragging it, clicking beside it or its
// arrow keys move the run to that statement. Window thread only.
#include <QToolBar>

#include <cstdint>
#include <functional>

class QLabel;
class QSlider;

namespace orvale {

class HistoryBar : public QToolBar {
public:
    explicit HistoryBar(QWidget* parent = nullptr);

    // The recorded run spans first..last; the views show `position`.
    void showRange(std::int64_t first, std::int64_t last, std::int64_t position);
    // Nothing to move in now (a run goes on, or none was recorded): `why`.
    void showUnavailable(const QString& why);

    // The user moved the slider to a statement.
    std::function<void(std::int64_t position)> moved;

    QSlider* slider() const { return slider_; }
    QString text() const;
    // The slider value that stands for a statement, and back.
    int valueOf(std::int64_t position) const;
    std::int64_t positionOf(int value) const;

private:
    QSlider* slider_;
    QLabel* label_;
    std::int64_t first_ = 0;
    std::int64_t last_ = 0;
    std::int64_t scale_ = 1; // statements per slider step (long runs)
    bool updating_ = false;  // the slider is being set, not moved by the user
};

} // namespace orvale
