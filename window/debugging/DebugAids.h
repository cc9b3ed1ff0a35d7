#pragma once
// The workbench's debugging aids around the run commands: breakpoints, run to
// cursor, slow motion, the gutter marks, the board trace with its export and
// its timeline window. The run-side logic lives in the run control's
// PauseTargets; this class is its window half. Window thread only.
#include "editing/EditorMarkers.h"
#include "debugger/board_trace.h"

#include <QList>
#include <QString>

#include <memory>

class QAction;
class QsciScintilla;

namespace orvale {

class BoardTimeline;
class MainWindow;

class DebugAids {
public:
    // Adds its menu items to the window's menus.
    DebugAids(MainWindow& form, QsciScintilla* editor, QAction* exitAction);
    ~DebugAids();

    EditorMarkers& markers() { return *markers_; }
    const BoardTrace& trace() const { return trace_; }
    BoardTimeline* timeline() { return timeline_.get(); }

    // Commands.
    void toggleBreakpointAtCaret(); // Ctrl+B
    void runToCursor();             // Ctrl+F8
    void animate();                 // Animate (Ctrl+F9)
    void exportTrace();             // File > Export trace...
    void exportTraceTo(const QString& path);
    void showTimeline(); // View > Board timeline

    // What the main window tells about the run.
    void currentLineShown(int line);
    void leavingPause();
    void errorShown(int line, const QString& message);
    void errorCleared();
    void textReplaced();
    // Around loading the current file: the breakpoints stay when the same
    // file is loaded again (each run reloads it), and go with another file.
    QList<int> breakpointsToKeep(const QString& file_name);
    void restoreBreakpoints(const QList<int>& lines);

private:
    friend class DebugAidsProbe; // the widget tests

    QAction* toggleBreakpointAction_;
    QAction* runToCursorAction_;
    QAction* animateAction_;
    QAction* exportTraceAction_;
    QAction* timelineAction_;

    void createActions(QAction* exitAction);
    void syncBreakpoints();
    // Runs with `arm` set on the run control; a command that started or
    // resumed no run leaves nothing armed.
    void runWith(void (DebugAids::*arm)(bool), bool on);
    void armRunTo(bool on);
    void armAnimate(bool on);

    MainWindow& form_;
    QsciScintilla* editor_;
    EditorMarkers* markers_; // owned by the editor
    BoardTrace trace_;
    std::unique_ptr<BoardTimeline> timeline_;
    QString loadedFile_;
    int runToLine_ = -1;
};

} // namespace orvale
