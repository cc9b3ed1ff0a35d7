/*
 * Stores the latest notice and repaints panel 2 through refresh, which asks the error source each
 * time, so an error outranks any notice.
 */
#include "StatusNotices.h"

#include "StatusBar.h"

namespace orvale {

void StatusNotices::show(const QString& text, const QString& fileName) {
    notice_ = text;
    noticeFileName_ = fileName;
    refresh();
}

void StatusNotices::clear() {
    // With no notice there is nothing to take away, so the repaint is skipped.
    if (notice_.isEmpty()) return;
    notice_.clear();
    noticeFileName_.clear();
    refresh();
}

void StatusNotices::refresh() {
    const std::optional<Error> shown = error();
    if (!shown) {
        bar_->setPanelText(2, notice_, noticeFileName_);
        return;
    }
    bar_->setPanelText(2, shown->text);
}

} // namespace orvale
