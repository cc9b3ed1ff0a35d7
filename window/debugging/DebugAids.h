#pragma once
// The workbench's debugging aids around the run commands: breakpoints, run to
// cursor, slow motion, the gutter marks, the board trace with its export and
// its timeline window. The run-side logic lives in the run control's
// PauseTargets; this class is its window half. Window thread only.
#include "editing/EditorMarkers.h"
#include "debugger/board_trace.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMainWindow;
class QsciScintilla;

namespace orvale {

class BoardTimeline;
class RunControl;
class WindowBoard;

class DebugAids {
public:
    struct Parts {
        QMainWindow& window; // its menus get the aids' items; it parents their windows
        QsciScintilla* editor;
        EditorMarkers& markers;
        RunControl& run;
        WindowBoard& board;
        QAction* exitAction;                // File's items go before it
        std::function<void()> beginCommand; // every command begins with it
        std::function<void()> runCommand;   // the window's Run
    };
    // Adds its menu items to the window's menus.
    explicit DebugAids(Parts parts);
    ~DebugAids();

    // The menu items, for the widget tests.
    struct Actions {
        QAction* toggleBreakpoint;
        QAction* runToCursor;
        QAction* animate;
        QAction* exportTrace;
        QAction* timeline;
    };
    Actions actions() const {
        return {toggleBreakpointAction_, runToCursorAction_, animateAction_, exportTraceAction_,
                timelineAction_};
    }

    EditorMarkers& markers() { return parts_.markers; }
    const BoardTrace& trace() const { return trace_; }
    BoardTimeline* timeline() { return timeline_.get(); }

    // Commands.
    void toggleBreakpointAtCaret(); // Ctrl+B
    void runToCursor();             // Ctrl+F8
    void animate();                 // Animate (Ctrl+F9)
    void exportTrace();             // File > Export trace...
    void exportTraceTo(const QString& path);
    void showTimeline(); // View > Board timeline

private:
    QAction* toggleBreakpointAction_;
    QAction* runToCursorAction_;
    QAction* animateAction_;
    QAction* exportTraceAction_;
    QAction* timelineAction_;

    void createActions();
    void syncBreakpoints();
    // Runs with `arm` set on the run control; a command that started or
    // resumed no run leaves nothing armed.
    void runWith(void (DebugAids::*arm)(bool), bool on);
    void armRunTo(bool on);
    void armAnimate(bool on);

    Parts parts_;
    BoardTrace trace_;
    std::unique_ptr<BoardTimeline> timeline_;
    int runToLine_ = -1;
};

} // namespace orvale
