/*
 * Shows a title, a slider and a label. The slider maps 64-bit statement numbers to int values
 * through scale_, and user moves are reported through the moved callback. The updating_ flag keeps
 * the bar's own changes to the slider from being reported as moves.
 */
#include "history/HistoryBar.h"

#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace orvale {

HistoryBar::HistoryBar(QWidget* parent) : QToolBar(QStringLiteral("History"), parent) {
    setObjectName(QStringLiteral("historyBar"));
    setMovable(false);
    setFloatable(false);
    auto* title = new QLabel(QStringLiteral(" History "), this);
    addWidget(title);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setMinimumWidth(240);
    slider_->setTracking(true);
    slider_->setToolTip(QStringLiteral("Drag to any recorded statement"));
    addWidget(slider_);
    label_ = new QLabel(this);
    label_->setMinimumWidth(150);
    addWidget(label_);
    QObject::connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!updating_ && moved) moved(positionOf(value));
    });
    showUnavailable(QStringLiteral("no recorded run"));
}

// The position is clamped first, then counted in steps. For example, with first 100, last 1000 and
// scale 1, position 500 gives 400.
int HistoryBar::valueOf(std::int64_t position) const {
    return static_cast<int>((std::clamp(position, first_, last_) - first_) / scale_);
}

std::int64_t HistoryBar::positionOf(int value) const {
    // Capped at last_, since with a scale above 1 the top value times the scale can pass the last
    // statement.
    return std::min(last_, first_ + std::int64_t{value} * scale_);
}

void HistoryBar::showRange(std::int64_t first, std::int64_t last, std::int64_t position) {
    first_ = first;
    last_ = std::max(first, last);
    // A run of more statements than the slider has steps: several a step.
    const std::int64_t steps = std::numeric_limits<int>::max() / 2;
    // Rounds up. A span of 3,000,000,000 with 1,073,741,823 steps gives a scale of 3, so the top
    // value stays within int.
    scale_ = std::max<std::int64_t>(1, (last_ - first_ + steps - 1) / steps);
    updating_ = true;
    slider_->setEnabled(true);
    slider_->setRange(0, valueOf(last_));
    slider_->setPageStep(std::max(1, valueOf(last_) / 20));
    // While the user drags, the slider is not pulled back to the reported position.
    if (!slider_->isSliderDown()) slider_->setValue(valueOf(position));
    updating_ = false;
    label_->setText(QStringLiteral(" statement %1 of %2 ").arg(position).arg(last_));
}

void HistoryBar::showUnavailable(const QString& why) {
    // Disabling can change the value, so the flag stays set; the old range is kept.
    updating_ = true;
    slider_->setEnabled(false);
    updating_ = false;
    label_->setText(QStringLiteral(" %1 ").arg(why));
}

QString HistoryBar::text() const {
    return label_->text().trimmed();
}

} // namespace orvale
