#include "MainWindow.h"

#include "dialogs/AboutDialog.h"
#include "console/ConsoleView.h"
#include "debugging/DebugAids.h"
#include "debugging/ScenarioView.h"
#include "debugger/scenario_driver.h"
#include "board/DevicePanel.h"
#include "editing/EditorMarkers.h"
#include "editing/EditorSetup.h"
#include "editing/FindBar.h"
#include "editing/FontZoom.h"
#include "support/GrowingLayout.h"
#include "support/GuardedHandler.h"
#include "dialogs/InputDialog.h"
#include "HistoryView.h"
#include "debugging/DebugViews.h"
#include "ProgramDocument.h"
#include "RunWindowPort.h"
#include "StatusNotices.h"
#include "support/PanelFrame.h"
#include "support/ScreenCentre.h"
#include "StatusBar.h"
#include "support/ToolButtonPictures.h"
#include "variables/VariablesGrid.h"
#include "support/WindowFonts.h"
#include "board/WindowBoard.h"
#include "support/WindowManagerClose.h"
#include "support/WindowSettings.h"
#include "runcontrol/RunControl.h"
#include "runcontrol/StatusMonitor.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace orvale {

namespace {
bool is_modifier_key(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Orvale Simulator"));
    setFont(sans_font(11));

    // The controls stand at their designed places; a larger window gives
    // its extra room to the editor, the console and the grid.
    auto* client = new QWidget(this);
    client->resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    setCentralWidget(client);

    editor_ = new QsciScintilla(client);
    editor_->setGeometry(4, 4, 477, 189);
    setup_source_editor(editor_);
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this); // a program file dropped on it

    createTools(client);
    devices_ = std::make_unique<DevicePanel>(client);

    console_ = new ConsoleView(consoleModel_, client);
    console_->setGeometry(48, 252, 433, 169);

    variablesPanel_ = make_panel(client, 484, 4, 113, 421);
    variablesLabel_ = new QLabel(QStringLiteral("Variables"), variablesPanel_);
    variablesLabel_->move(32, 4);
    variablesLabel_->adjustSize();
    // adjustSize counts whole advances; the last letter's ink may reach a pixel further.
    variablesLabel_->resize(std::max(variablesLabel_->width(),
                                     text_width(variablesLabel_->font(), variablesLabel_->text())),
                            variablesLabel_->height());
    variablesGrid_ = new VariablesGrid(variablesPanel_);
    variablesGrid_->setGeometry(4, 20, 101, 397);
    // The value column takes what the fixed column leaves, so nothing is cut.
    variablesGrid_->setColumnWidth(1, 101 - 2 * variablesGrid_->frameWidth() - 51);
    variablesGrid_->fitFonts();

    statusBar_ = new StatusBar({50, 150, 50}, client);
    statusBar_->setGeometry(0, 424, CLIENT_WIDTH, 19);
    // Panel 0: where the caret is, as line:column from 1.
    connect(editor_, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (port_) port_->showCaretPlace();
    });

    layout_ = new GrowingLayout(client, QSize(CLIENT_WIDTH, CLIENT_HEIGHT));
    layout_->add(editor_, GrowingLayout::Rule::Editor);
    layout_->add(console_, GrowingLayout::Rule::Console);
    layout_->add(variablesPanel_, GrowingLayout::Rule::RightColumn);
    layout_->add(variablesGrid_, GrowingLayout::Rule::TallerBy);
    layout_->add(statusBar_, GrowingLayout::Rule::BottomEdge);
    // The tool strip and the board's panels: the row under the editor.
    layout_->addRemaining(GrowingLayout::Rule::BelowEditor);

    // The find bar stands over the editor's top and takes its room from the
    // editor: the window keeps its size while it shows.
    findBar_ = new FindBar(editor_, client);
    findBar_->hide(); // until Find or Replace
    layout_->setEditorBar(findBar_);
    zoom_ = new FontZoom(editor_, console_);

    createMenus();
    resize(CLIENT_WIDTH, CLIENT_HEIGHT + menuBar()->sizeHint().height());

    markers_ = new EditorMarkers(editor_);
    notices_ = std::make_unique<StatusNotices>(
        statusBar_, [this]() -> std::optional<StatusNotices::Error> {
            if (!runControl_) return std::nullopt;
            const Interpreter& interp = runControl_->interpreter();
            const int code = interp.LastError.load();
            if (code == ERR_NONE) return std::nullopt;
            const int line = interp.ErrorLine.load();
            char text[160];
            format_error_text(text, sizeof text, code, line);
            return StatusNotices::Error{QString::fromLatin1(text), line};
        });
    document_ = std::make_unique<ProgramDocument>(this, editor_, *markers_, *notices_);
    document_->fileUsed = [this](const QString& name) { rememberFile(name); };
    document_->openFailed = [this](const QString& name) {
        window_settings::removeRecentFile(name);
        fillRecentFilesMenu();
    };
    document_->questionsAnswered = [this] { releaseHeldMessages(); };
    inputDialog_ = std::make_unique<InputDialog>(this);
    board_ = std::make_unique<WindowBoard>(windowThread_, consoleModel_, *devices_);
    port_ = std::make_unique<RunWindowPort>(RunWindowPort::Parts{
        this, windowThread_, editor_, *markers_, consoleModel_, *board_, *devices_, variablesGrid_,
        statusBar_, *notices_, *inputDialog_, *document_});
    // A board scenario, when one runs, stands between the run and the board.
    driver_ = std::make_unique<ScenarioDriver>(*board_);
    runControl_ = std::make_unique<RunControl>(*driver_, *port_);
    runControl_->core().set_driver(driver_.get());
    document_->attach(*runControl_);
    variablesGrid_->setVariables(&interpreter().variables);
    // Posted, not waited for: the window thread may be asleep in a command,
    // and the monitor must still see its quit event.
    monitor_ = std::make_unique<StatusMonitor>(
        interpreter().RunState, monitorQuit_, [this](const char* text) {
            StatusBar* bar = statusBar_;
            const QString shown = QString::fromLatin1(text);
            windowThread_.post([bar, shown] { bar->setPanelText(1, shown); });
        });
    debug_ = std::make_unique<DebugAids>(
        DebugAids::Parts{*this, editor_, *markers_, *runControl_, *board_, exitAction_,
                         [this] { beginCommand(); }, [this] { run(); }});
    aboutDialog_ = std::make_unique<AboutDialog>(this);
    createEditMenu();
    history_ = std::make_unique<HistoryView>(HistoryView::Parts{
        *this, *runControl_, *port_, *board_, consoleModel_, console_, *devices_, variablesGrid_,
        statusBar_, *notices_, *markers_, *debug_, resetAction_, [this] { beginCommand(); }});
    debugViews_ = std::make_unique<DebugViews>(
        DebugViews::Parts{*this, editor_, *markers_, *runControl_, *history_, variablesGrid_,
                          *devices_, *notices_, stepAction_, [this] { beginCommand(); },
                          [this] { return prepareRun(true); }, [this] { step(); }});
    scenarios_ = std::make_unique<ScenarioView>(
        ScenarioView::Parts{*this, *runControl_, *driver_, *devices_, *notices_,
                            [this] { beginCommand(); }, [this] { run(); }});
    // Qt drops the window manager's close request while the input dialog
    // blocks the window; it is taken from X11's events instead. A session
    // that ends asks here too.
    windowManagerClose_ =
        std::make_unique<WindowManagerClose>(this, [this] { return closeWhileInputWaits(); });
    // Text changed after a session's end was answered with Discard (that
    // session went on after all) is asked about again.
    connect(editor_, &QsciScintilla::textChanged, this, [this] { discardAgreed_ = false; });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        const bool kept = keepChangesForSessionEnd(mayAsk);
        if (mayAsk) manager.release();
        if (!kept) {
            manager.cancel(); // the text is not safe: the session goes on
            return;
        }
        closeWhileInputWaits();
    });

    // As the user left it; the designed size and the screen's centre the
    // first time.
    placeRestored_ = restoreGeometry(window_settings::geometry());
    zoom_->setSteps(window_settings::zoom());

    showInitialState();
}

MainWindow::~MainWindow() {
    shutDown();
}

Interpreter& MainWindow::interpreter() {
    return runControl_->interpreter();
}

MainWindow::Controls MainWindow::controls() const {
    return {
        editor_,         toolStrip_,         openButton_,       saveButton_,         runButton_,
        stepButton_,     resetButton_,       stopButton_,       clearConsoleButton_, console_,
        variablesPanel_, variablesGrid_,     statusBar_,        newAction_,          openAction_,
        saveAction_,     saveAsAction_,      exitAction_,       runAction_,          stopAction_,
        stepAction_,     resetAction_,       aboutAction_,      undoAction_,         findAction_,
        replaceAction_,  gotoLineAction_,    zoomInAction_,     recentFilesMenu_,    examplesMenu_,
        findBar_,        inputDialog_.get(), aboutDialog_.get()};
}

void MainWindow::createTools(QWidget* client) {
    toolStrip_ = make_panel(client, 4, 196, 41, 225);
    struct Tool {
        QToolButton** button;
        int top;
        int width;
        const char* hint;
        QPixmap (*picture)();
        void (MainWindow::*command)();
    };
    const Tool tools[] = {
        {&openButton_, 8, 24, "Open", open_picture, &MainWindow::openFile},
        {&saveButton_, 36, 24, "Save", save_picture, &MainWindow::saveFile},
        {&runButton_, 68, 25, "Run (F9)", run_picture, &MainWindow::run},
        {&stepButton_, 96, 24, "Step (F8)", step_picture, &MainWindow::step},
        {&resetButton_, 124, 24, "Reset & Reload (F4)", reset_picture, &MainWindow::resetAndReload},
        {&stopButton_, 152, 24, "Stop (F2)", stop_picture, &MainWindow::stop},
        {&clearConsoleButton_, 192, 24, "Clear Console", clear_console_picture,
         &MainWindow::clearConsole},
    };
    for (const Tool& tool : tools) {
        auto* button = new QToolButton(toolStrip_);
        button->setGeometry(8, tool.top, tool.width, 25);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // tool buttons never take the focus
        button->setIcon(QIcon(tool.picture()));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromLatin1(tool.hint));
        const auto command = tool.command;
        connect(button, &QToolButton::clicked, this, [this, command] {
            guarded([&] {
                beginCommand();
                (this->*command)();
            });
        });
        *tool.button = button;
    }
}

QAction* MainWindow::addCommand(QMenu* menu, const char* text, QKeySequence shortcut,
                                void (MainWindow::*command)()) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    if (menu != nullptr) menu->addAction(action);
    action->setShortcut(shortcut);
    // Window-wide, whichever control has the focus, the editor included.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] {
        guarded([&] {
            beginCommand();
            (this->*command)();
        });
    });
    return action;
}

void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    newAction_ = addCommand(file, "New", {}, &MainWindow::newFile);
    openAction_ = addCommand(file, "File open", {}, &MainWindow::openFile);
    saveAction_ = addCommand(file, "Save", {}, &MainWindow::saveFile);
    saveAsAction_ = addCommand(file, "Save as...", {}, &MainWindow::saveFileAs);
    exitAction_ = addCommand(file, "Exit", {}, &MainWindow::exitApp);
    QMenu* debug = bar->addMenu(QStringLiteral("Debug"));
    runAction_ = addCommand(debug, "Run", QKeySequence(Qt::Key_F9), &MainWindow::run);
    stopAction_ = addCommand(debug, "Stop", QKeySequence(Qt::Key_F2), &MainWindow::stop);
    stepAction_ = addCommand(debug, "Step", QKeySequence(Qt::Key_F8), &MainWindow::step);
    resetAction_ =
        addCommand(debug, "Reset", QKeySequence(Qt::Key_F4), &MainWindow::resetAndReload);
    createFileMenuExtras(file, exitAction_);
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    aboutAction_ = addCommand(help, "About", {}, &MainWindow::showAbout);
}

void MainWindow::showInitialState() {
    devices_->showOutputs(0);
    // Key preview: the window sees the editor's keys through eventFilter.
    for (int row = 0; row < VariablesGrid::ROWS; ++row) {
        variablesGrid_->setCellText(0, row, VariablesGrid::labelText(row));
        variablesGrid_->setCellText(1, row, QStringLiteral("     0"));
    }
    editor_->clear();
    consoleModel_.startup_banner(INTERPRETER_VERSION);
    console_->refresh();
    document_->setFileName(QStringLiteral("NoName.Bas"));
    statusBar_->setPanelText(0, QStringLiteral("1:1"));
    monitor_->start();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (!placeRestored_) centreOnScreen(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_->viewport() && takeFileDrop(event)) return true;
    if (watched == editor_ && event->type() == QEvent::ShortcutOverride &&
        isWindowShortcut(static_cast<QKeyEvent*>(event))) {
        // The editor would claim some keys for itself: the command gets them.
        event->ignore();
        return true;
    }
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A modifier pressed alone is the start of a shortcut, and a shortcut
        // is a command: neither is an edit, so a paused run stays paused.
        if (!is_modifier_key(key->key()) && !isWindowShortcut(key))
            guarded([&] { editorKeyPressed(key->key(), key->modifiers()); });
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::isWindowShortcut(const QKeyEvent* key) const {
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    QList<QAction*> actions = findChildren<QAction*>();
    actions += editor_->actions();
    for (const QAction* action : std::as_const(actions)) {
        if (!action->isEnabled()) continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut.count() == 1 && shortcut == pressed) return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Refused unless the user's text is safe: a save that fails (its error
    // box already shown) or is cancelled keeps the window and the text.
    event->ignore();
    guarded([&] {
        if (!confirmClose()) return;
        saveWindowSettings();
        event->accept();
    });
}

bool MainWindow::keepChangesForSessionEnd(bool mayAsk) {
    if (closed_ || !editor_->isModified()) return true;
    // Not allowed to ask: the session is not held up against the user's
    // wish unasked (and a save may need a question of its own).
    if (!mayAsk) return true;
    bool kept = false;
    guarded([&] { kept = document_->keepChanges(); });
    // "Discard" is the answer for the close that follows, too.
    if (kept && editor_->isModified()) discardAgreed_ = true;
    return kept;
}

void MainWindow::saveWindowSettings() {
    window_settings::setGeometry(saveGeometry());
    window_settings::setZoom(zoom_->steps());
}

void MainWindow::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Release any worker waiting for the window first, then end the run
    // (joining its thread) and the monitor.
    windowThread_.shut_down();
    runControl_->shutDown();
    monitorQuit_.set();
    monitor_->join();
}

void MainWindow::clearConsole() {
    consoleModel_.console_banner();
    console_->refresh();
}

void MainWindow::showAbout() {
    aboutDialog_->showVersions(QString::asprintf(" Orvale Simulator Ver.%s ", SIMULATOR_VERSION),
                               QString::asprintf(" Interpreter version %s ", INTERPRETER_VERSION));
    aboutDialog_->exec();
}

} // namespace orvale
