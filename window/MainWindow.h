#pragma once
// The main window of the workbench: the editor, the tool strip, the board's
// panels, the console, the variables grid and the status bar. It composes
// the parts that own their state, each made from the parts it needs: the
// program document, the run control with its port, the debugging aids, the
// time-travel view and the status bar's notices; the run commands are the
// run control's, the window adds what only it can do.
#include "debugger/console_model.h"
#include "ProgramFile.h"
#include "support/WindowThread.h"
#include "runcontrol/ManualResetEvent.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <utility>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QFrame;
class QLabel;
class QToolButton;
class QsciScintilla;

namespace orvale {

class AboutDialog;
class ConsoleView;
class DebugAids;
class ScenarioDriver;
class ScenarioView;
class DevicePanel;
class EditorMarkers;
class FindBar;
class FontZoom;
class GrowingLayout;
class HistoryBar;
class HistoryView;
class DebugViews;
class InputDialog;
class InterpreterEvent;
class Interpreter;
class ProgramDocument;
class RunControl;
class RunWindowPort;
class StatusBar;
class StatusMonitor;
class StatusNotices;
class VariablesGrid;
class WindowBoard;
class WindowManagerClose;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int CLIENT_WIDTH = 601;
    static constexpr int CLIENT_HEIGHT = 443;

    // The parts.
    RunControl& runControl() { return *runControl_; }
    Interpreter& interpreter();
    WindowBoard& board() { return *board_; }
    ConsoleModel& consoleModel() { return consoleModel_; }
    DevicePanel& devices() { return *devices_; }
    WindowThread& windowThread() { return windowThread_; }
    DebugAids& debugAids() { return *debug_; }
    ScenarioView& scenarios() { return *scenarios_; }
    ProgramDocument& document() { return *document_; }
    HistoryView& history() { return *history_; }
    DebugViews& debugViews() { return *debugViews_; }

    // The controls a user clicks and types into, for the widget tests and
    // benchmarks; the window's own code uses its members.
    struct Controls {
        QsciScintilla* editor;
        QFrame* toolStrip;
        QToolButton* openButton;
        QToolButton* saveButton;
        QToolButton* runButton;
        QToolButton* stepButton;
        QToolButton* resetButton;
        QToolButton* stopButton;
        QToolButton* clearConsoleButton;
        ConsoleView* console;
        QFrame* variablesPanel;
        VariablesGrid* variablesGrid;
        StatusBar* statusBar;
        QAction* newAction;
        QAction* openAction;
        QAction* saveAction;
        QAction* saveAsAction;
        QAction* exitAction;
        QAction* runAction;
        QAction* stopAction;
        QAction* stepAction;
        QAction* resetAction;
        QAction* aboutAction;
        QAction* undoAction;
        QAction* findAction;
        QAction* replaceAction;
        QAction* gotoLineAction;
        QAction* zoomInAction;
        QMenu* recentFilesMenu;
        QMenu* examplesMenu;
        FindBar* findBar;
        InputDialog* inputDialog;
        AboutDialog* aboutDialog;
    };
    Controls controls() const;

    // The program document's: the current program file name ("NoName.Bas"
    // at start-up) and the editor text as bytes.
    QString fileName() const;
    void setFileName(const QString& name);
    QByteArray editorBytes() const;
    // Replaces the editor text (not an edit: nothing to undo, not modified).
    void setEditorBytes(const QByteArray& bytes);
    LineEnd lineEnd() const;

    // The commands of the menus, the tool strip and their keys.
    void run();
    void step();
    void stop();
    void resetAndReload();
    void clearConsole();
    void newFile();
    void openFile();
    void saveFile();
    void saveFileAs();
    void exitApp();
    void showAbout();
    void editorKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The Edit and View menus.
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void find();
    void findNext();
    void findPrevious();
    void replace();
    void goToLine();

    // Opens a program file by name, as File open does once a name is chosen
    // (recent files, a dropped file, the command line).
    void openProgramNamed(const QString& path);
    // Opens an example as a new program without a name.
    void openExample(const QString& path);
    // Where the example programs are: beside the installed program in
    // share/orvale/examples, or the source tree's when run from the build.
    static QString examplesFolder();

    // The interpreter's messages.
    void handleInterpreterMessage(const InterpreterEvent& message);

    // Notices
    // Status bar panel 2 shows the last error; with none, the latest notice
    // (a program cut at 9999 characters, a file changed on disk, ...) until
    // the next command begins.
    // `fileName`, when the notice holds one, is what loses its middle
    // should the notice not fit the panel.
    void showNotice(const QString& text, const QString& fileName = QString());
    QString notice() const;
    // Every menu command, tool button and shortcut begins with this: the
    // notice of the command before goes.
    void beginCommand();

    // A close request (the window manager's, a session's end) while the input
    // dialog waits: the input is cancelled as "Stop & Exit" does, then the
    // window closes as usual. False when no input dialog is waiting.
    bool closeWhileInputWaits();
    // The session ends: the changed text is saved or discarded as on
    // closing, when the session allows asking the user (`mayAsk`). False
    // when the save failed or was cancelled: the session is then asked to
    // go on.
    bool keepChangesForSessionEnd(bool mayAsk);

    // Ends the run and the status monitor and releases every worker; the
    // window is not touched by a worker afterwards. Called before the
    // dialogs and the window are destroyed.
    void shutDown();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createTools(QWidget* client);
    void createMenus();
    void createEditMenu();
    void createFileMenuExtras(QMenu* file, QAction* before);
    void fillRecentFilesMenu();
    // Adds a file the user opened or saved to the recent files.
    void rememberFile(const QString& name);
    // Takes a .bas file dragged onto the window or the editor.
    bool takeFileDrop(QEvent* event);
    // The window's size and place, and the zoom, for the next start.
    void saveWindowSettings();
    void showInitialState();
    // False when the user chose to keep the window open.
    bool confirmClose();
    // The window's part of Run and Step before the run control's.
    // False when the user cancelled the name question of a program without
    // a name: the command does nothing more.
    bool prepareRun(bool step);
    // The interpreter's messages that came while a file question was open,
    // handled once it is closed.
    void releaseHeldMessages();
    void answerInputRequest(int request);
    // A menu command (added to `menu` unless null) on a window-wide shortcut;
    // triggering it ends the notice of the command before.
    QAction* addCommand(QMenu* menu, const char* text, QKeySequence shortcut,
                        void (MainWindow::*command)());
    // A key in the editor that is a menu or window shortcut (Ctrl+B,
    // Ctrl+F8, F9, ...): the command's, not an edit.
    bool isWindowShortcut(const QKeyEvent* key) const;

    // The controls.
    QsciScintilla* editor_; // the BASIC program being edited
    QFrame* toolStrip_;
    QToolButton* openButton_;
    QToolButton* saveButton_;
    QToolButton* runButton_;
    QToolButton* stepButton_;
    QToolButton* resetButton_;
    QToolButton* stopButton_;
    QToolButton* clearConsoleButton_;
    ConsoleView* console_;   // the output console
    QFrame* variablesPanel_; // holds the variables grid
    QLabel* variablesLabel_;
    VariablesGrid* variablesGrid_;
    StatusBar* statusBar_; // panel 0: caret, panel 1: run state, panel 2: last error
    QAction* newAction_;
    QAction* openAction_;
    QAction* saveAction_;
    QAction* saveAsAction_;
    QAction* exitAction_;
    QAction* runAction_;
    QAction* stopAction_;
    QAction* stepAction_;
    QAction* resetAction_;
    QAction* aboutAction_;
    QAction* undoAction_;
    QAction* redoAction_;
    QAction* cutAction_;
    QAction* copyAction_;
    QAction* pasteAction_;
    QAction* selectAllAction_;
    QAction* findAction_;
    QAction* findNextAction_;
    QAction* findPreviousAction_;
    QAction* replaceAction_;
    QAction* gotoLineAction_;
    QAction* zoomInAction_;
    QAction* zoomOutAction_;
    QAction* actualSizeAction_;
    QMenu* recentFilesMenu_;
    QMenu* examplesMenu_;
    FindBar* findBar_;
    FontZoom* zoom_;
    GrowingLayout* layout_;
    EditorMarkers* markers_; // the editor's gutter marks, owned by the editor

    // The parts, each made from those before it.
    WindowThread windowThread_;
    ConsoleModel consoleModel_;
    ManualResetEvent monitorQuit_; // ends the status monitor
    std::unique_ptr<DevicePanel> devices_;
    std::unique_ptr<WindowBoard> board_;
    std::unique_ptr<StatusNotices> notices_;
    std::unique_ptr<ProgramDocument> document_;
    std::unique_ptr<RunWindowPort> port_;
    std::unique_ptr<ScenarioDriver> driver_; // between the run and board_: a scenario's
    std::unique_ptr<RunControl> runControl_;
    std::unique_ptr<StatusMonitor> monitor_;
    std::unique_ptr<DebugAids> debug_; // breakpoints, markers, board trace
    std::unique_ptr<InputDialog> inputDialog_;
    std::unique_ptr<AboutDialog> aboutDialog_;
    std::unique_ptr<HistoryView> history_;
    std::unique_ptr<DebugViews> debugViews_; // step over and out, stacks, watches, data breakpoints
    std::unique_ptr<ScenarioView> scenarios_;
    std::unique_ptr<WindowManagerClose> windowManagerClose_;
    QList<std::pair<int, unsigned>> heldMessages_; // request, run
    bool closed_ = false;
    // The user chose to discard the changed text for a session's end: the
    // close that follows does not ask again (an edit asks again).
    bool discardAgreed_ = false;
    bool centred_ = false;
    bool placeRestored_ = false; // the size and place of the last session
    bool shutDown_ = false;
};

} // namespace orvale
