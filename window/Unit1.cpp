/*
 * Builds the main window and wires the run machinery behind it. The widgets are placed at fixed
 * pixel positions in a client area of fixed size, with the menus added last. The run objects
 * follow in the order they depend on each other: the host, the interpreter, the status monitor,
 * the run control and the debug aids. FormCreate then fills the grid, prints the banner, sets the
 * default file name and starts the monitor. shutDown, run once, stops the workers before the
 * members go.
 */
#include "Unit1.h"

#include "ConsoleView.h"
#include "Inputfrm.h"
#include "PanelFrame.h"
#include "StatusBar.h"
#include "ToolButtonPictures.h"
#include "Unit2.h"
#include "VariablesGrid.h"
#include "WindowFonts.h"
#include "runcontrol/StatusMonitor.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>

// Set by the constructor just before FormCreate. The destructor clears it only while it still
// points at this window.
orvale::TMainForm* MainForm = nullptr;

namespace orvale {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Orvale Simulator"));
    // Single border, system menu and minimize only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(sans_font(11));

    auto* client = new QWidget(this);
    // The client keeps this size. The window adds the menu bar's height on top of it.
    client->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    setCentralWidget(client);

    SynEdit1 = new QsciScintilla(client);
    SynEdit1->setGeometry(4, 4, 477, 189);
    setup_source_editor(SynEdit1);
    // Editor key presses pass through eventFilter, so typing marks the program modified.
    SynEdit1->installEventFilter(this);

    createTools(client);
    // Built before the host, which takes the device panel by reference.
    devices_ = std::make_unique<DevicePanel>(client);

    Console = new TConsole(console_model_, client);
    Console->setGeometry(48, 252, 433, 169);

    Panel6 = make_panel(client, 484, 4, 113, 421);
    VariablesLabel = new QLabel(QStringLiteral("Variables"), Panel6);
    VariablesLabel->move(32, 4);
    VariablesLabel->adjustSize();
    StringGrid1 = new TStringGrid(Panel6);
    StringGrid1->setGeometry(4, 20, 101, 397);
    // The value column takes what the fixed column leaves, so nothing is cut.
    StringGrid1->setColumnWidth(1, 101 - 2 * StringGrid1->frameWidth() - 51);

    // The status bar has three panels, 50, 150 and 50 pixels wide.
    StatusBar1 = new TStatusBar({50, 150, 50}, client);
    StatusBar1->setGeometry(0, 424, CLIENT_WIDTH, 19);

    createMenus();
    // The hinted menu height is added, so the client below it keeps its full 601 by 443 pixels.
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT + menuBar()->sizeHint().height());

    // The host needs the window thread, the console model, the grid and the device panel, so all
    // of them are created above it. The interpreter is built on the host and so comes after it.
    host_ = std::make_unique<WindowHost>(window_thread_, console_model_, StringGrid1, *devices_);
    interp_ = std::make_unique<Interpreter>(*host_);
    // The grid shows the interpreter's own variables, so it can only be given them once the
    // interpreter exists.
    StringGrid1->setVariables(&interp_->variables);
    // Posted, not waited for: the window thread may be asleep in a command,
    // and the monitor must still see its quit event.
    monitor_ = std::make_unique<StatusMonitor>(
        interp_->RunState, MonitorQuitEvent, [this](const char* text) {
            // The posted task captures copies of the bar pointer and the text rather than the
            // window.
            TStatusBar* bar = StatusBar1;
            const QString shown = QString::fromLatin1(text);
            window_thread_.post([bar, shown] { bar->setPanelText(1, shown); });
        });
    // The run control shares the two hand-over events with the window. It reaches the window
    // through port_.
    run_control_ = std::make_unique<RunControl>(*interp_, InputDoneEvent, ResumeEvent, port_);
    // The host holds the run control as its run bridge, so the host must exist before this call.
    attachRunBridge(run_control_.get());
    debug_ = std::make_unique<DebugAids>(*this);

    // The globals refer to the window while it is created.
    ::MainForm = this;
    // The status monitor is started inside FormCreate, after every member it uses has been built.
    FormCreate();
}

TMainForm::~TMainForm() {
    // Workers are stopped before any member is destroyed, since members go in reverse order of
    // declaration.
    shutDown();
    if (::MainForm == this) ::MainForm = nullptr;
}

void TMainForm::createTools(QWidget* client) {
    Panel5 = make_panel(client, 4, 196, 41, 225);
    // One row per tool button: where its pointer is stored, its top and width, its hint, the
    // function that draws its picture, and its click handler.
    struct Tool {
        QToolButton** button;
        int top;
        int width;
        const char* hint;
        QPixmap (*picture)();
        void (TMainForm::*handler)();
    };
    const Tool tools[] = {
        {&SpeedButton6, 8, 24, "Open", open_picture, &TMainForm::Fileopen1Click},
        {&SpeedButton5, 36, 24, "Save", save_picture, &TMainForm::Save1Click},
        {&SpeedButton2, 68, 25, "Run (F9)", run_picture, &TMainForm::SpeedButton2Click},
        {&SpeedButton4, 96, 24, "Step (F8)", step_picture, &TMainForm::SpeedButton4Click},
        {&SpeedButton1, 124, 24, "Reset & Reload (F4)", reset_picture,
         &TMainForm::SpeedButton1Click},
        {&SpeedButton3, 152, 24, "Stop (F2)", stop_picture, &TMainForm::SpeedButton3Click},
        {&SpeedButton7, 192, 24, "Clear Console", clear_console_picture,
         &TMainForm::SpeedButton7Click},
    };
    // The Run row, for example, gives a button 25 wide at (8, 68) on the tool strip.
    for (const Tool& tool : tools) {
        auto* button = new QToolButton(Panel5);
        button->setGeometry(8, tool.top, tool.width, 25);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
        button->setIcon(QIcon(tool.picture()));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromLatin1(tool.hint));
        // The member-function pointer is copied into the lambda, so each button calls its own
        // handler through this.
        const auto handler = tool.handler;
        // With this as the context object, the connection ends when the window is destroyed.
        connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        *tool.button = button;
    }
}

void TMainForm::createMenus() {
    MainMenu1 = menuBar();
    // Creates an action in the given menu, gives it a window-wide shortcut, and connects it to a
    // handler.
    auto add = [this](QMenu* menu, const char* text, QKeySequence shortcut,
                      void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setShortcut(shortcut);
        // Window-wide, whichever control has the focus, the editor included.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    QMenu* file = MainMenu1->addMenu(QStringLiteral("File"));
    // An empty key sequence leaves the action without a shortcut.
    New1 = add(file, "New", {}, &TMainForm::New1Click);
    Fileopen1 = add(file, "File open", {}, &TMainForm::Fileopen1Click);
    Save1 = add(file, "Save", {}, &TMainForm::Save1Click);
    Saveas1 = add(file, "Save as...", {}, &TMainForm::Saveas1Click);
    Exit1 = add(file, "Exit", {}, &TMainForm::Exit1Click);
    QMenu* debug = MainMenu1->addMenu(QStringLiteral("Debug"));
    // These use the same handlers as the tool buttons, so a key, a menu item and a button all do
    // the same thing.
    Run1 = add(debug, "Run", QKeySequence(Qt::Key_F9), &TMainForm::SpeedButton2Click);
    Stop1 = add(debug, "Stop", QKeySequence(Qt::Key_F2), &TMainForm::SpeedButton3Click);
    Step1 = add(debug, "Step", QKeySequence(Qt::Key_F8), &TMainForm::SpeedButton4Click);
    Reset1 = add(debug, "Reset", QKeySequence(Qt::Key_F4), &TMainForm::SpeedButton1Click);
    QMenu* help = MainMenu1->addMenu(QStringLiteral("Help"));
    About1 = add(help, "About", {}, &TMainForm::About1Click);
}

void TMainForm::FormCreate() {
    show_outputs(0);
    // InputDoneEvent, ResumeEvent and MonitorQuitEvent are members, created
    // not signalled with the window.
    // Key preview: the window sees the editor's keys through eventFilter.
    for (int row = 0; row < TStringGrid::ROWS; ++row) {
        // Each row starts with its label in column 0 and a zero in column 1.
        StringGrid1->setCellText(0, row, TStringGrid::labelText(row));
        StringGrid1->setCellText(1, row, QStringLiteral("     0"));
    }
    SynEdit1->clear();
    console_model_.startup_banner(INTERPRETER_VERSION);
    Console->refresh();
    file_name_ = QStringLiteral("NoName.Bas");
    // Started last, once the grid, the console and the file name are set.
    monitor_->start();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show centres the window. Later shows keep wherever the user moved it.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // Centred on the screen's available area, not on its full geometry.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses aimed at the editor are looked at.
    if (watched == SynEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        SynEdit1KeyDown(key->key(), key->modifiers());
    }
    // The key is only observed here and then handed to the base filter.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormClose returns false when the user cancels. The event is then ignored and the window
    // stays open.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TMainForm::shutDown() {
    // The destructor calls this too, so a second call must do nothing.
    if (shut_down_) return;
    shut_down_ = true;
    // Release any worker waiting for the window first, then end the run
    // (joining its thread) and the monitor.
    window_thread_.shut_down();
    run_control_->shut_down();
    // The monitor sees the event within one of its waits, so the join below does not hang.
    MonitorQuitEvent.set();
    monitor_->join();
}

void TMainForm::SpeedButton7Click() {
    console_model_.console_banner();
    // The console view is redrawn from the model after the banner changes it.
    Console->refresh();
}

void TMainForm::About1Click() {
    // Without an About dialog, the command does nothing.
    if (Form2 == nullptr) return;
    // The version strings go into the labels before the dialog is shown modally.
    Form2->Label1->setText(QString::asprintf(" Orvale Simulator Ver.%s ", SIMULATOR_VERSION));
    Form2->Label2->setText(QString::asprintf(" Interpreter version %s ", INTERPRETER_VERSION));
    Form2->ShowModal();
}

} // namespace orvale
