#pragma once
// The debugging marks in the editor's gutter: breakpoints, the arrow at the
// line a paused run executes next, and the error mark with its message shown
// under the line. They are QScintilla markers, so they move with their lines
// as the text is edited. Window thread only.
#include "debugger/pause_targets.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QsciScintilla;
class QsciStyle;

namespace orvale {

class EditorMarkers : public QObject {
public:
    // Markers 0..24 are free for us; 25..31 belong to folding.
    enum Marker {
        BREAKPOINT = 0,
        CURRENT_LINE = 1,
        ERROR_MARK = 2,
        ERROR_LINE = 3,
        CUT_MARK = 4, // the line where a program too long to run whole is cut
        CUT_LINE = 5,
        // Drawn over a breakpoint's circle: what it waits for besides its line.
        CONDITION_MARK = 6, // a condition ("?")
        HIT_MARK = 7,       // a hit count only ("#")
        LOG_MARK = 8,       // a log message: a logpoint (a blue bookmark)
    };
    static constexpr int SYMBOL_MARGIN = 1;

    explicit EditorMarkers(QsciScintilla* editor);
    ~EditorMarkers() override;

    // Called after every change of the breakpoint set, with the user's
    // clicks and edits included.
    std::function<void()> breakpointsChanged;

    void toggleBreakpoint(int line);
    bool hasBreakpoint(int line) const;
    QList<int> breakpointLines() const;
    void setBreakpointLines(const QList<int>& lines);
    // A breakpoint with options on `line` (set if it was not); plain
    // options leave a plain breakpoint. The options move with their line.
    void setBreakpointOptions(int line, const BreakpointOptions& options);
    BreakpointOptions breakpointOptions(int line) const;
    // The lines whose breakpoint has options, with them.
    QList<QPair<int, BreakpointOptions>> breakpointsWithOptions() const;
    // The kind marker a line shows (CONDITION_MARK, HIT_MARK, LOG_MARK), or -1.
    int optionsMarker(int line) const;

    void showCurrentLine(int line);
    void clearCurrentLine();
    int currentLine() const; // -1 without the arrow

    void showError(int line, const QString& message);
    void clearError();
    int errorLine() const; // -1 without an error mark
    QString annotation(int line) const;

    // The line in which the run's text ends (the rest of the program never
    // runs): a mark in the gutter and a line under the text.
    void showCut(int line);
    void clearCut();
    int cutLine() const; // -1 without the mark

    // The editor's text was replaced: every mark goes.
    void clearAll();

private:
    QList<int> linesWith(Marker marker) const;
    void deleteMarks(Marker marker);
    void notify();
    void removeOptions(int line);
    void removeAllOptions();

    QsciScintilla* editor_;
    QsciStyle* annotation_style_;
    int breakpoint_count_ = 0; // to notice a breakpoint deleted with its line
    bool recount_pending_ = false;
    bool annotated_ = false;               // an error message stands under its line
    QMap<int, BreakpointOptions> options_; // by the handle of the line's kind marker
};

} // namespace orvale
