#pragma once
// View > Zoom in / Zoom out / Actual size, and Ctrl+wheel over the editor or
// the console: both show their text larger or smaller together. Step 0 is
// the designed size (editor 13 pixels, console 11 pixels); each step adds one
// point to the editor's font, and the console follows in proportion.
#include <QObject>

class QsciScintilla;
class QWidget;

namespace orvale {

class FontZoom : public QObject {
public:
    static constexpr int SMALLEST = -4;
    static constexpr int LARGEST = 20;

    FontZoom(QsciScintilla* editor, QWidget* console);

    int steps() const { return steps_; }
    void setSteps(int steps);
    void zoomIn() { setSteps(steps_ + 1); }
    void zoomOut() { setSteps(steps_ - 1); }
    void actualSize() { setSteps(0); }

    // The console's font height at a step.
    static int consolePixels(int steps);

    // The line numbers' margin: wide enough for the last line's number (at
    // least three digits) at the current zoom.
    void updateGutter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QsciScintilla* editor_;
    QWidget* console_;
    int steps_ = 0;
    int gutterDigits_ = 0; // the digits the margin was last made for
};

} // namespace orvale
