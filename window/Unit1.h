#pragma once
// The main window of the workbench: the editor, the tool strip, the board's
// panels, the console, the variables grid and the status bar.
#include "ConsoleModel.h"
#include "DebugAids.h"
#include "DevicePanel.h"
#include "EditorSetup.h"
#include "FileDialogs.h"
#include "ProgramFile.h"
#include "RunWindowPort.h"
#include "WindowHost.h"
#include "WindowThread.h"
#include "interpreter/interpreter.h"
#include "runcontrol/ManualResetEvent.h"
#include "runcontrol/RunControl.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QToolButton;
class QsciScintilla;

namespace orvale {

class StatusMonitor;
class TConsole;
class TStatusBar;
class TStringGrid;

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    static constexpr int CLIENT_WIDTH = 601;
    static constexpr int CLIENT_HEIGHT = 443;

    // The run control's side of the host; the window attaches its own
    // RunControl when it is created.
    void attachRunBridge(RunBridge* bridge) { host_->set_run_bridge(bridge); }
    RunControl& runControl() { return *run_control_; }

    Interpreter& interpreter() { return *interp_; }
    WindowHost& host() { return *host_; }
    ConsoleModel& consoleModel() { return console_model_; }
    DevicePanel& devices() { return *devices_; }
    WindowThread& windowThread() { return window_thread_; }
    DebugAids& debugAids() { return *debug_; }

    // The current program file name: "NoName.Bas" at start-up.
    QString fileName() const { return file_name_; }
    void setFileName(const QString& name) { file_name_ = name; }

    // The editor text as bytes, with the line ends of the file read last.
    QByteArray editorBytes() const;
    void setEditorBytes(const QByteArray& bytes);
    LineEnd lineEnd() const { return line_end_; }

    // The interpreter's messages and what the run control shows.
    void WMInterpreter(const TMessage& message);
    void show_last_error();
    void show_current_line(int line_index);
    // The current program file into the editor and the interpreter.
    void load_program_file();
    // The editor text into the current file, then loaded back: rsReset.
    void save_and_reload();

    // Ends the run and the status monitor and releases every worker; the
    // window is not touched by a worker afterwards. Called before the
    // dialogs and the window are destroyed.
    void shutDown();

    void show_outputs(unsigned mask) { devices_->show_outputs(mask); }
    void setSelectionMode(TSelectionMode mode) { set_selection_mode(SynEdit1, mode); }

    // Handlers, named after the control and the event.
    void FormCreate();
    bool FormClose();         // false when the user chose to keep the window open
    void SpeedButton2Click(); // Run
    void SpeedButton4Click(); // Step
    void SpeedButton3Click(); // Stop
    void SpeedButton1Click(); // Reset & Reload
    void SpeedButton7Click(); // Clear Console
    void New1Click();
    void Fileopen1Click();
    void Save1Click();
    void Saveas1Click();
    void Exit1Click();
    void About1Click();
    void SynEdit1KeyDown(int key, Qt::KeyboardModifiers shift);

    // The controls.
    QsciScintilla* SynEdit1;   // the BASIC program being edited
    QFrame* Panel5;            // the tool strip
    QToolButton* SpeedButton6; // Open
    QToolButton* SpeedButton5; // Save
    QToolButton* SpeedButton2; // Run
    QToolButton* SpeedButton4; // Step
    QToolButton* SpeedButton1; // Reset & Reload
    QToolButton* SpeedButton3; // Stop
    QToolButton* SpeedButton7; // Clear Console
    TConsole* Console;         // the output console
    QFrame* Panel6;            // holds the variables grid
    QLabel* VariablesLabel;
    TStringGrid* StringGrid1;
    TStatusBar* StatusBar1; // panel 1: run state, panel 2: last error
    QMenuBar* MainMenu1;
    QAction* New1;
    QAction* Fileopen1;
    QAction* Save1;
    QAction* Saveas1;
    QAction* Exit1;
    QAction* Run1;
    QAction* Stop1;
    QAction* Step1;
    QAction* Reset1;
    QAction* About1;

    TFileDialog OpenDialog1{TFileDialog::Open, QStringLiteral("Basic files|*.bas|All files|*.*")};
    TFileDialog SaveDialog1{TFileDialog::Save, QStringLiteral("Basic filles|*.bas")};

    // Created by FormCreate, alive as long as the window.
    ManualResetEvent InputDoneEvent;
    ManualResetEvent ResumeEvent;
    ManualResetEvent MonitorQuitEvent;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createTools(QWidget* client);
    void createMenus();
    void run_or_step(TRunState next);
    // The window thread's fixed waits; the interpreter's hand-overs are
    // still carried out meanwhile, nothing else is.
    void Sleep(int ms);
    void set_title();
    void save_editor_to(const QString& name);
    // Before a command discards changed editor text: save, discard or
    // cancel. False when the user cancelled.
    bool ask_to_keep_changes();

    WindowThread window_thread_;
    ConsoleModel console_model_;
    std::unique_ptr<DevicePanel> devices_;
    std::unique_ptr<WindowHost> host_;
    std::unique_ptr<Interpreter> interp_;
    std::unique_ptr<StatusMonitor> monitor_;
    RunWindowPort port_{*this};
    std::unique_ptr<RunControl> run_control_;
    std::unique_ptr<DebugAids> debug_; // breakpoints, markers, board trace
    QString file_name_;
    LineEnd line_end_ = LineEnd::CrLf; // of the file read last; kept across New
    bool closed_ = false;
    bool centred_ = false;
    bool shut_down_ = false;
};

} // namespace orvale

// The forms, reachable from every unit as the workbench's globals.
extern orvale::TMainForm* MainForm;
