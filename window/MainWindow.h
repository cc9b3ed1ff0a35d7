#pragma once
// The main window of the workbench: the editor, the tool strip, the board's
// panels, the console, the variables grid and the status bar. It owns its
// dialogs, the window's board (WindowBoard) and the run control; the run
// commands are the run control's, the window adds what only it can do.
#include "debugger/console_model.h"
#include "editing/EditorSetup.h"
#include "dialogs/FileDialogs.h"
#include "ProgramFile.h"
#include "RunWindowPort.h"
#include "support/WindowThread.h"
#include "debugger/history.h"
#include "runcontrol/ManualResetEvent.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QsciScintilla;

namespace orvale {

class AboutDialog;
class ConsoleView;
class DebugAids;
class DevicePanel;
class FindBar;
class FontZoom;
class GrowingLayout;
class HistoryBar;
class InputDialog;
class Interpreter;
class RunControl;
class StatusBar;
class StatusMonitor;
class VariablesGrid;
class WindowBoard;
class WindowManagerClose;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int CLIENT_WIDTH = 601;
    static constexpr int CLIENT_HEIGHT = 443;

    RunControl& runControl() { return *runControl_; }
    Interpreter& interpreter();
    WindowBoard& board() { return *board_; }
    ConsoleModel& consoleModel() { return consoleModel_; }
    DevicePanel& devices() { return *devices_; }
    WindowThread& windowThread() { return windowThread_; }
    DebugAids& debugAids() { return *debug_; }

    // The current program file name: "NoName.Bas" at start-up.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }

    // The editor text as bytes, exactly as the editor holds them: the bytes
    // and line ends of the file read last, and typed lines with its style.
    QByteArray editorBytes() const;
    // Replaces the editor text (not an edit: nothing to undo, not modified).
    void setEditorBytes(const QByteArray& bytes);
    LineEnd lineEnd() const { return lineEnd_; }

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
    // Going back in time (Debug > Step back, Reverse continue, View >
    // History): the run moves to a recorded statement and every view shows
    // that moment.
    void stepBack();
    void reverseContinue();
    void travelTo(std::int64_t position);
    void setRecordHistory(bool on);
    void showHistoryBar(bool on);
    // The history bar and the notices of the recorded run, brought up to
    // date (also by a timer while a run goes on).
    void updateHistoryViews();

    // Opens a program file by name, as File open does once a name is chosen
    // (recent files, a dropped file).
    void openProgramNamed(const QString& path);
    // Opens an example as a new program without a name.
    void openExample(const QString& path);
    // Where the example programs are: beside the installed program in
    // share/orvale/examples, or the source tree's when run from the build.
    static QString examplesFolder();

    // The interpreter's messages, and what the run control shows.
    void handleInterpreterMessage(const InterpreterEvent& message);
    void showLastError();
    void showCurrentLine(int lineIndex);
    // The paused run is over: its arrow and its line selection go.
    void pauseMarksEnded();
    // The current program file into the editor and the interpreter. When it
    // holds the bytes the editor shows, the editor is left as it is (undo
    // history, caret, selection, scroll).
    void loadProgramFile();
    // The run control's save of the editor text (RunWindowPort::saveProgram).
    bool saveForRun(SavePurpose purpose);
    // Before a run of the loaded, unedited program: a file changed on disk
    // is loaded again, a file deleted on disk is named in panel 2.
    void reloadIfChangedOnDisk();

    // Notices
    // Status bar panel 2 shows the last error; with none, the latest notice
    // (a program cut at 9999 characters, a file changed on disk, ...) until
    // the next command begins.
    // `fileName`, when the notice holds one, is what loses its middle
    // should the notice not fit the panel.
    void showNotice(const QString& text, const QString& fileName = QString());
    QString notice() const { return notice_; }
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
    friend class RunWindowPort;
    friend class MainWindowProbe; // the widget tests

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
    // Run's name question for a program without a name; false when cancelled
    // or nothing was saved.
    bool nameProgram(bool step);
    void updateTitle();
    // Every write of the current file goes through writeCurrentFile: nothing
    // is written over a file that holds bytes this window has not seen (read
    // or written) without asking, and nothing is written when the file holds
    // the editor's bytes already.
    enum class FileUse {
        Load, // Run, Step, Reset & Reload, the end of a run: loaded next
        Save, // Save or Save as to the current file
        Keep, // New, Close: only keeps the editor's text
    };
    enum class WriteOutcome {
        Written,   // or the file held the text already
        TakeDisk,  // the file's text is to be loaded instead
        Discarded, // the editor's text is not kept; the file stays
        Cancelled, // the user cancelled the command
    };
    WriteOutcome writeCurrentFile(FileUse use);
    // The question when the file holds bytes this window has not seen.
    WriteOutcome askAboutFileOnDisk(FileUse use, bool seenBefore);
    // Save, Save as and the Run-time name question: the editor text into
    // `name`. False when nothing was saved (cancelled, or the file's text
    // was taken instead).
    bool saveEditorAs(const QString& name);
    // The name a Save writes for the chosen name: ".bas" is added unless
    // the name ends in it.
    static QString withBasExtension(const QString& name);
    // What this window last read from or wrote to a file.
    std::optional<QByteArray> seenBytes(const QString& name) const;
    void rememberBytes(const QString& name, const QByteArray& bytes);
    // The interpreter's messages that came while a file question was open,
    // handled once it is closed.
    void releaseHeldMessages();
    // Before a command discards changed editor text: save, discard or
    // cancel. False when the user cancelled.
    bool askToKeepChanges();
    // The current file holds bytes this window has not seen, and not the
    // editor's: writing it would ask first.
    bool fileChangedOnDisk() const;
    void answerInputRequest(int request);
    void createHistoryActions();
    // A menu command (added to `menu` unless null) on a window-wide shortcut;
    // triggering it ends the notice of the command before.
    QAction* addCommand(QMenu* menu, const char* text, QKeySequence shortcut,
                        void (MainWindow::*command)());
    // The run can be moved in now; otherwise says why not, where it helps.
    void prepareTravel();
    void showTravel(const Debugger::TravelResult& result);
    // Reverse continue through a long history goes on in slices between the
    // window's events, its progress in the status bar.
    void continueReverseContinue();
    // Ends a reverse continue under way, leaving the run where it stands;
    // false when none was.
    bool cancelReverseContinue();
    // The views of a moment that its pause does not show itself.
    void showMoment(const History::Moment& moment);
    // What the board shows now, as the next run finds it.
    void noteBoardAtStart();
    // A key in the editor that is a menu or window shortcut (Ctrl+B,
    // Ctrl+F8, F9, ...): the command's, not an edit.
    bool isWindowShortcut(const QKeyEvent* key) const;
    // Panel 2: the error when there is one, else the notice.
    void showErrorPanel();
    // Status bar panel 0: the caret's line:column, or at a pause the paused
    // line (its selection leaves the caret at the start of the next line).
    void showCaretPlace();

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
    StatusBar* statusBar_; // panel 1: run state, panel 2: last error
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
    QAction* stepBackAction_;
    QAction* reverseContinueAction_;
    QAction* recordHistoryAction_;
    QAction* historyAction_;
    HistoryBar* historyBar_;
    QMenu* recentFilesMenu_;
    QMenu* examplesMenu_;
    FindBar* findBar_;
    FontZoom* zoom_;
    GrowingLayout* layout_;
    FileDialog openDialog_{FileDialog::Open, QStringLiteral("Basic files|*.bas|All files|*.*")};
    FileDialog saveDialog_{FileDialog::Save, QStringLiteral("Basic filles|*.bas")};

    WindowThread windowThread_;
    ConsoleModel consoleModel_;
    ManualResetEvent monitorQuit_; // ends the status monitor
    std::unique_ptr<DevicePanel> devices_;
    std::unique_ptr<WindowBoard> board_;
    RunWindowPort port_{*this};
    std::unique_ptr<RunControl> runControl_;
    std::unique_ptr<StatusMonitor> monitor_;
    std::unique_ptr<DebugAids> debug_; // breakpoints, markers, board trace
    std::unique_ptr<InputDialog> inputDialog_;
    std::unique_ptr<AboutDialog> aboutDialog_;
    std::unique_ptr<WindowManagerClose> windowManagerClose_;
    QString fileName_;
    QString editorFile_;                   // the file the editor's text was loaded from or saved to
    QHash<QString, QByteArray> filesSeen_; // by absolute path
    int fileQuestions_ = 0;                // file questions open
    QList<std::pair<int, unsigned>> heldMessages_; // request, run
    LineEnd lineEnd_ = LineEnd::CrLf;              // of the file read last; kept across New
    QString notice_;                               // shown in panel 2 while there is no error
    QString noticeFileName_;                       // the file name in it
    // The selection the last pause made, to take back when the run ends
    // (a selection the user made since stays).
    long pauseSelectionStart_ = -1;
    long pauseSelectionEnd_ = -1;
    bool closed_ = false;
    // The user chose to discard the changed text for a session's end: the
    // close that follows does not ask again (an edit asks again).
    bool discardAgreed_ = false;
    bool centred_ = false;
    bool placeRestored_ = false; // the size and place of the last session
    bool shutDown_ = false;
    // The recorded run: where its console text began in the console model,
    // and what the notices last said about it.
    std::uint64_t consoleBase_ = 0;
    bool replayNoticeShown_ = false;
    int futuresDropped_ = 0;
    QTimer* searchTimer_ = nullptr; // the next slice of a reverse continue
    // Reverse continue searches this long at a time, then lets the window answer.
    std::chrono::microseconds searchSlice_{30000};
};

} // namespace orvale
